// What every GTK host program of ours checks of the plug-in's editor in its
// top-level window, idling it as a host does while the program's own GTK main
// loop runs. Plain Xlib on a connection of its own and our host library, no
// GTK, so one module serves GTK 2, 3 and 4. Called once, on the GTK thread.
#pragma once

#include <functional>

namespace brinmesh::testing {

// The host's top-level window, big enough for the 170 x 200 editor with room around it.
constexpr int kHostWindowWidth = 200;
constexpr int kHostWindowHeight = 220;

// Set to a file name, the host window with the fresh editor in it is saved there as a PNG.
constexpr const char* kScreenshotVariable = "BRINMESH_SCREENSHOT";

struct GtkHostWindow {
    const char* toolkit;                // as messages name it: "GTK 2"
    unsigned long window;               // the top-level's X11 window, shown
    std::function<void()> handlePending;  // a bounded, non-blocking turn of the program's main loop
    std::function<int()> keyEventsHeard;  // key presses and releases the top-level's handler saw so far
};

// [GTK thread] Arguments: PLUGIN [IN_PROCESS_PANEL.png]. 0 when every check
// held; otherwise the first that failed is printed as one line and the answer
// is 1 (2 for wrong arguments).
int checkEditorInHost(const GtkHostWindow& host, int argc, char** argv);

}  // namespace brinmesh::testing
