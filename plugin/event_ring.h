// A first-in first-out queue of MIDI events with a fixed capacity, for the
// queues that one audio thread both fills and empties (output and releases).
// A full ring drops what it is offered. Owned by its instance.
#pragma once

#include <cstdint>

#include "vst2/aeffect.h"

namespace brinmesh {

template <uint32_t Capacity>
class EventRing {
public:
    bool push(const vst2::VstMidiEvent& event) {
        if (size == Capacity) return false;
        entries[(first + size) % Capacity] = event;
        ++size;
        return true;
    }
    bool pop(vst2::VstMidiEvent& event) {
        if (size == 0) return false;
        event = entries[first];
        first = (first + 1) % Capacity;
        --size;
        return true;
    }
    const vst2::VstMidiEvent& operator[](uint32_t index) const { return entries[(first + index) % Capacity]; }
    uint32_t count() const { return size; }
    bool empty() const { return size == 0; }
    void clear() {
        first = 0;
        size = 0;
    }

private:
    uint32_t first = 0;
    uint32_t size = 0;
    vst2::VstMidiEvent entries[Capacity]{};
};

}  // namespace brinmesh
