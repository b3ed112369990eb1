// What the benchmarks share: their names (the ratio table looks them up), the
// statistic the ratios use, and a minimal in-process host for real instances.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "plugin/qor_plugin.h"
#include "vst2/aeffect.h"

namespace brinmesh::bench {

inline constexpr const char* kFanOutRing = "fanout/ring";
inline constexpr const char* kFanOutFloor = "fanout/floor";
inline constexpr const char* kFanOutJack = "fanout/jack";
inline constexpr const char* kFanOutJackPerEvent = "fanout/jack-per-event";
inline constexpr const char* kFanOutPlugin = "fanout/plugin";
inline constexpr const char* kFanOutPluginRolling = "fanout/plugin-rolling";
inline constexpr const char* kFanOutPluginInTime = "fanout/plugin-in-time";
inline constexpr const char* kIdlePlugin = "idle/plugin";
inline constexpr const char* kIdleCopy = "idle/copy";
inline constexpr const char* kCreateClose = "create_close";

inline constexpr int32_t kFanOutReceivers[] = {1, 8, 63};
inline constexpr int32_t kIdleFrames[] = {64, 512};
inline constexpr uint32_t kEventsPerBlock = 256;
inline constexpr int32_t kMaxFrames = 512;
// The host's block size the instances are told, and the fan-out's block.
inline constexpr int32_t kBenchFrames = 64;

// Adds the "min" aggregate the ratio table reads: on a shared machine,
// interference only ever adds time, so the fastest repetition is the cleanest.
void withFastest(benchmark::internal::Benchmark* benchmark);

// Control change number `index` modulo 64 on channel 1: passes the held-note filter untouched.
vst2::VstMidiEvent controller(uint32_t index);

// Every event handed to the host callback since the process started.
uint64_t eventsHandedToHost();

// The host's transport: standing with no time to tell (the start), or
// rolling, each cycle `frames` further on the timeline than the one before.
void standStill();
void rollOn(int32_t frames);

// Opens an instance on the process-wide bus; null when the bus refuses it.
std::unique_ptr<QorPlugin> openInstance();

// Two channels in, two out, kMaxFrames each, input not silent.
struct AudioBuffers {
    AudioBuffers();
    std::unique_ptr<float[]> storage;
    float* inputs[2];
    float* outputs[2];
};

// 256 controller events laid out as a host hands them to processEvents.
class ControllerBlock {
public:
    ControllerBlock();
    vst2::VstEvents* events() { return reinterpret_cast<vst2::VstEvents*>(&block); }

private:
    struct Block {
        int32_t numEvents;
        intptr_t reserved;
        vst2::VstEvent* events[kEventsPerBlock];
    };
    static_assert(offsetof(Block, events) == offsetof(vst2::VstEvents, events));
    Block block{};
    vst2::VstMidiEvent midi[kEventsPerBlock]{};
};

// Runs the cycles (each instance once, in order) after which the releases
// that opening or a parameter change started are over.
void settle(std::span<QorPlugin* const> plugins, AudioBuffers& audio);

}  // namespace brinmesh::bench
