// The rule `route` holds every batch of MIDI a plug-in hands its host to.
#include <gtest/gtest.h>

#include <vector>

#include "host/route_batch_check.h"

namespace {

using namespace brinmesh::host;

vst2::VstMidiEvent at(int32_t deltaFrames) {
    vst2::VstMidiEvent event{};
    event.type = vst2::kVstMidiType;
    event.deltaFrames = deltaFrames;
    return event;
}

TEST(RouteBatchCheck, CountsBatchesOutOfOrderOrOutsideTheirBlock) {
    constexpr int32_t kFrames = 128;
    const struct {
        const char* name;
        std::vector<int32_t> frames;
        std::vector<size_t> batches;
        size_t bad;
    } cases[] = {
        {"ordered, first and last frame", {0, 5, 5, 127}, {4}, 0},
        {"empty batch", {}, {0}, 0},
        {"going back", {10, 9}, {2}, 1},
        {"the block's end", {0, 128}, {2}, 1},
        {"before the block", {-1, 3}, {2}, 1},
        // Order is kept within a batch, not across batches.
        {"each batch on its own", {50, 60, 10, 20}, {2, 2}, 0},
        {"one bad batch among good ones", {1, 2, 90, 80, 3}, {2, 2, 1}, 1},
    };
    for (const auto& c : cases) {
        std::vector<vst2::VstMidiEvent> midi;
        for (int32_t frame : c.frames) midi.push_back(at(frame));
        EXPECT_EQ(countBadBatches(midi, c.batches, kFrames), c.bad) << c.name;
    }
}

}  // namespace
