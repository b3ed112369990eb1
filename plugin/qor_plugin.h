// The final plug-in class the entry point makes: a VSTPlugin that also owns
// the instance's editor object, offered to the host where an X display is
// named and the editor can be shown there (see editor/qor_plugin_editor.h).
#pragma once

#include "plugin/vst_plugin.h"

namespace brinmesh {

class QorPlugin final : public VSTPlugin {
public:
    // [host's creating thread] Sets *failed to 1 when the instance must not be used.
    QorPlugin(vst2::HostCallback host, uint8_t* failed);
    // [host's closing thread] Closes an editor the host left open.
    ~QorPlugin() override;
};

}  // namespace brinmesh
