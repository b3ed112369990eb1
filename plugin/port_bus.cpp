#include "plugin/port_bus.h"

#include <cstring>

namespace brinmesh {

PortBus& PortBus::instance() {
    static constinit PortBus bus;
    return bus;
}

int32_t PortBus::registerInstance(VSTPlugin* plugin, int32_t port) {
    int32_t slot = 1;
    while (slotTable[slot - 1] != 0) ++slot;
    setSlotEntry(slot, port);
    setPortEntry(port, slot, SendMember);
    members[slot - 1] = plugin;
    inputRing(slot).resetDrops();
    ++instanceCount;
    return slot;
}

void PortBus::removeInstance(int32_t slot, int32_t port, PortMode mode) {
    --instanceCount;
    slotTable[slot - 1] = 0;
    setPortEntry(port, slot, NotMember);
    members[slot - 1] = nullptr;
    if (mode == Receive) {
        leaveReceivers(port, slot);
    } else {
        inputRing(slot).retire();
    }
}

void PortBus::joinReceivers(int32_t port, int32_t slot, VSTPlugin* plugin) {
    receiverMaps[port].insert(slot, plugin);
    publishReceivers(port);
}

void PortBus::leaveReceivers(int32_t port, int32_t slot) {
    receiverMaps[port].remove(slot);
    inputRing(slot).retire();
    publishReceivers(port);
}

void PortBus::publishReceivers(int32_t port) {
    ReceiverTarget targets[ReceiverList::kCapacity];
    int32_t count = 0;
    for (const auto& entry : receiverMaps[port]) {
        targets[count++] = ReceiverTarget{entry.slot, inputRing(entry.slot).generation()};
    }
    published[port].publish(targets, count);
}

void PortBus::copyPortTable(uint8_t* out) {
    std::lock_guard<std::mutex> lock(busGuard);
    std::memcpy(out, portTable, sizeof portTable);
}

}  // namespace brinmesh
