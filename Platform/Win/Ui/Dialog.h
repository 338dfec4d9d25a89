#pragma once
// Dialogs from resource templates, modal and modeless, and the toolkit's
// dialog implementation classes.
//
// A template becomes a window with its controls (numbers, texts, styles;
// dialog units turn into pixels at fixed base units of 6 by 13 pixels per 4
// by 8 units).  DoModal sends WM_INITDIALOG before anything is painted, then
// shows the dialog and lets the backend run it (the headless backend runs
// the test's script); it pumps messages until EndDialog, then destroys the
// dialog (WM_DESTROY) and returns EndDialog's result.  The owner stays
// disabled until just before the return.  A modal loop never waits: a
// dialog that nothing can end any more is ended with IDCANCEL (the
// headless backend fails the test).
//
// Default dialog handling: Enter sends the default button's command (IDOK
// when there is none), Escape sends IDCANCEL, and so does a WM_CLOSE that
// no map handles.  A modeless dialog is shown only when its template says
// so.

#include "Platform/Win/Ui/Window.h"

namespace Platform::Win {

constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;

// The base units of every dialog, in pixels per 4 (x) and 8 (y) dialog units.
constexpr int kDialogBaseUnitX = 6;
constexpr int kDialogBaseUnitY = 13;

// Creates the dialog of a template, with its controls, hidden; answers
// null for an unknown template.  The object's message map is attached.
// asChild makes it a child window of the parent whatever the template says
// (a property page).
HWND CreateDialogFromTemplate(int resourceId, HWND parent, CWindowImplRoot* object, bool modal, bool asChild = false);

INT_PTR DialogBoxParam(int resourceId, HWND parent, CWindowImplRoot* object, LPARAM init);
// Runs a modal dialog window that has been made hidden, owned by `owner`:
// WM_INITDIALOG, then the modal loop as DialogBoxParam runs it; destroys the
// dialog and answers EndDialog's result (IDCANCEL when nothing ended it).
INT_PTR RunModalDialog(HWND dialog, HWND owner, LPARAM init);
HWND CreateDialogParam(int resourceId, HWND parent, CWindowImplRoot* object, LPARAM init);
BOOL EndDialog(HWND dialog, INT_PTR result);
// Handles the dialog's keys (Enter, Escape, Tab) and dispatches its other
// messages; FALSE for a message of another window.
BOOL IsDialogMessage(HWND dialog, MSG* msg);
BOOL MapDialogRect(HWND dialog, RECT* rect);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The innermost modal dialog that is running, or null.
HWND CurrentModalDialog();
// The template number a dialog was made from (0 for other windows).
int GetDialogResourceId(HWND dialog);

class CDialogImplBase : public CWindowImplRoot {
public:
    explicit CDialogImplBase(int resourceId) : m_nResourceId(resourceId) {}

    // -1 when the template does not exist.
    INT_PTR DoModal(HWND parent = GetActiveWindow(), LPARAM init = 0);
    HWND Create(HWND parent, LPARAM init = 0);
    BOOL EndDialog(INT_PTR result) { return ::Platform::Win::EndDialog(m_hWnd, result); }
    BOOL MapDialogRect(RECT* rect) const { return ::Platform::Win::MapDialogRect(m_hWnd, rect); }
    int GetResourceId() const { return m_nResourceId; }

protected:
    int m_nResourceId;
};

template <class T>
class CDialogImpl : public CDialogImplBase {
public:
    CDialogImpl() : CDialogImplBase(T::IDD) {}
    explicit CDialogImpl(int resourceId) : CDialogImplBase(resourceId) {}
};

}  // namespace Platform::Win
