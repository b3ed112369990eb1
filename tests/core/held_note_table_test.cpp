#include "plugin/held_note_table.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace brinmesh {
namespace {

using Result = HeldNoteTable::NoteOnResult;

std::vector<std::pair<int32_t, int32_t>> heldOf(const HeldNoteTable& table) {
    std::vector<std::pair<int32_t, int32_t>> held;
    table.forEachHeld([&](int32_t channel, int32_t note) { held.emplace_back(channel, note); });
    return held;
}

TEST(HeldNoteTable, HoldsEachChannelAndNoteOnce) {
    HeldNoteTable table;
    EXPECT_EQ(table.noteOn(0, 60, 100), Result::Held);
    EXPECT_EQ(table.noteOn(0, 60, 90), Result::AlreadyHeld);
    EXPECT_EQ(table.noteOn(1, 60, 90), Result::Held);
    EXPECT_EQ(table.count(), 2);
    EXPECT_TRUE(table.noteOff(0, 60));
    EXPECT_FALSE(table.noteOff(0, 60));
    EXPECT_FALSE(table.noteOff(5, 1));
    EXPECT_EQ(table.count(), 1);
}

TEST(HeldNoteTable, ReusesTheLowestFreeEntrySoReleasesFollowEntryOrder) {
    HeldNoteTable table;
    table.noteOn(0, 10, 1);
    table.noteOn(0, 11, 1);
    table.noteOn(0, 12, 1);
    table.noteOff(0, 10);
    table.noteOn(3, 99, 1);
    EXPECT_EQ(heldOf(table), (std::vector<std::pair<int32_t, int32_t>>{{3, 99}, {0, 11}, {0, 12}}));
}

TEST(HeldNoteTable, DropsNoteOnsWhenFullUntilOneIsReleased) {
    HeldNoteTable table;
    for (int32_t i = 0; i < HeldNoteTable::kCapacity; ++i) ASSERT_EQ(table.noteOn(i / 128, i % 128, 1), Result::Held);
    EXPECT_EQ(table.noteOn(5, 0, 1), Result::TableFull);
    table.noteOff(1, 0);
    EXPECT_EQ(table.noteOn(5, 0, 1), Result::Held);
    table.clear();
    EXPECT_EQ(table.count(), 0);
    EXPECT_TRUE(heldOf(table).empty());
}

}  // namespace
}  // namespace brinmesh
