// The base of every test that needs an X server, and the DPF plug-ins with
// editors they open. Used by the editor host tests only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/hosted_instance.h"

namespace brinmesh::host::testing_support {

// Debian's dpf-plugins-vst: editors of different sizes, drawn with OpenGL.
constexpr const char* kEqPlugin = "/usr/lib/vst/3BandEQ-vst.so";
constexpr int kEqEditorWidth = 392;
constexpr int kEqEditorHeight = 372;
constexpr const char* kPanPlugin = "/usr/lib/vst/PingPongPan-vst.so";     // 308 x 170
constexpr const char* kBarsPlugin = "/usr/lib/vst/glBars-vst.so";         // animated
constexpr const char* kSynthPlugin = "/usr/lib/vst/Nekobi-vst.so";        // an instrument
constexpr const char* kNoEditorPlugin = "/usr/lib/vst/MaBitcrush-vst.so";  // flag clear

// Fails the test, so that its body does not run, when there is no display.
class DisplayTest : public testing::Test {
protected:
    void SetUp() override;
};

// [the thread that will show its editor] Opened and resumed at 48 kHz; a failed
// expectation and null when it cannot be.
std::unique_ptr<HostedInstance> openPlugin(const std::string& path);

}  // namespace brinmesh::host::testing_support
