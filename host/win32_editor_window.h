// A plug-in window as a Windows DAW makes one: a top-level Win32 window in which
// instances' editors open side by side, each in a child window of its own; it
// pumps the thread's messages (the editors' included) and idles the editors.
// Everything runs on the thread that created it (its GUI thread). Owns its
// windows, not the instances, which must stay open until their editors are closed.
#pragma once

#include <windows.h>

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/hosted_instance.h"

namespace brinmesh::host {

class Win32EditorWindow {
public:
    // How often the editors get effEditIdle; hosts call it every 20 to 50 ms.
    static constexpr std::chrono::milliseconds kIdleInterval{30};
    // The size an editor gets when it reports no rectangle.
    static constexpr int kFallbackWidth = 400;
    static constexpr int kFallbackHeight = 300;
    // The colour of the window where no editor covers it, 0xRRGGBB.
    static constexpr unsigned long kBackground = 0x202830;

    // [GUI thread] A hidden top-level window whose client area is width x
    // height; null with `error` set when Windows refuses to make it.
    static std::unique_ptr<Win32EditorWindow> create(const std::string& title, int width, int height,
                                                     std::string& error);

    // [GUI thread] Closes the editors still open, then destroys the window.
    ~Win32EditorWindow();
    Win32EditorWindow(const Win32EditorWindow&) = delete;
    Win32EditorWindow& operator=(const Win32EditorWindow&) = delete;

    // [GUI thread] One child window per instance, left to right, each sized to
    // its editor's rectangle, the client area sized to hold them all. False
    // with `error` set, and nothing left open, when an instance has no editor.
    bool openEditorsSideBySide(std::span<HostedInstance* const> instances, std::string& error);
    // [GUI thread] effEditClose for every open editor, last opened first, then
    // destroys the child windows made for them.
    void closeEditors();

    // [GUI thread] Shows the window and lets it and the editors paint.
    void show();
    // [GUI thread] Dispatches the thread's messages and idles the editors every
    // kIdleInterval for `duration`; false as soon as the user closed the window,
    // at once if before.
    bool runFor(std::chrono::milliseconds duration);
    // [GUI thread] The same until the user closes the window.
    void runUntilClosed();
    // [GUI thread] The user asked to close the window, or it was destroyed.
    bool closeRequested() const { return closeAsked; }

    // [GUI thread]
    HWND window() const { return topLevel; }
    // [GUI thread] The windows handed to effEditOpen, in the order the editors opened.
    std::vector<HWND> editorParents() const;

private:
    struct OpenEditor {
        HostedInstance* instance;
        HWND parent;
    };

    Win32EditorWindow() = default;
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Opens the editor in `parent`, which it sizes to the editor; the editor's size.
    std::optional<SIZE> attach(HostedInstance& instance, HWND parent, std::string& error);
    void setClientSize(int width, int height);
    bool run(std::optional<std::chrono::steady_clock::time_point> deadline);
    void dispatchMessages();
    void waitForMessages(std::chrono::steady_clock::time_point until);

    HWND topLevel = nullptr;
    bool closeAsked = false;
    bool destroyed = false;
    std::vector<OpenEditor> editors;
};

}  // namespace brinmesh::host
