/*
 * Builds the AEffect record the host holds and routes the host's calls on it back to the
 * AudioEffect object. Each entry function finds the object through the record's object field and
 * forwards to a virtual method. The dispatcher checks pointers and ranges before calling those
 * virtuals, and passes editor opcodes to the attached AEffEditor when one is set. After effClose
 * the object is gone.
 */
#include "vst2/audio_effect.h"

#include "vst2/aeff_editor.h"

namespace vst2 {
namespace {

// Entry points have the plain function signatures the AEffect record stores, so each must recover
// the object itself.
intptr_t dispatchEntry(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    AudioEffect* plugin = AudioEffect::fromAeffect(e);
    // effClose is taken before the virtual dispatcher: the delete runs the virtual destructor,
    // which also frees any editor, and nothing touches the object afterwards.
    if (opcode == effClose) {
        delete plugin;
        return 1;
    }
    return plugin->dispatcher(opcode, index, value, ptr, opt);
}

void processEntry(AEffect* e, float** inputs, float** outputs, int32_t frames) noexcept {
    AudioEffect::fromAeffect(e)->process(inputs, outputs, frames);
}

void processReplacingEntry(AEffect* e, float** inputs, float** outputs, int32_t frames) noexcept {
    AudioEffect::fromAeffect(e)->processReplacing(inputs, outputs, frames);
}

void setParameterEntry(AEffect* e, int32_t index, float value) noexcept {
    AudioEffect::fromAeffect(e)->setParameter(index, value);
}

float getParameterEntry(AEffect* e, int32_t index) noexcept {
    return AudioEffect::fromAeffect(e)->getParameter(index);
}

}  // namespace

AudioEffect::AudioEffect(HostCallback host, int32_t programCount, int32_t paramCount)
    : audioMaster(host), numPrograms(programCount), numParams(paramCount) {
    effect.magic = kEffectMagic;
    effect.dispatcher = dispatchEntry;
    effect.process = processEntry;
    effect.setParameter = setParameterEntry;
    effect.getParameter = getParameterEntry;
    effect.processReplacing = processReplacingEntry;
    effect.numPrograms = programCount;
    effect.numParams = paramCount;
    // These are defaults; derived classes change them through setNumInputs and setNumOutputs.
    effect.numInputs = 1;
    effect.numOutputs = 2;
    effect.ioRatio = 1.0f;
    // fromAeffect reads this back, which works because the record is a member of this very object.
    effect.object = this;
    effect.version = 1;
}

AudioEffect::~AudioEffect() { delete editor; }

intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    switch (opcode) {
        case effOpen: open(); return 0;
        case effSetProgram:
            // With numPrograms 4, a value of 4 or -1 leaves the program unchanged and still
            // answers 0.
            if (value >= 0 && value < numPrograms) setProgram(static_cast<int32_t>(value));
            return 0;
        case effGetProgram: return getProgram();
        case effSetProgramName:
            // Text opcodes skip their virtual when the host passes no buffer, so overrides may
            // write through the pointer without checking it.
            if (ptr != nullptr) setProgramName(static_cast<char*>(ptr));
            return 0;
        case effGetProgramName:
            if (ptr != nullptr) getProgramName(static_cast<char*>(ptr));
            return 0;
        case effGetParamLabel:
            if (ptr != nullptr) getParameterLabel(index, static_cast<char*>(ptr));
            return 0;
        case effGetParamDisplay:
            if (ptr != nullptr) getParameterDisplay(index, static_cast<char*>(ptr));
            return 0;
        case effGetParamName:
            if (ptr != nullptr) getParameterName(index, static_cast<char*>(ptr));
            return 0;
        case effSetSampleRate: setSampleRate(opt); return 0;
        case effSetBlockSize: setBlockSize(static_cast<int32_t>(value)); return 0;
        case effMainsChanged:
            // A value of 0 suspends; any other value, such as 1, resumes.
            if (value == 0) suspend(); else resume();
            return 0;
        case effGetChunk:
            if (ptr == nullptr) return 0;
            // A nonzero index asks for one program rather than the bank; the answer is the chunk
            // size, with the data pointer written through ptr.
            return getChunk(static_cast<void**>(ptr), index != 0);
        case effSetChunk: return setChunk(ptr, static_cast<int32_t>(value), index != 0);
        case effIdentify: return fourCharCode('N', 'v', 'E', 'f');
        case effCanBeAutomated: return canParameterBeAutomated(index) ? 1 : 0;
        case effString2Parameter:
            return ptr != nullptr && string2parameter(index, static_cast<char*>(ptr)) ? 1 : 0;
        case effEditIdle:
            // The plug-in's editorIdle runs even with no editor attached, since the editor check
            // comes later in dispatchEditor.
            editorIdle();
            return dispatchEditor(opcode, index, value, ptr, opt);
        case effEditGetRect:
        case effEditOpen:
        case effEditClose:
        case effEditKeyDown:
        case effEditKeyUp:
        case effSetEditKnobMode: return dispatchEditor(opcode, index, value, ptr, opt);
        default: return 0;
    }
}

intptr_t AudioEffect::dispatchEditor(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    if (editor == nullptr) return 0;
    switch (opcode) {
        case effEditGetRect:
            if (ptr == nullptr) return 0;
            // getRect writes a rectangle pointer through ptr, so a null ptr is refused first.
            return editor->getRect(static_cast<ERect**>(ptr));
        case effEditOpen: return editor->open(ptr);
        case effEditClose: editor->close(); return 0;
        case effEditIdle: editor->idle(); return 0;
        case effEditKeyDown: return editor->onKeyDown(index, static_cast<int32_t>(value), opt);
        case effEditKeyUp: return editor->onKeyUp(index, static_cast<int32_t>(value), opt);
        case effSetEditKnobMode: return editor->setKnobMode(value);
        default: return 0;
    }
}

}  // namespace vst2
