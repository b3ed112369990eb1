/*
 * Adds the 2.x opcodes on top of the base dispatcher, which receives every opcode not handled
 * here. It also gives derived plug-ins helpers that call the host back through audioMaster with
 * their own effect record. Answers that fill a text buffer are 1 only when a buffer was given and
 * the virtual reports success.
 */
#include "vst2/audio_effect_x.h"

#include <atomic>

namespace vst2 {

AudioEffectX::AudioEffectX(HostCallback host, int32_t programCount, int32_t paramCount)
    : AudioEffect(host, programCount, paramCount) {}

intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
        case effProcessEvents: return ptr == nullptr ? 0 : processEvents(static_cast<VstEvents*>(ptr));
        case effGetProgramNameIndexed:
            // value carries the category and index the program, so the two swap places for the
            // virtual.
            return text != nullptr && getProgramNameIndexed(static_cast<int32_t>(value), index, text) ? 1 : 0;
        case effGetPlugCategory: return getPlugCategory();
        case effGetEffectName: return text != nullptr && getEffectName(text) ? 1 : 0;
        case effGetVendorString: return text != nullptr && getVendorString(text) ? 1 : 0;
        case effGetProductString: return text != nullptr && getProductString(text) ? 1 : 0;
        case effGetVendorVersion: return getVendorVersion();
        case effVendorSpecific: return vendorSpecific(index, value, ptr, opt);
        case effCanDo: return text != nullptr ? canDo(text) : 0;
        case effGetTailSize: return getTailSize();
        case effGetVstVersion: return getVstVersion();
        default: return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

int32_t AudioEffectX::getPlugCategory() {
    // Follows the flag isSynth sets; every other plug-in reports the unknown category unless it
    // overrides this.
    return (effect.flags & effFlagsIsSynth) != 0 ? kPlugCategSynth : kPlugCategUnknown;
}

void AudioEffectX::wantEvents(int32_t filter) {
    audioMaster(&effect, audioMasterWantMidi, 0, filter, nullptr, 0.0f);
}

void AudioEffectX::beginEdit(int32_t index) {
    audioMaster(&effect, audioMasterBeginEdit, index, 0, nullptr, 0.0f);
}

// The plug-in holds the new value before the host hears of it, so a getParameter call the host
// makes meanwhile sees it; the value travels in opt.
void AudioEffectX::setParameterAutomated(int32_t index, float value) {
    setParameter(index, value);
    audioMaster(&effect, audioMasterAutomate, index, 0, nullptr, value);
}

void AudioEffectX::endEdit(int32_t index) {
    audioMaster(&effect, audioMasterEndEdit, index, 0, nullptr, 0.0f);
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events) {
    // Only an answer of exactly 1 counts as accepted.
    return audioMaster(&effect, audioMasterProcessEvents, 0, 0, events, 0.0f) == 1;
}

bool AudioEffectX::ioChanged() { return audioMaster(&effect, audioMasterIOChanged, 0, 0, nullptr, 0.0f) != 0; }

void AudioEffectX::setInitialDelay(int32_t frames) {
    // Relaxed order makes the write indivisible without ordering any other memory around it.
    std::atomic_ref<int32_t>(effect.initialDelay).store(frames, std::memory_order_relaxed);
}

}  // namespace vst2
