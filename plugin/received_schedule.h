// What a Receive instance was sent over the bus and has not played yet: each
// event with the host cycle it was sent in and its offset within that cycle.
// Events play exactly one cycle after they were sent, at their own offset, so
// a receiver hears its senders with the same delay whatever order and
// threads the host runs the tracks in. Owned by its instance; used on its
// audio thread only. Wait-free; a full schedule refuses what it is offered.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "vst2/aeffect.h"

namespace brinmesh {

class ReceivedSchedule {
public:
    static constexpr uint32_t kCapacity = 512;

    // False when full: the event is lost.
    bool add(const vst2::VstMidiEvent& event, uint32_t sentInCycle) {
        if (size == kCapacity) return false;
        entries[size++] = Entry{event, sentInCycle};
        return true;
    }

    // Hands take(event) every event due in the block that covers frames
    // [blockStart, blockStart + frames) of `cycle`, in the order they came,
    // with deltaFrames made relative to the block; keeps the others. An event
    // sent in the cycle before is due when its offset falls in the block, or
    // in the cycle's last block (`endsCycle`) whatever its offset; an older
    // one waited past its cycle (cycles of varying length) and is due at once.
    template <typename Take>
    void takeDue(uint32_t cycle, int32_t blockStart, int32_t frames, bool endsCycle, Take&& take) {
        uint32_t kept = 0;
        for (uint32_t i = 0; i < size; ++i) {
            Entry& entry = entries[i];
            const int32_t age = static_cast<int32_t>(cycle - entry.sentInCycle);
            const int32_t offset = entry.event.deltaFrames - blockStart;
            if (age <= 0 || (age == 1 && !endsCycle && offset >= frames)) {
                entries[kept++] = entry;
                continue;
            }
            vst2::VstMidiEvent due = entry.event;
            due.deltaFrames = std::clamp(offset, 0, std::max(frames - 1, 0));
            take(due);
        }
        size = kept;
    }

    // Forgets everything; returns how many events that was.
    uint32_t clear() { return std::exchange(size, 0u); }

private:
    struct Entry {
        vst2::VstMidiEvent event;
        uint32_t sentInCycle;
    };

    uint32_t size = 0;
    Entry entries[kCapacity]{};
};

}  // namespace brinmesh
