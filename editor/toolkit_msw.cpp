// The toolkit on Windows: wxMSW inside the DLL. The host's message loop
// dispatches our windows' messages; the host's idle call gives wxWidgets its
// pending events and idle turn. wxWidgets runs only while an editor is open,
// so the host may unload the DLL whenever none is.
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>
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

// The toolkit keeps pointers into its argument vector while it runs, so it
// is made once and kept. Its only argument is the DLL's own path, not the host's.
wchar_t** argumentVector() {
    static wchar_t path[MAX_PATH] = L"";
    static wchar_t* vector[2] = {path, nullptr};
    if (path[0] == L'\0') GetModuleFileNameW(libraryInstance(), path, MAX_PATH);
    return vector;
}

// An assertion dialog would stop the host's GUI thread. Set before the start,
// for what the start itself checks, and again after it, over whatever the
// start installed. Log message boxes cannot appear: the toolkit is built
// without its log (scripts/build-wxmsw.sh).
void keepMessagesOutOfDialogs() { wxSetAssertHandler(nullptr); }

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

bool start() {
    wxSetInstance(libraryInstance());
    keepMessagesOutOfDialogs();
    int argumentCount = 1;
    if (!wxEntryStart(argumentCount, argumentVector())) {
        wxEntryCleanup();
        return false;
    }
    if (wxTheApp == nullptr || !wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        return false;
    }
    keepMessagesOutOfDialogs();
    return true;
}

bool canStop() { return true; }

// Skipping the clean-up would leave the toolkit's hidden windows and timers
// pointing into a DLL the host may unload next.
void stop() {
    if (editorClassRegistered) UnregisterClassW(kEditorWindowClass, libraryInstance());
    editorClassRegistered = false;
    wxEntryCleanup();
}

}  // namespace brinmesh::toolkit::backend
