/*
 * Starts the GUI toolkit once per process on the first thread that asks, records that thread as
 * its owner, and answers later calls from any thread by comparing against it. While Running,
 * callers read the state without locking; the start guard serialises starting and stopping. A
 * failed start is remembered as Failed, so no later call retries it. stopIfUnused returns to
 * NotStarted only where the backend can stop, so the next ensureRunning may start it again.
 */
#include "editor/toolkit.h"

#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "editor/my_dll_app.h"
#include "editor/toolkit_backend.h"

wxIMPLEMENT_APP_NO_MAIN(brinmesh::MyDllApp);

namespace brinmesh::toolkit {
namespace {

enum class State { NotStarted, Running, Failed };

// Held to start or stop the toolkit; while it runs, `state` and `owner` do
// not change, so the checks below read them without it.
std::mutex startGuard;
std::atomic<State> state{State::NotStarted};
std::thread::id owner;  // written before `state` becomes Running

bool start() {
    backend::prepareStart();
    // The toolkit's assertion dialogs must never appear inside a host.
    wxSetAssertHandler(nullptr);
    // One argument: the vector holds the library path, then null.
    int argumentCount = 1;
    if (!wxEntryStart(argumentCount, backend::argumentVector())) {
        wxEntryCleanup();
        return false;
    }
    if (wxTheApp == nullptr || !wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        return false;
    }
    backend::finishStart();
    return true;
}

}  // namespace

bool ensureRunning() {
    // Reading `owner` here without the lock is sound: it is written before the release store of
    // Running that this acquire load sees.
    if (state.load(std::memory_order_acquire) == State::Running) return owner == std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(startGuard);
    switch (state.load(std::memory_order_acquire)) {
        case State::Running: return owner == std::this_thread::get_id();
        case State::Failed: return false;
        case State::NotStarted: break;
    }
    // Any of these failing sets Failed, and every later call returns false without trying again.
    if (!canBeOffered() || otherGtkIsLoaded() || !start()) {
        state.store(State::Failed, std::memory_order_release);
        return false;
    }
    owner = std::this_thread::get_id();
    state.store(State::Running, std::memory_order_release);
    return true;
}

bool hasStarted() { return state.load(std::memory_order_acquire) != State::NotStarted; }

bool isToolkitThread() {
    return state.load(std::memory_order_acquire) == State::Running && owner == std::this_thread::get_id();
}

void stopIfUnused(bool editorWindowsLeft) {
    if (editorWindowsLeft || !backend::canStop() || !isToolkitThread()) return;
    std::lock_guard<std::mutex> lock(startGuard);
    backend::stop();
    state.store(State::NotStarted, std::memory_order_release);
}

void runOnToolkitThread(std::function<void()> work) {
    if (state.load(std::memory_order_acquire) == State::Running) wxTheApp->CallAfter(std::move(work));
}

}  // namespace brinmesh::toolkit
