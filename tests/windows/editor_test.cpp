// The editor as a Windows host sees it: opened into a plain Win32 window of
// the host's, clicked, idled and closed, and the host's window destroyed
// under it. The panel shows as on Linux where AGG draws it.
#include "tests/gtk_hosts/panel_points.h"
#include "tests/plugin/plugin_fixture.h"
#include "tests/windows/win32_host_window.h"

#include <thread>
#include <tuple>

namespace brinmesh::testing {
namespace {

// Whether a window class of the DLL's is registered: ours for the window the
// editor stands in, and one of the toolkit's.
bool dllClassRegistered(const wchar_t* name) {
    WNDCLASSEXW found{};
    found.cbSize = sizeof found;
    return GetClassInfoExW(GetModuleHandleW(L"brinmesh.dll"), name, &found) != 0;
}

bool anyDllClassRegistered() {
    return dllClassRegistered(L"BrinmeshEditorWindow") || dllClassRegistered(L"wxWindowNR");
}

class WindowsEditorTest : public PluginTest {
protected:
    static vst2::ERect rectOf(HostedInstance& instance) {
        vst2::ERect* rect = nullptr;
        EXPECT_EQ(instance.dispatch(vst2::effEditGetRect, 0, 0, &rect), 1);
        return rect != nullptr ? *rect : vst2::ERect{};
    }
    // The host's loop dispatches the editor's messages; its idle call gives the editor its turn.
    static void idle(HostedInstance& instance, int times = 3) {
        for (int i = 0; i < times; ++i) {
            Win32HostWindow::pumpMessages(std::chrono::milliseconds(20));
            instance.dispatch(vst2::effEditIdle);
        }
        Win32HostWindow::pumpMessages(std::chrono::milliseconds(20));
    }
    static std::string mismatchIn(const Win32HostWindow& host, PanelState state) {
        return firstMismatch(host.picture(), pointsOf(state));
    }
};

TEST_F(WindowsEditorTest, OpensAsAChildAtTheHostWindowsCornerShowingThePanelAndCloseRemovesIt) {
    HostedInstance& instance = create();
    EXPECT_NE(instance.effect().flags & vst2::effFlagsHasEditor, 0);
    Win32HostWindow host(300, 250);
    ASSERT_EQ(instance.dispatch(vst2::effEditOpen, 0, 0, host.handle()), 1);
    const vst2::ERect rect = rectOf(instance);
    EXPECT_EQ((std::vector<int>{rect.top, rect.left, rect.bottom, rect.right}), (std::vector<int>{0, 0, 200, 170}));
    idle(instance);
    const std::vector<Win32ChildWindow> children = host.children();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ((std::vector<int>{children[0].x, children[0].y, children[0].width, children[0].height}),
              (std::vector<int>{0, 0, 170, 200}));
    EXPECT_TRUE(children[0].visible);
    const host::RgbImage shown = host.picture();
    EXPECT_EQ(firstMismatch(shown, pointsOf({false, 1})), "");
    const std::optional<host::RgbImage> linuxPanel = readPicture(BRINMESH_PANEL_REFERENCE);
    ASSERT_TRUE(linuxPanel.has_value()) << BRINMESH_PANEL_REFERENCE;
    EXPECT_EQ(firstDifferenceWhereAggDraws(shown, *linuxPanel), "") << "the panel as Linux draws it";
    EXPECT_TRUE(dllClassRegistered(L"BrinmeshEditorWindow"));
    EXPECT_TRUE(dllClassRegistered(L"wxWindowNR"));
    instance.dispatch(vst2::effEditClose);
    EXPECT_TRUE(host.children().empty()) << "close must remove its window before it returns";
    EXPECT_TRUE(host.exists());
    EXPECT_FALSE(anyDllClassRegistered()) << "the last editor gone, the toolkit stops";
}

// Begin, automate with the new value, end: what the host records of each real click.
TEST_F(WindowsEditorTest, ClicksReachTheHostAsEditsAndHostChangesShowAfterIdle) {
    struct Click {
        const char* button;
        int x, y;
        int32_t index;
        float value;
    };
    const Click clicks[] = {{"Receive", 115, 70, kMode, 1.0f}, {"port 3", 96, 100, kPort, 0.25f}};
    using Edit = std::tuple<int32_t, int32_t, float>;  // opcode, index, opt
    HostedInstance& instance = create();
    Win32HostWindow host(170, 200);
    ASSERT_EQ(instance.dispatch(vst2::effEditOpen, 0, 0, host.handle()), 1);
    idle(instance);
    for (const Click& click : clicks) {
        SCOPED_TRACE(click.button);
        instance.clearCalls();
        host.click(click.x, click.y);
        idle(instance);
        std::vector<Edit> edits;
        for (const auto& call : instance.calls()) {
            if (call.opcode == vst2::audioMasterBeginEdit || call.opcode == vst2::audioMasterAutomate ||
                call.opcode == vst2::audioMasterEndEdit) {
                edits.emplace_back(call.opcode, call.index, call.opcode == vst2::audioMasterAutomate ? call.opt : 0.0f);
            }
        }
        EXPECT_EQ(edits, (std::vector<Edit>{{vst2::audioMasterBeginEdit, click.index, 0.0f},
                                            {vst2::audioMasterAutomate, click.index, click.value},
                                            {vst2::audioMasterEndEdit, click.index, 0.0f}}));
    }
    EXPECT_EQ(mismatchIn(host, {true, 3}), "");
    instance.setParameter(kMode, 0.0f);
    instance.setParameter(kPort, 0.75f);
    idle(instance);
    EXPECT_EQ(mismatchIn(host, {false, 7}), "") << "the host's changes";
    // N: Windows' own list box of the bus's instances takes the port buttons' place.
    const host::RgbImage buttons = host.picture();
    host.click(19, 179);
    idle(instance);
    const host::RgbImage nodes = host.picture();
    constexpr host::RgbPixel kPortFrameGrey{66, 66, 66};
    EXPECT_EQ(buttons.at(33, 100), kPortFrameGrey);
    EXPECT_NE(nodes.at(33, 100), kPortFrameGrey) << "the list covers the port frame";
    instance.dispatch(vst2::effEditClose);
}

TEST_F(WindowsEditorTest, OpensAndClosesAgainAndAgainInOneOrSeveralWindowsLeavingNothingBehind) {
    HostedInstance& first = create();
    HostedInstance& second = create();
    Win32HostWindow firstHost(200, 220);
    Win32HostWindow secondHost(200, 220);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(first.dispatch(vst2::effEditOpen, 0, 0, firstHost.handle()), 1);
        EXPECT_EQ(first.dispatch(vst2::effEditOpen, 0, 0, firstHost.handle()), 1) << "an open editor stays as it is";
        if (round % 2 == 1) {
            ASSERT_EQ(second.dispatch(vst2::effEditOpen, 0, 0, secondHost.handle()), 1);
        }
        idle(first, 1);
        idle(second, 1);
        EXPECT_EQ(firstHost.children().size(), 1u);
        EXPECT_EQ(secondHost.children().size(), round % 2 == 1 ? 1u : 0u);
        first.dispatch(vst2::effEditClose);
        EXPECT_TRUE(firstHost.children().empty());
        second.dispatch(vst2::effEditClose);
        second.dispatch(vst2::effEditClose);
        EXPECT_TRUE(secondHost.children().empty());
    }
    ASSERT_EQ(first.dispatch(vst2::effEditOpen, 0, 0, firstHost.handle()), 1);
    idle(first);
    EXPECT_EQ(mismatchIn(firstHost, {false, 1}), "") << "the panel after many opens";
    first.dispatch(vst2::effEditClose);
}

// Windows destroys the host's window's children with it, ours among them:
// the host must survive, and the editor open again elsewhere.
TEST_F(WindowsEditorTest, AHostWindowDestroyedBeforeTheCloseTakesTheEditorWithIt) {
    HostedInstance& instance = create();
    {
        Win32HostWindow host(200, 220);
        ASSERT_EQ(instance.dispatch(vst2::effEditOpen, 0, 0, host.handle()), 1);
        idle(instance);
        host.destroy();
        idle(instance);
        instance.dispatch(vst2::effEditClose);
    }
    Win32HostWindow next(200, 220);
    ASSERT_EQ(instance.dispatch(vst2::effEditOpen, 0, 0, next.handle()), 1);
    idle(instance);
    EXPECT_EQ(mismatchIn(next, {false, 1}), "");
    instance.dispatch(vst2::effEditClose);
}

TEST_F(WindowsEditorTest, AnInstanceClosedWithItsEditorOpenTakesTheEditorDownFirst) {
    auto instance = tryCreate();
    ASSERT_NE(instance, nullptr);
    Win32HostWindow host(200, 220);
    ASSERT_EQ(instance->dispatch(vst2::effEditOpen, 0, 0, host.handle()), 1);
    idle(*instance);
    instance.reset();
    EXPECT_TRUE(host.children().empty());
    EXPECT_TRUE(host.exists());
    EXPECT_FALSE(anyDllClassRegistered());
}

// The toolkit belongs to the GUI thread: an instance closed on another thread
// leaves its editor to that thread's next turn (here, another instance's
// idle), which takes it down and, with no editor left, stops the toolkit.
TEST_F(WindowsEditorTest, AnInstanceClosedOnAnotherThreadLeavesItsEditorToTheGuiThreadsNextIdle) {
    auto closing = tryCreate();
    ASSERT_NE(closing, nullptr);
    HostedInstance& staying = create();
    Win32HostWindow host(200, 220);
    ASSERT_EQ(closing->dispatch(vst2::effEditOpen, 0, 0, host.handle()), 1);
    idle(*closing);
    std::thread([&] { closing.reset(); }).join();
    idle(staying);
    EXPECT_TRUE(host.children().empty());
    EXPECT_FALSE(anyDllClassRegistered());
    ASSERT_EQ(staying.dispatch(vst2::effEditOpen, 0, 0, host.handle()), 1);
    idle(staying);
    EXPECT_EQ(mismatchIn(host, {false, 1}), "") << "the toolkit started again";
    staying.dispatch(vst2::effEditClose);
}

}  // namespace
}  // namespace brinmesh::testing
