// Reading and writing Standard MIDI Files: the byte fixtures here show running
// status, tempo maps across tracks, the order of events at one time, the exact
// bytes we write and the malformed files that must give an error, not a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "host/midi_file.h"

namespace {

using namespace brinmesh::host;
using Bytes = std::vector<uint8_t>;

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes chunk(const char* id, const Bytes& body) {
    const auto length = static_cast<uint32_t>(body.size());
    return join({Bytes(id, id + 4),
                 {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)},
                 body});
}

Bytes header(uint16_t format, uint16_t tracks, uint16_t division) {
    return chunk("MThd", {uint8_t(format >> 8), uint8_t(format), uint8_t(tracks >> 8), uint8_t(tracks),
                          uint8_t(division >> 8), uint8_t(division)});
}

const Bytes kEndOfTrack{0x00, 0xFF, 0x2F, 0x00};

// A format 0 file at 96 pulses per quarter note (0x60 pulses are half a second).
Bytes singleTrack(const Bytes& track) { return join({header(0, 1, 96), chunk("MTrk", track)}); }

std::string tempPath(const std::string& name) {
    return (std::filesystem::path(testing::TempDir()) / ("midi-file-" + name + ".mid")).string();
}

std::string fileWith(const std::string& name, const Bytes& bytes) {
    const std::string path = tempPath(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

Bytes contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string hex(const TimedMidiMessage& message) {
    std::string text;
    for (int i = 0; i < message.size; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", message.bytes[i]);
        text += byte;
    }
    return text;
}

using Timeline = std::vector<std::pair<double, std::string>>;

Timeline timelineOf(const std::string& name, const Bytes& file) {
    std::string error;
    const auto messages = readMidiFile(fileWith(name, file), error);
    EXPECT_TRUE(messages) << error;
    Timeline timeline;
    if (messages) {
        for (const TimedMidiMessage& message : *messages) timeline.emplace_back(message.seconds, hex(message));
    }
    return timeline;
}

TEST(MidiFileRead, RunningStatusCarriesAndOneByteMessagesTakeOneDataByte) {
    const Bytes file = singleTrack(join({{0x00, 0x90, 0x3C, 0x64, 0x60, 0x40, 0x5A,  // running 90
                                          0x00, 0xC0, 0x05, 0x60, 0x07,              // running C0
                                          0x00, 0xD0, 0x1E, 0x00, 0x28,              // running D0
                                          0x60, 0x80, 0x3C, 0x00, 0x00, 0x40, 0x00},
                                         kEndOfTrack}));
    const Timeline expected{{0.0, "90 3C 64"}, {0.5, "90 40 5A"}, {0.5, "C0 05"},    {1.0, "C0 07"},
                            {1.0, "D0 1E"},    {1.0, "D0 28"},    {1.5, "80 3C 00"}, {1.5, "80 40 00"}};
    EXPECT_EQ(timelineOf("running-status", file), expected);
}

// Track 1 holds the tempo map, as format 1 files do; a tempo change in a later
// track applies to the earlier tracks' notes after it all the same.
TEST(MidiFileRead, TempoChangesInAnyTrackTimeTheNotesOfEveryTrack) {
    const Bytes tempoMap = join({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,   // 120 bpm
                                  0x87, 0x40, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40},  // 60 bpm from pulse 960
                                 kEndOfTrack});
    const Bytes notes = join({{0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00,  // pulses 0 and 480
                               0x83, 0x60, 0x90, 0x3E, 0x64, 0x83, 0x60, 0x80, 0x3E, 0x00,  // 960 and 1440
                               0x83, 0x60, 0x90, 0x40, 0x64},  // 1920
                              kEndOfTrack});
    const Bytes lateTempo = join({{0x8B, 0x20, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90}, kEndOfTrack});  // 240 bpm from 1440
    const Bytes file =
        join({header(1, 3, 480), chunk("MTrk", tempoMap), chunk("MTrk", notes), chunk("MTrk", lateTempo)});
    const Timeline expected{{0.0, "90 3C 64"}, {0.5, "80 3C 00"}, {1.0, "90 3E 64"}, {2.0, "80 3E 00"},
                            {2.25, "90 40 64"}};
    EXPECT_EQ(timelineOf("tempo-map", file), expected);
}

// Times count from the last tempo or time signature change before them, in
// the arithmetic libsmf used, so that they and what is routed at them stay to
// the bit what they were: pulse 6, counted from a meter at pulse 1, comes out
// one bit under 6 × 1/192 s.
TEST(MidiFileRead, TimesCountFromTheLastTempoOrMeterChangeToTheBit) {
    const Bytes file =
        singleTrack(join({{0x01, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x05, 0x90, 0x3C, 0x64}, kEndOfTrack}));
    const Timeline timeline = timelineOf("meter", file);
    ASSERT_EQ(timeline.size(), 1u);
    EXPECT_EQ(timeline[0].first, 0.031249999999999997);
}

// Six notes of each track at pulse 0 and six at pulse 10, key track × 16 + n:
// enough of them that an unstable merge would shuffle them.
TEST(MidiFileRead, EventsAtOneTimeComeTrackByTrackInFileOrder) {
    Bytes file = header(1, 3, 96);
    for (int track = 1; track <= 3; ++track) {
        Bytes events;
        for (int n = 0; n < 12; ++n) {
            events.insert(events.end(), {uint8_t(n == 6 ? 10 : 0), 0x90, uint8_t(track * 16 + n), 1});
        }
        file = join({file, chunk("MTrk", join({events, kEndOfTrack}))});
    }
    std::vector<int> expected;
    for (int firstOfTime : {0, 6}) {
        for (int track = 1; track <= 3; ++track) {
            for (int n = firstOfTime; n < firstOfTime + 6; ++n) expected.push_back(track * 16 + n);
        }
    }
    std::string error;
    const auto messages = readMidiFile(fileWith("same-time", file), error);
    ASSERT_TRUE(messages) << error;
    std::vector<int> keys;
    for (const TimedMidiMessage& message : *messages) keys.push_back(message.bytes[1]);
    EXPECT_EQ(keys, expected);
}

// Sysex, escapes, a meta event whose length takes two bytes, chunks of other
// kinds and whatever follows the end of track are all stepped over.
TEST(MidiFileRead, KeepsOnlyChannelMessages) {
    Bytes longText{0x00, 0xFF, 0x01, 0x81, 0x48};
    longText.resize(longText.size() + 200, 'x');
    const Bytes track = join({{0x00, 0xF0, 0x03, 0x7E, 0x01, 0xF7, 0x00, 0x90, 0x3C, 0x64, 0x00, 0xF7, 0x01, 0xF8},
                              longText,
                              {0x60, 0x80, 0x3C, 0x00},
                              kEndOfTrack,
                              {0x00, 0x90, 0x01, 0x01}});
    const Bytes file = join({header(1, 1, 96), chunk("XFIH", {1, 2, 3}), chunk("MTrk", track), chunk("XFKM", {})});
    const Timeline expected{{0.0, "90 3C 64"}, {0.5, "80 3C 00"}};
    EXPECT_EQ(timelineOf("skipped", file), expected);
}

TEST(MidiFileRead, MalformedFilesGiveAnErrorNamingTheFileAndTheFault) {
    const Bytes note{0x00, 0x90, 0x3C, 0x64};
    const Bytes goodTrack = chunk("MTrk", join({note, kEndOfTrack}));
    const struct {
        const char* name;
        Bytes file;
        const char* fault;
    } cases[] = {
        {"empty", {}, "no MThd header"},
        {"wrong header", join({chunk("RIFF", {0, 0, 0, 1, 0, 96}), goodTrack}), "no MThd header"},
        {"header cut off", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}, "the header is cut off"},
        {"header too short", join({chunk("MThd", {0, 0, 0, 1}), goodTrack}), "holds 4 bytes"},
        {"format 2", join({header(2, 1, 96), goodTrack}), "format 2"},
        {"unknown format", join({header(7, 1, 96), goodTrack}), "unknown format 7"},
        {"SMPTE division", join({header(0, 1, 0xE728), goodTrack}), "SMPTE"},
        {"zero division", join({header(0, 1, 0), goodTrack}), "division is 0"},
        {"no tracks", join({header(0, 0, 96), goodTrack}), "announces no tracks"},
        {"fewer tracks than announced", join({header(1, 2, 96), goodTrack}),
         "announces 2 tracks but the file holds 1"},
        {"track longer than the file", join({header(0, 1, 96), {'M', 'T', 'r', 'k', 0, 0, 1, 0}, note}),
         "is cut off at byte 26"},
        {"chunk header cut off", join({header(0, 1, 96), goodTrack, {'M', 'T', 'r'}}), "is cut off"},
        {"event cut off", singleTrack({0x00, 0x90, 0x3C}), "track 1 is cut off"},
        {"time cut off", singleTrack({0x81}), "track 1 is cut off"},
        {"quantity of 5 bytes", singleTrack(join({{0x81, 0x80, 0x80, 0x80, 0x00, 0x90, 1, 1}, kEndOfTrack})),
         "longer than 4 bytes"},
        {"data byte first", singleTrack(join({{0x00, 0x3C, 0x64}, kEndOfTrack})),
         "data byte 0x3C without running status"},
        {"running status after a meta event",
         singleTrack(join({note, {0x00, 0xFF, 0x01, 0x01, 'x', 0x00, 0x3E, 0x64}, kEndOfTrack})),
         "without running status"},
        {"running status after sysex",
         singleTrack(join({note, {0x00, 0xF0, 0x01, 0xF7, 0x00, 0x3E, 0x64}, kEndOfTrack})),
         "without running status"},
        {"meta event longer than its track", singleTrack({0x00, 0xFF, 0x01, 0x7F, 'x', 'y', 0x00, 0xFF, 0x2F, 0x00}),
         "track 1 is cut off"},
        {"sysex longer than its track", singleTrack({0x00, 0xF0, 0x8F, 0x7F, 0x01, 0xF7, 0x00, 0xFF, 0x2F, 0x00}),
         "track 1 is cut off"},
        {"undefined status", singleTrack(join({{0x00, 0xF4}, kEndOfTrack})), "undefined status byte 0xF4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = fileWith("malformed", c.file);
        std::string error;
        EXPECT_FALSE(readMidiFile(path, error));
        EXPECT_EQ(error.rfind("cannot read MIDI file " + path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }

    std::string error;
    const std::string missing = tempPath("missing");
    EXPECT_FALSE(readMidiFile(missing, error));
    EXPECT_EQ(error, "cannot read MIDI file " + missing + ": cannot open it");
}

// These bytes are what libsmf wrote for the same messages: times truncated to
// pulses (1.025 s is pulse 1967, not 1968), a message earlier than the one
// before it placed ahead of those already at its pulse, the end of track at
// the length given.
TEST(MidiFileWrite, WritesFormat0At960PulsesPerQuarterByteForByteAsBefore) {
    const std::vector<TimedMidiMessage> messages{
        {0.0, {0xC0, 0x05, 0}, 2},         {0.0, {0xB0, 0x07, 0x64}, 3}, {0.5, {0x90, 0x3C, 0x64}, 3},
        {1.025, {0x90, 0x40, 0x50}, 3},    {1.5, {0x80, 0x3C, 0x00}, 3}, {0.5, {0x80, 0x40, 0x00}, 3},
        {100.0, {0xE0, 0x00, 0x40}, 3}};
    const Bytes expected{
        0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x03, 0xC0, 0x4D, 0x54,
        0x72, 0x6B, 0x00, 0x00, 0x00, 0x35, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x58,
        0x04, 0x04, 0x02, 0x18, 0x08, 0x00, 0xC0, 0x05, 0x00, 0xB0, 0x07, 0x64, 0x87, 0x40, 0x80, 0x40,
        0x00, 0x00, 0x90, 0x3C, 0x64, 0x87, 0x6F, 0x90, 0x40, 0x50, 0x87, 0x11, 0x80, 0x3C, 0x00, 0x8B,
        0xC5, 0x40, 0xE0, 0x00, 0x40, 0x82, 0xAC, 0x00, 0xFF, 0x2F, 0x00};
    const std::string path = tempPath("written");
    std::string error;
    ASSERT_TRUE(writeMidiFile(path, messages, 120.0, error)) << error;
    EXPECT_EQ(contentsOf(path), expected);
}

// What is written reads back as it was, each time at most one pulse early; a
// system real-time message is written escaped and is no channel message.
TEST(MidiFileWrite, ReadsBackAsWrittenToThePulse) {
    std::vector<TimedMidiMessage> messages;
    for (int i = 0; i < 20; ++i) {
        const double seconds = (i * 7919) / 44100.0;
        messages.push_back({seconds, {0x90, uint8_t(40 + i), 100}, 3});
        messages.push_back({seconds + 0.1, {0xD0, uint8_t(i), 0}, 2});
    }
    std::vector<TimedMidiMessage> withClock = messages;
    withClock.insert(withClock.begin() + 3, {messages[2].seconds, {0xF8, 0, 0}, 1});
    const std::string path = tempPath("round-trip");
    std::string error;
    ASSERT_TRUE(writeMidiFile(path, withClock, 1.0, error)) << error;
    const Bytes escapedClock{0x00, 0xF7, 0x01, 0xF8};
    const Bytes written = contentsOf(path);
    EXPECT_NE(std::search(written.begin(), written.end(), escapedClock.begin(), escapedClock.end()), written.end());
    const auto read = readMidiFile(path, error);
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(read->size(), messages.size());
    for (size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(hex((*read)[i]), hex(messages[i])) << "message " << i;
        EXPECT_LE((*read)[i].seconds, messages[i].seconds) << "message " << i;
        EXPECT_GT((*read)[i].seconds, messages[i].seconds - 1.0 / 1920) << "message " << i;
    }
}

// Nothing a file cannot hold is written, and no file is left behind for it.
TEST(MidiFileWrite, RefusesWhatAFileCannotHold) {
    const double noNumber = std::numeric_limits<double>::quiet_NaN();
    const double infinite = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        TimedMidiMessage message;
        double lengthSeconds;
        const char* fault;
    } cases[] = {
        {"size not fitting the status", {0.5, {0x90, 0x3C, 0x64}, 2}, 1.0, "invalid MIDI message with status 0x90"},
        {"data byte for a status", {0.5, {0x3C, 0x64, 0}, 2}, 1.0, "invalid MIDI message with status 0x3C"},
        {"meta event", {0.5, {0xFF, 0x2F, 0x00}, 3}, 1.0, "invalid MIDI message with status 0xFF"},
        {"undefined status", {0.5, {0xF5, 0, 0}, 1}, 1.0, "invalid MIDI message with status 0xF5"},
        {"time that is no number", {noNumber, {0x90, 0x3C, 0x64}, 3}, 1.0, "out of range"},
        {"time beyond what pulses can count", {2.0e5, {0x90, 0x3C, 0x64}, 3}, 1.0, "out of range"},
        {"endless length", {0.5, {0x90, 0x3C, 0x64}, 3}, infinite, "length inf s is out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tempPath("refused");
        std::filesystem::remove(path);
        std::string error;
        EXPECT_FALSE(writeMidiFile(path, {&c.message, 1}, c.lengthSeconds, error));
        EXPECT_EQ(error.rfind("cannot write MIDI file " + path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(path));
    }

    const std::string unwritable = (std::filesystem::path(testing::TempDir()) / "no-such-folder" / "out.mid").string();
    std::string error;
    EXPECT_FALSE(writeMidiFile(unwritable, {}, 1.0, error));
    EXPECT_EQ(error, "cannot write MIDI file " + unwritable);
}

}  // namespace
