// The answer to a text query of a plug-in together with how far it wrote into
// the host's buffer, so callers can check the interface's size limits.
// Produced by HostedInstance::queryText.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace brinmesh::host {

struct TextQuery {
    std::string text;     // up to the first terminator the plug-in wrote
    size_t bytesWritten;  // one past the last byte the plug-in changed, terminator included
    intptr_t answer;      // what the dispatcher returned
};

}  // namespace brinmesh::host
