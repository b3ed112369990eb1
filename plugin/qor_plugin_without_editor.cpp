// QorPlugin in a build without the editor's toolkit (BRINMESH_WITH_EDITOR
// off): the instance offers no editor, and hosts show their own controls for
// its four parameters.
#include "plugin/qor_plugin.h"

namespace brinmesh {

QorPlugin::QorPlugin(vst2::HostCallback host, uint8_t* failed) : VSTPlugin(host, failed) {}

QorPlugin::~QorPlugin() = default;

}  // namespace brinmesh
