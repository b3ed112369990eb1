// The copy of one port's receivers that the audio threads read: slot and ring
// generation per receiver, ascending by slot. The bus rewrites it under its
// guard; readers never wait for the writer, they read again if a rewrite
// overlapped their copy (a sequence lock over atomic words).
#pragma once

#include <atomic>
#include <cstdint>

namespace brinmesh {

struct ReceiverTarget {
    int32_t slot;
    uint32_t generation;
};

class ReceiverList {
public:
    static constexpr int32_t kCapacity = 64;

    // [bus guard held]
    template <typename Targets>
    void publish(const Targets& targets, int32_t count) {
        const uint32_t sequence = version.load(std::memory_order_relaxed);
        version.store(sequence + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        for (int32_t i = 0; i < count; ++i) {
            words[i].store(pack(targets[i]), std::memory_order_relaxed);
        }
        size.store(count, std::memory_order_relaxed);
        version.store(sequence + 2, std::memory_order_release);
    }

    // [any thread] Copies the receivers into `out` (room for 64); returns how many.
    int32_t read(ReceiverTarget* out) const {
        for (;;) {
            const uint32_t before = version.load(std::memory_order_acquire);
            if ((before & 1) != 0) continue;
            const int32_t count = size.load(std::memory_order_relaxed);
            for (int32_t i = 0; i < count; ++i) {
                const uint64_t word = words[i].load(std::memory_order_relaxed);
                out[i] = ReceiverTarget{static_cast<int32_t>(word & 0xFFFFFFFF), static_cast<uint32_t>(word >> 32)};
            }
            std::atomic_thread_fence(std::memory_order_acquire);
            if (version.load(std::memory_order_relaxed) == before) return count;
        }
    }

private:
    static uint64_t pack(const ReceiverTarget& target) {
        return (uint64_t{target.generation} << 32) | static_cast<uint32_t>(target.slot);
    }

    std::atomic<uint32_t> version{0};
    std::atomic<int32_t> size{0};
    std::atomic<uint64_t> words[kCapacity]{};
};

}  // namespace brinmesh
