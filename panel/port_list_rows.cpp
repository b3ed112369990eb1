/*
 * Walks the table port by port and slot by slot, turning each SendMember or ReceiveMember entry
 * into one row and skipping every other entry.
 */
#include "panel/port_list_rows.h"

#include <cstdio>

namespace brinmesh {

PortListRows makePortListRows(const uint8_t (&portTable)[kPortTableSize], int32_t ownSlot) {
    PortListRows list;
    for (int32_t port = 0; port < kPortCount; ++port) {
        for (int32_t slot = 1; slot <= kSlotCount; ++slot) {
            const uint8_t entry = portTable[port * kSlotCount + (slot - 1)];
            const char* format = nullptr;
            // Slots below 10 get a leading zero: port index 0, slot 3, SendMember gives "Port 1:
            // ID: 03 (S)".
            if (entry == SendMember) format = slot < 10 ? "Port %i:   ID: 0%i (S)" : "Port %i:   ID: %i (S)";
            if (entry == ReceiveMember) format = slot < 10 ? "Port %i:   ID: 0%i (R)" : "Port %i:   ID: %i (R)";
            if (format == nullptr) continue;
            char row[32];
            std::snprintf(row, sizeof row, format, port + 1, slot);
            // The row count before the push is the new row's index; if the own slot is a member on
            // several ports, the last such row wins.
            if (slot == ownSlot) list.selection = static_cast<int32_t>(list.rows.size());
            list.rows.emplace_back(row);
        }
    }
    return list;
}

}  // namespace brinmesh
