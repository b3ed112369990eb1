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

// Puts events in order of deltaFrames, keeping the order of events at one
// offset. Insertion sort: a block's events come nearly in order already, so
// this is mostly one pass.
inline void sortByOffset(vst2::VstMidiEvent* events, uint32_t count) {
    for (uint32_t i = 1; i < count; ++i) {
        if (events[i - 1].deltaFrames <= events[i].deltaFrames) continue;
        const vst2::VstMidiEvent event = events[i];
        uint32_t j = i;
        for (; j > 0 && events[j - 1].deltaFrames > event.deltaFrames; --j) events[j] = events[j - 1];
        events[j] = event;
    }
}

class ReceivedSchedule {
public:
    static constexpr uint32_t kCapacity = 512;

    // Adds as many of the run's events as fit; returns how many.
    uint32_t add(const vst2::VstMidiEvent* run, uint32_t count, uint32_t sentInCycle) {
        if (size + count > kCapacity && first > 0) {
            // Move what is kept to the front to make room.
            std::memmove(&events[0], &events[first], (size - first) * sizeof(vst2::VstMidiEvent));
            std::memmove(&cycles[0], &cycles[first], (size - first) * sizeof(uint32_t));
            size -= first;
            first = 0;
        }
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
        const auto isDue = [&](uint32_t i) { return this->isDue(i, cycle, blockStart, frames, endsCycle); };
        const auto take = [&](uint32_t i) {
            due[taken] = events[i];
            due[taken++].deltaFrames = std::clamp(events[i].deltaFrames - blockStart, 0, lastFrame);
        };
        // What is due usually comes first and what waits after it: the waiting
        // events then stay where they are.
        uint32_t i = first;
        while (i < size && isDue(i)) take(i++);
        const uint32_t keptFrom = i;
        uint32_t kept = i;
        for (; i < size; ++i) {
            if (isDue(i)) {
                take(i);
                continue;
            }
            if (kept != i) {
                events[kept] = events[i];
                cycles[kept] = cycles[i];
            }
            ++kept;
        }
        first = keptFrom;
        size = kept;
        if (first == size) first = size = 0;
        return taken;
    }

    // The same as takeDue, without copying, when the events due are the
    // first ones kept (the usual case): makes their deltaFrames relative to
    // the block, puts them in order of offset where they are and returns
    // them (`count` of them), valid until the next add. Null, changing
    // nothing, when some event due lies among those that wait.
    const vst2::VstMidiEvent* takeDueInPlace(uint32_t cycle, int32_t blockStart, int32_t frames, bool endsCycle,
                                             uint32_t& count) {
        uint32_t end = first;
        while (end < size && isDue(end, cycle, blockStart, frames, endsCycle)) ++end;
        for (uint32_t i = end; i < size; ++i) {
            if (isDue(i, cycle, blockStart, frames, endsCycle)) return nullptr;
        }
        const int32_t lastFrame = std::max(frames - 1, 0);
        vst2::VstMidiEvent* due = &events[first];
        count = end - first;
        for (uint32_t i = 0; i < count; ++i) due[i].deltaFrames = std::clamp(due[i].deltaFrames - blockStart, 0, lastFrame);
        sortByOffset(due, count);
        first = end;
        if (first == size) first = size = 0;
        return due;
    }

    // Forgets everything; returns how many events that was.
    uint32_t clear() {
        const uint32_t dropped = size - first;
        first = size = 0;
        return dropped;
    }

private:
    bool isDue(uint32_t i, uint32_t cycle, int32_t blockStart, int32_t frames, bool endsCycle) const {
        const int32_t age = static_cast<int32_t>(cycle - cycles[i]);
        return age > 1 || (age == 1 && (endsCycle || events[i].deltaFrames - blockStart < frames));
    }

    // The events kept are [first, size).
    uint32_t first = 0;
    uint32_t size = 0;
    vst2::VstMidiEvent events[kCapacity]{};
    uint32_t cycles[kCapacity]{};
};

}  // namespace brinmesh
