// A Send instance in time: it reports the longest block the host announced as
// its latency and everything it gives out waits exactly that long, its own
// thru output and what each receiver plays, whatever blocks the host runs up
// to that size, in whatever order; the host learns the latency as hosts do.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/plugin/schedule_host.h"

namespace brinmesh::testing {
namespace {

// The host's first block comes past the releases that new settings start.
constexpr int kSettleCycles = 4;

// Moves every note of `score` to MIDI channel `channel`.
std::vector<Timed> onChannel(std::vector<Timed> score, int channel) {
    for (Timed& timed : score) timed.event.midiData[0] = static_cast<char>((timed.event.midiData[0] & 0xF0) | channel);
    return score;
}

// The notes of `events` on MIDI channel `channel`.
std::vector<Timed> notesOnChannel(const std::vector<Timed>& events, int channel) {
    std::vector<Timed> notes;
    for (const Timed& timed : notesOf(events)) {
        if ((static_cast<uint8_t>(timed.event.midiData[0]) & 0x0F) == channel) notes.push_back(timed);
    }
    return notes;
}

// Each host heard exactly the notes it was to hear, `delay` after they were given.
::testing::AssertionResult heardExactlyLater(const std::vector<Timed>& given, const std::vector<Timed>& heard,
                                             int64_t delay) {
    const ::testing::AssertionResult same = sameNotes(given, heard);
    return same ? heardLater(given, heard, delay) : same;
}

void expectSilent(const Track& track, const char* who) {
    EXPECT_TRUE(track.ear.fault.empty()) << who << ": " << track.ear.fault;
    EXPECT_EQ(track.ear.stillSounding(), 0) << who;
}

struct InTimeCase {
    const char* name;
    Timeline timeline;
    Order order;
    bool thru;
    int receivers;
    // What the host announces (0: nothing), and the cycles it runs in turn.
    int32_t announced;
    std::vector<int32_t> cycleFrames;
    // The latency the sender reports and every event waits.
    int32_t latency;

    friend void PrintTo(const InTimeCase& value, std::ostream* out) { *out << value.name; }
};

class InTimeTest : public ScheduleTest {
protected:
    HostedInstance& makeSender(int32_t announced, float timing, bool thru) {
        HostedInstance& sender = makeInstance(kSend, kRoutedPort, announced);
        sender.setParameter(kTiming, timing);
        sender.setParameter(kThru, thru ? 1.0f : 0.0f);
        return sender;
    }

    // Runs cycles of the sizes given, in turn, until the host is at `until`.
    void runUntil(ScheduleHost& host, int64_t until, const std::vector<int32_t>& frames, Order order) {
        while (host.now() < until) host.cycle(frames[next++ % frames.size()], orderOf(host, order, random));
    }

    std::mt19937 random{31};
    size_t next = 0;
};

class InTimeSchedule : public InTimeTest, public ::testing::WithParamInterface<InTimeCase> {};

TEST_P(InTimeSchedule, EveryEventWaitsExactlyTheLatencyAtEveryHost) {
    const InTimeCase& config = GetParam();
    ScheduleHost host(config.timeline);
    Track& sender = host.add(makeSender(config.announced, kInTime, config.thru));
    std::vector<Track*> receivers;
    for (int i = 0; i < config.receivers; ++i) {
        receivers.push_back(&host.add(makeInstance(kReceive, kRoutedPort, config.announced)));
    }
    EXPECT_EQ(sender.instance->initialDelay(), config.latency);
    for (Track* receiver : receivers) EXPECT_EQ(receiver->instance->initialDelay(), 0);

    sender.score = song(kSongStart, 8, kSilence, random);
    runUntil(host, sender.score.back().at + 4 * config.latency + 4096, config.cycleFrames, config.order);

    const std::vector<Timed> given = notesOf(sender.given);
    ASSERT_EQ(given.size(), notesOf(sender.score).size());
    for (size_t i = 0; i < receivers.size(); ++i) {
        EXPECT_TRUE(heardExactlyLater(given, notesOf(receivers[i]->handedBack), config.latency)) << "receiver " << i;
        expectSilent(*receivers[i], "receiver");
        EXPECT_EQ(statsOf(*receivers[i]->instance).outputDrops, 0u);
    }
    if (config.thru) {
        EXPECT_TRUE(heardExactlyLater(given, notesOf(sender.handedBack), config.latency)) << "the sender's own host";
    } else {
        EXPECT_TRUE(notesOf(sender.handedBack).empty());
    }
    expectSilent(sender, "the sender's own host");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InTimeSchedule,
    ::testing::Values(
        InTimeCase{"RollingThru", Timeline::rolling, Order::senderFirst, true, 1, 256, {256}, 256},
        InTimeCase{"RollingWithoutThruTwoReceivers", Timeline::rolling, Order::shuffled, false, 2, 256, {256}, 256},
        InTimeCase{"RollingVaryingShorterBlocksReceiversFirst", Timeline::rolling, Order::receiversFirst, true, 1, 512,
                   {100, 512, 256, 37}, 512},
        InTimeCase{"StoppedVaryingShorterBlocks", Timeline::stopped, Order::receiversFirst, true, 2, 512,
                   {128, 192, 512, 64}, 512},
        InTimeCase{"WithoutTimeShuffled", Timeline::none, Order::shuffled, true, 3, 1024, {256, 384}, 1024},
        InTimeCase{"NothingAnnounced", Timeline::none, Order::senderFirst, true, 1, 0, {256}, 1024}),
    [](const auto& info) { return std::string(info.param.name); });

// On one port a sender in time and a live one: each sender's notes wait its own delay.
TEST_F(InTimeTest, TwoSendersOnOnePortEachKeepTheirOwnTiming) {
    for (Timeline timeline : {Timeline::rolling, Timeline::stopped}) {
        SCOPED_TRACE(timeline == Timeline::rolling ? "rolling" : "stopped");
        ScheduleHost host(timeline);
        Track& inTime = host.add(makeSender(512, kInTime, true));
        Track& live = host.add(makeSender(512, kLive, true));
        Track& receiver = host.add(makeInstance(kReceive, kRoutedPort, 512));
        inTime.score = song(kSongStart, 6, kSilence, random);
        live.score = onChannel(song(kSongStart + 100, 6, kSilence, random), 1);
        runUntil(host, std::max(inTime.score.back().at, live.score.back().at) + 4096, {256}, Order::shuffled);

        EXPECT_TRUE(heardExactlyLater(notesOf(inTime.given), notesOnChannel(receiver.handedBack, 0), 512));
        EXPECT_TRUE(heardExactlyLater(notesOf(live.given), notesOnChannel(receiver.handedBack, 1), 256));
        EXPECT_TRUE(heardExactlyLater(notesOf(live.given), notesOf(live.handedBack), 0));
        expectSilent(receiver, "receiver");
        instances.clear();
    }
}

// Timing switched back and forth while notes sound, the latency (the
// announced 1024) four of the blocks run: every host hears every note once,
// in order; what was live before the first switch is a block late, what comes
// well after the last switch to In time waits the latency; nothing is left sounding.
TEST_F(InTimeTest, SwitchingTimingWhileNotesSoundKeepsEveryNoteAndItsOrder) {
    for (Timeline timeline : {Timeline::rolling, Timeline::stopped}) {
        SCOPED_TRACE(timeline == Timeline::rolling ? "rolling" : "stopped");
        ScheduleHost host(timeline);
        Track& sender = host.add(makeSender(1024, kLive, true));
        Track& receiver = host.add(makeInstance(kReceive, kRoutedPort, 1024));
        sender.score = song(kSongStart, 16, 0, random);
        const int64_t songEnd = sender.score.back().at;
        const int64_t firstSwitch = kSongStart + (songEnd - kSongStart) / 4;
        const int64_t lastSwitch = kSongStart + (songEnd - kSongStart) / 2;
        float timing = kLive;
        for (int64_t at = firstSwitch; at <= lastSwitch; at += (lastSwitch - firstSwitch) / 4) {
            runUntil(host, at, {256}, Order::shuffled);
            ASSERT_TRUE(holdsNote(sender.given)) << "no note sounds at the switch at " << at;
            timing = timing == kLive ? kInTime : kLive;
            sender.instance->setParameter(kTiming, timing);
        }
        ASSERT_EQ(timing, kInTime);
        runUntil(host, songEnd + 4096, {256}, Order::shuffled);

        const std::vector<Timed> given = notesOf(sender.given);
        for (const Track* track : {&sender, &receiver}) {
            const std::vector<Timed> heard = notesOf(track->handedBack);
            ASSERT_TRUE(sameNotes(given, heard)) << (track == &sender ? "the sender's own host" : "receiver");
            const int64_t liveDelay = track == &sender ? 0 : 256;
            std::vector<Timed> before, heardBefore;
            for (size_t i = 0; i < given.size() && given[i].at < firstSwitch - 256; ++i) {
                before.push_back(given[i]);
                heardBefore.push_back(heard[i]);
            }
            EXPECT_TRUE(heardLater(before, heardBefore, liveDelay));
            EXPECT_TRUE(heardLater(given, heard, 1024, lastSwitch + 4096));
        }
        expectSilent(sender, "the sender's own host");
        expectSilent(receiver, "receiver");
        instances.clear();
    }
}

// A sender bypassed mid-song and back: its receivers end what it held, and
// after it, everything waits the latency again.
TEST_F(InTimeTest, ASuspendedAndResumedSenderIsInTimeAgainAndLeavesNothingSounding) {
    ScheduleHost host(Timeline::rolling);
    Track& sender = host.add(makeSender(256, kInTime, true));
    Track& receiver = host.add(makeInstance(kReceive, kRoutedPort, 256));
    sender.score = song(kSongStart, 12, kSilence, random);
    const int64_t middle = sender.score[sender.score.size() / 2].at;
    runUntil(host, middle, {256}, Order::senderFirst);
    ASSERT_TRUE(holdsNote(sender.given));
    sender.instance->suspend();
    sender.instance->resume();
    const int64_t resumed = host.now();
    runUntil(host, sender.score.back().at + 4096, {256}, Order::senderFirst);

    EXPECT_EQ(sender.instance->initialDelay(), 256);
    // From the first run of notes struck after the resume on, all is in time.
    const std::vector<Timed> given = notesOf(sender.given);
    size_t first = 0;
    for (int held = 0; first < given.size() && (held > 0 || given[first].at < resumed); ++first) {
        held += isNoteOn(given[first].event) ? 1 : -1;
    }
    ASSERT_LT(first, given.size());
    const std::vector<Timed> after(given.begin() + static_cast<std::ptrdiff_t>(first), given.end());
    for (const Track* track : {&sender, &receiver}) {
        std::vector<Timed> heard;
        for (const Timed& timed : notesOf(track->handedBack)) {
            if (timed.at >= after.front().at + 256) heard.push_back(timed);
        }
        EXPECT_TRUE(heardExactlyLater(after, heard, 256)) << (track == &sender ? "own host" : "receiver");
    }
    expectSilent(sender, "the sender's own host");
    expectSilent(receiver, "receiver");
}

// The latency the host reads: set before the instance is turned on, told
// through audioMasterIOChanged when it changes while running, from the
// host's own thread only (an audio thread's change is told at the next
// editor idle), and 0 wherever Timing changes nothing.
TEST_F(InTimeTest, TheHostLearnsTheLatencyOnItsOwnThread) {
    HostedInstance& sender = makeInstance(kSend, kRoutedPort, 512);
    const auto ioChanges = [&sender](bool fromProcessing) {
        int count = 0;
        for (const host::HostCall& call : sender.calls()) {
            if (call.opcode == vst2::audioMasterIOChanged && call.fromProcessing == fromProcessing) ++count;
        }
        return count;
    };
    EXPECT_EQ(sender.initialDelay(), 0) << "a new instance is Live";

    // Set while suspended, read as the host turns it on.
    sender.suspend();
    sender.setParameter(kTiming, kInTime);
    sender.setBlockSize(768);
    sender.resume();
    EXPECT_EQ(sender.initialDelay(), 768);
    EXPECT_EQ(ioChanges(false) + ioChanges(true), 0);

    // Changed on the host's own thread while running: told at once.
    sender.setParameter(kTiming, kLive);
    EXPECT_EQ(sender.initialDelay(), 0);
    EXPECT_EQ(ioChanges(false), 1);

    // Automated on the audio thread: read after the block, told at the next idle.
    std::thread audio([&sender] {
        const ProcessingScope scope(host::kProcessLevelRealtime, nullptr);
        sender.processReplacing(256);
        sender.setParameter(kTiming, kInTime);
        sender.processReplacing(256);
    });
    audio.join();
    EXPECT_EQ(sender.initialDelay(), 768);
    EXPECT_EQ(ioChanges(false), 1);
    EXPECT_EQ(ioChanges(true), 0) << "told on the audio thread";
    sender.dispatch(vst2::effEditIdle);
    EXPECT_EQ(ioChanges(false), 2);
    sender.dispatch(vst2::effEditIdle);
    EXPECT_EQ(ioChanges(false), 2) << "told twice";

    // A receiver holds nothing back, whatever its Timing says.
    sender.setParameter(kMode, kReceive);
    EXPECT_EQ(sender.initialDelay(), 0);
    EXPECT_EQ(ioChanges(false), 3);
    EXPECT_EQ(sender.parameterDisplay(kTiming).text, "n/a");
    sender.setParameter(kMode, kSend);
    EXPECT_EQ(sender.initialDelay(), 768);
    EXPECT_EQ(sender.parameterDisplay(kTiming).text, "In time");
    EXPECT_EQ(ioChanges(true), 0);
}

}  // namespace
}  // namespace brinmesh::testing
