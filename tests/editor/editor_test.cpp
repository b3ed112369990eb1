// The editor as a Linux host sees it: its rectangle, opening it into a plain
// X11 window of the host's, idling and closing it, with several instances.
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/editor/x11_host_window.h"
#include "tests/plugin/plugin_fixture.h"

namespace brinmesh::testing {
namespace {

// Fixture for the editor tests: each test hosts instances through the plug-in fixture and hands
// their editors X11HostWindow windows over a connection of the window's own.
class EditorTest : public PluginTest {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so without a display every
        // editor test fails at once instead of failing on its first X call.
        if (!displayProblem().empty()) GTEST_FAIL() << displayProblem();
    }
    // effEditGetRect hands back a pointer to the plug-in's rectangle through ptr, and the test
    // reads a copy of it. A null pointer yields an all-zero rectangle, so the coordinate checks
    // fail visibly instead of crashing.
    static vst2::ERect rectOf(HostedInstance& instance) {
        vst2::ERect* rect = nullptr;
        EXPECT_EQ(instance.dispatch(vst2::effEditGetRect, 0, 0, &rect), 1);
        return rect != nullptr ? *rect : vst2::ERect{};
    }
    // Several effEditIdle calls give the editor turns to handle what the X server has sent it
    // since the last call.
    static void idle(HostedInstance& instance, int times = 3) {
        for (int i = 0; i < times; ++i) instance.dispatch(vst2::effEditIdle);
    }
};

TEST_F(EditorTest, IsOfferedAndReportsItsRectangleBeforeAndAfterTheFirstOpen) {
    HostedInstance& instance = create();
    EXPECT_NE(instance.effect().flags & vst2::effFlagsHasEditor, 0);
    const vst2::ERect before = rectOf(instance);
    // The rectangle is pinned before any open: its bottom and right are each one less than after
    // the first open.
    EXPECT_EQ((std::vector<int>{before.top, before.left, before.bottom, before.right}), (std::vector<int>{0, 0, 199, 169}));
    X11HostWindow host(300, 300);
    EXPECT_EQ(instance.dispatch(vst2::effEditOpen, 0, 0, host.handle()), 1);
    const vst2::ERect open = rectOf(instance);
    // Once open, right - left = 170 and bottom - top = 200, the width and height the next test
    // expects of the child window.
    EXPECT_EQ((std::vector<int>{open.top, open.left, open.bottom, open.right}), (std::vector<int>{0, 0, 200, 170}));
    // Both key calls are expected to answer -1.
    EXPECT_EQ(instance.dispatch(vst2::effEditKeyDown, 'a'), -1);
    EXPECT_EQ(instance.dispatch(vst2::effEditKeyUp, 'a'), -1);
    instance.dispatch(vst2::effEditClose);
    const vst2::ERect closed = rectOf(instance);
    // Closing keeps the size the first open gave the rectangle.
    EXPECT_EQ((std::vector<int>{closed.top, closed.left, closed.bottom, closed.right}), (std::vector<int>{0, 0, 200, 170}));
}

TEST_F(EditorTest, OpenAddsOneChildAtTheCornerAndCloseRemovesItLeavingTheHostWindowAsItWas) {
    HostedInstance& instance = create();
    X11HostWindow host(300, 250);
    // Taken before the open, so that after close the host window can be compared field by field
    // with how it started.
    const X11HostWindow::Attributes before = host.attributes();
    ASSERT_EQ(instance.dispatch(vst2::effEditOpen, 0, 0, host.handle()), 1);
    idle(instance);
    const std::vector<ChildWindow> children = host.children();
    // Direct children only: the editor must add exactly one window to the host's, whatever it puts
    // inside that window.
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].x, 0);
    EXPECT_EQ(children[0].y, 0);
    EXPECT_EQ(children[0].width, 170);
    EXPECT_EQ(children[0].height, 200);
    EXPECT_TRUE(children[0].mapped);
    instance.dispatch(vst2::effEditClose);
    EXPECT_TRUE(host.children().empty()) << "close must remove its window before it returns";
    // Asserted first, because attributes() of a vanished window would read as zeros and the
    // comparisons below would mislead.
    ASSERT_TRUE(host.exists());
    const X11HostWindow::Attributes after = host.attributes();
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    EXPECT_EQ(after.mapState, before.mapState);
    // your_event_mask is this connection's own selection, KeyPress and KeyRelease; the editor must
    // have left it as the constructor set it.
    EXPECT_EQ(after.eventMask, before.eventMask);
}

// The panel has no text field: a host's shortcuts work with the pointer over
// it, and its buttons still take clicks.
TEST_F(EditorTest, KeysTypedOverThePanelReachTheHostsWindowAndClicksStillReachThePanel) {
    // One instance serves both cases; each case opens its editor into a fresh host window and
    // closes it at the end.
    HostedInstance& instance = create();
    struct Case {
        X11HostWindow::Placement placement;
        int clickX;  // Receive, then Send: two clicks at one point would make a double click
        float modeAfterClick;
    };
    // The top-level case clicks Receive, so the mode goes to 1; the nested case then clicks Send,
    // and it goes back to 0.
    for (const Case& each : {Case{X11HostWindow::Placement::TopLevel, 115, 1.0f},
                             Case{X11HostWindow::Placement::Nested, 55, 0.0f}}) {
        X11HostWindow host(200, 220, each.placement);
        ASSERT_EQ(instance.dispatch(vst2::effEditOpen, 0, 0, host.handle()), 1);
        idle(instance);
        // Drains key events heard so far, so each count below covers only the space typed just
        // before it.
        host.keyEventsHeard();
        // Three points across the panel, none over a button the click below uses.
        for (const auto& [x, y] : {std::pair{85, 160}, std::pair{85, 20}, std::pair{150, 110}}) {
            host.typeSpaceAt(x, y);
            idle(instance);
            // Two events are one press and one release reaching the host's window, meaning no
            // window inside it took them.
            EXPECT_EQ(host.keyEventsHeard(), 2) << "press and release at " << x << ", " << y;
        }
        host.click(each.clickX, 70);
        // Five idles rather than three give the click time to become a parameter change before it
        // is read.
        idle(instance, 5);
        // An exact float comparison holds here because the parameter is expected to be exactly 0
        // or 1.
        EXPECT_EQ(instance.getParameter(kMode), each.modeAfterClick);
        host.click(19, 179);  // Nodes: the port list takes the buttons' place
        idle(instance, 5);
        host.typeSpaceAt(85, 100);
        idle(instance);
        // With the port list shown, keys must still pass through to the host's window.
        EXPECT_EQ(host.keyEventsHeard(), 2) << "over the port list";
        instance.dispatch(vst2::effEditClose);
    }
}

// A host hides the editor by unmapping its top-level without closing it, and
// shows it again later: the panel then shows what changed meanwhile.
TEST_F(EditorTest, AHiddenEditorCatchesUpWhenShownAgain) {
    HostedInstance& instance = create();
    X11HostWindow host(200, 220, X11HostWindow::Placement::Nested);
    ASSERT_EQ(instance.dispatch(vst2::effEditOpen, 0, 0, host.handle()), 1);
    idle(instance);
    // The colour the panel gives its lit mode button, as colourAt packs it.
    constexpr unsigned long kLitMode = 0x0000FF;
    // At the start the mode is 0, so the Send button is the lit one.
    EXPECT_EQ(host.colourAt(55, 62), kLitMode) << "Send";
    host.hideTopLevel();
    idle(instance);
    // Changed while the top-level is unmapped, so the panel cannot show it until it is mapped
    // again.
    instance.setParameter(kMode, 1.0f);
    idle(instance, 5);
    host.showTopLevel();
    // Polls for at most 50 turns of one idle and 10 ms sleep, roughly half a second, and stops as
    // soon as the Receive button reads lit.
    for (int turn = 0; turn < 50 && host.colourAt(115, 62) != kLitMode; ++turn) {
        idle(instance, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(host.colourAt(115, 62), kLitMode) << "Receive";
    instance.dispatch(vst2::effEditClose);
}

// Ardour opens an editor into a window still 1 x 1 and unmapped and maps and
// sizes it later: the panel stands in it at once and shows when it does.
TEST_F(EditorTest, AnEditorOpenedIntoAnUnmappedWindowShowsWhenTheHostMapsIt) {
    HostedInstance& instance = create();
    // With Later, the handle is the top-level itself, still 1 x 1 and unmapped when the editor
    // opens into it.
    X11HostWindow host(200, 220, X11HostWindow::Placement::Later);
    ASSERT_EQ(instance.dispatch(vst2::effEditOpen, 0, 0, host.handle()), 1);
    idle(instance);
    const std::vector<ChildWindow> children = host.children();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].width, 170);
    EXPECT_EQ(children[0].height, 200);
    // mapped means IsViewable, which needs every ancestor mapped, so it reads false here even
    // though the child already has its full 170 x 200.
    EXPECT_FALSE(children[0].mapped) << "viewable in an unmapped window";
    // Resizes the top-level to 200 x 220 and maps it, as the host does later.
    host.showTopLevel();
    constexpr unsigned long kLitMode = 0x0000FF;
    // Same half-second polling as above, this time for the Send button, lit because the mode was
    // never changed.
    for (int turn = 0; turn < 50 && host.colourAt(55, 62) != kLitMode; ++turn) {
        idle(instance, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(host.colourAt(55, 62), kLitMode) << "Send";
    instance.dispatch(vst2::effEditClose);
    EXPECT_TRUE(host.children().empty());
}

TEST_F(EditorTest, OpeningTwiceAndClosingTwiceAreHarmless) {
    HostedInstance& instance = create();
    X11HostWindow host(200, 220);
    EXPECT_EQ(instance.dispatch(vst2::effEditOpen, 0, 0, host.handle()), 1);
    EXPECT_EQ(instance.dispatch(vst2::effEditOpen, 0, 0, host.handle()), 1);
    // A second open into the same window must not add a second child.
    EXPECT_EQ(host.children().size(), 1u);
    instance.dispatch(vst2::effEditClose);
    instance.dispatch(vst2::effEditClose);
    EXPECT_TRUE(host.children().empty());
    // Idling after two closes must still be harmless.
    idle(instance);
}

TEST_F(EditorTest, TwoInstancesEditorsOpenAtOnceEachInItsOwnWindow) {
    HostedInstance& first = create();
    HostedInstance& second = create();
    X11HostWindow firstHost(200, 220);
    X11HostWindow secondHost(200, 220);
    ASSERT_EQ(first.dispatch(vst2::effEditOpen, 0, 0, firstHost.handle()), 1);
    ASSERT_EQ(second.dispatch(vst2::effEditOpen, 0, 0, secondHost.handle()), 1);
    idle(first);
    idle(second);
    const auto firstChildren = firstHost.children();
    const auto secondChildren = secondHost.children();
    ASSERT_EQ(firstChildren.size(), 1u);
    ASSERT_EQ(secondChildren.size(), 1u);
    // Distinct X ids show that each instance made its own editor window.
    EXPECT_NE(firstChildren[0].id, secondChildren[0].id);
    first.dispatch(vst2::effEditClose);
    EXPECT_TRUE(firstHost.children().empty());
    // Closing the first editor must leave the second instance's window in place.
    EXPECT_EQ(secondHost.children().size(), 1u);
    second.dispatch(vst2::effEditClose);
}

TEST_F(EditorTest, AnInstanceClosedWithItsEditorOpenTakesTheEditorDownFirst) {
    // tryCreate gives an owning pointer, so reset destroys the instance with no effEditClose sent
    // first.
    auto instance = tryCreate();
    ASSERT_NE(instance, nullptr);
    X11HostWindow host(200, 220);
    ASSERT_EQ(instance->dispatch(vst2::effEditOpen, 0, 0, host.handle()), 1);
    instance.reset();
    // Destroying the instance alone must take its editor window out of the host's window and leave
    // the host's window alive.
    EXPECT_TRUE(host.children().empty());
    EXPECT_TRUE(host.exists());
}

TEST_F(EditorTest, OpeningAndClosingAHundredTimesLeavesNothingBehind) {
    HostedInstance& instance = create();
    X11HostWindow host(200, 220);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(instance.dispatch(vst2::effEditOpen, 0, 0, host.handle()), 1) << "open " << i;
        idle(instance, 1);
        instance.dispatch(vst2::effEditClose);
        ASSERT_TRUE(host.children().empty()) << "close " << i;
    }
}

// One way of losing the host window: name becomes the test's name suffix, placement chooses the
// window to destroy, and idlesBetween counts the idle calls between the loss and the close.
struct HostWindowLoss {
    const char* name;
    X11HostWindow::Placement placement;
    int idlesBetween;
};

class EditorOutlivingItsHostWindow : public EditorTest, public ::testing::WithParamInterface<HostWindowLoss> {};

// A host may destroy its window, or the frame around it, and only then close
// the editor, with idle calls in between or none. The toolkit has then
// deleted the editor's window and panel itself.
TEST_P(EditorOutlivingItsHostWindow, ClosesSilentlyAndOpensAgain) {
    HostedInstance& instance = create();
    // Everything runs inside the capture, including the destructor of lost, which destroys the
    // already destroyed top-level again; ignoreErrors swallows that BadWindow. An ASSERT inside
    // the lambda returns only from the lambda.
    const std::string printed = captureStderr([&] {
        X11HostWindow lost(200, 220, GetParam().placement);
        ASSERT_EQ(instance.dispatch(vst2::effEditOpen, 0, 0, lost.handle()), 1);
        idle(instance, 2);
        // For Nested, destroying the frame also takes the inner window handed to the editor. For
        // TopLevel, window is the top-level itself.
        if (GetParam().placement == X11HostWindow::Placement::Nested) {
            lost.destroyTopLevel();
        } else {
            lost.destroy();
        }
        // A change the panel would have to redraw, made while its window no longer exists.
        instance.setParameter(kMode, 1.0f);
        idle(instance, GetParam().idlesBetween);
        instance.dispatch(vst2::effEditClose);
        idle(instance, 2);

        // A fresh window proves the instance can open an editor again after the loss.
        X11HostWindow next(200, 220);
        ASSERT_EQ(instance.dispatch(vst2::effEditOpen, 0, 0, next.handle()), 1);
        idle(instance, 2);
        EXPECT_EQ(next.children().size(), 1u);
        instance.dispatch(vst2::effEditClose);
        EXPECT_TRUE(next.children().empty());
    });
    EXPECT_EQ(printed, "");
}

// Five losses; the name generator turns each param name into the suffix, for example
// .../FrameOneIdle.
INSTANTIATE_TEST_SUITE_P(HostWindowLosses, EditorOutlivingItsHostWindow,
                         ::testing::Values(HostWindowLoss{"WindowNoIdle", X11HostWindow::Placement::TopLevel, 0},
                                           HostWindowLoss{"WindowOneIdle", X11HostWindow::Placement::TopLevel, 1},
                                           HostWindowLoss{"WindowManyIdles", X11HostWindow::Placement::TopLevel, 5},
                                           HostWindowLoss{"FrameNoIdle", X11HostWindow::Placement::Nested, 0},
                                           HostWindowLoss{"FrameOneIdle", X11HostWindow::Placement::Nested, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The instance goes on another thread while its editor is open: the panel
// stays until the toolkit's thread has its next turn (here, another editor's
// idle), and a click on it in between reaches nothing.
TEST_F(EditorTest, AnInstanceClosedOnAnotherThreadLeavesAPanelThatNoLongerReachesIt) {
    auto closing = tryCreate();
    ASSERT_NE(closing, nullptr);
    HostedInstance& staying = create();
    X11HostWindow stayingHost(200, 220);
    // Made after stayingHost at the same origin, so it is stacked above it and the click below
    // lands in this window.
    X11HostWindow closingHost(200, 220);  // on top, where the click lands
    ASSERT_EQ(closing->dispatch(vst2::effEditOpen, 0, 0, closingHost.handle()), 1);
    ASSERT_EQ(staying.dispatch(vst2::effEditOpen, 0, 0, stayingHost.handle()), 1);
    // One idle of the closing instance lets its editor handle what opening sent it before the
    // instance goes.
    idle(*closing);

    // Joined at once, so the instance is fully gone before the click arrives.
    std::thread([&] { closing.reset(); }).join();
    closingHost.click(115, 70);  // Receive
    // Idling the other instance is the turn in which the orphaned panel is expected to disappear.
    idle(staying, 5);

    EXPECT_TRUE(closingHost.children().empty());
    EXPECT_EQ(stayingHost.children().size(), 1u);
    // Staying still reads 0: a click on the orphaned panel's Receive button changed nothing in the
    // surviving instance.
    EXPECT_EQ(staying.getParameter(kMode), 0.0f);
    staying.dispatch(vst2::effEditClose);
}

}  // namespace
}  // namespace brinmesh::testing

namespace brinmesh::testing {
namespace {

// A program run as a child process: argument comes before the plug-in path on its command line.
struct Scenario {
    const char* program;
    const char* argument;
};

class EditorInItsOwnProcess : public ::testing::TestWithParam<Scenario> {};

// Each runs in a process of its own: the toolkit binds itself to one thread
// per process. Loading the plug-in and using it print nothing.
TEST_P(EditorInItsOwnProcess, HoldsSilently) {
    // mkstemp replaces the six X's with a unique suffix and creates the file. Its descriptor is
    // closed at once because only the name is used, as the shell's redirection target.
    char output[] = "/tmp/brinmesh-scenario-XXXXXX";
    ::close(mkstemp(output));
    // Quoted as 'program' argument 'plugin' >'output' 2>&1, so the file collects both streams.
    const std::string command = std::string("'") + GetParam().program + "' " + GetParam().argument + " '" +
                                BRINMESH_PLUGIN_PATH + "' >'" + output + "' 2>&1";
    // std::system returns the raw wait status, which is 0 only when the program exited with status
    // 0.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(output);
    // Reads the whole file; any byte the program printed on either stream fails the comparison
    // below.
    const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(output);
    EXPECT_EQ(printed, "");
}

INSTANTIATE_TEST_SUITE_P(Scenarios, EditorInItsOwnProcess,
                         ::testing::Values(Scenario{BRINMESH_EDITOR_SCENARIOS, "thread"},
                                           Scenario{BRINMESH_EDITOR_SCENARIOS, "unload"},
                                           Scenario{BRINMESH_EDITOR_SCENARIOS, "no-display"}),
                         [](const auto& info) {
                             // Maps each argument to a test name; any argument other than
                             // no-display and thread becomes Unload.
                             const std::string argument = info.param.argument;
                             return argument == "no-display" ? std::string("NoDisplay")
                                    : argument == "thread"   ? std::string("NotTheMainThread")
                                                             : std::string("Unload");
                         });

}  // namespace
}  // namespace brinmesh::testing
