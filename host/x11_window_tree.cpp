/*
 * Answers questions about the window tree with one X11ErrorTrap per call. Errors about a vanished
 * window then become an empty list or false instead of reaching the process-wide handler.
 */
#include "host/x11_window_tree.h"

#include "host/x11_error_trap.h"

namespace brinmesh::host {

std::vector<ChildWindow> childWindows(Display* display, Window window) {
    X11ErrorTrap trap(display);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return {};
    std::vector<ChildWindow> result;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        // A child destroyed after XQueryTree makes this return 0. The trap takes its BadWindow,
        // and the child is left out.
        if (XGetWindowAttributes(display, children[i], &attributes) == 0) continue;
        result.push_back({children[i], attributes.x, attributes.y, attributes.width, attributes.height,
                          attributes.map_state});
    }
    if (children != nullptr) XFree(children);
    return result;
}

bool windowExists(Display* display, Window window) {
    X11ErrorTrap trap(display);
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 && trap.succeeded();
}

}  // namespace brinmesh::host
