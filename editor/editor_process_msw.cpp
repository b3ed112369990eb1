// Windows has no editor program: no host there brings a GTK of its own to
// clash with the toolkit, so every editor opens in the host's process.
#include "editor/editor_process.h"

namespace brinmesh {

std::unique_ptr<EditorProcess> EditorProcess::start(uintptr_t, std::shared_ptr<PanelLink>) { return nullptr; }

bool EditorProcess::programIsInstalled() { return false; }

EditorProcess::~EditorProcess() = default;

void EditorProcess::updateControls(int32_t) {}

bool EditorProcess::exchange() { return false; }

}  // namespace brinmesh
