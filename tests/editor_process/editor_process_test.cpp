// The editor in a process of its own, end to end: the plug-in's side
// (EditorProcess) with a fake plug-in link that records edits, the real
// editor program, a plain X11 host window and real X input, under a private
// X server. What the program writes to its standard error is checked after
// every test: it must stay silent.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/editor_process.h"
#include "editor/editor_process_timing.h"
#include "editor/editor_program_path.h"
#include "plugin/port_bus.h"
#include "plugin/vst_plugin.h"
#include "tests/editor/x11_host_window.h"
#include "tests/plugin/capture_stderr.inl"

namespace brinmesh::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Edits = std::vector<std::pair<int32_t, float>>;

constexpr unsigned long kPanelGrey = 0x4D5154;  // (77, 81, 84)
constexpr unsigned long kLitMode = 0x0000FF;
constexpr unsigned long kDarkMode = 0x8A9196;  // (138, 145, 150)
constexpr unsigned long kLitPort = 0xFF00FF;
constexpr unsigned long kDarkPort = 0x000000;
constexpr unsigned long kLitTiming = 0xFF8000;
constexpr int kSendX = 55, kReceiveX = 115, kModeFillY = 62, kModeY = 70;
constexpr int kTimingX = 19, kTimingY = 69, kTimingFillX = 14, kTimingFillY = 64;
// Inside port button k's fill, clear of its number.
int portX(int k) { return 36 + 25 * ((k - 1) % 4) + 3; }
int portY(int k) { return (k <= 4 ? 90 : 120) + 3; }

class FakePlugin : public PanelLink {
public:
    float parameter(int32_t index) override { return values.at(static_cast<size_t>(index)); }
    int32_t slot() override { return 7; }
    void copyPortTable(uint8_t* out) override { std::memset(out, 0, kPortTableSize); }
    void edit(int32_t index, float value) override { edits.emplace_back(index, value); }

    std::array<float, VSTPlugin::kParameterCount> values{};
    Edits edits;
};

// The processes this one started and has not reaped, zombies included.
std::vector<pid_t> ownChildren() {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // After the name in parentheses: the state, then the parent's id.
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        char state = 0;
        pid_t parent = 0;
        if (fields >> state >> parent && parent == getpid()) found.push_back(std::stoi(name));
    }
    return found;
}

bool eventually(const std::function<bool()>& condition, Clock::duration limit = 5s) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The child's exit status, reaped here; nothing when it does not end within the limit.
std::optional<int> waitForExit(pid_t child, Clock::duration limit = 5s) {
    int status = 0;
    if (!eventually([&] { return waitpid(child, &status, WNOHANG) == child; }, limit)) return std::nullopt;
    return status;
}

class EditorProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(displayProblem(), "");
        host = std::make_unique<X11HostWindow>(220, 240);
        childErrors = std::tmpfile();
        ASSERT_NE(childErrors, nullptr);
    }

    void TearDown() override {
        process.reset();
        EXPECT_EQ(ownChildren(), std::vector<pid_t>{}) << "a process left behind";
        if (childErrors == nullptr) return;
        std::rewind(childErrors);
        std::string written;
        char chunk[512];
        for (size_t length; (length = std::fread(chunk, 1, sizeof chunk, childErrors)) > 0;) {
            written.append(chunk, length);
        }
        std::fclose(childErrors);
        EXPECT_EQ(written, "") << "the editor program's standard error";
    }

    // The program inherits this standard error for as long as it runs.
    std::unique_ptr<EditorProcess> startProgram(const std::string& program) {
        std::fflush(stderr);
        const int saved = dup(STDERR_FILENO);
        dup2(fileno(childErrors), STDERR_FILENO);
        std::unique_ptr<EditorProcess> started = EditorProcess::start(program, windowId(), plugin);
        dup2(saved, STDERR_FILENO);
        close(saved);
        return started;
    }
    // Started, and idled until the program says its panel is in place.
    ::testing::AssertionResult start() {
        process = startProgram(BRINMESH_EDITOR_PROGRAM);
        if (process == nullptr) return ::testing::AssertionFailure() << "the editor program did not start";
        if (!exchangesUntil([&] { return process->hasPlacedPanel(); })) {
            return ::testing::AssertionFailure() << "the program placed no panel";
        }
        const std::vector<pid_t> children = ownChildren();
        if (children.size() != 1) return ::testing::AssertionFailure() << children.size() << " processes started";
        child = children.front();
        return ::testing::AssertionSuccess();
    }
    // Never to a process group: the program's id only.
    ::testing::AssertionResult signalProgram(int signal) const {
        if (child <= 0 || kill(child, signal) != 0) return ::testing::AssertionFailure() << "no program to signal";
        return ::testing::AssertionSuccess();
    }

    unsigned long windowId() const { return reinterpret_cast<unsigned long>(host->handle()); }
    // Host idle calls until the colour at (x, y) is `expected`.
    bool shows(int x, int y, unsigned long expected) {
        return eventually([&] { return process->exchange() && host->colourAt(x, y) == expected; });
    }
    bool exchangesUntil(const std::function<bool()>& condition) {
        return eventually([&] { return process->exchange() && condition(); });
    }
    void changeParameter(int32_t index, float value) {
        plugin->values[static_cast<size_t>(index)] = value;
        process->updateControls(index);
    }

    std::shared_ptr<FakePlugin> plugin = std::make_shared<FakePlugin>();
    std::unique_ptr<X11HostWindow> host;
    std::unique_ptr<EditorProcess> process;
    pid_t child = 0;
    FILE* childErrors = nullptr;
};

TEST_F(EditorProcessTest, ThePanelStandsInTheHostsWindowShowingThePluginsValues) {
    plugin->values = {1.0f, 0.25f, 0.0f, 0.0f};  // Receive, port 3
    ASSERT_TRUE(start());
    const std::vector<ChildWindow> children = host->children();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].x, 0);
    EXPECT_EQ(children[0].y, 0);
    EXPECT_EQ(children[0].width, 170);
    EXPECT_EQ(children[0].height, 200);
    EXPECT_TRUE(children[0].mapped);
    EXPECT_TRUE(shows(20, 70, kPanelGrey));
    EXPECT_TRUE(shows(kReceiveX, kModeFillY, kLitMode));
    EXPECT_TRUE(shows(kSendX, kModeFillY, kDarkMode));
    EXPECT_TRUE(shows(portX(3), portY(3), kLitPort));
    EXPECT_TRUE(shows(portX(1), portY(1), kDarkPort));
}

TEST_F(EditorProcessTest, ClicksOnReceiveAndTimingAreEditsAtTheNextExchanges) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(shows(kSendX, kModeFillY, kLitMode));
    host->click(kReceiveX, kModeY);
    EXPECT_TRUE(exchangesUntil([&] { return !plugin->edits.empty(); }));
    EXPECT_EQ(plugin->edits, (Edits{{0, 1.0f}}));
    host->click(kTimingX, kTimingY);
    EXPECT_TRUE(exchangesUntil([&] { return plugin->edits.size() == 2; }));
    EXPECT_EQ(plugin->edits, (Edits{{0, 1.0f}, {4, 1.0f}}));
}

TEST_F(EditorProcessTest, AChangeOnThePluginsSideShowsAfterItsNotice) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(shows(kSendX, kModeFillY, kLitMode));
    changeParameter(0, 1.0f);
    EXPECT_TRUE(shows(kReceiveX, kModeFillY, kLitMode));
    EXPECT_TRUE(shows(kSendX, kModeFillY, kDarkMode));
    changeParameter(1, 0.875f);
    EXPECT_TRUE(shows(portX(8), portY(8), kLitPort));
    EXPECT_TRUE(shows(portX(1), portY(1), kDarkPort));
    changeParameter(0, 0.0f);
    changeParameter(4, 1.0f);
    EXPECT_TRUE(shows(kTimingFillX, kTimingFillY, kLitTiming));
}

// The program is stopped, so its socket fills; the host's idle calls go on
// without blocking, and a notice that found no room is sent once there is.
TEST_F(EditorProcessTest, NoticesWaitWhileTheProgramCannotRead) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(shows(kSendX, kModeFillY, kLitMode));
    ASSERT_TRUE(signalProgram(SIGSTOP));
    for (int exchange = 0; exchange < 5000; ++exchange) {
        process->updateControls(9);  // a lamp: every exchange has something to send
        ASSERT_TRUE(process->exchange());
    }
    changeParameter(0, 1.0f);
    ASSERT_TRUE(process->exchange());
    ASSERT_TRUE(signalProgram(SIGCONT));
    EXPECT_TRUE(shows(kReceiveX, kModeFillY, kLitMode));
}

// A host hides the editor by unmapping its top-level without closing it
// (Ardour does by default): the program says so, the plug-in sends nothing
// while it is hidden, and the panel shows what changed meanwhile once shown.
TEST_F(EditorProcessTest, WhileTheHostHidesThePanelNothingIsSentAndItCatchesUpWhenShown) {
    host = std::make_unique<X11HostWindow>(220, 240, X11HostWindow::Placement::Nested);
    ASSERT_TRUE(start());
    ASSERT_TRUE(shows(kSendX, kModeFillY, kLitMode));
    host->hideTopLevel();
    ASSERT_TRUE(exchangesUntil([&] { return !process->panelIsShown(); }));
    const uint64_t sentBefore = process->statesSent();
    changeParameter(0, 1.0f);
    process->updateControls(ActivityInputActive);
    for (int exchange = 0; exchange < 50; ++exchange) ASSERT_TRUE(process->exchange());
    EXPECT_EQ(process->statesSent(), sentBefore);
    host->showTopLevel();
    EXPECT_TRUE(shows(kReceiveX, kModeFillY, kLitMode));
    EXPECT_TRUE(shows(kSendX, kModeFillY, kDarkMode));
    EXPECT_EQ(process->statesSent(), sentBefore + 1) << "one state catches up";
}

// With nothing changing, an open editor is sent nothing after its first state.
TEST_F(EditorProcessTest, NothingChangingNothingIsSent) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(shows(kSendX, kModeFillY, kLitMode));
    const uint64_t sent = process->statesSent();
    for (int exchange = 0; exchange < 100; ++exchange) ASSERT_TRUE(process->exchange());
    EXPECT_EQ(sent, 1u);
    EXPECT_EQ(process->statesSent(), 1u);
}

TEST_F(EditorProcessTest, ClosingTakesTheWindowDownAndEndsTheProgramWithinTheBound) {
    ASSERT_TRUE(start());
    const Clock::time_point closing = Clock::now();
    process.reset();
    EXPECT_LT(Clock::now() - closing, editor_timing::kCloseBound) << "the program ended by itself";
    EXPECT_TRUE(host->children().empty());
    EXPECT_TRUE(host->exists());
    EXPECT_EQ(host->attributes().mapState, 2) << "the host's window stays shown (IsViewable)";
    EXPECT_EQ(ownChildren(), std::vector<pid_t>{});
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), -1) << "reaped, no zombie";
}

TEST_F(EditorProcessTest, AProgramThatCannotEndIsKilledAtTheBound) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(signalProgram(SIGSTOP));
    const Clock::time_point closing = Clock::now();
    process.reset();
    const Clock::duration took = Clock::now() - closing;
    EXPECT_GE(took, editor_timing::kCloseBound);
    EXPECT_LT(took, editor_timing::kCloseBound + 1s);
    EXPECT_EQ(ownChildren(), std::vector<pid_t>{});
    EXPECT_TRUE(eventually([&] { return host->children().empty(); }))
        << "the X server removes a killed client's windows";
}

TEST_F(EditorProcessTest, AKilledProgramEndsTheExchangesAndANewStartWorks) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(signalProgram(SIGKILL));
    EXPECT_TRUE(eventually([&] { return !process->exchange(); }, 1s));
    EXPECT_EQ(ownChildren(), std::vector<pid_t>{});
    EXPECT_FALSE(process->exchange());
    process.reset();
    ASSERT_TRUE(eventually([&] { return host->children().empty(); }));
    ASSERT_TRUE(start());
    EXPECT_TRUE(shows(kSendX, kModeFillY, kLitMode));
}

// Here the test reaps the program itself, as a host with a SIGCHLD handler
// of its own would, and sees how it ended.
TEST_F(EditorProcessTest, TheHostsWindowDestroyedEndsTheProgramCleanly) {
    ASSERT_TRUE(start());
    host.reset();
    const std::optional<int> status = waitForExit(child);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    EXPECT_FALSE(process->exchange());
}

TEST_F(EditorProcessTest, ATerminateSignalEndsTheProgramCleanly) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(signalProgram(SIGTERM));
    const std::optional<int> status = waitForExit(child);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    EXPECT_TRUE(host->children().empty());
    EXPECT_FALSE(process->exchange());
}

TEST_F(EditorProcessTest, WithoutAUsableProgramTheStartFailsAtOnce) {
    const std::filesystem::path directory = std::filesystem::temp_directory_path() /
                                            ("brinmesh-editor-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    const std::filesystem::path notExecutable = directory / "not-executable";
    std::ofstream(notExecutable) << "#!/bin/sh\n";
    const std::string programs[] = {(directory / "missing").string(), directory.string(), notExecutable.string()};
    for (const std::string& program : programs) {
        const Clock::time_point starting = Clock::now();
        EXPECT_EQ(startProgram(program), nullptr) << program;
        EXPECT_LT(Clock::now() - starting, 500ms) << program;
        EXPECT_EQ(ownChildren(), std::vector<pid_t>{}) << program;
    }
    std::filesystem::remove_all(directory);
}

// The start never waits for the program. One that ends before it placed its
// panel, or never places it, is ended at the host's idle, within the bound,
// and leaves nothing running; the host's standard error says why.
TEST_F(EditorProcessTest, AProgramThatEndsOrNeverAnswersIsEndedAtIdleWithinTheBound) {
    const std::filesystem::path silent = std::filesystem::temp_directory_path() /
                                         ("brinmesh-silent-editor-" + std::to_string(getpid()));
    std::ofstream(silent) << "#!/bin/sh\nexec sleep 60\n";
    std::filesystem::permissions(silent, std::filesystem::perms::owner_all);
    struct Case {
        std::string program;
        Clock::duration atLeast, atMost;
    };
    std::string said;
    for (const Case& each : {Case{"/bin/true", 0s, 1s},
                             Case{silent.string(), editor_timing::kReadyBound, editor_timing::kReadyBound + 1s}}) {
        const Clock::time_point starting = Clock::now();
        process = startProgram(each.program);
        ASSERT_NE(process, nullptr) << each.program;
        EXPECT_LT(Clock::now() - starting, 500ms) << each.program;
        bool ended = false;
        said += captureStderr(
            [&] { ended = eventually([&] { return !process->exchange(); }, editor_timing::kReadyBound + 2s); });
        ASSERT_TRUE(ended) << each.program;
        const Clock::duration took = Clock::now() - starting;
        EXPECT_GE(took, each.atLeast) << each.program;
        EXPECT_LT(took, each.atMost) << each.program;
        EXPECT_EQ(ownChildren(), std::vector<pid_t>{}) << each.program;
        process.reset();
    }
    EXPECT_EQ(said, "Brinmesh: the editor program ended before it showed the panel; the editor is closed.\n"
                    "Brinmesh: the editor program did not show the panel in time and was ended; the editor is closed.\n");
    std::filesystem::remove(silent);
}

TEST_F(EditorProcessTest, MalformedPacketsFromTheProgramAreDropped) {
    process = startProgram(BRINMESH_GARBLING_EDITOR);
    ASSERT_NE(process, nullptr);
    EXPECT_TRUE(exchangesUntil([&] { return !plugin->edits.empty(); }));
    EXPECT_TRUE(process->hasPlacedPanel()) << "the ready after the garbage counts";
    EXPECT_FALSE(process->panelIsShown()) << "a shown flag of 7 counted";
    EXPECT_EQ(plugin->edits, (Edits{{2, 1.0f}}));
}

TEST(EditorProgramPath, TheProgramLiesBesideTheFileThisCodeIsLinkedInto) {
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");
    EXPECT_EQ(editorProgramPath(), (self.parent_path() / kEditorProgramName).string());
    EXPECT_EQ(std::filesystem::path(BRINMESH_EDITOR_PROGRAM).filename(), kEditorProgramName)
        << "the build names the program as the plug-in looks for it";
}

}  // namespace
}  // namespace brinmesh::testing
