// What every plug-in window of ours does alike: it idles the editors open in it
// at a DAW's pace while handling the window system's events, until a deadline or
// the user closes it. EditorWindow (X11) and Win32EditorWindow derive from it and
// supply the events. Owns no instance. Runs on the thread that made the window.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "host/hosted_instance.h"

namespace brinmesh::host {

class EditorWindowBase {
public:
    // How often the editors get effEditIdle; hosts call it every 20 to 50 ms.
    static constexpr std::chrono::milliseconds kIdleInterval{30};
    // The size an editor gets when it reports no rectangle.
    static constexpr int kFallbackWidth = 400;
    static constexpr int kFallbackHeight = 300;
    // The colour of the window where no editor covers it, 0xRRGGBB.
    static constexpr unsigned long kBackground = 0x202830;

    EditorWindowBase(const EditorWindowBase&) = delete;
    EditorWindowBase& operator=(const EditorWindowBase&) = delete;

    // [GUI thread] Handles the window system's events and idles the editors every
    // kIdleInterval for `duration`; false as soon as the user closed the window,
    // at once if before.
    bool runFor(std::chrono::milliseconds duration);
    // [GUI thread] The same until the user closes the window.
    void runUntilClosed();
    // [GUI thread] The user asked to close the window, or it was destroyed.
    bool closeRequested() const { return closeAsked; }

protected:
    using Clock = std::chrono::steady_clock;

    EditorWindowBase() = default;
    // Windows are owned as what they are, never through this base.
    ~EditorWindowBase() = default;

    // [GUI thread] `instance`'s editor has opened in the window: idled from now on.
    void editorOpened(HostedInstance& instance);
    // [GUI thread] effEditClose for every editor still open, last opened first,
    // so that each has removed its own windows before their parents go.
    void closeOpenEditors();

    // [GUI thread] Handles every event queued for the window and its editors;
    // sets closeAsked when the user closed the window or it was destroyed.
    virtual void handlePendingEvents() = 0;
    // [GUI thread] Returns at `until`, or sooner when events arrive.
    virtual void waitUntil(Clock::time_point until) = 0;

    bool closeAsked = false;

private:
    bool run(std::optional<Clock::time_point> deadline);

    std::vector<HostedInstance*> openEditors;  // in the order they opened
};

}  // namespace brinmesh::host
