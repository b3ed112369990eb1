// How a DAW renders a track it does not monitor ahead of real time: in bursts.
// Whenever the track's lead has fallen to the block being played, it renders
// block after block until it is a set number of blocks ahead (or a number drawn
// anew for each burst), then leaves the track alone until that lead is used
// up. Planned by the route session's thread before each host cycle.
#pragma once

#include <cstdint>
#include <random>

namespace brinmesh::host {

class RenderAhead {
public:
    // [any thread] A track that plays one block per cycle, in real time.
    RenderAhead() = default;
    // [any thread] A track kept up to `lead` blocks ahead; with `vary`, each
    // burst aims for a lead drawn from 1 to `lead`.
    RenderAhead(int32_t lead, bool vary) : lead(lead), vary(vary) {}

    // [any thread] Whether the track plays ahead of real time at all.
    bool rendersAhead() const { return lead > 0; }

    // [session thread] During host cycle `cycle`, in which real time plays
    // block `cycle`, a track that has played the blocks before `next` plays
    // those before the number returned: `next` itself between bursts, and at
    // least `cycle` + 1, since real time needs the block now.
    int64_t playUntil(int64_t cycle, int64_t next, std::mt19937& random) const;

private:
    int32_t lead = 0;
    bool vary = false;
};

}  // namespace brinmesh::host
