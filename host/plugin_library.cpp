/*
 * Loads a plug-in binary and finds its entry point, with the platform loader behind three
 * file-local helpers (open, find symbol, close) picked at compile time. load checks that the path
 * is a regular file, opens it, and then looks up the entry symbols. The first symbol found becomes
 * the entry, and the handle passes to a PluginLibrary that closes it when destroyed.
 */
#include "host/plugin_library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <filesystem>
#include <system_error>

namespace brinmesh::host {
namespace {

#ifdef _WIN32

// Turns GetLastError's code into the system's message text without its trailing CR/LF. When
// FormatMessageA yields nothing (length 0), the text falls back to "Windows error" and the number.
std::string lastWindowsError() {
    const DWORD code = GetLastError();
    char text[256] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    return message.empty() ? "Windows error " + std::to_string(code) : message;
}

void* openLibrary(const std::string& path, std::string& error) {
    // The DLL's own folder first for its dependencies, as hosts load plug-ins.
    const std::wstring widePath = std::filesystem::absolute(std::filesystem::path(path)).wstring();
    HMODULE module = LoadLibraryExW(widePath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) error = "cannot load plug-in: " + path + ": " + lastWindowsError();
    return reinterpret_cast<void*>(module);
}

void* findSymbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void closeLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }

#else

void* openLibrary(const std::string& path, std::string& error) {
    // Without a slash dlopen would search the library path instead of opening this file.
    const std::string openPath = path.find('/') == std::string::npos ? "./" + path : path;
    void* handle = dlopen(openPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* text = dlerror();
        error = std::string("cannot load plug-in: ") + (text != nullptr ? text : "unknown error");
    }
    return handle;
}

void* findSymbol(void* handle, const char* name) { return dlsym(handle, name); }

void closeLibrary(void* handle) { dlclose(handle); }

#endif

}  // namespace

std::shared_ptr<PluginLibrary> PluginLibrary::load(const std::string& path, std::string& error) {
    std::error_code status;
    // The error_code overload makes a filesystem failure read as "no such file" instead of
    // throwing.
    if (!std::filesystem::is_regular_file(path, status)) {
        error = "cannot load plug-in: " + path + ": no such file";
        return nullptr;
    }
    void* handle = openLibrary(path, error);
    if (handle == nullptr) return nullptr;
    // VSTPluginMain is tried before main, so a binary that exports both uses VSTPluginMain.
    for (const char* symbol : {"VSTPluginMain", "main"}) {
        if (void* address = findSymbol(handle, symbol)) {
            const auto entry = reinterpret_cast<vst2::EntryProc>(address);
            return std::shared_ptr<PluginLibrary>(new PluginLibrary(handle, entry, symbol));
        }
    }
    error = "not a VST 2 plug-in: " + path + " exports neither VSTPluginMain nor main";
    // No PluginLibrary owns the handle yet, so load must close it here or the library stays
    // loaded.
    closeLibrary(handle);
    return nullptr;
}

PluginLibrary::PluginLibrary(void* handle, vst2::EntryProc entry, std::string entrySymbol)
    : handle(handle), entryProc(entry), entrySymbol(std::move(entrySymbol)) {}

// Instances share ownership through shared_ptr, so the binary is unloaded only when the last owner
// lets go.
PluginLibrary::~PluginLibrary() { closeLibrary(handle); }

}  // namespace brinmesh::host
