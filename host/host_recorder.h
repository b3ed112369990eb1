// What one plug-in instance told its host: every callback call, the MIDI it
// handed over (copied during the call, with batch sizes), other events counted.
// Owned by the instance's HostContext; filled by the host callback, read by tests and tools.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "host/host_call.h"
#include "vst2/aeffect.h"

namespace brinmesh::host {

class HostRecorder {
public:
    // [any thread] After this, recording up to these amounts allocates nothing.
    void reserve(size_t calls, size_t midiEvents);

    // [any thread] Allocation-free while within the reserved capacity.
    void recordCall(const HostCall& call);
    // [any thread] Copies the batch out, as it is valid only during the callback;
    // reads only the common header of events that are not MIDI. Allocation-free
    // while within the reserved capacity.
    void recordEvents(const vst2::VstEvents& events);

    // [any thread]
    std::vector<HostCall> calls() const;
    // [any thread] Keeps the reserved capacity.
    void clearCalls();
    // [any thread] The MIDI events received so far, oldest first; clears them, keeping capacity.
    std::vector<vst2::VstMidiEvent> takeMidi();
    // [any thread] MIDI events per received batch, oldest first, so that the
    // sizes split what takeMidi returns into batches; clears them, keeping capacity.
    std::vector<size_t> takeBatches();
    // [any thread] Events of other types than MIDI received so far.
    size_t otherEvents() const;

private:
    mutable std::mutex mutex;
    std::vector<HostCall> recordedCalls;
    std::vector<vst2::VstMidiEvent> midi;
    std::vector<size_t> batchSizes;
    size_t otherEventCount = 0;
};

}  // namespace brinmesh::host
