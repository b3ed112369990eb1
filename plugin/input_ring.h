// The input ring of one bus slot: a bounded queue of MIDI events that many
// audio threads fill (every Send instance of its port, release and panic
// steps) and only the owner's audio thread empties. It lives in the bus, not
// in the instance, so a late writer never touches freed memory; a generation
// number tells writers whether the membership they looked up is still the one
// the slot has.
//
// Positions count the cells ever claimed and wrap modulo 2^32, a multiple of
// the capacity, so a position's cell stays position % kCapacity across the
// wrap. One 64-bit word holds the generation (high half) and the tail, the
// next position to claim (low half). `head` is the oldest position the reader
// is not done with: it only grows, and head <= tail <= head + kCapacity.
//
// Claim: a writer reads head, then the word, and claims a run of cells from
// the tail with one compare-and-swap, which fails if the generation moved, so
// a writer holding a retired generation claims nothing. A ring that looks full
// while head has moved since it was read is read again: a run that fits is
// never refused. What does not fit is counted as dropped and nothing waits.
// Publish: the writer copies its events in, writes the run's length and origin,
// then stores the run header in the run's first cell with release: the
// generation, a published mark and the run's position. A published header is
// never zero, whatever the position. A run crossing the end of storage is
// published as two runs with the same origin.
// Take: the reader reads the word (an idle ring, tail at head, costs it just
// that load), then takes published runs from head on in order, clears their headers and moves head past them. A run claimed but not
// yet published (its writer preempted mid-copy) stops head but not the reader:
// it looks at every later cell up to the tail it read, takes the runs it finds
// published and marks them taken ahead instead of clearing them. Head stays at
// the stalled run, so no writer reuses a cell that has not been read; when head
// gets there it steps over the taken-ahead runs and clears them. A stalled
// writer so delays its own run only; the cells after it stay held until it
// publishes, which can make the ring full sooner but never loses or reorders
// events. Each thread's events keep their order: a thread publishes a run
// before it claims its next, and the reader looks no further than a tail read
// with acquire after that claim, so every earlier run of the thread is seen
// published before its later one is reached.
// Every header is cleared before head passes it, so any mark between head and
// tail is one of the current lap.
// Generations: a run written for an earlier generation is discarded when its
// turn comes, so retiring a membership throws away what its writers left.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "plugin/run_origin.h"
#include "vst2/aeffect.h"

#if !defined(NDEBUG) || defined(BRINMESH_CHECK_THREAD_ROLES)
#include <cstdio>
#include <cstdlib>
#define BRINMESH_INPUT_RING_READER_CHECK 1
#else
#define BRINMESH_INPUT_RING_READER_CHECK 0
#endif

namespace brinmesh {

class InputRing {
public:
    // What a host rendering a sender 250 ms ahead of its receiver hands over
    // between two of the receiver's blocks: 47 blocks of 256 frames at 48 kHz,
    // 64 events each.
    static constexpr uint32_t kCapacity = 4096;

    constexpr InputRing() : InputRing(0) {}
    // Any start position behaves alike; tests start just short of the wrap.
    constexpr explicit InputRing(uint32_t startPosition) : reservation(startPosition), head(startPosition) {}

    // [any audio thread] Lock-free: it retries only when another writer claimed
    // cells first or the reader freed some meanwhile. Appends the first events
    // that fit and counts the rest as dropped; writes nothing when the ring's
    // generation is not `generation`. `origin` comes back with the events.
    // Returns the number appended.
    uint32_t push(const vst2::VstMidiEvent* events, uint32_t count, uint32_t generation, const RunOrigin& origin) {
        const Claim run = claim(count, generation);
        if (run.count > 0) publish(run, events, origin);
        return run.count;
    }

    // [owner's audio thread] Wait-free, bounded by the capacity. Hands over
    // every published run of the current generation as takeRun(events, count,
    // origin), in order for each writer thread; runs of earlier generations are
    // discarded. Returns the events taken.
    template <typename TakeRun>
    uint32_t drainRuns(TakeRun&& takeRun) {
#if BRINMESH_INPUT_RING_READER_CHECK
        const ReaderCheck check(readerInside);
#endif
        const uint32_t start = head.load(std::memory_order_relaxed);
        const uint64_t word = reservation.load(std::memory_order_acquire);
        const uint32_t tail = static_cast<uint32_t>(word);
        // An idle ring costs this one load of shared memory.
        if (tail == start) return 0;
        uint32_t current = static_cast<uint32_t>(word >> 32);
        uint32_t taken = 0;
        uint32_t position = start;
        for (;;) {
            const uint32_t cell = position % kCapacity;
            const uint64_t header = headers[cell].load(std::memory_order_acquire);
            if (static_cast<uint32_t>(header) == mark(kPublished, position)) {
                taken += deliver(header, cell, current, takeRun);
            } else if (static_cast<uint32_t>(header) != mark(kTakenAhead, position)) {
                break;
            }
            // Taken now or taken ahead before: its cells go back to the writers.
            headers[cell].store(0, std::memory_order_relaxed);
            position += runs[cell].length;
        }
        if (static_cast<int32_t>(tail - position) > 0) taken += takeAhead(position, tail, current, takeRun);
        head.store(position, std::memory_order_release);
        return taken;
    }

    // [owner's audio thread] Wait-free. As drainRuns, one take(event, origin) per event.
    template <typename Take>
    uint32_t drain(Take&& take) {
        return drainRuns([&take](const vst2::VstMidiEvent* events, uint32_t count, const RunOrigin& origin) {
            for (uint32_t i = 0; i < count; ++i) take(events[i], origin);
        });
    }

    // [owner's audio thread] Wait-free. Empties the ring of what is published;
    // returns the events of the current generation thrown away.
    uint32_t discardAll() {
        return drainRuns([](const vst2::VstMidiEvent*, uint32_t, const RunOrigin&) {});
    }

    // [any thread] Wait-free.
    uint32_t generation() const {
        return static_cast<uint32_t>(reservation.load(std::memory_order_acquire) >> 32);
    }

    // [bus guard held] Wait-free. Ends the current membership: writers holding
    // the old generation are refused from now on, and what they already wrote
    // is discarded. Returns the new generation.
    uint32_t retire() {
        const uint64_t before = reservation.fetch_add(uint64_t{1} << 32, std::memory_order_acq_rel);
        return static_cast<uint32_t>(before >> 32) + 1;
    }

    // [any thread] Wait-free.
    uint64_t drops() const { return dropped.load(std::memory_order_relaxed); }
    // [bus guard held] Wait-free. A new instance takes the slot.
    void resetDrops() { dropped.store(0, std::memory_order_relaxed); }

private:
    // Tests park a writer between its claim and its publish.
    friend struct InputRingTestAccess;

    struct Claim {
        uint32_t first = 0;
        uint32_t count = 0;
        uint32_t generation = 0;
    };
    struct Run {
        uint32_t length;
        RunOrigin origin;
    };

    // The low half of a header: the run's state and where it starts. The state
    // bit keeps a published header non-zero at every position, 2^32 - 1 too.
    static constexpr uint32_t kPublished = uint32_t{1} << 31;
    static constexpr uint32_t kTakenAhead = uint32_t{1} << 30;
    static constexpr uint32_t kPositionBits = kTakenAhead - 1;
    static constexpr uint32_t mark(uint32_t state, uint32_t position) { return state | (position & kPositionBits); }

    // Claims up to `count` cells and counts the rest as dropped; claims
    // nothing, and counts nothing, when the generation is not `generation`.
    Claim claim(uint32_t count, uint32_t generation) {
        if (count == 0) return {};
        // Head before the tail: head never passes the tail, so the tail read
        // later is at least this head and the space used cannot underflow.
        uint32_t seenHead = head.load(std::memory_order_acquire);
        uint64_t word = reservation.load(std::memory_order_acquire);
        for (;;) {
            if (static_cast<uint32_t>(word >> 32) != generation) return {};
            const uint32_t first = static_cast<uint32_t>(word);
            const uint32_t accepted = std::min(count, kCapacity - std::min(first - seenHead, kCapacity));
            if (accepted < count) {
                // Looks full; if the reader gave cells back since, look again.
                const uint32_t nowHead = head.load(std::memory_order_acquire);
                if (nowHead != seenHead) {
                    seenHead = nowHead;
                    word = reservation.load(std::memory_order_acquire);
                    continue;
                }
            }
            const uint64_t claimed = (word & ~uint64_t{0xFFFFFFFF}) | static_cast<uint32_t>(first + accepted);
            if (accepted == 0 || reservation.compare_exchange_weak(word, claimed, std::memory_order_acq_rel,
                                                                   std::memory_order_acquire)) {
                if (accepted < count) dropped.fetch_add(count - accepted, std::memory_order_relaxed);
                return {first, accepted, generation};
            }
        }
    }

    void publish(const Claim& run, const vst2::VstMidiEvent* events, const RunOrigin& origin) {
        uint32_t position = run.first;
        uint32_t left = run.count;
        while (left > 0) {
            const uint32_t cell = position % kCapacity;
            const uint32_t length = std::min(left, kCapacity - cell);
            std::memcpy(&cells[cell], events, length * sizeof(vst2::VstMidiEvent));
            runs[cell] = Run{length, origin};
            headers[cell].store((uint64_t{run.generation} << 32) | mark(kPublished, position),
                                std::memory_order_release);
            events += length;
            position += length;
            left -= length;
        }
    }

    template <typename TakeRun>
    uint32_t deliver(uint64_t header, uint32_t cell, uint32_t& current, TakeRun& takeRun) {
        const uint32_t written = static_cast<uint32_t>(header >> 32);
        // A retire since the drain began makes a newer run the current one.
        if (written != current) current = generation();
        if (written != current) return 0;
        const Run& run = runs[cell];
        takeRun(&cells[cell], run.length, run.origin);
        return run.length;
    }

    // Takes the runs published from the stalled run at `position` up to `tail`.
    template <typename TakeRun>
    uint32_t takeAhead(uint32_t position, uint32_t tail, uint32_t& current, TakeRun& takeRun) {
        uint32_t taken = 0;
        while (static_cast<int32_t>(tail - position) > 0) {
            const uint32_t cell = position % kCapacity;
            const uint64_t header = headers[cell].load(std::memory_order_acquire);
            if (static_cast<uint32_t>(header) == mark(kPublished, position)) {
                taken += deliver(header, cell, current, takeRun);
                headers[cell].store(mark(kTakenAhead, position), std::memory_order_relaxed);
            } else if (static_cast<uint32_t>(header) != mark(kTakenAhead, position)) {
                // Inside or at the start of a run still being written.
                ++position;
                continue;
            }
            position += runs[cell].length;
        }
        return taken;
    }

#if BRINMESH_INPUT_RING_READER_CHECK
    // Two threads draining one ring would take runs twice and move head back.
    class ReaderCheck {
    public:
        explicit ReaderCheck(std::atomic<bool>& inside) : inside(inside) {
            if (inside.exchange(true, std::memory_order_acquire)) {
                std::fputs("brinmesh: two threads drain one input ring at once\n", stderr);
                std::abort();
            }
        }
        ~ReaderCheck() { inside.store(false, std::memory_order_release); }
        ReaderCheck(const ReaderCheck&) = delete;
        ReaderCheck& operator=(const ReaderCheck&) = delete;

    private:
        std::atomic<bool>& inside;
    };
#endif

    // Writers: generation in the high half, next position to claim in the low half.
    alignas(64) std::atomic<uint64_t> reservation;
    std::atomic<uint64_t> dropped{0};
    // Reader: the oldest position not yet done with.
    alignas(64) std::atomic<uint32_t> head;
#if BRINMESH_INPUT_RING_READER_CHECK
    std::atomic<bool> readerInside{false};
#endif
    // In a run's first cell: zero, or the run's generation and a mark().
    alignas(64) std::atomic<uint64_t> headers[kCapacity]{};
    Run runs[kCapacity]{};
    vst2::VstMidiEvent cells[kCapacity]{};
};

}  // namespace brinmesh

#undef BRINMESH_INPUT_RING_READER_CHECK
