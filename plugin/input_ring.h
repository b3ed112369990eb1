// The input ring of one bus slot: a bounded queue of MIDI events that many
// threads fill (the owner's processEvents, every Send instance of its port,
// release and panic steps) and only the owner's audio thread empties.
// It lives in the bus, not in the instance, so a late writer never touches
// freed memory; a generation number tells writers whether the membership
// they looked up is still the one the slot has.
//
// A writer claims a run of cells with one compare-and-swap, copies its events
// in, and publishes the whole run with one release store of a run header in
// the run's first cell. The reader takes runs in order and clears each header
// it has taken, so a header it finds is always one of the current lap.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "vst2/aeffect.h"

namespace brinmesh {

class InputRing {
public:
    static constexpr uint32_t kCapacity = 256;

    // [any thread] Appends the first events that fit; the rest count as dropped.
    // Nothing is written when the ring has moved past `generation` (its
    // instance left the port or the bus). Returns the number appended.
    uint32_t push(const vst2::VstMidiEvent* events, uint32_t count, uint32_t generation, uint32_t stamp) {
        uint32_t first = 0;
        uint32_t writeGeneration = 0;
        const uint32_t accepted = reserve(count, true, generation, first, writeGeneration);
        const uint32_t start = first % kCapacity;
        const uint32_t beforeWrap = std::min(accepted, kCapacity - start);
        std::memcpy(&cells[start], events, beforeWrap * sizeof(vst2::VstMidiEvent));
        std::memcpy(&cells[0], events + beforeWrap, (accepted - beforeWrap) * sizeof(vst2::VstMidiEvent));
        publish(first, accepted, writeGeneration, stamp);
        return accepted;
    }

    // [owner's audio thread] Takes every published event in order, handed over
    // as contiguous runs (takeRun(events, count)); runs written for an earlier
    // generation are discarded. Returns the events taken.
    template <typename TakeRun>
    uint32_t drainRuns(TakeRun&& takeRun) {
        const uint32_t start = head.load(std::memory_order_relaxed);
        // An idle ring costs one load: nothing else is touched.
        if (static_cast<uint32_t>(headers[start % kCapacity].load(std::memory_order_acquire)) != start + 1) return 0;
        const uint32_t current = generation();
        uint32_t position = start;
        uint32_t taken = 0;
        for (;;) {
            const uint32_t cell = position % kCapacity;
            const uint64_t header = headers[cell].load(std::memory_order_acquire);
            if (static_cast<uint32_t>(header) != position + 1) break;
            const uint32_t length = runLengths[cell];
            if (static_cast<uint32_t>(header >> 32) == current) {
                takeRun(&cells[cell], length, runStamps[cell]);
                taken += length;
            }
            headers[cell].store(0, std::memory_order_relaxed);
            position += length;
        }
        head.store(position, std::memory_order_release);
        return taken;
    }

    // [owner's audio thread] As drainRuns, one event at a time.
    template <typename Take>
    uint32_t drain(Take&& take) {
        return drainRuns([&take](const vst2::VstMidiEvent* events, uint32_t count, uint32_t stamp) {
            for (uint32_t i = 0; i < count; ++i) take(events[i], stamp);
        });
    }

    // [owner's audio thread] Empties the ring; returns the events thrown away.
    uint32_t discardAll() {
        return drainRuns([](const vst2::VstMidiEvent*, uint32_t, uint32_t) {});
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
    // Claims up to `count` cells from `first` on; counts the rest as dropped.
    uint32_t reserve(uint32_t count, bool checkGeneration, uint32_t expected, uint32_t& first,
                     uint32_t& writeGeneration) {
        if (count == 0) return 0;
        uint64_t word = reservation.load(std::memory_order_acquire);
        uint32_t accepted = 0;
        for (;;) {
            writeGeneration = static_cast<uint32_t>(word >> 32);
            if (checkGeneration && writeGeneration != expected) return 0;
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
        if (accepted < count) dropped.fetch_add(count - accepted, std::memory_order_relaxed);
        return accepted;
    }

    // A run that crosses the end of the storage is published as two runs.
    void publish(uint32_t first, uint32_t count, uint32_t writeGeneration, uint32_t stamp) {
        while (count > 0) {
            const uint32_t cell = first % kCapacity;
            const uint32_t length = std::min(count, kCapacity - cell);
            runLengths[cell] = length;
            runStamps[cell] = stamp;
            headers[cell].store((uint64_t{writeGeneration} << 32) | (first + 1), std::memory_order_release);
            first += length;
            count -= length;
        }
    }

    // Writers: generation in the high half, next free position in the low half.
    alignas(64) std::atomic<uint64_t> reservation{0};
    std::atomic<uint64_t> dropped{0};
    // Reader: the oldest position not yet taken.
    alignas(64) std::atomic<uint32_t> head{0};
    // In a run's first cell, once published: its generation and its position + 1.
    alignas(64) std::atomic<uint64_t> headers[kCapacity]{};
    uint32_t runLengths[kCapacity]{};
    uint32_t runStamps[kCapacity]{};
    vst2::VstMidiEvent cells[kCapacity]{};
};

}  // namespace brinmesh
