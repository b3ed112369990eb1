// A window another part of the program made (a GTK host's top-level), seen and
// used from an X connection of our own, as a person sees and uses it: what the
// screen shows in it, real pointer clicks and keys (XTest), its direct children. Owned
// by the checks of one host program; used on the thread that made it.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "host/rgb_image.h"

namespace brinmesh::testing {

class HostWindowView {
public:
    // [main thread] `problem` is set when there is no X display.
    HostWindowView(Window window, std::string& problem);
    ~HostWindowView();
    HostWindowView(const HostWindowView&) = delete;
    HostWindowView& operator=(const HostWindowView&) = delete;

    Display* display() const { return connection; }
    Window window() const { return hostWindow; }

    bool viewable();
    std::vector<Window> children();
    // What the screen shows in this rectangle of the window: read from the root
    // window, because a toolkit may give its top-level another depth than the
    // editor's window, and then reading the top-level says nothing about the
    // editor's pixels. Nothing when the rectangle is off the screen.
    host::RgbImage shownPixels(int x, int y, int width, int height);
    // A press and release of the first button at a point of the window.
    void click(int x, int y);
    // Space typed with the pointer at a point of the window and the keyboard
    // focus on the window, as a window manager gives it to a top-level.
    void typeSpaceAt(int x, int y);
    // Leaves the pointer at the screen's far corner, so no control shows its hover look.
    void movePointerAway();

private:
    Display* connection = nullptr;
    Window hostWindow;
};

}  // namespace brinmesh::testing
