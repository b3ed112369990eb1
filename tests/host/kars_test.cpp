// Our host against a plug-in someone else built: Debian's DPF synth Kars.
// Our host and our plug-in share vst2/, so only a third-party binary shows
// that the host really speaks the interface as other plug-ins expect it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "host/hosted_instance.h"
#include "host/plugin_info.h"

namespace {

using namespace brinmesh::host;

constexpr const char* kKarsPath = "/usr/lib/vst/Kars-vst.so";
// Each block is both requested from Kars and read back at this size, so renderPeak reads exactly
// the frames that processReplacing rendered.
constexpr int32_t kBlockSize = 256;

class KarsHost : public testing::Test {
protected:
    void SetUp() override {
        // A fatal assertion in SetUp stops the test before its body runs, so a machine without the
        // package fails with the install hint instead of crashing on a null instance.
        ASSERT_TRUE(std::filesystem::exists(kKarsPath))
            << kKarsPath << " is missing; install the Debian package dpf-plugins-vst";
        std::string error;
        auto library = PluginLibrary::load(kKarsPath, error);
        ASSERT_NE(library, nullptr) << error;
        kars = HostedInstance::create(library, error);
        ASSERT_NE(kars, nullptr) << error;
    }

    // Opens the plug-in, sets sample rate and block size, then resumes and starts processing; the
    // note test undoes the last two steps in reverse order.
    void startAudio() {
        kars->open();
        kars->setSampleRate(48000.0f);
        kars->setBlockSize(kBlockSize);
        kars->resume();
        kars->startProcess();
    }

    // Peak of the first output over `blocks` blocks.
    float renderPeak(int blocks) {
        // Takes the largest absolute sample, so negative swings count too. A block that fails to
        // process is recorded, but rendering still continues.
        float peak = 0.0f;
        for (int block = 0; block < blocks; ++block) {
            EXPECT_TRUE(kars->processReplacing(kBlockSize));
            for (float sample : kars->output(0).first(kBlockSize)) peak = std::max(peak, std::fabs(sample));
        }
        return peak;
    }

    std::unique_ptr<HostedInstance> kars;
};

TEST_F(KarsHost, LearnsWhatTheSynthSaysAboutItself) {
    kars->open();
    const vst2::AEffect& effect = kars->effect();
    EXPECT_EQ(effect.magic, vst2::kEffectMagic);
    EXPECT_EQ(kars->effectName(), "Kars");
    EXPECT_FALSE(kars->vendor().empty());
    EXPECT_NE(effect.flags & vst2::effFlagsIsSynth, 0);
    EXPECT_NE(effect.flags & vst2::effFlagsCanReplacing, 0);
    EXPECT_EQ(kars->category(), vst2::kPlugCategSynth);
    EXPECT_EQ(effect.numInputs, 0);
    EXPECT_GE(effect.numOutputs, 1);
    EXPECT_EQ(kars->canDo("receiveVstMidiEvent"), 1);
    EXPECT_EQ(kars->canDo("receiveVstEvents"), 1);
    // 2400 is the VST 2.4 version number.
    EXPECT_EQ(kars->vstVersion(), 2400);
    ASSERT_GE(effect.numParams, 1);
    for (int32_t i = 0; i < effect.numParams; ++i) {
        const TextQuery name = kars->parameterName(i);
        EXPECT_FALSE(name.text.empty()) << "parameter " << i;
    }
    // DPF asks for the host's version before it creates anything, with no effect yet.
    const auto calls = kars->calls();
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const HostCall& call) {
        return call.opcode == vst2::audioMasterVersion && call.effectWasNull;
    }));
}

TEST_F(KarsHost, PlaysANoteSentThroughProcessEventsAndIsSilentWithout) {
    startAudio();
    // The check asks for exact silence, not just a level below the note test's threshold.
    EXPECT_EQ(renderPeak(8), 0.0f) << "Kars makes sound without any note";

    // Value-initialised, so every field not set below stays zero, including deltaFrames, which
    // puts the note at the block's first frame.
    vst2::VstMidiEvent noteOn{};
    noteOn.type = vst2::kVstMidiType;
    noteOn.byteSize = sizeof noteOn;
    noteOn.midiData[0] = static_cast<char>(0x90);
    noteOn.midiData[1] = 60;
    noteOn.midiData[2] = 100;
    // The note is handed over before the next processReplacing, so it sounds within the eight
    // blocks rendered right after it.
    kars->sendEvents(std::span(&noteOn, 1));
    EXPECT_GT(renderPeak(8), 0.01f) << "no sound after a note-on";

    kars->stopProcess();
    kars->suspend();
}

TEST_F(KarsHost, InfoReportNamesThePluginAndItsUniqueId) {
    std::ostringstream report;
    writePluginInfo(*kars, report);
    EXPECT_NE(report.str().find("effect name:    Kars"), std::string::npos) << report.str();
    // The report gives the unique ID both as four characters and in hex.
    EXPECT_EQ(fourCharText(kars->effect().uniqueID), "DKrs");
    EXPECT_NE(report.str().find("'DKrs' (0x444b7273)"), std::string::npos) << report.str();
    EXPECT_NE(report.str().find("IsSynth"), std::string::npos) << report.str();
}

}  // namespace
