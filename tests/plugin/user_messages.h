// What the plug-in shows the user while a test action runs: on Windows its
// message boxes, read and closed by a watcher thread so that the action can go
// on; on Linux the lines it writes to standard error in their place.
#pragma once

#include <functional>
#include <string>

namespace brinmesh::testing {

// [test thread] Runs `action`; returns each message shown meanwhile as a line "title: text".
std::string captureUserMessages(const std::function<void()>& action);

}  // namespace brinmesh::testing
