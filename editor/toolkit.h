// Starting the GUI toolkit inside a plug-in library. Nothing of X11, GTK or
// the toolkit runs while the library loads or an instance is made: hosts scan
// plug-ins without a display, and some run editors on a GUI thread of their
// own. The toolkit starts at the first editor open, on that thread, and every
// later toolkit call must come from the same thread.
#pragma once

namespace brinmesh::toolkit {

// [any thread] Cheap, touches nothing of the toolkit: an X display is named,
// no other major version of GTK is in the process, and no start has failed.
bool canBeOffered();
// [GUI thread] Starts the toolkit on the calling thread the first time. False
// when it cannot run here: its start failed (then never again in this
// process), or another thread owns it.
bool ensureRunning();
// [any thread] True on the thread that started the toolkit.
bool isToolkitThread();
// [toolkit thread] Handles what is pending without ever blocking: a host may
// or may not run a GLib main loop of its own.
void processPendingEvents();
// [toolkit thread] Sends everything to the X server and waits until it has handled it.
void sync();

}  // namespace brinmesh::toolkit
