// Writing the Standard MIDI Files route and make-demo produce, in plain
// standard C++, byte for byte as the host wrote them before with libsmf. The
// file is put together in memory, then written at once; any thread.
#include "host/midi_file.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "host/midi_status.h"

namespace brinmesh::host {
namespace {

constexpr int kPulsesPerQuarter = 960;
constexpr int kMicrosecondsPerQuarter = 500000;  // the tempo written at the start
constexpr uint32_t kLargestQuantity = 0x0FFFFFFF;  // what four bytes of variable-length quantity hold

struct TrackEntry {
    uint32_t pulses;
    std::array<uint8_t, 7> bytes;
    uint8_t size;
};

void appendQuantity(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t groups[4];
    int count = 0;
    do {
        groups[count++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    while (count > 1) out.push_back(groups[--count] | 0x80);
    out.push_back(groups[0]);
}

// How the track holds a message: a channel message as it is, sysex with its
// length, system common and real-time messages escaped in F7 (a track may not
// hold them bare). Nothing for a message whose size does not fit its status.
std::optional<TrackEntry> trackEntry(const TimedMidiMessage& message, uint32_t pulses) {
    const uint8_t status = message.bytes[0];
    if (message.size < 1 || message.size > 3) return std::nullopt;
    TrackEntry entry{pulses, {}, 0};
    auto put = [&entry](uint8_t byte) { entry.bytes[entry.size++] = byte; };
    if (status == 0xF0) {
        put(0xF0);
        put(static_cast<uint8_t>(message.size - 1));
    } else if (midiMessageLength(status) != message.size) {
        return std::nullopt;
    } else if (status >= 0xF0) {
        put(0xF7);
        put(message.size);
        put(status);
    } else {
        put(status);
    }
    for (int i = 1; i < message.size; ++i) put(message.bytes[i]);
    return entry;
}

// Times become pulses truncated, as libsmf made them; a time too large for
// the file's quantities, or no number, has none.
std::optional<uint32_t> pulsesAt(double seconds) {
    constexpr double kPulsesPerSecond = kPulsesPerQuarter * 1000000.0 / kMicrosecondsPerQuarter;
    const double pulses = seconds * kPulsesPerSecond;
    if (!(pulses >= 0.0 && pulses <= kLargestQuantity)) return std::nullopt;
    return static_cast<uint32_t>(pulses);
}

// A message earlier than the last one goes before everything already at its
// pulse, where libsmf placed it, so that files of messages handed over out of
// order keep their bytes too.
void addEntry(std::vector<TrackEntry>& track, const TrackEntry& entry) {
    if (entry.pulses >= track.back().pulses) {
        track.push_back(entry);
        return;
    }
    const auto place = std::lower_bound(track.begin(), track.end(), entry.pulses,
                                        [](const TrackEntry& e, uint32_t pulses) { return e.pulses < pulses; });
    track.insert(place, entry);
}

std::vector<uint8_t> fileBytes(const std::vector<TrackEntry>& track) {
    std::vector<uint8_t> out{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, kPulsesPerQuarter >> 8,
                             kPulsesPerQuarter & 0xFF, 'M', 'T', 'r', 'k', 0, 0, 0, 0};
    const size_t trackStart = out.size();
    uint32_t last = 0;
    for (const TrackEntry& entry : track) {
        appendQuantity(out, entry.pulses - last);
        last = entry.pulses;
        out.insert(out.end(), entry.bytes.begin(), entry.bytes.begin() + entry.size);
    }
    const size_t length = out.size() - trackStart;
    for (int i = 0; i < 4; ++i) out[trackStart - 4 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
    return out;
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

}  // namespace

bool writeMidiFile(const std::string& path, std::span<const TimedMidiMessage> messages, double lengthSeconds,
                   std::string& error) {
    const std::string failure = "cannot write MIDI file " + path;
    // 120 bpm is what a file without tempo means anyway; saying so helps readers that assume otherwise.
    std::vector<TrackEntry> track{{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, 6},
                                  {0, {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08}, 7}};
    double lastSeconds = 0.0;
    for (const TimedMidiMessage& message : messages) {
        const std::optional<uint32_t> pulses = pulsesAt(std::max(message.seconds, 0.0));
        if (!pulses) {
            error = failure + ": time " + secondsText(message.seconds) + " is out of range";
            return false;
        }
        const std::optional<TrackEntry> entry = trackEntry(message, *pulses);
        if (!entry) {
            error = failure + ": invalid MIDI message with status " + byteText(message.bytes[0]) + " at " +
                    secondsText(message.seconds);
            return false;
        }
        lastSeconds = std::max(lastSeconds, message.seconds);
        addEntry(track, *entry);
    }
    const std::optional<uint32_t> end = pulsesAt(std::max(lastSeconds, lengthSeconds));
    if (!end) {
        error = failure + ": length " + secondsText(lengthSeconds) + " is out of range";
        return false;
    }
    track.push_back({*end, {0xFF, 0x2F, 0x00}, 3});

    const std::vector<uint8_t> bytes = fileBytes(track);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        error = failure;
        return false;
    }
    return true;
}

}  // namespace brinmesh::host
