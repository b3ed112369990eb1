// MIDI through the bus: from a Send instance's host to the Receive instances of
// its port, through each instance's held-note table, with thru, panic and the
// releases that changes and closing bring.
#include <cstring>

#include "tests/plugin/plugin_fixture.h"

#include "plugin/route_stats.h"

namespace brinmesh::testing {
namespace {

// This is the controller number the panic test expects once per channel.
constexpr int kAllNotesOff = 123;

// play spends two cycles on each call. In these tests receivers are checked after the cycle that
// follows the one in which the sender got its events.
class RoutingTest : public PluginTest {
protected:
    // The cycle in which `sender` gets `events` (the sender runs first, then
    // the others) and the next one, in which its receivers play them.
    static void play(HostedInstance& sender, const std::vector<vst2::VstMidiEvent>& events,
                     std::initializer_list<HostedInstance*> others) {
        sender.sendEvents(events);
        sender.processReplacing(kBlock);
        runBlock(others);
        // In the second cycle the sender runs without new events, giving its receivers the cycle
        // in which they play what was queued.
        sender.processReplacing(kBlock);
        runBlock(others);
    }
};

TEST_F(RoutingTest, ANoteFromTheSendersHostReachesEveryReceiverOfItsPortAndNoOneElse) {
    HostedInstance& sender = make(kSend, 3);
    HostedInstance& first = make(kReceive, 3);
    HostedInstance& second = make(kReceive, 3);
    HostedInstance& elsewhere = make(kReceive, 4);
    play(sender, {noteOn(0, 60)}, {&first, &second, &elsewhere});
    // The sender is on port 3 with thru off, so its own host hears nothing.
    EXPECT_TRUE(sender.takeMidiOut().empty()) << "thru is off";
    EXPECT_EQ(bytesOf(first.takeMidiOut()), (Bytes{{0x90, 60, 100}}));
    EXPECT_EQ(bytesOf(second.takeMidiOut()), (Bytes{{0x90, 60, 100}}));
    // The receiver on port 4 must stay silent.
    EXPECT_TRUE(elsewhere.takeMidiOut().empty());
}

TEST_F(RoutingTest, EventsKeepEveryFieldTheyArrivedWith) {
    HostedInstance& sender = make(kSend, 1);
    HostedInstance& receiver = make(kReceive, 1);
    vst2::VstMidiEvent event = controller(2, 7, 99);
    event.deltaFrames = 17;
    event.flags = 1;
    event.noteLength = 480;
    event.noteOffset = 12;
    event.midiData[3] = 5;
    event.detune = -3;
    event.noteOffVelocity = 44;
    event.reserved1 = 1;
    event.reserved2 = 2;
    play(sender, {event}, {&receiver});
    const auto out = receiver.takeMidiOut();
    ASSERT_EQ(out.size(), 1u);
    // Compares the whole struct byte for byte, so every field must arrive as set, including the
    // fourth midiData byte and both reserved fields.
    EXPECT_EQ(std::memcmp(&out[0], &event, sizeof event), 0);
}

struct FilterCase {
    const char* name;
    std::vector<vst2::VstMidiEvent> in;
    Bytes out;
};

class HeldNoteFilter : public RoutingTest, public ::testing::WithParamInterface<FilterCase> {};

// Thru is on, so the sender's own host and the receiver must receive the same filtered list.
TEST_P(HeldNoteFilter, PassesEachNoteOnOnceAndOnlyNoteOffsForHeldNotes) {
    HostedInstance& sender = make(kSend, 2, true);
    HostedInstance& receiver = make(kReceive, 2);
    play(sender, GetParam().in, {&receiver});
    EXPECT_EQ(bytesOf(sender.takeMidiOut()), GetParam().out);
    EXPECT_EQ(bytesOf(receiver.takeMidiOut()), GetParam().out);
}

// Example: in VelocityZeroLeavesAsNoteOff, note-on 0x91 61 0 comes out as 0x81 61 0. In
// DuplicateNoteOnDropped, the second note-on of 60, at velocity 90, is dropped because 60 is still
// held.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeldNoteFilter,
    ::testing::Values(
        FilterCase{"DuplicateNoteOnDropped", {noteOn(0, 60), noteOn(0, 60, 90)}, {{0x90, 60, 100}}},
        FilterCase{"OrphanNoteOffDropped", {noteOn(0, 60), noteOff(0, 60, 64), noteOff(0, 60)}, {{0x90, 60, 100}, {0x80, 60, 0}}},
        FilterCase{"VelocityZeroLeavesAsNoteOff", {noteOn(1, 61), noteOn(1, 61, 0)}, {{0x91, 61, 100}, {0x81, 61, 0}}},
        FilterCase{"SameNoteOtherChannelIsAnotherNote", {noteOn(0, 60), noteOn(9, 60)}, {{0x90, 60, 100}, {0x99, 60, 100}}},
        FilterCase{"ControllersProgramsAndBendsPass",
                   {controller(0, 64, 127), midi(0xC3, 5, 0), midi(0xE0, 0, 64), midi(0xD1, 30, 0), midi(0xF8, 0, 0)},
                   {{0xB0, 64, 127}, {0xC3, 5, 0}, {0xE0, 0, 64}, {0xD1, 30, 0}, {0xF8, 0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutingTest, SystemExclusiveIsNeverPassed) {
    HostedInstance& sender = make(kSend, 2, true);
    HostedInstance& receiver = make(kReceive, 2);
    vst2::VstEvent sysex{};
    sysex.type = vst2::kVstSysExType;
    sysex.byteSize = sizeof sysex - 8;
    vst2::VstMidiEvent note = noteOn(0, 40);
    // The list mixes a generic event with a MIDI event cast to the base type, so the
    // system-exclusive entry must be skipped without losing the note behind it.
    vst2::VstEvent* list[] = {&sysex, reinterpret_cast<vst2::VstEvent*>(&note)};
    sender.sendRawEvents(list);
    // The sender runs before the receiver in this single block, and the expected results show the
    // receiver already has the note by its end.
    runBlock({&sender, &receiver});
    EXPECT_EQ(bytesOf(sender.takeMidiOut()), (Bytes{{0x90, 40, 100}}));
    EXPECT_EQ(bytesOf(receiver.takeMidiOut()), (Bytes{{0x90, 40, 100}}));
}

TEST_F(RoutingTest, AReceiverMergesItsOwnHostsMidiOnlyWithThruOn) {
    HostedInstance& sender = make(kSend, 5);
    HostedInstance& plain = make(kReceive, 5);
    HostedInstance& merging = make(kReceive, 5, true);
    sender.sendEvents(std::vector{controller(0, 1, 1)});
    plain.sendEvents(std::vector{controller(0, 2, 2)});
    merging.sendEvents(std::vector{controller(0, 3, 3)});
    runBlock({&sender, &plain, &merging});
    runBlock({&sender, &plain, &merging});
    EXPECT_EQ(bytesOf(plain.takeMidiOut()), (Bytes{{0xB0, 1, 1}}));
    // The plain receiver drops its host's controller 2. The merging one puts its host's controller
    // 3 first, ahead of the routed controller 1.
    EXPECT_EQ(bytesOf(merging.takeMidiOut()), (Bytes{{0xB0, 3, 3}, {0xB0, 1, 1}}));
}

TEST_F(RoutingTest, PanicWithThruReachesReceiversTwiceAndTheOwnHostOnce) {
    HostedInstance& sender = make(kSend, 6, true);
    HostedInstance& receiver = make(kReceive, 6);
    // Writing 0.0 still arms the panic: it reads back as 1.0 and falls back to 0.0 after one
    // block.
    sender.setParameter(kPanic, 0.0f);
    EXPECT_EQ(sender.getParameter(kPanic), 1.0f);
    runBlock({&sender, &receiver});
    EXPECT_EQ(sender.getParameter(kPanic), 0.0f);
    Bytes once;
    // Sixteen messages, from 0xB0 to 0xBF, each carrying controller 123 with value 0.
    for (int channel = 0; channel < 16; ++channel) once.push_back({0xB0 + channel, kAllNotesOff, 0});
    Bytes twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(bytesOf(sender.takeMidiOut()), once);
    // The sender's own host expects 16 events, and the receiver expects the same 16 twice, 32 in
    // all.
    EXPECT_EQ(bytesOf(receiver.takeMidiOut()), twice);
}

TEST_F(RoutingTest, AReceiveInstanceSwitchedToSendReleasesItsNotesAtOnceAndSendsItsHostsMidiFromTheFirstBlock) {
    HostedInstance& sender = make(kSend, 1);
    HostedInstance& receiver = make(kReceive, 1);
    HostedInstance& listener = make(kReceive, 1);
    play(sender, {noteOn(0, 60), noteOn(3, 64)}, {&receiver, &listener});
    ASSERT_EQ(receiver.takeMidiOut().size(), 2u);
    listener.takeMidiOut();

    // A value of 0.4 is snapped to Send and reads back as exactly 0.0.
    receiver.setParameter(kMode, 0.4f);
    EXPECT_EQ(receiver.getParameter(kMode), 0.0f);
    receiver.sendEvents(std::vector{noteOn(0, 70)});
    receiver.processReplacing(kBlock);
    // In that same first block it releases its two routed notes to its own host: channel 0 note
    // 60, then channel 3 note 64. Its host's note 70 is not echoed there.
    EXPECT_EQ(bytesOf(receiver.takeMidiOut()), (Bytes{{0x80, 60, 0}, {0x83, 64, 0}}));
    runBlocks(2, {&listener});
    // The listener receives no note-off for 60 or 64, only the new sender's note 70.
    EXPECT_EQ(bytesOf(listener.takeMidiOut()), (Bytes{{0x90, 70, 100}})) << "the sender's notes sound on";
}

TEST_F(RoutingTest, ThreeHundredEventsInOneBlockQueueTheFirst256AndCountTheRestAsDropped) {
    HostedInstance& sender = make(kSend, 7, true);
    std::vector<vst2::VstMidiEvent> many;
    // Controller numbers cycle through 0 to 119, so the last queued event, index 255, carries
    // controller 255 % 120 = 15.
    for (int i = 0; i < 300; ++i) many.push_back(controller(0, i % 120, i % 128));
    sender.sendEvents(many);
    sender.processReplacing(kBlock);
    const auto out = sender.takeMidiOut();
    ASSERT_EQ(out.size(), 256u);
    EXPECT_EQ(static_cast<uint8_t>(out.back().midiData[1]), 255 % 120);
    // 300 events minus the 256 queued leaves 44 counted as dropped.
    EXPECT_EQ(statsOf(sender).outputDrops, 44u);
    // All 256 events reach the host in one batch.
    EXPECT_EQ(sender.takeBatches(), (std::vector<size_t>{256}));
}

TEST_F(RoutingTest, AnEmptyEventCallQueuesNothing) {
    HostedInstance& sender = make(kSend, 7, true);
    // The call on an empty list still returns 1, and the next block puts out nothing.
    EXPECT_EQ(sender.sendEvents(std::vector<vst2::VstMidiEvent>{}), 1);
    sender.processReplacing(kBlock);
    EXPECT_TRUE(sender.takeMidiOut().empty());
}

// Every change that ends a note's road releases it where it went.
TEST_F(RoutingTest, ASendInstanceChangingPortReleasesItsNotesAtTheOldPortsReceivers) {
    HostedInstance& sender = make(kSend, 2);
    HostedInstance& oldPort = make(kReceive, 2);
    HostedInstance& newPort = make(kReceive, 3);
    play(sender, {noteOn(0, 50)}, {&oldPort, &newPort});
    oldPort.takeMidiOut();
    // This moves the sender to port 3, where newPort listens, while note 50 is still held at port
    // 2.
    sender.setParameter(kPort, 3 * 0.125f);
    play(sender, {noteOn(0, 51)}, {&oldPort, &newPort});
    // The extra blocks let the release reach the old port. The new port must hear only note 51,
    // never a release of note 50.
    runBlocks(2, {&sender, &oldPort, &newPort});
    EXPECT_EQ(bytesOf(oldPort.takeMidiOut()), (Bytes{{0x80, 50, 0}}));
    EXPECT_EQ(bytesOf(newPort.takeMidiOut()), (Bytes{{0x90, 51, 100}}));
}

TEST_F(RoutingTest, AReceiverMovingFromPortTwoToFiveHearsOnlyPortFive) {
    HostedInstance& two = make(kSend, 2);
    HostedInstance& five = make(kSend, 5);
    HostedInstance& receiver = make(kReceive, 2);
    // The receiver moves before anything is played, and two blocks let the move take hold.
    receiver.setParameter(kPort, 5 * 0.125f);
    runBlocks(2, {&receiver});
    // Port 2's sender plays to no one, and its controller must not reach the moved receiver.
    play(two, {controller(0, 2, 2)}, {});
    play(five, {controller(0, 5, 5)}, {&receiver});
    EXPECT_EQ(bytesOf(receiver.takeMidiOut()), (Bytes{{0xB0, 5, 5}}));
}

TEST_F(RoutingTest, ASuspendedReceiverReleasesToItsOwnHostEvenWithThruOff) {
    HostedInstance& sender = make(kSend, 4);
    HostedInstance& receiver = make(kReceive, 4);
    play(sender, {noteOn(0, 60)}, {&receiver});
    receiver.takeMidiOut();
    // After suspend and resume the held note is released to the receiver's own host, although thru
    // is off.
    receiver.suspend();
    receiver.resume();
    runBlocks(2, {&receiver});
    EXPECT_EQ(bytesOf(receiver.takeMidiOut()), (Bytes{{0x80, 60, 0}}));
}

TEST_F(RoutingTest, ClosingASendInstanceThatHoldsNotesReleasesThemAtItsReceivers) {
    HostedInstance& sender = make(kSend, 3);
    HostedInstance& receiver = make(kReceive, 3);
    play(sender, {noteOn(0, 60), noteOn(1, 62)}, {&receiver});
    receiver.takeMidiOut();
    close(sender);
    runBlocks(2, {&receiver});
    // Both held notes are released in the order they were played: channel 0 note 60, then channel
    // 1 note 62.
    EXPECT_EQ(bytesOf(receiver.takeMidiOut()), (Bytes{{0x80, 60, 0}, {0x81, 62, 0}}));
}

TEST_F(RoutingTest, SwitchingThruOffReleasesWhatTheOwnHostHolds) {
    HostedInstance& sender = make(kSend, 3, true);
    sender.sendEvents(std::vector{noteOn(0, 60)});
    sender.processReplacing(kBlock);
    ASSERT_EQ(sender.takeMidiOut().size(), 1u);
    sender.setParameter(kThru, 0.0f);
    runBlock({&sender});
    // The sender's own host held note 60 through thru, so switching thru off sends it 0x80 60 0.
    EXPECT_EQ(bytesOf(sender.takeMidiOut()), (Bytes{{0x80, 60, 0}}));
}

TEST_F(RoutingTest, SwitchingThruOnNeverHandsTheOwnHostANoteOffForANoteItNeverGot) {
    HostedInstance& sender = make(kSend, 3);
    HostedInstance& receiver = make(kReceive, 3);
    play(sender, {noteOn(0, 60)}, {&receiver});
    sender.setParameter(kThru, 1.0f);
    play(sender, {noteOff(0, 60), noteOn(0, 62)}, {&receiver});
    // The sender's host never got note 60 while thru was off, so that note-off is held back there
    // but still reaches the receiver.
    EXPECT_EQ(bytesOf(sender.takeMidiOut()), (Bytes{{0x90, 62, 100}}));
    EXPECT_EQ(bytesOf(receiver.takeMidiOut()), (Bytes{{0x90, 60, 100}, {0x80, 60, 0}, {0x90, 62, 100}}));
}

TEST_F(RoutingTest, ANoteReplayedRightAfterAReleaseIsNotCutByTheReleasesNoteOff) {
    HostedInstance& sender = make(kSend, 0);
    HostedInstance& receiver = make(kReceive, 0);
    play(sender, {noteOn(0, 60)}, {&receiver});
    // Away and straight back: the receiver ends the note at once, and the
    // sender's own note-off for it comes after.
    sender.setParameter(kPort, 0.125f);
    // Only the receiver runs between the two moves, so it ends note 60 before the sender plays
    // again on port 0.
    runBlock({&receiver});
    sender.setParameter(kPort, 0.0f);
    play(sender, {noteOff(0, 60), noteOn(0, 60)}, {&receiver});
    play(sender, {noteOff(0, 60)}, {&receiver});
    // Trace: note-on, then the release from the move, then the replayed note-on, then its own
    // note-off. The sender's stale note-off before the replay finds nothing held at the receiver
    // and never appears.
    EXPECT_EQ(bytesOf(receiver.takeMidiOut()),
              (Bytes{{0x90, 60, 100}, {0x80, 60, 0}, {0x90, 60, 100}, {0x80, 60, 0}}));
}

TEST_F(RoutingTest, AudioPassesThroughUnchanged) {
    HostedInstance& instance = create();
    for (int channel = 0; channel < 2; ++channel) {
        auto in = instance.input(channel);
        // Each channel gets a ramp, with channel 1 twice as steep, so swapped or altered channels
        // fail the comparison.
        for (size_t i = 0; i < kBlock; ++i) in[i] = static_cast<float>(i) * (channel + 1) * 0.001f;
    }
    instance.processReplacing(kBlock);
    for (int channel = 0; channel < 2; ++channel) {
        for (size_t i = 0; i < kBlock; ++i) ASSERT_EQ(instance.output(channel)[i], instance.input(channel)[i]);
    }
    // After processReplacing, output 1 already holds input 1, and process adds to the outputs, so
    // the result is twice the input.
    instance.process(kBlock);
    for (size_t i = 0; i < kBlock; ++i) ASSERT_FLOAT_EQ(instance.output(1)[i], 2 * instance.input(1)[i]);
}

}  // namespace
}  // namespace brinmesh::testing
