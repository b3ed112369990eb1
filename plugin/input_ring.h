// The input ring of one bus slot: a bounded queue of MIDI events that many
// threads fill (the owner's processEvents, every Send instance of its port,
// release and panic steps) and only the owner's audio thread empties.
// It lives in the bus, not in the instance, so a late writer never touches
// freed memory; a generation number tells writers whether the membership
// they looked up is still the one the slot has.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>

#include "vst2/aeffect.h"

namespace brinmesh {

class InputRing {
public:
    static constexpr uint32_t kCapacity = 256;

    // [any thread] Appends the first events that fit; the rest count as dropped.
    // Nothing is written when the ring has moved past `generation` (its
    // instance left the port or the bus). Returns the number appended.
    template <typename EventAt>
    uint32_t push(uint32_t count, uint32_t generation, EventAt&& eventAt) {
        return pushChecked(count, true, generation, eventAt);
    }

    // [owner's audio thread] The owner's own events, in whatever generation is current.
    template <typename EventAt>
    uint32_t pushOwn(uint32_t count, EventAt&& eventAt) {
        return pushChecked(count, false, 0, eventAt);
    }

    // [owner's audio thread] Takes every published event in order; events
    // written for an earlier generation are discarded. Returns the events taken.
    template <typename Take>
    uint32_t drain(Take&& take) {
        const uint32_t current = generation();
        uint32_t position = head.load(std::memory_order_relaxed);
        uint32_t taken = 0;
        for (;;) {
            const uint64_t stamp = stamps[position % kCapacity].load(std::memory_order_acquire);
            if (static_cast<uint32_t>(stamp) != position + 1) break;
            const vst2::VstMidiEvent& event = cells[position % kCapacity];
            if (static_cast<uint32_t>(stamp >> 32) == current) {
                take(event);
                ++taken;
            }
            ++position;
        }
        head.store(position, std::memory_order_release);
        return taken;
    }

    // [owner's audio thread] Empties the ring; returns the events thrown away.
    uint32_t discardAll() {
        return drain([](const vst2::VstMidiEvent&) {});
    }

    // [any thread]
    uint32_t generation() const {
        return static_cast<uint32_t>(reservation.load(std::memory_order_acquire) >> 32);
    }

    // [bus guard held] Ends the current membership: writers holding the old
    // generation are refused from now on, and what they already wrote is discarded.
    uint32_t retire() {
        uint64_t word = reservation.load(std::memory_order_relaxed);
        while (!reservation.compare_exchange_weak(word, word + (uint64_t{1} << 32),
                                                  std::memory_order_acq_rel, std::memory_order_relaxed)) {
        }
        return static_cast<uint32_t>(word >> 32) + 1;
    }

    // [any thread]
    uint64_t drops() const { return dropped.load(std::memory_order_relaxed); }
    // [bus guard held] A new instance takes the slot.
    void resetDrops() { dropped.store(0, std::memory_order_relaxed); }

private:
    template <typename EventAt>
    uint32_t pushChecked(uint32_t count, bool checkGeneration, uint32_t expected, EventAt& eventAt) {
        if (count == 0) return 0;
        uint64_t word = reservation.load(std::memory_order_acquire);
        uint32_t first = 0;
        uint32_t accepted = 0;
        uint32_t generationOfWrite = 0;
        for (;;) {
            generationOfWrite = static_cast<uint32_t>(word >> 32);
            if (checkGeneration && generationOfWrite != expected) return 0;
            first = static_cast<uint32_t>(word);
            const uint32_t used = first - head.load(std::memory_order_acquire);
            accepted = std::min(count, kCapacity - std::min(used, kCapacity));
            if (accepted == 0) break;
            const uint64_t claimed = (word & 0xFFFFFFFF00000000ull) | static_cast<uint32_t>(first + accepted);
            if (reservation.compare_exchange_weak(word, claimed, std::memory_order_acq_rel,
                                                  std::memory_order_acquire)) {
                break;
            }
        }
        for (uint32_t i = 0; i < accepted; ++i) {
            const uint32_t position = first + i;
            cells[position % kCapacity] = eventAt(i);
            stamps[position % kCapacity].store((uint64_t{generationOfWrite} << 32) | (position + 1),
                                               std::memory_order_release);
        }
        if (accepted < count) dropped.fetch_add(count - accepted, std::memory_order_relaxed);
        return accepted;
    }

    // Writers: generation in the high half, next free position in the low half.
    alignas(64) std::atomic<uint64_t> reservation{0};
    std::atomic<uint64_t> dropped{0};
    // Reader: the oldest position not yet taken.
    alignas(64) std::atomic<uint32_t> head{0};
    // Per cell: the generation it was written in and its position + 1, once published.
    alignas(64) std::atomic<uint64_t> stamps[kCapacity]{};
    vst2::VstMidiEvent cells[kCapacity]{};
};

}  // namespace brinmesh
