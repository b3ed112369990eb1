// How long a host's GUI thread waits in effEditOpen: the editor in a process
// of its own (as in GTK 2 and GTK 4 hosts) against the editor in the host's
// process, into a host window that is mapped and into one that is still 1 x 1
// and unmapped, as Ardour hands it. Each is judged as a ratio to the in-process
// open into a mapped window, measured in the same run. Run by hand under an X
// server: scripts/with-xvfb.sh build/release/bench/brinmesh_editor_open_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "editor/editor_process.h"
#include "editor/local_panel_link.h"
#include "editor/qor_plugin_editor.h"
#include "plugin/vst_plugin.h"

// After everything else: Xlib's macros clash with other names.
#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 15;

intptr_t quietHost(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vst2::audioMasterVersion ? 2400 : 0;
}

struct HostWindow {
    Display* display;
    Window window;
    HostWindow(Display* display, bool mapped) : display(display) {
        const unsigned size = mapped ? 200 : 1;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, size, size, 0, 0, 0);
        if (mapped) XMapWindow(display, window);
        XSync(display, False);
    }
    ~HostWindow() {
        XDestroyWindow(display, window);
        XSync(display, False);
    }
};

double millisecondsOf(const std::function<void()>& work) {
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    using namespace brinmesh;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display: run under scripts/with-xvfb.sh\n");
        return 1;
    }
    uint8_t failed = 0;
    VSTPlugin plugin(quietHost, &failed);
    auto* editor = new QorPluginEditor(&plugin);
    plugin.setEditor(editor);

    const auto openHere = [&](bool mapped) {
        HostWindow host(display, mapped);
        double taken = 0;
        bool opened = false;
        taken = millisecondsOf([&] { opened = editor->open(reinterpret_cast<void*>(host.window)) == 1; });
        editor->close();
        return opened ? taken : -1.0;
    };
    // The open's wait, and (not waited for by the host) until the program has placed its panel.
    std::vector<double> untilPlaced;
    const auto openInProcess = [&](bool mapped) {
        HostWindow host(display, mapped);
        std::unique_ptr<EditorProcess> process;
        const Clock::time_point start = Clock::now();
        const double taken = millisecondsOf([&] {
            process = EditorProcess::start(BRINMESH_EDITOR_PROGRAM, host.window, std::make_shared<LocalPanelLink>(&plugin));
        });
        if (process == nullptr) return -1.0;
        while (process->exchange() && !process->hasPlacedPanel()) {
        }
        if (!process->hasPlacedPanel()) return -1.0;
        untilPlaced.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        process.reset();
        return taken;
    };

    const double toolkitStart = openHere(true);
    std::vector<double> here[2], separate[2];
    for (int round = 0; round < kRounds; ++round) {
        for (const bool mapped : {true, false}) {
            here[mapped].push_back(openHere(mapped));
            separate[mapped].push_back(openInProcess(mapped));
        }
    }
    for (const auto* series : {&here[0], &here[1], &separate[0], &separate[1]}) {
        if (std::find(series->begin(), series->end(), -1.0) != series->end()) {
            std::fprintf(stderr, "an open failed\n");
            return 1;
        }
    }
    const double baseline = median(here[true]);
    std::printf("first in-process open (starts the toolkit): %.1f ms\n", toolkitStart);
    std::printf("%-36s %10s %10s %8s\n", "effEditOpen, median of 15", "median ms", "min ms", "ratio");
    const auto row = [&](const char* name, const std::vector<double>& series) {
        std::printf("%-36s %10.2f %10.2f %8.2f\n", name, median(series),
                    *std::min_element(series.begin(), series.end()), median(series) / baseline);
    };
    row("in the host's process, mapped", here[true]);
    row("in the host's process, unmapped 1x1", here[false]);
    row("editor process, mapped", separate[true]);
    row("editor process, unmapped 1x1", separate[false]);
    row("editor process, until its panel is placed", untilPlaced);
    XCloseDisplay(display);
    return 0;
}
