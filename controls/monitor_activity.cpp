#include "controls/monitor_activity.h"

#include <wx/dcbuffer.h>

#include <algorithm>

#include "controls/wx_toggle_simple.h"
#include "Data/id.h"
#include "plugin/activity_notices.h"

namespace brinmesh {

namespace {

// What tells the lamps apart; every lamp is black with a black frame when dark.
struct LampLook {
    const char* name;
    wxColour onText;
    wxColour offText;
    wxColour onFill;
};

LampLook audioLook() { return {"Audio", wxColour(0, 0, 0), wxColour(255, 255, 255), wxColour(0, 255, 0)}; }
LampLook midiLook() { return {"Midi", wxColour(255, 255, 255), wxColour(255, 255, 255), wxColour(255, 255, 0)}; }
LampLook keyboardLook() { return {"Keyboard", wxColour(0, 0, 0), wxColour(255, 255, 255), wxColour(0, 0, 255)}; }

// Moves a lamp of `size` the least needed to lie inside `window`, or to its
// top-left corner when it is larger than the window.
wxPoint keepInside(wxPoint at, wxSize size, wxSize window) {
    at.x = std::max(0, std::min(at.x, window.x - size.x));
    at.y = std::max(0, std::min(at.y, window.y - size.y));
    return at;
}

}  // namespace

wxBEGIN_EVENT_TABLE(MonitorActivity, wxWindow)
    EVT_LEFT_DOWN(MonitorActivity::onMouse)
    EVT_LEFT_UP(MonitorActivity::onMouse)
    EVT_LEFT_DCLICK(MonitorActivity::onMouse)
    EVT_MIDDLE_DOWN(MonitorActivity::onMouse)
    EVT_MIDDLE_UP(MonitorActivity::onMouse)
    EVT_MIDDLE_DCLICK(MonitorActivity::onMouse)
    EVT_RIGHT_DOWN(MonitorActivity::onMouse)
    EVT_RIGHT_UP(MonitorActivity::onMouse)
    EVT_RIGHT_DCLICK(MonitorActivity::onMouse)
    EVT_MOTION(MonitorActivity::onMouse)
    EVT_ENTER_WINDOW(MonitorActivity::onMouse)
    EVT_LEAVE_WINDOW(MonitorActivity::onMouse)
    EVT_MOUSEWHEEL(MonitorActivity::onMouse)
    EVT_PAINT(MonitorActivity::onPaint)
    EVT_CUSTOM(wxEVT_CHAR, wxID_ANY, MonitorActivity::skipEvent)
    EVT_CUSTOM(wxEVT_COMMAND_MENU_SELECTED, wxID_ANY, MonitorActivity::skipEvent)
    EVT_CUSTOM(wxEVT_COMMAND_BUTTON_CLICKED, wxID_ANY, MonitorActivity::skipEvent)
    EVT_CUSTOM(wxEVT_SCROLL_THUMBTRACK, wxID_ANY, MonitorActivity::skipEvent)
wxEND_EVENT_TABLE()

MonitorActivity::MonitorActivity(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                 wxColour background, IdAllocator& idSource, int kinds,
                                 const MonitorGeometry* geometry, bool sideBySide)
    : width(size.x), height(size.y), background(background) {
    Create(parent, id, pos, size, style, "panel");
    SetForegroundColour(wxColour(255, 255, 255));
    SetBackgroundColour(wxColour(0, 0, 0));

    const MonitorGeometry shape = geometry != nullptr ? *geometry : MonitorGeometry{};
    const wxSize indicator(shape.indicatorWidth, shape.indicatorHeight);
    const wxSize keyboard(shape.keyboardWidth, shape.keyboardHeight);
    // A pair runs along one axis (down, or right when side by side); further
    // pairs stand next to it across the other axis.
    const int alongStep = (sideBySide ? shape.indicatorWidth : shape.indicatorHeight) + shape.gap;
    const int acrossStep = (sideBySide ? shape.indicatorHeight : shape.indicatorWidth) + shape.gap;
    const auto place = [sideBySide](int along, int across) {
        return sideBySide ? wxPoint(along, across) : wxPoint(across, along);
    };
    const bool hasInput = (kinds & MonitorInput) != 0;
    const bool hasOutput = (kinds & MonitorOutput) != 0;
    const bool hasMidi = (kinds & MonitorMidi) != 0 && (hasInput || hasOutput);
    const bool hasAudio = (kinds & MonitorAudio) != 0 && (hasInput || hasOutput);
    const int outputAlong = hasInput ? alongStep : 0;

    // The MIDI pair keeps the first place whatever else exists, so callers that
    // size the window for it alone see it exactly there. The audio pair and
    // the keyboard lamp, which no caller of ours asks for, follow it across
    // the pairs' axis: the audio pair in the next column (row when side by
    // side), the keyboard lamp after the last pair. Each of those is moved
    // back inside the window where the window is too small for it, so a lamp
    // may cover another but is never cut off or lost outside the monitor.
    const wxSize window(width, height);
    const int audioAcross = hasMidi ? acrossStep : 0;
    const int keyboardAcross = audioAcross + (hasAudio ? acrossStep : 0);
    const auto addLamp = [&](const LampLook& look, wxSize lampSize, wxPoint at) {
        const wxColour black(0, 0, 0), white(255, 255, 255);
        auto* created = new wxToggleSimple(this, idSource.nextId(), wxEmptyString, look.onText, look.offText,
                                           look.onFill, black, black, black, white, white, at, lampSize,
                                           wxBORDER_NONE, true, look.name);
        lamps.push_back(created);
        created->clearInteractive();
        return static_cast<int>(lamps.size()) - 1;
    };
    if (hasAudio && hasInput)
        audioInLamp = addLamp(audioLook(), indicator, keepInside(place(0, audioAcross), indicator, window));
    if (hasAudio && hasOutput)
        audioOutLamp = addLamp(audioLook(), indicator, keepInside(place(outputAlong, audioAcross), indicator, window));
    if (hasMidi && hasInput) midiInLamp = addLamp(midiLook(), indicator, place(0, 0));
    if (hasMidi && hasOutput) midiOutLamp = addLamp(midiLook(), indicator, place(outputAlong, 0));
    // No notice drives the keyboard lamp, so nothing needs to find it again.
    if ((kinds & MonitorKeyboard) != 0)
        addLamp(keyboardLook(), keyboard, keepInside(place(0, keyboardAcross), keyboard, window));

    update(-1);
}

wxToggleSimple* MonitorActivity::lamp(int position) const { return position >= 0 ? lamps[position] : nullptr; }

void MonitorActivity::switchLamp(int position, bool lit) {
    wxToggleSimple* target = lamp(position);
    // Activity arrives once per routing stage; only a change costs a repaint.
    if (target != nullptr && target->GetValue() != lit) target->SetValue(lit);
}

void MonitorActivity::update(int32_t index) {
    if (index == -1) {
        // A full refresh repaints even dark lamps; the keyboard lamp is not
        // driven by notices.
        for (int position : {audioInLamp, audioOutLamp, midiInLamp, midiOutLamp}) {
            if (wxToggleSimple* target = lamp(position)) target->SetValue(false);
        }
        return;
    }
    if (!isLampNotice(index)) return;
    const int byLamp[kActivityLampCount] = {audioInLamp, audioOutLamp, midiInLamp, midiOutLamp};
    switchLamp(byLamp[lampOfNotice(index)], noticeLightsLamp(index));
}

// The monitor is a display: the mouse does nothing here.
void MonitorActivity::onMouse(wxMouseEvent&) {}

void MonitorActivity::onPaint(wxPaintEvent&) {
    wxBufferedPaintDC dc(this, wxBUFFER_CLIENT_AREA);
    dc.SetBrush(wxBrush(background, wxBRUSHSTYLE_SOLID));
    dc.SetPen(wxPen(background, 1, wxPENSTYLE_SOLID));
    dc.DrawRectangle(0, 0, width, height);
}

// Lets keys, menu commands, clicks and scrolling travel on to the panel.
void MonitorActivity::skipEvent(wxEvent& event) { event.Skip(); }

}  // namespace brinmesh
