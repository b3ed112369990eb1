// What the tests of the built plug-in share: the library loaded through our
// own host exactly as a DAW loads it, instances that close themselves at the
// end of a test, MIDI builders and, on Linux, a way to read what went to
// standard error.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/hosted_instance.h"
#include "host/plugin_library.h"
#include "plugin/route_stats.h"
#include "vst2/aeffect.h"

namespace brinmesh::testing {

using host::HostedInstance;

// The five parameters as the host writes them.
enum : int32_t { kMode = 0, kPort = 1, kThru = 2, kPanic = 3, kTiming = 4 };
constexpr float kLive = 0.0f;
constexpr float kInTime = 1.0f;
constexpr float kSend = 0.0f;
constexpr float kReceive = 1.0f;
constexpr int32_t kBlock = 64;

std::shared_ptr<host::PluginLibrary> pluginLibrary();

vst2::VstMidiEvent midi(uint8_t status, uint8_t data1, uint8_t data2, int32_t deltaFrames = 0);
inline vst2::VstMidiEvent noteOn(int channel, int note, int velocity = 100) {
    return midi(static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(note), static_cast<uint8_t>(velocity));
}
inline vst2::VstMidiEvent noteOff(int channel, int note, int velocity = 0) {
    return midi(static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(note), static_cast<uint8_t>(velocity));
}
inline vst2::VstMidiEvent controller(int channel, int number, int value) {
    return midi(static_cast<uint8_t>(0xB0 | channel), static_cast<uint8_t>(number), static_cast<uint8_t>(value));
}

// The three MIDI bytes of each event, for comparing what came out.
using Bytes = std::vector<std::vector<int>>;
Bytes bytesOf(const std::vector<vst2::VstMidiEvent>& events);

#ifndef _WIN32
// Runs `action` with standard error sent to a file; returns what was written.
template <typename Action>
std::string captureStderr(Action&& action);
#endif

class PluginTest : public ::testing::Test {
protected:
    void TearDown() override;

    // A resumed instance with its first setProgram done, as hosts leave a new
    // instance; asserts that the plug-in made one.
    HostedInstance& create();
    // Null when the plug-in refused; the test keeps ownership either way.
    std::unique_ptr<HostedInstance> tryCreate();
    HostedInstance& make(float mode, int port, bool thru = false);
    void close(HostedInstance& instance);
    // The instance's route statistics; a failure when it does not answer.
    static RouteStats statsOf(HostedInstance& instance);
    int32_t slotOf(HostedInstance& instance);

    // One block for each instance, in the order given.
    static void runBlock(std::initializer_list<HostedInstance*> instances);
    static void runBlocks(int count, std::initializer_list<HostedInstance*> instances);

    std::vector<std::unique_ptr<HostedInstance>> instances;
};

}  // namespace brinmesh::testing

#ifndef _WIN32
#include "tests/plugin/capture_stderr.inl"
#endif
