// A screenshot of an X window with everything its children (plug-in editors)
// drew in it, read back from the server with XGetImage. Used by the editor
// command's --screenshot and by tests that check what an editor shows.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>

#include "host/rgb_image.h"

namespace brinmesh::host {

// [GUI thread of `display`] The part of the viewable `window` that lies on the
// screen (all of it unless the window reaches past the screen's edges). Nothing,
// with `error` set, when the window is gone, unmapped or entirely off screen.
std::optional<RgbImage> captureWindow(Display* display, Window window, std::string& error);

}  // namespace brinmesh::host
