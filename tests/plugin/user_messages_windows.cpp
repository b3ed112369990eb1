#include "tests/plugin/user_messages.h"

#include <windows.h>

#include <atomic>
#include <set>
#include <thread>

namespace brinmesh::testing {
namespace {

constexpr char kDialogClass[] = "#32770";

struct Watch {
    std::string said;
    // Boxes already read and told to close, until they are gone.
    std::set<HWND> closing;
};

std::string classOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string textOf(HWND window) {
    char text[512] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

BOOL CALLBACK collectStaticText(HWND child, LPARAM context) {
    auto& text = *reinterpret_cast<std::string*>(context);
    if (classOf(child) == "Static" && !textOf(child).empty()) text += textOf(child);
    return TRUE;
}

BOOL CALLBACK readAndCloseMessageBox(HWND window, LPARAM context) {
    auto& watch = *reinterpret_cast<Watch*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || classOf(window) != kDialogClass || watch.closing.contains(window)) {
        return TRUE;
    }
    // A box is read once it shows: before that its text may not be set yet.
    if (!IsWindowVisible(window)) return TRUE;
    std::string text;
    EnumChildWindows(window, collectStaticText, reinterpret_cast<LPARAM>(&text));
    watch.said += textOf(window) + ": " + text + "\n";
    watch.closing.insert(window);
    PostMessageA(window, WM_COMMAND, IDOK, 0);
    return TRUE;
}

// Forgets the boxes that are gone, and tells those still there to close
// again: under Wine, with many threads opening boxes at once, a box now and
// then misses the first request and would keep its thread waiting for ever.
void closeAgainOrForget(Watch& watch) {
    std::erase_if(watch.closing, [](HWND window) { return !IsWindow(window); });
    for (HWND window : watch.closing) PostMessageA(window, WM_COMMAND, IDOK, 0);
}

}  // namespace

std::string captureUserMessages(const std::function<void()>& action) {
    std::atomic<bool> done{false};
    Watch watch;
    std::thread watcher([&] {
        // A box the action opened keeps the action waiting, so every box has been closed once the action returns.
        for (int pass = 0; !done.load(); ++pass) {
            EnumWindows(readAndCloseMessageBox, reinterpret_cast<LPARAM>(&watch));
            if (pass % 20 == 19) closeAgainOrForget(watch);
            Sleep(5);
        }
    });
    action();
    done = true;
    watcher.join();
    return watch.said;
}

}  // namespace brinmesh::testing
