// One call a plug-in made to its host callback, as the host recorded it.
// Produced by HostRecorder; read by tests and tools that check what a plug-in asked.
#pragma once

#include <cstdint>

namespace brinmesh::host {

struct HostCall {
    int32_t opcode;
    int32_t index;
    intptr_t value;
    float opt;
    bool effectWasNull;  // true for calls made with no AEffect, as during the entry call
    bool fromProcessing;  // made on a thread inside the host's processing (its audio thread)
};

}  // namespace brinmesh::host
