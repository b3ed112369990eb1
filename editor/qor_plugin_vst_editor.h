// The editor bridge's toolkit-free half: the rectangle the host is told, the
// table of notice indices the plug-in marks from any thread, and their
// delivery to the panel at the host's idle calls, where a lamp's notice is
// delivered only when the lamp turns on or off. QorPluginEditor adds the
// windows. Owned by the plug-in.
#pragma once

#include <atomic>
#include <cstdint>

#include "editor/qor_plugin_vst_panel.h"
#include "plugin/activity_notices.h"
#include "vst2/aeff_editor.h"

namespace brinmesh {

class QorPluginVstEditor : public vst2::AEffEditor {
public:
    static constexpr int32_t kNoticeCount = 140;

    explicit QorPluginVstEditor(vst2::AudioEffect* effect);

    // [GUI thread] The rectangle lives as long as the editor; hosts may keep the pointer.
    intptr_t getRect(vst2::ERect** rect) override;
    // [GUI thread] Without a panel nothing is delivered and the marks wait. A
    // lamp lit and darkened again since the last idle shows lit for this one.
    void idle() override;
    // [GUI thread]
    void update() override;
    void deliverNotices() override;
    // [any thread] Constant time, no lock, no allocation; indices outside the table are ignored.
    void postNotice(int32_t index) override;

    // [GUI thread] The panel that receives refreshes; null while closed.
    void setRefreshTarget(QorPluginVstPanel* panel) { refreshTarget = panel; }
    QorPluginVstPanel* getRefreshTarget() const { return refreshTarget; }

protected:
    void setRect(int16_t width, int16_t height) { editorRect = vst2::ERect{0, 0, height, width}; }

    vst2::ERect editorRect{};
    QorPluginVstPanel* refreshTarget = nullptr;

private:
    // Delivers the lamp's on or off notice when it changes what the lamp shows.
    void deliverLamp(int32_t lamp);

    std::atomic<uint8_t> pendingNotices[kNoticeCount]{};
    // [GUI thread] What each lamp shows, and whether it goes dark at the next
    // idle unless marked active again (it lit and went quiet since the last).
    struct LampShown {
        bool lit = false;
        bool darkenNext = false;
    };
    LampShown lamps[kActivityLampCount];
};

}  // namespace brinmesh
