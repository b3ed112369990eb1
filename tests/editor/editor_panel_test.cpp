// The editor's panel through the built library in a host window of our own,
// with real pointer clicks: buttons change the plug-in as edits the host
// hears of, and the lamps follow MIDI that really went through it.
#include <chrono>
#include <thread>
#include <tuple>

#include "tests/editor/x11_host_window.h"
#include "tests/plugin/plugin_fixture.h"

namespace brinmesh::testing {
namespace {

constexpr unsigned long kLampLit = 0xFFFF00;
constexpr unsigned long kLampDark = 0x000000;

class EditorPanelTest : public PluginTest {
protected:
    void SetUp() override {
        if (!displayProblem().empty()) GTEST_FAIL() << displayProblem();
    }
    // The host's idle calls, with time for the X server's events to arrive.
    static void idle(HostedInstance& instance) {
        for (int i = 0; i < 10; ++i) {
            instance.dispatch(vst2::effEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    static void clickAndIdle(X11HostWindow& host, HostedInstance& instance, int x, int y) {
        host.click(x, y);
        idle(instance);
    }
};

TEST_F(EditorPanelTest, ClicksOnTheButtonsChangeTheModeAndThePort) {
    HostedInstance& instance = create();
    X11HostWindow host(170, 200);
    ASSERT_EQ(instance.dispatch(vst2::effEditOpen, 0, 0, host.handle()), 1);
    idle(instance);
    clickAndIdle(host, instance, 115, 70);  // Receive
    EXPECT_EQ(instance.getParameter(kMode), 1.0f);
    clickAndIdle(host, instance, 55, 70);  // Send
    EXPECT_EQ(instance.getParameter(kMode), 0.0f);
    clickAndIdle(host, instance, 96, 100);  // port 3 in the editor, 2 inside
    EXPECT_EQ(instance.getParameter(kPort), 0.25f);
    instance.dispatch(vst2::effEditClose);
}

// Begin, automate with the new value, end: what the host records of each
// click, one parameter at a time, in the order made.
TEST_F(EditorPanelTest, EveryClickIsOneEditTheHostRecords) {
    struct Click {
        const char* button;
        int x, y;
        int32_t index;
        float value;
    };
    const Click clicks[] = {
        {"Receive", 115, 70, kMode, 1.0f}, {"port 3", 96, 100, kPort, 0.25f}, {"port 8", 121, 130, kPort, 0.875f},
        {"Thru", 85, 160, kThru, 1.0f},    {"Send", 55, 70, kMode, 0.0f},     {"Timing", 19, 69, kTiming, 1.0f},
        {"Panic", 149, 179, kPanic, 1.0f}, {"Timing", 19, 69, kTiming, 0.0f},
    };
    using Edit = std::tuple<int32_t, int32_t, float>;  // opcode, index, opt
    HostedInstance& instance = create();
    X11HostWindow host(170, 200);
    ASSERT_EQ(instance.dispatch(vst2::effEditOpen, 0, 0, host.handle()), 1);
    idle(instance);
    for (const Click& click : clicks) {
        SCOPED_TRACE(click.button);
        instance.clearCalls();
        clickAndIdle(host, instance, click.x, click.y);
        std::vector<Edit> edits;
        for (const auto& call : instance.calls())
            if (call.opcode == vst2::audioMasterBeginEdit || call.opcode == vst2::audioMasterAutomate ||
                call.opcode == vst2::audioMasterEndEdit)
                edits.emplace_back(call.opcode, call.index, call.opcode == vst2::audioMasterAutomate ? call.opt : 0.0f);
        EXPECT_EQ(edits, (std::vector<Edit>{{vst2::audioMasterBeginEdit, click.index, 0.0f},
                                            {vst2::audioMasterAutomate, click.index, click.value},
                                            {vst2::audioMasterEndEdit, click.index, 0.0f}}));
        EXPECT_EQ(instance.getParameter(click.index), click.value);
    }
    instance.dispatch(vst2::effEditClose);
}

TEST_F(EditorPanelTest, TheLampsFollowRealRouting) {
    HostedInstance& sender = make(kSend, 0);
    HostedInstance& receiver = make(kReceive, 0);
    X11HostWindow host(170, 200);
    ASSERT_EQ(sender.dispatch(vst2::effEditOpen, 0, 0, host.handle()), 1);
    idle(sender);
    EXPECT_EQ(host.colourAt(149, 101), kLampDark);
    EXPECT_EQ(host.colourAt(149, 131), kLampDark);

    sender.sendEvents(std::vector{noteOn(0, 60)});
    runBlock({&sender, &receiver});
    idle(sender);
    EXPECT_EQ(host.colourAt(149, 101), kLampLit) << "MIDI in";
    EXPECT_EQ(host.colourAt(149, 131), kLampLit) << "MIDI out to a receiver";

    runBlock({&sender, &receiver});
    idle(sender);
    EXPECT_EQ(host.colourAt(149, 101), kLampDark) << "an idle period darkens the input lamp";
    EXPECT_EQ(host.colourAt(149, 131), kLampDark);
    sender.dispatch(vst2::effEditClose);
}

}  // namespace
}  // namespace brinmesh::testing
