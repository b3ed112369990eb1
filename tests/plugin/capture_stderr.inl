#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace brinmesh::testing {

template <typename Action>
std::string captureStderr(Action&& action) {
    std::fflush(stderr);
    char path[] = "/tmp/brinmesh-stderr-XXXXXX";
    const int file = mkstemp(path);
    const int saved = dup(STDERR_FILENO);
    dup2(file, STDERR_FILENO);
    action();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(file);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    unlink(path);
    return text.str();
}

}  // namespace brinmesh::testing
