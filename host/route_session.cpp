#include "host/route_session.h"

#include <filesystem>
#include <iomanip>
#include <memory>

#include "host/hosted_instance.h"
#include "host/midi_file.h"
#include "host/song_blocks.h"

namespace brinmesh::host {
namespace {

// Blocks run after the song so that what is still on the bus reaches the receivers.
constexpr int64_t kDrainBlocks = 2;
constexpr int64_t kBlocksAfterSuspend = 2;

uint8_t messageSize(uint8_t status) {
    switch (status & 0xF0) {
        case 0xC0:
        case 0xD0: return 2;
        case 0xF0: return status == 0xF2 ? 3 : (status == 0xF1 || status == 0xF3) ? 2 : 1;
        default: return 3;
    }
}

struct Track {
    RouteInstanceSetup setup;
    std::unique_ptr<HostedInstance> instance;
    std::vector<TimedMidiMessage> received;
    RouteInstanceResult result;
};

class Session {
public:
    Session(const RouteOptions& options, std::vector<TimedMidiMessage> song)
        : options(options), song(std::move(song), options.blockSize, options.sampleRate) {}

    bool createTracks(std::shared_ptr<PluginLibrary> library, std::span<const RouteInstanceSetup> setups,
                      std::string& error) {
        for (const RouteInstanceSetup& setup : setups) {
            auto instance = createRouteInstance(library, setup, options.blockSize, options.sampleRate, error);
            if (instance == nullptr) return false;
            tracks.push_back({setup, std::move(instance), {}, {setup, {}, {}, 0, 0, 0, {}}});
        }
        return true;
    }

    void play() {
        const int64_t songBlocks = song.blockCount();
        for (int64_t block = 0; block < songBlocks + kDrainBlocks; ++block) runBlock(block, true);
        for (Track& track : tracks) track.instance->suspend();
        for (int64_t i = 0; i < kBlocksAfterSuspend; ++i) runBlock(songBlocks + kDrainBlocks + i, false);
    }

    std::optional<std::vector<RouteInstanceResult>> finish(std::string& error) {
        std::error_code status;
        std::filesystem::create_directories(options.outDir, status);
        const double lengthSeconds = static_cast<double>(blocksRun * options.blockSize) / options.sampleRate;
        std::vector<RouteInstanceResult> results;
        for (size_t i = 0; i < tracks.size(); ++i) {
            Track& track = tracks[i];
            RouteStats stats{};
            if (track.instance->routeStats(stats)) {
                track.result.slot = stats.slot;
                track.result.drops = stats.inputRingDrops + stats.outputDrops + stats.staleDiscards;
            }
            track.instance->close();
            const std::string name = "instance-" + std::to_string(i + 1) + "-" + modeName(track.setup.mode) +
                                     "-port" + std::to_string(track.setup.port) + ".mid";
            track.result.outputFile = (std::filesystem::path(options.outDir) / name).string();
            if (!writeMidiFile(track.result.outputFile, track.received, lengthSeconds, error)) return std::nullopt;
            results.push_back(track.result);
        }
        return results;
    }

private:
    void runBlock(int64_t block, bool feedSong) {
        const int64_t blockStart = block * options.blockSize;
        if (feedSong) {
            song.collect(blockStart, blockEvents);
        } else {
            blockEvents.clear();
        }
        for (Track& track : tracks) {
            if (track.setup.mode != RouteMode::send) continue;
            if (feedSong) {
                track.instance->sendEvents(blockEvents);
                track.result.eventsIn += blockEvents.size();
            }
            process(track, blockStart);
        }
        for (Track& track : tracks) {
            if (track.setup.mode != RouteMode::send) process(track, blockStart);
        }
        ++blocksRun;
    }

    void process(Track& track, int64_t blockStart) {
        processBlock(*track.instance, options.blockSize);
        for (const vst2::VstMidiEvent& event : track.instance->takeMidiOut()) {
            ++track.result.eventsOut;
            const auto status = static_cast<uint8_t>(event.midiData[0]);
            if ((status & 0xF0) == 0x90 && event.midiData[2] != 0) ++track.result.notesOut;
            if (status < 0x80) continue;
            TimedMidiMessage message{static_cast<double>(blockStart + event.deltaFrames) / options.sampleRate,
                                     {status, static_cast<uint8_t>(event.midiData[1]),
                                      static_cast<uint8_t>(event.midiData[2])},
                                     messageSize(status)};
            track.received.push_back(message);
        }
    }

    const RouteOptions& options;
    SongBlocks song;
    std::vector<Track> tracks;
    std::vector<vst2::VstMidiEvent> blockEvents;
    int64_t blocksRun = 0;
};

}  // namespace

std::optional<std::vector<RouteInstanceResult>> runRoute(const RouteOptions& options, std::string& error) {
    if (options.blockSize <= 0 || !(options.sampleRate > 0.0f)) {
        error = "block size and sample rate must be positive";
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
        << std::setw(7) << "notes" << std::setw(7) << "drops" << '\n';
    for (size_t i = 0; i < results.size(); ++i) {
        const RouteInstanceResult& result = results[i];
        out << std::left << std::setw(9) << i + 1 << std::setw(6)
            << (result.slot ? std::to_string(*result.slot) : "-") << std::setw(9) << modeName(result.setup.mode)
            << std::setw(6) << result.setup.port << std::right << std::setw(10) << result.eventsIn << std::setw(11)
            << result.eventsOut << std::setw(7) << result.notesOut << std::setw(7)
            << (result.drops ? std::to_string(*result.drops) : "-") << '\n';
    }
}

}  // namespace brinmesh::host
