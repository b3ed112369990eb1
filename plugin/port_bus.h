// The port bus: the tables that every instance of the library in one process
// shares. 8 ports, 64 slots; who is a member of which port in which role, the
// receivers each Send instance delivers to, and each slot's input ring.
// One static object; membership changes only under its guard.
#pragma once

#include <cstdint>
#include <mutex>

#include "plugin/input_ring.h"
#include "plugin/port_mode.h"
#include "plugin/receiver_list.h"
#include "plugin/receiver_map.h"

namespace brinmesh {

class VSTPlugin;

constexpr int32_t kPortCount = 8;
constexpr int32_t kSlotCount = 64;
constexpr int32_t kPortTableSize = kPortCount * kSlotCount;

enum PortTableEntry : uint8_t { NotMember = 0, SendMember = 1, ReceiveMember = 2 };

class PortBus {
public:
    static PortBus& instance();

    // The guard serialises every change of membership and every instance's
    // settings. Work under it is a bounded table update: no allocation, no
    // system call, no waiting for another thread.
    std::mutex& guard() { return busGuard; }

    // [bus guard held]
    bool full() const { return instanceCount >= kSlotCount; }
    // Takes the lowest free slot as a Send member of `port`; returns the slot, 1 to 64.
    int32_t registerInstance(VSTPlugin* plugin, int32_t port);
    void removeInstance(int32_t slot, int32_t port, PortMode mode);
    void setPortEntry(int32_t port, int32_t slot, PortTableEntry entry) {
        portTable[port * kSlotCount + (slot - 1)] = entry;
    }
    void setSlotEntry(int32_t slot, int32_t port) { slotTable[slot - 1] = static_cast<uint8_t>(port + 1); }
    void joinReceivers(int32_t port, int32_t slot, VSTPlugin* plugin);
    // The slot's ring refuses writes meant for the old membership from here on.
    void leaveReceivers(int32_t port, int32_t slot);
    template <typename Visit>
    void forEachReceiver(int32_t port, Visit&& visit) const {
        for (const auto& entry : receiverMaps[port]) visit(entry.slot, entry.reference);
    }

    // [any thread] Takes the guard; the copy never shows a half-made change.
    void copyPortTable(uint8_t* out);

    // [any thread]
    InputRing& inputRing(int32_t slot) { return rings[slot - 1]; }
    const ReceiverList& receivers(int32_t port) const { return published[port]; }

private:
    void publishReceivers(int32_t port);

    std::mutex busGuard;
    int32_t instanceCount = 0;
    uint8_t slotTable[kSlotCount]{};
    uint8_t portTable[kPortTableSize]{};
    VSTPlugin* members[kSlotCount]{};
    ReceiverMap<VSTPlugin*> receiverMaps[kPortCount];
    ReceiverList published[kPortCount];
    InputRing rings[kSlotCount];
};

}  // namespace brinmesh
