// What a Receive instance was sent over the bus and has not played yet: each
// event with the host cycle it was sent in and its offset within that cycle.
// Events play exactly one cycle after they were sent, at their own offset, so
// a receiver hears its senders with the same delay whatever order and
// threads the host runs the tracks in. Owned by its instance; used on its
// audio thread only. Wait-free; a full schedule refuses what it is offered.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "vst2/aeffect.h"

namespace brinmesh {

class ReceivedSchedule {
public:
    static constexpr uint32_t kCapacity = 512;

    // Adds as many of the run's events as fit; returns how many.
    uint32_t add(const vst2::VstMidiEvent* run, uint32_t count, uint32_t sentInCycle) {
        const uint32_t taken = std::min(count, kCapacity - size);
        std::memcpy(&events[size], run, taken * sizeof(vst2::VstMidiEvent));
        std::fill_n(&cycles[size], taken, sentInCycle);
        size += taken;
        return taken;
    }

    // Appends to `due` (room for kCapacity more) every event due in the block
    // that covers frames [blockStart, blockStart + frames) of `cycle`, in the
    // order they came, with deltaFrames made relative to the block; keeps the
    // others. An event sent in the cycle before is due when its offset falls
    // in the block, or in the cycle's last block (`endsCycle`) whatever its
    // offset; an older one waited past its cycle (cycles of varying length)
    // and is due at once. Returns how many it appended.
    uint32_t takeDue(uint32_t cycle, int32_t blockStart, int32_t frames, bool endsCycle, vst2::VstMidiEvent* due) {
        const int32_t lastFrame = std::max(frames - 1, 0);
        uint32_t taken = 0;
        uint32_t kept = 0;
        for (uint32_t i = 0; i < size; ++i) {
            const int32_t age = static_cast<int32_t>(cycle - cycles[i]);
            const int32_t offset = events[i].deltaFrames - blockStart;
            if (age <= 0 || (age == 1 && !endsCycle && offset >= frames)) {
                if (kept != i) {
                    events[kept] = events[i];
                    cycles[kept] = cycles[i];
                }
                ++kept;
                continue;
            }
            due[taken] = events[i];
            due[taken++].deltaFrames = std::clamp(offset, 0, lastFrame);
        }
        size = kept;
        return taken;
    }

    // Forgets everything; returns how many events that was.
    uint32_t clear() {
        const uint32_t dropped = size;
        size = 0;
        return dropped;
    }

private:
    uint32_t size = 0;
    vst2::VstMidiEvent events[kCapacity]{};
    uint32_t cycles[kCapacity]{};
};

}  // namespace brinmesh
