// A plug-in window as a DAW makes one with plain Xlib: a top-level X window on
// our own connection in which instances' editors open, either one straight in it
// or several side by side, each in a child window of its own; it pumps X events
// and idles the editors. Everything runs on the thread that created it (its GUI
// thread). Owns its connection and windows, not the instances, which must stay
// open until their editors are closed.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/hosted_instance.h"
#include "host/x11_display.h"

namespace brinmesh::host {

class EditorWindow {
public:
    // How often the editors get effEditIdle; hosts call it every 20 to 50 ms.
    static constexpr std::chrono::milliseconds kIdleInterval{30};
    // The size an editor gets when it reports no rectangle.
    static constexpr int kFallbackWidth = 400;
    static constexpr int kFallbackHeight = 300;
    // The colour of the window where no editor covers it, 0xRRGGBB.
    static constexpr unsigned long kBackground = 0x202830;

    // [GUI thread] Opens a connection to $DISPLAY and an unmapped top-level
    // window; null with `error` set when there is no display.
    static std::unique_ptr<EditorWindow> create(const std::string& title, int width, int height, std::string& error);

    // [GUI thread] Closes the editors still open, then destroys the window.
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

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
    // [GUI thread] Handles X events and idles the editors every kIdleInterval for
    // `duration`; false as soon as the user closed the window, at once if before.
    bool runFor(std::chrono::milliseconds duration);
    // [GUI thread] The same until the user closes the window.
    void runUntilClosed();
    // [GUI thread] The window manager asked to close the window, or it was destroyed.
    bool closeRequested() const { return closeAsked; }

    // [GUI thread]
    Display* display() const { return connection->get(); }
    Window window() const { return topLevel; }
    // [GUI thread] The windows handed to effEditOpen, in the order the editors opened.
    std::vector<Window> editorParents() const;

private:
    struct OpenEditor {
        HostedInstance* instance;
        Window parent;
        bool parentIsOurs;  // a child made for this editor, destroyed when it closes
    };

    EditorWindow(std::unique_ptr<X11Display> connection, Window topLevel, Atom deleteWindow);
    // Opens the editor in `parent`, which it sizes to the editor; the editor's size.
    std::optional<XRectangle> attach(HostedInstance& instance, Window parent, bool parentIsOurs, std::string& error);
    bool run(std::optional<std::chrono::steady_clock::time_point> deadline);
    void handleEvents();
    void waitForEvents(std::chrono::steady_clock::time_point until);

    std::unique_ptr<X11Display> connection;
    Window topLevel;
    Atom deleteWindow;
    bool closeAsked = false;
    bool destroyed = false;
    std::vector<OpenEditor> editors;
};

}  // namespace brinmesh::host
