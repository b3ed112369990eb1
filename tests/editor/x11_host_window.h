// A plain X11 window such as a DAW hands a plug-in's editor, with what the
// editor tests look at: its direct children, whether it still exists, and the
// keys it hears.
// Owned by one test; used on the thread that made it, over its own connection.
#pragma once

#include <string>
#include <vector>

// Xlib's macros clash with the test framework, so its types stay out of here.
struct _XDisplay;

namespace brinmesh::testing {

using XWindowId = unsigned long;

struct ChildWindow {
    XWindowId id;
    int x, y, width, height;
    bool mapped;
};

class X11HostWindow {
public:
    // Fails the test when there is no display. A nested window lies inside a
    // top-level window of its own, as a DAW's plug-in frame does. A later one
    // is a top-level still 1 x 1 and unmapped, as Ardour hands it to an open;
    // showTopLevel gives it its size and maps it.
    enum class Placement { TopLevel, Nested, Later };
    X11HostWindow(int width, int height, Placement placement = Placement::TopLevel);
    ~X11HostWindow();
    X11HostWindow(const X11HostWindow&) = delete;
    X11HostWindow& operator=(const X11HostWindow&) = delete;

    void* handle() const { return reinterpret_cast<void*>(window); }
    std::vector<ChildWindow> children();
    bool exists();
    // Destroys the window (or its top-level, with it) as a host may before it closes the editor.
    void destroy();
    void destroyTopLevel();
    // Unmaps and maps the top-level (at its full size), as a host hides and shows its plug-in window.
    void hideTopLevel();
    void showTopLevel();
    // A real pointer click at a point of this window, as a person's would be (XTest).
    void click(int x, int y);
    // Space typed with the pointer at a point of this window and the keyboard
    // focus on its top-level, as a window manager gives it (XTest).
    void typeSpaceAt(int x, int y);
    // The key presses and releases this window heard since the last call, as
    // a host's window hears them: those no window inside it took.
    int keyEventsHeard();
    // The colour at a point of this window as the X server shows it: (red << 16) | (green << 8) | blue.
    unsigned long colourAt(int x, int y);

    struct Attributes {
        int width, height, mapState;
        long eventMask;
    };
    Attributes attributes();

private:
    ::_XDisplay* connection = nullptr;
    XWindowId window = 0;
    XWindowId topLevel = 0;
    int width = 0, height = 0;
};

// Where the editor tests find their X server.
std::string displayProblem();

}  // namespace brinmesh::testing
