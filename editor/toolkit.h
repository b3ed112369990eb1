// Starting the GUI toolkit inside a plug-in library. Nothing of the toolkit
// (nor of X11 and GTK on Linux) runs while the library loads or an instance is
// made: hosts scan plug-ins without a display, and some run editors on a GUI
// thread of their own. The toolkit starts at the first editor open, on that
// thread, and every later toolkit call must come from the same thread.
#pragma once

#include <functional>

namespace brinmesh::toolkit {

// [any thread] Cheap, touches nothing of the toolkit: an X display is named
// (on Windows, always).
bool canBeOffered();
// [any thread] Cheap: another major version of GTK (2 or 4) is in the process
// (on Windows, never).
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
// [any thread] The toolkit was started, or its start failed.
bool hasStarted();
// [toolkit thread] Where the toolkit can stop and start again (Windows), stops
// it when no editor window is left, so the host may unload the library with
// nothing of ours still running; elsewhere it runs for the life of the process.
void stopIfUnused(bool editorWindowsLeft);
// [toolkit thread] Handles what is pending without ever blocking: the host's
// own loop may or may not dispatch the toolkit's events (GLib on Linux); on
// Windows the host's message loop does.
void processPendingEvents();
// [any thread] `work` runs on the toolkit thread at its next turn.
void runOnToolkitThread(std::function<void()> work);
// [toolkit thread] Sends everything drawn or changed to the window system
// and, on X11, waits until the server has handled it.
void sync();

}  // namespace brinmesh::toolkit
