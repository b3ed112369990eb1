#include "editor/editor_process.h"
namespace brinmesh {
std::unique_ptr<EditorProcess> EditorProcess::start(unsigned long, std::shared_ptr<PanelLink>) { return nullptr; }
bool EditorProcess::programIsInstalled() { return false; }
EditorProcess::~EditorProcess() = default;
void EditorProcess::updateControls(int32_t) {}
bool EditorProcess::exchange() { return false; }
}
