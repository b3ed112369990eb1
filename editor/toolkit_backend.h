// What starting and stopping the toolkit takes on one platform: GTK 3 on
// Linux, wxMSW on Windows. Called only by the toolkit's shared part
// (toolkit.cpp), which knows the state and the owning thread.
#pragma once

namespace brinmesh::toolkit::backend {

// [GUI thread, under the start guard] Starts the toolkit on the calling
// thread; false when it cannot run here (and must not be tried again).
bool start();
// [GUI thread] Whether the toolkit can be stopped and started again in this process.
bool canStop();
// [toolkit thread, under the start guard] Cleans the toolkit up once no
// window of ours is left: afterwards the host may unload the library.
void stop();

}  // namespace brinmesh::toolkit::backend
