#include "host/demo_song.h"

#include <algorithm>
#include <initializer_list>

namespace brinmesh::host {
namespace {

constexpr double kSecondsPerBeat = 0.5;  // 120 bpm
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kVolume = 7;
constexpr uint8_t kSustain = 64;

class SongWriter {
public:
    void message(double beat, uint8_t status, uint8_t data1, uint8_t data2) {
        messages.push_back({beat * kSecondsPerBeat, {status, data1, data2}, 3});
    }
    void program(double beat, uint8_t number) {
        messages.push_back({beat * kSecondsPerBeat, {kProgramChange, number, 0}, 2});
    }
    void note(double beat, double beats, uint8_t key, uint8_t velocity) {
        message(beat, kNoteOn, key, velocity);
        message(beat + beats, kNoteOff, key, 0);
    }
    void chord(double beat, double beats, std::initializer_list<uint8_t> keys, uint8_t velocity) {
        for (uint8_t key : keys) note(beat, beats, key, velocity);
    }
    // Note-offs sort before note-ons of the same instant, so repeated keys retrigger cleanly.
    std::vector<TimedMidiMessage> finish() {
        std::stable_sort(messages.begin(), messages.end(), [](const auto& a, const auto& b) {
            if (a.seconds != b.seconds) return a.seconds < b.seconds;
            return (a.bytes[0] & 0xF0) == kNoteOff && (b.bytes[0] & 0xF0) != kNoteOff;
        });
        return messages;
    }

private:
    std::vector<TimedMidiMessage> messages;
};

}  // namespace

std::vector<TimedMidiMessage> demoSong() {
    SongWriter song;
    song.program(0.0, 0);
    song.message(0.0, kControlChange, kVolume, 100);

    // Bars 1 and 2: a C major arpeggio in eighth notes, up and down twice.
    constexpr uint8_t arpeggio[] = {60, 64, 67, 72, 76, 72, 67, 64};
    for (int i = 0; i < 16; ++i) song.note(i * 0.5, 0.45, arpeggio[i % 8], i % 4 == 0 ? 110 : 90);

    // Bars 3 and 4: C, F, G7, C in half notes under the sustain pedal.
    song.message(8.0, kControlChange, kVolume, 90);
    song.message(8.0, kControlChange, kSustain, 127);
    song.chord(8.0, 2.0, {48, 60, 64, 67}, 96);
    song.chord(10.0, 2.0, {53, 60, 65, 69}, 96);
    song.message(11.75, kControlChange, kSustain, 0);
    song.message(12.0, kControlChange, kSustain, 127);
    song.chord(12.0, 2.0, {43, 59, 65, 67}, 100);
    song.chord(14.0, 2.0, {48, 60, 64, 67}, 92);
    song.message(15.75, kControlChange, kSustain, 0);

    // Bar 5: a closing C major chord, held nearly to the end.
    song.chord(16.0, 3.5, {36, 48, 55, 64, 72}, 100);
    return song.finish();
}

bool writeDemoSong(const std::string& path, std::string& error) {
    const std::vector<TimedMidiMessage> song = demoSong();
    return writeMidiFile(path, song, kDemoSongSeconds, error);
}

}  // namespace brinmesh::host
