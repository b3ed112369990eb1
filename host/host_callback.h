// The function every plug-in instance of our host calls back into. It finds
// the instance's HostContext through AEffect::user, or, during the entry call
// before `user` is set, through the context this thread is creating.
#pragma once

#include <cstdint>

#include "host/host_context.h"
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

}  // namespace brinmesh::host
