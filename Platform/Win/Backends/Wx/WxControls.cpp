/*
 * Builds the native wx widget for a model control and brings it up to date with the model.
 * MakeControlWidget asks the specialised makers first and the common kinds last, then adds key
 * routing, the font and focus tracking. From then on a user's change travels from a wx event
 * handler into a UserInput call on the control's handle, while ShowControlState carries the
 * model's state back into the widget. Many widgets are created with placeholder ranges or no
 * items, so ShowControlState has to follow creation before they show anything meaningful.
 */
#include "Platform/Win/Backends/Wx/WxControls.h"

#include <wx/wx.h>
// wx brings C macros of these names; the window model has constants.
#undef TRUE
#undef FALSE

#include "Platform/Common/Utf16.h"
#include "Platform/Win/Backends/Wx/WxInput.h"
#include "Platform/Win/Backends/Wx/WxText.h"
#include "Platform/Win/Ui/ControlStates.h"
#include "Platform/Win/Ui/Dialog.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/UserInput.h"
#include "Platform/Win/Ui/Window.h"
#include "Platform/Win/Ui/WindowModel.h"

namespace Platform::Win::Wx {
namespace {


DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE)); }

// The widget's items become the model's: items added at the end are
// appended (filling a list one item at a time stays linear), any other
// change sets them all.
void ShowItems(const SListState& state, wxItemContainer* items) {
    const size_t shown = items->GetCount();
    size_t same = 0;
    // Counts the leading items that agree. With A, B shown, a model of A, B, C appends C; a model
    // of A, C or just A stops short of the shown count and replaces the whole list. An empty
    // widget takes the append path.
    while (same < shown && same < state.items.size() &&
           FromWx(items->GetString(static_cast<unsigned>(same))) == state.items[same].text) {
        ++same;
    }
    if (same == shown && same == state.items.size()) return;
    wxArrayString texts;
    if (same == shown) {
        for (size_t i = shown; i < state.items.size(); ++i) texts.Add(ToWx(state.items[i].text));
        items->Append(texts);
        return;
    }
    for (const SListItem& item : state.items) texts.Add(ToWx(item.text));
    items->Set(texts);
}

// Buttons, edits, statics, combo and list boxes, track and progress bars.
wxWindow* MakeCommonWidget(HWND control, wxWindow* parent) {
    const std::string kind = GetClassName(control);
    const DWORD style = StyleOf(control);
    const wxString text = ToWx(GetWindowText(control));
    wxWindow* widget = nullptr;
    if (kind == WC_BUTTON) {
        // The button types are numbers within the mask, not separate flags, so they are compared
        // for equality. Any type not named below becomes a push button.
        const DWORD type = style & BS_TYPEMASK;
        if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) {
            widget = new wxCheckBox(parent, wxID_ANY, text);
            // The handlers capture the handle, not the model's window object, so they hold no
            // pointer into the model.
            widget->Bind(wxEVT_CHECKBOX, [control](wxCommandEvent&) { UserInput::ClickButton(control); });
        } else if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
            // Groups are the model's: every radio button stands alone in wx.
            widget = new wxRadioButton(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, wxRB_SINGLE);
            widget->Bind(wxEVT_RADIOBUTTON, [control](wxCommandEvent&) { UserInput::ClickButton(control); });
        } else if (type == BS_GROUPBOX) {
            widget = new wxStaticBox(parent, wxID_ANY, text);
        } else {
            widget = new wxButton(parent, wxID_ANY, text);
            widget->Bind(wxEVT_BUTTON, [control](wxCommandEvent&) { UserInput::ClickButton(control); });
        }
    } else if (kind == WC_EDIT) {
        // Multiline and password are fixed when the widget is made. Read-only is not among them:
        // ShowControlState applies it on every call.
        long flags = 0;
        if ((style & ES_MULTILINE) != 0) flags |= wxTE_MULTILINE | wxTE_RICH2;
        if ((style & ES_PASSWORD) != 0) flags |= wxTE_PASSWORD;
        auto* edit = new wxTextCtrl(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, flags);
        edit->Bind(wxEVT_TEXT, [control, edit](wxCommandEvent&) {
            // Only a user's typing comes here: code's texts are shown with
            // ChangeValue, which sends nothing.
            const std::u16string typed = FromWx(edit->GetValue());
            if (typed != GetWindowText(control)) UserInput::TypeText(control, typed, false);
        });
        widget = edit;
    } else if (kind == WC_STATIC) {
        widget = new wxStaticText(parent, wxID_ANY, text);
    } else if (kind == WC_COMBOBOX) {
        // The low two bits hold the combo box type as a number: CBS_DROPDOWNLIST is 3 and shares a
        // bit with each of the other types, so a plain bit test would match them too.
        if ((style & 0x3) == CBS_DROPDOWNLIST) {
            auto* choice = new wxChoice(parent, wxID_ANY);
            choice->Bind(wxEVT_CHOICE, [control](wxCommandEvent& event) {
                UserInput::SelectListItem(control, event.GetSelection());
            });
            widget = choice;
        } else {
            auto* combo = new wxComboBox(parent, wxID_ANY, text);
            combo->Bind(wxEVT_COMBOBOX, [control](wxCommandEvent& event) {
                UserInput::SelectListItem(control, event.GetSelection());
            });
            widget = combo;
        }
    } else if (kind == WC_LISTBOX) {
        auto* list = new wxListBox(parent, wxID_ANY);
        list->Bind(wxEVT_LISTBOX, [control](wxCommandEvent& event) {
            UserInput::SelectListItem(control, event.GetSelection());
        });
        widget = list;
    } else if (kind == TRACKBAR_CLASS) {
        // The range 0 to 100 is a placeholder until ShowControlState sets the model's. The
        // orientation is settled here for good.
        auto* slider = new wxSlider(parent, wxID_ANY, 0, 0, 100, wxDefaultPosition, wxDefaultSize,
                                    (style & TBS_VERT) != 0 ? wxSL_VERTICAL : wxSL_HORIZONTAL);
        slider->Bind(wxEVT_SLIDER, [control, slider](wxCommandEvent&) {
            UserInput::MoveTrackBar(control, slider->GetValue());
        });
        widget = slider;
    } else if (kind == PROGRESS_CLASS) {
        widget = new wxGauge(parent, wxID_ANY, 100);
    }
    return widget;
}

}  // namespace

const wxFont& ControlFont() {
    // Worked out on the first call and kept for the life of the program. It measures with a wx
    // device context, so wx must be running by then.
    static const wxFont font = [] {
        wxFont chosen = *wxNORMAL_FONT;
        wxBitmap scratch(8, 8);
        wxMemoryDC dc(scratch);
        // The average width of the letters, as the system measures its
        // dialog base unit.
        const wxString letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        // Starts at the toolkit's normal size and only ever shrinks, half a point at a time, until
        // the letters are narrow enough. If none fits, the smallest size tried stays; a normal
        // size already below 6 points is kept as it is.
        for (double points = chosen.GetFractionalPointSize(); points >= 6.0; points -= 0.5) {
            chosen.SetFractionalPointSize(points);
            dc.SetFont(chosen);
            // The string has 52 letters. If the base unit were 7, the limit would be 7.25 pixels a
            // letter, so a string up to 377 pixels wide would pass.
            const double average = static_cast<double>(dc.GetTextExtent(letters).x) / 52.0;
            if (average <= kDialogBaseUnitX + 0.25) break;
        }
        return chosen;
    }();
    return font;
}

wxWindow* MakeControlWidget(HWND control, wxWindow* parent) {
    // The property maker must come first: a property list can take over a list box or list view,
    // which the later makers would otherwise claim by its class name.
    wxWindow* widget = MakePropertyWidget(control, parent);
    if (widget == nullptr) widget = MakeViewWidget(control, parent);
    if (widget == nullptr) widget = MakeBarWidget(control, parent);
    // Noted before the common maker runs, so it means that no specialised maker took the control.
    // The widget may still be null afterwards, hence the check below.
    const bool common = widget == nullptr;
    if (widget == nullptr) widget = MakeCommonWidget(control, parent);
    if (common && widget != nullptr && !IsTextWidget(widget)) {
        // A button, slider or list keeps its own keys, but the program's
        // shortcuts (Ctrl+key, function keys) reach the loop's filters from
        // it as from any window of the program.
        for (const wxEventTypeTag<wxKeyEvent>& type : {wxEVT_KEY_DOWN, wxEVT_KEY_UP}) {
            widget->Bind(type, [control](wxKeyEvent& event) {
                const int key = event.GetKeyCode();
                // The Ctrl key's own release too, or the loop would keep it held.
                const bool shortcut =
                    event.ControlDown() || key == WXK_CONTROL || key == WXK_RAW_CONTROL || (key >= WXK_F1 && key <= WXK_F24);
                // Skip hands the key on to the widget. A plain Space is skipped at once without
                // being offered; Ctrl+S is offered first and reaches the widget only if it isn't
                // taken.
                if (!shortcut || !OfferTextKey(control, event)) event.Skip();
            });
        }
    }
    // A null widget counts as no text widget, so this may stand before the null check. Here every
    // key is offered, not just shortcuts.
    if (IsTextWidget(widget)) {
        // Keys go to the loop's filters first; what they leave, the field
        // types.
        for (const wxEventTypeTag<wxKeyEvent>& type : {wxEVT_KEY_DOWN, wxEVT_KEY_UP}) {
            widget->Bind(type, [control](wxKeyEvent& event) {
                if (!OfferTextKey(control, event)) event.Skip();
            });
        }
    }
    if (widget != nullptr) {
        widget->SetFont(ControlFont());
        // A user moving into a native widget moves the model's focus there.
        widget->Bind(wxEVT_SET_FOCUS, [control](wxFocusEvent& event) {
            // wx needs to see focus events for its own handling, so this one is always passed on.
            event.Skip();
            // When the model moved the focus itself, it already names this control, and the test
            // ends the circle there. The window may also be gone by the time the event arrives.
            if (GetFocus() != control && IsWindow(control)) SetFocus(control);
        });
    }
    return widget;
}

void ShowControlState(HWND control, wxWindow* widget) {
    SWindow* object = FindWindowObject(control);
    if (object == nullptr || widget == nullptr) return;
    const wxString text = ToWx(object->text);
    // Tested first, so a widget that shows its own model does so whatever wx class it also derives
    // from.
    if (auto* view = dynamic_cast<IModelView*>(widget)) {
        view->ShowModel();
    } else if (auto* check = dynamic_cast<wxCheckBox*>(widget)) {
        const auto* state = ControlStateOf<SButtonState>(control);
        check->SetLabel(text);
        // Only BST_CHECKED ticks the box. Without a state the label is still updated and the tick
        // left alone.
        if (state != nullptr) check->SetValue(state->check == BST_CHECKED);
    } else if (auto* radio = dynamic_cast<wxRadioButton*>(widget)) {
        const auto* state = ControlStateOf<SButtonState>(control);
        radio->SetLabel(text);
        if (state != nullptr) radio->SetValue(state->check == BST_CHECKED);
    } else if (auto* edit = dynamic_cast<wxTextCtrl*>(widget)) {
        // While the user types, the model's text comes back equal to the field's; writing it again
        // would move the insertion point.
        if (edit->GetValue() != text) edit->ChangeValue(text);
        edit->SetEditable((object->style & ES_READONLY) == 0);
    } else if (auto* choice = dynamic_cast<wxChoice*>(widget)) {
        if (const auto* state = ControlStateOf<SListState>(control)) {
            // Items go in before the selection, because replacing them drops the selection and the
            // index must exist.
            ShowItems(*state, choice);
            choice->SetSelection(state->selection);
        }
    } else if (auto* combo = dynamic_cast<wxComboBox*>(widget)) {
        if (const auto* state = ControlStateOf<SListState>(control)) {
            ShowItems(*state, combo);
            if (state->selection >= 0) combo->SetSelection(state->selection);
        }
    } else if (auto* list = dynamic_cast<wxListBox*>(widget)) {
        if (const auto* state = ControlStateOf<SListState>(control)) {
            ShowItems(*state, list);
            if (state->selection >= 0) {
                list->SetSelection(state->selection);
            } else if (list->GetSelection() != wxNOT_FOUND) {
                // With nothing selected in the model, the list is cleared only if it still shows a
                // selection.
                list->DeselectAll();
            }
        }
    } else if (auto* slider = dynamic_cast<wxSlider*>(widget)) {
        if (const auto* state = ControlStateOf<STrackBarState>(control)) {
            // The range goes first: a position of 250 would not fit a slider still at 0 to 100.
            slider->SetRange(state->minimum, state->maximum);
            slider->SetValue(state->position);
        }
    } else if (auto* gauge = dynamic_cast<wxGauge*>(widget)) {
        if (const auto* state = ControlStateOf<SProgressState>(control)) {
            // A gauge counts from 0, so the model's minimum is subtracted. Minimum 50, maximum 250
            // and position 100 give range 200 and value 50; a position of 300 is held at 200. An
            // empty range becomes 1, so it is never zero.
            gauge->SetRange(std::max(1, state->maximum - state->minimum));
            gauge->SetValue(std::clamp(state->position - state->minimum, 0, std::max(1, state->maximum - state->minimum)));
        }
    } else if (dynamic_cast<wxButton*>(widget) != nullptr || dynamic_cast<wxStaticText*>(widget) != nullptr ||
               dynamic_cast<wxStaticBox*>(widget) != nullptr) {
        widget->SetLabel(text);
    }
}

// Decides in MakeControlWidget whether all keys or only shortcuts are offered to the loop. A
// drop-down list made as wxChoice is not a text widget, as nothing can be typed into it.
bool IsTextWidget(wxWindow* widget) {
    return dynamic_cast<wxTextCtrl*>(widget) != nullptr || dynamic_cast<wxComboBox*>(widget) != nullptr;
}

}  // namespace Platform::Win::Wx
