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
    editor.postNotice(5);
    editor.idle();
    editor.setRefreshTarget(&panel);
    editor.idle();
    EXPECT_EQ(panel.take(), (std::vector<int32_t>{5}));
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
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), QorPluginVstEditor::kNoticeCount);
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
    const int32_t panelAndLamps = 17 + 2;
    for (int open = 0; open < 2; ++open) {
        ASSERT_EQ(editor->open(host.handle()), 1);
        EXPECT_EQ(editor->nextId(), 10000 + panelAndLamps);
        EXPECT_EQ(editor->nextId(), 10001 + panelAndLamps);
        editor->close();
    }
}

}  // namespace
}  // namespace brinmesh
