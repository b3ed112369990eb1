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
#include "host/midi_file.h"
#include "host/midi_status.h"
#include "host/route_batch_check.h"
#include "host/song_blocks.h"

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

// What every instance runs in one host cycle; written by the session's
// thread between cycles, read by the workers during one.
struct Cycle {
    int64_t start = 0;
    int32_t frames = 0;
    double nanoSeconds = 0.0;  // monotonic clock when the cycle began
    bool feedSong = false;
    std::vector<vst2::VstMidiEvent> songEvents;  // deltaFrames within the cycle
};

// One instance and what the host saw of it. During a cycle only the worker
// running the instance touches it.
struct Track {
    RouteInstanceSetup setup;
    std::unique_ptr<HostedInstance> instance;
    bool split = false;  // runs each cycle as sub-blocks
    std::vector<vst2::VstMidiEvent> blockEvents;
    VstTimeInfo time{};  // what audioMasterGetTime answers during the instance's block
    std::vector<TimedMidiMessage> received;
    std::vector<NoteOnAt> notesGiven;
    std::vector<NoteOnAt> notesHandedOver;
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
        while (position < song.frameCount()) runCycle(scheduler, true);
        for (int64_t i = 0; i < kDrainCycles; ++i) runCycle(scheduler, true);
        for (Track& track : tracks) track.instance->suspend();
        for (int64_t i = 0; i < kCyclesAfterSuspend; ++i) runCycle(scheduler, false);
    }

    std::optional<std::vector<RouteInstanceResult>> finish(std::string& error) {
        std::error_code status;
        std::filesystem::create_directories(options.outDir, status);
        const double lengthSeconds = static_cast<double>(position) / options.sampleRate;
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
    // [session thread]
    void runCycle(CycleScheduler& scheduler, bool feedSong) {
        cycle.start = position;
        cycle.frames = options.vary ? cycleFrames(random) : options.blockSize;
        cycle.nanoSeconds = monotonicNanoseconds();
        cycle.feedSong = feedSong;
        if (feedSong) {
            song.collect(cycle.start, cycle.frames, cycle.songEvents);
        } else {
            cycle.songEvents.clear();
        }
        if (options.shuffle) std::shuffle(order.begin(), order.end(), random);
        scheduler.runCycle(order);
        position += cycle.frames;
    }

    // [worker thread] The instance's share of the cycle: the whole cycle, or
    // sub-blocks that together make it up.
    void runTrack(Track& track) {
        const int64_t parts = track.split ? options.split : 1;
        for (int64_t part = 0; part < parts; ++part) {
            const auto from = static_cast<int32_t>(cycle.frames * part / parts);
            const auto to = static_cast<int32_t>(cycle.frames * (part + 1) / parts);
            if (to > from) runBlock(track, from, to - from);
        }
    }

    // [worker thread] One block of `frames` frames from `offset` within the cycle.
    void runBlock(Track& track, int32_t offset, int32_t frames) {
        const int64_t blockStart = cycle.start + offset;
        track.time = blockTime(options.transport, blockStart, options.sampleRate,
                               cycle.nanoSeconds + static_cast<double>(offset) * 1e9 / options.sampleRate);
        const ProcessingScope scope(options.offline ? kProcessLevelOffline : kProcessLevelRealtime, &track.time);
        if (track.setup.mode == RouteMode::send && cycle.feedSong) feed(track, offset, frames);
        processBlock(*track.instance, frames);
        collect(track, blockStart, frames);
    }

    // [worker thread] The song's events of this block, timed within it.
    void feed(Track& track, int32_t offset, int32_t frames) {
        track.blockEvents.clear();
        for (const vst2::VstMidiEvent& event : cycle.songEvents) {
            if (event.deltaFrames < offset || event.deltaFrames >= offset + frames) continue;
            vst2::VstMidiEvent copy = event;
            copy.deltaFrames -= offset;
            track.blockEvents.push_back(copy);
            if (isNoteOn(event)) track.notesGiven.push_back(noteOnAt(event, cycle.start + event.deltaFrames));
        }
        track.instance->sendEvents(track.blockEvents);
        track.result.eventsIn += track.blockEvents.size();
    }

    // [worker thread] What the instance handed its host during the block.
    void collect(Track& track, int64_t blockStart, int32_t frames) {
        const auto midi = track.instance->takeMidiOut();
        const auto batches = track.instance->takeBatches();
        track.result.badBatches += countBadBatches(midi, batches, frames);
        for (const vst2::VstMidiEvent& event : midi) {
            ++track.result.eventsOut;
            const int64_t frame = blockStart + event.deltaFrames;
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
    Cycle cycle;
    int64_t position = 0;  // the frame of the host's timeline the next cycle starts at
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
