/*
 * Runs the loop shared by plug-in windows. Each pass handles window events, calls editorIdle on
 * every open editor once per kIdleInterval, then sleeps through waitUntil until the next idle or
 * the deadline. Editors are kept in the order they opened and closed in reverse.
 */
#include "host/editor_window_base.h"

#include <algorithm>

namespace brinmesh::host {

bool EditorWindowBase::runFor(std::chrono::milliseconds duration) { return run(Clock::now() + duration); }

void EditorWindowBase::runUntilClosed() { run(std::nullopt); }

bool EditorWindowBase::run(std::optional<Clock::time_point> deadline) {
    auto nextIdle = Clock::now();
    while (!closeAsked) {
        handlePendingEvents();
        const auto now = Clock::now();
        if (now >= nextIdle) {
            for (HostedInstance* instance : openEditors) {
                if (!instance->isClosed()) instance->editorIdle();
            }
            nextIdle = now + kIdleInterval;
        }
        // The deadline is checked after idling, so even a zero duration handles events and idles
        // once before returning true.
        if (deadline && now >= *deadline) return true;
        waitUntil(deadline ? std::min(nextIdle, *deadline) : nextIdle);
    }
    return false;
}

void EditorWindowBase::editorOpened(HostedInstance& instance) { openEditors.push_back(&instance); }

void EditorWindowBase::closeOpenEditors() {
    for (auto instance = openEditors.rbegin(); instance != openEditors.rend(); ++instance) {
        if (!(*instance)->isClosed()) (*instance)->closeEditor();
    }
    openEditors.clear();
}

}  // namespace brinmesh::host
