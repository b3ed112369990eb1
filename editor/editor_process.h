// The plug-in's side of an editor that runs in a process of its own, for
// hosts whose process already has a GTK of its own (see editor/toolkit.h).
// It starts the editor program that lies beside this library, hands it the
// host's window to embed its panel in, sends it the plug-in's state and
// notices, and applies its clicks as edits the host hears of. Owned by the
// instance's editor from open to close; touches nothing of any toolkit and
// is never reached from the audio thread.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "editor/editor_wire.h"
#include "editor/panel_link.h"
#include "editor/qor_plugin_vst_panel.h"

namespace brinmesh {

class EditorProcess final : public QorPluginVstPanel {
public:
    // [GUI thread] Starts the editor program, asks it to embed its window in
    // `hostWindow` (an X11 window id) and hands it the plug-in's state, without
    // waiting for it: the host's GUI thread never waits for the program's
    // start. Null, with nothing left running, when the program is missing or
    // cannot be run. A program that ends or does not place its panel within
    // editor_timing::kReadyBound is ended by the exchange that notices.
    static std::unique_ptr<EditorProcess> start(uintptr_t hostWindow, std::shared_ptr<PanelLink> plugin);
    // [GUI thread] The same with the program at `program`.
    static std::unique_ptr<EditorProcess> start(const std::string& program, uintptr_t hostWindow,
                                                std::shared_ptr<PanelLink> plugin);
    // [any thread] The editor program lies beside this library.
    static bool programIsInstalled();
    // [any thread] Asks the process to take its window down, waits a bounded
    // time until it has, then ends and reaps it.
    ~EditorProcess() override;

    // [GUI thread] A notice index from the editor bridge, sent at the next exchange.
    void updateControls(int32_t index) override;
    // [GUI thread] At the host's idle: applies the clicks the process sent,
    // then sends the plug-in's state with the notices gathered since the
    // last exchange. False once the process has ended (killed, crashed, its
    // window destroyed by the host, or its panel not placed in time); it has
    // been reaped by then.
    bool exchange();
    // [GUI thread] The program said its panel stands in the host's window.
    bool hasPlacedPanel() const { return placed; }
    // [GUI thread] As the program last said: the host's window shows the
    // panel. While it does not, no state is sent.
    bool panelIsShown() const { return panelShown; }
    // [GUI thread] The states sent so far, the first included.
    uint64_t statesSent() const { return statesSentSoFar; }

    EditorProcess(const EditorProcess&) = delete;
    EditorProcess& operator=(const EditorProcess&) = delete;

private:
    EditorProcess(pid_t child, int socket, std::shared_ptr<PanelLink> plugin);

    // [GUI thread] Applies the edits that arrived and notes a ready; false
    // when the program has closed its end.
    bool receiveEdits();
    // [GUI thread] False when the program has closed its end.
    bool sendState();
    // [GUI thread] Says on the host's standard error why no panel came.
    static void reportNoPanel(const char* what);
    // [any thread] Reaps the program if it has ended, without waiting.
    bool hasEnded();
    // [any thread] Gives the program `grace` to end by itself, then kills it; reaps it either way.
    void endChild(std::chrono::milliseconds grace);

    pid_t child;
    int socket;
    std::shared_ptr<PanelLink> plugin;
    bool reaped = false;
    bool placed = false;
    bool panelShown = true;
    uint64_t statesSentSoFar = 0;
    std::chrono::steady_clock::time_point started;
    bool everythingPending = true;
    std::array<uint8_t, QorPluginVstEditor::kNoticeCount> pendingNotices{};
    std::optional<wire::StateMessage> lastSent;
};

}  // namespace brinmesh
