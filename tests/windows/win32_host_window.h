// A plain Win32 window such as a Windows DAW hands a plug-in's editor, with
// what the editor tests look at: its direct children, whether it still
// exists, its pixels, and real clicks. Owned by one test; used on the thread
// that made it, whose messages it dispatches.
#pragma once

#include <windows.h>

#include <chrono>
#include <vector>

#include "host/rgb_image.h"

namespace brinmesh::testing {

struct Win32ChildWindow {
    HWND id;
    int x, y, width, height;
    bool visible;
};

class Win32HostWindow {
public:
    // A shown top-level window whose client area is width × height.
    Win32HostWindow(int width, int height);
    ~Win32HostWindow();
    Win32HostWindow(const Win32HostWindow&) = delete;
    Win32HostWindow& operator=(const Win32HostWindow&) = delete;

    void* handle() const { return window; }
    std::vector<Win32ChildWindow> children() const;
    bool exists() const { return IsWindow(window) != 0; }
    // Destroys the window as a host may before it closes the editor.
    void destroy();
    // Dispatches this thread's messages for a while, as a host's loop does.
    static void pumpMessages(std::chrono::milliseconds duration = std::chrono::milliseconds(0));
    // The client area as Windows shows it, children's drawing included.
    host::RgbImage picture() const;
    // A real left click at a point of the client area: the pointer moved
    // there and a press and release injected, as a person's would be.
    void click(int x, int y);

private:
    HWND window = nullptr;
};

}  // namespace brinmesh::testing
