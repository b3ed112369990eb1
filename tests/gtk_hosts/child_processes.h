// The processes whose parent is this one, read from /proc: how the host
// programs see the editor process the plug-in starts in them, and whatever it
// left behind after close. Owned by nobody; any thread may call it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace brinmesh::testing {

struct ChildProcess {
    pid_t pid;
    std::string name;  // as the kernel keeps it, at most 15 characters
    char state;        // 'Z' for a zombie nobody reaped
};

// A zombie still counts: it is a child nobody waited for.
std::vector<ChildProcess> childProcesses();

}  // namespace brinmesh::testing
