// A note ends only when what sent it lets go: changes to one sender end what
// that sender sent and nothing else, a new instance ends nothing, thru
// concerns the own track alone, All Notes Off and All Sound Off are
// remembered, and a sender that goes while a receiver is mid-block leaves
// nothing sounding.
#include <functional>
#include <ostream>
#include <thread>

#include "tests/plugin/host_ear.h"
#include "tests/plugin/plugin_fixture.h"

namespace brinmesh::testing {
namespace {

constexpr int kAllNotesOff = 123;
constexpr int kAllSoundOff = 120;

// Only the notes of what came out: note-ons and note-offs.
Bytes notesOf(const std::vector<vst2::VstMidiEvent>& events) {
    Bytes notes;
    for (const auto& bytes : bytesOf(events)) {
        if ((bytes[0] & 0xE0) == 0x80) notes.push_back(bytes);
    }
    return notes;
}

class ReleaseCauseTest : public PluginTest {
protected:
    // One cycle: the sender gets `events` and runs first, then the others.
    static void cycle(HostedInstance& sender, const std::vector<vst2::VstMidiEvent>& events,
                      std::initializer_list<HostedInstance*> others) {
        sender.sendEvents(events);
        sender.processReplacing(kBlock);
        runBlock(others);
    }
};

class SenderChange;

// What a musician does to a Send instance on the port, or what inserting a new one does.
struct Change {
    const char* name;
    std::function<void(SenderChange&, HostedInstance&)> apply;
    // Whether the host runs the instance's blocks afterwards.
    bool keepsRunning;
    friend void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }
};

class SenderChange : public ReleaseCauseTest, public ::testing::WithParamInterface<Change> {
public:
    void closeInstance(HostedInstance& instance) { close(instance); }
    void insertInstance() { create(); }

protected:
    void SetUp() override {
        padSender = &make(kSend, 0);
        other = &make(kSend, 0);
        receiver = &make(kReceive, 0);
        cycle(*padSender, {noteOn(0, 60), controller(0, 64, 127)}, {other, receiver});
        cycle(*padSender, {}, {other, receiver});
        ASSERT_EQ(bytesOf(receiver->takeMidiOut()), (Bytes{{0x90, 60, 100}, {0xB0, 64, 127}}));
    }
    // Blocks of the receiver with the pad's sender running, if the host still runs it.
    void runOn(bool padSenderRuns) {
        for (int i = 0; i < 4; ++i) {
            if (padSenderRuns) padSender->processReplacing(kBlock);
            receiver->processReplacing(kBlock);
        }
    }
    HostedInstance* padSender = nullptr;
    HostedInstance* other = nullptr;
    HostedInstance* receiver = nullptr;
};

TEST_P(SenderChange, OnAnotherSenderLeavesThePadSoundingUntilItsOwnSenderLetsGo) {
    GetParam().apply(*this, *other);
    runOn(true);
    EXPECT_TRUE(receiver->takeMidiOut().empty()) << "nothing of the pad ends";
    cycle(*padSender, {noteOff(0, 60)}, {receiver});
    runOn(true);
    EXPECT_EQ(bytesOf(receiver->takeMidiOut()), (Bytes{{0x80, 60, 0}}));
}

class OwnSenderChange : public SenderChange {};

TEST_P(OwnSenderChange, OnThePadsOwnSenderEndsThePadOnceAndLiftsItsPedal) {
    GetParam().apply(*this, *padSender);
    runOn(GetParam().keepsRunning);
    EXPECT_EQ(bytesOf(receiver->takeMidiOut()), (Bytes{{0x80, 60, 0}, {0xB0, 64, 0}}));
}

const Change kSenderChanges[] = {
    {"MovesToAnotherPort", [](SenderChange&, HostedInstance& sender) { sender.setParameter(kPort, 0.125f); }, true},
    {"SwitchesToReceive", [](SenderChange&, HostedInstance& sender) { sender.setParameter(kMode, 1.0f); }, true},
    {"IsBypassed", [](SenderChange&, HostedInstance& sender) { sender.suspend(); }, false},
    {"IsDeleted", [](SenderChange& test, HostedInstance& sender) { test.closeInstance(sender); }, false},
};
const Change kNewInstance{"NewInstance", [](SenderChange& test, HostedInstance&) { test.insertInstance(); }, true};

INSTANTIATE_TEST_SUITE_P(Changes, SenderChange,
                         ::testing::Values(kSenderChanges[0], kSenderChanges[1], kSenderChanges[2], kSenderChanges[3],
                                           kNewInstance),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Changes, OwnSenderChange, ::testing::ValuesIn(kSenderChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// The sender moves before its receiver has run in the cycle it played in:
// its release falls in that cycle too, and must not come before the note.
TEST_F(ReleaseCauseTest, ASendersReleaseNeverOvertakesItsLastNote) {
    HostedInstance& sender = make(kSend, 1);
    HostedInstance& receiver = make(kReceive, 1);
    sender.sendEvents(std::vector{midi(0x90, 60, 100, 41)});
    sender.processReplacing(kBlock);
    sender.setParameter(kPort, 0.0f);
    sender.processReplacing(kBlock);
    runBlocks(3, {&receiver});
    EXPECT_EQ(bytesOf(receiver.takeMidiOut()), (Bytes{{0x90, 60, 100}, {0x80, 60, 0}}));
}

// Restarted (resumed without a suspend) before it ran on its new port.
TEST_F(ReleaseCauseTest, ASenderRestartedRightAfterItMovedEndsItsNotesOnThePortItLeft) {
    HostedInstance& sender = make(kSend, 2);
    HostedInstance& receiver = make(kReceive, 2);
    cycle(sender, {noteOn(0, 60)}, {&receiver});
    cycle(sender, {}, {&receiver});
    receiver.takeMidiOut();
    sender.setParameter(kPort, 3 * 0.125f);
    sender.resume();
    runBlocks(3, {&sender, &receiver});
    EXPECT_EQ(bytesOf(receiver.takeMidiOut()), (Bytes{{0x80, 60, 0}}));
}

TEST_F(ReleaseCauseTest, ThruOffOnAReceiverEndsOnlyItsOwnTracksNotesAndDropsNothingRouted) {
    HostedInstance& sender = make(kSend, 2);
    HostedInstance& receiver = make(kReceive, 2, true);
    cycle(sender, {noteOn(0, 60)}, {});
    receiver.sendEvents(std::vector{noteOn(0, 50), noteOn(0, 60)});
    receiver.processReplacing(kBlock);
    cycle(sender, {noteOn(0, 61)}, {&receiver});
    receiver.setParameter(kThru, 0.0f);
    cycle(sender, {noteOn(0, 63)}, {&receiver});
    cycle(sender, {}, {&receiver});
    EXPECT_EQ(bytesOf(receiver.takeMidiOut()),
              (Bytes{{0x90, 50, 100}, {0x90, 60, 100}, {0x90, 61, 100}, {0x80, 50, 0}, {0x90, 63, 100}}))
        << "note 60 is the sender's as well: it sounds on";
    receiver.sendEvents(std::vector{noteOff(0, 60)});
    cycle(sender, {noteOff(0, 61)}, {&receiver});
    cycle(sender, {noteOff(0, 60), noteOff(0, 63)}, {&receiver});
    cycle(sender, {}, {&receiver});
    EXPECT_EQ(bytesOf(receiver.takeMidiOut()), (Bytes{{0x80, 61, 0}, {0x80, 60, 0}, {0x80, 63, 0}}));
}

TEST_F(ReleaseCauseTest, ThruOffOnASenderEndsWhatItsOwnHostHeardWhileItsReceiversHearOn) {
    HostedInstance& sender = make(kSend, 2, true);
    HostedInstance& receiver = make(kReceive, 2);
    cycle(sender, {noteOn(0, 60), controller(0, 64, 127)}, {&receiver});
    sender.sendEvents(std::vector{noteOn(0, 62)});
    sender.setParameter(kThru, 0.0f);
    sender.processReplacing(kBlock);
    receiver.processReplacing(kBlock);
    cycle(sender, {}, {&receiver});
    EXPECT_EQ(bytesOf(sender.takeMidiOut()), (Bytes{{0x90, 60, 100}, {0xB0, 64, 127}, {0x80, 60, 0}, {0xB0, 64, 0}}));
    cycle(sender, {noteOff(0, 60), noteOff(0, 62)}, {&receiver});
    cycle(sender, {}, {&receiver});
    EXPECT_TRUE(sender.takeMidiOut().empty()) << "its own host let go of note 60 already";
    EXPECT_EQ(bytesOf(receiver.takeMidiOut()),
              (Bytes{{0x90, 60, 100}, {0xB0, 64, 127}, {0x90, 62, 100}, {0x80, 60, 0}, {0x80, 62, 0}}))
        << "the pedal is the receivers' to lift";
}

// Silencing a channel at the sender (which then forgets its notes too) or at
// the receiver alone.
struct Silence {
    const char* name;
    std::function<void(HostedInstance& sender, HostedInstance& receiver)> apply;
    bool atTheSender;
    friend void PrintTo(const Silence& silence, std::ostream* out) { *out << silence.name; }
};

class ChannelSilence : public ReleaseCauseTest, public ::testing::WithParamInterface<Silence> {};

// Both notes are silenced, then the key of note 62 is let go and note 60
// played again: after a host's stop its note-off never comes, as the stop
// silenced it; after a panic at the receiver, the keyboard lets go of it first.
TEST_P(ChannelSilence, IsRememberedSoTheNextNoteOnPlaysAndTheSilencedNotesOffIsNotPassed) {
    HostedInstance& sender = make(kSend, 1);
    HostedInstance& receiver = make(kReceive, 1);
    cycle(sender, {noteOn(3, 60), noteOn(3, 62)}, {&receiver});
    GetParam().apply(sender, receiver);
    cycle(sender, {}, {&receiver});
    cycle(sender, {noteOff(3, 62)}, {&receiver});
    if (!GetParam().atTheSender) cycle(sender, {noteOff(3, 60)}, {&receiver});
    cycle(sender, {noteOn(3, 60)}, {&receiver});
    cycle(sender, {noteOff(3, 60)}, {&receiver});
    cycle(sender, {}, {&receiver});
    EXPECT_EQ(notesOf(receiver.takeMidiOut()),
              (Bytes{{0x93, 60, 100}, {0x93, 62, 100}, {0x93, 60, 100}, {0x83, 60, 0}}));
}

INSTANTIATE_TEST_SUITE_P(
    Silences, ChannelSilence,
    ::testing::Values(
        Silence{"AllNotesOffFromTheSendersHost",
                [](HostedInstance& sender, HostedInstance&) {
                    sender.sendEvents(std::vector{controller(3, kAllNotesOff, 0)});
                },
                true},
        Silence{"AllSoundOffFromTheSendersHost",
                [](HostedInstance& sender, HostedInstance&) {
                    sender.sendEvents(std::vector{controller(3, kAllSoundOff, 0)});
                },
                true},
        Silence{"PanicOnTheSender", [](HostedInstance& sender, HostedInstance&) { sender.setParameter(kPanic, 1.0f); },
                true},
        Silence{"PanicOnTheReceiver",
                [](HostedInstance&, HostedInstance& receiver) { receiver.setParameter(kPanic, 1.0f); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The host's threads: while the receiver is in the middle of its block, the
// sender's audio thread plays a note, then the GUI thread takes the sender away.
class SenderGoesMidBlock : public ReleaseCauseTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SenderGoesMidBlock, LeavesNothingSoundingAtTheReceiver) {
    HostedInstance& sender = make(kSend, 4);
    HostedInstance& receiver = make(kReceive, 4);
    const bool closes = std::string(GetParam()) == "Closed";
    bool happened = false;
    receiver.whenNextHandingOverMidi([&] {
        std::thread([&] {
            sender.sendEvents(std::vector{noteOn(0, 60)});
            sender.processReplacing(kBlock);
        }).join();
        std::thread([&] {
            if (closes) {
                close(sender);
            } else {
                sender.suspend();
            }
        }).join();
        happened = true;
    });
    HostEar ear;
    for (int i = 0; i < 4 && !happened; ++i) {
        cycle(sender, {controller(0, 1, i)}, {&receiver});
        ear.hear(receiver.takeMidiOut());
    }
    ASSERT_TRUE(happened);
    runBlocks(4, {&receiver});
    ear.hear(receiver.takeMidiOut());
    EXPECT_EQ(ear.fault, "");
    EXPECT_EQ(ear.stillSounding(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, SenderGoesMidBlock, ::testing::Values("Closed", "Bypassed"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(ReleaseCauseTest, ASenderThatGoesLiftsItsPedalAndCentresItsBendLeavingOtherSendersAlone) {
    HostedInstance& leaving = make(kSend, 5);
    HostedInstance& staying = make(kSend, 5);
    HostedInstance& receiver = make(kReceive, 5);
    cycle(leaving, {controller(0, 64, 127), midi(0xE0, 0, 100), controller(2, 64, 127)}, {&staying, &receiver});
    cycle(staying, {controller(1, 64, 127), midi(0xE1, 0, 20)}, {&leaving, &receiver});
    // A reset on channel 2 leaves nothing there to undo.
    cycle(leaving, {controller(2, 121, 0)}, {&staying, &receiver});
    cycle(staying, {}, {&receiver});
    receiver.takeMidiOut();
    close(leaving);
    runBlocks(3, {&staying, &receiver});
    EXPECT_EQ(bytesOf(receiver.takeMidiOut()), (Bytes{{0xB0, 64, 0}, {0xE0, 0, 64}}));
}

TEST_F(ReleaseCauseTest, APedalPressedByAnotherSenderSinceIsNotLiftedWhenTheFirstGoes) {
    HostedInstance& leaving = make(kSend, 5);
    HostedInstance& staying = make(kSend, 5);
    HostedInstance& receiver = make(kReceive, 5);
    cycle(leaving, {controller(0, 64, 127)}, {&staying, &receiver});
    cycle(staying, {controller(0, 64, 100)}, {&leaving, &receiver});
    cycle(staying, {}, {&receiver});
    receiver.takeMidiOut();
    leaving.suspend();
    runBlocks(3, {&staying, &receiver});
    EXPECT_TRUE(receiver.takeMidiOut().empty());
}

}  // namespace
}  // namespace brinmesh::testing
