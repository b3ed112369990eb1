// Where a track's blocks lie on the host's timeline while it loops: the pieces
// a block is cut into at the loop's end, and where the next block starts.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

#include "host/loop_timeline.h"

namespace brinmesh::host {

void PrintTo(const TimelineSegment& segment, std::ostream* out) {
    *out << "{play " << segment.play << ", timeline " << segment.timeline << ", " << segment.frames << " frames}";
}

}  // namespace brinmesh::host

namespace {

using namespace brinmesh::host;

TEST(LoopTimeline, CutsBlocksAtTheLoopsEndAndGoesOnFromItsStart) {
    const LoopRange loop{1000, 2000};
    const struct {
        const char* name;
        int64_t play;
        int32_t frames;
        std::optional<LoopRange> loop;
        std::vector<TimelineSegment> pieces;
    } cases[] = {
        {"no loop", 5000, 512, std::nullopt, {{5000, 5000, 512}}},
        {"before the loop's end", 1200, 512, loop, {{1200, 1200, 512}}},
        {"ending at the loop's end", 1488, 512, loop, {{1488, 1488, 512}}},
        {"from the loop's end", 2000, 512, loop, {{2000, 1000, 512}}},
        {"across the loop's end", 1800, 512, loop, {{1800, 1800, 200}, {2000, 1000, 312}}},
        {"across it on the third pass", 3900, 512, loop, {{3900, 1900, 100}, {4000, 1000, 412}}},
        {"a loop shorter than the block", 90, 512, LoopRange{0, 200},
         {{90, 90, 110}, {200, 0, 200}, {400, 0, 200}, {600, 0, 2}}},
    };
    for (const auto& c : cases) {
        std::vector<TimelineSegment> pieces{{-1, -1, -1}};
        cutAtLoopEnd(c.play, c.frames, c.loop, pieces);
        EXPECT_EQ(pieces, c.pieces) << c.name;
    }
}

}  // namespace
