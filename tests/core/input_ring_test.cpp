#include "plugin/input_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace brinmesh {
namespace {

vst2::VstMidiEvent tagged(int32_t tag) {
    vst2::VstMidiEvent event{};
    event.type = vst2::kVstMidiType;
    event.noteLength = tag;
    return event;
}

std::vector<int32_t> drainTags(InputRing& ring) {
    std::vector<int32_t> tags;
    ring.drain([&](const vst2::VstMidiEvent& event, uint32_t) { tags.push_back(event.noteLength); });
    return tags;
}

uint32_t pushTags(InputRing& ring, int32_t first, uint32_t count, uint32_t generation) {
    std::vector<vst2::VstMidiEvent> events;
    for (uint32_t i = 0; i < count; ++i) events.push_back(tagged(first + static_cast<int32_t>(i)));
    return ring.push(events.data(), count, generation, 0);
}

TEST(InputRing, KeepsOrderAcrossManyLapsAndDropsWhatDoesNotFit) {
    auto ring = std::make_unique<InputRing>();
    int32_t next = 0;
    for (int lap = 0; lap < 10; ++lap) {
        ASSERT_EQ(pushTags(*ring, next, 200, 0), 200u);
        const std::vector<int32_t> tags = drainTags(*ring);
        ASSERT_EQ(tags.size(), 200u);
        for (size_t i = 0; i < tags.size(); ++i) ASSERT_EQ(tags[i], next + static_cast<int32_t>(i));
        next += 200;
    }
    EXPECT_EQ(pushTags(*ring, 0, 300, 0), InputRing::kCapacity);
    EXPECT_EQ(pushTags(*ring, 0, 5, 0), 0u);
    EXPECT_EQ(ring->drops(), 49u);
    EXPECT_EQ(drainTags(*ring).size(), InputRing::kCapacity);
}

TEST(InputRing, RefusesWritersOfARetiredGenerationAndDiscardsWhatTheyLeft) {
    auto ring = std::make_unique<InputRing>();
    const uint32_t old = ring->generation();
    pushTags(*ring, 1, 3, old);
    const uint32_t current = ring->retire();
    EXPECT_NE(current, old);
    EXPECT_EQ(pushTags(*ring, 10, 3, old), 0u);
    EXPECT_EQ(ring->drops(), 0u) << "a refused stale writer is not a full ring";
    pushTags(*ring, 20, 2, current);
    EXPECT_EQ(drainTags(*ring), (std::vector<int32_t>{20, 21}));
}

// Several producers at once, one consumer: each producer's events arrive in
// its order, none twice, and every event is either taken or counted as dropped.
TEST(InputRing, ManyProducersOneConsumerLoseNothingUnaccounted) {
    auto ring = std::make_unique<InputRing>();
    constexpr int kProducers = 4;
    constexpr int32_t kPerProducer = 20000;
    std::atomic<int> running{kProducers};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int32_t i = 0; i < kPerProducer; i += 4) {
                const vst2::VstMidiEvent run[4] = {tagged(p * kPerProducer + i), tagged(p * kPerProducer + i + 1),
                                                   tagged(p * kPerProducer + i + 2), tagged(p * kPerProducer + i + 3)};
                ring->push(run, 4, 0, 0);
            }
            running.fetch_sub(1);
        });
    }
    std::vector<int32_t> lastSeen(kProducers, -1);
    uint64_t taken = 0;
    bool ordered = true;
    const auto take = [&](const vst2::VstMidiEvent& event, uint32_t) {
        const int producer = event.noteLength / kPerProducer;
        const int32_t index = event.noteLength % kPerProducer;
        ordered = ordered && index > lastSeen[producer];
        lastSeen[producer] = index;
        ++taken;
    };
    while (running.load() > 0) ring->drain(take);
    ring->drain(take);
    for (auto& producer : producers) producer.join();
    ring->drain(take);
    EXPECT_TRUE(ordered);
    EXPECT_EQ(taken + ring->drops(), static_cast<uint64_t>(kProducers) * kPerProducer);
}

}  // namespace
}  // namespace brinmesh
