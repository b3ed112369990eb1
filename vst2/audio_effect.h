// Base class of a VST 2 plug-in object: owns the AEffect record the host
// holds, turns the host's opcodes into virtual calls and keeps the settings
// every plug-in has (programs, parameters, rate, block size, editor).
#pragma once

#include <cstdint>

#include "vst2/aeffect.h"

namespace vst2 {

class AEffEditor;

class AudioEffect {
public:
    AudioEffect(HostCallback host, int32_t numPrograms, int32_t numParams);
    virtual ~AudioEffect();

    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    AEffect* getAeffect() { return &effect; }
    static AudioEffect* fromAeffect(AEffect* e) { return static_cast<AudioEffect*>(e->object); }

    // [GUI thread, or the audio thread for effProcessEvents] One host opcode.
    virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    // [GUI thread]
    virtual void open() {}
    virtual void close() {}
    virtual void setProgram(int32_t program) { currentProgram = program; }
    virtual int32_t getProgram() { return currentProgram; }
    virtual void setProgramName(char* /*name*/) {}
    virtual void getProgramName(char* name) { *name = '\0'; }
    virtual void getParameterLabel(int32_t /*index*/, char* label) { *label = '\0'; }
    virtual void getParameterDisplay(int32_t /*index*/, char* text) { *text = '\0'; }
    virtual void getParameterName(int32_t /*index*/, char* text) { *text = '\0'; }
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(int32_t frames) { blockSize = frames; }
    virtual void suspend() {}
    virtual void resume() {}
    // [GUI thread] effEditIdle, before the editor's own idle.
    virtual void editorIdle() {}
    virtual int32_t getChunk(void** /*data*/, bool /*isPreset*/) { return 0; }
    virtual int32_t setChunk(void* /*data*/, int32_t /*size*/, bool /*isPreset*/) { return 0; }
    virtual bool canParameterBeAutomated(int32_t index) { return index >= 0 && index < numParams; }
    virtual bool string2parameter(int32_t /*index*/, char* /*text*/) { return false; }

    // [any thread, the audio thread included] Must not throw.
    virtual void setParameter(int32_t /*index*/, float /*value*/) noexcept {}
    virtual float getParameter(int32_t /*index*/) noexcept { return 0.0f; }

    // [audio thread] Must not throw.
    virtual void process(float** /*inputs*/, float** /*outputs*/, int32_t /*frames*/) noexcept {}
    virtual void processReplacing(float** /*inputs*/, float** /*outputs*/, int32_t /*frames*/) noexcept {}

    AEffEditor* getEditor() const { return editor; }
    // Takes ownership (the base destructor deletes it) and tells the host
    // whether an editor is offered.
    void setEditor(AEffEditor* newEditor) {
        editor = newEditor;
        setFlag(effFlagsHasEditor, newEditor != nullptr);
    }

protected:
    void setNumInputs(int32_t count) { effect.numInputs = count; }
    void setNumOutputs(int32_t count) { effect.numOutputs = count; }
    void setUniqueID(int32_t id) { effect.uniqueID = id; }
    void setFlag(int32_t flag, bool on) { effect.flags = on ? (effect.flags | flag) : (effect.flags & ~flag); }
    void canProcessReplacing(bool on = true) { setFlag(effFlagsCanReplacing, on); }
    void hasVu(bool on = true) { setFlag(effFlagsHasVu, on); }
    void hasClip(bool on = true) { setFlag(effFlagsHasClip, on); }
    void programsAreChunks(bool on = true) { setFlag(effFlagsProgramChunks, on); }
    void canMono(bool on = true) { setFlag(effFlagsCanMono, on); }

    float sampleRate = 44100.0f;
    AEffEditor* editor = nullptr;
    HostCallback audioMaster;
    int32_t numPrograms;
    int32_t numParams;
    int32_t currentProgram = 0;
    int32_t blockSize = 1024;
    AEffect effect{};

private:
    intptr_t dispatchEditor(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
};

}  // namespace vst2
