// What a Send instance in time hands its own host, held for its latency: each
// event waits in order, due at a frame of the instance's own timeline, and
// leaves at its offset in the block that frame falls in. Never out of order:
// an event is due no sooner than the one before it, so a shorter latency (the
// instance switched to Live) lets what waits leave first. When full, the
// oldest leaves at once rather than anything being lost.
// Owned by its instance; used on its audio thread only. Wait-free, bounded.
#pragma once

#include <algorithm>
#include <cstdint>

#include "vst2/aeffect.h"

namespace brinmesh {

class OutputDelay {
public:
    // Events of a latency of 8192 frames in blocks of 512 holding 256 each.
    static constexpr uint32_t kCapacity = 4096;

    bool empty() const { return count == 0; }

    // Queues `event` to be due at frame `due`, or after what waits, whichever
    // is later. Where the queue is full, its oldest event goes to
    // `leaveNow(event)` first, at the block's start.
    template <typename LeaveNow>
    void push(const vst2::VstMidiEvent& event, int64_t due, LeaveNow&& leaveNow) {
        if (count == kCapacity) {
            vst2::VstMidiEvent oldest = events[head];
            oldest.deltaFrames = 0;
            pop();
            leaveNow(oldest);
        }
        if (count > 0) due = std::max(due, dues[(head + count - 1) % kCapacity]);
        const uint32_t at = (head + count) % kCapacity;
        events[at] = event;
        dues[at] = due;
        ++count;
    }

    // Hands `leave(event)` every event due before the end of the block of
    // `frames` frames that starts at `blockStart`, in order, with deltaFrames
    // made relative to the block (one due before the block leaves at its start).
    template <typename Leave>
    void takeDue(int64_t blockStart, int32_t frames, Leave&& leave) {
        const int64_t blockEnd = blockStart + frames;
        const int64_t lastFrame = std::max(frames - 1, 0);
        while (count > 0 && dues[head] < blockEnd) {
            vst2::VstMidiEvent event = events[head];
            event.deltaFrames = static_cast<int32_t>(std::clamp<int64_t>(dues[head] - blockStart, 0, lastFrame));
            pop();
            leave(event);
        }
    }

private:
    void pop() {
        head = (head + 1) % kCapacity;
        --count;
    }

    uint32_t head = 0;
    uint32_t count = 0;
    vst2::VstMidiEvent events[kCapacity]{};
    int64_t dues[kCapacity]{};
};

}  // namespace brinmesh
