// A plug-in window as a Windows DAW makes one: a top-level Win32 window in which
// instances' editors open side by side, each in a child window of its own; it
// pumps the thread's messages (the editors' included) while it runs. Everything
// runs on the thread that created it (its GUI thread). Owns its windows, not the
// instances, which must stay open until their editors are closed.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/editor_window_base.h"
#include "host/hosted_instance.h"

namespace brinmesh::host {

class Win32EditorWindow final : public EditorWindowBase {
public:
    // [GUI thread] A hidden top-level window whose client area is width x
    // height; null with `error` set when Windows refuses to make it.
    static std::unique_ptr<Win32EditorWindow> create(const std::string& title, int width, int height,
                                                     std::string& error);

    // [GUI thread] Closes the editors still open, then destroys the window.
    ~Win32EditorWindow();

    // [GUI thread] One child window per instance, left to right, each sized to
    // its editor's rectangle, the client area sized to hold them all. False
    // with `error` set, and nothing left open, when an instance has no editor.
    bool openEditorsSideBySide(std::span<HostedInstance* const> instances, std::string& error);
    // [GUI thread] effEditClose for every open editor, last opened first, then
    // destroys the child windows made for them.
    void closeEditors();

    // [GUI thread] Shows the window and lets it and the editors paint.
    void show();

    // [GUI thread]
    HWND window() const { return topLevel; }
    // [GUI thread] The windows handed to effEditOpen, in the order the editors opened.
    std::vector<HWND> editorParents() const { return parents; }

private:
    Win32EditorWindow() = default;
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Opens the editor in `parent`, which it sizes to the editor; the editor's size.
    std::optional<SIZE> attach(HostedInstance& instance, HWND parent, std::string& error);
    void setClientSize(int width, int height);
    // Dispatches the thread's messages, the editors' included.
    void handlePendingEvents() override;
    void waitUntil(Clock::time_point until) override;

    HWND topLevel = nullptr;
    bool destroyed = false;
    // One per open editor, each a child made for it.
    std::vector<HWND> parents;
};

}  // namespace brinmesh::host
