// The in-process editor's panel of a fresh instance, opened in a plain Xlib
// window as a GTK-less host shows it and written as a PNG: the picture the GTK
// host programs compare their panel with. Arguments: PLUGIN OUT.png. Main thread only.
#include <chrono>
#include <cstdio>
#include <string>

#include "host/editor_window.h"
#include "host/hosted_instance.h"
#include "host/plugin_library.h"
#include "host/png_file.h"
#include "tests/gtk_hosts/host_window_view.h"
#include "tests/gtk_hosts/panel_points.h"

namespace {

using namespace brinmesh;

constexpr auto kShowTimeout = std::chrono::seconds(5);
// What the panel draws after its buttons (the title, the status line) is done by then.
constexpr std::chrono::milliseconds kSettleTime{500};

std::string writePicture(const std::string& pluginPath, const std::string& pngPath) {
    std::string error;
    const auto library = host::PluginLibrary::load(pluginPath, error);
    if (library == nullptr) return "cannot load " + pluginPath + ": " + error;
    const auto instance = host::HostedInstance::create(library, error);
    if (instance == nullptr) return "no instance: " + error;
    instance->setBlockSize(64);
    instance->resume();
    instance->setProgram(0);
    const auto window =
        host::EditorWindow::create("in-process panel", testing::kPanelWidth, testing::kPanelHeight, error);
    if (window == nullptr || !window->openEditor(*instance, error)) return error;
    window->show();
    testing::HostWindowView view(window->window(), error);
    if (!error.empty()) return error;
    view.movePointerAway();
    std::string mismatch;
    const auto deadline = std::chrono::steady_clock::now() + kShowTimeout;
    do {
        window->runFor(host::EditorWindow::kIdleInterval);
        mismatch = testing::firstMismatch(view.shownPixels(0, 0, testing::kPanelWidth, testing::kPanelHeight),
                                          testing::pointsOf({false, 1}));
    } while (!mismatch.empty() && std::chrono::steady_clock::now() < deadline);
    if (!mismatch.empty()) return "the panel did not show: " + mismatch;
    window->runFor(kSettleTime);
    const auto picture = view.shownPixels(0, 0, testing::kPanelWidth, testing::kPanelHeight);
    return host::writePng(picture, pngPath, error) ? "" : error;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PLUGIN OUT.png\n", argv[0]);
        return 2;
    }
    const std::string problem = writePicture(argv[1], argv[2]);
    if (problem.empty()) return 0;
    std::fprintf(stderr, "in-process panel: %s\n", problem.c_str());
    return 1;
}
