// Starting the GUI toolkit inside a plug-in library. Nothing of X11, GTK or
// the toolkit runs while the library loads or an instance is made: hosts scan
// plug-ins without a display, and some run editors on a GUI thread of their
// own. The toolkit starts at the first editor open, on that thread, and every
// later toolkit call must come from the same thread.
#pragma once

#include <functional>

namespace brinmesh::toolkit {

// [any thread] Cheap, touches nothing of the toolkit: an X display is named.
bool canBeOffered();
// [any thread] Cheap: another major version of GTK (2 or 4) is in the process.
bool otherGtkIsLoaded();
// [GUI thread] The toolkit must not start in this process: it has another
// major version of GTK, or the host has started GTK 3 itself (then the two
// would share one display connection and main loop that neither owns).
bool hostRunsItsOwnGtk();
// [GUI thread] Starts the toolkit on the calling thread the first time. False
// when it cannot run here: its start failed (then never again in this
// process), or another thread owns it.
bool ensureRunning();
// [any thread] True on the thread that started the toolkit.
bool isToolkitThread();
// [toolkit thread] Handles what is pending without ever blocking: a host may
// or may not run a GLib main loop of its own.
void processPendingEvents();
// [any thread] `work` runs on the toolkit thread at its next turn.
void runOnToolkitThread(std::function<void()> work);
// [toolkit thread] Sends everything to the X server and waits until it has handled it.
void sync();

}  // namespace brinmesh::toolkit
