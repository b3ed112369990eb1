// Every routed note reaches every receiver exactly one host cycle after the
// cycle in which its sender took it, at its own offset, whatever order and
// threads the host runs the tracks in, and whatever it splits cycles into;
// every batch a host gets is in order of offset and within its block.
#include <random>
#include <thread>

#include "tests/plugin/cycle_barrier.h"
#include "tests/plugin/host_ear.h"
#include "tests/plugin/plugin_fixture.h"

namespace brinmesh::testing {
namespace {

enum class Order { SenderFirst, ReceiversFirst, Shuffled, TwoThreads };

// A small host: instances that all run once per cycle in the order asked, the
// receivers split into `parts` blocks; it notes when each MIDI event reached
// a host, in samples from the start.
class CycleHost {
public:
    CycleHost(int32_t cycleFrames, int parts, Order order) : frames(cycleFrames), parts(parts), order(order) {}

    void add(HostedInstance& instance, bool isSender) {
        instance.setBlockSize(frames);
        instance.reserveRecording(1 << 14, 1 << 14);
        tracks.push_back(Track{&instance, isSender, {}, {}});
    }

    // Runs one cycle; `sent` goes to every sender at the start of it.
    void cycle(const std::vector<vst2::VstMidiEvent>& sent) {
        std::vector<Track*> running;
        for (Track& track : tracks) running.push_back(&track);
        if (order == Order::ReceiversFirst) std::stable_partition(running.begin(), running.end(), [](Track* t) { return !t->isSender; });
        if (order == Order::Shuffled) std::shuffle(running.begin(), running.end(), random);
        for (Track& track : tracks) {
            if (!track.isSender) continue;
            track.instance->sendEvents(sent);
            for (const auto& event : sent) track.heard.push_back({event, position + event.deltaFrames});
        }
        if (order == Order::TwoThreads) {
            CycleBarrier start(2);
            std::thread other([&] {
                start.arriveAndWait();
                for (size_t i = 1; i < running.size(); i += 2) run(*running[i]);
            });
            start.arriveAndWait();
            for (size_t i = 0; i < running.size(); i += 2) run(*running[i]);
            other.join();
        } else {
            for (Track* track : running) run(*track);
        }
        position += frames;
    }

    struct Timed {
        vst2::VstMidiEvent event;
        int64_t at;
    };
    struct Track {
        HostedInstance* instance;
        bool isSender;
        std::vector<Timed> heard;      // what the sender's host gave it
        std::vector<Timed> handedBack; // what the instance gave its host
        int badBatches = 0;
    };
    std::vector<Track> tracks;

private:
    void run(Track& track) {
        const int count = track.isSender ? 1 : parts;
        for (int part = 0; part < count; ++part) {
            const int32_t partFrames = frames / count;
            track.instance->processReplacing(partFrames);
            const auto events = track.instance->takeMidiOut();
            size_t next = 0;
            for (size_t size : track.instance->takeBatches()) {
                int32_t last = 0;
                for (size_t i = next; i < next + size; ++i) {
                    const int32_t offset = events[i].deltaFrames;
                    if (offset < last || offset < 0 || offset >= partFrames) ++track.badBatches;
                    last = offset;
                }
                next += size;
            }
            for (const auto& event : events) track.handedBack.push_back({event, position + part * partFrames + event.deltaFrames});
        }
    }

    int32_t frames;
    int parts;
    Order order;
    int64_t position = 0;
    std::mt19937 random{3};
};

bool isNoteOn(const vst2::VstMidiEvent& event) {
    return (static_cast<uint8_t>(event.midiData[0]) & 0xF0) == 0x90 && event.midiData[2] != 0;
}

struct TimingCase {
    const char* name;
    int32_t cycleFrames;
    int parts;
    Order order;

    friend void PrintTo(const TimingCase& value, std::ostream* out) { *out << value.name; }
};

// Instances placed on the bus without running alone first, as a host's
// tracks start: every instance runs once in each cycle from the first on.
class CycleTest : public PluginTest {
protected:
    HostedInstance& place(float mode, int port, bool thru = false) {
        HostedInstance& instance = create();
        instance.setParameter(kMode, mode);
        instance.setParameter(kPort, static_cast<float>(port) * 0.125f);
        instance.setParameter(kThru, thru ? 1.0f : 0.0f);
        return instance;
    }
    // Past the releases that new settings start.
    static void settle(CycleHost& host) {
        for (int i = 0; i < 3; ++i) host.cycle({});
        for (auto& track : host.tracks) track.handedBack.clear();
    }
};

class SteadyTiming : public CycleTest, public ::testing::WithParamInterface<TimingCase> {};

// Notes and note-offs at random offsets, some shorter than a cycle: each
// receiver plays every one of them one cycle later, keeping its length.
TEST_P(SteadyTiming, EveryNoteArrivesOneCycleLaterAndKeepsItsLength) {
    const TimingCase& config = GetParam();
    CycleHost host(config.cycleFrames, config.parts, config.order);
    host.add(place(kSend, 2), true);
    host.add(place(kReceive, 2), false);
    host.add(place(kReceive, 2, true), false);
    settle(host);
    std::mt19937 random(17);
    const auto offset = [&] { return static_cast<int32_t>(random() % static_cast<uint32_t>(config.cycleFrames)); };
    for (int cycle = 0; cycle < 48; ++cycle) {
        std::vector<vst2::VstMidiEvent> sent;
        const int note = 40 + cycle;
        int32_t on = offset(), off = offset();
        if (on > off) std::swap(on, off);
        sent.push_back(midi(0x90, static_cast<uint8_t>(note), 100, on));
        if (cycle % 2 == 0) {
            sent.push_back(midi(0x80, static_cast<uint8_t>(note), 0, off));  // shorter than a cycle
            if (cycle > 0) sent.push_back(midi(0x80, static_cast<uint8_t>(note - 1), 0, offset()));  // across cycles
        }
        std::sort(sent.begin(), sent.end(), [](const auto& a, const auto& b) { return a.deltaFrames < b.deltaFrames; });
        host.cycle(sent);
    }
    host.cycle({midi(0x80, 87, 0, 0)});
    host.cycle({});

    const auto& heard = host.tracks[0].heard;
    for (size_t r = 1; r < host.tracks.size(); ++r) {
        const auto& track = host.tracks[r];
        EXPECT_EQ(track.badBatches, 0) << "receiver " << r;
        ASSERT_EQ(track.handedBack.size(), heard.size()) << "receiver " << r << " lost or doubled events";
        HostEar ear;
        for (size_t i = 0; i < heard.size(); ++i) {
            EXPECT_EQ(std::vector{track.handedBack[i].event.midiData[1]}, std::vector{heard[i].event.midiData[1]}) << i;
            EXPECT_EQ(track.handedBack[i].at - heard[i].at, config.cycleFrames)
                << "receiver " << r << ", event " << i << (isNoteOn(heard[i].event) ? " (note-on)" : " (note-off)");
            ear.hear({track.handedBack[i].event});
        }
        EXPECT_TRUE(ear.fault.empty()) << ear.fault;
        EXPECT_EQ(ear.stillSounding(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SteadyTiming,
    ::testing::Values(TimingCase{"SenderFirst256", 256, 1, Order::SenderFirst},
                      TimingCase{"ReceiversFirst256", 256, 1, Order::ReceiversFirst},
                      TimingCase{"Shuffled32", 32, 1, Order::Shuffled},
                      TimingCase{"Shuffled1024", 1024, 1, Order::Shuffled},
                      TimingCase{"TwoThreads4096", 4096, 1, Order::TwoThreads},
                      TimingCase{"TwoThreads256", 256, 1, Order::TwoThreads},
                      TimingCase{"ReceiversSplitInFour512", 512, 4, Order::Shuffled},
                      TimingCase{"ReceiversFirstSplitInTwo1024", 1024, 2, Order::ReceiversFirst}),
    [](const auto& info) { return std::string(info.param.name); });

// Own MIDI (thru) and received MIDI, releases and panic merge into one batch
// in order of offset, every offset inside the block, whatever ran first.
struct BatchCase {
    const char* name;
    Order order;
    bool thru;
    bool panic;

    friend void PrintTo(const BatchCase& value, std::ostream* out) { *out << value.name; }
};

class OrderedBatches : public CycleTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(OrderedBatches, EveryBatchIsInOrderOfOffsetAndInsideItsBlock) {
    const BatchCase& config = GetParam();
    CycleHost host(128, 1, config.order);
    HostedInstance& sender = place(kSend, 5, config.thru);
    HostedInstance& receiver = place(kReceive, 5, config.thru);
    host.add(sender, true);
    host.add(receiver, true);  // also gets the host's MIDI, to merge with thru
    settle(host);
    std::mt19937 random(5);
    for (int cycle = 0; cycle < 40; ++cycle) {
        std::vector<vst2::VstMidiEvent> sent;
        for (int i = 0; i < 6; ++i) {
            const auto at = static_cast<int32_t>(random() % 200) - 20;  // some outside the block
            sent.push_back(i % 2 ? noteOn(0, 50 + i, 90) : controller(0, 7, i));
            sent.back().deltaFrames = at;
        }
        std::sort(sent.begin(), sent.end(), [](const auto& a, const auto& b) { return a.deltaFrames > b.deltaFrames; });
        if (config.panic && cycle % 5 == 0) sender.setParameter(kPanic, 1.0f);
        host.cycle(sent);
    }
    for (const auto& track : host.tracks) EXPECT_EQ(track.badBatches, 0);
    EXPECT_FALSE(host.tracks[1].handedBack.empty());
}

// Two senders on one port: what each sends is in order, together it is not,
// and the receiver still hands its host one ordered batch.
TEST_F(CycleTest, WhatTwoSendersSendReachesTheReceiverInOrderOfOffset) {
    CycleHost host(128, 1, Order::SenderFirst);
    host.add(place(kSend, 6), true);
    host.add(place(kSend, 6), true);
    host.add(place(kReceive, 6), false);
    settle(host);
    for (int cycle = 0; cycle < 4; ++cycle) {
        std::vector<vst2::VstMidiEvent> sent;
        for (int i = 0; i < 4; ++i) {
            sent.push_back(controller(0, 7, i));
            sent.back().deltaFrames = 10 + 30 * i;
        }
        host.cycle(sent);
    }
    EXPECT_EQ(host.tracks[2].badBatches, 0);
    EXPECT_EQ(host.tracks[2].handedBack.size(), 24u);
}

INSTANTIATE_TEST_SUITE_P(Cases, OrderedBatches,
                         ::testing::Values(BatchCase{"SenderFirst", Order::SenderFirst, false, false},
                                           BatchCase{"SenderFirstThruPanic", Order::SenderFirst, true, true},
                                           BatchCase{"ReceiversFirstThru", Order::ReceiversFirst, true, false},
                                           BatchCase{"ShuffledThruPanic", Order::Shuffled, true, true},
                                           BatchCase{"TwoThreadsPanic", Order::TwoThreads, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brinmesh::testing
