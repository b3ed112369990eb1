// What the toolkit gives Windows editor windows besides wxWidgets itself.
// Owned by the toolkit's Windows part; toolkit thread only.
#pragma once

namespace brinmesh::toolkit {

// [toolkit thread] The window class of the child window each editor stands in
// inside the host's window: registered with this library's instance while the
// toolkit runs, and unregistered with the toolkit's own classes when it stops.
const wchar_t* editorWindowClass();

}  // namespace brinmesh::toolkit
