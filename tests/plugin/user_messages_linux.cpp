/*
 * Runs the action with standard error captured and returns the plug-in's message lines, with the
 * prefix removed, one per line.
 */
#include "tests/plugin/user_messages.h"

#include "tests/plugin/plugin_fixture.h"

namespace brinmesh::testing {

std::string captureUserMessages(const std::function<void()>& action) {
    // The plug-in writes "Brinmesh title: text" where it would show a box.
    const std::string printed = captureStderr(action);
    const std::string prefix = "Brinmesh ";
    std::string said;
    size_t start = 0;
    while (start < printed.size()) {
        size_t end = printed.find('\n', start);
        if (end == std::string::npos) end = printed.size();
        const std::string line = printed.substr(start, end - start);
        // Debug lines share the prefix but are not messages, so they are dropped; "Brinmesh
        // Warning: x" yields "Warning: x".
        if (line.rfind(prefix, 0) == 0 && line.rfind("Brinmesh debug:", 0) != 0) said += line.substr(prefix.size()) + "\n";
        start = end + 1;
    }
    return said;
}

}  // namespace brinmesh::testing
