/*
 * Checks `HeldNoteTable`, which holds each channel and note pair once for one or more sources.
 * `noteOn` answers Held, AlreadyHeld or TableFull. `noteOff` returns true only when the last
 * holder lets go, and it reports through `heard` what the note-on said of the own host. Releases
 * by sender mask, by the own track or of everything report the notes each one frees, in entry
 * order.
 */
#include "plugin/held_note_table.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace brinmesh {
namespace {

using Result = HeldNoteTable::NoteOnResult;
using Held = std::tuple<int32_t, int32_t, bool>;

// Two sender sources besides `kOwnTrack`, distinct from each other.
constexpr NoteSource kSenderA = 3;
constexpr NoteSource kSenderB = 64;

// Frees everything, telling what was held in entry order.
std::vector<Held> releaseAll(HeldNoteTable& table) {
    std::vector<Held> held;
    table.releaseAll([&](int32_t channel, int32_t note, bool heard) { held.emplace_back(channel, note, heard); });
    return held;
}

TEST(HeldNoteTable, HoldsEachChannelAndNoteOnce) {
    HeldNoteTable table;
    bool heard = false;
    // The same channel and note answers AlreadyHeld even with a new velocity. Another channel
    // takes a separate entry.
    EXPECT_EQ(table.noteOn(0, 60, 100, kOwnTrack, true), Result::Held);
    EXPECT_EQ(table.noteOn(0, 60, 90, kOwnTrack, true), Result::AlreadyHeld);
    EXPECT_EQ(table.noteOn(1, 60, 90, kOwnTrack, false), Result::Held);
    EXPECT_EQ(table.count(), 2);
    // `heard` gives back the flag of the note-on that took the note: false for channel 1, and true
    // for channel 0 at the next call.
    EXPECT_TRUE(table.noteOff(1, 60, kOwnTrack, heard));
    EXPECT_FALSE(heard) << "the note-on never reached the own host";
    EXPECT_TRUE(table.noteOff(0, 60, kOwnTrack, heard));
    EXPECT_TRUE(heard);
    // A pair that was already freed, or never held, gives false.
    EXPECT_FALSE(table.noteOff(0, 60, kOwnTrack, heard));
    EXPECT_FALSE(table.noteOff(5, 1, kOwnTrack, heard));
    EXPECT_EQ(table.count(), 0);
}

// A pair held by A and B is freed only by the last of its holders. Sources that never held it, or
// already let go, change nothing.
TEST(HeldNoteTable, ANoteHeldForTwoSourcesEndsWithTheLastAndOnlyItsHoldersEndIt) {
    HeldNoteTable table;
    bool heard = false;
    EXPECT_EQ(table.noteOn(0, 60, 100, kSenderA, true), Result::Held);
    EXPECT_EQ(table.noteOn(0, 60, 100, kSenderB, true), Result::AlreadyHeld);
    EXPECT_FALSE(table.noteOff(0, 60, kOwnTrack, heard)) << "the own track never held it";
    EXPECT_FALSE(table.noteOff(0, 60, kSenderA, heard)) << "sender B still holds it";
    EXPECT_FALSE(table.noteOff(0, 60, kSenderA, heard)) << "sender A let go already";
    EXPECT_TRUE(table.noteOff(0, 60, kSenderB, heard));
    EXPECT_EQ(table.count(), 0);
}

TEST(HeldNoteTable, ReleasesOfOneSourceFreeOnlyWhatNoOtherSourceHolds) {
    HeldNoteTable table;
    table.noteOn(0, 10, 1, kSenderA, true);
    table.noteOn(0, 11, 1, kSenderB, true);
    table.noteOn(0, 12, 1, kOwnTrack, true);
    table.noteOn(0, 12, 1, kSenderA, true);
    table.noteOn(0, 13, 1, kOwnTrack, true);
    std::vector<Held> freed;
    const auto collect = [&](int32_t channel, int32_t note, bool heard) { freed.emplace_back(channel, note, heard); };
    // A's mask frees note 10 only. Note 12 stays held for the own track, and note 11 belongs to B
    // alone.
    table.releaseSenders(senderBit(kSenderA), collect);
    EXPECT_EQ(freed, (std::vector<Held>{{0, 10, true}})) << "note 12 is the own track's too";
    freed.clear();
    table.releaseOwnTrack(collect);
    EXPECT_EQ(freed, (std::vector<Held>{{0, 12, true}, {0, 13, true}}));
    EXPECT_EQ(releaseAll(table), (std::vector<Held>{{0, 11, true}}));
}

TEST(HeldNoteTable, TheOwnHostLetsGoOfWhatItHeardWhileTheNotesStayHeld) {
    HeldNoteTable table;
    table.noteOn(0, 10, 1, kOwnTrack, true);
    table.noteOn(0, 11, 1, kOwnTrack, false);
    std::vector<int32_t> letGo;
    // Only note 10 is reported, since the own host never heard note 11.
    table.ownHostLetsGo([&](int32_t, int32_t note) { letGo.push_back(note); });
    EXPECT_EQ(letGo, (std::vector<int32_t>{10}));
    // Starting `heard` at true shows that `noteOff` wrote false into it: the note stayed held, but
    // the own host had already let go of it.
    bool heard = true;
    EXPECT_TRUE(table.noteOff(0, 10, kOwnTrack, heard));
    EXPECT_FALSE(heard) << "its note-off goes to the receivers only";
}

TEST(HeldNoteTable, ForgettingAChannelForgetsItForEverySourceAndNoOtherChannel) {
    HeldNoteTable table;
    bool heard = false;
    table.noteOn(2, 10, 1, kSenderA, true);
    table.noteOn(2, 11, 1, kOwnTrack, true);
    table.noteOn(2, 11, 1, kSenderB, true);
    table.noteOn(3, 10, 1, kSenderA, true);
    // Every source's entry on channel 2 goes, and channel 3 stays: the count is 1, B's note-off is
    // then false, and A's next note-on answers Held.
    table.forgetChannel(2);
    EXPECT_EQ(table.count(), 1);
    EXPECT_FALSE(table.noteOff(2, 11, kSenderB, heard));
    EXPECT_EQ(table.noteOn(2, 10, 1, kSenderA, true), Result::Held) << "the next note-on plays";
    EXPECT_EQ(releaseAll(table), (std::vector<Held>{{2, 10, true}, {3, 10, true}}));
}

TEST(HeldNoteTable, ReusesTheLowestFreeEntrySoReleasesFollowEntryOrder) {
    HeldNoteTable table;
    bool heard = false;
    table.noteOn(0, 10, 1, kOwnTrack, true);
    table.noteOn(0, 11, 1, kOwnTrack, true);
    table.noteOn(0, 12, 1, kOwnTrack, false);
    table.noteOff(0, 10, kOwnTrack, heard);
    // The new pair takes the lowest free entry, 0, which note 10 left. So it is released first,
    // ahead of notes held earlier.
    table.noteOn(3, 99, 1, kOwnTrack, true);
    EXPECT_EQ(releaseAll(table), (std::vector<Held>{{3, 99, true}, {0, 11, true}, {0, 12, false}}));
}

TEST(HeldNoteTable, DropsNoteOnsWhenFullUntilOneIsReleased) {
    HeldNoteTable table;
    bool heard = false;
    for (int32_t i = 0; i < HeldNoteTable::kCapacity; ++i) {
        ASSERT_EQ(table.noteOn(i / 128, i % 128, 1, kOwnTrack, true), Result::Held);
    }
    EXPECT_EQ(table.noteOn(5, 0, 1, kOwnTrack, true), Result::TableFull);
    table.noteOff(1, 0, kOwnTrack, heard);
    EXPECT_EQ(table.noteOn(5, 0, 1, kOwnTrack, true), Result::Held);
    table.clear();
    EXPECT_EQ(table.count(), 0);
    EXPECT_TRUE(releaseAll(table).empty());
}

}  // namespace
}  // namespace brinmesh
