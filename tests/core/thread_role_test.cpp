// Builds that check thread roles end the process when a host breaks one: a
// call that may wait for a lock made from inside an audio call, which would
// let an audio thread block, or two threads in one instance's audio path.
#include "plugin/thread_role.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "plugin/midi_message.h"
#include "plugin/vst_plugin.h"

namespace brinmesh {
namespace {

// Asks for the chunk while the plug-in hands it MIDI, on the audio thread.
intptr_t chunkAskingHost(vst2::AEffect* effect, int32_t opcode, int32_t, intptr_t, void*, float) {
    if (opcode == vst2::audioMasterVersion) return 2400;
    if (opcode == vst2::audioMasterProcessEvents && effect != nullptr) {
        void* chunk = nullptr;
        effect->dispatcher(effect, vst2::effGetChunk, 0, 0, &chunk, 0.0f);
    }
    return 0;
}

TEST(ThreadRoleDeathTest, AChunkAskedForInsideAnAudioCallEndsTheProcess) {
#if !defined(BRINMESH_CHECK_THREAD_ROLES)
    GTEST_SKIP() << "this build does not check thread roles";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto playThroughHost = [] {
        uint8_t failed = 0;
        auto plugin = std::make_unique<VSTPlugin>(chunkAskingHost, &failed);
        plugin->setParameter(ThruParameter, 1.0f);
        vst2::VstMidiEvent note = makeMidiEvent(kNoteOn, 60, 100);
        struct {
            int32_t numEvents;
            intptr_t reserved;
            vst2::VstEvent* events[1];
        } batch{1, 0, {reinterpret_cast<vst2::VstEvent*>(&note)}};
        for (int block = 0; block < 4; ++block) {
            plugin->processEvents(reinterpret_cast<vst2::VstEvents*>(&batch));
            plugin->processReplacing(nullptr, nullptr, 64);
        }
    };
    EXPECT_DEATH(playThroughHost(), "getChunk called inside an audio call");
}

// While the plug-in hands over MIDI inside one thread's block, another
// thread enters the same instance's audio path.
intptr_t secondThreadHost(vst2::AEffect* effect, int32_t opcode, int32_t, intptr_t, void*, float) {
    if (opcode == vst2::audioMasterVersion) return 2400;
    if (opcode == vst2::audioMasterProcessEvents && effect != nullptr) {
        std::thread other([effect] { effect->processReplacing(effect, nullptr, nullptr, 64); });
        other.join();
    }
    return 0;
}

TEST(ThreadRoleDeathTest, ASecondThreadInOneInstancesAudioPathEndsTheProcess) {
#if !defined(BRINMESH_CHECK_THREAD_ROLES)
    GTEST_SKIP() << "this build does not check thread roles";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto playOnTwoThreads = [] {
        uint8_t failed = 0;
        auto plugin = std::make_unique<VSTPlugin>(secondThreadHost, &failed);
        plugin->setParameter(ThruParameter, 1.0f);
        vst2::VstMidiEvent note = makeMidiEvent(kNoteOn, 60, 100);
        struct {
            int32_t numEvents;
            intptr_t reserved;
            vst2::VstEvent* events[1];
        } batch{1, 0, {reinterpret_cast<vst2::VstEvent*>(&note)}};
        for (int block = 0; block < 4; ++block) {
            plugin->processEvents(reinterpret_cast<vst2::VstEvents*>(&batch));
            plugin->processReplacing(nullptr, nullptr, 64);
        }
    };
    EXPECT_DEATH(playOnTwoThreads(), "entered by a second thread");
}

}  // namespace
}  // namespace brinmesh
