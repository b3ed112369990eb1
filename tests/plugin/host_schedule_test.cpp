// Host schedules that make the cycle a block belongs to hard to tell: another
// engine or an instance that runs more blocks, a plug-in run alone before it
// joins, a track added at the top of a fixed order, an announced block size
// longer than the blocks, blocks that vary. A receiver plays every note of
// its sender one block later at its offset, and nothing is left sounding.
// On a rolling transport the block is counted on the host's timeline, so it
// holds too for a track the host runs ahead in bursts, across a loop, after
// one long block and beside a second engine on the same port.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/plugin/schedule_host.h"

namespace brinmesh::testing {
namespace {

// What the test plays: one note a cycle from `firstNote` on, at an offset
// inside the cycle that starts at `cycleStart`; every other note ends in its
// own cycle, the rest in the next.
void playNote(Track& sender, int64_t cycleStart, int index, int firstNote, int32_t frames, int32_t previousFrames) {
    const int note = firstNote + index;
    const auto on = static_cast<int32_t>((index * 37) % (frames / 2));
    std::vector<vst2::VstMidiEvent> events{midi(0x90, static_cast<uint8_t>(note), 100, on)};
    if (index % 2 == 0) events.push_back(midi(0x80, static_cast<uint8_t>(note), 0, on + frames / 3));
    if (index % 2 == 0 && index > 0) {
        const auto off = static_cast<int32_t>((index * 53) % std::min(frames, previousFrames));
        events.push_back(midi(0x80, static_cast<uint8_t>(note - 1), 0, off));
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.deltaFrames < b.deltaFrames; });
    for (const auto& event : events) sender.score.push_back({event, cycleStart + event.deltaFrames});
}

// Every event the sender was given from `from` on with a note in
// [firstNote, firstNote + count) reached the receiver's host exactly `delay`
// frames later, in the same order; and the receiver is silent again.
void expectPlayedLater(const Track& sender, const Track& receiver, int64_t from, int firstNote, int count,
                       int64_t delay) {
    const auto ours = [&](const Timed& timed) { return noteOf(timed) >= firstNote && noteOf(timed) < firstNote + count; };
    std::vector<Timed> given, heard;
    for (const Timed& timed : sender.given) {
        if (timed.at >= from && ours(timed)) given.push_back(timed);
    }
    for (const Timed& timed : receiver.handedBack) {
        if (timed.at >= from + delay && ours(timed)) heard.push_back(timed);
    }
    int notesHeard = 0;
    for (const Timed& timed : heard) notesHeard += isNoteOn(timed.event) ? 1 : 0;
    int notesGiven = 0;
    for (const Timed& timed : given) notesGiven += isNoteOn(timed.event) ? 1 : 0;
    EXPECT_EQ(notesHeard, notesGiven) << "notes lost";
    ASSERT_EQ(heard.size(), given.size()) << "events lost or doubled";
    for (size_t i = 0; i < given.size(); ++i) {
        EXPECT_EQ(noteOf(heard[i]), noteOf(given[i])) << "event " << i;
        EXPECT_EQ(isNoteOn(heard[i].event), isNoteOn(given[i].event)) << "event " << i;
        EXPECT_EQ(heard[i].at - given[i].at, delay) << "event " << i << ", note " << noteOf(given[i]);
    }
    EXPECT_TRUE(receiver.ear.fault.empty()) << receiver.ear.fault;
    EXPECT_EQ(receiver.ear.stillSounding(), 0);
}

// What else the host does besides running the sender and the receiver.
enum class Disturbance {
    nothing,
    secondEngineTwiceAsFast,   // an instance on another port run twice per cycle on its own timeline
    secondEngineThreeTimes,
    announcedQuarterRunsFour,  // a receiver of the same port announced a quarter of the cycle, run in four blocks
    insertedAloneThreeBlocks,  // a new instance of the same port run alone for three blocks, then in the cycle
    receiverAddedAtTop,        // a new receiver at the top of the fixed order
    senderAddedAtTop,          // a new sender at the top of the fixed order
};

struct ScheduleCase {
    const char* name;
    Timeline timeline;
    Order order;
    Disturbance disturbance;
    // What the host announces (0: nothing) and the cycles it runs, in turn.
    int32_t announced;
    std::vector<int32_t> cycleFrames;
    // The delay every routed event must have.
    int32_t delay;

    friend void PrintTo(const ScheduleCase& value, std::ostream* out) { *out << value.name; }
};

class HostSchedule : public ScheduleTest, public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(HostSchedule, TheReceiverPlaysEveryNoteOneBlockLater) {
    const ScheduleCase& config = GetParam();
    const int32_t longest = *std::max_element(config.cycleFrames.begin(), config.cycleFrames.end());
    ScheduleHost host(config.timeline);
    Track& sender = host.add(makeInstance(kSend, kRoutedPort, config.announced));
    Track& receiver = host.add(makeInstance(kReceive, kRoutedPort, config.announced));
    Track* other = nullptr;
    if (config.disturbance == Disturbance::secondEngineTwiceAsFast ||
        config.disturbance == Disturbance::secondEngineThreeTimes) {
        other = &host.add(makeInstance(kSend, 6, config.announced));
        other->runs = config.disturbance == Disturbance::secondEngineTwiceAsFast ? 2 : 3;
    } else if (config.disturbance == Disturbance::announcedQuarterRunsFour) {
        other = &host.add(makeInstance(kReceive, kRoutedPort, longest / 4));
        other->parts = 4;
    }

    std::mt19937 random(11);
    size_t sizeIndex = 0;
    int32_t previousFrames = config.cycleFrames.back();
    int playedNotes = 0;
    const auto runCycle = [&](bool play, int firstNote, Track& playing) {
        const int32_t frames = config.cycleFrames[sizeIndex++ % config.cycleFrames.size()];
        if (play) playNote(playing, host.now(), playedNotes++, firstNote, frames, previousFrames);
        host.cycle(frames, orderOf(host, config.order, random));
        previousFrames = frames;
    };
    // Past the releases that new settings start.
    for (int i = 0; i < 4; ++i) runCycle(false, 0, sender);

    Track* listener = &receiver;
    Track* player = &sender;
    int firstNote = 30;
    int64_t measuredFrom = host.now();
    if (config.disturbance == Disturbance::insertedAloneThreeBlocks) {
        for (int i = 0; i < 12; ++i) runCycle(true, firstNote, sender);
        Track& inserted = host.add(makeInstance(kSend, kRoutedPort, config.announced));
        for (int i = 0; i < 3; ++i) host.runAlone(inserted, longest);
    } else if (config.disturbance == Disturbance::receiverAddedAtTop) {
        for (int i = 0; i < 4; ++i) runCycle(false, 0, sender);
        listener = &host.add(makeInstance(kReceive, kRoutedPort, config.announced), true);
        for (int i = 0; i < 3; ++i) runCycle(false, 0, sender);
        measuredFrom = host.now();
    } else if (config.disturbance == Disturbance::senderAddedAtTop) {
        for (int i = 0; i < 4; ++i) runCycle(false, 0, sender);
        player = &host.add(makeInstance(kSend, kRoutedPort, config.announced), true);
        firstNote = 70;
        for (int i = 0; i < 3; ++i) runCycle(false, 0, sender);
        measuredFrom = host.now();
    }
    while (playedNotes < 24) runCycle(true, firstNote, *player);
    player->score.push_back({midi(0x80, static_cast<uint8_t>(firstNote + 23), 0, 0), host.now()});
    for (int i = 0; i < 4; ++i) runCycle(false, 0, sender);

    expectPlayedLater(*player, *listener, measuredFrom, firstNote, 24, config.delay);
    EXPECT_EQ(statsOf(*listener->instance).staleDiscards, 0u);
}

const std::vector<int32_t> k256{256};
INSTANTIATE_TEST_SUITE_P(
    Cases, HostSchedule,
    ::testing::Values(
        ScheduleCase{"SenderFirst", Timeline::rolling, Order::senderFirst, Disturbance::nothing, 256, k256, 256},
        ScheduleCase{"ReceiverFirstWithoutTime", Timeline::none, Order::receiversFirst, Disturbance::nothing, 256, k256, 256},
        ScheduleCase{"ShuffledStopped", Timeline::stopped, Order::shuffled, Disturbance::nothing, 256, k256, 256},
        ScheduleCase{"SecondEngineTwiceAsFast", Timeline::rolling, Order::shuffled, Disturbance::secondEngineTwiceAsFast, 256, k256, 256},
        ScheduleCase{"SecondEngineThreeTimesAsFastWithoutTime", Timeline::none, Order::senderFirst, Disturbance::secondEngineThreeTimes, 256, k256, 256},
        ScheduleCase{"AnnouncedQuarterRunsFourBlocks", Timeline::rolling, Order::shuffled, Disturbance::announcedQuarterRunsFour, 256, k256, 256},
        ScheduleCase{"AnnouncedQuarterRunsFourBlocksWithoutTime", Timeline::none, Order::receiversFirst, Disturbance::announcedQuarterRunsFour, 256, k256, 256},
        ScheduleCase{"InsertedAndRunAloneForThreeBlocks", Timeline::rolling, Order::senderFirst, Disturbance::insertedAloneThreeBlocks, 256, k256, 256},
        ScheduleCase{"InsertedAndRunAloneReceiverFirst", Timeline::rolling, Order::receiversFirst, Disturbance::insertedAloneThreeBlocks, 256, k256, 256},
        ScheduleCase{"ReceiverAddedAtTheTop", Timeline::rolling, Order::senderFirst, Disturbance::receiverAddedAtTop, 256, k256, 256},
        ScheduleCase{"SenderAddedAtTheTop", Timeline::rolling, Order::senderFirst, Disturbance::senderAddedAtTop, 256, k256, 256},
        ScheduleCase{"Announced1024Blocks256", Timeline::rolling, Order::receiversFirst, Disturbance::nothing, 1024, k256, 256},
        ScheduleCase{"NothingAnnouncedBlocks256", Timeline::none, Order::shuffled, Disturbance::nothing, 0, k256, 256},
        ScheduleCase{"Announced2048Blocks64", Timeline::stopped, Order::senderFirst, Disturbance::nothing, 2048, {64}, 64},
        ScheduleCase{"VaryingSizesDelayTheLongest", Timeline::none, Order::shuffled, Disturbance::nothing, 192, {128, 128, 192, 192}, 192},
        ScheduleCase{"VaryingSizesRolling", Timeline::rolling, Order::receiversFirst, Disturbance::nothing, 256, {128, 128, 192, 192}, 192}),
    [](const auto& info) { return std::string(info.param.name); });

// Within each run of notes (what the sender plays between frames in which it
// holds no note) every note was heard the same time later than it was given:
// note lengths and the spacing of events kept.
::testing::AssertionResult sameDelayWithinRuns(const std::vector<Timed>& given, const std::vector<Timed>& heard) {
    int held = 0;
    int64_t silentFrom = INT64_MIN;
    size_t runStart = 0;
    for (size_t i = 0; i < given.size(); ++i) {
        if (isNoteOn(given[i].event)) {
            if (held++ == 0 && given[i].at > silentFrom) runStart = i;
        } else if (--held == 0) {
            silentFrom = given[i].at;
        }
        const int64_t runDelay = heard[runStart].at - given[runStart].at;
        if (heard[i].at - given[i].at != runDelay) {
            return ::testing::AssertionFailure()
                   << "the run from " << describe(given[runStart]) << " was heard " << runDelay << " later, but "
                   << describe(given[i]) << " was heard at " << heard[i].at;
        }
    }
    return ::testing::AssertionSuccess();
}

class RollingSchedule : public ScheduleTest {
protected:
    // Runs cycles of kCycle until the host is at `until`.
    static void rollTo(ScheduleHost& host, int64_t until, Order order, std::mt19937& random) {
        while (host.now() < until) host.cycle(kCycle, orderOf(host, order, random));
    }
    // Long enough after the song for every receiver to play what it was sent.
    static int64_t endOf(const Track& sender) { return sender.score.back().at + 16 * kCycle; }
};

// A track the host runs ahead of the others in bursts.
enum class Leader { sender, receiver };

struct BurstCase {
    const char* name;
    Leader leader;
    // The fewest and most blocks it gets ahead, drawn for each burst.
    int fewestAhead;
    int mostAhead;
    Loop loop;
    Order order;

    friend void PrintTo(const BurstCase& value, std::ostream* out) { *out << value.name; }
};

class RollingBursts : public RollingSchedule, public ::testing::WithParamInterface<BurstCase> {
protected:
    // Plays the song with the leader running ahead; keeps the notes the
    // sender was given and those the receiver's host heard.
    void playSong() {
        const BurstCase& config = GetParam();
        Track& sender = host.add(makeInstance(kSend, kRoutedPort, kCycle));
        receiver = &host.add(makeInstance(kReceive, kRoutedPort, kCycle));
        Track& leader = config.leader == Leader::sender ? sender : *receiver;
        leader.fewestAhead = config.fewestAhead;
        leader.mostAhead = config.mostAhead;
        std::mt19937 random(23);
        sender.score = song(kSongStart, kRunsOfNotes, kSilence, random);
        if (config.loop.end > 0) {
            const int64_t length = config.loop.end - config.loop.start;
            for (int64_t jump = config.loop.end; jump < sender.score.back().at; jump += length) {
                addNotesAround(sender.score, jump);
            }
        }
        rollTo(host, endOf(sender), config.order, random);
        EXPECT_EQ(sender.given.size(), sender.score.size());
        given = notesOf(sender.given);
        heard = notesOf(receiver->handedBack);
    }

    void expectSilentReceiver() const {
        EXPECT_TRUE(receiver->ear.fault.empty()) << receiver->ear.fault;
        EXPECT_EQ(receiver->ear.stillSounding(), 0);
    }

    ScheduleHost host{Timeline::rolling, GetParam().loop};
    Track* receiver = nullptr;
    std::vector<Timed> given;
    std::vector<Timed> heard;
};

// A loop of 40 blocks whose end falls inside a block, which the host splits.
constexpr Loop kLoop{1000, 1000 + 40 * kCycle + 100};

class RollingSenderAhead : public RollingBursts {};

// The receiver has every event before it is due.
TEST_P(RollingSenderAhead, TheReceiverPlaysEveryEventOneBlockLaterInPlayOrder) {
    playSong();
    ASSERT_TRUE(sameNotes(given, heard));
    EXPECT_TRUE(heardLater(given, heard, kCycle));
    expectSilentReceiver();
    EXPECT_EQ(statsOf(*receiver->instance).staleDiscards, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RollingSenderAhead,
    ::testing::Values(BurstCase{"FourBlocks", Leader::sender, 4, 4, {}, Order::shuffled},
                      BurstCase{"EightBlocks", Leader::sender, 8, 8, {}, Order::shuffled},
                      BurstCase{"LeadVaryingByBurst", Leader::sender, 1, 8, {}, Order::shuffled},
                      BurstCase{"FourBlocksInALoop", Leader::sender, 4, 4, kLoop, Order::shuffled},
                      BurstCase{"LeadVaryingInALoop", Leader::sender, 1, 8, kLoop, Order::receiversFirst}),
    [](const auto& info) { return std::string(info.param.name); });

class RollingReceiverAhead : public RollingBursts {};

// Nothing can be on time; the order is fixed, so each burst finds the
// sender as far behind as the one before.
TEST_P(RollingReceiverAhead, EveryEventOfARunIsLateByTheSameAmount) {
    playSong();
    ASSERT_TRUE(sameNotes(given, heard));
    EXPECT_TRUE(sameDelayWithinRuns(given, heard));
    expectSilentReceiver();
}

INSTANTIATE_TEST_SUITE_P(Cases, RollingReceiverAhead,
                         ::testing::Values(BurstCase{"FourBlocks", Leader::receiver, 4, 4, {}, Order::receiversFirst},
                                           BurstCase{"FourBlocksInALoop", Leader::receiver, 4, 4, kLoop,
                                                     Order::receiversFirst}),
                         [](const auto& info) { return std::string(info.param.name); });

// The host announced 1024 and runs 256, but once runs a block of 1024 on
// every track while notes sound; with the transport rolling, or standing
// while the musician plays.
class LongBlock : public RollingSchedule, public ::testing::WithParamInterface<Timeline> {};

TEST_P(LongBlock, AfterOneLongBlockTheDelayReturnsToOneBlock) {
    ScheduleHost host(GetParam());
    Track& sender = host.add(makeInstance(kSend, kRoutedPort, 1024));
    Track& receiver = host.add(makeInstance(kReceive, kRoutedPort, 1024));
    std::mt19937 random(29);
    sender.score = song(kSongStart, kRunsOfNotes, kSilence, random);
    rollTo(host, kSongStart + 40 * kCycle, Order::shuffled, random);
    while (!holdsNote(sender.given)) host.cycle(kCycle, orderOf(host, Order::shuffled, random));
    host.cycle(1024, orderOf(host, Order::shuffled, random));
    // Two seconds, with the sender silent now and then, are time enough.
    const int64_t settled = host.now() + 2 * static_cast<int64_t>(kSampleRate);
    rollTo(host, endOf(sender), Order::shuffled, random);
    ASSERT_GT(sender.score.back().at, settled + 20 * kCycle) << "the song ends before the delay must have settled";

    const auto given = notesOf(sender.given);
    const auto heard = notesOf(receiver.handedBack);
    ASSERT_TRUE(sameNotes(given, heard));
    EXPECT_TRUE(heardLater(given, heard, kCycle, settled));
    EXPECT_TRUE(receiver.ear.fault.empty()) << receiver.ear.fault;
    EXPECT_EQ(receiver.ear.stillSounding(), 0);
}

INSTANTIATE_TEST_SUITE_P(Transport, LongBlock, ::testing::Values(Timeline::rolling, Timeline::stopped),
                         [](const auto& info) { return info.param == Timeline::rolling ? "Rolling" : "Stopped"; });

// A second engine (a render, another project) runs a Send and a Receive
// instance of the same port, one block per cycle of the live pair, on a
// timeline of its own far from the song's, its transport rolling while the
// session's rolls or stands.
class SecondEngine : public RollingSchedule, public ::testing::WithParamInterface<Timeline> {};

TEST_P(SecondEngine, OnTheSamePortItLeavesTheLivePairOneBlock) {
    ScheduleHost host(GetParam());
    Track& sender = host.add(makeInstance(kSend, kRoutedPort, kCycle));
    Track& receiver = host.add(makeInstance(kReceive, kRoutedPort, kCycle));
    Track& otherSender = host.add(makeInstance(kSend, kRoutedPort, kCycle));
    Track& otherReceiver = host.add(makeInstance(kReceive, kRoutedPort, kCycle));
    otherSender.timelineShift = otherReceiver.timelineShift = 10'000'000;
    otherSender.rendering = otherReceiver.rendering = true;
    std::mt19937 random(31);
    sender.score = song(kSongStart, kRunsOfNotes, kSilence, random);
    rollTo(host, endOf(sender), Order::shuffled, random);

    const auto given = notesOf(sender.given);
    const auto heard = notesOf(receiver.handedBack);
    ASSERT_TRUE(sameNotes(given, heard));
    EXPECT_TRUE(heardLater(given, heard, kCycle));
    EXPECT_EQ(statsOf(*receiver.instance).staleDiscards, 0u);
    // Whenever the second engine's receiver plays them, it loses none.
    EXPECT_TRUE(sameNotes(given, notesOf(otherReceiver.handedBack)));
    for (const Track* track : {&receiver, &otherReceiver}) {
        EXPECT_TRUE(track->ear.fault.empty()) << track->ear.fault;
        EXPECT_EQ(track->ear.stillSounding(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(LiveTransport, SecondEngine, ::testing::Values(Timeline::rolling, Timeline::stopped),
                         [](const auto& info) { return info.param == Timeline::rolling ? "Rolling" : "Stopped"; });

// A host rendering the sending track 250 ms ahead in one burst, with a dense
// controller stream (64 events every 256 frames at 48 kHz): the receiver
// holds all of it, plays every event one block later and drops none.
TEST_F(RollingSchedule, AReceiverHoldsWhatASenderRendering250msAheadSends) {
    constexpr int kEventsPerBlock = 64;
    constexpr int kBlocksAhead = 47;  // 250 ms of 256-frame blocks at 48 kHz
    ScheduleHost host(Timeline::rolling);
    Track& sender = host.add(makeInstance(kSend, kRoutedPort, kCycle));
    Track& receiver = host.add(makeInstance(kReceive, kRoutedPort, kCycle));
    for (int64_t block = 0; block < 3 * kBlocksAhead; ++block) {
        for (int i = 0; i < kEventsPerBlock; ++i) {
            const int64_t at = kSongStart + block * kCycle + i * (kCycle / kEventsPerBlock);
            sender.score.push_back({midi(0xB0, static_cast<uint8_t>(i), static_cast<uint8_t>(block & 0x7F), 0), at});
        }
    }
    std::mt19937 random(37);
    // Past the receiver's release that new settings start, then the burst.
    rollTo(host, 4 * kCycle, Order::receiversFirst, random);
    sender.fewestAhead = sender.mostAhead = kBlocksAhead;
    rollTo(host, endOf(sender) + kBlocksAhead * kCycle, Order::receiversFirst, random);

    ASSERT_EQ(sender.given.size(), sender.score.size());
    EXPECT_EQ(receiver.handedBack.size(), sender.given.size()) << "events lost on the way";
    size_t late = 0;
    for (size_t i = 0; i < std::min(sender.given.size(), receiver.handedBack.size()); ++i) {
        EXPECT_EQ(receiver.handedBack[i].event.midiData[1], sender.given[i].event.midiData[1]) << "event " << i;
        late += receiver.handedBack[i].at - sender.given[i].at == kCycle ? 0 : 1;
    }
    EXPECT_EQ(late, 0u);
    const RouteStats stats = statsOf(*receiver.instance);
    EXPECT_EQ(stats.inputRingDrops + stats.outputDrops + stats.staleDiscards, 0u);
}

// Automation moves a sender the host renders eight blocks ahead to another
// port: the change comes where on the timeline the sender was, so the
// receiver plays everything the sender played before that point, each event
// one block later, and the note held across it ends right there.
TEST_F(RollingSchedule, ASenderRenderedAheadLeavesItsPortWhereOnTheTimelineItLeft) {
    constexpr int kBlocksAhead = 8;
    ScheduleHost host(Timeline::rolling);
    Track& sender = host.add(makeInstance(kSend, kRoutedPort, kCycle));
    Track& receiver = host.add(makeInstance(kReceive, kRoutedPort, kCycle));
    constexpr int kHeldKey = 40;
    sender.score.push_back({noteOn(0, kHeldKey), kSongStart});
    for (int i = 0; i < 40; ++i) {
        const int64_t at = kSongStart + i * kCycle + 1;
        sender.score.push_back({noteOn(0, 60 + i % 12), at});
        sender.score.push_back({noteOff(0, 60 + i % 12), at + kCycle / 2});
    }
    sender.score.push_back({noteOff(0, kHeldKey), kSongStart + 41 * kCycle});
    std::mt19937 random(41);
    rollTo(host, 4 * kCycle, Order::receiversFirst, random);
    sender.fewestAhead = sender.mostAhead = kBlocksAhead;
    rollTo(host, kSongStart + 20 * kCycle, Order::receiversFirst, random);
    const int64_t leftAt = sender.played;
    ASSERT_GT(leftAt, host.now() + kCycle) << "the sender is ahead when it leaves";
    sender.instance->setParameter(kPort, static_cast<float>(kRoutedPort + 1) * 0.125f);
    rollTo(host, endOf(sender), Order::receiversFirst, random);

    std::vector<Timed> expected;
    for (const Timed& given : sender.given) {
        if (given.at < leftAt) expected.push_back({given.event, given.at + kCycle});
    }
    expected.push_back({noteOff(0, kHeldKey), leftAt + kCycle});
    ASSERT_EQ(receiver.handedBack.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(receiver.handedBack[i].event.midiData[1], expected[i].event.midiData[1]) << "event " << i;
        EXPECT_EQ(receiver.handedBack[i].at, expected[i].at) << "event " << i;
    }
    EXPECT_EQ(receiver.ear.fault, "");
    EXPECT_EQ(receiver.ear.stillSounding(), 0);
}

// A sender that spent a while as a receiver and sends again is heard one
// block later at once: where it had got before it stopped sending says
// nothing of where it is now.
TEST_F(RollingSchedule, ASenderBackFromAWhileAsAReceiverIsHeardOneBlockLater) {
    ScheduleHost host(Timeline::rolling);
    Track& sender = host.add(makeInstance(kSend, kRoutedPort, kCycle));
    Track& receiver = host.add(makeInstance(kReceive, kRoutedPort, kCycle));
    std::mt19937 random(43);
    rollTo(host, kSongStart, Order::receiversFirst, random);
    sender.instance->setParameter(kMode, 1.0f);
    rollTo(host, kSongStart + 40 * kCycle, Order::receiversFirst, random);
    sender.instance->setParameter(kMode, 0.0f);
    const int64_t at = host.now() + 10;
    sender.score.push_back({noteOn(0, 60), at});
    sender.score.push_back({noteOff(0, 60), at + kCycle});
    rollTo(host, at + 8 * kCycle, Order::receiversFirst, random);
    ASSERT_EQ(receiver.handedBack.size(), 2u);
    EXPECT_EQ(receiver.handedBack[0].at, at + kCycle);
    EXPECT_EQ(receiver.handedBack[1].at, at + 2 * kCycle);
}

}  // namespace
}  // namespace brinmesh::testing
