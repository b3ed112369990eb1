#include <gtest/gtest.h>

#include "tests/editor/x11_host_window.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace brinmesh::testing {
namespace {

// A BadWindow from asking about a window that is gone must not end the test run.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::string displayProblem() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') return "no X display: run the tests under scripts/with-xvfb.sh";
    return "";
}

X11HostWindow::X11HostWindow(int width, int height) {
    connection = XOpenDisplay(nullptr);
    if (connection == nullptr) {
        ADD_FAILURE() << "cannot open the X display: " << displayProblem();
        return;
    }
    XSetErrorHandler(ignoreErrors);
    window = XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, 0, 0x202020);
    XMapWindow(connection, window);
    XSync(connection, False);
}

X11HostWindow::~X11HostWindow() {
    if (connection == nullptr) return;
    XDestroyWindow(connection, window);
    XCloseDisplay(connection);
}

std::vector<ChildWindow> X11HostWindow::children() {
    std::vector<ChildWindow> found;
    XSync(connection, False);
    Window root = 0, parent = 0;
    Window* list = nullptr;
    unsigned count = 0;
    if (XQueryTree(connection, window, &root, &parent, &list, &count) == 0) return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(connection, list[i], &attributes) == 0) continue;
        found.push_back({list[i], attributes.x, attributes.y, attributes.width, attributes.height,
                         attributes.map_state == IsViewable});
    }
    if (list != nullptr) XFree(list);
    return found;
}

bool X11HostWindow::exists() {
    XWindowAttributes ignored{};
    XSync(connection, False);
    return XGetWindowAttributes(connection, window, &ignored) != 0;
}

X11HostWindow::Attributes X11HostWindow::attributes() {
    XWindowAttributes result{};
    XSync(connection, False);
    XGetWindowAttributes(connection, window, &result);
    return {result.width, result.height, result.map_state, result.your_event_mask};
}

}  // namespace brinmesh::testing
