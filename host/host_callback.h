// The function every plug-in instance of our host calls back into. It finds
// the instance's HostContext through AEffect::user, or, during the entry call
// before `user` is set, through the context this thread is creating. What it
// answers about time and process level depends on the calling thread.
#pragma once

#include <cstdint>

#include "host/host_context.h"
#include "host/host_time.h"
#include "vst2/aeffect.h"

namespace brinmesh::host {

// [any thread] Records the call in the instance's context and answers it.
intptr_t hostCallback(vst2::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                      float opt);

// [any thread] How many hostCallback calls the calling thread is inside. What
// runs there is the host's work, not the plug-in's, which tools watching what
// a plug-in does on a thread leave out.
int hostCallbackDepth();

// Attributes callback calls made on this thread without a usable AEffect::user
// to `context` for as long as the scope lives; wraps the entry call.
class CreationScope {
public:
    // [GUI thread]
    explicit CreationScope(HostContext& context);
    ~CreationScope();
    CreationScope(const CreationScope&) = delete;
    CreationScope& operator=(const CreationScope&) = delete;

private:
    HostContext* previous;
};

// Makes this thread one that runs plug-in blocks for as long as the scope
// lives: audioMasterGetCurrentProcessLevel answers `level` on it and
// audioMasterGetTime answers `time` when not null; other threads get 0 for
// both. The thread keeps `time` current itself, so an answer takes no lock and
// allocates nothing; `time` must outlive the scope.
class ProcessingScope {
public:
    // [audio thread]
    ProcessingScope(ProcessLevel level, const VstTimeInfo* time);
    ~ProcessingScope();
    ProcessingScope(const ProcessingScope&) = delete;
    ProcessingScope& operator=(const ProcessingScope&) = delete;

private:
    ProcessLevel previousLevel;
    const VstTimeInfo* previousTime;
};

}  // namespace brinmesh::host
