// What our host answers a plug-in that asks for the time or the process level:
// the block's position while the transport rolls, a fixed one while it stands,
// and both answers only on the thread that runs the block.
#include <gtest/gtest.h>

#include <thread>

#include "host/host_callback.h"
#include "host/host_time.h"

namespace {

using namespace brinmesh::host;

intptr_t askHost(int32_t opcode) { return hostCallback(nullptr, opcode, 0, 0, nullptr, 0.0f); }

TEST(HostTime, FollowsTheBlockWhileRollingAndStandsStillWhenStopped) {
    const struct {
        Transport transport;
        int64_t blockStart;
        double samplePos;
        int32_t flags;
    } cases[] = {
        {Transport::rolling, 0, 0.0, kVstNanosValid | kVstTransportPlaying},
        {Transport::rolling, 1536, 1536.0, kVstNanosValid | kVstTransportPlaying},
        {Transport::stopped, 0, 0.0, kVstNanosValid},
        {Transport::stopped, 1536, 0.0, kVstNanosValid},
    };
    for (const auto& c : cases) {
        const VstTimeInfo time = blockTime(c.transport, c.blockStart, 44100.0f, 7.5e9);
        EXPECT_EQ(time.samplePos, c.samplePos) << c.blockStart;
        EXPECT_EQ(time.flags, c.flags) << c.blockStart;
        EXPECT_EQ(time.sampleRate, 44100.0);
        EXPECT_EQ(time.nanoSeconds, 7.5e9);
    }
}

// A loop's bounds and the position come in quarter notes at 120 BPM, a quarter
// being half a second's frames; a stopped transport keeps its loop.
TEST(HostTime, GivesTheLoopAndThePositionInQuarterNotes) {
    constexpr int32_t kLooping =
        kVstPpqPosValid | kVstTempoValid | kVstTransportCycleActive | kVstCyclePosValid | kVstNanosValid;
    const LoopRange loop{96000, 384000};
    const struct {
        Transport transport;
        float sampleRate;
        double ppqPos;
        double cycleStartPos;
        double cycleEndPos;
        int32_t flags;
    } cases[] = {
        {Transport::rolling, 48000.0f, 1.5, 4.0, 16.0, kLooping | kVstTransportPlaying},
        {Transport::rolling, 96000.0f, 0.75, 2.0, 8.0, kLooping | kVstTransportPlaying},
        {Transport::stopped, 48000.0f, 0.0, 4.0, 16.0, kLooping},
    };
    for (const auto& c : cases) {
        const VstTimeInfo time = blockTime(c.transport, 36000, c.sampleRate, 2e9, loop);
        EXPECT_EQ(time.flags, c.flags) << c.sampleRate;
        EXPECT_DOUBLE_EQ(time.ppqPos, c.ppqPos) << c.sampleRate;
        EXPECT_DOUBLE_EQ(time.cycleStartPos, c.cycleStartPos) << c.sampleRate;
        EXPECT_DOUBLE_EQ(time.cycleEndPos, c.cycleEndPos) << c.sampleRate;
        EXPECT_EQ(time.tempo, 120.0);
    }
}

TEST(HostTime, AnswersOnlyOnTheThreadRunningTheBlock) {
    const VstTimeInfo time = blockTime(Transport::rolling, 512, 48000.0f, 1e9);
    {
        const ProcessingScope scope(kProcessLevelOffline, &time);
        EXPECT_EQ(askHost(vst2::audioMasterGetTime), reinterpret_cast<intptr_t>(&time));
        EXPECT_EQ(askHost(vst2::audioMasterGetCurrentProcessLevel), kProcessLevelOffline);
        intptr_t elsewhere[2] = {-1, -1};
        std::thread([&] {
            elsewhere[0] = askHost(vst2::audioMasterGetTime);
            elsewhere[1] = askHost(vst2::audioMasterGetCurrentProcessLevel);
        }).join();
        EXPECT_EQ(elsewhere[0], 0);
        EXPECT_EQ(elsewhere[1], kProcessLevelUnknown);
    }
    EXPECT_EQ(askHost(vst2::audioMasterGetTime), 0);
    EXPECT_EQ(askHost(vst2::audioMasterGetCurrentProcessLevel), kProcessLevelUnknown);
}

}  // namespace
