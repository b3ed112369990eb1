// How far a Send instance has got on a rolling transport: where its latest
// block ended on the host's timeline, its latest jump and its recent block
// length. Published by the slot's instance after every block, sent or not,
// so its receivers learn how late its events will reach them before any
// arrives. One per slot, in the bus. A sequence lock of atomics: the one
// writer never waits; a reader that finds a publish under way reads nothing
// this time (it tries again at its next block). Each field is stored with
// release after the odd version and loaded with acquire, so a reader that
// sees any new field sees the odd version, or a later one, when it looks again.
#pragma once

#include <atomic>
#include <cstdint>

#include "plugin/run_origin.h"

namespace brinmesh {

class SenderProgress {
public:
    // [audio thread of the slot's instance] Wait-free. `latest.timelineStart`:
    // where its block ended; `latest.onTimeline`: whether the transport rolled.
    void publish(const RunOrigin& latest) {
        const uint32_t before = version.load(std::memory_order_relaxed);
        version.store(before + 1, std::memory_order_relaxed);
        end.store(latest.timelineStart, std::memory_order_release);
        jumpFrom.store(latest.jumpFrom, std::memory_order_release);
        jumpTo.store(latest.jumpTo, std::memory_order_release);
        recentBlock.store(latest.recentBlock, std::memory_order_release);
        flags.store(static_cast<uint8_t>((latest.onTimeline ? kRolling : 0) | (latest.jumped ? kJumped : 0)),
                    std::memory_order_release);
        version.store(before + 2, std::memory_order_release);
    }

    // [any audio thread] Wait-free. False when nothing rolling is published
    // or a publish is under way.
    bool read(RunOrigin& latest) const {
        const uint32_t before = version.load(std::memory_order_acquire);
        if ((before & 1) != 0) return false;
        latest.timelineStart = end.load(std::memory_order_acquire);
        latest.jumpFrom = jumpFrom.load(std::memory_order_acquire);
        latest.jumpTo = jumpTo.load(std::memory_order_acquire);
        latest.recentBlock = recentBlock.load(std::memory_order_acquire);
        const uint8_t seen = flags.load(std::memory_order_acquire);
        if (version.load(std::memory_order_relaxed) != before) return false;
        latest.onTimeline = (seen & kRolling) != 0;
        latest.jumped = (seen & kJumped) != 0;
        return latest.onTimeline;
    }

private:
    static constexpr uint8_t kRolling = 1;
    static constexpr uint8_t kJumped = 2;

    std::atomic<uint32_t> version{0};
    std::atomic<int64_t> end{0};
    std::atomic<int64_t> jumpFrom{0};
    std::atomic<int64_t> jumpTo{0};
    std::atomic<int32_t> recentBlock{0};
    std::atomic<uint8_t> flags{0};
};

}  // namespace brinmesh
