// What the editor bridge asks of the panel it refreshes: bring the controls
// that show a notice index up to date, or everything for -1. The panel
// implements it; tests put a recording panel in its place.
#pragma once

#include <cstdint>

namespace brinmesh {

class QorPluginVstPanel {
public:
    static constexpr int32_t kEverything = -1;

    virtual ~QorPluginVstPanel() = default;
    // [GUI thread]
    virtual void updateControls(int32_t index) = 0;
};

}  // namespace brinmesh
