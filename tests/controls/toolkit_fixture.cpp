/*
 * Gives every control test a running toolkit and a shown 400 x 300 frame. SetUp fails at once
 * without an X display. `pump` turns the event loop, syncs with the X server and sleeps, so that
 * what was asked for is painted before `pixels` reads it back through GDK. The frame is deleted at
 * teardown, and one more pump lets the toolkit finish with it.
 */
#include "tests/controls/toolkit_fixture.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "editor/toolkit.h"

namespace brinmesh::testing {

std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
    // The channels are widened to int, so a `uint8_t` prints as a number and not as a character.
    return out << "(" << int{colour.red} << ", " << int{colour.green} << ", " << int{colour.blue} << ")";
}

void ToolkitTest::SetUp() {
    const char* display = std::getenv("DISPLAY");
    // A fatal failure in SetUp keeps the test body from running.
    if (display == nullptr || display[0] == '\0') GTEST_FAIL() << "no X display: run the tests under scripts/with-xvfb.sh";
    ASSERT_TRUE(toolkit::ensureRunning()) << "the toolkit did not start";
    frame = new wxFrame(nullptr, wxID_ANY, "controls", wxPoint(0, 0), wxSize(400, 300));
    frame->Show();
    // Pumping here maps and paints the frame before the test puts controls in it.
    pump();
}

void ToolkitTest::TearDown() {
    // Deleted at once, as the editor does, rather than at the toolkit's idle time.
    delete frame;
    pump(1);
}

// With the default five turns, a pump sleeps at least 50 ms.
void ToolkitTest::pump(int turns) {
    for (int turn = 0; turn < turns; ++turn) {
        toolkit::processPendingEvents();
        toolkit::sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<Rgb> ToolkitTest::pixels(wxWindow* window) {
    const wxSize size = window->GetClientSize();
    std::vector<Rgb> result;
    GdkWindow* gdkWindow = gtk_widget_get_window(window->GetHandle());
    if (gdkWindow == nullptr) return result;
    // The image is taken from what the server shows, not from any buffer of the control.
    GdkPixbuf* image = gdk_pixbuf_get_from_window(gdkWindow, 0, 0, size.x, size.y);
    if (image == nullptr) return result;
    const int channels = gdk_pixbuf_get_n_channels(image);
    const int stride = gdk_pixbuf_get_rowstride(image);
    const guchar* bytes = gdk_pixbuf_get_pixels(image);
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            // The row stride can exceed width times channels, and the image may carry a fourth
            // channel, so both are read from the image. Only the first three bytes of each pixel
            // are kept.
            const guchar* at = bytes + y * stride + x * channels;
            result.push_back(Rgb{at[0], at[1], at[2]});
        }
    }
    g_object_unref(image);
    return result;
}

Rgb ToolkitTest::pixel(wxWindow* window, int x, int y) {
    const std::vector<Rgb> all = pixels(window);
    const int width = window->GetClientSize().x;
    const size_t at = static_cast<size_t>(y * width + x);
    // An empty read or a point past the end gives a value-initialised `Rgb` rather than reading
    // out of range.
    return at < all.size() ? all[at] : Rgb{};
}

}  // namespace brinmesh::testing
