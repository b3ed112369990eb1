// Window identifiers for the editor's controls: one allocator per editor, reset
// at every open so that each open gives every control the same identifier.
// Owned by QorPluginEditor; drawn from while the panel builds its controls.
#pragma once

#include <cstdint>

namespace brinmesh {

class IdAllocator {
public:
    static constexpr uint32_t kFirstId = 10000;

    // [GUI thread]
    void reset() {
        highest = kFirstId;
        limit = 0;
    }
    // [GUI thread] The next identifier; reports a reached non-zero limit.
    int32_t nextId();

private:
    uint32_t highest = kFirstId;
    uint32_t limit = 0;  // exclusive upper bound of `highest`; 0 means none
};

}  // namespace brinmesh
