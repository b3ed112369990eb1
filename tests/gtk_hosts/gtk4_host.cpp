// A GTK 4 program of ours that loads the plug-in as a GTK 4 host does and
// hands its top-level window to the editor checks. Its own process, main
// thread only; exits 0 when every check held.
#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>

#include "tests/gtk_hosts/editor_in_host_check.h"

namespace {

int keyEventsHeard = 0;

gboolean onKeyPressed(GtkEventControllerKey*, guint, guint, GdkModifierType, gpointer) {
    ++keyEventsHeard;
    return FALSE;
}

void onKeyReleased(GtkEventControllerKey*, guint, guint, GdkModifierType, gpointer) { ++keyEventsHeard; }

}  // namespace

int main(int argc, char** argv) {
    // The plug-in is handed X11 windows, so this host is an X11 one whatever else GDK could use.
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check()) {
        std::fprintf(stderr, "GTK 4 host: GTK 4 did not start on X11 (no display?)\n");
        return 1;
    }
    GtkWidget* window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), brinmesh::testing::kHostWindowWidth,
                                brinmesh::testing::kHostWindowHeight);
    // As a host's shortcuts do, the top-level hears every key typed into it.
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(onKeyPressed), nullptr);
    g_signal_connect(keys, "key-released", G_CALLBACK(onKeyReleased), nullptr);
    gtk_widget_add_controller(window, keys);
    gtk_window_present(GTK_WINDOW(window));
    const auto handlePending = [] {
        for (int turn = 0; turn < 100 && g_main_context_iteration(nullptr, FALSE); ++turn) {
        }
    };
    const int status = brinmesh::testing::checkEditorInHost(
        {"GTK 4", gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window))), handlePending, [] { return keyEventsHeard; }}, argc, argv);
    gtk_window_destroy(GTK_WINDOW(window));
    return status;
}
