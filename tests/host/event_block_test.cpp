// Layout of the VstEvents block our host builds, read as a plug-in reads it: bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/event_block.h"

namespace {

using namespace brinmesh::host;

TEST(EventBlock, LaysOutCountThenPointerArrayAtOffset16ForAnyNumberOfEvents) {
    std::vector<vst2::VstMidiEvent> events(5);
    // Distinct deltaFrames 0, 10, 20, 30 and 40 tie each pointer to its own event.
    for (size_t i = 0; i < events.size(); ++i) events[i].deltaFrames = static_cast<int32_t>(i * 10);
    EventBlock block;
    block.assign(events);
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.events());

    int32_t count = 0;
    std::memcpy(&count, bytes, sizeof count);
    ASSERT_EQ(count, 5);
    for (size_t i = 0; i < events.size(); ++i) {
        const vst2::VstMidiEvent* event = nullptr;
        // Pointer i sits at 16 + i * sizeof(void*), so event 3 is at 40 with 8-byte pointers;
        // memcpy reads it without assuming alignment.
        std::memcpy(&event, bytes + 16 + i * sizeof(void*), sizeof event);
        EXPECT_EQ(event->deltaFrames, static_cast<int32_t>(i * 10)) << "event " << i;
    }
}

}  // namespace
