// The event queues an instance's audio thread fills and empties itself within
// a block or two (output, own releases, releases for other instances): events
// kept contiguous so they can be copied on in bulk, each with a note of
// whether it may reach the own host. A full buffer drops what it is offered.
#pragma once

#include <cstdint>

#include "vst2/aeffect.h"

namespace brinmesh {

// Where an event may go besides a Send instance's receivers: a note-off goes
// to the own host exactly when its note-on did, whatever thru and the mode
// are by then; everything else follows the mode and thru. The note-offs of an
// instance's own release (OnlyOwnHost) go to the own host and to no receiver.
enum class OwnHost : uint32_t { AsRouted, Always, Never, OnlyOwnHost };

template <uint32_t Capacity>
class EventBuffer {
public:
    bool push(const vst2::VstMidiEvent& event, OwnHost ownHost = OwnHost::AsRouted) {
        if (size == Capacity) return false;
        events[size] = event;
        ownHosts[size] = ownHost;
        ++size;
        if (ownHost == OwnHost::OnlyOwnHost) ++onlyOwnHostCount;
        return true;
    }
    const vst2::VstMidiEvent* data() const { return events; }
    const vst2::VstMidiEvent& operator[](uint32_t index) const { return events[index]; }
    OwnHost ownHost(uint32_t index) const { return ownHosts[index]; }
    uint32_t count() const { return size; }
    bool empty() const { return size == 0; }
    // Events that no receiver may have.
    uint32_t onlyOwnHost() const { return onlyOwnHostCount; }
    void clear() {
        size = 0;
        onlyOwnHostCount = 0;
    }

private:
    uint32_t size = 0;
    uint32_t onlyOwnHostCount = 0;
    vst2::VstMidiEvent events[Capacity]{};
    OwnHost ownHosts[Capacity]{};
};

}  // namespace brinmesh
