#include "host/route_session.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iomanip>
#include <memory>
#include <numeric>
#include <random>

#include "host/cycle_scheduler.h"
#include "host/host_callback.h"
#include "host/hosted_instance.h"
#include "host/loop_timeline.h"
#include "host/midi_file.h"
#include "host/midi_status.h"
#include "host/render_ahead.h"
#include "host/route_batch_check.h"
#include "host/song_blocks.h"
#include "host/sounding_notes.h"

namespace brinmesh::host {
namespace {

// Cycles run after the song so that what is still on the bus reaches the receivers.
constexpr int64_t kDrainCycles = 2;
constexpr int64_t kCyclesAfterSuspend = 2;
constexpr int kMaxThreads = 64;

bool isNoteOn(const vst2::VstMidiEvent& event) {
    return (static_cast<uint8_t>(event.midiData[0]) & 0xF0) == 0x90 && event.midiData[2] != 0;
}

NoteOnAt noteOnAt(const vst2::VstMidiEvent& event, int64_t frame) {
    return {static_cast<uint8_t>(event.midiData[0] & 0x0F), static_cast<uint8_t>(event.midiData[1]), frame};
}

double monotonicNanoseconds() {
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One instance and what the host saw of it. During a cycle only the worker
// running the instance touches it.
struct Track {
    RouteInstanceSetup setup;
    std::unique_ptr<HostedInstance> instance;
    bool split = false;  // runs each cycle as sub-blocks
    RenderAhead schedule;  // real time unless its mode renders ahead
    int64_t nextCycle = 0;  // the first cycle of the timeline it has not played
    int64_t playUntil = 0;  // this host cycle it plays the cycles from nextCycle up to this one
    std::vector<TimelineSegment> segments;
    SoundingNotes sounding;
    std::vector<vst2::VstMidiEvent> blockEvents;
    VstTimeInfo time{};  // what audioMasterGetTime answers during the instance's block
    std::vector<TimedMidiMessage> received;
    std::vector<NoteOnAt> notesGiven;       // at the frames the track had played since the song began
    std::vector<NoteOnAt> notesHandedOver;  // the same
    RouteInstanceResult result;
};

class Session {
public:
    Session(const RouteOptions& options, std::vector<TimedMidiMessage> song)
        : options(options),
          song(std::move(song), options.blockSize, options.sampleRate),
          random(options.seed),
          cycleFrames(std::max(options.blockSize / 4, 1), options.blockSize) {}

    bool createTracks(std::shared_ptr<PluginLibrary> library, std::span<const RouteInstanceSetup> setups,
                      std::string& error) {
        for (const RouteInstanceSetup& setup : setups) {
            auto instance = createRouteInstance(library, setup, options.blockSize, options.sampleRate, error);
            if (instance == nullptr) return false;
            Track track;
            track.setup = setup;
            track.instance = std::move(instance);
            track.split = options.split > 1 && (setup.mode == RouteMode::send) == options.splitSenders;
            if ((setup.mode == RouteMode::send) != options.receiversAhead) {
                track.schedule = RenderAhead(options.ahead, options.aheadVary);
            }
            track.result.setup = setup;
            tracks.push_back(std::move(track));
        }
        // Senders first, as a DAW orders a graph where sends feed receives.
        order.resize(tracks.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::stable_partition(order.begin(), order.end(),
                              [this](size_t i) { return tracks[i].setup.mode == RouteMode::send; });
        return true;
    }

    // Cycles run back to back at either process level: the plug-in reads no
    // clock, so pacing them to real time would change nothing it sees.
    void play() {
        CycleScheduler scheduler(static_cast<size_t>(options.threads), [this](size_t i) { runTrack(tracks[i]); });
        if (options.ahead > 0) preroll(scheduler);
        while (position < song.frameCount()) runCycle(scheduler, true);
        // A receiver rendered ahead hears its senders' last notes only at its
        // next burst, up to a lead later, so the drain grows by the lead.
        const int64_t drained = hostCycle + kDrainCycles + options.ahead;
        while (std::any_of(tracks.begin(), tracks.end(), [drained](const Track& t) { return t.nextCycle < drained; })) {
            runCycle(scheduler, true);
        }
        for (Track& track : tracks) track.instance->suspend();
        for (int64_t i = 0; i < kCyclesAfterSuspend; ++i) runCycle(scheduler, false);
    }

    std::optional<std::vector<RouteInstanceResult>> finish(std::string& error) {
        std::error_code status;
        std::filesystem::create_directories(options.outDir, status);
        int64_t played = 0;
        for (const Track& track : tracks) played = std::max(played, cycleStarts[track.nextCycle]);
        const double lengthSeconds = static_cast<double>(played) / options.sampleRate;
        std::vector<RouteInstanceResult> results;
        for (size_t i = 0; i < tracks.size(); ++i) {
            Track& track = tracks[i];
            RouteStats stats{};
            if (track.instance->routeStats(stats)) {
                track.result.slot = stats.slot;
                track.result.drops = stats.inputRingDrops + stats.outputDrops + stats.staleDiscards;
            }
            track.instance->close();
            if (track.setup.mode == RouteMode::receive) {
                const auto sent = notesSentTo(track.setup.port);
                track.result.delays = measureDelays(sent, track.notesHandedOver);
            }
            const std::string name = "instance-" + std::to_string(i + 1) + "-" + modeName(track.setup.mode) +
                                     "-port" + std::to_string(track.setup.port) + ".mid";
            track.result.outputFile = (std::filesystem::path(options.outDir) / name).string();
            if (!writeMidiFile(track.result.outputFile, track.received, lengthSeconds, error)) return std::nullopt;
            results.push_back(track.result);
        }
        return results;
    }

private:
    // [session thread] Host cycle `hostCycle`: real time plays cycle
    // `hostCycle` of the timeline, and each track plays the cycles its
    // schedule asks for, in order, as one job.
    void runCycle(CycleScheduler& scheduler, bool feedSong) {
        cycleNanoSeconds = monotonicNanoseconds();
        this->feedSong = feedSong;
        // This cycle's length is drawn before any lead's, so that without
        // leads the random sequence is the one it always was.
        knowCycles(hostCycle + 1);
        for (Track& track : tracks) {
            track.playUntil = track.schedule.playUntil(hostCycle, track.nextCycle, random);
            knowCycles(track.playUntil);
        }
        if (options.shuffle) std::shuffle(order.begin(), order.end(), random);
        scheduler.runCycle(order);
        ++hostCycle;
        position = cycleStarts[hostCycle];
    }

    // [session thread] Before real time plays its first block, the tracks
    // that render ahead fill their lead, as a DAW's renderer does when
    // playback starts: from then on a receiver rendered ahead can hear no note
    // on time, not even the song's first, and can be late by one constant.
    void preroll(CycleScheduler& scheduler) {
        cycleNanoSeconds = monotonicNanoseconds();
        feedSong = true;
        for (Track& track : tracks) {
            track.playUntil = track.schedule.rendersAhead() ? track.schedule.playUntil(0, 0, random) : 0;
            knowCycles(track.playUntil);
        }
        scheduler.runCycle(order);
    }

    // [session thread] Draws the lengths of the cycles up to `count`.
    void knowCycles(int64_t count) {
        while (static_cast<int64_t>(cycleStarts.size()) <= count) {
            cycleStarts.push_back(cycleStarts.back() + (options.vary ? cycleFrames(random) : options.blockSize));
        }
    }

    // [worker thread] The instance's share of the host cycle: its cycles in
    // order, each whole or as sub-blocks that together make it up.
    void runTrack(Track& track) {
        for (; track.nextCycle < track.playUntil; ++track.nextCycle) {
            const int64_t start = cycleStarts[track.nextCycle];
            const int64_t frames = cycleStarts[track.nextCycle + 1] - start;
            const int64_t parts = track.split ? options.split : 1;
            for (int64_t part = 0; part < parts; ++part) {
                const int64_t from = frames * part / parts;
                const int64_t to = frames * (part + 1) / parts;
                if (to > from) runBlock(track, start + from, static_cast<int32_t>(to - from));
            }
        }
    }

    // [worker thread] A block of `frames` frames from play position `play`:
    // one process call, or one per piece where the loop cuts it.
    void runBlock(Track& track, int64_t play, int32_t frames) {
        cutAtLoopEnd(play, frames, options.loop, track.segments);
        for (const TimelineSegment& segment : track.segments) {
            // A block ahead is stamped with the moment it is due to be heard.
            const double nanoSeconds =
                cycleNanoSeconds + static_cast<double>(segment.play - position) * 1e9 / options.sampleRate;
            track.time = blockTime(options.transport, segment.timeline, options.sampleRate, nanoSeconds, options.loop);
            const ProcessingScope scope(options.offline ? kProcessLevelOffline : kProcessLevelRealtime, &track.time);
            if (track.setup.mode == RouteMode::send && feedSong) feed(track, segment);
            processBlock(*track.instance, segment.frames);
            collect(track, segment.play, segment.frames);
        }
    }

    // [worker thread] The song's events of this piece of the timeline, as
    // long as the track has not played the song's length: past that a loop
    // would start the song over with notes no receiver is left to hear. With a
    // loop, the notes sounding where it jumps back or where the song is cut end
    // there; without one the song stops after its last message, cutting nothing.
    void feed(Track& track, const TimelineSegment& segment) {
        const int64_t songEnd = song.frameCount() - segment.play;
        const auto songFrames = static_cast<int32_t>(std::clamp<int64_t>(songEnd, 0, segment.frames));
        song.collectAt(segment.timeline, songFrames, track.blockEvents);
        for (const vst2::VstMidiEvent& event : track.blockEvents) {
            if (isNoteOn(event)) track.notesGiven.push_back(noteOnAt(event, segment.play + event.deltaFrames));
        }
        if (options.loop) {
            track.sounding.follow(track.blockEvents);
            if (songEnd >= 0 && songEnd < segment.frames) {
                track.sounding.end(songFrames, track.blockEvents);
            } else if (segment.timeline + segment.frames == options.loop->end) {
                track.sounding.end(segment.frames - 1, track.blockEvents);
            }
        }
        track.instance->sendEvents(track.blockEvents);
        track.result.eventsIn += track.blockEvents.size();
    }

    // [worker thread] What the instance handed its host during the block that
    // started at play position `play`.
    void collect(Track& track, int64_t play, int32_t frames) {
        const auto midi = track.instance->takeMidiOut();
        const auto batches = track.instance->takeBatches();
        track.result.badBatches += countBadBatches(midi, batches, frames);
        for (const vst2::VstMidiEvent& event : midi) {
            ++track.result.eventsOut;
            const int64_t frame = play + event.deltaFrames;
            if (isNoteOn(event)) {
                ++track.result.notesOut;
                track.notesHandedOver.push_back(noteOnAt(event, frame));
            }
            const auto status = static_cast<uint8_t>(event.midiData[0]);
            if (status < 0x80) continue;
            TimedMidiMessage message{static_cast<double>(frame) / options.sampleRate,
                                     {status, static_cast<uint8_t>(event.midiData[1]),
                                      static_cast<uint8_t>(event.midiData[2])},
                                     static_cast<uint8_t>(midiMessageLength(status))};
            track.received.push_back(message);
        }
    }

    // [session thread] The note-ons the senders on `port` were given, in the order they were.
    std::vector<NoteOnAt> notesSentTo(int port) const {
        std::vector<NoteOnAt> sent;
        for (const Track& track : tracks) {
            if (track.setup.mode != RouteMode::send || track.setup.port != port) continue;
            sent.insert(sent.end(), track.notesGiven.begin(), track.notesGiven.end());
        }
        std::stable_sort(sent.begin(), sent.end(), [](const NoteOnAt& a, const NoteOnAt& b) { return a.frame < b.frame; });
        return sent;
    }

    const RouteOptions& options;
    SongBlocks song;
    std::mt19937 random;
    std::uniform_int_distribution<int32_t> cycleFrames;
    std::vector<Track> tracks;
    std::vector<size_t> order;
    // Where each cycle of the timeline starts in play order, one more than
    // the cycles drawn; every track plays the same cycles at its own pace.
    // Grown by the session's thread between host cycles, read by the workers.
    std::vector<int64_t> cycleStarts{0};
    int64_t hostCycle = 0;          // the cycle real time plays next
    int64_t position = 0;           // where that cycle starts in play order
    double cycleNanoSeconds = 0.0;  // monotonic clock when the host cycle began
    bool feedSong = false;
};

}  // namespace

std::optional<std::vector<RouteInstanceResult>> runRoute(const RouteOptions& options, std::string& error) {
    if (options.blockSize <= 0 || !(options.sampleRate > 0.0f)) {
        error = "block size and sample rate must be positive";
        return std::nullopt;
    }
    if (options.threads < 1 || options.threads > kMaxThreads) {
        error = "threads must be 1 to " + std::to_string(kMaxThreads);
        return std::nullopt;
    }
    if (options.split < 1 || options.split > options.blockSize) {
        error = "split must be 1 to the block size";
        return std::nullopt;
    }
    if (options.ahead < 0 || options.ahead > kMaxRouteAhead) {
        error = "ahead must be 0 to " + std::to_string(kMaxRouteAhead) + " blocks";
        return std::nullopt;
    }
    if ((options.aheadVary || options.receiversAhead) && options.ahead == 0) {
        error = std::string(options.receiversAhead ? "--receivers-ahead" : "--ahead-vary") + " needs --ahead 1 or more";
        return std::nullopt;
    }
    if (options.loop && !(options.loop->start >= 0 && options.loop->end > options.loop->start)) {
        error = "a loop must start at frame 0 or later and end after it starts";
        return std::nullopt;
    }
    // A stopped transport has no timeline to render ahead on or to go round.
    if ((options.ahead > 0 || options.loop) && options.transport == Transport::stopped) {
        error = "--ahead and --loop need the transport rolling";
        return std::nullopt;
    }
    const auto setups = parseScenario(options.scenario, error);
    if (!setups) return std::nullopt;
    auto song = readMidiFile(options.midiPath, error);
    if (!song) return std::nullopt;
    auto library = PluginLibrary::load(options.pluginPath, error);
    if (library == nullptr) return std::nullopt;

    Session session(options, std::move(*song));
    if (!session.createTracks(std::move(library), *setups, error)) return std::nullopt;
    session.play();
    return session.finish(error);
}

void writeRouteTable(std::span<const RouteInstanceResult> results, std::ostream& out) {
    out << std::left << std::setw(9) << "instance" << std::setw(6) << "slot" << std::setw(9) << "mode"
        << std::setw(6) << "port" << std::right << std::setw(10) << "events in" << std::setw(11) << "events out"
        << std::setw(7) << "notes" << std::setw(7) << "drops" << std::setw(13) << "bad batches" << '\n';
    for (size_t i = 0; i < results.size(); ++i) {
        const RouteInstanceResult& result = results[i];
        out << std::left << std::setw(9) << i + 1 << std::setw(6)
            << (result.slot ? std::to_string(*result.slot) : "-") << std::setw(9) << modeName(result.setup.mode)
            << std::setw(6) << result.setup.port << std::right << std::setw(10) << result.eventsIn << std::setw(11)
            << result.eventsOut << std::setw(7) << result.notesOut << std::setw(7)
            << (result.drops ? std::to_string(*result.drops) : "-") << std::setw(13) << result.badBatches << '\n';
    }
}

void writeRouteDelays(std::span<const RouteInstanceResult> results, std::ostream& out) {
    for (size_t i = 0; i < results.size(); ++i) {
        const RouteInstanceResult& result = results[i];
        if (!result.delays) continue;
        out << "instance " << i + 1 << " (" << modeName(result.setup.mode) << ", port " << result.setup.port
            << ") delays (samples): ";
        writeDelays(*result.delays, out);
        out << '\n';
    }
}

void writeRouteWarnings(std::span<const RouteInstanceResult> results, std::ostream& out) {
    for (size_t i = 0; i < results.size(); ++i) {
        const size_t bad = results[i].badBatches;
        if (bad == 0) continue;
        out << "warning: instance " << i + 1 << " handed its host " << bad
            << (bad == 1 ? " batch" : " batches") << " out of order or outside the block\n";
    }
}

}  // namespace brinmesh::host
