// How one instance sees the host's timeline block by block: whether the
// transport rolls, where the block starts, the latest jump of the timeline
// (a loop or a locate) and how long its blocks have lately been. A Send
// instance stamps its runs with it; a Receive instance places runs by it.
// Owned by its instance; used on its audio thread only. Wait-free.
#pragma once

#include <algorithm>
#include <cstdint>

#include "plugin/cycle_clock.h"
#include "plugin/run_origin.h"

namespace brinmesh {

class TimelineView {
public:
    // [audio thread] Wait-free. The block of `frames` frames that starts at
    // `start` on the host's timeline.
    void enterBlock(TimelinePoint start, int32_t frames) {
        const bool wasRolling = isRolling;
        isRolling = start.known && start.rolling;
        if (isRolling && wasRolling && start.sample != end) {
            latestJump = Jump{end, start.sample, true};
        } else if (isRolling && !wasRolling) {
            // The transport started: a new stretch of play, no jump in it yet.
            latestJump = Jump{};
        }
        blockStart = start.sample;
        end = start.sample + frames;
        longestNow = std::max(longestNow, frames);
        windowFrames += frames;
        if (windowFrames >= kRecentBlocksWindow) {
            longestBefore = longestNow;
            longestNow = 0;
            windowFrames = 0;
        }
    }

    bool rolling() const { return isRolling; }
    // Where the block starts on the host's timeline (meaningful while rolling).
    int64_t start() const { return blockStart; }
    // The longest block of this window and the one before.
    int32_t recentBlock() const { return std::max(longestNow, longestBefore); }

    // [audio thread] Wait-free. The origin of a run this block sends, its
    // events counting from `cycleOffset` frames before the block's start.
    RunOrigin origin(uint32_t cycle, int32_t slot, int32_t cycleOffset) const {
        RunOrigin run;
        run.cycle = cycle;
        run.sender = static_cast<uint8_t>(slot);
        run.onTimeline = isRolling;
        run.jumped = latestJump.known;
        run.recentBlock = recentBlock();
        run.timelineStart = blockStart - cycleOffset;
        run.jumpFrom = latestJump.from;
        run.jumpTo = latestJump.to;
        return run;
    }

    // [audio thread] Wait-free. How far the block got: its end, for SenderProgress.
    RunOrigin progress() const {
        RunOrigin reached = origin(0, 0, 0);
        reached.timelineStart = end;
        return reached;
    }

    // [audio thread] Wait-free. How far in play order the sender's timeline
    // point `sent` lies from where this block starts (negative: before it).
    // A point that looks far away may lie just across a jump (a loop or a
    // locate) that one side has made and the other has yet to make; the
    // latest jump each side has seen says where the timeline jumps (a loop
    // jumps at the same place every lap), and the nearest reading wins.
    int64_t playDistance(const RunOrigin& run, int64_t sent) const {
        int64_t distance = sent - blockStart;
        const auto across = [&](bool known, int64_t from, int64_t to) {
            if (!known) return;
            // The sender is past the jump, this block before it; or the reverse.
            if (blockStart <= from && sent >= to) nearer(distance, (from - blockStart) + (sent - to));
            if (sent < from && blockStart >= to) nearer(distance, (sent - from) - (blockStart - to));
        };
        across(run.jumped, run.jumpFrom, run.jumpTo);
        across(latestJump.known, latestJump.from, latestJump.to);
        return distance;
    }

private:
    struct Jump {
        int64_t from = 0;
        int64_t to = 0;
        bool known = false;
    };

    static int64_t magnitude(int64_t value) { return value < 0 ? -value : value; }
    static void nearer(int64_t& distance, int64_t other) {
        if (magnitude(other) < magnitude(distance)) distance = other;
    }

    bool isRolling = false;
    int64_t blockStart = 0;
    // Where the previous block ended on the host's timeline.
    int64_t end = 0;
    Jump latestJump;
    int32_t longestNow = 0;
    int32_t longestBefore = 0;
    int64_t windowFrames = 0;
};

}  // namespace brinmesh
