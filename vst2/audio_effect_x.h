// The 2.x extension of the plug-in base: MIDI events in and out, names and
// capabilities, categories. Plug-ins derive from this class.
#pragma once

#include "vst2/audio_effect.h"

namespace vst2 {

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(HostCallback host, int32_t numPrograms, int32_t numParams);

    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;

    // [audio thread] The host's events for the coming block; answers 1.
    virtual int32_t processEvents(VstEvents* /*events*/) noexcept { return 0; }

    // [GUI thread]
    virtual bool getProgramNameIndexed(int32_t /*category*/, int32_t /*index*/, char* /*text*/) { return false; }
    virtual bool getEffectName(char* /*name*/) { return false; }
    virtual bool getVendorString(char* /*text*/) { return false; }
    virtual bool getProductString(char* /*text*/) { return false; }
    virtual int32_t getVendorVersion() { return 0; }
    virtual int32_t canDo(const char* /*text*/) { return 0; }
    virtual int32_t getPlugCategory();
    virtual int32_t getVstVersion() { return 2300; }
    virtual int32_t getTailSize() { return 0; }
    virtual intptr_t vendorSpecific(int32_t /*index*/, intptr_t /*value*/, void* /*ptr*/, float /*opt*/) { return 0; }

    // A change the user makes in the editor is told to the host, so that it can
    // record automation, offer undo and update its own views: beginEdit, then
    // setParameterAutomated once per value, then endEdit. The host may call
    // setParameter back from inside any of them.
    // [GUI thread]
    void beginEdit(int32_t index);
    // [GUI thread] Sets the value, then hands the same value to the host.
    void setParameterAutomated(int32_t index, float value);
    // [GUI thread]
    void endEdit(int32_t index);

protected:
    void isSynth(bool on = true) { setFlag(effFlagsIsSynth, on); }
    // [GUI thread] Asks the host to deliver MIDI through effProcessEvents.
    void wantEvents(int32_t filter = 1);
    // [audio thread] The batch is valid only during the call.
    bool sendVstEventsToHost(VstEvents* events);
    // [any thread but the host's audio threads] The latency (initialDelay)
    // or the inputs and outputs changed: the host reads them again.
    bool ioChanged();
    // Sets the latency the host reads, in frames. Hosts read the field from
    // their own threads, so it is written as one atomic store.
    void setInitialDelay(int32_t frames);
};

}  // namespace vst2
