#include "plugin/held_note_table.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace brinmesh {
namespace {

using Result = HeldNoteTable::NoteOnResult;
using Held = std::tuple<int32_t, int32_t, bool>;

std::vector<Held> heldOf(const HeldNoteTable& table) {
    std::vector<Held> held;
    table.forEachHeld([&](int32_t channel, int32_t note, bool heard) { held.emplace_back(channel, note, heard); });
    return held;
}

TEST(HeldNoteTable, HoldsEachChannelAndNoteOnce) {
    HeldNoteTable table;
    bool heard = false;
    EXPECT_EQ(table.noteOn(0, 60, 100, true), Result::Held);
    EXPECT_EQ(table.noteOn(0, 60, 90, true), Result::AlreadyHeld);
    EXPECT_EQ(table.noteOn(1, 60, 90, false), Result::Held);
    EXPECT_EQ(table.count(), 2);
    EXPECT_TRUE(table.noteOff(1, 60, heard));
    EXPECT_FALSE(heard) << "the note-on never reached the own host";
    EXPECT_TRUE(table.noteOff(0, 60, heard));
    EXPECT_TRUE(heard);
    EXPECT_FALSE(table.noteOff(0, 60, heard));
    EXPECT_FALSE(table.noteOff(5, 1, heard));
    EXPECT_EQ(table.count(), 0);
}

TEST(HeldNoteTable, ReusesTheLowestFreeEntrySoReleasesFollowEntryOrder) {
    HeldNoteTable table;
    bool heard = false;
    table.noteOn(0, 10, 1, true);
    table.noteOn(0, 11, 1, true);
    table.noteOn(0, 12, 1, false);
    table.noteOff(0, 10, heard);
    table.noteOn(3, 99, 1, true);
    EXPECT_EQ(heldOf(table), (std::vector<Held>{{3, 99, true}, {0, 11, true}, {0, 12, false}}));
}

TEST(HeldNoteTable, DropsNoteOnsWhenFullUntilOneIsReleased) {
    HeldNoteTable table;
    bool heard = false;
    for (int32_t i = 0; i < HeldNoteTable::kCapacity; ++i) {
        ASSERT_EQ(table.noteOn(i / 128, i % 128, 1, true), Result::Held);
    }
    EXPECT_EQ(table.noteOn(5, 0, 1, true), Result::TableFull);
    table.noteOff(1, 0, heard);
    EXPECT_EQ(table.noteOn(5, 0, 1, true), Result::Held);
    table.clear();
    EXPECT_EQ(table.count(), 0);
    EXPECT_TRUE(heldOf(table).empty());
}

}  // namespace
}  // namespace brinmesh
