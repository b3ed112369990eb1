// The panel's link to a plug-in in the same process. The panel owns it; the
// editor cuts it when the instance goes away on a thread other than the
// toolkit's, so a panel still waiting for its window to be taken down never
// reaches a freed plug-in. After the cut the panel sees defaults and its
// clicks go nowhere.
#pragma once

#include <mutex>

#include "editor/panel_link.h"

namespace brinmesh {

class VSTPlugin;

class LocalPanelLink final : public PanelLink {
public:
    explicit LocalPanelLink(VSTPlugin* plugin) : plugin(plugin) {}

    // [GUI thread] Each takes the guard for the length of one call into the plug-in.
    float parameter(int32_t index) override;
    int32_t slot() override;
    void copyPortTable(uint8_t* out) override;
    void edit(int32_t index, float value) override;

    // [any thread] Waits for a call in progress, then lets no further call through.
    void cut();

private:
    std::mutex guard;  // protects `plugin`
    VSTPlugin* plugin;
};

}  // namespace brinmesh
