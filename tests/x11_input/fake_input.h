// Input as a person gives it, made through the X server's test extension
// (XTest) on the caller's own connection: the X server delivers it exactly as
// it would a real mouse's or keyboard's. For the tests' host windows; used on
// the thread that owns the connection.
#pragma once

#include <X11/Xlib.h>

namespace brinmesh::testing {

// The pointer moves to a point of `window`.
void fakePointerAt(Display* connection, Window window, int x, int y);
// A press and release of the first button at a point of `window`.
void fakeClick(Display* connection, Window window, int x, int y);
// The pointer rests at a point of `window` while `key` is pressed and released.
// Where the key goes is the X server's choice, as for a real keyboard: the
// window the pointer is in, inside the focus window's tree.
void fakeKeyAt(Display* connection, Window window, int x, int y, KeySym key);

}  // namespace brinmesh::testing
