// Our X11 editor window against real third-party editors (Debian's DPF
// plug-ins): what an editor adds to the window it is given and removes again,
// several editors side by side, screenshots, the window being closed by the
// user, and the whole cycle on a thread of its own.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>

#include "host/editor_window.h"
#include "host/png_file.h"
#include "host/x11_screenshot.h"
#include "host/x11_window_tree.h"
#include "tests/editor_host/display_test.h"
#include "tests/editor_host/png_reader.h"

namespace {

using namespace brinmesh::host;
using namespace brinmesh::host::testing_support;
using namespace std::chrono_literals;

// Defaulted equality lets gtest compare whole sizes in one expectation.
struct Size {
    int width;
    int height;
    bool operator==(const Size&) const = default;
};

// For a rectangle with left 0 and right 392, the width comes out as 392; without a rectangle the
// size reads 0 x 0.
Size editorSize(HostedInstance& instance) {
    const auto rect = instance.editorRect();
    if (!rect) return {0, 0};
    return {rect->right - rect->left, rect->bottom - rect->top};
}

// A failed query leaves the zeroed attributes, giving 0 x 0.
Size windowSize(Display* display, Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    return {attributes.width, attributes.height};
}

// 0xRRGGBB, as EditorWindow::kBackground is written, so failures print readably.
unsigned long packed(const RgbPixel& pixel) {
    // For example, the bytes 0x12, 0x34, 0x56 pack to 0x123456.
    return (static_cast<unsigned long>(pixel[0]) << 16) | (static_cast<unsigned long>(pixel[1]) << 8) | pixel[2];
}

// The 100 x 100 starting size is expected to be replaced by the editor's size once the editor
// opens.
std::unique_ptr<EditorWindow> makeWindow() {
    std::string error;
    auto window = EditorWindow::create("editor host test", 100, 100, error);
    EXPECT_NE(window, nullptr) << error;
    return window;
}

// An editor's whole life in a window of its own: the window gains exactly the
// editor's window, at the origin and of the size the editor reported, and loses
// it again on close while staying alive itself.
struct OneEditorOutcome {
    // The defaults of the two booleans are the failing values, so an early return from
    // runOneEditor fails those checks as well.
    Size reported{};
    Size topLevel{};
    std::vector<ChildWindow> childrenOpen;
    std::vector<ChildWindow> childrenClosed;
    bool editorWindowAfterClose = true;
    bool topLevelAfterClose = false;
};

// Collects the results instead of checking them, so the same cycle can run on another thread and
// be checked after the join. The order is open, show, run 200 ms, measure, close, then measure
// again.
OneEditorOutcome runOneEditor(const std::string& pluginPath) {
    OneEditorOutcome outcome;
    auto instance = openPlugin(pluginPath);
    auto window = makeWindow();
    if (instance == nullptr || window == nullptr) return outcome;
    std::string error;
    if (!window->openEditor(*instance, error)) {
        ADD_FAILURE() << error;
        return outcome;
    }
    window->show();
    EXPECT_TRUE(window->runFor(200ms));
    outcome.reported = editorSize(*instance);
    outcome.topLevel = windowSize(window->display(), window->window());
    outcome.childrenOpen = childWindows(window->display(), window->window());
    window->closeEditors();
    outcome.childrenClosed = childWindows(window->display(), window->window());
    if (!outcome.childrenOpen.empty()) {
        // Checks the id seen while open, because after close the tree no longer lists it.
        outcome.editorWindowAfterClose = windowExists(window->display(), outcome.childrenOpen.front().id);
    }
    outcome.topLevelAfterClose = windowExists(window->display(), window->window());
    return outcome;
}

void expectOneEditorLife(const OneEditorOutcome& outcome) {
    EXPECT_GT(outcome.reported.width, 0);
    EXPECT_EQ(outcome.topLevel, outcome.reported);
    // An ASSERT here returns only from this function, skipping the per-child checks when the count
    // is wrong.
    ASSERT_EQ(outcome.childrenOpen.size(), 1u);
    const ChildWindow& editor = outcome.childrenOpen.front();
    EXPECT_EQ(editor.x, 0);
    EXPECT_EQ(editor.y, 0);
    EXPECT_EQ((Size{editor.width, editor.height}), outcome.reported);
    EXPECT_EQ(editor.mapState, IsViewable);
    EXPECT_TRUE(outcome.childrenClosed.empty());
    EXPECT_FALSE(outcome.editorWindowAfterClose);
    EXPECT_TRUE(outcome.topLevelAfterClose);
}

class EditorWindowTest : public DisplayTest {};

TEST_F(EditorWindowTest, EditorAddsOneChildOfItsSizeAtTheOriginAndCloseRemovesIt) {
    for (const char* plugin : {kEqPlugin, kSynthPlugin, kBarsPlugin}) {
        SCOPED_TRACE(plugin);
        expectOneEditorLife(runOneEditor(plugin));
    }
}

TEST_F(EditorWindowTest, WholeCycleRunsOnAThreadOfItsOwn) {
    OneEditorOutcome outcome;
    // The whole cycle, display connection included, runs on the gui thread; expectations run on
    // the main thread after the join.
    std::thread gui([&outcome] { outcome = runOneEditor(kEqPlugin); });
    gui.join();
    expectOneEditorLife(outcome);
}

TEST_F(EditorWindowTest, SideBySideEditorsEachGetTheirOwnChildWindow) {
    std::vector<std::unique_ptr<HostedInstance>> instances;
    std::vector<HostedInstance*> pointers;
    for (int i = 0; i < 3; ++i) {
        instances.push_back(openPlugin(kEqPlugin));
        ASSERT_NE(instances.back(), nullptr);
        pointers.push_back(instances.back().get());
    }
    auto window = makeWindow();
    ASSERT_NE(window, nullptr);
    std::string error;
    ASSERT_TRUE(window->openEditorsSideBySide(pointers, error)) << error;
    window->show();
    window->runFor(200ms);
    Display* display = window->display();
    const Size editor = editorSize(*instances.front());

    // The window is expected to be three editors wide and one editor tall.
    EXPECT_EQ(windowSize(display, window->window()), (Size{3 * editor.width, editor.height}));
    const auto slots = childWindows(display, window->window());
    ASSERT_EQ(slots.size(), 3u);
    // editorParents lists the slot windows in the order the instances were given.
    EXPECT_EQ(window->editorParents(), (std::vector<Window>{slots[0].id, slots[1].id, slots[2].id}));
    std::set<Window> editorWindows;
    for (size_t i = 0; i < slots.size(); ++i) {
        SCOPED_TRACE("instance " + std::to_string(i + 1));
        // Slot i starts at i times the editor width, so slot 2 of a 392-wide editor starts at x =
        // 784.
        EXPECT_EQ(slots[i].x, static_cast<int>(i) * editor.width);
        EXPECT_EQ(slots[i].y, 0);
        EXPECT_EQ((Size{slots[i].width, slots[i].height}), editor);
        EXPECT_EQ(slots[i].mapState, IsViewable);
        const auto inSlot = childWindows(display, slots[i].id);
        ASSERT_EQ(inSlot.size(), 1u);
        EXPECT_EQ(inSlot[0].x, 0);
        EXPECT_EQ(inSlot[0].y, 0);
        EXPECT_EQ((Size{inSlot[0].width, inSlot[0].height}), editor);
        editorWindows.insert(inSlot[0].id);
    }
    EXPECT_EQ(editorWindows.size(), 3u);

    window->closeEditors();
    EXPECT_TRUE(childWindows(display, window->window()).empty());
    // Closing must destroy the slot windows and the editors' own windows, not only unlink them.
    for (const ChildWindow& slot : slots) EXPECT_FALSE(windowExists(display, slot.id));
    for (const Window editorWindow : editorWindows) EXPECT_FALSE(windowExists(display, editorWindow));
    EXPECT_TRUE(windowExists(display, window->window()));
    EXPECT_TRUE(window->editorParents().empty());
}

// Compares the region starting at x = leftA with the one starting at x = leftB, pixel by pixel,
// from row 0 down.
bool sameRegion(const RgbImage& image, int leftA, int leftB, Size size) {
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            if (image.at(leftA + x, y) != image.at(leftB + x, y)) return false;
        }
    }
    return true;
}

// More than 16 distinct colours in a region is what the test takes as an editor having drawn.
size_t distinctColours(const RgbImage& image, int left, Size size) {
    std::set<RgbPixel> colours;
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) colours.insert(image.at(left + x, y));
    }
    return colours.size();
}

// Two equal editors and a shorter one: the screenshot holds what each editor
// drew in its own child window, identical for the equal ones, and the window's
// own colour where no editor covers it; the PNG file holds the same pixels.
TEST_F(EditorWindowTest, ScreenshotShowsEveryEditorAndTheBackgroundAroundThem) {
    auto eqA = openPlugin(kEqPlugin);
    auto eqB = openPlugin(kEqPlugin);
    auto pan = openPlugin(kPanPlugin);
    ASSERT_TRUE(eqA && eqB && pan);
    auto window = makeWindow();
    ASSERT_NE(window, nullptr);
    std::string error;
    const std::array<HostedInstance*, 3> instances{eqA.get(), eqB.get(), pan.get()};
    ASSERT_TRUE(window->openEditorsSideBySide(instances, error)) << error;
    window->show();
    const Size eq = editorSize(*eqA);
    const Size panSize = editorSize(*pan);
    // The third editor must be shorter, so the window's background shows below it.
    ASSERT_LT(panSize.height, eq.height);

    // The editors draw when idled; software OpenGL may take a while under a sanitizer.
    std::optional<RgbImage> image;
    // Captures after each 100 ms of running and stops early once both equal editors match and the
    // third has drawn; after 10 s the checks below run on the last capture.
    for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
        window->runFor(100ms);
        image = captureWindow(window->display(), window->window(), error);
        ASSERT_TRUE(image) << error;
        if (distinctColours(*image, 0, eq) > 16 && sameRegion(*image, 0, eq.width, eq) &&
            distinctColours(*image, 2 * eq.width, panSize) > 16) {
            break;
        }
    }
    // The window is the three widths side by side and as tall as the tallest editor: with 392 x
    // 372 and 308 x 170 editors, 1092 x 372.
    ASSERT_EQ(image->width, 2 * eq.width + panSize.width);
    ASSERT_EQ(image->height, eq.height);
    EXPECT_GT(distinctColours(*image, 0, eq), 16u) << "the first editor drew nothing";
    EXPECT_TRUE(sameRegion(*image, 0, eq.width, eq)) << "equal editors look different";
    EXPECT_GT(distinctColours(*image, 2 * eq.width, panSize), 16u) << "the third editor drew nothing";
    // Both points lie below the third editor: the first pixel row under its left edge, (784, 170)
    // with those sizes, and the bottom-right corner, (1091, 371).
    for (const auto& [x, y] : {std::pair{2 * eq.width, panSize.height}, std::pair{image->width - 1, eq.height - 1}}) {
        EXPECT_EQ(packed(image->at(x, y)), EditorWindow::kBackground) << "at " << x << "," << y;
    }

    const auto path = (std::filesystem::path(testing::TempDir()) / "editor-window-screenshot.png").string();
    ASSERT_TRUE(writePng(*image, path, error)) << error;
    const auto reread = readPng(path);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->width, image->width);
    EXPECT_EQ(reread->height, image->height);
    // The PNG round trip must give back exactly the captured bytes.
    EXPECT_TRUE(reread->bytes == image->bytes);
    window->closeEditors();
}

// As a window manager does when the user clicks the close button.
void askToClose(Window window) {
    std::string error;
    // A separate connection plays the window manager, so the request comes from another client.
    auto wm = X11Display::open(error);
    ASSERT_NE(wm, nullptr) << error;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(wm->get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // WM_PROTOCOLS with WM_DELETE_WINDOW in the first data word is how a window manager asks a
    // client to close a window.
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(wm->get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, X delivers the event to the client that created the window; XSync
    // makes sure it is sent before this returns.
    XSendEvent(wm->get(), window, False, NoEventMask, &event);
    XSync(wm->get(), False);
}

TEST_F(EditorWindowTest, RunStopsWhenTheUserClosesTheWindow) {
    auto instance = openPlugin(kEqPlugin);
    ASSERT_NE(instance, nullptr);
    auto window = makeWindow();
    ASSERT_NE(window, nullptr);
    std::string error;
    ASSERT_TRUE(window->openEditor(*instance, error)) << error;
    window->show();
    EXPECT_TRUE(window->runFor(100ms));
    EXPECT_FALSE(window->closeRequested());

    askToClose(window->window());
    const auto start = std::chrono::steady_clock::now();
    // runFor returns false once the close is requested, well before the 10 s asked for.
    EXPECT_FALSE(window->runFor(10s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_TRUE(window->closeRequested());
    // A window once asked to close must refuse to run at all.
    EXPECT_FALSE(window->runFor(1s)) << "a closed window runs again";
    window->closeEditors();
    EXPECT_TRUE(childWindows(window->display(), window->window()).empty());
}

// A plug-in without an editor is refused, and whatever editors had opened
// before it in the same window are closed again.
TEST_F(EditorWindowTest, PluginWithoutEditorIsRefusedAndLeavesNothingOpen) {
    auto eq = openPlugin(kEqPlugin);
    auto bitcrush = openPlugin(kNoEditorPlugin);
    ASSERT_TRUE(eq && bitcrush);
    ASSERT_FALSE(bitcrush->hasEditor());
    // The second case opens an editor first, so refusing the plug-in without one must also take
    // that opened editor down again.
    const std::vector<std::vector<HostedInstance*>> cases{{bitcrush.get()}, {eq.get(), bitcrush.get()}};
    for (const auto& instances : cases) {
        SCOPED_TRACE(std::to_string(instances.size()) + " instance(s)");
        auto window = makeWindow();
        ASSERT_NE(window, nullptr);
        std::string error;
        const bool opened = instances.size() == 1 ? window->openEditor(*instances.front(), error)
                                                  : window->openEditorsSideBySide(instances, error);
        EXPECT_FALSE(opened);
        EXPECT_NE(error.find("no editor"), std::string::npos) << error;
        EXPECT_TRUE(window->editorParents().empty());
        EXPECT_TRUE(childWindows(window->display(), window->window()).empty());
    }
}

}  // namespace
