// The cost of an instance's block when no MIDI moves: one instance with
// nothing to route, against a bare pass-through plug-in's copy of the same
// two channels.
#include <cstring>

#include "bench_support.h"

namespace brinmesh::bench {
namespace {

int32_t framesOf(const benchmark::State& state) { return static_cast<int32_t>(state.range(0)); }

void idlePlugin(benchmark::State& state) {
    const int32_t frames = framesOf(state);
    AudioBuffers audio;
    std::unique_ptr<QorPlugin> plugin = openInstance();
    if (!plugin) {
        state.SkipWithError("the bus refused an instance");
        return;
    }
    QorPlugin* const settling[] = {plugin.get()};
    settle(settling, audio);
    for (auto _ : state) {
        plugin->processReplacing(audio.inputs, audio.outputs, frames);
        benchmark::ClobberMemory();
    }
}

// Kept out of line: a host reaches any plug-in's block through a call, so
// the baseline pays for one too.
[[gnu::noinline]] void passThrough(float** inputs, float** outputs, int32_t frames) {
    for (int channel = 0; channel < 2; ++channel) {
        std::memcpy(outputs[channel], inputs[channel], sizeof(float) * static_cast<size_t>(frames));
    }
}

void idleCopy(benchmark::State& state) {
    const int32_t frames = framesOf(state);
    AudioBuffers audio;
    for (auto _ : state) {
        passThrough(audio.inputs, audio.outputs, frames);
        benchmark::ClobberMemory();
    }
}

void idleSizes(benchmark::internal::Benchmark* benchmark) {
    for (int32_t frames : kIdleFrames) benchmark->Arg(frames);
}

BENCHMARK(idlePlugin)->Name(kIdlePlugin)->Apply(idleSizes)->Apply(withFastest);
BENCHMARK(idleCopy)->Name(kIdleCopy)->Apply(idleSizes)->Apply(withFastest);

}  // namespace
}  // namespace brinmesh::bench
