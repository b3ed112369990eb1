#include "host/plugin_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace brinmesh::host {
namespace {

std::string lastDlError() {
    const char* text = dlerror();
    return text != nullptr ? text : "unknown error";
}

}  // namespace

std::shared_ptr<PluginLibrary> PluginLibrary::load(const std::string& path, std::string& error) {
    std::error_code status;
    if (!std::filesystem::is_regular_file(path, status)) {
        error = "cannot load plug-in: " + path + ": no such file";
        return nullptr;
    }
    // Without a slash dlopen would search the library path instead of opening this file.
    const std::string openPath = path.find('/') == std::string::npos ? "./" + path : path;
    void* handle = dlopen(openPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error = "cannot load plug-in: " + lastDlError();
        return nullptr;
    }
    for (const char* symbol : {"VSTPluginMain", "main"}) {
        dlerror();
        void* address = dlsym(handle, symbol);
        if (address != nullptr) {
            const auto entry = reinterpret_cast<vst2::EntryProc>(address);
            return std::shared_ptr<PluginLibrary>(new PluginLibrary(handle, entry, symbol));
        }
    }
    error = "not a VST 2 plug-in: " + path + " exports neither VSTPluginMain nor main";
    dlclose(handle);
    return nullptr;
}

PluginLibrary::PluginLibrary(void* handle, vst2::EntryProc entry, std::string entrySymbol)
    : handle(handle), entryProc(entry), entrySymbol(std::move(entrySymbol)) {}

PluginLibrary::~PluginLibrary() { dlclose(handle); }

}  // namespace brinmesh::host
