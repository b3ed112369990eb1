// The instance's one program: a name and the settings mode, port, thru and timing.
// Its 60 bytes are also the stored chunk, byte for byte, so the layout is fixed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brinmesh {

struct ProgramRecord {
    static constexpr size_t kNameSize = 48;

    char name[kNameSize];
    int8_t mode;
    int8_t port;
    int8_t thru;
    // 0 Live, 1 In time. A byte older versions kept as reserved and 0.
    int8_t timing;
    uint8_t reserved[8];
};

static_assert(sizeof(ProgramRecord) == 60);
static_assert(offsetof(ProgramRecord, mode) == 48);
static_assert(offsetof(ProgramRecord, port) == 49);
static_assert(offsetof(ProgramRecord, thru) == 50);
static_assert(offsetof(ProgramRecord, timing) == 51);

}  // namespace brinmesh
