#include "editor/editor_program_path.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

namespace brinmesh {

std::string editorProgramPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&editorProgramPath), &info) == 0 || info.dli_fname == nullptr) return {};
    // The name the library was loaded by, which may be relative or go through links.
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved) == nullptr) return {};
    std::string path(resolved);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    path.resize(slash + 1);
    return path + kEditorProgramName;
}

}  // namespace brinmesh
