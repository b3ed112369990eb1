/*
 * Checks ReceiverMap as a set of slots, each with a reference. Iteration runs in ascending slot
 * order whatever the order of inserts, and remove reports whether the slot was present. An insert
 * past 64 entries is refused and leaves the map unchanged.
 */
#include "plugin/receiver_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace brinmesh {
namespace {

std::vector<int32_t> slotsOf(const ReceiverMap<int>& map) {
    std::vector<int32_t> slots;
    for (const auto& entry : map) slots.push_back(entry.slot);
    return slots;
}

TEST(ReceiverMap, KeepsSlotsAscendingWhateverTheOrderOfJoining) {
    ReceiverMap<int> map;
    for (int32_t slot : {9, 4, 63, 1, 17}) ASSERT_TRUE(map.insert(slot, slot * 10));
    EXPECT_EQ(slotsOf(map), (std::vector<int32_t>{1, 4, 9, 17, 63}));
    for (const auto& entry : map) EXPECT_EQ(entry.reference, entry.slot * 10);
}

TEST(ReceiverMap, RemovesOnlyThePresentSlot) {
    ReceiverMap<int> map;
    for (int32_t slot : {2, 5, 8}) map.insert(slot, 0);
    // Slot 6 lies between present slots, while 1 and 9 lie past either end. All three must report
    // absent and change nothing.
    EXPECT_FALSE(map.remove(6));
    EXPECT_FALSE(map.remove(1));
    EXPECT_FALSE(map.remove(9));
    EXPECT_TRUE(map.remove(5));
    EXPECT_EQ(slotsOf(map), (std::vector<int32_t>{2, 8}));
    EXPECT_TRUE(map.remove(2));
    EXPECT_TRUE(map.remove(8));
    EXPECT_EQ(map.count(), 0);
}

TEST(ReceiverMap, RefusesTheSixtyFifthEntryAndChangesNothing) {
    ReceiverMap<int> map;
    // Inserting from 64 down to 1 puts each new slot in front of every slot already held, filling
    // all 64 places.
    for (int32_t slot = 64; slot >= 1; --slot) ASSERT_TRUE(map.insert(slot, 0));
    EXPECT_FALSE(map.insert(65, 0));
    EXPECT_EQ(map.count(), 64);
    EXPECT_EQ(map.begin()->slot, 1);
    // The first and last entries show that the refused insert of slot 65 left both ends in place.
    EXPECT_EQ((map.end() - 1)->slot, 64);
}

}  // namespace
}  // namespace brinmesh
