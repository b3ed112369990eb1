// What the X server says about a window's place in the tree: its direct children
// with their geometry, and whether it still exists. Read by tests and tools to
// check what an editor added to or left in the window its host gave it.
#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace brinmesh::host {

struct ChildWindow {
    Window id;
    int x;  // relative to the parent
    int y;
    int width;
    int height;
    int mapState;  // IsUnmapped, IsUnviewable or IsViewable
};

// [GUI thread of `display`] Bottom to top in stacking order; empty when `window`
// is gone. A child destroyed while it is being looked at is left out.
std::vector<ChildWindow> childWindows(Display* display, Window window);

// [GUI thread of `display`] False once the server no longer knows `window`.
bool windowExists(Display* display, Window window);

}  // namespace brinmesh::host
