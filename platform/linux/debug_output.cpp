/*
 * Sends one prefixed debug line to standard error on Linux.
 */
#include "platform/debug_output.h"

#include <cstdio>

namespace platform {

void writeDebugLine(const char* text) {
    std::fprintf(stderr, "Brinmesh debug: %s\n", text);
}

}  // namespace platform
