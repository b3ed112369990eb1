// The rows of the editor's port list, made from a copy of the bus's port
// table: one per member, ordered by port and then by slot, and which of them
// is the editor's own instance. Used by the panel; toolkit-free.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/port_bus.h"

namespace brinmesh {

struct PortListRows {
    std::vector<std::string> rows;
    // The own instance's row; 0 when it has none.
    int32_t selection = 0;
};

// [any thread] `portTable` is laid out as PortBus keeps it.
PortListRows makePortListRows(const uint8_t (&portTable)[kPortTableSize], int32_t ownSlot);

}  // namespace brinmesh
