// How far ahead of real time our host renders a track: in bursts that top its
// lead up once the lead is down to the block being played, never behind real
// time, and with varying leads only as far as asked.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "host/render_ahead.h"

namespace {

using namespace brinmesh::host;

struct Burst {
    int64_t cycle;
    int64_t blocks;

    bool operator==(const Burst&) const = default;
};

// The host cycles in which the track plays, and how many blocks it plays in each.
std::vector<Burst> bursts(const RenderAhead& schedule, int64_t cycles, std::mt19937& random) {
    std::vector<Burst> played;
    int64_t next = 0;
    for (int64_t cycle = 0; cycle < cycles; ++cycle) {
        const int64_t until = schedule.playUntil(cycle, next, random);
        if (until > next) played.push_back({cycle, until - next});
        next = until;
    }
    return played;
}

TEST(RenderAhead, TopsTheLeadUpOnceItIsDownToTheBlockPlayed) {
    const struct {
        int32_t lead;
        std::vector<Burst> expected;
    } cases[] = {
        {0, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}}},
        {1, {{0, 2}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}}},
        {4, {{0, 5}, {4, 4}, {8, 4}}},
    };
    for (const auto& c : cases) {
        std::mt19937 random(1);
        EXPECT_EQ(bursts(RenderAhead(c.lead, false), 10, random), c.expected) << c.lead;
    }
}

TEST(RenderAhead, VaryingLeadsStayWithinTheLeadAndNeverFallBehind) {
    constexpr int32_t kLead = 8;
    std::mt19937 random(5);
    const RenderAhead schedule(kLead, true);
    std::set<int64_t> leads;
    int64_t next = 0;
    for (int64_t cycle = 0; cycle < 2000; ++cycle) {
        const int64_t until = schedule.playUntil(cycle, next, random);
        ASSERT_GE(until, next);
        ASSERT_GT(until, cycle) << "real time needs block " << cycle;
        ASSERT_LE(until, cycle + 1 + kLead);
        if (until > next) {
            ASSERT_LE(next, cycle + 1) << "a burst before the lead was used up";
            leads.insert(until - cycle - 1);
        }
        next = until;
    }
    EXPECT_EQ(leads.size(), size_t{kLead});
}

}  // namespace
