/*
 * Gives the instance an editor only where the toolkit can be offered and, while another GTK is
 * loaded, only if the editor program is installed.
 */
#include "plugin/qor_plugin.h"

#include <new>

#include "editor/editor_process.h"
#include "editor/qor_plugin_editor.h"
#include "editor/toolkit.h"

namespace brinmesh {

QorPlugin::QorPlugin(vst2::HostCallback host, uint8_t* failed) : VSTPlugin(host, failed) {
    if (*failed != 0 || !toolkit::canBeOffered()) return;
    if (toolkit::otherGtkIsLoaded() && !EditorProcess::programIsInstalled()) return;
    auto* editorObject = new (std::nothrow) QorPluginEditor(this);
    // No memory for the editor fails the whole instance, not just its editor.
    if (editorObject == nullptr) {
        *failed = 1;
        return;
    }
    setEditor(editorObject);
}

QorPlugin::~QorPlugin() {
    if (editor != nullptr) editor->close();
}

}  // namespace brinmesh
