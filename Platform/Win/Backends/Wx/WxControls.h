#pragma once
// The native widgets of the model's controls: buttons, check boxes and
// radio buttons, edits, statics, combo boxes, list boxes, track bars and
// progress bars.  Code's changes reach the widget without a native event
// (so nothing echoes); a user's change goes into the model first, through
// the user-input operation that sends the control's notification.

#include "Platform/Win/Ui/Types.h"

class wxWindow;

namespace Platform::Win::Wx {

// The widget for the control, or null when the window is no control of
// these kinds.
wxWindow* MakeControlWidget(HWND control, wxWindow* parent);
// Shows the model's state (text, check, items, selection, range, position).
void ShowControlState(HWND control, wxWindow* widget);
// Whether the widget takes keys itself (a text field).
bool IsTextWidget(wxWindow* widget);

}  // namespace Platform::Win::Wx
