// The debugger output line: diagnostics meant for a developer, never for the
// user. Written to standard error on Linux, where a host's log collects it,
// and to the debugger on Windows (OutputDebugStringA).
#pragma once

namespace platform {

// [any thread] Only for rare error paths: it makes a system call.
void writeDebugLine(const char* text);

}  // namespace platform
