// The port bus: the tables that every instance of the library in one process
// shares. 8 ports, 64 slots; where each slot's instance is (port and role),
// the receivers of each port, each slot's input ring, the senders that went
// away from it and (for a sender) progress on the host's timeline, and each
// port's count of host cycles. One static object that outlives every
// instance; its memory is committed when the first instance is made, before
// any audio thread uses it.
//
// Only taking and freeing a slot is serialised, by the registration guard
// (creating and closing threads). Everything else is lock-free: an instance's
// own entries are changed only by whoever applies its settings (one at a time,
// see SettingsApplier), and the events other instances write into a slot
// carry the ring generation they were meant for, so a slot whose instance
// left or moved never takes what was meant for its past. (A departure may
// reach a receiver that moves at that moment: it then ends at most what that
// sender, if it is back, sends it in its first block on the new port.)
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "plugin/cycle_clock.h"
#include "plugin/input_ring.h"
#include "plugin/note_source.h"
#include "plugin/port_mode.h"
#include "plugin/receiver_list.h"
#include "plugin/sender_progress.h"

namespace brinmesh {

constexpr int32_t kPortCount = 8;
constexpr int32_t kSlotCount = 64;
constexpr int32_t kPortTableSize = kPortCount * kSlotCount;

enum PortTableEntry : uint8_t { NotMember = 0, SendMember = 1, ReceiveMember = 2 };

class PortBus {
public:
    static PortBus& instance();

    // [creating and closing threads] Serialises taking and freeing slots; held
    // only for a bounded table update.
    std::mutex& registrationGuard() { return guard; }

    // [registration guard held]
    bool full() const { return instanceCount >= kSlotCount; }
    // Takes the lowest free slot as a Send member of `port`; returns the slot, 1 to 64.
    int32_t registerInstance(int32_t port);
    // Frees the slot; the instance has left its port's receivers already.
    void removeInstance(int32_t slot);

    // [settings applier of `slot`] Wait-free.
    void setPlace(int32_t slot, int32_t port, PortMode mode);
    void joinReceivers(int32_t port, int32_t slot);
    // The slot's ring refuses writes meant for the old membership from here on.
    void leaveReceivers(int32_t port, int32_t slot);

    // [any thread] Wait-free: the sender in `sender` runs no block to end
    // what it sent (it was suspended or closed): at its next block every
    // receiver ends what that sender sent it. Every port's receivers are
    // told, as a sender that moved may not have run since to end what it
    // sent on the port it left.
    void announceDeparture(int32_t sender);
    // [audio thread of the slot's instance] Wait-free: the senders (bit s - 1
    // for slot s) that went away since the last call.
    uint64_t takeDepartures(int32_t slot) {
        std::atomic<uint64_t>& departed = departures[slot - 1];
        // Most blocks have none: a plain load, no locked instruction.
        if (departed.load(std::memory_order_relaxed) == 0) return 0;
        return departed.exchange(0, std::memory_order_acq_rel);
    }

    // [any thread] Wait-free: the port table (kPortTableSize bytes, row p,
    // then slot s at p * 64 + s - 1), built from each slot's one-word place,
    // so it never shows an instance on two ports or half moved.
    void copyPortTable(uint8_t* out) const;

    // [any thread] Wait-free: whether the slot's instance sends on `port`.
    bool sendsOn(int32_t slot, int32_t port) const;

    // [any thread]
    InputRing& inputRing(int32_t slot) { return rings[slot - 1]; }
    SenderProgress& progress(int32_t slot) { return progresses[slot - 1]; }
    const ReceiverList& receivers(int32_t port) const { return receiverLists[port]; }
    // The clock of `port` that blocks of a rolling transport follow, or the other.
    CycleClock& cycles(int32_t port, bool rolling) { return cycleClocks[rolling ? 1 : 0][port]; }
    // [GUI thread] A host announces its block size to each instance it makes
    // or gives new buffers: every port learns its blocks anew, so none keeps
    // the sizes of a session or buffer setting gone by.
    void blockSizeAnnounced() {
        for (auto& clocks : cycleClocks) {
            for (CycleClock& clock : clocks) clock.announceBlockSize();
        }
    }

private:
    std::mutex guard;
    // [registration guard]
    int32_t instanceCount = 0;
    // Per slot: 0 when free, else the port + 1, with kReceiveBit for a receiver.
    std::atomic<uint8_t> places[kSlotCount]{};
    // Per slot: the senders announced gone to it and not yet taken.
    std::atomic<uint64_t> departures[kSlotCount]{};
    ReceiverList receiverLists[kPortCount];
    InputRing rings[kSlotCount];
    SenderProgress progresses[kSlotCount];
    CycleClock cycleClocks[2][kPortCount];
};

}  // namespace brinmesh
