// A reference router for host_tests: a receiver plays each note one block after
// its sender got it, counted in each instance's own frames (play order), and every
// block checks the host's time against that count. Called on the host's audio and creating threads.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "vst2/aeffect.h"

namespace {

using namespace vst2;

constexpr int32_t kLoopFlags = 4 | 512 | 1024 | 4096;  // cycle active, ppq, tempo, cycle positions valid
constexpr int kPorts = 8;

struct Routed {
    int64_t due;  // in the receivers' count of frames
    VstMidiEvent event;
};

// A lock is fine here: the router tests the host's schedule, not real-time safety.
std::mutex busGuard;
std::vector<Routed> bus[kPorts];

struct Router {
    AEffect effect{};
    HostCallback host = nullptr;
    bool receive = false;
    int port = 0;
    int32_t blockSize = 0;
    int64_t played = 0;  // frames run since the song began
    std::vector<VstMidiEvent> given;
    std::vector<bool> delivered;  // receivers: which of the port's events they played
};

Router& routerOf(AEffect* effect) { return *static_cast<Router*>(effect->object); }

// [audio thread] Complains when the time the host gives is not where `played`
// frames from the song's start lie on its timeline, or a block crosses the loop's end.
void checkTime(Router& router, int32_t frames) {
    const auto* time =
        reinterpret_cast<const VstTimeInfo*>(router.host(&router.effect, audioMasterGetTime, 0, 0, nullptr, 0.0f));
    if (time == nullptr) return;
    int64_t expected = router.played;
    const bool loops = (time->flags & kLoopFlags) == kLoopFlags;
    const double framesPerQuarter = time->sampleRate * 60.0 / time->tempo;
    const auto samplePos = static_cast<int64_t>(time->samplePos);
    if (loops) {
        const int64_t start = std::llround(time->cycleStartPos * framesPerQuarter);
        const int64_t end = std::llround(time->cycleEndPos * framesPerQuarter);
        if (expected >= end) expected = start + (expected - end) % (end - start);
        if (samplePos + frames > end) std::fprintf(stderr, "router: a block crosses the loop's end\n");
        if (std::llround(time->ppqPos * framesPerQuarter) != samplePos) std::fprintf(stderr, "router: ppqPos is off\n");
    }
    if (samplePos != expected) {
        std::fprintf(stderr, "router: after %lld frames samplePos is %lld, expected %lld\n",
                     static_cast<long long>(router.played), static_cast<long long>(samplePos),
                     static_cast<long long>(expected));
    }
}

// [audio thread]
void handOver(Router& router, std::vector<VstMidiEvent>& events) {
    if (events.empty()) return;
    std::vector<VstEvent*> pointers(events.size());
    for (size_t i = 0; i < events.size(); ++i) pointers[i] = reinterpret_cast<VstEvent*>(&events[i]);
    std::vector<unsigned char> block(offsetof(VstEvents, events) + sizeof(VstEvent*) * pointers.size());
    const auto count = static_cast<int32_t>(events.size());
    std::memcpy(block.data(), &count, sizeof count);
    std::memcpy(block.data() + offsetof(VstEvents, events), pointers.data(), sizeof(VstEvent*) * pointers.size());
    router.host(&router.effect, audioMasterProcessEvents, 0, 0, block.data(), 0.0f);
}

// [audio thread] A sender posts what it was given, due one block on; a
// receiver plays what is due in its block, what is overdue at its start.
void processReplacing(AEffect* effect, float**, float**, int32_t frames) {
    Router& router = routerOf(effect);
    checkTime(router, frames);
    std::vector<VstMidiEvent> out;
    {
        const std::lock_guard lock(busGuard);
        std::vector<Routed>& port = bus[router.port];
        if (!router.receive) {
            for (const VstMidiEvent& event : router.given) {
                port.push_back({router.played + event.deltaFrames + router.blockSize, event});
            }
        } else {
            router.delivered.resize(port.size());
            for (size_t i = 0; i < port.size(); ++i) {
                if (router.delivered[i] || port[i].due >= router.played + frames) continue;
                router.delivered[i] = true;
                out.push_back(port[i].event);
                out.back().deltaFrames = static_cast<int32_t>(std::max<int64_t>(port[i].due - router.played, 0));
            }
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const VstMidiEvent& a, const VstMidiEvent& b) { return a.deltaFrames < b.deltaFrames; });
    router.given.clear();
    router.played += frames;
    handOver(router, out);
}

// [creating thread, or audio thread for effProcessEvents]
intptr_t dispatch(AEffect* effect, int32_t opcode, int32_t, intptr_t value, void* ptr, float) {
    Router& router = routerOf(effect);
    switch (opcode) {
        case effClose: delete &router; return 1;
        case effSetBlockSize: router.blockSize = static_cast<int32_t>(value); return 0;
        case effProcessEvents: {
            const auto& events = *static_cast<const VstEvents*>(ptr);
            for (int32_t i = 0; i < events.numEvents; ++i) {
                if (events.events[i]->type != kVstMidiType) continue;
                router.given.push_back(*reinterpret_cast<const VstMidiEvent*>(events.events[i]));
            }
            return 1;
        }
        default: return 0;
    }
}

// [creating thread] Mode 0 sends, 1 receives; ports in steps of 1/8.
void setParameter(AEffect* effect, int32_t index, float value) {
    Router& router = routerOf(effect);
    if (index == 0) router.receive = value >= 0.5f;
    if (index == 1) router.port = std::clamp(static_cast<int>(std::lround(value * kPorts)), 0, kPorts - 1);
}

float getParameter(AEffect*, int32_t) { return 0.0f; }

}  // namespace

// [creating thread]
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(HostCallback host) {
    if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    auto* router = new Router;
    router->host = host;
    AEffect& effect = router->effect;
    effect.magic = kEffectMagic;
    effect.dispatcher = dispatch;
    effect.processReplacing = processReplacing;
    effect.setParameter = setParameter;
    effect.getParameter = getParameter;
    effect.numParams = 2;
    effect.numInputs = 2;
    effect.numOutputs = 2;
    effect.flags = effFlagsCanReplacing;
    effect.object = router;
    host(&effect, audioMasterWantMidi, 0, 1, nullptr, 0.0f);
    return &effect;
}
