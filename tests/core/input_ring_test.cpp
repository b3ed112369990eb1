#include "plugin/input_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace brinmesh {

// A writer parked between its claim and its publish, as a preempted one is.
struct InputRingTestAccess {
    using Claim = InputRing::Claim;
    static Claim claim(InputRing& ring, uint32_t count, uint32_t generation) { return ring.claim(count, generation); }
    static void publish(InputRing& ring, const Claim& claim, const vst2::VstMidiEvent* events, uint32_t stamp) {
        ring.publish(claim, events, RunOrigin{.cycle = stamp});
    }
};

namespace {

using Access = InputRingTestAccess;

struct Taken {
    int32_t tag;
    uint32_t stamp;
    bool operator==(const Taken&) const = default;
};

void PrintTo(const Taken& taken, std::ostream* out) { *out << taken.tag << "@" << taken.stamp; }

vst2::VstMidiEvent tagged(int32_t tag) {
    vst2::VstMidiEvent event{};
    event.type = vst2::kVstMidiType;
    event.noteLength = tag;
    return event;
}

std::vector<vst2::VstMidiEvent> taggedRun(int32_t first, uint32_t count) {
    std::vector<vst2::VstMidiEvent> events;
    for (uint32_t i = 0; i < count; ++i) events.push_back(tagged(first + static_cast<int32_t>(i)));
    return events;
}

// What the events of a run pushed with taggedRun(first, count) and `stamp` look like once taken.
std::vector<Taken> expected(int32_t first, uint32_t count, uint32_t stamp) {
    std::vector<Taken> taken;
    for (uint32_t i = 0; i < count; ++i) taken.push_back({first + static_cast<int32_t>(i), stamp});
    return taken;
}

std::vector<Taken> operator+(std::vector<Taken> left, const std::vector<Taken>& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

uint32_t pushTags(InputRing& ring, int32_t first, uint32_t count, uint32_t generation, uint32_t stamp = 0) {
    return ring.push(taggedRun(first, count).data(), count, generation, RunOrigin{.cycle = stamp});
}

// A drain that handed over an empty run, or more than the ring holds, would
// never end on a broken ring: stop it there.
std::vector<Taken> drainAll(InputRing& ring) {
    std::vector<Taken> taken;
    const uint32_t count = ring.drainRuns([&](const vst2::VstMidiEvent* events, uint32_t length, const RunOrigin& origin) {
        if (length == 0 || taken.size() + length > InputRing::kCapacity) throw std::logic_error("runaway drain");
        for (uint32_t i = 0; i < length; ++i) taken.push_back({events[i].noteLength, origin.cycle});
    });
    EXPECT_EQ(count, taken.size());
    return taken;
}

TEST(InputRing, KeepsOrderAndStampsAcrossLapsAndDropsWhatDoesNotFit) {
    auto ring = std::make_unique<InputRing>();
    int32_t next = 0;
    for (uint32_t lap = 0; lap < 10; ++lap) {
        ASSERT_EQ(pushTags(*ring, next, 150, 0, lap), 150u);
        ASSERT_EQ(pushTags(*ring, next + 150, 50, 0, lap + 100), 50u);
        ASSERT_EQ(drainAll(*ring), expected(next, 150, lap) + expected(next + 150, 50, lap + 100));
        next += 200;
    }
    EXPECT_EQ(pushTags(*ring, 0, InputRing::kCapacity + 44, 0, 7), InputRing::kCapacity);
    EXPECT_EQ(pushTags(*ring, 0, 5, 0), 0u);
    EXPECT_EQ(ring->drops(), 49u);
    EXPECT_EQ(drainAll(*ring), expected(0, InputRing::kCapacity, 7));
    EXPECT_EQ(ring->drops(), 49u);
    EXPECT_TRUE(drainAll(*ring).empty());
}

// Positions wrap at 2^32. Each case starts its ring so that, some laps in, a
// run begins at position 2^32 - 1 and the reader waits idle there.
TEST(InputRing, RunsArriveWholeAndInOrderAcrossTheWrapOfPositions) {
    struct Case {
        uint32_t runLength;
        uint32_t runsPerDrain;
    };
    for (const Case& c : {Case{1, 1}, Case{1, 3}, Case{255, 1}, Case{256, 1}, Case{InputRing::kCapacity - 1, 1}, Case{InputRing::kCapacity, 1}}) {
        SCOPED_TRACE(testing::Message() << c.runsPerDrain << " runs of " << c.runLength << " a drain");
        const uint32_t perDrain = c.runLength * c.runsPerDrain;
        const uint32_t drainsBeforeWrap = 3 * InputRing::kCapacity / perDrain + 1;
        auto ring = std::make_unique<InputRing>(uint32_t(0) - 1 - drainsBeforeWrap * perDrain);
        int32_t next = 0;
        uint32_t stamp = 0;
        for (uint32_t drain = 0; drain < 2 * drainsBeforeWrap; ++drain) {
            std::vector<Taken> sent;
            for (uint32_t run = 0; run < c.runsPerDrain; ++run, ++stamp) {
                ASSERT_EQ(pushTags(*ring, next, c.runLength, 0, stamp), c.runLength);
                sent = sent + expected(next, c.runLength, stamp);
                next += static_cast<int32_t>(c.runLength);
            }
            std::vector<Taken> taken;
            ASSERT_NO_THROW(taken = drainAll(*ring)) << "drain " << drain;
            ASSERT_EQ(taken, sent) << "drain " << drain;
            ASSERT_NO_THROW(taken = drainAll(*ring)) << "drain " << drain;
            ASSERT_TRUE(taken.empty()) << "drain " << drain;
        }
        EXPECT_EQ(ring->drops(), 0u);
    }
}

TEST(InputRing, RefusesWritersOfARetiredGenerationAndDiscardsWhatTheyLeft) {
    auto ring = std::make_unique<InputRing>();
    const uint32_t old = ring->generation();
    pushTags(*ring, 1, 3, old);
    const auto parked = Access::claim(*ring, 2, old);
    ASSERT_EQ(parked.count, 2u);
    const uint32_t current = ring->retire();
    EXPECT_NE(current, old);
    EXPECT_EQ(ring->generation(), current);
    EXPECT_EQ(pushTags(*ring, 10, 3, old), 0u);
    EXPECT_EQ(ring->drops(), 0u) << "a refused stale writer is not a full ring";
    pushTags(*ring, 20, 2, current, 5);
    EXPECT_EQ(drainAll(*ring), expected(20, 2, 5));
    Access::publish(*ring, parked, taggedRun(30, 2).data(), 6);
    EXPECT_TRUE(drainAll(*ring).empty());

    pushTags(*ring, 40, 4, current);
    const uint32_t next = ring->retire();
    pushTags(*ring, 50, 1, next);
    EXPECT_EQ(ring->discardAll(), 1u) << "only the current generation's events count as thrown away";
    EXPECT_TRUE(drainAll(*ring).empty());
    EXPECT_EQ(pushTags(*ring, 60, InputRing::kCapacity, next), InputRing::kCapacity);
    EXPECT_EQ(ring->discardAll(), InputRing::kCapacity);

    // The membership changes while the owner drains: the new members' events stay.
    pushTags(*ring, 70, 1, next);
    std::vector<Taken> taken;
    ring->drain([&](const vst2::VstMidiEvent& event, const RunOrigin& origin) {
        taken.push_back({event.noteLength, origin.cycle});
        if (taken.size() == 1) pushTags(*ring, 80, 1, ring->retire(), 8);
    });
    taken = taken + drainAll(*ring);
    EXPECT_EQ(taken, expected(70, 1, 0) + expected(80, 1, 8));
}

// Writer A claims and stalls; the runs published after its claim are taken at
// once, A's own run when it publishes; nothing twice, and every cell comes
// back. Some starts put A's run across the end of storage or the wrap.
TEST(InputRing, AStalledWriterDelaysOnlyItsOwnRun) {
    for (const uint32_t start : {uint32_t{0}, uint32_t{254}, uint32_t(0) - 2}) {
        SCOPED_TRACE(testing::Message() << "start " << start);
        auto ring = std::make_unique<InputRing>(start);
        const auto stalledA = Access::claim(*ring, 3, 0);
        ASSERT_EQ(stalledA.count, 3u);
        ASSERT_EQ(pushTags(*ring, 10, 5, 0, 1), 5u);
        EXPECT_EQ(drainAll(*ring), expected(10, 5, 1));
        EXPECT_TRUE(drainAll(*ring).empty());

        // A second stall behind the first, and runs around it.
        const auto stalledC = Access::claim(*ring, 2, 0);
        ASSERT_EQ(pushTags(*ring, 20, 4, 0, 2), 4u);
        EXPECT_EQ(drainAll(*ring), expected(20, 4, 2));
        Access::publish(*ring, stalledC, taggedRun(30, 2).data(), 3);
        EXPECT_EQ(drainAll(*ring), expected(30, 2, 3)) << "A still stalls the head, not C's run";

        // The taken cells stay held until A publishes: no writer may reuse them.
        const uint32_t room = InputRing::kCapacity - 3 - 5 - 2 - 4;
        EXPECT_EQ(pushTags(*ring, 100, InputRing::kCapacity, 0, 4), room);
        EXPECT_EQ(drainAll(*ring), expected(100, room, 4));

        Access::publish(*ring, stalledA, taggedRun(0, 3).data(), 0);
        EXPECT_EQ(drainAll(*ring), expected(0, 3, 0));
        EXPECT_TRUE(drainAll(*ring).empty());
        EXPECT_EQ(pushTags(*ring, 500, InputRing::kCapacity, 0, 5), InputRing::kCapacity);
        EXPECT_EQ(drainAll(*ring), expected(500, InputRing::kCapacity, 5));
        EXPECT_EQ(ring->drops(), InputRing::kCapacity - room);
    }
}

// Producers push in rounds: each pushes one run, and the next round opens
// once the consumer has taken them all. A writer preempted between claim and
// publish holds back the cells after it, so even then the ring holds at most
// two rounds' runs: it cannot be full, and a single drop is a push wrongly
// refused.
TEST(InputRing, NeverDropsWhenTheRingCannotBeFull) {
    auto ring = std::make_unique<InputRing>();
    constexpr uint32_t kProducers = 4;
    constexpr uint32_t kRun = 4;
    constexpr uint32_t kRounds = 30000;
    std::atomic<uint32_t> open{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> producers;
    for (uint32_t p = 0; p < kProducers; ++p) {
        producers.emplace_back([&] {
            const std::vector<vst2::VstMidiEvent> run = taggedRun(0, kRun);
            for (uint32_t round = 0; round < kRounds; ++round) {
                while (open.load(std::memory_order_acquire) < round) {
                    if (stop.load(std::memory_order_relaxed)) return;
                    std::this_thread::yield();
                }
                ring->push(run.data(), kRun, 0, RunOrigin{.cycle = round});
            }
        });
    }
    uint64_t taken = 0;
    for (uint32_t round = 0; round < kRounds && ring->drops() == 0; ++round) {
        open.store(round, std::memory_order_release);
        while (taken < uint64_t{round + 1} * kProducers * kRun && ring->drops() == 0) {
            const uint32_t now = ring->drain([](const vst2::VstMidiEvent&, const RunOrigin&) {});
            if (now == 0) std::this_thread::yield();
            taken += now;
        }
    }
    stop.store(true);
    for (auto& producer : producers) producer.join();
    EXPECT_EQ(ring->drops(), 0u);
    EXPECT_EQ(taken, uint64_t{kRounds} * kProducers * kRun);
}

// Several producers at once, one consumer: each producer's events arrive in
// its order with their run's stamp, none twice, and every event is either
// taken or counted as dropped.
TEST(InputRing, ManyProducersOneConsumerLoseNothingUnaccounted) {
    auto ring = std::make_unique<InputRing>();
    constexpr int kProducers = 4;
    constexpr int32_t kPerProducer = 20000;
    constexpr uint32_t kRun = 4;
    std::atomic<int> running{kProducers};
    std::vector<std::vector<int32_t>> accepted(kProducers);
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int32_t i = 0; i < kPerProducer; i += kRun) {
                const int32_t first = p * kPerProducer + i;
                const uint32_t appended = pushTags(*ring, first, kRun, 0, static_cast<uint32_t>(first));
                for (uint32_t k = 0; k < appended; ++k) accepted[p].push_back(first + static_cast<int32_t>(k));
            }
            running.fetch_sub(1);
        });
    }
    std::vector<std::vector<int32_t>> seen(kProducers);
    uint64_t taken = 0;
    uint64_t wrongStamps = 0;
    const auto take = [&](const vst2::VstMidiEvent& event, const RunOrigin& origin) {
        seen[event.noteLength / kPerProducer].push_back(event.noteLength);
        const int64_t inRun = int64_t{event.noteLength} - origin.cycle;
        if (inRun < 0 || inRun >= kRun) ++wrongStamps;
        ++taken;
    };
    while (running.load() > 0) ring->drain(take);
    for (auto& producer : producers) producer.join();
    ring->drain(take);
    for (int p = 0; p < kProducers; ++p) EXPECT_EQ(seen[p], accepted[p]) << "producer " << p;
    EXPECT_EQ(wrongStamps, 0u);
    EXPECT_EQ(taken + ring->drops(), static_cast<uint64_t>(kProducers) * kPerProducer);
}

#if !defined(NDEBUG) || defined(BRINMESH_CHECK_THREAD_ROLES)
TEST(InputRingDeathTest, TwoReadersAtOnceStopTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto ring = std::make_unique<InputRing>();
    pushTags(*ring, 1, 1, 0);
    EXPECT_DEATH(ring->drain([&](const vst2::VstMidiEvent&, const RunOrigin&) { ring->discardAll(); }),
                 "two threads drain one input ring");
}
#endif

}  // namespace
}  // namespace brinmesh
