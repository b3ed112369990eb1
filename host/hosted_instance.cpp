/*
 * Wraps one plug-in's AEffect for our host. create calls the library's entry inside a
 * CreationScope on the instance's context, checks the magic and sets the effect's user field to
 * that context before handing the instance out. Opcodes go through dispatch and parameters through
 * the AEffect's function pointers, all reached via effect(), which throws once close has cleared
 * the pointer. fitBuffers sizes the audio buffers to the plug-in's current channel counts at
 * creation, open, resume and setBlockSize, and run checks each block against that capacity. Text
 * queries measure what the plug-in wrote against a guard-filled buffer.
 */
#include "host/hosted_instance.h"

#include <atomic>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "host/host_callback.h"

namespace brinmesh::host {
namespace {

// Bigger than any limit of the interface, so a well-behaved plug-in never reaches the end.
constexpr size_t kNameBufferSize = 256;

// Stops at the first NUL or at the buffer's end, so a plug-in that fills all 256 bytes without a
// terminator still gives a bounded string.
std::string readText(const std::vector<char>& buffer) {
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

}  // namespace

std::unique_ptr<HostedInstance> HostedInstance::create(std::shared_ptr<PluginLibrary> library, std::string& error) {
    // Taken before the library pointer is moved into the instance on the next line, which leaves
    // `library` empty.
    const vst2::EntryProc entry = library->entry();
    std::unique_ptr<HostedInstance> instance(new HostedInstance(std::move(library)));
    vst2::AEffect* effect = nullptr;
    {
        // The scope covers only the entry call and ends at the closing brace.
        CreationScope scope(instance->context);
        effect = entry(hostCallback);
    }
    // On either failure the new instance is destroyed on return; its aeffect is still null, so its
    // destructor sees it as closed and sends no effClose.
    if (effect == nullptr) {
        error = "the plug-in's entry returned no instance";
        return nullptr;
    }
    if (effect->magic != vst2::kEffectMagic) {
        error = "the plug-in's entry returned something that is not an AEffect (wrong magic)";
        return nullptr;
    }
    // Set before the instance is handed out, so every later opcode runs with user pointing at this
    // instance's context.
    effect->user = &instance->context;
    instance->aeffect = effect;
    // Sizes the buffers to the channel counts the effect reports now; open and resume refit them
    // in case those counts change.
    instance->fitBuffers(kInitialFrameCapacity);
    return instance;
}

HostedInstance::HostedInstance(std::shared_ptr<PluginLibrary> library) : library(std::move(library)) {}

// The library member is released only after this body, so the library is still loaded while the
// plug-in handles effClose.
HostedInstance::~HostedInstance() {
    if (!isClosed()) close();
}

vst2::AEffect& HostedInstance::effect() {
    if (aeffect == nullptr) throw std::logic_error("the plug-in instance is closed");
    return *aeffect;
}

int32_t HostedInstance::initialDelay() {
    // The plug-in may change it from its audio thread while another reads it.
    return std::atomic_ref<int32_t>(effect().initialDelay).load(std::memory_order_relaxed);
}

// Every opcode goes through here, and effect() throws first when the instance has been closed.
intptr_t HostedInstance::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    vst2::AEffect& e = effect();
    return e.dispatcher(&e, opcode, index, value, ptr, opt);
}

void HostedInstance::open() {
    dispatch(vst2::effOpen);
    // A plug-in may settle its channel counts only when opened.
    fitBuffers(buffers.frameCapacity());
}

void HostedInstance::close() {
    dispatch(vst2::effClose);
    // Cleared because the plug-in frees itself on effClose; from here effect(), and so every
    // method that uses it, throws instead.
    aeffect = nullptr;
}

void HostedInstance::setSampleRate(float rate) {
    // The context changes before the dispatch, so a plug-in that asks its host for the rate while
    // handling effSetSampleRate already gets the new one.
    context.sampleRate = rate;
    dispatch(vst2::effSetSampleRate, 0, 0, nullptr, rate);
}

void HostedInstance::setBlockSize(int32_t frames) {
    context.blockSize = frames;
    // Buffers only grow, and a negative size counts as 0: 4096 frames after a capacity of 8192
    // keeps 8192, while 16384 grows it to 16384, all before the plug-in hears the new size.
    fitBuffers(std::max(buffers.frameCapacity(), static_cast<size_t>(std::max(frames, 0))));
    dispatch(vst2::effSetBlockSize, 0, frames);
}

void HostedInstance::resume() {
    // Refitted before effMainsChanged, so channel counts the plug-in changed since open are in
    // place before processing starts.
    fitBuffers(buffers.frameCapacity());
    dispatch(vst2::effMainsChanged, 0, 1);
}

void HostedInstance::suspend() { dispatch(vst2::effMainsChanged, 0, 0); }
void HostedInstance::startProcess() { dispatch(vst2::effStartProcess); }
void HostedInstance::stopProcess() { dispatch(vst2::effStopProcess); }

std::string HostedInstance::effectName() {
    std::vector<char> buffer(kNameBufferSize, '\0');
    dispatch(vst2::effGetEffectName, 0, 0, buffer.data());
    return readText(buffer);
}

std::string HostedInstance::vendor() {
    std::vector<char> buffer(kNameBufferSize, '\0');
    dispatch(vst2::effGetVendorString, 0, 0, buffer.data());
    return readText(buffer);
}

std::string HostedInstance::product() {
    std::vector<char> buffer(kNameBufferSize, '\0');
    dispatch(vst2::effGetProductString, 0, 0, buffer.data());
    return readText(buffer);
}

int32_t HostedInstance::vendorVersion() { return static_cast<int32_t>(dispatch(vst2::effGetVendorVersion)); }

intptr_t HostedInstance::canDo(const std::string& capability) {
    // A copy with a terminator appended, since the interface passes only a char pointer and no
    // length.
    std::vector<char> text(capability.begin(), capability.end());
    text.push_back('\0');
    return dispatch(vst2::effCanDo, 0, 0, text.data());
}

int32_t HostedInstance::category() { return static_cast<int32_t>(dispatch(vst2::effGetPlugCategory)); }
int32_t HostedInstance::vstVersion() { return static_cast<int32_t>(dispatch(vst2::effGetVstVersion)); }

TextQuery HostedInstance::queryText(int32_t opcode, int32_t index, intptr_t value) {
    std::vector<char> buffer(kTextBufferSize, kTextGuard);
    const intptr_t answer = dispatch(opcode, index, value, buffer.data());
    // Searches from the end for the last byte that is no longer the guard: for "Gain" and its NUL,
    // index 4 is the last, so written is 5 and the text "Gain"; an untouched buffer gives written
    // 0 and an empty text.
    const auto lastChanged = std::find_if(buffer.rbegin(), buffer.rend(), [](char c) { return c != kTextGuard; });
    const auto written = static_cast<size_t>(buffer.rend() - lastChanged);
    // Bounding strnlen by written keeps the text within what the plug-in wrote, even when it wrote
    // no NUL.
    const std::string text(buffer.data(), strnlen(buffer.data(), written));
    return {text, written, answer};
}

TextQuery HostedInstance::parameterName(int32_t index) { return queryText(vst2::effGetParamName, index); }
TextQuery HostedInstance::parameterDisplay(int32_t index) { return queryText(vst2::effGetParamDisplay, index); }
TextQuery HostedInstance::parameterLabel(int32_t index) { return queryText(vst2::effGetParamLabel, index); }

float HostedInstance::getParameter(int32_t index) {
    vst2::AEffect& e = effect();
    return e.getParameter(&e, index);
}

void HostedInstance::setParameter(int32_t index, float value) {
    vst2::AEffect& e = effect();
    e.setParameter(&e, index, value);
}

TextQuery HostedInstance::programName() { return queryText(vst2::effGetProgramName); }

void HostedInstance::setProgramName(const std::string& name) {
    std::vector<char> text(name.begin(), name.end());
    text.push_back('\0');
    dispatch(vst2::effSetProgramName, 0, 0, text.data());
}

TextQuery HostedInstance::programNameIndexed(int32_t program) {
    return queryText(vst2::effGetProgramNameIndexed, program);
}

void HostedInstance::setProgram(int32_t program) { dispatch(vst2::effSetProgram, 0, program); }
int32_t HostedInstance::getProgram() { return static_cast<int32_t>(dispatch(vst2::effGetProgram)); }

std::vector<uint8_t> HostedInstance::getChunk(bool preset) {
    void* data = nullptr;
    // The plug-in answers the size and writes a pointer to its own data into `data`; a size of 0
    // or less, or a null pointer, gives an empty vector, and otherwise the bytes are copied out at
    // once.
    const intptr_t size = dispatch(vst2::effGetChunk, preset ? 1 : 0, 0, &data);
    if (size <= 0 || data == nullptr) return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

intptr_t HostedInstance::setChunk(std::span<const uint8_t> bytes, bool preset) {
    // The plug-in takes a non-const pointer; give it a copy it may scribble on.
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    return dispatch(vst2::effSetChunk, preset ? 1 : 0, static_cast<intptr_t>(copy.size()), copy.data());
}

intptr_t HostedInstance::sendEvents(std::span<const vst2::VstMidiEvent> events) {
    // outgoing is a member, so the copies and the pointer list passed to the plug-in stay in place
    // for the whole dispatch.
    outgoing.assign(events);
    return dispatch(vst2::effProcessEvents, 0, 0, outgoing.events());
}

intptr_t HostedInstance::sendRawEvents(std::span<vst2::VstEvent* const> events) {
    outgoing.assign(events);
    return dispatch(vst2::effProcessEvents, 0, 0, outgoing.events());
}

bool HostedInstance::process(int32_t frames) { return run(effect().process, frames); }
bool HostedInstance::processReplacing(int32_t frames) { return run(effect().processReplacing, frames); }

bool HostedInstance::run(vst2::ProcessProc function, int32_t frames) {
    // Checked before the null test, so an oversized or negative block throws even when the plug-in
    // lacks the function; 0 up to frameCapacity frames pass.
    if (frames < 0 || static_cast<size_t>(frames) > buffers.frameCapacity()) {
        throw std::length_error("block larger than the instance's audio buffers");
    }
    if (function == nullptr) return false;
    function(aeffect, buffers.inputPointers(), buffers.outputPointers(), frames);
    return true;
}

void HostedInstance::fitBuffers(size_t frames) {
    const vst2::AEffect& e = effect();
    // Resizes only when a channel count or the capacity differs, so calls with unchanged numbers
    // keep the existing buffers.
    if (e.numInputs != buffers.inputCount() || e.numOutputs != buffers.outputCount() ||
        frames != buffers.frameCapacity()) {
        buffers.resize(e.numInputs, e.numOutputs, frames);
    }
}

void HostedInstance::reserveRecording(size_t calls, size_t events) {
    context.recorder.reserve(calls, events);
    // The same count sizes the outgoing event block, so sendEvents with up to `events` events
    // needs no allocation.
    outgoing.reserve(events);
}

std::vector<vst2::VstMidiEvent> HostedInstance::takeMidiOut() { return context.recorder.takeMidi(); }
std::vector<size_t> HostedInstance::takeBatches() { return context.recorder.takeBatches(); }
size_t HostedInstance::otherEventsOut() const { return context.recorder.otherEvents(); }
std::vector<HostCall> HostedInstance::calls() const { return context.recorder.calls(); }
void HostedInstance::clearCalls() { context.recorder.clearCalls(); }

bool HostedInstance::hasEditor() { return (effect().flags & vst2::effFlagsHasEditor) != 0; }

std::optional<vst2::ERect> HostedInstance::editorRect() {
    vst2::ERect* rect = nullptr;
    // The plug-in writes a pointer to its rectangle into `rect`; an answer of 0 or a null pointer
    // means none, else the rectangle is copied out.
    if (dispatch(vst2::effEditGetRect, 0, 0, &rect) == 0 || rect == nullptr) return std::nullopt;
    return *rect;
}

bool HostedInstance::openEditor(unsigned long parentWindow) {
    // An X11 Window is an XID; the interface carries it in the pointer argument.
    return openEditor(reinterpret_cast<void*>(static_cast<uintptr_t>(parentWindow)));
}

bool HostedInstance::openEditor(void* parentWindow) { return dispatch(vst2::effEditOpen, 0, 0, parentWindow) != 0; }

void HostedInstance::editorIdle() { dispatch(vst2::effEditIdle); }
void HostedInstance::closeEditor() { dispatch(vst2::effEditClose); }

bool HostedInstance::routeStats(RouteStats& stats) {
    // structSize tells the plug-in how large a record it was given; only an answer of exactly 1
    // counts as success.
    stats.structSize = sizeof(RouteStats);
    return dispatch(vst2::effVendorSpecific, kRouteStatsIndex, kRouteStatsValue, &stats) == 1;
}

}  // namespace brinmesh::host
