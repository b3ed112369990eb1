// The final plug-in class the entry point makes: a VSTPlugin that will also
// own the instance's editor object once the editor exists.
#pragma once

#include "plugin/vst_plugin.h"

namespace brinmesh {

class QorPlugin final : public VSTPlugin {
public:
    using VSTPlugin::VSTPlugin;
};

}  // namespace brinmesh
