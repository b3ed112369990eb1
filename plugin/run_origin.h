// Where a run of routed events comes from: its sender, the sender's cycle,
// where on the host's timeline the sender played it, and when it is due. Written by a Send
// instance's audio thread with every run it hands a receiver's input ring,
// read by the receiver's audio thread when it places the run. Plain data.
#pragma once

#include <cstdint>

namespace brinmesh {

struct RunOrigin {
    // The sender's cycle; the events' deltaFrames count from its start.
    uint32_t cycle = 0;
    // The sender's slot, 1 to 64 (0: none known).
    uint8_t sender = 0;
    // The transport rolled and the host gave the sender's block its place:
    // deltaFrames count from `timelineStart` on the host's timeline.
    bool onTimeline = false;
    // The latest jump of the sender's timeline (a loop or a locate) while it
    // rolled: it went from `jumpFrom` straight on at `jumpTo`.
    bool jumped = false;
    // How long the sender's blocks have lately been (its part of the delay).
    int32_t recentBlock = 0;
    // A sender in time: the run is due exactly this long after where it was
    // sent, its latency, which the host compensates. 0: Live, as soon as it can.
    int32_t latency = 0;
    int64_t timelineStart = 0;
    int64_t jumpFrom = 0;
    int64_t jumpTo = 0;
};

}  // namespace brinmesh
