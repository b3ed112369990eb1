// The benchmarks' minimal host: a callback that answers the version question
// and counts what instances hand it, plus audio buffers and event blocks.
#include "bench_support.h"

#include <algorithm>
#include <vector>

namespace brinmesh::bench {
namespace {

constexpr intptr_t kHostVersion = 2400;

uint64_t handedToHost = 0;
// Set by the first rollOn and cleared by standStill; while false the host reports no time.
bool rolling = false;
vst2::VstTimeInfo rollingTime{};

intptr_t hostCallback(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
    if (opcode == vst2::audioMasterVersion) return kHostVersion;
    // While rolling, instances get a pointer to the one shared time record; standing, they get
    // null.
    if (opcode == vst2::audioMasterGetTime) return rolling ? reinterpret_cast<intptr_t>(&rollingTime) : 0;
    // Counted so each benchmark can prove every event arrived; all instances
    // run on the benchmark's one thread, so a plain counter is enough.
    if (opcode == vst2::audioMasterProcessEvents && ptr != nullptr) {
        // Only the count is taken; the events themselves are not read.
        handedToHost += static_cast<uint64_t>(static_cast<vst2::VstEvents*>(ptr)->numEvents);
    }
    return 0;
}

}  // namespace

void withFastest(benchmark::internal::Benchmark* benchmark) {
    benchmark->ComputeStatistics(
        "min", [](const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); });
}

vst2::VstMidiEvent controller(uint32_t index) {
    vst2::VstMidiEvent event{};
    event.type = vst2::kVstMidiType;
    event.byteSize = sizeof event;
    event.midiData[0] = static_cast<char>(0xB0);
    // The controller number keeps the low six bits and the value the low seven: index 70 gives
    // controller 6, value 70.
    event.midiData[1] = static_cast<char>(index & 0x3F);
    event.midiData[2] = static_cast<char>(index & 0x7F);
    return event;
}

uint64_t eventsHandedToHost() { return handedToHost; }

void standStill() { rolling = false; }

// The first call after standing only starts at sample 0; later calls advance, so two calls of 64
// give 0 then 64.
void rollOn(int32_t frames) {
    if (!rolling) {
        rollingTime = vst2::VstTimeInfo{};
        rollingTime.sampleRate = 48000.0;
        rollingTime.flags = vst2::kVstTransportPlaying;
        rolling = true;
        return;
    }
    rollingTime.samplePos += frames;
}

std::unique_ptr<QorPlugin> openInstance() {
    uint8_t failed = 0;
    auto plugin = std::make_unique<QorPlugin>(hostCallback, &failed);
    // A non-zero failure flag from the constructor means the bus refused the instance; it is
    // destroyed here.
    if (failed != 0) return nullptr;
    plugin->dispatcher(vst2::effSetBlockSize, 0, kBenchFrames, nullptr, 0.0f);
    return plugin;
}

AudioBuffers::AudioBuffers() : storage(std::make_unique<float[]>(4 * kMaxFrames)) {
    // Fills all four channels with a ramp repeating every 97 samples, so the input is not silent.
    for (int32_t i = 0; i < 4 * kMaxFrames; ++i) storage[i] = static_cast<float>(i % 97) * 0.01f;
    for (int channel = 0; channel < 2; ++channel) {
        inputs[channel] = &storage[channel * kMaxFrames];
        outputs[channel] = &storage[(2 + channel) * kMaxFrames];
    }
}

ControllerBlock::ControllerBlock() {
    block.numEvents = static_cast<int32_t>(kEventsPerBlock);
    for (uint32_t i = 0; i < kEventsPerBlock; ++i) {
        midi[i] = controller(i);
        // These point into this object's own midi array, so a copied block would still point at
        // the original's events.
        block.events[i] = reinterpret_cast<vst2::VstEvent*>(&midi[i]);
    }
}

void settle(std::span<QorPlugin* const> plugins, AudioBuffers& audio) {
    for (int cycle = 0; cycle < 3; ++cycle) {
        // Advances the timeline before each of the three cycles, so its position keeps step with
        // the blocks.
        if (rolling) rollOn(kBenchFrames);
        for (QorPlugin* plugin : plugins) plugin->processReplacing(audio.inputs, audio.outputs, kBenchFrames);
    }
}

}  // namespace brinmesh::bench
