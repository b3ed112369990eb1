// Where the plug-in finds its editor program: in the directory of the file
// this code was linked into (the plug-in library), never through PATH, so a
// library always starts the program built with it. [any thread]
#pragma once

#include <string>

namespace brinmesh {

constexpr const char* kEditorProgramName = "brinmesh-editor";

// [any thread] The program's absolute path; empty when this file's own cannot be found.
std::string editorProgramPath();

}  // namespace brinmesh
