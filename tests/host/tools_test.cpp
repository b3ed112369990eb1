// The command-line tool's parts: the demo song the repository carries, the
// scenario syntax and whole route sessions run with the probe plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "host/demo_song.h"
#include "host/midi_file.h"
#include "host/route_scenario.h"
#include "host/route_session.h"

namespace {

using namespace brinmesh::host;

// Notes still sounding per channel and key; never negative, empty at the end when balanced.
std::map<int, int> soundingNotes(const std::vector<TimedMidiMessage>& messages) {
    std::map<int, int> sounding;
    for (const auto& message : messages) {
        const int kind = message.bytes[0] & 0xF0;
        const int key = (message.bytes[0] & 0x0F) * 128 + message.bytes[1];
        if (kind == 0x90 && message.bytes[2] > 0) ++sounding[key];
        if (kind == 0x80 || (kind == 0x90 && message.bytes[2] == 0)) {
            EXPECT_GT(sounding[key], 0) << "note-off without note-on at " << message.seconds << " s";
            if (--sounding[key] == 0) sounding.erase(key);
        }
    }
    return sounding;
}

TEST(DemoSong, RepositoryFileIsTheCurrentSongWithBalancedNotes) {
    std::string error;
    const auto file = readMidiFile(BRINMESH_DEMO_MIDI, error);
    ASSERT_TRUE(file) << error << " (regenerate with: brinmesh-host make-demo data/demo.mid)";
    const auto song = demoSong();
    ASSERT_EQ(file->size(), song.size());
    for (size_t i = 0; i < song.size(); ++i) {
        EXPECT_NEAR((*file)[i].seconds, song[i].seconds, 1e-3) << "message " << i;
        EXPECT_EQ((*file)[i].bytes, song[i].bytes) << "message " << i;
    }
    EXPECT_TRUE(soundingNotes(*file).empty());
    EXPECT_GT(file->back().seconds, 8.0);
    EXPECT_LE(file->back().seconds, kDemoSongSeconds);
}

TEST(RouteScenario, ParsesModesAndPortsAndRejectsAnythingElse) {
    std::string error;
    const auto setups = parseScenario("S3,R3,r0,R7", error);
    ASSERT_TRUE(setups) << error;
    ASSERT_EQ(setups->size(), 4u);
    EXPECT_EQ((*setups)[0].mode, RouteMode::send);
    EXPECT_EQ((*setups)[0].port, 3);
    EXPECT_EQ((*setups)[2].mode, RouteMode::receive);
    EXPECT_EQ((*setups)[2].port, 0);
    EXPECT_EQ((*setups)[3].port, 7);

    for (const char* bad : {"", "S8", "X1", "S3,", ",S3", "S3,,R3", "S", "S33", "R-1"}) {
        EXPECT_FALSE(parseScenario(bad, error)) << "'" << bad << "'";
    }
}

// The probe hands back every event it is given in the same block, so the Send
// instance's file must reproduce the song however the host schedules and cuts
// its cycles: each message fed exactly once, at block start + deltaFrames.
TEST(RouteSession, FeedsTheSongOnceWhateverTheScheduleAndWritesWhatEachInstanceHandedBack) {
    const auto song = demoSong();
    const auto noteOns = static_cast<size_t>(std::count_if(song.begin(), song.end(), [](const TimedMidiMessage& message) {
        return (message.bytes[0] & 0xF0) == 0x90 && message.bytes[2] > 0;
    }));
    const struct {
        const char* name;
        void (*configure)(RouteOptions&);
    } schedules[] = {
        {"one thread, senders first", [](RouteOptions&) {}},
        {"threads and shuffled order", [](RouteOptions& o) { o.threads = 3; o.shuffle = true; }},
        {"senders in sub-blocks", [](RouteOptions& o) { o.split = 4; o.splitSenders = true; }},
        {"receivers in sub-blocks", [](RouteOptions& o) { o.split = 4; }},
        {"varying cycles in sub-blocks", [](RouteOptions& o) {
             o.blockSize = 1000;
             o.vary = true;
             o.split = 3;
             o.splitSenders = true;
             o.seed = 5;
         }},
    };
    for (const auto& schedule : schedules) {
        SCOPED_TRACE(schedule.name);
        const std::filesystem::path outDir = std::filesystem::path(testing::TempDir()) / "route-session";
        std::filesystem::remove_all(outDir);
        RouteOptions options;
        options.pluginPath = BRINMESH_PROBE_PLUGIN;
        options.midiPath = BRINMESH_DEMO_MIDI;
        options.outDir = outDir.string();
        options.scenario = "S3,R3,R4";
        // The song's events fall 0 and 80 frames into blocks of 160, the latter
        // on a boundary of sub-blocks.
        options.blockSize = 160;
        schedule.configure(options);

        std::string error;
        const auto results = runRoute(options, error);
        ASSERT_TRUE(results) << error;
        ASSERT_EQ(results->size(), 3u);
        const RouteInstanceResult& sender = (*results)[0];
        EXPECT_EQ(sender.eventsIn, song.size());
        EXPECT_EQ(sender.eventsOut, song.size());
        EXPECT_EQ(sender.notesOut, noteOns);
        EXPECT_FALSE(sender.delays);
        EXPECT_EQ(std::filesystem::path(sender.outputFile).filename(), "instance-1-send-port3.mid");

        const auto written = readMidiFile(sender.outputFile, error);
        ASSERT_TRUE(written) << error;
        ASSERT_EQ(written->size(), song.size());
        for (size_t i = 0; i < song.size(); ++i) {
            EXPECT_NEAR((*written)[i].seconds, song[i].seconds, 1e-3) << "message " << i;
            EXPECT_EQ((*written)[i].bytes, song[i].bytes) << "message " << i;
        }
        for (const RouteInstanceResult& result : *results) EXPECT_EQ(result.badBatches, 0u);
        // Probes share no bus: the receiver on the sender's port misses every note.
        const std::pair<const RouteInstanceResult&, size_t> receivers[] = {{(*results)[1], noteOns}, {(*results)[2], 0}};
        for (const auto& [receiver, lost] : receivers) {
            EXPECT_EQ(receiver.eventsIn, 0u);
            ASSERT_TRUE(receiver.delays);
            EXPECT_TRUE(receiver.delays->counts.empty());
            EXPECT_EQ(receiver.delays->lost, lost);
            const auto file = readMidiFile(receiver.outputFile, error);
            ASSERT_TRUE(file) << error;
            EXPECT_TRUE(file->empty());
        }
    }
}

// A plug-in that hands a block's events over a block later, deltaFrames
// unchanged, puts some past the end of a shorter block (sub-blocks of cycles
// that vary): route warns about each instance that did.
TEST(RouteSession, WarnsAboutBatchesHandedOverOutsideTheirBlock) {
    RouteOptions options;
    options.pluginPath = BRINMESH_PROBE_PLUGIN;
    options.midiPath = BRINMESH_DEMO_MIDI;
    options.outDir = (std::filesystem::path(testing::TempDir()) / "route-late").string();
    options.scenario = "S7,S3";  // the probe on port 7 is late
    options.blockSize = 160;
    options.vary = true;
    options.split = 4;
    options.splitSenders = true;

    std::string error;
    const auto results = runRoute(options, error);
    ASSERT_TRUE(results) << error;
    EXPECT_GT((*results)[0].badBatches, 0u);
    EXPECT_EQ((*results)[0].eventsOut, demoSong().size()) << "late, but all handed over";
    EXPECT_EQ((*results)[1].badBatches, 0u);
    std::ostringstream warnings;
    writeRouteWarnings(*results, warnings);
    EXPECT_EQ(warnings.str(), "warning: instance 1 handed its host " + std::to_string((*results)[0].badBatches) +
                                  " batches out of order or outside the block\n");
}

}  // namespace
