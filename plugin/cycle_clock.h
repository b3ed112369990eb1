// The host's processing cycles as the instances of one port count them: the
// first instance to start a block after it has had a whole cycle's frames
// opens the next cycle, and any instance that finds a newer cycle joins it,
// unless the host's timeline says that cycle began elsewhere (then it is an
// older one, and the instance opens the next). A cycle is as long as the
// longest block the port has run since the host last announced a block size
// (until a cycle has passed, the announced size stands in), so shorter blocks
// that add up to no more are parts of one cycle. A routed event waits that
// long too: one block, and the same delay when the blocks vary in size.
// "Since" means lately: a block longer than the others (a pre-roll, a render
// tail) is forgotten two windows of cycles after it.
// Each port has two clocks in the bus, one for blocks of a rolling transport
// and one for the others, so instances on other ports or of another engine
// (a render beside a session that stands) never move the one an instance
// follows.
// Each instance keeps its own CyclePosition, used on its audio thread only.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace brinmesh {

// Where one instance stands: the port whose clock it follows, the cycle of
// its latest block, the frames it has had in that cycle so far, and how long
// a routed event waits.
struct CyclePosition {
    uint32_t cycle = 0;
    int64_t frames = 0;
    int32_t routedDelay = 0;
    int32_t port = -1;
    bool rolling = false;
    bool started = false;
};

// The blocks of two windows this long make up "lately" wherever blocks are
// measured: a long block is forgotten at most two windows after it (0.68 s
// at 48 kHz).
constexpr int64_t kRecentBlocksWindow = 16384;

// Where a block starts on the host's timeline, or that the host did not say,
// whether its transport rolls (a stopped one keeps the same point), and the
// host's sample rate.
struct TimelinePoint {
    int64_t sample = 0;
    bool known = false;
    bool rolling = false;
    // Frames a second, when the host says.
    int32_t sampleRate = 0;
};

class CycleClock {
public:
    // [audio thread of the instance owning `position`] Wait-free: a load, and
    // a compare-and-swap for a block that opens a cycle, tried once more when
    // another instance moved the clock meanwhile; after that the block joins
    // whatever cycle is current. Returns the cycle this block belongs to.
    // `announced`: the block size the host announced to the instance.
    uint32_t enterBlock(CyclePosition& position, int32_t frames, int32_t announced, TimelinePoint start) {
        position.routedDelay = std::max(raise(longestBlock, frames), longestBefore.load(std::memory_order_relaxed));
        const bool passed = cyclePassed.load(std::memory_order_relaxed);
        const int64_t length = std::max(position.routedDelay, passed ? 0 : announced);
        uint64_t seen = state.load(std::memory_order_acquire);
        for (int attempt = 0;; ++attempt) {
            const uint32_t current = cycleOf(seen);
            const bool inCurrent = position.started && position.cycle == current;
            if (inCurrent && position.frames + frames <= length) {
                position.frames += frames;
                return current;
            }
            uint32_t cycle = current;
            if ((inCurrent || openedElsewhere(seen, start, frames)) && attempt < 2) {
                // Fails only when another instance moved the clock meanwhile: look again.
                const uint64_t opened = (uint64_t{current + 1} << 32) | keyOf(start);
                if (!state.compare_exchange_strong(seen, opened, std::memory_order_acq_rel,
                                                   std::memory_order_acquire)) {
                    continue;
                }
                if (!cyclePassed.load(std::memory_order_relaxed)) cyclePassed.store(true, std::memory_order_relaxed);
                closeWindowAfter(length, frames);
                cycle = current + 1;
            }
            position.cycle = cycle;
            position.frames = frames;
            position.started = true;
            return cycle;
        }
    }

    // [any thread] The current cycle.
    uint32_t now() const { return cycleOf(state.load(std::memory_order_acquire)); }

    // [GUI thread] The host announced a new block size: what the cycles were
    // says nothing of what they will be.
    void announceBlockSize() {
        longestBlock.store(0, std::memory_order_relaxed);
        longestBefore.store(0, std::memory_order_relaxed);
        cyclePassed.store(false, std::memory_order_relaxed);
    }

private:
    // A timeline point is kept as its low 32 bits: enough to tell blocks of
    // one cycle from those of another, which lie at most hours apart.
    static constexpr uint32_t kNoTimeline = 0xFFFFFFFFu;

    static uint32_t cycleOf(uint64_t word) { return static_cast<uint32_t>(word >> 32); }
    static uint32_t keyOf(TimelinePoint point) {
        return point.known ? static_cast<uint32_t>(point.sample) : kNoTimeline;
    }

    // The blocks of one host cycle start at one point of the timeline (a
    // host compensating latency may shift some a little); a block starting
    // half a block or more away from where the current cycle opened is not
    // of that cycle. Without a timeline on either side, the block joins.
    static bool openedElsewhere(uint64_t word, TimelinePoint start, int32_t frames) {
        const uint32_t openedAt = static_cast<uint32_t>(word);
        if (!start.known || openedAt == kNoTimeline) return false;
        const int32_t distance = static_cast<int32_t>(static_cast<uint32_t>(start.sample) - openedAt);
        const int64_t magnitude = distance < 0 ? -int64_t{distance} : int64_t{distance};
        return 2 * magnitude >= frames && magnitude > 0;
    }

    // The opener of a cycle of `length` frames counts it into the window; at
    // the window's end its longest block becomes the one before, and the new
    // window starts with the opening block.
    void closeWindowAfter(int64_t length, int32_t frames) {
        if (windowFrames.fetch_add(length, std::memory_order_relaxed) + length < kRecentBlocksWindow) return;
        windowFrames.store(0, std::memory_order_relaxed);
        longestBefore.store(longestBlock.exchange(frames, std::memory_order_relaxed), std::memory_order_relaxed);
    }

    // Makes `longest` at least `frames`; returns the result.
    static int32_t raise(std::atomic<int32_t>& longest, int32_t frames) {
        int32_t seen = longest.load(std::memory_order_relaxed);
        while (frames > seen && !longest.compare_exchange_weak(seen, frames, std::memory_order_relaxed)) {
        }
        return std::max(seen, frames);
    }

    // The cycle count (high half) and where on the host's timeline the
    // cycle was opened (low half), changed together.
    std::atomic<uint64_t> state{kNoTimeline};
    // Since the host last announced a block size: the longest block of this
    // window and of the one before, the frames of the cycles opened in this
    // window, and whether a cycle has passed. Estimates, relaxed: every
    // instance raises the longest with its own block before it reads it.
    std::atomic<int32_t> longestBlock{0};
    std::atomic<int32_t> longestBefore{0};
    std::atomic<int64_t> windowFrames{0};
    std::atomic<bool> cyclePassed{false};
};

// True when `stamp` is older than the cycle before `cycle`, counting across wrap-around.
inline bool olderThanLastCycle(uint32_t stamp, uint32_t cycle) { return static_cast<int32_t>(cycle - 1 - stamp) > 0; }

}  // namespace brinmesh
