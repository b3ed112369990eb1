/*
 * Hands out consecutive identifiers; reaching a non-zero limit only writes a debug line, and
 * counting goes on.
 */
#include "Data/id.h"

#include "platform/debug_output.h"

namespace brinmesh {

int32_t IdAllocator::nextId() {
    if (limit != 0 && !(highest < limit)) {
        platform::writeDebugLine("assertion \"limit == 0 || (highest < limit)\" failed in Data/id, line 36");
    }
    return static_cast<int32_t>(highest++);
}

}  // namespace brinmesh
