#pragma once
// Drive: tests act on the window model as a user would, and answer what a
// user would answer.  Test-only.  What goes wrong is reported as a platform
// violation ("win.*" codes, Platform/Common/Violations.h), which fails the
// running test unless the test expects it.
//
// - Touching a control that is absent, hidden or disabled (or whose window
//   is disabled, as under a modal dialog) fails the test, naming the dialog
//   and the control number, and does nothing.
// - Control actions change the model, then send the notifications a user's
//   action sends.  Keys, characters and mouse messages go into the queue
//   and through the running loop (filters, accelerators, dialog keys).
// - Misuse that the window system refuses (ReportMisuse: a selected object
//   deleted, short image bits, a backwards scroll range, ...) fails the test.
// - GDI objects and DCs made during the session and still alive when it
//   ends (after its windows are gone) fail the test as leaks.
// - Every modal dialog, message box and popup menu needs a scripted answer,
//   consumed in order.  An unscripted modal dialog fails the test and ends
//   with IDCANCEL; an unexpected box fails it and gets IDCANCEL (IDOK when it
//   only has OK); a script that is left over when the session ends fails it.

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Win/System/Record.h"
#include "Platform/Win/Ui/Gdi/DcCall.h"
#include "Platform/Win/Ui/Types.h"

namespace Platform::Win::Drive {

// A test's hold on the window system: the null backend with an empty model
// and record and the script responder; at its end, the leftover scripts fail
// the test and every window is destroyed.
class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

// A control by its dialog and number, so that a failure can name them.
struct Target {
    HWND window = nullptr;
    HWND dialog = nullptr;
    int id = 0;
    Target(HWND control);
    Target(HWND window_, HWND dialog_, int id_) : window(window_), dialog(dialog_), id(id_) {}
    operator HWND() const { return window; }
};

// The main frame: the window set with SetMainFrame, else the first
// top-level window with a menu or a command bar.
HWND MainFrame();
void SetMainFrame(HWND frame);
// The newest open dialog made from the template, or null.
HWND FindDialog(int resourceId);
Target Control(HWND dialog, int id);
std::vector<HWND> OpenDialogs();

void Click(Target button);
void SetText(Target edit, std::u16string_view text, bool thenKillFocus = false);
void SelectCombo(Target combo, int index);
void SelectCombo(Target combo, std::u16string_view text);
void SelectListBox(Target list, int index);
void SelectListBox(Target list, std::u16string_view text);
void SetTrackbar(Target trackBar, int position);
// The path of item texts from the top.
void SelectTreeItem(Target tree, std::initializer_list<std::u16string_view> path);
void RightClickTreeItem(Target tree, std::initializer_list<std::u16string_view> path);
// A key in the tree (TVN_KEYDOWN through the loop).
void TreeKey(Target tree, int virtualKey);
// Finishes the running label edit, or edits the selected item's label.
void EditTreeLabel(Target tree, std::u16string_view newText);
void ClickListRow(Target list, int row, int column = 0, bool doubleClick = false, bool right = false);
void ClickListHeader(Target list, int column);
void ClickToolBarButton(Target toolBar, int command);
// A user's edit of a property list item, found by its name (under the
// category of that name, when one is given).  The parent is asked first
// ("may change"); when it refuses, nothing more happens; otherwise the value
// is stored and the parent told it changed.  Editing a disabled, read-only
// or category item fails the test, and so does a value the item cannot take
// (not one of a list's choices, not a whole number for an integer, anything
// but "True" or "False").
void SetProperty(Target propertyList, std::u16string_view name, std::u16string_view value);
void SetProperty(Target propertyList, std::u16string_view category, std::u16string_view name,
                 std::u16string_view value);
// A user's edit of a property grid cell: the value is stored, then the
// parent gets PGN_ITEMCHANGED with the row, column and the cell's key.  A
// list window's cell takes the index of the entry chosen ("2").  Editing a
// read-only or disabled cell fails the test, and so does a value the cell
// cannot take.
void SetGridCell(Target grid, int row, int column, std::u16string_view value);
// A property sheet's buttons as a user presses them (failing the test when
// the button is hidden or disabled): Next, Back and Finish of a wizard; OK,
// Cancel and Apply of a properties sheet through Click(Control(sheet, id)).
void WizardNext(HWND sheet);
void WizardBack(HWND sheet);
void WizardFinish(HWND sheet);
// A properties sheet's tab.
void SelectSheetPage(HWND sheet, int index);
// The main frame's command as a user gives it: from its menu (opening the
// pop-ups that lead to it) or else from a toolbar button.
void Command(int commandId);

enum Modifier : uint32_t {
    ModShift = 0x1,
    ModControl = 0x2,
    ModAlt = 0x4,
};
// Presses and releases the key with the modifiers held, into the focus
// (the window is focused first when given).
void Key(HWND window, int virtualKey, uint32_t modifiers = 0);
void KeyDown(HWND window, int virtualKey);
void KeyUp(HWND window, int virtualKey);
void Char(HWND window, char16_t character);
// A mouse message at the window's client point with the modifiers held;
// the wheel turns by wheelDelta and goes to the focus window.
void Mouse(HWND window, UINT message, int x, int y, uint32_t modifiers = 0, int wheelDelta = 0);
// WM_CLOSE, as the window's close box sends it.
void Close(HWND window);
// A user's resize of the window (its minimum size applies).
void Resize(HWND window, int width, int height);

void OnModal(int resourceId, std::function<void(HWND dialog)> script);
void ExpectMessageBox(std::u16string_view textContains, int answer);
// The command picked from the next popup menu; 0 dismisses it.
void AnswerPopupMenu(int command);
// The choice in the next file, folder or colour dialog; none cancels it.
// What each dialog was asked is in Recorded().fileDialogs, folderDialogs and
// colourDialogs.
void AnswerFileDialog(std::optional<std::u16string> path);
void AnswerFolderDialog(std::optional<std::u16string> folder);
void AnswerColour(std::optional<COLORREF> colour);

// Runs the registered message loop's own Run until the condition holds (it
// then gets a quit message); a loop that runs more passes than the cap
// fails the test and is quit.  Answers the condition.
bool RunLoopUntil(std::function<bool()> done, int maxIterations = 10000);
// Handles every pending message as the running loop would.
void PumpPending();

// A user's scroll: WM_HSCROLL (SB_HORZ) or WM_VSCROLL (SB_VERT) to the
// window, or to a scroll bar control's parent (SB_CTL), with the code and,
// for SB_THUMBPOSITION and SB_THUMBTRACK, the position (clamped to the bar,
// and kept as its track position).  The window needs that scroll bar.
void Scroll(HWND window, int bar, int code, int position = 0);
// Paints the window now when it needs painting (after an invalidation).
void Paint(HWND window);
// Invalidates and paints the window.
void Repaint(HWND window);

const Record& Recorded();
// What was drawn in the window (its own DCs and memory DCs made from them),
// and into one DC, in order.
std::vector<SDcCall> DcCalls(HWND window);
std::vector<SDcCall> DcCallsOf(HDC dc);
void ClearDcCalls();
void ResetRecord();
std::u16string ClipboardText();

}  // namespace Platform::Win::Drive
