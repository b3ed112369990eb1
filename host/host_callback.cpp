/*
 * Answers the calls plug-ins make to their host. Each call is first recorded in the instance's
 * HostContext, then answered from the context's settings or from thread-local state. Thread-locals
 * hold facts about the calling thread: the context it is creating, how deep it is in callbacks,
 * and the process level and time info set by ProcessingScope. Both scopes save and restore the
 * earlier values, so they nest. For canDo, only the exchange of VST events and MIDI events is
 * claimed.
 */
#include "host/host_callback.h"

#include <cstring>
#include <utility>

#include "vst2/host_text.h"

namespace brinmesh::host {
namespace {

thread_local HostContext* contextBeingCreated = nullptr;
thread_local int callbackDepth = 0;
thread_local ProcessLevel processLevel = kProcessLevelUnknown;
thread_local const VstTimeInfo* blockTimeInfo = nullptr;

struct CallbackDepthScope {
    CallbackDepthScope() { ++callbackDepth; }
    ~CallbackDepthScope() { --callbackDepth; }
    CallbackDepthScope(const CallbackDepthScope&) = delete;
    CallbackDepthScope& operator=(const CallbackDepthScope&) = delete;
};

// 2.4: plug-ins refuse or limit themselves under hosts that claim less.
constexpr intptr_t kHostVersion = 2400;
constexpr const char* kHostVendor = "Brinmesh";
constexpr const char* kHostProduct = "brinmesh-host";

// The buffers of audioMasterGetVendorString and audioMasterGetProductString hold 64 bytes.
constexpr size_t kHostStringCapacity = 64;

HostContext* contextOf(vst2::AEffect* effect) {
    // user is used once it is set; before that, the context this thread is creating; null when
    // there is neither, and then the call is not recorded.
    if (effect != nullptr && effect->user != nullptr) return static_cast<HostContext*>(effect->user);
    return contextBeingCreated;
}

// Exactly four strings, compared case-sensitively, get 1; any other string, or null, gets 0.
intptr_t canDoAnswer(const char* text) {
    if (text == nullptr) return 0;
    for (const char* supported : {"sendVstEvents", "sendVstMidiEvent", "receiveVstEvents", "receiveVstMidiEvent"}) {
        if (std::strcmp(text, supported) == 0) return 1;
    }
    return 0;
}

}  // namespace

intptr_t hostCallback(vst2::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                      float opt) {
    const CallbackDepthScope depth;
    HostContext* context = contextOf(effect);
    // fromProcessing is true only while this thread is inside a ProcessingScope whose level is
    // realtime or offline.
    if (context != nullptr) context->recorder.recordCall({opcode, index, value, opt, effect == nullptr, processLevel == kProcessLevelRealtime || processLevel == kProcessLevelOffline});

    switch (opcode) {
        case vst2::audioMasterVersion: return kHostVersion;
        case vst2::audioMasterGetSampleRate:
            // The cast drops the fraction, so a rate of 44100.5 is answered as 44100.
            return context != nullptr ? static_cast<intptr_t>(context->sampleRate.load()) : 0;
        case vst2::audioMasterGetBlockSize: return context != nullptr ? context->blockSize.load() : 0;
        // Null outside a ProcessingScope, or inside one that was given no time info.
        case vst2::audioMasterGetTime: return reinterpret_cast<intptr_t>(blockTimeInfo);
        case vst2::audioMasterGetCurrentProcessLevel: return processLevel;
        case vst2::audioMasterCanDo: return canDoAnswer(static_cast<const char*>(ptr));
        case vst2::audioMasterGetVendorString:
            vst2::copyText(static_cast<char*>(ptr), kHostVendor, kHostStringCapacity);
            return ptr != nullptr ? 1 : 0;
        case vst2::audioMasterGetProductString:
            vst2::copyText(static_cast<char*>(ptr), kHostProduct, kHostStringCapacity);
            return ptr != nullptr ? 1 : 0;
        case vst2::audioMasterProcessEvents:
            if (context != nullptr && ptr != nullptr) {
                context->recorder.recordEvents(*static_cast<const vst2::VstEvents*>(ptr));
                // exchange clears the callback before running it, so it runs only once, and a new
                // one set from inside it waits for the next handover.
                if (context->midiHandedOver) std::exchange(context->midiHandedOver, nullptr)();
            }
            return 1;
        default: return 0;
    }
}

int hostCallbackDepth() { return callbackDepth; }

// The previous context is saved so that the destructor restores it when scopes nest.
CreationScope::CreationScope(HostContext& context) : previous(contextBeingCreated) {
    contextBeingCreated = &context;
}

CreationScope::~CreationScope() { contextBeingCreated = previous; }

ProcessingScope::ProcessingScope(ProcessLevel level, const VstTimeInfo* time)
    : previousLevel(processLevel), previousTime(blockTimeInfo) {
    processLevel = level;
    blockTimeInfo = time;
}

ProcessingScope::~ProcessingScope() {
    processLevel = previousLevel;
    blockTimeInfo = previousTime;
}

}  // namespace brinmesh::host
