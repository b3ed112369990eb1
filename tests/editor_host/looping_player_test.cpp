// The editor command's audio thread: it runs blocks at the pace of real time,
// feeds its song over and over to the first instance only, and counts what each
// instance hands back. The host tests' probe plug-in hands back what it is given.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "host/looping_player.h"
#include "host/route_instance.h"

namespace {

using namespace brinmesh::host;
using namespace std::chrono_literals;

constexpr int32_t kBlockSize = 512;
constexpr float kSampleRate = 48000.0f;

TEST(LoopingPlayer, FeedsTheSongInALoopToTheSenderInRealTime) {
    std::string error;
    auto library = PluginLibrary::load(BRINMESH_PROBE_PLUGIN, error);
    ASSERT_NE(library, nullptr) << error;
    std::vector<std::unique_ptr<HostedInstance>> instances;
    for (const RouteMode mode : {RouteMode::send, RouteMode::receive}) {
        instances.push_back(createRouteInstance(library, {mode, 3}, kBlockSize, kSampleRate, error));
        ASSERT_NE(instances.back(), nullptr) << error;
    }
    // One note, on at 0 s and off at 0.1 s: ten blocks a loop.
    const std::vector<TimedMidiMessage> song{{0.0, {0x90, 60, 100}, 3}, {0.1, {0x80, 60, 0}, 3}};
    const SongBlocks blocks(song, kBlockSize, kSampleRate);
    const int64_t loopBlocks = blocks.blockCount();
    ASSERT_EQ(loopBlocks, 10);

    const auto start = std::chrono::steady_clock::now();
    int64_t blocksRun = 0;
    std::vector<int64_t> eventsOut;
    {
        LoopingPlayer player(blocks, *instances[0], {instances[1].get()}, kBlockSize, kSampleRate);
        std::this_thread::sleep_for(1s);
        blocksRun = player.blocksRun();
        for (size_t i = 0; i < instances.size(); ++i) eventsOut.push_back(player.eventsOut(i));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double realTimeBlocks = seconds * kSampleRate / kBlockSize;

    // Never ahead of real time (the first block is due at once); behind only on a slow machine.
    EXPECT_LE(blocksRun, static_cast<int64_t>(realTimeBlocks) + 2);
    EXPECT_GE(blocksRun, 3 * loopBlocks);
    // Each loop's note-on and note-off, plus those of the loop under way.
    const int64_t loops = blocksRun / loopBlocks;
    EXPECT_GE(eventsOut[0], 2 * loops);
    EXPECT_LE(eventsOut[0], 2 * (loops + 1));
    EXPECT_EQ(eventsOut[1], 0) << "the song reached an instance other than the sender";
}

}  // namespace
