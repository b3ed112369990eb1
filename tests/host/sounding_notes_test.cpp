// The song's notes a sender still holds where the song is cut: ended with a
// note-off each, once, whatever ended them before (a note-off or a note-on of velocity 0).
#include <gtest/gtest.h>

#include <vector>

#include "host/sounding_notes.h"

namespace {

using namespace brinmesh::host;

vst2::VstMidiEvent midi(uint8_t status, uint8_t key, uint8_t velocity) {
    vst2::VstMidiEvent event{};
    event.type = vst2::kVstMidiType;
    event.byteSize = sizeof event;
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(key);
    event.midiData[2] = static_cast<char>(velocity);
    return event;
}

TEST(SoundingNotes, EndsWhatTheSongLeftSoundingOnce) {
    SoundingNotes notes;
    notes.follow(std::vector{midi(0x90, 60, 100), midi(0x93, 64, 90), midi(0x90, 67, 80), midi(0xB0, 64, 127)});
    notes.follow(std::vector{midi(0x80, 60, 0), midi(0x90, 67, 0), midi(0x90, 72, 70)});

    std::vector<vst2::VstMidiEvent> events{midi(0x90, 48, 100)};
    notes.end(99, events);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(static_cast<uint8_t>(events[1].midiData[0]), 0x80);
    EXPECT_EQ(events[1].midiData[1], 72);
    EXPECT_EQ(static_cast<uint8_t>(events[2].midiData[0]), 0x83);
    EXPECT_EQ(events[2].midiData[1], 64);
    for (size_t i = 1; i < events.size(); ++i) EXPECT_EQ(events[i].deltaFrames, 99);

    events.clear();
    notes.end(0, events);
    EXPECT_TRUE(events.empty());
}

}  // namespace
