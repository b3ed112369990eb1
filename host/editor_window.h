// A plug-in window as a DAW makes one with plain Xlib: a top-level X window on
// our own connection in which instances' editors open, either one straight in it
// or several side by side, each in a child window of its own; it pumps X events
// while it runs. Everything runs on the thread that created it (its GUI thread).
// Owns its connection and windows, not the instances, which must stay open until
// their editors are closed.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/editor_window_base.h"
#include "host/hosted_instance.h"
#include "host/x11_display.h"

namespace brinmesh::host {

class EditorWindow final : public EditorWindowBase {
public:
    // [GUI thread] Opens a connection to $DISPLAY and an unmapped top-level
    // window; null with `error` set when there is no display.
    static std::unique_ptr<EditorWindow> create(const std::string& title, int width, int height, std::string& error);

    // [GUI thread] Closes the editors still open, then destroys the window.
    ~EditorWindow();

    // [GUI thread] Sizes the top-level window to the editor's rectangle and opens
    // the editor in it. False with `error` set when the instance has no editor.
    bool openEditor(HostedInstance& instance, std::string& error);
    // [GUI thread] One child window per instance, left to right, each sized to
    // its editor's rectangle, the top-level window sized to hold them all. False
    // with `error` set, and nothing left open, when an instance has no editor.
    bool openEditorsSideBySide(std::span<HostedInstance* const> instances, std::string& error);
    // [GUI thread] effEditClose for every open editor, last opened first, then
    // destroys the child windows made for them.
    void closeEditors();

    // [GUI thread] Maps the window and waits until the server shows it.
    void show();

    // [GUI thread]
    Display* display() const { return connection->get(); }
    Window window() const { return topLevel; }
    // [GUI thread] The windows handed to effEditOpen, in the order the editors opened.
    std::vector<Window> editorParents() const { return parents; }

private:
    EditorWindow(std::unique_ptr<X11Display> connection, Window topLevel, Atom deleteWindow);
    // Opens the editor in `parent`, which it sizes to the editor; the editor's size.
    std::optional<XRectangle> attach(HostedInstance& instance, Window parent, std::string& error);
    void handlePendingEvents() override;
    void waitUntil(Clock::time_point until) override;

    std::unique_ptr<X11Display> connection;
    Window topLevel;
    Atom deleteWindow;
    bool destroyed = false;
    // One per open editor: the top-level window itself or a child made for it.
    std::vector<Window> parents;
};

}  // namespace brinmesh::host
