#include "plugin/port_bus.h"

#include <cstddef>
#include <cstring>

namespace brinmesh {
namespace {

constexpr uint8_t kPortMask = 0x0F;
constexpr uint8_t kReceiveBit = 0x10;
// The smallest page of the systems we run on.
constexpr size_t kPageBytes = 4096;

}  // namespace

PortBus& PortBus::instance() {
    // Made when the first instance is constructed; the audio path keeps a
    // reference and never comes here.
    static PortBus bus;
    // Written once here, before any audio thread uses the bus, so that no
    // audio thread takes a page fault on its first pass through a ring.
    [[maybe_unused]] static const bool committed = [] {
        // Each page's first byte rewritten as it is: the object's bytes may be
        // read and written as characters, and no other thread has it yet.
        auto* const bytes = reinterpret_cast<volatile unsigned char*>(&bus);
        for (size_t offset = 0; offset < sizeof bus; offset += kPageBytes) bytes[offset] = bytes[offset];
        return true;
    }();
    return bus;
}

int32_t PortBus::registerInstance(int32_t port) {
    int32_t slot = 1;
    while (places[slot - 1].load(std::memory_order_relaxed) != 0) ++slot;
    inputRing(slot).resetDrops();
    // Those that went away went away from the slot's last instance.
    departures[slot - 1].store(0, std::memory_order_relaxed);
    setPlace(slot, port, Send);
    ++instanceCount;
    return slot;
}

void PortBus::removeInstance(int32_t slot) {
    // A new generation voids whatever was still meant for this instance.
    inputRing(slot).retire();
    places[slot - 1].store(0, std::memory_order_release);
    // The next instance of the slot has got nowhere yet.
    progress(slot).publish(RunOrigin{});
    --instanceCount;
}

void PortBus::setPlace(int32_t slot, int32_t port, PortMode mode) {
    places[slot - 1].store(static_cast<uint8_t>((port + 1) | (mode == Receive ? kReceiveBit : 0)),
                           std::memory_order_release);
}

bool PortBus::sendsOn(int32_t slot, int32_t port) const {
    return places[slot - 1].load(std::memory_order_relaxed) == static_cast<uint8_t>(port + 1);
}

void PortBus::joinReceivers(int32_t port, int32_t slot) {
    receiverLists[port].join(slot, inputRing(slot).generation());
}

void PortBus::leaveReceivers(int32_t port, int32_t slot) {
    receiverLists[port].leave(slot);
    inputRing(slot).retire();
}

void PortBus::announceDeparture(int32_t sender) {
    for (const ReceiverList& list : receiverLists) {
        ReceiverTarget targets[ReceiverList::kCapacity];
        const int32_t count = list.read(targets);
        for (int32_t i = 0; i < count; ++i) {
            if (targets[i].slot == sender) continue;
            departures[targets[i].slot - 1].fetch_or(senderBit(static_cast<NoteSource>(sender)),
                                                     std::memory_order_release);
        }
    }
}

void PortBus::copyPortTable(uint8_t* out) const {
    std::memset(out, NotMember, kPortTableSize);
    for (int32_t slot = 1; slot <= kSlotCount; ++slot) {
        const uint8_t place = places[slot - 1].load(std::memory_order_acquire);
        if (place == 0) continue;
        const int32_t port = (place & kPortMask) - 1;
        out[port * kSlotCount + (slot - 1)] = (place & kReceiveBit) != 0 ? ReceiveMember : SendMember;
    }
}

}  // namespace brinmesh
