// The receivers of a port as the audio threads read them: ascending by slot
// whatever the order of joining, each with the generation it joined with.
#include "plugin/receiver_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace brinmesh {
namespace {

std::vector<int32_t> slotsOf(const ReceiverList& list) {
    ReceiverTarget targets[ReceiverList::kCapacity];
    const int32_t count = list.read(targets);
    std::vector<int32_t> slots;
    for (int32_t i = 0; i < count; ++i) slots.push_back(targets[i].slot);
    return slots;
}

TEST(ReceiverList, ListsSlotsAscendingWhateverTheOrderOfJoiningAndForgetsThoseThatLeft) {
    auto list = std::make_unique<ReceiverList>();
    for (int32_t slot : {9, 64, 4, 1, 7}) list->join(slot, static_cast<uint32_t>(slot) * 10);
    EXPECT_EQ(slotsOf(*list), (std::vector<int32_t>{1, 4, 7, 9, 64}));
    list->leave(7);
    list->leave(1);
    EXPECT_EQ(slotsOf(*list), (std::vector<int32_t>{4, 9, 64}));
    ReceiverTarget targets[ReceiverList::kCapacity];
    ASSERT_EQ(list->read(targets), 3);
    EXPECT_EQ(targets[2].slot, 64);
    EXPECT_EQ(targets[2].generation, 640u);
}

}  // namespace
}  // namespace brinmesh
