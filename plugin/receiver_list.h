// The Receive members of one port as the audio threads read them: one word
// with a bit per slot, and per slot the ring generation it joined with, so a
// writer that looked the list up before the member left is refused by the ring.
// Owned by the port bus. A slot's entry is changed only by whoever applies
// that instance's settings; readers never wait and never retry.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

namespace brinmesh {

struct ReceiverTarget {
    int32_t slot;
    uint32_t generation;
};

class ReceiverList {
public:
    static constexpr int32_t kCapacity = 64;

    // [settings applier of `slot`] Wait-free. The generation is in place
    // before the slot shows as a member.
    void join(int32_t slot, uint32_t generation) {
        generations[slot - 1].store(generation, std::memory_order_relaxed);
        members.fetch_or(bitOf(slot), std::memory_order_release);
    }

    // [settings applier of `slot`] Wait-free.
    void leave(int32_t slot) { members.fetch_and(~bitOf(slot), std::memory_order_acq_rel); }

    // [any thread] Wait-free: one load of the member word, then one load per
    // member. Copies the receivers into `out` (room for 64), ascending by
    // slot; returns how many.
    int32_t read(ReceiverTarget* out) const {
        uint64_t remaining = members.load(std::memory_order_acquire);
        int32_t count = 0;
        while (remaining != 0) {
            const int index = std::countr_zero(remaining);
            out[count++] = ReceiverTarget{index + 1, generations[index].load(std::memory_order_relaxed)};
            remaining &= remaining - 1;
        }
        return count;
    }

private:
    static constexpr uint64_t bitOf(int32_t slot) { return uint64_t{1} << (slot - 1); }

    std::atomic<uint64_t> members{0};
    std::atomic<uint32_t> generations[kCapacity]{};
};

}  // namespace brinmesh
