// A VstEvents block of any length, as a host builds it for effProcessEvents:
// count, reserved word, then the pointer array at offset 16. Owned by the
// sender; reused between blocks so that refilling within capacity does not allocate.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "vst2/aeffect.h"

namespace brinmesh::host {

class EventBlock {
public:
    // [GUI thread] Room for `count` events of either kind without allocating.
    void reserve(size_t count);

    // [audio thread] Copies the events; the block points at the copies.
    void assign(std::span<const vst2::VstMidiEvent> events);
    // [audio thread] Points at the caller's events, which must outlive the block's use.
    void assign(std::span<vst2::VstEvent* const> events);

    // [audio thread] Valid until the next assign.
    vst2::VstEvents* events();

private:
    void setPointers(size_t count);

    std::vector<vst2::VstMidiEvent> midiCopies;
    std::vector<vst2::VstEvent*> pointers;
    // Pointer-sized words keep the block aligned for its intptr_t and pointer fields.
    std::vector<intptr_t> storage;
};

}  // namespace brinmesh::host
