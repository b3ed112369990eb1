/*
 * Picks where a track's rendering ends in one host cycle.
 */
#include "host/render_ahead.h"

namespace brinmesh::host {

int64_t RenderAhead::playUntil(int64_t cycle, int64_t next, std::mt19937& random) const {
    if (next > cycle + 1) return next;
    const int32_t aim = vary && lead > 1 ? std::uniform_int_distribution<int32_t>(1, lead)(random) : lead;
    // For example, cycle 5 with lead 3 and no vary returns 9.
    return cycle + 1 + aim;
}

}  // namespace brinmesh::host
