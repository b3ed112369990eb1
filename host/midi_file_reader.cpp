// Reading Standard MIDI Files (formats 0 and 1, pulses per quarter note) in
// plain standard C++, so that the host builds alike on Linux and with
// MinGW-w64. The whole file is read into memory first; any thread.
#include "host/midi_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "host/midi_status.h"

namespace brinmesh::host {
namespace {

constexpr int kDefaultMicrosecondsPerQuarter = 500000;  // 120 bpm, what a file without tempo plays at

struct MalformedFile : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One chunk's bytes read front to back. Every read is checked against the
// chunk's end, so no length in the file can take a read outside it.
class ChunkReader {
public:
    ChunkReader(std::span<const uint8_t> bytes, size_t fileOffset, std::string name)
        : bytes(bytes), fileOffset(fileOffset), name(std::move(name)) {}

    bool atEnd() const { return at == bytes.size(); }
    size_t position() const { return fileOffset + at; }

    uint8_t byte() {
        need(1);
        return bytes[at++];
    }
    std::span<const uint8_t> take(size_t count) {
        need(count);
        at += count;
        return bytes.subspan(at - count, count);
    }
    uint32_t quantity() {
        const size_t start = position();
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t next = byte();
            value = (value << 7) | (next & 0x7F);
            if ((next & 0x80) == 0) return value;
        }
        fail(start, "a variable-length quantity longer than 4 bytes");
    }
    [[noreturn]] void fail(size_t where, const std::string& what) const {
        throw MalformedFile(name + " has " + what + " at byte " + std::to_string(where));
    }

private:
    void need(size_t count) const {
        if (count > bytes.size() - at) {
            throw MalformedFile(name + " is cut off at byte " + std::to_string(fileOffset + bytes.size()));
        }
    }

    std::span<const uint8_t> bytes;
    size_t fileOffset;
    std::string name;
    size_t at = 0;
};

// A track's events as far as the merged song needs them. Time signatures
// count because they start a tempo segment of their own: times after one are
// counted from it, which changes their last bits.
struct TrackEvent {
    enum class Kind : uint8_t { message, tempo, meter };
    int64_t pulses;
    Kind kind;
    int microsecondsPerQuarter;  // for tempo
    std::array<uint8_t, 3> bytes;
    uint8_t size;
};

// Running status carries over channel messages only: sysex, escapes and meta
// events end it, as the file format says.
void readTrack(ChunkReader track, std::vector<TrackEvent>& events) {
    int64_t pulses = 0;
    uint8_t runningStatus = 0;
    while (!track.atEnd()) {
        pulses += track.quantity();
        const size_t start = track.position();
        const uint8_t first = track.byte();
        if (first < 0xF0) {
            const bool running = first < 0x80;
            if (running && runningStatus == 0) {
                track.fail(start, "data byte " + byteText(first) + " without running status");
            }
            const uint8_t status = running ? runningStatus : first;
            runningStatus = status;
            const auto size = static_cast<uint8_t>(midiMessageLength(status));
            TrackEvent event{pulses, TrackEvent::Kind::message, 0, {status, 0, 0}, size};
            for (int i = 1; i < size; ++i) event.bytes[i] = i == 1 && running ? first : track.byte();
            events.push_back(event);
            continue;
        }
        runningStatus = 0;
        if (first == 0xFF) {
            const uint8_t type = track.byte();
            const std::span<const uint8_t> data = track.take(track.quantity());
            if (type == 0x2F) return;  // whatever follows the end of track in its chunk is not part of it
            if (type == 0x51 && data.size() >= 3) {
                const int tempo = data[0] << 16 | data[1] << 8 | data[2];
                if (tempo > 0) events.push_back({pulses, TrackEvent::Kind::tempo, tempo, {}, 0});
            }
            if (type == 0x58 && data.size() >= 4) events.push_back({pulses, TrackEvent::Kind::meter, 0, {}, 0});
        } else if (first == 0xF0 || first == 0xF7) {
            track.take(track.quantity());
        } else if (const int length = midiMessageLength(first)) {
            track.take(static_cast<size_t>(length - 1));
        } else {
            track.fail(start, "undefined status byte " + byteText(first));
        }
    }
}

struct TempoSegment {
    int64_t pulses;
    double seconds;
    int microsecondsPerQuarter;
};

// Times count from the last segment that starts before them, in exactly this
// arithmetic: it is libsmf's, which the host read files with before, and it
// keeps times, and what is routed at them, the same to the last bit.
double secondsAt(const std::vector<TempoSegment>& tempoMap, int64_t pulses, int pulsesPerQuarter) {
    const auto segment = std::find_if(tempoMap.rbegin(), std::prev(tempoMap.rend()),
                                      [pulses](const TempoSegment& s) { return s.pulses < pulses; });
    const double secondsPerPulse =
        segment->microsecondsPerQuarter / (static_cast<double>(pulsesPerQuarter) * 1000000.0);
    return segment->seconds + static_cast<double>(pulses - segment->pulses) * secondsPerPulse;
}

// The tracks merged in time; at the same time the earlier track goes first,
// and within a track the file's order holds. Tempo changes in any track apply
// to all from their time on.
std::vector<TimedMidiMessage> mergeTracks(std::vector<TrackEvent> events, int pulsesPerQuarter) {
    std::stable_sort(events.begin(), events.end(),
                     [](const TrackEvent& a, const TrackEvent& b) { return a.pulses < b.pulses; });
    std::vector<TempoSegment> tempoMap{{0, 0.0, kDefaultMicrosecondsPerQuarter}};
    std::vector<TimedMidiMessage> messages;
    for (const TrackEvent& event : events) {
        if (event.kind == TrackEvent::Kind::message) {
            messages.push_back({secondsAt(tempoMap, event.pulses, pulsesPerQuarter), event.bytes, event.size});
            continue;
        }
        if (tempoMap.back().pulses != event.pulses) {
            tempoMap.push_back({event.pulses, secondsAt(tempoMap, event.pulses, pulsesPerQuarter),
                                tempoMap.back().microsecondsPerQuarter});
        }
        if (event.kind == TrackEvent::Kind::tempo) {
            tempoMap.back().microsecondsPerQuarter = event.microsecondsPerQuarter;
        }
    }
    return messages;
}

uint32_t bigEndian(std::span<const uint8_t> bytes) {
    uint32_t value = 0;
    for (uint8_t byte : bytes) value = value << 8 | byte;
    return value;
}

std::vector<TimedMidiMessage> parseFile(std::span<const uint8_t> file) {
    if (file.size() < 4 || !std::equal(file.begin(), file.begin() + 4, "MThd")) {
        throw MalformedFile("no MThd header, not a Standard MIDI File");
    }
    ChunkReader header(file, 0, "the header");
    header.take(4);
    const uint32_t headerLength = bigEndian(header.take(4));
    if (headerLength < 6) {
        throw MalformedFile("the MThd header holds " + std::to_string(headerLength) + " bytes, not 6");
    }
    const uint32_t format = bigEndian(header.take(2));
    const uint32_t trackCount = bigEndian(header.take(2));
    const uint32_t division = bigEndian(header.take(2));
    header.take(headerLength - 6);
    if (format == 2) throw MalformedFile("format 2 (independent sequences) is not supported");
    if (format > 2) throw MalformedFile("unknown format " + std::to_string(format));
    if (division & 0x8000) throw MalformedFile("SMPTE time division is not supported");
    if (division == 0) throw MalformedFile("the division is 0 pulses per quarter note");
    if (trackCount == 0) throw MalformedFile("the header announces no tracks");

    std::vector<TrackEvent> events;
    uint32_t tracksFound = 0;
    size_t at = header.position();
    while (at < file.size()) {
        ChunkReader chunk(file.subspan(at), at, "the chunk at byte " + std::to_string(at));
        const std::span<const uint8_t> id = chunk.take(4);
        const uint32_t length = bigEndian(chunk.take(4));
        const std::span<const uint8_t> body = chunk.take(length);
        if (std::equal(id.begin(), id.end(), "MTrk")) {
            ++tracksFound;
            readTrack(ChunkReader(body, at + 8, "track " + std::to_string(tracksFound)), events);
        }
        at += 8 + size_t{length};
    }
    if (tracksFound < trackCount) {
        throw MalformedFile("the header announces " + std::to_string(trackCount) + " tracks but the file holds " +
                            std::to_string(tracksFound));
    }
    return mergeTracks(std::move(events), static_cast<int>(division));
}

}  // namespace

std::optional<std::vector<TimedMidiMessage>> readMidiFile(const std::string& path, std::string& error) {
    const std::string prefix = "cannot read MIDI file " + path + ": ";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = prefix + "cannot open it";
        return std::nullopt;
    }
    // In blocks rather than through stream iterators: a failing read then
    // marks the stream bad instead of throwing out of the iterator.
    std::vector<uint8_t> bytes;
    char block[4096];
    while (in.read(block, sizeof block) || in.gcount() > 0) bytes.insert(bytes.end(), block, block + in.gcount());
    if (in.bad()) {
        error = prefix + "reading it failed";
        return std::nullopt;
    }
    try {
        return parseFile(bytes);
    } catch (const MalformedFile& malformed) {
        error = prefix + malformed.what();
        return std::nullopt;
    }
}

}  // namespace brinmesh::host
