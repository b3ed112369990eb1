// `brinmesh-host editor` as a user runs it: with a plug-in that has an editor
// it shows and pictures the window for the time asked and reports what its
// audio thread did; otherwise it says why and exits with status 1.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/editor_host/display_test.h"
#include "tests/editor_host/png_reader.h"

namespace {

using namespace brinmesh::host;
using namespace brinmesh::host::testing_support;

struct CommandResult {
    int status;
    std::string out;
    std::string err;
    double seconds;
};

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Mesa unloads its OpenGL driver when the tool closes its last display, and the
// memory the driver's globals pointed at then looks leaked to LeakSanitizer (see
// software_gl_setup.cpp); this process checks the host's own pieces for leaks.
std::string withoutLeakCheck() {
    const char* options = std::getenv("ASAN_OPTIONS");
    return std::string("ASAN_OPTIONS='") + (options != nullptr ? options : "") + ":detect_leaks=0'";
}

CommandResult runTool(const std::string& environment, const std::string& arguments) {
    const std::filesystem::path dir = testing::TempDir();
    const auto out = dir / "editor-command.out";
    const auto err = dir / "editor-command.err";
    const std::string command = "env " + environment + " " + withoutLeakCheck() + " '" + BRINMESH_HOST_TOOL +
                                "' editor " + arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const auto start = std::chrono::steady_clock::now();
    const int raw = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(out), readFile(err), seconds};
}

class EditorCommandTest : public DisplayTest {};

TEST_F(EditorCommandTest, ShowsTheEditorsForTheTimeAskedAndWritesTheScreenshot) {
    const auto png = std::filesystem::path(testing::TempDir()) / "editor-command.png";
    std::filesystem::remove(png);
    const auto result = runTool("", "--instances 2 --seconds 1.5 --screenshot '" + png.string() + "' " + kEqPlugin);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_GE(result.seconds, 1.5);
    EXPECT_LT(result.seconds, 30.0);
    EXPECT_NE(result.out.find("blocks played: "), std::string::npos) << result.out;

    const auto image = readPng(png.string());
    ASSERT_TRUE(image) << "no PNG at " << png;
    EXPECT_EQ(image->width, 2 * kEqEditorWidth) << "two editors side by side";
    EXPECT_EQ(image->height, kEqEditorHeight);
}

TEST_F(EditorCommandTest, RefusesClearlyWhatItCannotShow) {
    const struct {
        const char* environment;
        std::string plugin;
        const char* message;
    } cases[] = {
        {"", kNoEditorPlugin, "offers no editor"},
        {"-u DISPLAY", kEqPlugin, "no X display"},
        {"", "/nonexistent/plugin.so", "/nonexistent/plugin.so"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.environment) + " " + c.plugin);
        const auto result = runTool(c.environment, "--seconds 5 " + c.plugin);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_LT(result.seconds, 5.0) << "it showed a window anyway";
    }
}

}  // namespace
