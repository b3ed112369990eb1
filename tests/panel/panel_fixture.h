// What the panel tests share: a real instance whose parameter calls are
// recorded (and whose reported values a test may script), its editor opened
// into a plain X11 host window, real X input events at panel coordinates,
// and idle calls as a host makes them. One fixture object per test.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "controls/wx_toggle_simple.h"
#include "editor/qor_plugin_editor.h"
#include "panel/qor_plugin_panel.h"
#include "plugin/vst_plugin.h"
#include "tests/controls/toolkit_fixture.h"
#include "tests/editor/x11_host_window.h"

namespace brinmesh::testing {

class PanelPlugin : public VSTPlugin {
public:
    PanelPlugin();

    void setParameter(int32_t index, float value) noexcept override;
    float getParameter(int32_t index) noexcept override;

    std::vector<std::pair<int32_t, float>> takeSent();
    // Reported by getParameter in place of the instance's own value.
    std::optional<float> scripted[kParameterCount];

private:
    std::mutex guard;
    std::vector<std::pair<int32_t, float>> sent;
};

class PanelTest : public ToolkitTest {
protected:
    void SetUp() override;
    void TearDown() override;

    QorPluginPanel* panel() const { return dynamic_cast<QorPluginPanel*>(editor->getRefreshTarget()); }
    wxWindow* child(const char* name) const { return panel()->FindWindow(name); }
    wxToggleSimple* toggle(const char* name) const { return dynamic_cast<wxToggleSimple*>(child(name)); }
    // Host idle calls with the toolkit's turns between them.
    void idle(int times = 4);
    // A press and release of an X mouse button at panel coordinates.
    void click(int x, int y, unsigned button = 1);
    // The panel's pixels as the X server shows them, read at (x, y).
    Rgb at(int x, int y) const;

    std::unique_ptr<PanelPlugin> plugin;
    QorPluginEditor* editor = nullptr;  // owned by the plug-in
    std::unique_ptr<X11HostWindow> host;
    std::vector<Rgb> picture;  // the last `capture`
    void capture();
};

}  // namespace brinmesh::testing
