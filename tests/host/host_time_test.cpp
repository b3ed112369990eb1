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
