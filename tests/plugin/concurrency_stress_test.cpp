// 64 instances on four audio threads while other threads change settings and
// close and create instances. The audio threads run in cycles as a multi-core
// host runs tracks: each thread's instances once per cycle, all threads in
// parallel, in whatever order the scheduler picks. Run under the thread and
// address sanitizers, it shows no race and no invalid access; in every build
// each delivered event arrives once, in order and intact, or is counted as
// dropped by a full ring or as stale.
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

#include "plugin/route_stats.h"
#include "tests/plugin/cycle_barrier.h"
#include "tests/plugin/plugin_fixture.h"

namespace brinmesh::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAccountedPorts = 4;      // ports 0 to 3: one Send and seven Receive instances each
constexpr int kReceiversPerPort = 7;
constexpr int kChurnPortBase = 4;       // ports 4 to 7: instances whose settings keep changing
constexpr int kChurnPerThread = 16;
// Each instance was made and run alone first; a host runs its tracks together
// a few cycles before anyone plays (counting cycles, the first one they share
// may take a routed event for late).
constexpr uint64_t kQuietCycles = 4;

// A sender's event carries its own identity so that a receiver can check it.
vst2::VstMidiEvent taggedEvent(int32_t sender, int32_t sequence) {
    vst2::VstMidiEvent event = controller(sender, 20 + sender, sequence & 0x7F);
    event.noteLength = sequence;
    event.noteOffset = ~sequence;
    event.deltaFrames = sender;
    return event;
}

struct Receiver {
    HostedInstance* instance;
    int port;
    uint64_t received = 0;
    int32_t last = -1;
    std::string fault;

    void take() {
        for (const auto& event : instance->takeMidiOut()) {
            const bool intact = event.noteOffset == ~event.noteLength && event.deltaFrames == port &&
                                static_cast<uint8_t>(event.midiData[1]) == 20 + port;
            if (!intact && fault.empty()) fault = "damaged event";
            if (event.noteLength <= last && fault.empty()) fault = "out of order or twice";
            last = event.noteLength;
            ++received;
        }
    }
};

struct Sender {
    HostedInstance* instance;
    int port;
    int32_t next = 0;
    uint64_t offered = 0;

    void send(int count) {
        std::vector<vst2::VstMidiEvent> events;
        for (int i = 0; i < count; ++i) events.push_back(taggedEvent(port, next++));
        offered += static_cast<uint64_t>(count);
        instance->sendEvents(events);
    }
};

// An instance of the churn threads, guarded so the closing thread never
// closes it while its audio thread runs it, as a host guarantees.
struct ChurnSlot {
    std::mutex inUse;
    std::unique_ptr<HostedInstance> instance;
};

class ConcurrencyStress : public PluginTest {
protected:
    std::unique_ptr<HostedInstance> churnInstance(std::mt19937& random) {
        std::unique_ptr<HostedInstance> instance = tryCreate();
        if (!instance) return nullptr;
        instance->setParameter(kPort, static_cast<float>(kChurnPortBase + random() % 4) * 0.125f);
        instance->setParameter(kMode, static_cast<float>(random() % 2));
        instance->reserveRecording(4096, 4096);
        return instance;
    }

    static std::vector<vst2::VstMidiEvent> churnMidi(std::mt19937& random) {
        std::vector<vst2::VstMidiEvent> events;
        for (int i = 0; i < 3; ++i) {
            const int note = 60 + static_cast<int>(random() % 8);
            events.push_back(random() % 2 ? noteOn(0, note) : noteOff(0, note));
        }
        return events;
    }
};

TEST_F(ConcurrencyStress, SixtyFourInstancesOnFourAudioThreadsWithSettingsAndInstancesChanging) {
    std::vector<Sender> senders;
    std::vector<Receiver> receivers;
    for (int port = 0; port < kAccountedPorts; ++port) senders.push_back(Sender{&make(kSend, port), port});
    for (int port = 0; port < kAccountedPorts; ++port) {
        for (int r = 0; r < kReceiversPerPort; ++r) receivers.push_back(Receiver{&make(kReceive, port), port, 0, -1, {}});
    }
    for (auto& instance : instances) instance->reserveRecording(4096, 4096);

    std::mt19937 setup(7);
    std::vector<std::unique_ptr<HostedInstance>> steadyChurn;
    for (int i = 0; i < kChurnPerThread; ++i) steadyChurn.push_back(churnInstance(setup));
    std::vector<ChurnSlot> swapping(kChurnPerThread);
    for (auto& slot : swapping) slot.instance = churnInstance(setup);

    constexpr int kAudioThreads = 4;
    const auto until = Clock::now() + std::chrono::milliseconds(1500);
    std::atomic<bool> timeUp{false};
    std::atomic<uint64_t> cycles{0};
    CycleBarrier cycleEnd(kAudioThreads, [&] {
        cycles.fetch_add(1);
        if (Clock::now() >= until) timeUp = true;
    });
    auto audioThread = [&](auto block) {
        return std::thread([&, block]() mutable {
            do {
                block();
                cycleEnd.arriveAndWait();
            } while (!timeUp);
        });
    };

    // Audio thread 0: the senders and half of the receivers; thread 1: the other half.
    std::thread audio0 = audioThread([&] {
        for (auto& sender : senders) {
            if (cycles.load() >= kQuietCycles) sender.send(4);
            sender.instance->processReplacing(kBlock);
            sender.instance->takeMidiOut();
        }
        for (size_t r = 0; r < receivers.size(); r += 2) {
            receivers[r].instance->processReplacing(kBlock);
            receivers[r].take();
        }
    });
    std::thread audio1 = audioThread([&] {
        for (size_t r = 1; r < receivers.size(); r += 2) {
            receivers[r].instance->processReplacing(kBlock);
            receivers[r].take();
        }
    });
    std::thread audio2 = audioThread([&, random = std::mt19937(2)]() mutable {
        for (auto& instance : steadyChurn) {
            instance->sendEvents(churnMidi(random));
            instance->processReplacing(kBlock);
            instance->takeMidiOut();
        }
    });
    std::thread audio3 = audioThread([&, random = std::mt19937(3)]() mutable {
        for (auto& slot : swapping) {
            std::lock_guard<std::mutex> lock(slot.inUse);
            if (!slot.instance) continue;
            slot.instance->sendEvents(churnMidi(random));
            slot.instance->processReplacing(kBlock);
            slot.instance->takeMidiOut();
        }
    });
    std::atomic<bool> running{true};
    // The host's GUI thread: settings of running instances, chunks and panic.
    std::thread settings([&] {
        std::mt19937 random(4);
        while (running) {
            HostedInstance& instance = *steadyChurn[random() % steadyChurn.size()];
            switch (random() % 6) {
                case 0: instance.setParameter(kMode, static_cast<float>(random() % 2)); break;
                case 1: instance.setParameter(kPort, static_cast<float>(kChurnPortBase + random() % 4) * 0.125f); break;
                case 2: instance.setParameter(kThru, static_cast<float>(random() % 2)); break;
                case 3: instance.setParameter(kPanic, 1.0f); break;
                case 4: instance.setChunk(instance.getChunk(false), false); break;
                default: instance.getParameter(static_cast<int32_t>(random() % 4)); break;
            }
            std::this_thread::yield();
        }
    });
    // Another thread closes and creates instances.
    std::thread lifecycle([&] {
        std::mt19937 random(5);
        while (running) {
            ChurnSlot& slot = swapping[random() % swapping.size()];
            std::lock_guard<std::mutex> lock(slot.inUse);
            slot.instance.reset();
            slot.instance = churnInstance(random);
        }
    });

    for (std::thread* thread : {&audio0, &audio1, &audio2, &audio3}) thread->join();
    running = false;
    for (std::thread* thread : {&settings, &lifecycle}) thread->join();

    // Let everything still in a ring arrive.
    for (int round = 0; round < 3; ++round) {
        for (auto& sender : senders) sender.instance->processReplacing(kBlock);
        for (auto& receiver : receivers) {
            receiver.instance->processReplacing(kBlock);
            receiver.take();
        }
    }
    EXPECT_GT(cycles.load(), 10u);
    for (auto& receiver : receivers) {
        const Sender& sender = senders[static_cast<size_t>(receiver.port)];
        const RouteStats senderStats = statsOf(*sender.instance);
        const RouteStats receiverStats = statsOf(*receiver.instance);
        const uint64_t leftSender = sender.offered - senderStats.inputRingDrops - senderStats.outputDrops;
        EXPECT_TRUE(receiver.fault.empty()) << receiver.fault;
        EXPECT_EQ(receiver.received + receiverStats.inputRingDrops + receiverStats.staleDiscards, leftSender)
            << "receiver on port " << receiver.port;
        EXPECT_GT(receiver.received, 0u);
    }
}

}  // namespace
}  // namespace brinmesh::testing
