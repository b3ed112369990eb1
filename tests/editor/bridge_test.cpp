// The editor bridge inside the process: notice marks and their delivery to a
// recording panel, and the identifiers each open hands out.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "editor/qor_plugin_editor.h"
#include "editor/qor_plugin_vst_editor.h"
#include "plugin/vst_plugin.h"
#include "tests/editor/x11_host_window.h"

namespace brinmesh {
namespace {

intptr_t quietHost(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vst2::audioMasterVersion ? 2400 : 0;
}

class RecordingPanel : public QorPluginVstPanel {
public:
    void updateControls(int32_t index) override {
        std::lock_guard<std::mutex> lock(guard);
        calls.push_back(index);
    }
    std::vector<int32_t> take() {
        std::lock_guard<std::mutex> lock(guard);
        return std::exchange(calls, {});
    }

private:
    std::mutex guard;
    std::vector<int32_t> calls;
};

class BridgeTest : public ::testing::Test {
protected:
    BridgeTest() : plugin(quietHost, &failed), editor(&plugin) { editor.setRefreshTarget(&panel); }

    uint8_t failed = 0;
    VSTPlugin plugin;
    QorPluginVstEditor editor;
    RecordingPanel panel;
};

TEST_F(BridgeTest, MarksBetweenTwoIdlesAreDeliveredOnceEachInAscendingOrder) {
    editor.postNotice(12);
    editor.postNotice(2);
    editor.postNotice(12);
    editor.postNotice(12);
    editor.postNotice(140);
    editor.postNotice(-1);
    editor.idle();
    EXPECT_EQ(panel.take(), (std::vector<int32_t>{2, 12}));
    editor.idle();
    EXPECT_TRUE(panel.take().empty());
}

TEST_F(BridgeTest, AFullRefreshDeliversEverythingOnceAndClearsTheMarks) {
    editor.postNotice(3);
    editor.postUpdate();
    editor.postNotice(9);
    editor.idle();
    EXPECT_EQ(panel.take(), (std::vector<int32_t>{QorPluginVstPanel::kEverything}));
    editor.idle();
    EXPECT_TRUE(panel.take().empty());
}

TEST_F(BridgeTest, WithoutAPanelMarksWaitForTheNextOne) {
    editor.setRefreshTarget(nullptr);
    editor.postNotice(2);
    editor.postNotice(6);
    editor.idle();
    editor.setRefreshTarget(&panel);
    editor.idle();
    EXPECT_EQ(panel.take(), (std::vector<int32_t>{2, 6}));
}

// What one lamp's marks between idles deliver: only what turns it on or off.
// A lamp that lit and went quiet since the last idle shows lit for one idle.
struct LampSequence {
    const char* name;
    std::vector<std::vector<int32_t>> marksPerIdle;     // MIDI in: 9 quiet, 10 active
    std::vector<std::vector<int32_t>> deliveredPerIdle;
};

class BridgeLamps : public BridgeTest, public ::testing::WithParamInterface<LampSequence> {};

TEST_P(BridgeLamps, DeliverOnlyChanges) {
    std::vector<std::vector<int32_t>> delivered;
    for (const std::vector<int32_t>& marks : GetParam().marksPerIdle) {
        for (int32_t index : marks) editor.postNotice(index);
        editor.idle();
        delivered.push_back(panel.take());
    }
    EXPECT_EQ(delivered, GetParam().deliveredPerIdle);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, BridgeLamps,
    ::testing::Values(LampSequence{"QuietInstance", {{}, {9}, {}}, {{}, {}, {}}},
                      LampSequence{"ActiveThenQuiet", {{10}, {10}, {10}, {9}, {}}, {{10}, {}, {}, {9}, {}}},
                      LampSequence{"BurstBetweenTwoIdles", {{10, 9}, {}, {}}, {{10}, {9}, {}}},
                      LampSequence{"BurstThenActiveAgain", {{10, 9}, {10}, {10}}, {{10}, {}, {}}},
                      LampSequence{"TwoLampsInOrder", {{12, 10}, {9}, {11}}, {{10, 12}, {9}, {11}}},
                      LampSequence{"OtherNoticesBetween", {{0, 10, 3}, {0, 10}}, {{0, 3, 10}, {0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BridgeTest, AFullRefreshShowsTheLampsDarkSoTheNextActivityLightsThem) {
    editor.postNotice(10);
    editor.idle();
    editor.postUpdate();
    editor.idle();
    editor.postNotice(10);
    editor.idle();
    EXPECT_EQ(panel.take(), (std::vector<int32_t>{10, QorPluginVstPanel::kEverything, 10}));
}

// Counts what the plug-in marks.
class CountingEditor : public QorPluginVstEditor {
public:
    using QorPluginVstEditor::QorPluginVstEditor;
    void postNotice(int32_t index) override {
        ++marks;
        QorPluginVstEditor::postNotice(index);
    }
    int marks = 0;
};

// A real instance's lamps through its editor bridge: an instance without MIDI
// marks and delivers nothing after the first refresh, however many blocks it
// runs; MIDI flowing lights both lamps once, and its end darkens them once.
TEST(InstanceLamps, AreQuietWithoutMidiAndChangeOnlyWhenMidiStartsAndStops) {
    uint8_t failed = 0;
    VSTPlugin plugin(quietHost, &failed);
    auto* editor = new CountingEditor(&plugin);
    plugin.setEditor(editor);
    RecordingPanel panel;
    editor->setRefreshTarget(&panel);
    plugin.setParameter(ThruParameter, 1.0f);  // Send with thru: what comes in goes out to the host
    plugin.resume();
    float silence[64]{};
    float* channels[2] = {silence, silence};
    vst2::VstMidiEvent note{vst2::kVstMidiType, sizeof(vst2::VstMidiEvent), 0, 0, 0, 0, {'\x90', 60, 100, 0}, 0, 0, 0, 0};
    vst2::VstEvents batch{1, 0, {reinterpret_cast<vst2::VstEvent*>(&note), nullptr}};
    const auto blocksThenIdle = [&](bool withMidi) {
        for (int block = 0; block < 4; ++block) {
            if (withMidi) {
                note.midiData[0] = static_cast<char>(block % 2 == 0 ? 0x90 : 0x80);
                plugin.processEvents(&batch);
            }
            plugin.processReplacing(channels, channels, 64);
        }
        editor->idle();
        return panel.take();
    };
    editor->postUpdate();
    EXPECT_EQ(blocksThenIdle(false), (std::vector<int32_t>{QorPluginVstPanel::kEverything}));
    editor->marks = 0;
    for (int idle = 0; idle < 20; ++idle) ASSERT_EQ(blocksThenIdle(false), std::vector<int32_t>{}) << "idle " << idle;
    EXPECT_EQ(editor->marks, 0) << "marks in 80 blocks without MIDI";
    EXPECT_EQ(blocksThenIdle(true), (std::vector<int32_t>{ActivityInputActive, ActivityOutputActive}));
    EXPECT_EQ(blocksThenIdle(true), std::vector<int32_t>{});
    EXPECT_EQ(blocksThenIdle(false), (std::vector<int32_t>{ActivityInputIdle, ActivityOutputIdle}));
    EXPECT_EQ(blocksThenIdle(false), std::vector<int32_t>{});
}

TEST_F(BridgeTest, MarksFromSeveralThreadsWhileIdlingAreAllDelivered) {
    constexpr int kThreads = 4;
    std::atomic<bool> go{false};
    std::vector<std::thread> markers;
    for (int t = 0; t < kThreads; ++t) {
        markers.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int32_t index = t; index < QorPluginVstEditor::kNoticeCount; index += kThreads) editor.postNotice(index);
        });
    }
    go = true;
    std::vector<bool> seen(QorPluginVstEditor::kNoticeCount, false);
    const auto collect = [&] {
        for (int32_t index : panel.take()) seen[static_cast<size_t>(index)] = true;
    };
    for (int i = 0; i < 1000; ++i) {
        editor.idle();
        collect();
    }
    for (auto& marker : markers) marker.join();
    editor.idle();
    collect();
    // Every lamp's on notice lights it; whether its off notice then changes
    // anything depends on which thread marked first.
    for (int32_t index = 0; index < QorPluginVstEditor::kNoticeCount; ++index) {
        if (isLampNotice(index) && !noticeLightsLamp(index)) continue;
        EXPECT_TRUE(seen[static_cast<size_t>(index)]) << "notice " << index;
    }
}

TEST(EditorIdentifiers, EveryOpenHandsOutTheSameIdentifiersFrom10000) {
    if (!testing::displayProblem().empty()) GTEST_FAIL() << testing::displayProblem();
    uint8_t failed = 0;
    VSTPlugin plugin(quietHost, &failed);
    auto* editor = new QorPluginEditor(&plugin);
    plugin.setEditor(editor);
    testing::X11HostWindow host(200, 220);
    // The panel takes 10000 onwards for its controls (tests/panel checks
    // which); the first identifier left over is the same after every open.
    const int32_t panelAndLamps = 18 + 2;
    for (int open = 0; open < 2; ++open) {
        ASSERT_EQ(editor->open(host.handle()), 1);
        EXPECT_EQ(editor->nextId(), 10000 + panelAndLamps);
        EXPECT_EQ(editor->nextId(), 10001 + panelAndLamps);
        editor->close();
    }
}

}  // namespace
}  // namespace brinmesh
