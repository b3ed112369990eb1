/*
 * Maps play positions onto the looped timeline and cuts blocks at the loop's end, each piece
 * starting where timelineAt places its first frame.
 */
#include "host/loop_timeline.h"

#include <algorithm>

namespace brinmesh::host {

int64_t timelineAt(int64_t play, std::optional<LoopRange> loop) {
    if (!loop || play < loop->end) return play;
    // Loop [100, 200): play 250 gives 100 + 50 % 100 = 150.
    return loop->start + (play - loop->end) % (loop->end - loop->start);
}

void cutAtLoopEnd(int64_t play, int32_t frames, std::optional<LoopRange> loop, std::vector<TimelineSegment>& segments) {
    segments.clear();
    while (frames > 0) {
        const int64_t timeline = timelineAt(play, loop);
        const int32_t piece = loop ? static_cast<int32_t>(std::min<int64_t>(frames, loop->end - timeline)) : frames;
        segments.push_back({play, timeline, piece});
        play += piece;
        frames -= piece;
    }
}

}  // namespace brinmesh::host
