#include "editor_process/editor_session.h"

#include <glib-unix.h>
#include <poll.h>
#include <unistd.h>
#include <wx/app.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "Data/id.h"
#include "editor/editor_process_timing.h"
#include "editor/qor_plugin_editor.h"
#include "editor/qor_plugin_editor_window.h"
#include "editor/toolkit.h"
#include "editor/wire_socket.h"
#include "panel/qor_plugin_panel.h"

// After everything else: Xlib's macros clash with the toolkit's names.
#include <gdk/gdkx.h>

namespace brinmesh {

namespace {

using Clock = std::chrono::steady_clock;

// A plug-in that sent many states while the program was held up must not
// keep the panel from painting: the rest is read at the loop's next turn.
constexpr int kMostPacketsPerTurn = 64;
// GTK gives a window its size at its next frame, mapped host window or not.
constexpr std::chrono::milliseconds kSettleBound{1000};
constexpr std::chrono::milliseconds kSettlePollInterval{5};

}  // namespace

EditorSession::EditorSession(int socket, unsigned long hostWindow)
    : socket(socket), hostWindow(hostWindow), link(std::make_shared<RemotePanelLink>(socket)) {}

bool EditorSession::readFirstState() {
    const Clock::time_point deadline = Clock::now() + editor_timing::kFirstStateBound;
    wire::Packet packet;
    for (;;) {
        switch (wire::receive(socket, packet)) {
            case wire::ReceiveResult::Ended: return false;
            case wire::ReceiveResult::Packet: {
                const std::optional<wire::FromPlugin> message = wire::decodeFromPlugin(packet.bytes, packet.length);
                if (!message) continue;
                if (const auto* state = std::get_if<wire::StateMessage>(&*message)) {
                    link->apply(*state);
                    return true;
                }
                return false;  // closed before it was shown
            }
            case wire::ReceiveResult::Empty: break;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd watched{socket, POLLIN, 0};
        if (::poll(&watched, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
    }
}

bool EditorSession::open() {
    if (!readFirstState() || !toolkit::ensureRunning()) return false;
    window = new QorPluginEditorWindow(&hostWindowGone);
    if (!window->attachToHost(hostWindow, QorPluginEditor::kWidth, QorPluginEditor::kHeight)) {
        takeDown();
        return false;
    }
    // The host may destroy its window, and ours inside it, at any moment: the
    // requests on their way then fail, and the toolkit's answer to an X error
    // is to end the program. Here those errors are expected, so none is fatal.
    gdk_x11_display_error_trap_push(gdk_display_get_default());
    trappingErrors = true;
    IdAllocator ids;
    ids.reset();
    panel = window->showPanel(link, ids);
    settle();
    // A signal may come the moment the plug-in hears "ready": it must find the handlers in place.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sources.push_back(g_unix_signal_add(signal, &onTerminate, this));
    if (wire::send(socket, wire::ReadyMessage{}) == wire::SendResult::Ended) {
        takeDown();
        return false;
    }
    const auto tellShown = [socket = socket](bool shown) {
        wire::ShownMessage message;
        message.shown = shown ? 1 : 0;
        wire::send(socket, message);
    };
    if (!window->isShown()) tellShown(false);
    window->onShownChanged(tellShown);
    sources.push_back(g_unix_fd_add(socket, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                    &EditorSession::onSocket, this));
    return true;
}

bool EditorSession::standsInHostWindow() {
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, hostWindow, &root, &parent, &children, &count) == 0) return false;
    bool found = false;
    for (unsigned index = 0; index < count && !found; ++index) {
        XWindowAttributes attributes{};
        found = XGetWindowAttributes(display, children[index], &attributes) != 0 &&
                attributes.width == QorPluginEditor::kWidth && attributes.height == QorPluginEditor::kHeight;
    }
    if (children != nullptr) XFree(children);
    return found;
}

// The plug-in hears "ready" once the host's window holds the panel at its
// size, shown or not: a host may map its window only after the open.
void EditorSession::settle() {
    const Clock::time_point deadline = Clock::now() + kSettleBound;
    for (;;) {
        toolkit::processPendingEvents();
        toolkit::sync();
        if (standsInHostWindow() || Clock::now() >= deadline) return;
        std::this_thread::sleep_for(kSettlePollInterval);
    }
}

void EditorSession::run() {
    wxTheApp->MainLoop();
    takeDown();
}

void EditorSession::takeDown() {
    // Removed here rather than by their callbacks, so each is removed exactly once.
    for (guint source : sources) g_source_remove(source);
    sources.clear();
    if (window != nullptr) {
        // The panel and its controls go with the window that owns them.
        window->detachFromHost();
        window = nullptr;
        panel = nullptr;
    }
    if (trappingErrors) {
        toolkit::sync();
        gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
        trappingErrors = false;
    }
}

void EditorSession::readPlugin() {
    wire::Packet packet;
    // States that queued up are shown as one: the last values, with every notice any of them carried.
    std::optional<wire::StateMessage> latest;
    bool everything = false;
    uint8_t notices[QorPluginVstEditor::kNoticeCount]{};
    for (int count = 0; count < kMostPacketsPerTurn && !ending; ++count) {
        const wire::ReceiveResult result = wire::receive(socket, packet);
        if (result == wire::ReceiveResult::Empty) break;
        if (result == wire::ReceiveResult::Ended) {
            finish();
            break;
        }
        const std::optional<wire::FromPlugin> message = wire::decodeFromPlugin(packet.bytes, packet.length);
        if (!message) continue;
        const auto* state = std::get_if<wire::StateMessage>(&*message);
        if (state == nullptr) {
            finish();
            break;
        }
        latest = *state;
        everything = everything || state->everything != 0;
        for (int32_t index = 0; index < QorPluginVstEditor::kNoticeCount; ++index) {
            notices[index] |= state->notices[index];
        }
    }
    if (!latest) return;
    link->apply(*latest);
    if (everything) {
        panel->updateControls(QorPluginVstPanel::kEverything);
        return;
    }
    for (int32_t index = 0; index < QorPluginVstEditor::kNoticeCount; ++index) {
        if (notices[index] != 0) panel->updateControls(index);
    }
}

// The X server has destroyed our windows with the host's, the plug-in sees
// the socket close with the process, and everything the toolkit would still
// do to the windows it finds gone would only fail: nothing is left to take
// down, so the program ends before the toolkit tries.
void EditorSession::hostWindowGone() { _exit(0); }

void EditorSession::finish() {
    ending = true;
    wxTheApp->ExitMainLoop();
}

gboolean EditorSession::onSocket(gint, GIOCondition, gpointer session) {
    static_cast<EditorSession*>(session)->readPlugin();
    return G_SOURCE_CONTINUE;
}

gboolean EditorSession::onTerminate(gpointer session) {
    static_cast<EditorSession*>(session)->finish();
    return G_SOURCE_CONTINUE;
}

}  // namespace brinmesh
