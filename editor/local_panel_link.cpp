#include "editor/local_panel_link.h"

#include <cstring>

#include "plugin/port_bus.h"
#include "plugin/vst_plugin.h"

namespace brinmesh {

float LocalPanelLink::parameter(int32_t index) {
    std::lock_guard<std::mutex> lock(guard);
    return plugin != nullptr ? plugin->getParameter(index) : 0.0f;
}

int32_t LocalPanelLink::slot() {
    std::lock_guard<std::mutex> lock(guard);
    return plugin != nullptr ? plugin->getSlot() : 0;
}

void LocalPanelLink::copyPortTable(uint8_t* out) {
    std::lock_guard<std::mutex> lock(guard);
    if (plugin != nullptr) {
        plugin->copyPortTable(out);
    } else {
        std::memset(out, 0, kPortTableSize);
    }
}

// A click is a whole gesture, so the host hears its start, the value and its end at once.
void LocalPanelLink::edit(int32_t index, float value) {
    std::lock_guard<std::mutex> lock(guard);
    if (plugin == nullptr) return;
    plugin->beginEdit(index);
    plugin->setParameterAutomated(index, value);
    plugin->endEdit(index);
}

void LocalPanelLink::cut() {
    std::lock_guard<std::mutex> lock(guard);
    plugin = nullptr;
}

}  // namespace brinmesh
