// One plug-in instance driven by our host: created through the library's entry,
// fed with opcodes, events and audio, and asked what it told its host. Owned by the
// test or tool driving it; keeps its library loaded; instances share no state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/audio_buffers.h"
#include "host/event_block.h"
#include "host/host_call.h"
#include "host/host_context.h"
#include "host/plugin_library.h"
#include "host/text_query.h"
#include "plugin/route_stats.h"
#include "vst2/aeffect.h"

namespace brinmesh::host {

class HostedInstance {
public:
    // Guard byte of text buffers: anything else the plug-in left there it wrote.
    static constexpr char kTextGuard = 0x7F;
    static constexpr size_t kTextBufferSize = 64;
    static constexpr size_t kInitialFrameCapacity = 8192;

    // [GUI thread] Null with `error` set when the entry returns null or no AEffect.
    static std::unique_ptr<HostedInstance> create(std::shared_ptr<PluginLibrary> library, std::string& error);

    // [GUI thread] Closes the instance unless close() did already.
    ~HostedInstance();
    HostedInstance(const HostedInstance&) = delete;
    HostedInstance& operator=(const HostedInstance&) = delete;

    // [any thread] Throws std::logic_error after close().
    vst2::AEffect& effect();
    // [any thread] The latency the plug-in reports (initialDelay), read as
    // hosts do after a resume, a block or audioMasterIOChanged.
    int32_t initialDelay();
    // [GUI thread, or the audio thread for opcodes the interface allows there] Throws after close().
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);

    // [GUI thread]
    void open();
    // [GUI thread] effClose; the plug-in frees itself, so the instance is unusable afterwards.
    void close();
    // [any thread]
    bool isClosed() const { return aeffect == nullptr; }
    // [GUI thread] Also what the host callback answers from now on.
    void setSampleRate(float rate);
    // [GUI thread] Also what the host callback answers; grows the audio buffers to fit.
    void setBlockSize(int32_t frames);
    // [GUI thread] effMainsChanged 1 and 0.
    void resume();
    void suspend();
    // [GUI thread]
    void startProcess();
    void stopProcess();

    // [GUI thread]
    std::string effectName();
    std::string vendor();
    std::string product();
    int32_t vendorVersion();
    intptr_t canDo(const std::string& capability);
    int32_t category();
    int32_t vstVersion();
    // [GUI thread] Any text opcode, on a kTextBufferSize buffer filled with kTextGuard.
    TextQuery queryText(int32_t opcode, int32_t index = 0, intptr_t value = 0);
    TextQuery parameterName(int32_t index);
    TextQuery parameterDisplay(int32_t index);
    TextQuery parameterLabel(int32_t index);

    // [any thread] Through the AEffect's function pointers.
    float getParameter(int32_t index);
    void setParameter(int32_t index, float value);

    // [GUI thread]
    TextQuery programName();
    void setProgramName(const std::string& name);
    TextQuery programNameIndexed(int32_t program);
    void setProgram(int32_t program);
    int32_t getProgram();
    // [GUI thread] A copy of the bytes the plug-in points at; empty when it has none.
    std::vector<uint8_t> getChunk(bool preset);
    intptr_t setChunk(std::span<const uint8_t> bytes, bool preset);

    // [audio thread] effProcessEvents with copies of `events`; allocation-free
    // within the capacity reserveRecording set. Answers what the plug-in answered.
    intptr_t sendEvents(std::span<const vst2::VstMidiEvent> events);
    // [audio thread] effProcessEvents with the caller's events of any type.
    intptr_t sendRawEvents(std::span<vst2::VstEvent* const> events);

    // [audio thread] Run on the instance's own buffers; false when the plug-in
    // lacks the function. `process` adds to the outputs, which the host leaves
    // as they were unless clearOutputs is called. Throws when frames exceed the capacity.
    bool process(int32_t frames);
    bool processReplacing(int32_t frames);
    // [audio thread]
    std::span<float> input(int32_t channel) { return buffers.input(channel); }
    std::span<const float> output(int32_t channel) { return buffers.output(channel); }
    void clearOutputs() { buffers.clearOutputs(); }
    // [any thread]
    int32_t inputCount() const { return buffers.inputCount(); }
    int32_t outputCount() const { return buffers.outputCount(); }
    size_t frameCapacity() const { return buffers.frameCapacity(); }

    // [GUI thread] Room for `calls` callback calls and `events` MIDI events
    // received, and for sending `events` events, before anything allocates.
    void reserveRecording(size_t calls, size_t events);
    // [any thread] MIDI the plug-in handed its host so far, oldest first; clears it.
    std::vector<vst2::VstMidiEvent> takeMidiOut();
    // [test thread, while the instance is not processing] `action` runs once,
    // inside the instance's block, when it next hands its host MIDI.
    void whenNextHandingOverMidi(std::function<void()> action) { context.midiHandedOver = std::move(action); }
    // [any thread] MIDI events per batch the plug-in handed over, oldest first; clears them.
    std::vector<size_t> takeBatches();
    // [any thread] Events of other types than MIDI the plug-in handed over.
    size_t otherEventsOut() const;
    // [any thread]
    std::vector<HostCall> calls() const;
    void clearCalls();

    // [any thread] effFlagsHasEditor.
    bool hasEditor();
    // [GUI thread] effEditGetRect; empty when the plug-in answers no rectangle.
    std::optional<vst2::ERect> editorRect();
    // [GUI thread] effEditOpen with the X11 window the editor becomes a child of;
    // false when the plug-in has no editor to open.
    bool openEditor(unsigned long parentWindow);
    // [GUI thread] The same with a window handle, as Windows' HWND.
    bool openEditor(void* parentWindow);
    // [GUI thread] effEditIdle, on the thread that opened the editor.
    void editorIdle();
    // [GUI thread] effEditClose: the plug-in removes what it added to the parent window.
    void closeEditor();

    // [GUI thread] Our plug-in's drop counters; false when the plug-in does not answer.
    bool routeStats(RouteStats& stats);

private:
    explicit HostedInstance(std::shared_ptr<PluginLibrary> library);
    void fitBuffers(size_t frames);
    bool run(vst2::ProcessProc function, int32_t frames);

    std::shared_ptr<PluginLibrary> library;
    vst2::AEffect* aeffect = nullptr;
    HostContext context;
    AudioBuffers buffers;
    EventBlock outgoing;
};

}  // namespace brinmesh::host
