#pragma once
// The native widgets of the model's controls: buttons, check boxes and
// radio buttons, edits, statics, combo boxes, list boxes, track bars,
// progress bars, trees, list views, toolbars, status bars, rebars, property lists
// and property grids.  Code's changes reach the widget without a native event
// (so nothing echoes); a user's change goes into the model first, through
// the user-input operation that sends the control's notification.

#include <vector>

#include "Platform/Win/Ui/Types.h"

class wxFont;
class wxString;
class wxWindow;

namespace Platform::Win::Wx {

// A widget that shows its control's model itself (trees, list views, bars,
// property lists and grids).
class IModelView {
public:
    virtual ~IModelView() = default;
    virtual void ShowModel() = 0;
};

// The widgets of trees, list views, toolbars and status bars (WxViews.cpp,
// WxBars.cpp); null for other kinds.
wxWindow* MakeViewWidget(HWND control, wxWindow* parent);
wxWindow* MakeBarWidget(HWND control, wxWindow* parent);
// A band a rebar's widget shows: its frame in the rebar's client area, and
// whether it starts a row.
struct SShownBand {
    RECT rect;
    bool rowStart = false;
    bool operator==(const SShownBand&) const = default;
};
// The bands a rebar's widget shows (null for another widget).
const std::vector<SShownBand>* ShownBands(wxWindow* widget);
// A balloon tip's pop-up over its owner's widget (WxBars.cpp); null for
// other windows.
wxWindow* MakeBalloonWidget(HWND tip, wxWindow* owner);
// The title and text a balloon's widget shows (false for another widget).
bool BalloonTexts(wxWindow* widget, wxString* title, wxString* text);
// The property list's widget (WxProperties.cpp), once a property list has
// taken the control over.
wxWindow* MakePropertyWidget(HWND control, wxWindow* parent);
// Whether the widget still suits the control (a property list may take
// over a list box or list view that has a widget already).
bool WidgetFits(HWND control, wxWindow* widget);

// The font of the controls: the toolkit's face at the size whose average
// character is as wide as the dialog base unit the model lays dialogs out
// with, so texts take the room their controls were laid out for.
const wxFont& ControlFont();

// The widget for the control, or null when the window is no control of
// these kinds.
wxWindow* MakeControlWidget(HWND control, wxWindow* parent);
// Shows the model's state (text, check, items, selection, range, position).
void ShowControlState(HWND control, wxWindow* widget);
// Whether the widget takes keys itself (a text field).
bool IsTextWidget(wxWindow* widget);

}  // namespace Platform::Win::Wx
