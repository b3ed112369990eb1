// The host's timeline while the transport loops: where a track that has played
// a number of frames since the song began stands on it, and how a block that
// would cross the loop's end is cut there. Used by the route session's workers.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/host_time.h"

namespace brinmesh::host {

// A piece of a block that lies in one stretch of the timeline.
struct TimelineSegment {
    int64_t play;      // frames the track had played before the piece, since the song began
    int64_t timeline;  // where the piece starts on the host's timeline
    int32_t frames;

    bool operator==(const TimelineSegment&) const = default;
};

// [any thread] Where play position `play` lies on the timeline: the same
// frame without a loop, and back at the loop's start each time it reaches the end.
int64_t timelineAt(int64_t play, std::optional<LoopRange> loop);

// [any thread] Replaces `segments` with the pieces of the block of `frames`
// frames from play position `play`: the whole block, or one piece up to the
// loop's end and the rest from its start (more for a loop shorter than the block).
void cutAtLoopEnd(int64_t play, int32_t frames, std::optional<LoopRange> loop, std::vector<TimelineSegment>& segments);

}  // namespace brinmesh::host
