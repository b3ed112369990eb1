#include "host/host_recorder.h"

#include <cstring>

namespace brinmesh::host {

void HostRecorder::reserve(size_t calls, size_t midiEvents) {
    std::lock_guard lock(mutex);
    recordedCalls.reserve(calls);
    // Every batch arrives through a call, so there are never more batches than calls.
    batchSizes.reserve(calls);
    midi.reserve(midiEvents);
}

void HostRecorder::recordCall(const HostCall& call) {
    std::lock_guard lock(mutex);
    recordedCalls.push_back(call);
}

void HostRecorder::recordEvents(const vst2::VstEvents& events) {
    // The pointer array really holds numEvents entries; indexing the declared
    // two-element member past its bound would be undefined, a decayed pointer is not.
    vst2::VstEvent* const* list = events.events;
    std::lock_guard lock(mutex);
    size_t midiInBatch = 0;
    for (int32_t i = 0; i < events.numEvents; ++i) {
        const vst2::VstEvent* event = list[i];
        if (event == nullptr) continue;
        if (event->type != vst2::kVstMidiType) {
            ++otherEventCount;
            continue;
        }
        vst2::VstMidiEvent copy;
        std::memcpy(&copy, event, sizeof copy);
        midi.push_back(copy);
        ++midiInBatch;
    }
    batchSizes.push_back(midiInBatch);
}

std::vector<HostCall> HostRecorder::calls() const {
    std::lock_guard lock(mutex);
    return recordedCalls;
}

void HostRecorder::clearCalls() {
    std::lock_guard lock(mutex);
    recordedCalls.clear();
}

std::vector<vst2::VstMidiEvent> HostRecorder::takeMidi() {
    std::lock_guard lock(mutex);
    std::vector<vst2::VstMidiEvent> taken(midi.begin(), midi.end());
    midi.clear();
    return taken;
}

std::vector<size_t> HostRecorder::takeBatches() {
    std::lock_guard lock(mutex);
    std::vector<size_t> taken(batchSizes.begin(), batchSizes.end());
    batchSizes.clear();
    return taken;
}

size_t HostRecorder::otherEvents() const {
    std::lock_guard lock(mutex);
    return otherEventCount;
}

}  // namespace brinmesh::host
