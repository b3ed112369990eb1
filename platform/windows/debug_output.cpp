/*
 * Sends one prefixed line to the debugger output; text past the 512-byte buffer is cut off.
 */
#include "platform/debug_output.h"

#include <windows.h>

#include <cstdio>

namespace platform {

void writeDebugLine(const char* text) {
    char line[512];
    std::snprintf(line, sizeof line, "Brinmesh debug: %s\n", text);
    OutputDebugStringA(line);
}

}  // namespace platform
