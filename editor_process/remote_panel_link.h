// The panel's link in the editor program: answers from the last state the
// plug-in sent and sends each click back to it as an edit. Owned by the panel
// (shared with the session that feeds it states); [toolkit thread] only.
#pragma once

#include "editor/editor_wire.h"
#include "editor/panel_link.h"

namespace brinmesh {

class RemotePanelLink final : public PanelLink {
public:
    // [toolkit thread] `socket` stays open for as long as this link exists.
    explicit RemotePanelLink(int socket) : socket(socket) {}

    // [toolkit thread] What the next questions are answered from.
    void apply(const wire::StateMessage& received) { state = received; }

    // [toolkit thread]
    float parameter(int32_t index) override;
    int32_t slot() override { return state.slot; }
    void copyPortTable(uint8_t* out) override;
    void edit(int32_t index, float value) override;

private:
    int socket;
    wire::StateMessage state;
};

}  // namespace brinmesh
