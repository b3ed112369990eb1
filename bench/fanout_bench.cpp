// Fan-out of one Send to N receivers, 256 events a block, four ways: the bus
// delivery code, the bare memory movement it needs (the floor), JACK's
// lock-free ring doing the same job, and real plug-in instances end to end.
#include <jack/ringbuffer.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "plugin/input_ring.h"
#include "plugin/receiver_list.h"
#include "plugin/vst_plugin.h"

namespace brinmesh::bench {
namespace {

constexpr size_t kBlockBytes = kEventsPerBlock * sizeof(vst2::VstMidiEvent);

using Batch = std::array<vst2::VstMidiEvent, kEventsPerBlock>;

Batch controllers() {
    Batch events;
    for (uint32_t i = 0; i < kEventsPerBlock; ++i) events[i] = controller(i);
    return events;
}

int32_t receiversOf(const benchmark::State& state) { return static_cast<int32_t>(state.range(0)); }

// `cyclesInFlight`: iterations whose events are still on their way at the end.
void reportPerEvent(benchmark::State& state, uint64_t delivered, uint64_t cyclesInFlight = 0) {
    const uint64_t perIteration = uint64_t{kEventsPerBlock} * static_cast<uint64_t>(receiversOf(state));
    // A lost event would make every figure per delivered event a lie.
    if (delivered != perIteration * (state.iterations() - cyclesInFlight)) {
        state.SkipWithError("not every event reached every receiver");
        return;
    }
    state.counters["per_event"] = benchmark::Counter(static_cast<double>(perIteration),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// What a Send instance's output stage does for its block's events, and what
// each receiver's input stage does with its input ring, one after the other.
void fanOutRing(benchmark::State& state) {
    const int32_t receivers = receiversOf(state);
    const Batch output = controllers();
    auto rings = std::make_unique<InputRing[]>(static_cast<size_t>(receivers));
    auto list = std::make_unique<ReceiverList>();
    for (int32_t i = 0; i < receivers; ++i) list->join(i + 1, rings[i].generation());
    Batch batch;
    uint64_t delivered = 0;

    for (auto _ : state) {
        ReceiverTarget targets[ReceiverList::kCapacity];
        const int32_t count = list->read(targets);
        for (int32_t i = 0; i < count; ++i) {
            rings[targets[i].slot - 1].push(output.data(), kEventsPerBlock, targets[i].generation, RunOrigin{});
        }
        for (int32_t i = 0; i < receivers; ++i) {
            uint32_t taken = 0;
            rings[i].drainRuns([&](const vst2::VstMidiEvent* events, uint32_t count, const RunOrigin&) {
                std::memcpy(&batch[taken], events, count * sizeof(vst2::VstMidiEvent));
                taken += count;
            });
            benchmark::DoNotOptimize(batch.data());
            benchmark::ClobberMemory();
            delivered += taken;
        }
    }
    reportPerEvent(state, delivered);
}

// Each receiver's memory is as large and as aligned as an input ring, so the
// floor moves the same bytes through a working set of the same size.
struct alignas(alignof(InputRing)) RingSizedBuffer {
    unsigned char bytes[sizeof(InputRing)];
};

void fanOutFloor(benchmark::State& state) {
    const int32_t receivers = receiversOf(state);
    const Batch source = controllers();
    auto buffers = std::make_unique<RingSizedBuffer[]>(static_cast<size_t>(receivers));
    Batch batch;
    uint64_t delivered = 0;

    for (auto _ : state) {
        for (int32_t i = 0; i < receivers; ++i) std::memcpy(buffers[i].bytes, source.data(), kBlockBytes);
        benchmark::ClobberMemory();
        for (int32_t i = 0; i < receivers; ++i) {
            std::memcpy(batch.data(), buffers[i].bytes, kBlockBytes);
            benchmark::DoNotOptimize(batch.data());
            benchmark::ClobberMemory();
            delivered += kEventsPerBlock;
        }
    }
    reportPerEvent(state, delivered);
}

struct JackRingFree {
    void operator()(jack_ringbuffer_t* ring) const { jack_ringbuffer_free(ring); }
};
using JackRings = std::vector<std::unique_ptr<jack_ringbuffer_t, JackRingFree>>;

// One ring per receiver, each room for a whole block; empty when JACK refuses one.
JackRings jackRings(int32_t receivers) {
    JackRings rings;
    for (int32_t i = 0; i < receivers; ++i) {
        // A JACK ring holds one byte less than its size.
        rings.emplace_back(jack_ringbuffer_create(kBlockBytes + 1));
        if (!rings.back()) return {};
    }
    return rings;
}

// JACK's ring doing the same job, either written and read in one bulk copy
// per block (the best it can do: then it is a plain copy) or, as MIDI code
// usually drives it, one event per write and per read.
template <bool OneEventPerCall>
void fanOutJack(benchmark::State& state) {
    const int32_t receivers = receiversOf(state);
    const Batch source = controllers();
    JackRings rings = jackRings(receivers);
    if (rings.empty()) {
        state.SkipWithError("jack_ringbuffer_create failed");
        return;
    }
    constexpr size_t kEventBytes = sizeof(vst2::VstMidiEvent);
    constexpr size_t kCallBytes = OneEventPerCall ? kEventBytes : kBlockBytes;
    Batch batch;
    uint64_t delivered = 0;

    for (auto _ : state) {
        for (auto& ring : rings) {
            for (size_t offset = 0; offset < kBlockBytes; offset += kCallBytes) {
                jack_ringbuffer_write(ring.get(), reinterpret_cast<const char*>(source.data()) + offset, kCallBytes);
            }
        }
        for (auto& ring : rings) {
            size_t bytes = 0;
            while (bytes < kBlockBytes) {
                const size_t read = jack_ringbuffer_read(ring.get(), reinterpret_cast<char*>(batch.data()) + bytes, kCallBytes);
                if (read == 0) break;
                bytes += read;
            }
            benchmark::DoNotOptimize(batch.data());
            benchmark::ClobberMemory();
            delivered += bytes / kEventBytes;
        }
    }
    reportPerEvent(state, delivered);
}

// One host cycle: host MIDI into a Send instance, its block, then every
// Receive instance's block, each handing the host the 256 events the Send
// instance took in the cycle before; with the transport standing (events
// placed by counting cycles) or rolling (placed by the host's timeline), the
// sender Live or In time (its latency the one block the host announced).
template <bool Rolling, bool InTime = false>
void fanOutPlugin(benchmark::State& state) {
    const int32_t receivers = receiversOf(state);
    AudioBuffers audio;
    std::unique_ptr<QorPlugin> sender = openInstance();
    std::vector<std::unique_ptr<QorPlugin>> receiving;
    bool opened = sender != nullptr;
    for (int32_t i = 0; i < receivers && opened; ++i) {
        receiving.push_back(openInstance());
        opened = receiving.back() != nullptr;
        if (opened) receiving.back()->setParameter(ModeParameter, 1.0f);
    }
    if (!opened) {
        state.SkipWithError("the bus refused an instance");
        return;
    }
    if (InTime) sender->setParameter(TimingParameter, 1.0f);
    std::vector<QorPlugin*> all{sender.get()};
    for (auto& receiver : receiving) all.push_back(receiver.get());
    if (Rolling) rollOn(kBenchFrames);
    settle(all, audio);
    ControllerBlock block;
    const uint64_t before = eventsHandedToHost();

    for (auto _ : state) {
        if (Rolling) rollOn(kBenchFrames);
        sender->processEvents(block.events());
        sender->processReplacing(audio.inputs, audio.outputs, kBenchFrames);
        for (auto& receiver : receiving) receiver->processReplacing(audio.inputs, audio.outputs, kBenchFrames);
    }
    standStill();
    reportPerEvent(state, eventsHandedToHost() - before, 1);
}

void fanOutSizes(benchmark::internal::Benchmark* benchmark) {
    for (int32_t receivers : kFanOutReceivers) benchmark->Arg(receivers);
}

BENCHMARK(fanOutRing)->Name(kFanOutRing)->Apply(fanOutSizes)->Apply(withFastest);
BENCHMARK(fanOutFloor)->Name(kFanOutFloor)->Apply(fanOutSizes)->Apply(withFastest);
BENCHMARK(fanOutJack<false>)->Name(kFanOutJack)->Apply(fanOutSizes)->Apply(withFastest);
BENCHMARK(fanOutJack<true>)->Name(kFanOutJackPerEvent)->Apply(fanOutSizes)->Apply(withFastest);
BENCHMARK(fanOutPlugin<false>)->Name(kFanOutPlugin)->Apply(fanOutSizes)->Apply(withFastest);
BENCHMARK(fanOutPlugin<true>)->Name(kFanOutPluginRolling)->Apply(fanOutSizes)->Apply(withFastest);
BENCHMARK(fanOutPlugin<true, true>)->Name(kFanOutPluginInTime)->Apply(fanOutSizes)->Apply(withFastest);

}  // namespace
}  // namespace brinmesh::bench
