// How long each side of the editor process waits for the other, in one place
// for the plug-in, the editor program and their tests. Constants only: [any thread].
#pragma once

#include <chrono>

namespace brinmesh::editor_timing {

// From the start of the program to its panel standing in the host's window;
// a program that takes longer is ended at the next idle. The host never waits for it.
constexpr std::chrono::milliseconds kReadyBound{4000};
// From the close request to the end of the program, its window taken down.
constexpr std::chrono::milliseconds kCloseBound{2000};
// From a closed socket to the end of the program: it is ending already.
constexpr std::chrono::milliseconds kEndingBound{250};
// From the program's start to the plug-in's first state, sent at once.
constexpr std::chrono::milliseconds kFirstStateBound{4000};

}  // namespace brinmesh::editor_timing
