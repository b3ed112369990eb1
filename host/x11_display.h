// Our own connection to the X server named by $DISPLAY, as a DAW holds one for
// its plug-in windows. Owned by whoever drives editors (EditorWindow, tests) and
// used only on the thread that opened it, the GUI thread of that connection.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>

namespace brinmesh::host {

class X11Display {
public:
    // [GUI thread] Null with `error` set when $DISPLAY is unset or the server
    // refuses. Installs the process's X error handler (see X11ErrorTrap) first.
    static std::unique_ptr<X11Display> open(std::string& error);

    // [GUI thread]
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    // [GUI thread]
    Display* get() const { return display; }
    Window root() const { return DefaultRootWindow(display); }

private:
    explicit X11Display(Display* display) : display(display) {}

    Display* display;
};

}  // namespace brinmesh::host
