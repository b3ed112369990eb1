// The editor's activity lamps: a small window of display-only toggles that the
// panel switches with the notice indices the plug-in posts (MIDI in and out,
// and audio and keyboard lamps where asked for). Owned by the toolkit's window
// tree; the panel keeps a non-owning reference and calls `update`.
#pragma once

#include <wx/log.h>
#include <wx/window.h>

#include <cstdint>
#include <vector>

namespace brinmesh {

class IdAllocator;
class wxToggleSimple;

// Bits of `kinds`: which lamps a monitor has.
enum MonitorKind : int {
    MonitorAudio = 1,
    MonitorMidi = 2,
    MonitorKeyboard = 4,
    MonitorInput = 8,
    MonitorOutput = 16,
};

// Lamp sizes and spacing, in pixels.
struct MonitorGeometry {
    int32_t indicatorWidth = 12;
    int32_t indicatorHeight = 12;
    int32_t gap = 2;  // between the lamps of a pair
    int32_t keyboardWidth = 26;
    int32_t keyboardHeight = 26;
};

class MonitorActivity : public wxWindow {
public:
    // [GUI thread] Creates the lamps, with window ids from `idSource` in the order
    // audio in, audio out, MIDI in, MIDI out, keyboard, all dark. `geometry` may
    // be null (the defaults above) and is read only here. `sideBySide` lays a
    // pair out left to right instead of top to bottom.
    MonitorActivity(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                    wxColour background, IdAllocator& idSource, int kinds, const MonitorGeometry* geometry,
                    bool sideBySide);

    // [GUI thread] A notice index: -1 darkens every audio and MIDI lamp and
    // repaints it; 5 to 12 switch one lamp (odd off, even on: audio in, audio
    // out, MIDI in, MIDI out); anything else does nothing.
    void update(int32_t index);

private:
    wxToggleSimple* lamp(int position) const;
    void switchLamp(int position, bool lit);
    // [GUI thread] From the toolkit's event loop.
    void onMouse(wxMouseEvent& event);
    void onPaint(wxPaintEvent& event);
    void skipEvent(wxEvent& event);

    // First, so the toolkit logs nothing from the start of construction on.
    wxLogNull noLog;
    int width;
    int height;
    std::vector<wxToggleSimple*> lamps;  // the window tree owns the lamps themselves
    // Positions in `lamps` of the lamps that notices switch; -1 where absent.
    int audioInLamp = -1;
    int audioOutLamp = -1;
    int midiInLamp = -1;
    int midiOutLamp = -1;
    wxColour background;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace brinmesh
