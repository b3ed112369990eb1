// The toolkit on Windows: wxMSW inside the DLL. The host's message loop
// dispatches our windows' messages; the host's idle call gives wxWidgets its
// pending events and idle turn. wxWidgets runs only while an editor is open,
// so the host may unload the DLL whenever none is.
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/msw/private.h>

#include "editor/toolkit.h"
#include "editor/toolkit_backend.h"
#include "editor/toolkit_msw.h"

namespace brinmesh::toolkit {
namespace {

constexpr const wchar_t* kEditorWindowClass = L"BrinmeshEditorWindow";
bool editorClassRegistered = false;  // toolkit thread only

// This DLL's own module, so that every window class belongs to it, not to the host's executable.
HINSTANCE libraryInstance() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&libraryInstance), &module);
    return module;
}

}  // namespace

bool canBeOffered() { return true; }

bool otherGtkIsLoaded() { return false; }

bool hostRunsItsOwnGtk() { return false; }

void processPendingEvents() {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

void sync() { GdiFlush(); }

const wchar_t* editorWindowClass() {
    if (!editorClassRegistered) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = libraryInstance();
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        windowClass.lpszClassName = kEditorWindowClass;
        editorClassRegistered = RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }
    return kEditorWindowClass;
}

}  // namespace brinmesh::toolkit

namespace brinmesh::toolkit::backend {

void prepareStart() { wxSetInstance(libraryInstance()); }

// Kept while the toolkit runs, and again for a later start.
char** argumentVector() {
    static char path[MAX_PATH] = "";
    static char* vector[2] = {path, nullptr};
    if (path[0] == '\0') GetModuleFileNameA(libraryInstance(), path, MAX_PATH);
    return vector;
}

// The toolkit is built without its log (scripts/build-wxmsw.sh), so no log
// message box can appear; its start may have put back the assertion dialog,
// which would stop the host's GUI thread.
void finishStart() { wxSetAssertHandler(nullptr); }

bool canStop() { return true; }

// Skipping the clean-up would leave the toolkit's hidden windows and timers
// pointing into a DLL the host may unload next.
void stop() {
    if (editorClassRegistered) UnregisterClassW(kEditorWindowClass, libraryInstance());
    editorClassRegistered = false;
    wxEntryCleanup();
}

}  // namespace brinmesh::toolkit::backend
