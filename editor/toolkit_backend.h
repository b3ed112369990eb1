// What starting and stopping the toolkit takes on one platform: GTK 3 on
// Linux, wxMSW on Windows. Called only by the toolkit's shared part
// (toolkit.cpp), which knows the state and the owning thread.
#pragma once

namespace brinmesh::toolkit::backend {

// [GUI thread, under the start guard] What the platform needs set before the
// toolkit starts (GTK held to X11; on Windows, the DLL's own instance).
void prepareStart();
// [any thread] The toolkit's argument vector, which it keeps while it runs:
// the library's own path alone, never the host's command line.
char** argumentVector();
// [toolkit thread, under the start guard] What the platform needs set once
// the toolkit has started, over what its start installed.
void finishStart();
// [GUI thread] Whether the toolkit can be stopped and started again in this process.
bool canStop();
// [toolkit thread, under the start guard] Cleans the toolkit up once no
// window of ours is left: afterwards the host may unload the library.
void stop();

}  // namespace brinmesh::toolkit::backend
