#include "editor/qor_plugin_vst_editor.h"

#include "vst2/audio_effect.h"

namespace brinmesh {

QorPluginVstEditor::QorPluginVstEditor(vst2::AudioEffect* owner) : AEffEditor(owner) {
    // One pixel less each way than every open sets, until the first open.
    setRect(169, 199);
}

intptr_t QorPluginVstEditor::getRect(vst2::ERect** rect) {
    *rect = &editorRect;
    return 1;
}

void QorPluginVstEditor::idle() {
    if (refreshTarget == nullptr) return;
    for (const LampShown& lamp : lamps) {
        if (lamp.darkenNext) noticesPending.store(1, std::memory_order_relaxed);
    }
    AEffEditor::idle();
}

void QorPluginVstEditor::update() {
    for (auto& notice : pendingNotices) notice.store(0, std::memory_order_relaxed);
    if (refreshTarget == nullptr) return;
    // A full refresh shows every lamp dark.
    for (LampShown& lamp : lamps) lamp = LampShown{};
    refreshTarget->updateControls(QorPluginVstPanel::kEverything);
}

void QorPluginVstEditor::deliverNotices() {
    for (int32_t index = 0; index < kNoticeCount && refreshTarget != nullptr; ++index) {
        if (isLampNotice(index)) {
            if (!noticeLightsLamp(index)) deliverLamp(lampOfNotice(index));
            continue;
        }
        if (pendingNotices[index].exchange(0, std::memory_order_acquire) != 0) refreshTarget->updateControls(index);
    }
}

void QorPluginVstEditor::deliverLamp(int32_t lamp) {
    const bool wentQuiet = pendingNotices[lampNotice(lamp, false)].exchange(0, std::memory_order_acquire) != 0;
    const bool active = pendingNotices[lampNotice(lamp, true)].exchange(0, std::memory_order_acquire) != 0;
    LampShown& shown = lamps[lamp];
    bool lit = shown.lit;
    if (active) {
        lit = true;
    } else if (wentQuiet || shown.darkenNext) {
        lit = false;
    }
    // Which of the two came last is unknown: a lamp still active is marked
    // again by the next block, one that went quiet is not.
    shown.darkenNext = active && wentQuiet;
    if (lit == shown.lit) return;
    shown.lit = lit;
    refreshTarget->updateControls(lampNotice(lamp, lit));
}

void QorPluginVstEditor::postNotice(int32_t index) {
    if (index < 0 || index >= kNoticeCount) return;
    pendingNotices[index].store(1, std::memory_order_release);
    noticesPending.store(1, std::memory_order_release);
}

}  // namespace brinmesh
