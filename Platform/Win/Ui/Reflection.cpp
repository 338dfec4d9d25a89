// Message reflection: a parent hands a child control's messages back to it.
#include "Platform/Win/Ui/MessageMap.h"
#include "Platform/Win/Ui/Notify.h"
#include "Platform/Win/Ui/Window.h"
#include "Platform/Win/Ui/WindowModel.h"

namespace Platform::Win {

// Finds the control a parent message is about, by a field that differs per message, and sends it
// back as OCM__BASE + message with the parameters unchanged.
LRESULT ReflectNotifications(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) {
    HWND child = nullptr;
    switch (message) {
        case WM_COMMAND:
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            child = reinterpret_cast<HWND>(lParam);
            break;
        case WM_NOTIFY:
            child = lParam != 0 ? reinterpret_cast<const NMHDR*>(lParam)->hwndFrom : nullptr;
            break;
        case WM_DRAWITEM:
            if (wParam != 0 && lParam != 0) child = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
            break;
        case WM_MEASUREITEM:
            // The structure carries only a control id, so the window is looked up among the
            // parent's children; a wParam of 0 means a menu, which has no control to reflect to.
            if (wParam != 0 && lParam != 0) {
                child = GetDlgItem(parent, static_cast<int>(reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam)->CtlID));
            }
            break;
        default:
            break;
    }
    // Without a live child nothing is sent, and clearing handled lets the parent go on processing
    // the message.
    if (child == nullptr || !IsWindow(child)) {
        handled = FALSE;
        return 1;
    }
    return SendMessage(child, OCM__BASE + message, wParam, lParam);
}

BOOL DefaultReflectionHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // WM_CTLCOLORSTATIC is the highest message reflected above, so it closes the range; taking
    // OCM__BASE off again gives the default procedure the original number.
    if (message < OCM__BASE || message > OCM__BASE + WM_CTLCOLORSTATIC) return FALSE;
    SWindow* object = FindWindowObject(window);
    if (object == nullptr) return FALSE;
    result = DefWindowProcOf(*object, message - OCM__BASE, wParam, lParam);
    return TRUE;
}

}  // namespace Platform::Win
