// A screenshot of a Win32 window's client area with everything its children
// (plug-in editors) drew in it, copied from its device context with BitBlt.
// Used by the editor command's --screenshot and by tests that check what it shows.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "host/rgb_image.h"

namespace brinmesh::host {

// [the thread that created `window`] Repaints what is out of date, the
// children's windows included, then copies the client area as the screen shows
// it. Nothing, with `error` set, when the window is gone, hidden or empty.
std::optional<RgbImage> captureWindow(HWND window, std::string& error);

}  // namespace brinmesh::host
