/*
 * Backs the panel fixture. PanelPlugin is a real VSTPlugin whose host callback answers only the
 * version query; it records each setParameter call under a mutex before passing it on, and reports
 * a scripted value from getParameter where a test set one. PanelTest hides the toolkit's frame so
 * only the host window takes clicks, opens the editor into that window, pumps idles and drains the
 * records made while opening, so each test starts with an empty record. A click moves the X
 * pointer through XTest to the panel window's screen origin plus the offsets, presses, releases
 * and then idles.
 */
#include "tests/panel/panel_fixture.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "vst2/aeffect.h"

// After everything else: Xlib's macros clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace brinmesh::testing {

namespace {

// Reports VST version 2400 to the version query and 0 to every other opcode.
intptr_t quietHost(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vst2::audioMasterVersion ? 2400 : 0;
}

uint8_t constructionFailed = 0;

}  // namespace

PanelPlugin::PanelPlugin() : VSTPlugin(quietHost, &constructionFailed) {}

void PanelPlugin::setParameter(int32_t index, float value) noexcept {
    {
        std::lock_guard<std::mutex> lock(guard);
        sent.emplace_back(index, value);
    }
    VSTPlugin::setParameter(index, value);
}

float PanelPlugin::getParameter(int32_t index) noexcept {
    if (index >= 0 && index < kParameterCount && scripted[index].has_value()) return *scripted[index];
    return VSTPlugin::getParameter(index);
}

std::vector<std::pair<int32_t, float>> PanelPlugin::takeSent() {
    std::lock_guard<std::mutex> lock(guard);
    return std::exchange(sent, {});
}

void PanelTest::SetUp() {
    ToolkitTest::SetUp();
    // Stops if the toolkit setup already failed fatally.
    if (HasFatalFailure()) return;
    // The host window alone takes the pointer's clicks.
    frame->Hide();
    plugin = std::make_unique<PanelPlugin>();
    editor = new QorPluginEditor(plugin.get());
    plugin->setEditor(editor);
    host = std::make_unique<X11HostWindow>(200, 220);
    ASSERT_EQ(editor->open(host->handle()), 1);
    idle();
    plugin->takeSent();
}

void PanelTest::TearDown() {
    // The instance, and the editor it owns, go before the host window they were opened into.
    plugin.reset();
    host.reset();
    ToolkitTest::TearDown();
}

void PanelTest::idle(int times) {
    for (int i = 0; i < times; ++i) {
        editor->idle();
        pump(1);
    }
}

void PanelTest::click(int x, int y, unsigned button) {
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    gint originX = 0;
    gint originY = 0;
    gdk_window_get_origin(gtk_widget_get_window(panel()->GetHandle()), &originX, &originY);
    XTestFakeMotionEvent(display, -1, originX + x, originY + y, CurrentTime);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XFlush(display);
    idle();
}

void PanelTest::capture() { picture = pixels(panel()); }

// Row-major with 170 pixels per row; vector::at throws for a point outside the capture.
Rgb PanelTest::at(int x, int y) const { return picture.at(static_cast<size_t>(y * 170 + x)); }

}  // namespace brinmesh::testing
