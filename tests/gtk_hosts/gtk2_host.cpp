// A GTK 2 program of ours that loads the plug-in as a GTK 2 host does (Ardour,
// Qtractor) and hands its top-level window to the editor checks. Its own
// process, main thread only; exits 0 when every check held.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>

#include "tests/gtk_hosts/editor_in_host_check.h"

namespace {

int keyEventsHeard = 0;

gboolean onKey(GtkWidget*, GdkEvent*, gpointer) {
    ++keyEventsHeard;
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "GTK 2 host: GTK 2 did not start (no display?)\n");
        return 1;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), brinmesh::testing::kHostWindowWidth,
                                brinmesh::testing::kHostWindowHeight);
    // As a host's shortcuts do, the top-level hears every key typed into it.
    g_signal_connect(window, "key-press-event", G_CALLBACK(onKey), nullptr);
    g_signal_connect(window, "key-release-event", G_CALLBACK(onKey), nullptr);
    gtk_widget_show(window);
    const auto handlePending = [] {
        for (int turn = 0; turn < 100 && gtk_events_pending(); ++turn) gtk_main_iteration_do(FALSE);
    };
    const int status = brinmesh::testing::checkEditorInHost(
        {"GTK 2", gdk_x11_drawable_get_xid(gtk_widget_get_window(window)), handlePending, [] { return keyEventsHeard; }}, argc, argv);
    gtk_widget_destroy(window);
    return status;
}
