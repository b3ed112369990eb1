// How one instance sees the host's timeline block by block: whether the
// transport rolls, where the block starts, the latest jumps of the timeline
// (back: a loop or a locate; on: a locate or blocks the host skipped) and how
// long its blocks have lately been. A Send instance stamps its runs with it;
// a Receive instance places runs by it.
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
        secondFrames = start.sampleRate > 0 ? start.sampleRate : kAssumedSampleRate;
        if (isRolling && wasRolling && start.sample < end) {
            latestJump = Jump{end, start.sample, true};
        } else if (isRolling && wasRolling && start.sample > end) {
            latestJumpOn = Jump{end, start.sample, true};
        } else if (isRolling && !wasRolling) {
            // The transport started: a new stretch of play, no jump in it yet.
            latestJump = latestJumpOn = Jump{};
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
    // The longest block of this window and the one before.
    int32_t recentBlock() const { return std::max(longestNow, longestBefore); }
    // The frames of `seconds` at the host's sample rate.
    int64_t framesOf(double seconds) const { return static_cast<int64_t>(seconds * secondFrames); }

    // [audio thread] Wait-free. The origin of a run this block sends, its
    // events counting from `cycleOffset` frames before the block's start. A
    // jump on is not told: a sender whose blocks the host skipped looks the
    // same, and its receivers play through what it skipped.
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
    // A point that looks far away may lie just across a jump that one side
    // has made and the other has yet to make: the sender's latest jump back
    // (a loop or a locate), or this block's latest jump back or on. A loop
    // jumps at the same place every lap, so where both sides last jumped to
    // the same point, either side's jump also says where the other will jump
    // again. The nearest reading wins.
    int64_t playDistance(const RunOrigin& run, int64_t sent) const {
        int64_t distance = sent - blockStart;
        const Jump senders{run.jumpFrom, run.jumpTo, run.jumped};
        const bool sameLoop = senders.known && latestJump.known && senders.to == latestJump.to;
        const auto senderPast = [&](const Jump& jump) {
            if (jump.known && blockStart <= jump.from && sent >= jump.to) {
                nearer(distance, (jump.from - blockStart) + (sent - jump.to));
            }
        };
        const auto senderBefore = [&](const Jump& jump) {
            if (jump.known && sent < jump.from && blockStart >= jump.to) {
                nearer(distance, (sent - jump.from) - (blockStart - jump.to));
            }
        };
        senderPast(senders);
        senderBefore(latestJump);
        senderBefore(latestJumpOn);
        if (sameLoop) {
            senderPast(latestJump);
            senderBefore(senders);
        }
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

    // When the host does not say.
    static constexpr int32_t kAssumedSampleRate = 48000;

    bool isRolling = false;
    int32_t secondFrames = kAssumedSampleRate;
    int64_t blockStart = 0;
    // Where the previous block ended on the host's timeline.
    int64_t end = 0;
    Jump latestJump;
    Jump latestJumpOn;
    int32_t longestNow = 0;
    int32_t longestBefore = 0;
    int64_t windowFrames = 0;
};

}  // namespace brinmesh
