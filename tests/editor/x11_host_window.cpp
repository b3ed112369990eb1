/*
 * Backs each test host window with an Xlib connection of its own, so X state can be set up and
 * inspected independently of the plug-in. The constructor builds a top-level on the root, adds a
 * mapped inner window for Nested, and selects key events on the window handed to the editor. Later
 * leaves the top-level 1 x 1 and unmapped until showTopLevel. Every query first calls XSync, which
 * flushes this connection's requests and waits for the server to handle them. Clicks and keys go
 * through the fake-input helpers with this connection.
 */
#include <gtest/gtest.h>

#include "tests/editor/x11_host_window.h"
#include "tests/x11_input/fake_input.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdlib>

namespace brinmesh::testing {
namespace {

// A BadWindow from asking about a window that is gone must not end the test run.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

// Only checks that DISPLAY is set and non-empty; whether a server answers there shows up when the
// constructor opens it.
std::string displayProblem() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') return "no X display: run the tests under scripts/with-xvfb.sh";
    return "";
}

X11HostWindow::X11HostWindow(int width, int height, Placement placement) : width(width), height(height) {
    connection = XOpenDisplay(nullptr);
    if (connection == nullptr) {
        ADD_FAILURE() << "cannot open the X display: " << displayProblem();
        return;
    }
    // Replaces the process's Xlib error handler, so requests about windows already destroyed, such
    // as the destructor's after destroy(), return failure instead of ending the process.
    XSetErrorHandler(ignoreErrors);
    topLevel = XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, 0, 0x202020);
    window = topLevel;
    if (placement == Placement::Nested) {
        window = XCreateSimpleWindow(connection, topLevel, 0, 0, static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), 0, 0, 0x202020);
        // Mapped at once; it becomes viewable only when its top-level is mapped below.
        XMapWindow(connection, window);
    }
    // Selected on the window handed to the editor, so keyEventsHeard counts only key events that
    // reach that window.
    XSelectInput(connection, window, KeyPressMask | KeyReleaseMask);
    if (placement == Placement::Later) {
        // The stored width and height are what showTopLevel restores later.
        XResizeWindow(connection, topLevel, 1, 1);
    } else {
        XMapWindow(connection, topLevel);
    }
    // Makes sure the windows exist on the server before an editor is opened into their handle.
    XSync(connection, False);
}

X11HostWindow::~X11HostWindow() {
    if (connection == nullptr) return;
    // Destroying the top-level also destroys any nested window and whatever the editor put inside.
    XDestroyWindow(connection, topLevel);
    XCloseDisplay(connection);
}

void X11HostWindow::destroy() {
    XDestroyWindow(connection, window);
    XSync(connection, False);
}

void X11HostWindow::destroyTopLevel() {
    XDestroyWindow(connection, topLevel);
    XSync(connection, False);
}

void X11HostWindow::hideTopLevel() {
    XUnmapWindow(connection, topLevel);
    XSync(connection, False);
}

void X11HostWindow::showTopLevel() {
    XResizeWindow(connection, topLevel, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XMapWindow(connection, topLevel);
    XSync(connection, False);
}

std::vector<ChildWindow> X11HostWindow::children() {
    std::vector<ChildWindow> found;
    XSync(connection, False);
    Window root = 0, parent = 0;
    Window* list = nullptr;
    unsigned count = 0;
    // XQueryTree fails for a window that no longer exists, and then no children are returned.
    if (XQueryTree(connection, window, &root, &parent, &list, &count) == 0) return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        // A child that vanishes between the tree query and this call is skipped.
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
    // XGetWindowAttributes returns 0 for a window that is gone.
    return XGetWindowAttributes(connection, window, &ignored) != 0;
}

X11HostWindow::Attributes X11HostWindow::attributes() {
    XWindowAttributes result{};
    XSync(connection, False);
    XGetWindowAttributes(connection, window, &result);
    // A vanished window yields all zeros, from the zeroed result.
    return {result.width, result.height, result.map_state, result.your_event_mask};
}

}  // namespace brinmesh::testing

namespace brinmesh::testing {

void X11HostWindow::click(int x, int y) { fakeClick(connection, window, x, y); }

void X11HostWindow::typeSpaceAt(int x, int y) {
    // RevertToParent hands focus to the top-level's parent, the root, if the top-level goes away.
    XSetInputFocus(connection, topLevel, RevertToParent, CurrentTime);
    fakeKeyAt(connection, window, x, y, XK_space);
}

int X11HostWindow::keyEventsHeard() {
    XSync(connection, False);
    int heard = 0;
    XEvent event;
    while (XCheckWindowEvent(connection, window, KeyPressMask | KeyReleaseMask, &event)) ++heard;
    return heard;
}

unsigned long X11HostWindow::colourAt(int x, int y) {
    XSync(connection, False);
    // Null when the point cannot be read, for example outside the window or while it is not
    // viewable; 0 is then returned.
    XImage* image = XGetImage(connection, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    // The mask keeps the low 24 bits, so a pixel value with bits above 0xFFFFFF still compares
    // equal to a plain colour.
    const unsigned long colour = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return colour;
}

}  // namespace brinmesh::testing
