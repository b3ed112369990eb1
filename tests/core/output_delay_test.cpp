// The own host's side of a sender in time: what waits leaves in order, at its
// offset in the block its frame falls in, and a full queue hands its oldest
// over early rather than lose anything.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "plugin/output_delay.h"

namespace brinmesh {
namespace {

vst2::VstMidiEvent noteOn(int note) {
    vst2::VstMidiEvent event{};
    event.type = vst2::kVstMidiType;
    event.byteSize = sizeof event;
    event.midiData[0] = static_cast<char>(0x90);
    event.midiData[1] = static_cast<char>(note);
    event.midiData[2] = 100;
    return event;
}

struct Left {
    int note;
    int32_t offset;
    bool operator==(const Left&) const = default;
};

void PrintTo(const Left& left, std::ostream* out) { *out << "note " << left.note << " at " << left.offset; }

TEST(OutputDelay, EachEventLeavesInTheBlockItsFrameFallsInAndNeverBeforeOneAheadOfIt) {
    OutputDelay delay;
    std::vector<Left> left;
    const auto leave = [&left](const vst2::VstMidiEvent& event) {
        left.push_back({event.midiData[1], event.deltaFrames});
    };
    delay.push(noteOn(60), 100, leave);
    delay.push(noteOn(61), 300, leave);
    // Due sooner than the one ahead of it (the latency got shorter): after it.
    delay.push(noteOn(62), 50, leave);
    delay.push(noteOn(63), 400, leave);
    EXPECT_TRUE(left.empty()) << "nothing leaves as it is queued";

    delay.takeDue(0, 64, leave);
    EXPECT_TRUE(left.empty());
    delay.takeDue(64, 256, leave);
    EXPECT_EQ(left, (std::vector<Left>{{60, 36}, {61, 236}, {62, 236}}));
    left.clear();
    // A frame the host's blocks went past leaves at the next block's start.
    delay.takeDue(1000, 64, leave);
    EXPECT_EQ(left, (std::vector<Left>{{63, 0}}));
    EXPECT_TRUE(delay.empty());
}

TEST(OutputDelay, AFullQueueHandsItsOldestOverAtOnceAndLosesNothing) {
    OutputDelay delay;
    std::vector<Left> left;
    const auto leave = [&left](const vst2::VstMidiEvent& event) {
        left.push_back({event.midiData[1], event.deltaFrames});
    };
    for (uint32_t i = 0; i < OutputDelay::kCapacity; ++i) delay.push(noteOn(static_cast<int>(i % 128)), 10000, leave);
    ASSERT_TRUE(left.empty());
    delay.push(noteOn(1), 10000, leave);
    delay.push(noteOn(2), 10000, leave);
    EXPECT_EQ(left, (std::vector<Left>{{0, 0}, {1, 0}}));
    left.clear();
    delay.takeDue(9990, 64, leave);
    ASSERT_EQ(left.size(), OutputDelay::kCapacity);
    EXPECT_EQ(left.front(), (Left{2, 10}));
    EXPECT_EQ(left.back(), (Left{2, 10}));
}

}  // namespace
}  // namespace brinmesh
