// The library's only exports: the VST 2 entry point under both names hosts
// look for, VSTPluginMain and (for older hosts) main.
#include <new>

#include "plugin/qor_plugin.h"

#ifdef _WIN32
// On Windows the module-definition file names what the DLL exports.
#define BRINMESH_EXPORT
#else
#define BRINMESH_EXPORT __attribute__((visibility("default")))
#endif

// [host's creating thread] One call per instance; null when none was made.
extern "C" BRINMESH_EXPORT vst2::AEffect* VSTPluginMain(vst2::HostCallback host) {
    if (host == nullptr) return nullptr;
    if (host(nullptr, vst2::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    // Kept per call rather than per library: hosts may create instances on several threads at once.
    uint8_t failed = 0;
    auto* plugin = new (std::nothrow) brinmesh::QorPlugin(host, &failed);
    if (plugin == nullptr) return nullptr;
    if (failed != 0) {
        delete plugin;
        return nullptr;
    }
    return plugin->getAeffect();
}

#ifndef _WIN32
// C++ does not let a library define `main`, so the same function gets the
// symbol name through an alias; on Windows the module-definition file gives it.
extern "C" BRINMESH_EXPORT vst2::AEffect* vstLegacyMain(vst2::HostCallback host) __asm__("main")
    __attribute__((alias("VSTPluginMain")));
#endif
