// A small GTK 2 program of ours that loads the plug-in, as Debian's Ardour 7
// would: GTK 3 must never start inside it, so no editor is offered, opening
// one is refused, and MIDI still goes from a Send to a Receive instance.
// Exits 0 when all of that held.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

#include "host/hosted_instance.h"
#include "host/plugin_library.h"
#include "tests/editor/routes_a_note.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PLUGIN\n", argv[0]);
        return 2;
    }
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "GTK 2 did not start (no display?)\n");
        return 1;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_show(window);
    while (gtk_events_pending()) gtk_main_iteration();

    std::string error;
    auto library = brinmesh::host::PluginLibrary::load(argv[1], error);
    if (!library) {
        std::fprintf(stderr, "cannot load: %s\n", error.c_str());
        return 1;
    }
    auto sender = brinmesh::host::HostedInstance::create(library, error);
    if (!sender) return 1;
    if ((sender->effect().flags & vst2::effFlagsHasEditor) != 0) {
        std::fprintf(stderr, "an editor is offered inside a GTK 2 process\n");
        return 1;
    }
    const auto xid = reinterpret_cast<void*>(gdk_x11_drawable_get_xid(window->window));
    if (sender->dispatch(vst2::effEditOpen, 0, 0, xid) != 0) {
        std::fprintf(stderr, "the editor opened inside a GTK 2 process\n");
        return 1;
    }
    sender.reset();
    if (!brinmesh::testing::routesANote(library)) return 1;
    gtk_widget_destroy(window);
    return 0;
}
