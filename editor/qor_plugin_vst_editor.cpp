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
    if (refreshTarget != nullptr) AEffEditor::idle();
}

void QorPluginVstEditor::update() {
    for (auto& notice : pendingNotices) notice.store(0, std::memory_order_relaxed);
    if (refreshTarget != nullptr) refreshTarget->updateControls(QorPluginVstPanel::kEverything);
}

void QorPluginVstEditor::deliverNotices() {
    for (int32_t index = 0; index < kNoticeCount && refreshTarget != nullptr; ++index) {
        if (pendingNotices[index].exchange(0, std::memory_order_acquire) != 0) refreshTarget->updateControls(index);
    }
}

void QorPluginVstEditor::postNotice(int32_t index) {
    if (index < 0 || index >= kNoticeCount) return;
    pendingNotices[index].store(1, std::memory_order_release);
    noticesPending.store(1, std::memory_order_release);
}

}  // namespace brinmesh
