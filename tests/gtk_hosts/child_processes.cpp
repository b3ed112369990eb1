#include "tests/gtk_hosts/child_processes.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace brinmesh::testing {

std::vector<ChildProcess> childProcesses() {
    std::vector<ChildProcess> children;
    const pid_t self = getpid();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream file(entry.path() / "stat");
        std::string stat;
        // A process that ended since the listing has no stat left.
        if (!std::getline(file, stat)) continue;
        // The name may hold spaces and parentheses, so it ends at the last ')'.
        const size_t open = stat.find('(');
        const size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        std::istringstream rest(stat.substr(close + 1));
        char state = '?';
        pid_t parent = 0;
        if (!(rest >> state >> parent) || parent != self) continue;
        const std::string name = stat.substr(open + 1, close - open - 1);
        children.push_back({static_cast<pid_t>(std::atoi(pid.c_str())), name, state});
    }
    return children;
}

}  // namespace brinmesh::testing
