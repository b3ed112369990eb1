// The plug-in's editor inside our GTK 2, 3 and 4 host programs, each run in a
// process of its own as the toolkits require: every check of the program holds,
// its panel is the in-process editor's to the pixel, its screenshot shows the
// editor, and the whole output, the editor process's included, has no complaint.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/editor_host/png_reader.h"
#include "tests/gtk_hosts/editor_in_host_check.h"
#include "tests/gtk_hosts/panel_points.h"

namespace brinmesh::testing {
namespace {

struct CommandResult {
    int status;
    std::string output;  // standard output and standard error, interleaved
};

CommandResult run(const std::string& command) {
    const auto captured = std::filesystem::path(::testing::TempDir()) / "gtk-host.out";
    const int raw = std::system((command + " >'" + captured.string() + "' 2>&1").c_str());
    std::ifstream in(captured);
    std::stringstream output;
    output << in.rdbuf();
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, output.str()};
}

// The lines in which GLib, GDK or GTK (of the host or of the editor process) warned or complained.
std::string complaints(const std::string& output) {
    std::istringstream lines(output);
    std::string found;
    for (std::string line; std::getline(lines, line);) {
        std::string lower = line;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const bool complaint = lower.find("critical") != std::string::npos ||
                               lower.find("warning") != std::string::npos || line.find("Gtk-") != std::string::npos ||
                               line.find("GLib-") != std::string::npos || line.find("Gdk-") != std::string::npos;
        if (complaint) found += line + "\n";
    }
    return found;
}

struct GtkHost {
    const char* name;
    const char* program;
    const char* environment;
};

void PrintTo(const GtkHost& host, std::ostream* out) { *out << host.name; }

class EditorInAGtkHost : public ::testing::TestWithParam<GtkHost> {
protected:
    static void SetUpTestSuite() {
        inProcessPanel = (std::filesystem::path(::testing::TempDir()) / "in-process-panel.png").string();
        const CommandResult drawn = run(std::string("'") + BRINMESH_IN_PROCESS_PANEL + "' '" + BRINMESH_PLUGIN_PATH +
                                        "' '" + inProcessPanel + "'");
        inProcessProblem = drawn.status == 0 ? drawn.output
                                             : "status " + std::to_string(drawn.status) + ": " + drawn.output;
    }

    static std::string inProcessPanel;
    static std::string inProcessProblem;  // empty when the in-process panel was drawn silently
};

std::string EditorInAGtkHost::inProcessPanel;
std::string EditorInAGtkHost::inProcessProblem;

TEST_P(EditorInAGtkHost, ShowsWorksAndClosesAsInProcessWithoutAComplaint) {
    ASSERT_EQ(inProcessProblem, "") << "the in-process panel to compare with";
    const auto screenshot = std::filesystem::path(::testing::TempDir()) / (std::string(GetParam().name) + "-host.png");
    std::filesystem::remove(screenshot);
    const CommandResult result = run(std::string("env ") + GetParam().environment + " " + kScreenshotVariable + "='" +
                                      screenshot.string() + "' '" + GetParam().program + "' '" + BRINMESH_PLUGIN_PATH +
                                      "' '" + inProcessPanel + "'");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(complaints(result.output), "");
    if (result.status != 0) return;

    const auto picture = host::testing_support::readPng(screenshot.string());
    ASSERT_TRUE(picture.has_value()) << "no screenshot at " << screenshot;
    EXPECT_EQ(picture->width, kHostWindowWidth);
    EXPECT_EQ(picture->height, kHostWindowHeight);
    EXPECT_EQ(picture->at(40, 62), (host::RgbPixel{0, 0, 255})) << "the lit Send button of the editor in the window";
}

// The Windows editor's panel is compared with a stored picture of this one
// wherever AGG draws: it must stay the panel Linux draws.
TEST_F(EditorInAGtkHost, TheInProcessPanelIsThePictureTheWindowsPanelIsComparedWith) {
    ASSERT_EQ(inProcessProblem, "");
    const auto drawn = host::testing_support::readPng(inProcessPanel);
    ASSERT_TRUE(drawn.has_value()) << inProcessPanel;
    const auto stored = readPicture(BRINMESH_PANEL_REFERENCE);
    ASSERT_TRUE(stored.has_value()) << BRINMESH_PANEL_REFERENCE;
    const std::string difference = firstDifferenceWhereAggDraws(*drawn, *stored);
    if (difference.empty()) return;
    const auto changed = (std::filesystem::path(::testing::TempDir()) / "panel_send_port1.ppm").string();
    writePicture(changed, *drawn);
    ADD_FAILURE() << difference << "; if the panel changed on purpose, copy " << changed << " over "
                  << BRINMESH_PANEL_REFERENCE;
}

// GTK 4 runs on X11 here, since the plug-in is handed X11 windows, and draws with
// cairo, which keeps software OpenGL out of the host; without a session bus its
// accessibility would only warn that there is none.
INSTANTIATE_TEST_SUITE_P(
    Toolkits, EditorInAGtkHost,
    ::testing::Values(GtkHost{"Gtk2", BRINMESH_GTK2_HOST, ""}, GtkHost{"Gtk3", BRINMESH_GTK3_HOST, ""},
                      GtkHost{"Gtk4", BRINMESH_GTK4_HOST, "GDK_BACKEND=x11 GSK_RENDERER=cairo GTK_A11Y=none"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brinmesh::testing
