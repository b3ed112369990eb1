// Our host's single-threaded scheduler for tests of when routed MIDI is
// heard: tracks run in the order and the cycles a test tells it, split,
// repeated or run ahead in bursts, each hearing the time it is told, and
// what each was given and handed back kept at frames of play order. With the
// songs the tests play and the checks on what was heard. Test code only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/host_callback.h"
#include "tests/plugin/host_ear.h"
#include "tests/plugin/plugin_fixture.h"

namespace brinmesh::testing {

using host::ProcessingScope;

constexpr int kRoutedPort = 3;
constexpr float kSampleRate = 48000.0f;

// What the host tells a plug-in of time: nothing, a rolling transport, or a
// transport that stands still while the musician plays.
enum class Timeline { none, rolling, stopped };
enum class Order { senderFirst, receiversFirst, shuffled };

inline void PrintTo(Timeline timeline, std::ostream* out) {
    *out << (timeline == Timeline::rolling ? "rolling" : timeline == Timeline::stopped ? "stopped" : "no time");
}

struct Timed {
    vst2::VstMidiEvent event;
    int64_t at;
};

// The host's loop: once the song reaches `end` it goes on at `start`. An end
// of 0: no loop.
struct Loop {
    int64_t start = 0;
    int64_t end = 0;
};

// One instance of the schedule and how the host runs it in each cycle.
struct Track {
    HostedInstance* instance;
    // Blocks the cycle is split into, and whole cycles run per host cycle on
    // a timeline of its own (a second engine or a render beside the session).
    int parts = 1;
    int runs = 1;
    // A track the host runs in bursts (mostAhead > 0): once the others reach
    // the block it is at, it plays that block and then on until it is between
    // fewestAhead and mostAhead blocks ahead of them, drawn for each burst.
    int fewestAhead = 0;
    int mostAhead = 0;
    // How far its timeline lies from the song's (a second engine's own), and
    // whether its transport rolls whatever the session's does (a render).
    int64_t timelineShift = 0;
    bool rendering = false;
    // The frames it has processed: where it is in play order. Given and heard
    // events are placed there, since with a loop the timeline repeats.
    int64_t played = 0;
    // What the host hands it as it plays, at frames of play order, in order;
    // and how much of it has been handed over.
    std::vector<Timed> score;
    size_t handedOver = 0;
    std::vector<Timed> given;
    std::vector<Timed> handedBack;
    HostEar ear;
};

// A single-threaded host whose tracks run in the order it is told, in
// cycles whose size it is told, telling the plug-in the time as it is told.
class ScheduleHost {
public:
    explicit ScheduleHost(Timeline timeline, Loop loop = {}) : timeline(timeline), loop(loop) {}

    Track& add(HostedInstance& instance, bool atTop = false) {
        instance.reserveRecording(1 << 14, 1 << 14);
        auto track = std::make_unique<Track>();
        track->instance = &instance;
        track->played = position;
        Track& added = *track;
        tracks.insert(atTop ? tracks.begin() : tracks.end(), std::move(track));
        return added;
    }

    // Runs one host cycle of `frames` frames with the tracks in `order`.
    void cycle(int32_t frames, const std::vector<Track*>& order) {
        for (Track* track : order) {
            if (track->mostAhead > 0) {
                if (track->played >= position + frames) continue;
                std::uniform_int_distribution<int> ahead(track->fewestAhead, track->mostAhead);
                const int64_t until = position + frames * (1 + int64_t{ahead(leads)});
                while (track->played < until) play(*track, frames);
                continue;
            }
            for (int run = 0; run < track->runs; ++run) {
                for (int part = 0; part < track->parts; ++part) {
                    play(*track, frames * (part + 1) / track->parts - frames * part / track->parts);
                }
            }
        }
        position += frames;
    }

    // The tracks in the order they were added (the top first).
    std::vector<Track*> inOrder() const {
        std::vector<Track*> order;
        for (const auto& track : tracks) order.push_back(track.get());
        return order;
    }

    // A block of one track alone, outside any cycle and the song (a host
    // trying a new plug-in).
    void runAlone(Track& track, int32_t frames) { runBlock(track, position, frames); }

    int64_t now() const { return position; }

private:
    // The track plays `frames` frames on, in two blocks where the loop goes back.
    void play(Track& track, int32_t frames) {
        while (frames > 0) {
            const int64_t at = songAt(track.played);
            const auto block = static_cast<int32_t>(loop.end > 0 ? std::min<int64_t>(frames, loop.end - at) : frames);
            runBlock(track, at + track.timelineShift, block);
            track.played += block;
            frames -= block;
        }
    }

    // Where the song is after `played` frames of play.
    int64_t songAt(int64_t played) const {
        if (loop.end == 0 || played < loop.end) return played;
        return loop.start + (played - loop.end) % (loop.end - loop.start);
    }

    void runBlock(Track& track, int64_t start, int32_t frames) {
        std::vector<vst2::VstMidiEvent> events;
        for (; track.handedOver < track.score.size() && track.score[track.handedOver].at < track.played + frames;
             ++track.handedOver) {
            Timed timed = track.score[track.handedOver];
            EXPECT_GE(timed.at, track.played) << "the host skipped an event of its score";
            timed.event.deltaFrames = static_cast<int32_t>(timed.at - track.played);
            events.push_back(timed.event);
            track.given.push_back(timed);
        }
        const double nanoSeconds = static_cast<double>(start) * 1e9 / kSampleRate;
        const bool rolling = timeline == Timeline::rolling || track.rendering;
        const vst2::VstTimeInfo time = host::blockTime(rolling ? host::Transport::rolling : host::Transport::stopped,
                                                       start, kSampleRate, nanoSeconds);
        const ProcessingScope scope(host::kProcessLevelRealtime,
                                    timeline == Timeline::none && !track.rendering ? nullptr : &time);
        if (!events.empty()) track.instance->sendEvents(events);
        track.instance->processReplacing(frames);
        const auto out = track.instance->takeMidiOut();
        track.ear.hear(out);
        for (const auto& event : out) track.handedBack.push_back({event, track.played + event.deltaFrames});
    }

    Timeline timeline;
    Loop loop;
    int64_t position = 0;
    std::vector<std::unique_ptr<Track>> tracks;
    std::mt19937 leads{7};
};

// The tracks in the order the host runs them this cycle.
inline std::vector<Track*> orderOf(const ScheduleHost& host, Order order, std::mt19937& random) {
    std::vector<Track*> tracks = host.inOrder();
    if (order == Order::receiversFirst) std::reverse(tracks.begin(), tracks.end());
    if (order == Order::shuffled) std::shuffle(tracks.begin(), tracks.end(), random);
    return tracks;
}

inline bool isNoteOn(const vst2::VstMidiEvent& event) {
    return (static_cast<uint8_t>(event.midiData[0]) & 0xF0) == 0x90 && event.midiData[2] != 0;
}
inline int noteOf(const Timed& timed) { return static_cast<uint8_t>(timed.event.midiData[1]); }

// On a rolling transport: blocks of 256, a sender and a receiver of the
// routed port (and what else a test adds) playing a song.
constexpr int32_t kCycle = 256;
// The song starts past the releases that new settings start; its runs of notes
// are apart by a silence a little longer than a long block, time enough for a
// receiver to change its delay between them.
constexpr int64_t kSongStart = 16 * kCycle;
constexpr int64_t kSilence = 1280;
constexpr int kRunsOfNotes = 40;

inline Timed noteEvent(bool on, int key, int64_t at) {
    return {midi(on ? 0x90 : 0x80, static_cast<uint8_t>(key), on ? 100 : 0), at};
}

// Puts the events in order of play, keeping the order of events at one frame.
inline void sortByPlay(std::vector<Timed>& events) {
    std::stable_sort(events.begin(), events.end(), [](const Timed& a, const Timed& b) { return a.at < b.at; });
}

// `runs` runs of overlapping notes from `from` on, each followed by `silence`
// frames in which no note sounds. Notes last from one frame to several
// blocks; events fall anywhere in a block, on its first and last frame too,
// several on one frame; a run's last note is struck again the frame it ends.
inline std::vector<Timed> song(int64_t from, int runs, int64_t silence, std::mt19937& random) {
    static constexpr int64_t kLengths[] = {1, 2, 37, 255, 256, 257, 300, 511, 700, 1100};
    std::vector<Timed> events;
    int64_t at = from;
    int notes = 0;
    for (int run = 0; run < runs; ++run) {
        int64_t end = at;
        int key = 0;
        int64_t keyEnd = 0;
        for (int i = 0; i < 12; ++i) {
            key = 40 + notes++ % 60;
            keyEnd = at + kLengths[random() % std::size(kLengths)];
            events.push_back(noteEvent(true, key, at));
            events.push_back(noteEvent(false, key, keyEnd));
            end = std::max(end, keyEnd);
            // The next note starts while one still sounds, now and then on a
            // block's first or last frame.
            int64_t next = at + static_cast<int64_t>(random() % static_cast<uint64_t>(end - at));
            const int64_t blockStart = (next / kCycle + 1) * kCycle;
            if (random() % 3 == 0 && blockStart < end) next = random() % 2 ? blockStart : blockStart - 1;
            at = std::max(at, next);
        }
        events.push_back(noteEvent(true, key, keyEnd));
        events.push_back(noteEvent(false, key, keyEnd + 50));
        at = std::max(end, keyEnd + 50) + silence;
    }
    sortByPlay(events);
    return events;
}

// Notes around the frame `at` of play order: one ending on the frame before
// it, one starting there and ending after it.
inline void addNotesAround(std::vector<Timed>& score, int64_t at) {
    score.insert(score.end(), {noteEvent(true, 30, at - 3), noteEvent(false, 30, at - 1), noteEvent(true, 31, at - 1),
                               noteEvent(false, 31, at + 2)});
    sortByPlay(score);
}

inline bool isNote(const Timed& timed) {
    const int kind = static_cast<uint8_t>(timed.event.midiData[0]) & 0xF0;
    return kind == 0x80 || kind == 0x90;
}

inline std::vector<Timed> notesOf(const std::vector<Timed>& events) {
    std::vector<Timed> notes;
    std::copy_if(events.begin(), events.end(), std::back_inserter(notes), isNote);
    return notes;
}

inline std::string describe(const Timed& timed) {
    std::ostringstream text;
    text << "note " << noteOf(timed) << (isNoteOn(timed.event) ? " on" : " off") << " at " << timed.at;
    return text.str();
}

// The receiver's host heard the notes the sender was given, each once and in
// the same order.
inline ::testing::AssertionResult sameNotes(const std::vector<Timed>& given, const std::vector<Timed>& heard) {
    const size_t common = std::min(given.size(), heard.size());
    for (size_t i = 0; i < common; ++i) {
        if (noteOf(given[i]) != noteOf(heard[i]) || isNoteOn(given[i].event) != isNoteOn(heard[i].event)) {
            return ::testing::AssertionFailure() << "event " << i << " given: " << describe(given[i])
                                                 << ", heard: " << describe(heard[i]);
        }
    }
    if (given.size() != heard.size()) {
        return ::testing::AssertionFailure() << given.size() << " events given, " << heard.size() << " heard; first "
                                             << (given.size() > heard.size() ? "missing: " + describe(given[common])
                                                                             : "extra: " + describe(heard[common]));
    }
    return ::testing::AssertionSuccess();
}

// Each note the sender was given from `from` on was heard `delay` frames
// later (`heard` matches `given` one to one).
inline ::testing::AssertionResult heardLater(const std::vector<Timed>& given, const std::vector<Timed>& heard, int64_t delay,
                                      int64_t from = 0) {
    size_t wrong = 0;
    size_t first = 0;
    for (size_t i = 0; i < given.size(); ++i) {
        if (given[i].at < from || heard[i].at - given[i].at == delay) continue;
        if (wrong++ == 0) first = i;
    }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " events not " << delay << " frames later; the first given: "
                                         << describe(given[first]) << ", heard: " << describe(heard[first]);
}

// The sender holds a note after what it was given.
inline bool holdsNote(const std::vector<Timed>& given) {
    int held = 0;
    for (const Timed& timed : notesOf(given)) held += isNoteOn(timed.event) ? 1 : -1;
    return held > 0;
}

class ScheduleTest : public PluginTest {
protected:
    // An instance as a host makes one: announced block size or none, then resumed.
    HostedInstance& makeInstance(float mode, int port, int32_t announced) {
        std::string error;
        auto made = HostedInstance::create(pluginLibrary(), error);
        if (!made) throw std::runtime_error(error);
        made->setSampleRate(kSampleRate);
        if (announced > 0) made->setBlockSize(announced);
        made->resume();
        made->setProgram(0);
        made->setParameter(kMode, mode);
        made->setParameter(kPort, static_cast<float>(port) * 0.125f);
        instances.push_back(std::move(made));
        return *instances.back();
    }
};

}  // namespace brinmesh::testing
