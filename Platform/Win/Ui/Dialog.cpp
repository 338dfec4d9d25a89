/*
 * Builds dialog windows from templates and runs them, either in a nested message loop or under the
 * caller's own loop. Both ways create the window hidden through CreateDialogFromTemplate and send
 * WM_INITDIALOG before showing it. EndDialog destroys nothing: it marks the dialog's state, and
 * RunModalDialog notices the mark, leaves its loop and destroys the window. IsDialogMessage turns
 * Enter and Escape into WM_COMMAND messages, asking the dialog for its default button through
 * DM_GETDEFID. The stack of modal dialogs and the modal depth in the message state rise and fall
 * together, innermost dialog first.
 */
#include "Platform/Win/Ui/Dialog.h"

#include <vector>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/System/LastError.h"
#include "Platform/Win/System/Record.h"
#include "Platform/Win/Ui/MessageLoop.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Notify.h"
#include "Platform/Win/Ui/WindowModel.h"

namespace Platform::Win {
namespace {

constexpr DWORD kErrorResourceNotFound = 1814;

std::vector<HWND>& ModalDialogs() {
    static std::vector<HWND> dialogs;
    return dialogs;
}

// Half the divisor is added so that sizes round to the nearest pixel: 7 units across give (42 + 2)
// / 4 = 11, and 14 units down give (182 + 4) / 8 = 23.
int DialogPixelsX(int units) { return (units * kDialogBaseUnitX + 2) / 4; }
int DialogPixelsY(int units) { return (units * kDialogBaseUnitY + 4) / 8; }

bool IsPushButton(const SWindow& window) {
    if (window.windowClass->name != "Button") return false;
    const DWORD kind = window.style & BS_TYPEMASK;
    return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
}

HWND DefaultButtonOf(const SWindow& dialog) {
    for (HWND child : dialog.children) {
        SWindow* object = FindWindowObject(child);
        if (object != nullptr && object->windowClass->name == "Button" &&
            (object->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            return child;
        }
    }
    return nullptr;
}

// Both style bits must be set; a multiline edit without ES_WANTRETURN leaves Enter to the default
// button.
bool WantsReturn(HWND window) {
    SWindow* object = FindWindowObject(window);
    return object != nullptr && object->windowClass->name == "Edit" &&
           (object->style & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN);
}

// The button command a key sends; false when the button is disabled.
bool SendDialogCommand(HWND dialog, int id) {
    // A missing control does not stop the command: it goes out with a null lParam, so Escape still
    // cancels a dialog that has no IDCANCEL button.
    const HWND control = GetDlgItem(dialog, id);
    if (control != nullptr && !IsWindowEnabled(control)) return false;
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
    return true;
}

LRESULT DialogClassProc(SWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            // A nonzero answer asks the creator to put the focus on the first tab stop; a handler
            // that sets the focus itself answers 0.
            return TRUE;
        case WM_CLOSE:
            // Closing runs the same IDCANCEL handler as the button and Escape do. The window is
            // not destroyed here, and a disabled cancel button blocks closing.
            SendDialogCommand(window.handle, IDCANCEL);
            return 0;
        case DM_GETDEFID: {
            const HWND button = DefaultButtonOf(window);
            const int id = button != nullptr ? GetDlgCtrlID(button) : IDOK;
            // The number goes in the low word, which is the part IsDialogMessage reads, and the
            // marker in the high word.
            return MAKELPARAM(static_cast<WORD>(id), DC_HASDEFID);
        }
        case WM_GETMINMAXINFO: {
            MINMAXINFO* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            // A zero width means that no minimum was set. CDialogResizeBase::InitResize fills this
            // in.
            if (window.dialog && window.dialog->minTrackSize.cx > 0 && limits != nullptr) {
                limits->ptMinTrackSize = POINT{window.dialog->minTrackSize.cx, window.dialog->minTrackSize.cy};
            }
            return 0;
        }
        default:
            return DefWindowProcOf(window, message, wParam, lParam);
    }
}

// Exists for the side effect of its initializer, which registers the class that
// CreateDialogFromTemplate names.
const bool g_DialogClassRegistered = [] {
    RegisterWindowClass(SWindowClass{"#32770", DialogClassProc, nullptr, nullptr});
    return true;
}();

HWND FirstDialogTabStop(HWND dialog) { return GetNextDlgTabItem(dialog, nullptr, FALSE); }

// Peeks without removing, so that WM_QUIT stays in the queue for the outer loops to see as well.
bool QuitIsPending() {
    MSG msg;
    return PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) && msg.message == WM_QUIT;
}

}  // namespace

HWND CreateDialogFromTemplate(int resourceId, HWND parent, CWindowImplRoot* object, bool modal, bool asChild) {
    const Resources::SDialog* dialog = Resources::FindDialog(static_cast<uint32_t>(resourceId));
    if (dialog == nullptr) {
        SetLastError(kErrorResourceNotFound);
        return nullptr;
    }
    // Never becomes a window; it only carries the styles that NonClientInsets needs to work out
    // the frame. WS_VISIBLE is dropped so that nothing shows before WM_INITDIALOG has run.
    SWindow probe;
    probe.style = dialog->style & ~WS_VISIBLE;
    if (asChild) {
        probe.style = (probe.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME)) | WS_CHILD;
    }
    probe.exStyle = dialog->exStyle;
    const RECT insets = NonClientInsets(probe);
    const bool child = (probe.style & WS_CHILD) != 0;
    POINT origin{0, 0};
    // A template's position counts from the parent's client area. A top-level dialog is placed in
    // screen coordinates and needs that origin added; a child is already placed relative to its
    // parent.
    if (!child && parent != nullptr) ClientToScreen(parent, &origin);

    SCreateWindow create;
    create.className = "#32770";
    create.text = std::u16string(dialog->caption);
    create.style = probe.style;
    create.exStyle = probe.exStyle;
    create.x = origin.x + DialogPixelsX(dialog->x);
    create.y = origin.y + DialogPixelsY(dialog->y);
    // The template gives the size of the client area, so the frame is added around it.
    create.width = DialogPixelsX(dialog->cx) + insets.left + insets.right;
    create.height = DialogPixelsY(dialog->cy) + insets.top + insets.bottom;
    create.parent = parent;
    create.map = object;
    create.mapOwner = object;
    // This state is what makes the window a dialog to the rest of the code: EndDialog and
    // RunModalDialog refuse a window without it.
    create.dialog = std::make_unique<SDialogState>();
    create.dialog->resourceId = resourceId;
    create.dialog->modal = modal;
    const HWND window = CreateWindowFromModel(std::move(create));
    if (window == nullptr) return nullptr;
    for (const Resources::SDialogControl& control : dialog->controls) {
        if (FindWindowClass(control.className) == nullptr) {
            // A class nothing has registered yet is an empty window.
            RegisterWindowClass(SWindowClass{std::string(control.className), DefWindowProcOf, nullptr, nullptr});
        }
        CreateWindowEx(control.exStyle, control.className, control.text, control.style | WS_CHILD,
                       DialogPixelsX(control.x), DialogPixelsY(control.y), DialogPixelsX(control.cx),
                       DialogPixelsY(control.cy), window, control.id);
    }
    if ((dialog->style & DS_CENTER) != 0) CenterWindow(window);
    GetRecord().dialogsOpened.push_back(resourceId);
    return window;
}

INT_PTR DialogBoxParam(int resourceId, HWND parent, CWindowImplRoot* object, LPARAM init) {
    // Lifted to the top-level window, because disabling just a child would leave the rest of its
    // window usable during the modal loop.
    const HWND owner = parent != nullptr ? GetTopLevelParent(parent) : nullptr;
    const HWND dialog = CreateDialogFromTemplate(resourceId, owner, object, true);
    if (dialog == nullptr) return -1;
    return RunModalDialog(dialog, owner, init);
}

INT_PTR RunModalDialog(HWND dialog, HWND owner, LPARAM init) {
    // Shared ownership keeps the ended mark and the result readable even if a handler destroys the
    // window while the loop runs.
    std::shared_ptr<SWindow> held = HoldWindowObject(dialog);
    if (!held || !held->dialog) return -1;
    const int resourceId = held->dialog->resourceId;
    SMessageState& state = MessageState();
    ModalDialogs().push_back(dialog);
    ++state.modalDepth;
    // Only an owner that was enabled is disabled here and enabled again at the end. If an outer
    // dialog has already disabled the same owner, the inner one leaves it disabled on return.
    const bool disabledOwner = owner != nullptr && IsWindowEnabled(owner);
    if (disabledOwner) EnableWindow(owner, FALSE);

    const HWND focus = FirstDialogTabStop(dialog);
    // The handler may destroy the dialog and its controls, so the focus window is checked again
    // after the message.
    if (SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), init) != 0 && IsWindow(focus)) {
        SetFocus(focus);
    }
    bool quit = false;
    auto running = [&held, dialog] { return !held->dialog->ended && IsWindow(dialog); };
    // A dialog ended during WM_INITDIALOG skips all of this and is never shown.
    if (running()) {
        ShowWindow(dialog, SW_SHOW);
        // Works off the messages already waiting before the backend takes over, and these may end
        // the dialog by themselves.
        while (running() && PumpOneMessage()) {
        }
        if (running()) GetBackend().RunModal(dialog, resourceId);
        // Ends in one of three ways: the dialog is ended or gone, WM_QUIT is waiting, or the
        // backend has no further event to wait for. Only the last, with the dialog still running,
        // is reported through ModalLeftOpen.
        while (running()) {
            if (PumpOneMessage()) continue;
            if (QuitIsPending()) {
                quit = true;
                break;
            }
            if (!GetBackend().WaitForNativeEvent()) break;
        }
        if (running() && !quit) GetBackend().ModalLeftOpen(dialog, resourceId);
    }
    const INT_PTR result = held->dialog->ended ? held->dialog->result : IDCANCEL;

    // Popped before the window is destroyed, so a WM_DESTROY handler already finds the outer
    // dialog, or none, as the current one. Popping the back is right because a nested dialog
    // returns before its outer one does.
    --state.modalDepth;
    ModalDialogs().pop_back();
    if (IsWindow(dialog)) DestroyWindow(dialog);
    if (disabledOwner && IsWindow(owner)) {
        EnableWindow(owner, TRUE);
        SetActiveWindow(owner);
    }
    return result;
}

HWND CreateDialogParam(int resourceId, HWND parent, CWindowImplRoot* object, LPARAM init) {
    const HWND owner = parent != nullptr ? GetTopLevelParent(parent) : nullptr;
    // May be null, but the uses below are not reached then: CreateDialogFromTemplate looks up the
    // same number and answers null too.
    const Resources::SDialog* resource = Resources::FindDialog(static_cast<uint32_t>(resourceId));
    const HWND dialog = CreateDialogFromTemplate(resourceId, owner, object, false);
    if (dialog == nullptr) return nullptr;
    const HWND focus = FirstDialogTabStop(dialog);
    if (SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), init) != 0 && IsWindow(focus) &&
        (resource->style & WS_VISIBLE) != 0) {
        SetFocus(focus);
    }
    if (IsWindow(dialog) && (resource->style & WS_VISIBLE) != 0) ShowWindow(dialog, SW_SHOWNORMAL);
    // A WM_INITDIALOG handler may have destroyed the dialog, and the caller must not be given a
    // dead handle.
    return IsWindow(dialog) ? dialog : nullptr;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    SWindow* object = FindWindowObject(dialog);
    if (object == nullptr || !object->dialog) return FALSE;
    object->dialog->ended = true;
    object->dialog->result = result;
    // No modal loop is there to destroy a modeless dialog, so it is only hidden and its window
    // lives on. A modal one stays visible until its loop ends.
    if (!object->dialog->modal) ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
    if (msg == nullptr || !IsWindow(dialog)) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    if (msg->message == WM_KEYDOWN) {
        const int key = static_cast<int>(msg->wParam & 0xFF);
        const HWND focus = GetFocus();
        if (key == VK_RETURN && !WantsReturn(focus)) {
            SWindow* focused = FindWindowObject(focus);
            int id = LOWORD(static_cast<uintptr_t>(SendMessage(dialog, DM_GETDEFID)));
            // A focused push button takes Enter in place of the default button: with the focus on
            // Cancel, Enter sends IDCANCEL. Any other focused control leaves the default in force.
            if (focused != nullptr && IsChild(dialog, focus) && IsPushButton(*focused)) id = focused->id;
            SendDialogCommand(dialog, id);
            // Enter is used up even when the button is disabled and no command was sent.
            return TRUE;
        }
        if (key == VK_ESCAPE) {
            SendDialogCommand(dialog, IDCANCEL);
            return TRUE;
        }
        if (key == VK_TAB) {
            if (HWND next = GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0)) SetFocus(next);
            return TRUE;
        }
    }
    if (msg->message == WM_CHAR) {
        const WPARAM character = msg->wParam;
        // Swallows the characters that belong to the Escape (27), Tab and Enter keys handled
        // above, so they do not reach a control as typed text. Enter passes where the edit wants
        // it.
        if (character == 27 || character == u'\t' || (character == u'\r' && !WantsReturn(GetFocus()))) return TRUE;
    }
    // A native text field types the rest itself.
    if (IsOfferingNativeTextKey()) return FALSE;
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
    if (rect == nullptr || FindWindowObject(dialog) == nullptr) return FALSE;
    *rect = RECT{DialogPixelsX(rect->left), DialogPixelsY(rect->top), DialogPixelsX(rect->right),
                 DialogPixelsY(rect->bottom)};
    return TRUE;
}

// Only direct children that are visible, enabled and marked WS_TABSTOP count, in the order of the
// dialog's child list. A sole stop is its own successor.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    SWindow* object = FindWindowObject(dialog);
    if (object == nullptr) return nullptr;
    std::vector<HWND> stops;
    for (HWND child : object->children) {
        SWindow* each = FindWindowObject(child);
        if (each != nullptr && (each->style & (WS_TABSTOP | WS_VISIBLE)) == (WS_TABSTOP | WS_VISIBLE) &&
            (each->style & WS_DISABLED) == 0) {
            stops.push_back(child);
        }
    }
    if (stops.empty()) return nullptr;
    size_t at = stops.size();
    for (size_t i = 0; i < stops.size(); ++i) {
        if (stops[i] == control) at = i;
    }
    // A control that is not a stop, such as null, starts at an end of the list; FirstDialogTabStop
    // relies on this.
    if (at == stops.size()) return previous ? stops.back() : stops.front();
    // Wraps round at both ends. The size is added before 1 is taken away so that the unsigned
    // index cannot drop below zero: with three stops, going back from 0 gives (0 + 3 - 1) % 3 = 2.
    return previous ? stops[(at + stops.size() - 1) % stops.size()] : stops[(at + 1) % stops.size()];
}

HWND CurrentModalDialog() {
    const auto& dialogs = ModalDialogs();
    return dialogs.empty() ? nullptr : dialogs.back();
}

int GetDialogResourceId(HWND dialog) {
    SWindow* object = FindWindowObject(dialog);
    return object != nullptr && object->dialog ? object->dialog->resourceId : 0;
}

INT_PTR CDialogImplBase::DoModal(HWND parent, LPARAM init) {
    return DialogBoxParam(m_nResourceId, parent, this, init);
}

HWND CDialogImplBase::Create(HWND parent, LPARAM init) {
    return CreateDialogParam(m_nResourceId, parent, this, init);
}

}  // namespace Platform::Win
