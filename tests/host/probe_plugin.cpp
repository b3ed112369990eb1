// A minimal VST 2 plug-in that tests our host, loaded by host_tests: it calls back
// during its entry, echoes its MIDI as one batch plus a bare 16-byte event of
// another type (a block late if asked), writes parameter names of chosen
// lengths and relays host queries.
#include <array>
#include <cstdlib>
#include <cstring>

#include "tests/host/probe_protocol.h"
#include "vst2/aeffect.h"

namespace {

using namespace vst2;

constexpr size_t kMaxEchoed = 64;

struct Probe {
    AEffect effect{};
    HostCallback host = nullptr;
    std::array<VstMidiEvent, kMaxEchoed> pending{};
    size_t pendingCount = 0;
    bool late = false;
    std::array<VstMidiEvent, kMaxEchoed> held{};  // the previous block's events, when late
    size_t heldCount = 0;
    // Allocated on its own, exactly the common header long, so that a host
    // reading further trips the address sanitizer.
    VstEvent* otherEvent = nullptr;
};

Probe* probeOf(AEffect* effect) { return static_cast<Probe*>(effect->object); }

void keepEvents(Probe& probe, const VstEvents& events) {
    VstEvent* const* list = events.events;
    for (int32_t i = 0; i < events.numEvents && probe.pendingCount < kMaxEchoed; ++i) {
        if (list[i]->type == kVstMidiType) std::memcpy(&probe.pending[probe.pendingCount++], list[i], sizeof(VstMidiEvent));
    }
}

void writeParameterName(int32_t length, char* text) {
    const auto count = static_cast<size_t>(length);
    std::memset(text, 'x', count);
    text[count] = '\0';
}

intptr_t dispatch(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float) {
    Probe& probe = *probeOf(effect);
    switch (opcode) {
        case effClose:
            std::free(probe.otherEvent);
            delete &probe;
            return 1;
        case effProcessEvents: keepEvents(probe, *static_cast<VstEvents*>(ptr)); return 1;
        case effGetParamName: writeParameterName(index, static_cast<char*>(ptr)); return 0;
        case effVendorSpecific:
            if (index != probe::kAskHostIndex) return 0;
            return probe.host(effect, static_cast<int32_t>(value), 0, 0, ptr, 0.0f);
        default: return 0;
    }
}

// Hands `events` over as one batch, then scribbles over them: a host that
// kept pointers into the batch instead of copying would see the scribble.
void echo(AEffect* effect, VstMidiEvent* events, size_t count) {
    Probe& probe = *probeOf(effect);
    if (count == 0) return;
    std::array<VstEvent*, kMaxEchoed + 1> pointers{};
    for (size_t i = 0; i < count; ++i) pointers[i] = reinterpret_cast<VstEvent*>(&events[i]);
    pointers[count] = probe.otherEvent;
    // Room for the header and any number of pointers, as hosts and plug-ins lay the block out.
    alignas(VstEvents) unsigned char block[offsetof(VstEvents, events) + sizeof pointers]{};
    const auto numEvents = static_cast<int32_t>(count + 1);
    std::memcpy(block, &numEvents, sizeof numEvents);
    std::memcpy(block + offsetof(VstEvents, events), pointers.data(), sizeof pointers);
    probe.host(effect, audioMasterProcessEvents, 0, 0, block, 0.0f);
    std::memset(events, 0xFF, sizeof(VstMidiEvent) * count);
}

// Echoes the events kept since the last block, or those of the block before when late.
void processReplacing(AEffect* effect, float**, float**, int32_t) {
    Probe& probe = *probeOf(effect);
    if (!probe.late) {
        echo(effect, probe.pending.data(), probe.pendingCount);
    } else {
        echo(effect, probe.held.data(), probe.heldCount);
        std::memcpy(probe.held.data(), probe.pending.data(), sizeof(VstMidiEvent) * probe.pendingCount);
        probe.heldCount = probe.pendingCount;
    }
    probe.pendingCount = 0;
}

void setParameter(AEffect* effect, int32_t index, float value) {
    if (index == probe::kLateParameter) probeOf(effect)->late = value >= probe::kLateFrom;
}
float getParameter(AEffect*, int32_t) { return 0.0f; }

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(HostCallback host) {
    // Before the host could set AEffect::user: once without an effect, once with.
    if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    auto* probe = new Probe;
    probe->host = host;
    constexpr int32_t header[] = {kVstSysExType, static_cast<int32_t>(offsetof(VstEvent, data)), 0, 0};
    static_assert(sizeof header == offsetof(VstEvent, data));
    probe->otherEvent = static_cast<VstEvent*>(std::malloc(sizeof header));
    std::memcpy(probe->otherEvent, header, sizeof header);
    AEffect& effect = probe->effect;
    effect.magic = kEffectMagic;
    effect.dispatcher = dispatch;
    effect.processReplacing = processReplacing;
    effect.setParameter = setParameter;
    effect.getParameter = getParameter;
    effect.numParams = probe::kParameterCount;
    effect.numInputs = 1;
    effect.numOutputs = 2;
    effect.flags = effFlagsCanReplacing;
    effect.object = probe;
    host(&effect, audioMasterWantMidi, 0, 1, nullptr, 0.0f);
    return &effect;
}
