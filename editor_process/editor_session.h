// The editor program's one session: reads the plug-in's states from the
// socket and applies them to the panel, keeps the window in the host's, and
// runs the toolkit's main loop until the plug-in asks to close or goes away,
// the host's window is destroyed, or the program is told to terminate.
// Owned by main; every member runs on the main thread, the toolkit's.
#pragma once

#include <glib.h>

#include <memory>
#include <vector>

#include "editor_process/remote_panel_link.h"

namespace brinmesh {

class QorPluginEditorWindow;
class QorPluginPanel;

class EditorSession {
public:
    // [main thread] `socket` is the program's end of the pair.
    EditorSession(int socket, unsigned long hostWindow);
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    // [main thread] Reads the first state, starts the toolkit, puts the panel
    // in the host's window and tells the plug-in once the X server has it
    // there at its size, whether or not the host shows its window yet. False when any of
    // it fails; nothing is left in the host's window then.
    bool open();
    // [main thread] Serves the panel until the end, then takes the window down.
    void run();

private:
    bool readFirstState();
    bool standsInHostWindow();
    void settle();
    void readPlugin();
    void finish();
    void takeDown();
    // [main thread] The program ends here, at once: see the definition.
    [[noreturn]] static void hostWindowGone();
    // [main thread] From the GLib main loop.
    static gboolean onSocket(gint descriptor, GIOCondition condition, gpointer session);
    static gboolean onTerminate(gpointer session);

    int socket;
    unsigned long hostWindow;
    std::shared_ptr<RemotePanelLink> link;
    QorPluginEditorWindow* window = nullptr;  // the toolkit's; deleted with its panel
    QorPluginPanel* panel = nullptr;
    std::vector<guint> sources;
    bool trappingErrors = false;
    bool ending = false;
};

}  // namespace brinmesh
