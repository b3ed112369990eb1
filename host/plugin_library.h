// A VST 2 plug-in binary loaded the way hosts load it: dlopen'ed with
// RTLD_NOW | RTLD_LOCAL on Linux, LoadLibraryExW on Windows; entry resolved as
// VSTPluginMain or else main. Owned
// through a shared_ptr by whoever loads it and by every instance made from it.
#pragma once

#include <memory>
#include <string>

#include "vst2/aeffect.h"

namespace brinmesh::host {

class PluginLibrary {
public:
    // [GUI thread] Null with `error` set when the file cannot be loaded or has no entry.
    static std::shared_ptr<PluginLibrary> load(const std::string& path, std::string& error);

    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // [any thread]
    vst2::EntryProc entry() const { return entryProc; }
    // [any thread] "VSTPluginMain" or "main".
    const std::string& entryName() const { return entrySymbol; }

private:
    PluginLibrary(void* handle, vst2::EntryProc entry, std::string entrySymbol);

    void* handle;
    vst2::EntryProc entryProc;
    std::string entrySymbol;
};

}  // namespace brinmesh::host
