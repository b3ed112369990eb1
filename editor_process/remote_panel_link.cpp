#include "editor_process/remote_panel_link.h"

#include <cstring>

#include "editor/wire_socket.h"

namespace brinmesh {

float RemotePanelLink::parameter(int32_t index) {
    if (index < 0 || index >= VSTPlugin::kParameterCount) return 0.0f;
    return state.parameters[index];
}

void RemotePanelLink::copyPortTable(uint8_t* out) { std::memcpy(out, state.portTable, sizeof state.portTable); }

// A plug-in that leaves hundreds of edits unread has stopped calling its
// idle, and the click would reach nothing there either: it is dropped rather
// than kept, so the panel never blocks.
void RemotePanelLink::edit(int32_t index, float value) {
    wire::EditMessage message;
    message.index = index;
    message.value = value;
    wire::send(socket, message);
}

}  // namespace brinmesh
