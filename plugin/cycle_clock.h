// The host's processing cycles, counted the same way by every instance of
// the process without asking the host: the first instance to start a block
// after it has already had its cycle's frames opens the next cycle, and any
// instance that finds a newer cycle joins it. Shorter blocks that add up to
// no more than the host's block size count as parts of one cycle.
// The count lives in the bus; each instance keeps its own CyclePosition,
// used on its audio thread only. Wait-free.
#pragma once

#include <atomic>
#include <cstdint>

namespace brinmesh {

// Where one instance stands: the cycle of its latest block and the frames it
// has had in that cycle so far.
struct CyclePosition {
    uint32_t cycle = 0;
    int64_t frames = 0;
    bool started = false;
};

class CycleClock {
public:
    // [audio thread of the instance owning `position`] Wait-free: a load, and
    // one compare-and-swap for the block that opens a cycle. Returns the
    // cycle this block belongs to.
    uint32_t enterBlock(CyclePosition& position, int32_t frames, int32_t cycleFrames) {
        uint32_t current = latest.load(std::memory_order_acquire);
        if (position.started && position.cycle == current) {
            if (position.frames + frames <= cycleFrames) {
                position.frames += frames;
                return current;
            }
            // The CAS fails only when another instance opened the cycle first: join it.
            if (latest.compare_exchange_strong(current, current + 1, std::memory_order_acq_rel,
                                               std::memory_order_acquire)) {
                current += 1;
            }
        }
        position.cycle = current;
        position.frames = frames;
        position.started = true;
        return current;
    }

    // [any thread]
    uint32_t now() const { return latest.load(std::memory_order_acquire); }

private:
    std::atomic<uint32_t> latest{0};
};

// True when `stamp` is older than the cycle before `cycle`, counting across wrap-around.
inline bool olderThanLastCycle(uint32_t stamp, uint32_t cycle) { return static_cast<int32_t>(cycle - 1 - stamp) > 0; }

}  // namespace brinmesh
