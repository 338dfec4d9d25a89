/*
 * Implements the Win32-style window functions over an in-memory model: a handle leads to an
 * SWindow whose style bits, rectangle, parent and menu are the state. A change is written to the
 * model before the backend and the window's handlers hear of it, so they already see the new
 * state. Handlers may destroy windows, so after a SendMessage a handle has to be looked up again
 * before its object is used. Focus, activation, capture and keys live in the one MessageState that
 * these functions share. CWindow wraps a handle, and CWindowImplRoot ties an object's message map
 * to a window.
 */
#include "Platform/Win/Ui/Window.h"

#include <algorithm>
#include <cstdlib>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/System/LastError.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Notify.h"
#include "Platform/Win/Ui/Paint.h"
#include "Platform/Win/Ui/WindowModel.h"

namespace Platform::Win {
namespace {

// For calls that report a bad handle through the last error; plain queries such as IsWindow use
// FindWindowObject and leave the last error alone.
SWindow* WindowOrError(HWND window) {
    SWindow* object = FindWindowObject(window);
    if (object == nullptr) SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

// The client area's top-left corner on the screen.
POINT ClientOrigin(const SWindow& window) {
    // A child's rectangle is relative to its parent's client area, so the recursion adds the
    // client origin of each ancestor. A parent at x 100 with a left inset of 4 and a child at x 10
    // without insets give 114. Owners are not followed.
    const RECT insets = NonClientInsets(window);
    POINT origin{window.rect.left + insets.left, window.rect.top + insets.top};
    if (SWindow* parent = FindWindowObject(window.parent)) {
        const POINT parentOrigin = ClientOrigin(*parent);
        origin.x += parentOrigin.x;
        origin.y += parentOrigin.y;
    }
    return origin;
}

// The minimized bit is tested first and wins if both bits are set.
WPARAM SizeKind(const SWindow& window) {
    if ((window.style & WS_MINIMIZE) != 0) return SIZE_MINIMIZED;
    if ((window.style & WS_MAXIMIZE) != 0) return SIZE_MAXIMIZED;
    return SIZE_RESTORED;
}

// Reports the client size, not the outer one, so a minimized window sends 0 by 0. Each dimension
// travels in 16 bits of the lParam.
void SendSize(HWND window) {
    SWindow* object = FindWindowObject(window);
    if (object == nullptr) return;
    RECT client;
    GetClientRect(window, &client);
    SendMessage(window, WM_SIZE, SizeKind(*object),
                MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
}

// Climbs the parent links from the inner window; a window contains itself. Owner links do not
// count, so a pop-up is not inside its owner.
bool WindowContains(HWND root, HWND window) {
    for (HWND w = window; w != nullptr;) {
        if (w == root) return true;
        SWindow* object = FindWindowObject(w);
        if (object == nullptr) return false;
        w = object->parent;
    }
    return false;
}

// The first visible, enabled tab stop among a dialog's controls.
HWND FirstTabStop(const SWindow& dialog) {
    for (HWND child : dialog.children) {
        SWindow* object = FindWindowObject(child);
        // Both bits are required, so the masked style is compared with the whole mask; a test for
        // non-zero would accept either one. Only direct children are looked at, in their list
        // order.
        if (object != nullptr && (object->style & (WS_TABSTOP | WS_VISIBLE)) == (WS_TABSTOP | WS_VISIBLE) &&
            (object->style & WS_DISABLED) == 0) {
            return child;
        }
    }
    return nullptr;
}

}  // namespace

// The text views are copied into strings of the creation record, so the record does not depend on
// the caller's buffers.
HWND CreateWindowEx(DWORD exStyle, std::string_view className, std::u16string_view text, DWORD style, int x, int y,
                    int width, int height, HWND parent, int id, void* param) {
    SCreateWindow create;
    create.exStyle = exStyle;
    create.className = std::string(className);
    create.text = std::u16string(text);
    create.style = style;
    create.x = x;
    create.y = y;
    create.width = width;
    create.height = height;
    create.parent = parent;
    create.id = id;
    create.param = param;
    return CreateWindowFromModel(std::move(create));
}

BOOL IsWindow(HWND window) { return FindWindowObject(window) != nullptr ? TRUE : FALSE; }

// The native value is the handle itself in another type. Both directions check that the window
// exists, so a stale value turns into null.
NativeWindow ToNativeWindow(HWND window) {
    return IsWindow(window) ? reinterpret_cast<NativeWindow>(window) : nullptr;
}

HWND FromNativeWindow(NativeWindow window) {
    const HWND handle = reinterpret_cast<HWND>(window);
    return IsWindow(handle) ? handle : nullptr;
}

// The window and all its ancestors must have WS_VISIBLE: a child marked visible in a hidden parent
// answers FALSE. The owner's state does not matter.
BOOL IsWindowVisible(HWND window) {
    SWindow* object = FindWindowObject(window);
    if (object == nullptr) return FALSE;
    for (; object != nullptr; object = FindWindowObject(object->parent)) {
        if ((object->style & WS_VISIBLE) == 0) return FALSE;
    }
    return TRUE;
}

// Reads the window's own WS_DISABLED bit only; a disabled parent does not change the answer.
BOOL IsWindowEnabled(HWND window) {
    SWindow* object = FindWindowObject(window);
    return object != nullptr && (object->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

BOOL IsIconic(HWND window) {
    SWindow* object = FindWindowObject(window);
    return object != nullptr && (object->style & WS_MINIMIZE) != 0 ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window) {
    SWindow* object = FindWindowObject(window);
    return object != nullptr && (object->style & WS_MAXIMIZE) != 0 ? TRUE : FALSE;
}

// True for descendants at any depth, but not for the window itself, which WindowContains alone
// would accept.
BOOL IsChild(HWND parent, HWND window) {
    return window != parent && FindWindowObject(parent) != nullptr && WindowContains(parent, window) ? TRUE : FALSE;
}

// Answers whether the window's own WS_VISIBLE bit was set before the call, not whether it
// succeeded. Hiding and showing take separate paths, and hiding a hidden window sends nothing.
BOOL ShowWindow(HWND window, int command) {
    SWindow* object = WindowOrError(window);
    if (object == nullptr) return FALSE;
    const BOOL wasVisible = (object->style & WS_VISIBLE) != 0 ? TRUE : FALSE;
    const bool child = (object->style & WS_CHILD) != 0;
    if (command == SW_HIDE) {
        if (!wasVisible) return FALSE;
        object->style &= ~WS_VISIBLE;
        GetBackend().WindowChanged(window, WindowChangeStyle);
        SendMessage(window, WM_SHOWWINDOW, FALSE, 0);
        SMessageState& state = MessageState();
        // The focus must not stay inside a hidden window: a child hands it to its parent, a
        // top-level window drops it.
        if (state.focus != nullptr && WindowContains(window, state.focus)) SetFocus(child ? object->parent : nullptr);
        if (state.active == window) {
            state.active = nullptr;
            GetBackend().ActiveWindowChanged(nullptr);
            SendMessage(window, WM_ACTIVATE, 0, 0);
            if (FindWindowObject(object->owner) != nullptr) SetActiveWindow(object->owner);
        }
        return wasVisible;
    }
    // Kept so that the backend and WM_SIZE are triggered only by a real change of style.
    const DWORD before = object->style;
    switch (command) {
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            object->style = (object->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
            break;
        case SW_MAXIMIZE:
            object->style = (object->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
            // Only a top-level window takes over the whole screen; a maximized child keeps its
            // rectangle.
            if (!child) object->rect = RECT{0, 0, ScreenSize().cx, ScreenSize().cy};
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            object->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
            break;
        default:
            break;
    }
    object->style |= WS_VISIBLE;
    if (!wasVisible) {
        ++object->showCount;
        SendMessage(window, WM_SHOWWINDOW, TRUE, 0);
    }
    // The WM_SHOWWINDOW handler may have destroyed the window, so the old pointer cannot be used
    // from here on.
    object = FindWindowObject(window);
    if (object == nullptr) return wasVisible;
    if (object->style != before) GetBackend().WindowChanged(window, WindowChangeStyle);
    // Compares just the two size-state bits: becoming visible alone sends no WM_SIZE, while
    // minimizing or restoring does.
    if ((object->style & (WS_MINIMIZE | WS_MAXIMIZE)) != (before & (WS_MINIMIZE | WS_MAXIMIZE))) SendSize(window);
    if (!wasVisible) InvalidateRect(window, nullptr, TRUE);
    // Children are never activated by showing them, nor are windows shown with one of the commands
    // that leave the activation where it is.
    const bool activate = !child && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
                          command != SW_SHOWMINNOACTIVE && command != SW_MINIMIZE;
    if (activate) SetActiveWindow(window);
    return wasVisible;
}

// Answers whether the window was disabled before the call, so 0 means it was enabled or that the
// handle is invalid.
BOOL EnableWindow(HWND window, BOOL enable) {
    SWindow* object = WindowOrError(window);
    if (object == nullptr) return FALSE;
    const BOOL wasDisabled = (object->style & WS_DISABLED) != 0 ? TRUE : FALSE;
    // Leaves early when nothing would change: enabling an enabled window compares true with true,
    // disabling a disabled one false with false. WM_ENABLE therefore goes out only for a real
    // switch.
    if ((enable != 0) == (wasDisabled == 0)) return wasDisabled;
    if (enable) {
        object->style &= ~WS_DISABLED;
    } else {
        object->style |= WS_DISABLED;
        SMessageState& state = MessageState();
        // A disabled window must not keep the keyboard, even when the focus sits in one of its
        // descendants.
        if (state.focus != nullptr && WindowContains(window, state.focus)) SetFocus(nullptr);
    }
    GetBackend().WindowChanged(window, WindowChangeStyle);
    SendMessage(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Works out the new rectangle, stores it, and only then sends messages. The insertAfter argument
// is not used, so the call never changes the order of windows.
BOOL SetWindowPos(HWND window, HWND /*insertAfter*/, int x, int y, int width, int height, UINT flags) {
    SWindow* object = WindowOrError(window);
    if (object == nullptr) return FALSE;
    // Positions and sizes are held within 2^29, so every edge and every
    // size of the rectangle stays representable (stored window positions
    // come from settings files).
    constexpr int kCoordinateLimit = 1 << 29;
    x = std::clamp(x, -kCoordinateLimit, kCoordinateLimit);
    y = std::clamp(y, -kCoordinateLimit, kCoordinateLimit);
    const RECT old = object->rect;
    RECT rect = old;
    // A move keeps the size: {10, 10, 110, 60} moved to (30, 40) becomes {30, 40, 130, 90}.
    if ((flags & SWP_NOMOVE) == 0) rect = RECT{x, y, x + old.Width(), y + old.Height()};
    if ((flags & SWP_NOSIZE) == 0) {
        width = std::clamp(width, 0, kCoordinateLimit);
        height = std::clamp(height, 0, kCoordinateLimit);
        // Only windows with a sizing frame are asked for limits. The handler edits the structure
        // in place, starting from a maximum of four times the screen.
        if ((object->style & WS_THICKFRAME) != 0) {
            MINMAXINFO limits;
            limits.ptMaxTrackSize = POINT{ScreenSize().cx * 4, ScreenSize().cy * 4};
            SendMessage(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
            // std::clamp needs a lower bound no greater than the upper one. The std::max
            // guarantees that, so a minimum above the maximum wins.
            width = std::clamp(width, static_cast<int>(limits.ptMinTrackSize.x),
                               std::max(limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x));
            height = std::clamp(height, static_cast<int>(limits.ptMinTrackSize.y),
                                std::max(limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y));
        }
        // The WM_GETMINMAXINFO handler may have destroyed the window.
        object = FindWindowObject(window);
        if (object == nullptr) return FALSE;
        // Measured from rect and not from old, so the new size is laid out from the new position
        // when the call also moves the window.
        rect.right = rect.left + width;
        rect.bottom = rect.top + height;
    }
    object->rect = rect;
    const bool moved = rect.left != old.left || rect.top != old.top;
    const bool sized = rect.Width() != old.Width() || rect.Height() != old.Height();
    if (moved || sized) GetBackend().WindowChanged(window, WindowChangePlacement);
    if ((flags & SWP_HIDEWINDOW) != 0) ShowWindow(window, SW_HIDE);
    // SW_SHOW would activate a top-level window, so SWP_NOACTIVATE has to be carried over as
    // SW_SHOWNA.
    if ((flags & SWP_SHOWWINDOW) != 0) ShowWindow(window, (flags & SWP_NOACTIVATE) != 0 ? SW_SHOWNA : SW_SHOW);
    if ((flags & SWP_FRAMECHANGED) != 0) GetBackend().WindowChanged(window, WindowChangeStyle);
    // WM_SIZE comes before WM_MOVE, and each is sent only for a real change, so a handler that
    // sets the same rectangle again does not start a loop.
    if (sized) {
        SendSize(window);
        if ((flags & SWP_NOREDRAW) == 0) InvalidateRect(window, nullptr, TRUE);
    }
    if (moved) SendMessage(window, WM_MOVE, 0, MakePointLParam(rect.left, rect.top));
    return TRUE;
}

// Answers in screen coordinates. A top-level rectangle is stored that way already; a child's is
// shifted by its parent's client origin.
BOOL GetWindowRect(HWND window, RECT* rect) {
    SWindow* object = WindowOrError(window);
    if (object == nullptr || rect == nullptr) return FALSE;
    *rect = object->rect;
    if (SWindow* parent = FindWindowObject(object->parent)) {
        const POINT origin = ClientOrigin(*parent);
        rect->left += origin.x;
        rect->right += origin.x;
        rect->top += origin.y;
        rect->bottom += origin.y;
    }
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    SWindow* object = WindowOrError(window);
    if (object == nullptr || rect == nullptr) return FALSE;
    *rect = RECT{};
    if ((object->style & WS_MINIMIZE) != 0) return TRUE;
    const RECT insets = NonClientInsets(*object);
    // The client area starts at (0, 0), so right and bottom are its size. The floor of 0 covers
    // frames larger than the window: a width of 5 with insets of 4 and 4 gives 0, not -3.
    rect->right = std::max(0, object->rect.Width() - insets.left - insets.right);
    rect->bottom = std::max(0, object->rect.Height() - insets.top - insets.bottom);
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
    SWindow* object = WindowOrError(window);
    if (object == nullptr || point == nullptr) return FALSE;
    const POINT origin = ClientOrigin(*object);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    SWindow* object = WindowOrError(window);
    if (object == nullptr || point == nullptr) return FALSE;
    const POINT origin = ClientOrigin(*object);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

// Shifts points by the difference of two client origins, with null standing for the screen: from x
// 100 to x 30 adds 70. The answer packs the shift, x in the low word and y in the high one. It is
// 0 for a bad handle too, in which case the points stay unchanged.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    POINT fromOrigin{0, 0};
    POINT toOrigin{0, 0};
    if (from != nullptr && !ClientToScreen(from, &fromOrigin)) return 0;
    if (to != nullptr && !ClientToScreen(to, &toOrigin)) return 0;
    const int dx = fromOrigin.x - toOrigin.x;
    const int dy = fromOrigin.y - toOrigin.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(dx)), static_cast<WORD>(static_cast<int16_t>(dy)));
}

BOOL SetWindowText(HWND window, std::u16string_view text) {
    if (FindWindowObject(window) == nullptr) return FALSE;
    // WM_SETTEXT passes a bare pointer, which needs a terminator that a string view need not have.
    const std::u16string copy(text);
    return SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(copy.c_str())) != 0 ? TRUE : FALSE;
}

// Goes through messages instead of reading the model, so a window that handles WM_GETTEXT itself
// decides what its text is.
std::u16string GetWindowText(HWND window) {
    if (FindWindowObject(window) == nullptr) return {};
    const LRESULT length = SendMessage(window, WM_GETTEXTLENGTH);
    // One unit more than the length for the terminator: a title of 5 units is fetched into a
    // buffer of 6.
    std::u16string text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, u'\0');
    const LRESULT copied = SendMessage(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    // Cuts the terminator off and trusts the copied count only up to the length announced before.
    text.resize(static_cast<size_t>(std::clamp<LRESULT>(copied, 0, length)));
    return text;
}

int GetWindowTextLength(HWND window) { return static_cast<int>(SendMessage(window, WM_GETTEXTLENGTH)); }

// Falls back to the owner for a window without a parent, so the answer for a dialog may be a
// window that does not contain it.
HWND GetParent(HWND window) {
    SWindow* object = FindWindowObject(window);
    if (object == nullptr) return nullptr;
    return object->parent != nullptr ? object->parent : object->owner;
}

// Keeps the parent link and the parents' child lists in step. The rectangle's numbers are not
// converted; they count from the new parent's client area afterwards. Null is the answer both for
// a bad handle and for a window that had no parent.
HWND SetParent(HWND window, HWND parent) {
    SWindow* object = WindowOrError(window);
    if (object == nullptr) return nullptr;
    const HWND old = object->parent;
    if (SWindow* oldParent = FindWindowObject(old)) {
        auto& siblings = oldParent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
    SWindow* newParent = FindWindowObject(parent);
    if (newParent != nullptr) {
        object->parent = parent;
        object->owner = nullptr;
        // A child window is never a pop-up at the same time, so one bit replaces the other; the
        // owner is dropped for the same reason.
        object->style = (object->style | WS_CHILD) & ~WS_POPUP;
        newParent->children.push_back(window);
    } else {
        // A null or dead parent makes the window top-level.
        object->parent = nullptr;
        object->style &= ~WS_CHILD;
    }
    GetBackend().WindowChanged(window, WindowChangePlacement);
    return old;
}

HWND GetTopLevelParent(HWND window) {
    // Stops at the window without a parent. Owners are not followed, so a pop-up is its own top
    // level, and a dead handle gives null.
    SWindow* object = FindWindowObject(window);
    while (object != nullptr && object->parent != nullptr) object = FindWindowObject(object->parent);
    return object != nullptr ? object->handle : nullptr;
}

// Searches direct children only; with duplicate ids the earliest in the list is found.
HWND GetDlgItem(HWND dialog, int id) {
    SWindow* object = FindWindowObject(dialog);
    if (object == nullptr) return nullptr;
    for (HWND child : object->children) {
        SWindow* control = FindWindowObject(child);
        if (control != nullptr && control->id == id) return child;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND window) {
    SWindow* object = FindWindowObject(window);
    return object != nullptr ? object->id : 0;
}

std::string GetClassName(HWND window) {
    SWindow* object = FindWindowObject(window);
    return object != nullptr ? object->windowClass->name : std::string();
}

// 0 can be a stored value as well as a failure. Only a failure sets the last error, and success
// does not clear it.
LONG_PTR GetWindowLongPtr(HWND window, int index) {
    SWindow* object = WindowOrError(window);
    if (object == nullptr) return 0;
    switch (index) {
        case GWL_STYLE:
            return static_cast<LONG_PTR>(object->style);
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(object->exStyle);
        case GWLP_USERDATA:
            return object->userData;
        case GWLP_ID:
            return object->id;
        case DWLP_MSGRESULT:
            return object->dialogResult;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
    }
}

// Stores the value as given and answers the previous one. A style set here tells the backend only:
// it sends no WM_SIZE or WM_SHOWWINDOW and does not move the focus, unlike ShowWindow and
// EnableWindow.
LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value) {
    SWindow* object = WindowOrError(window);
    if (object == nullptr) return 0;
    LONG_PTR previous = 0;
    switch (index) {
        case GWL_STYLE:
            previous = static_cast<LONG_PTR>(object->style);
            object->style = static_cast<DWORD>(value);
            GetBackend().WindowChanged(window, WindowChangeStyle);
            break;
        case GWL_EXSTYLE:
            previous = static_cast<LONG_PTR>(object->exStyle);
            object->exStyle = static_cast<DWORD>(value);
            GetBackend().WindowChanged(window, WindowChangeStyle);
            break;
        case GWLP_USERDATA:
            previous = object->userData;
            object->userData = value;
            break;
        case GWLP_ID:
            previous = object->id;
            object->id = static_cast<int>(value);
            break;
        case DWLP_MSGRESULT:
            previous = object->dialogResult;
            object->dialogResult = value;
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            break;
    }
    return previous;
}

UINT_PTR GetClassLongPtr(HWND window, int index) {
    SWindow* object = WindowOrError(window);
    if (object == nullptr || index != GCLP_HCURSOR) return 0;
    return reinterpret_cast<UINT_PTR>(object->windowClass->cursor);
}

// The cursor is kept in the window class, so the change applies to all windows sharing that class.
UINT_PTR SetClassLongPtr(HWND window, int index, LONG_PTR value) {
    SWindow* object = WindowOrError(window);
    if (object == nullptr || index != GCLP_HCURSOR) return 0;
    const UINT_PTR previous = reinterpret_cast<UINT_PTR>(object->windowClass->cursor);
    object->windowClass->cursor = reinterpret_cast<HCURSOR>(value);
    return previous;
}

// Child windows are refused. The client area is measured before and after, because a menu can
// change its size; WM_SIZE follows only if it did, so swapping two menus that need the same room
// sends none.
BOOL SetMenu(HWND window, HMENU menu) {
    SWindow* object = WindowOrError(window);
    if (object == nullptr || (object->style & WS_CHILD) != 0) return FALSE;
    RECT before;
    GetClientRect(window, &before);
    object->menu = menu;
    GetBackend().WindowChanged(window, WindowChangeStyle);
    RECT after;
    GetClientRect(window, &after);
    if (!(before == after)) SendSize(window);
    return TRUE;
}

HMENU GetMenu(HWND window) {
    SWindow* object = FindWindowObject(window);
    return object != nullptr ? object->menu : nullptr;
}

// Activates the top-level window first, then moves the focus: the old holder gets WM_KILLFOCUS
// before the new one gets WM_SETFOCUS. Null takes the focus away without touching the activation.
// The answer is the previous holder if it still exists.
HWND SetFocus(HWND window) {
    SMessageState& state = MessageState();
    const HWND old = state.focus;
    if (window == old) return old;
    if (window != nullptr && FindWindowObject(window) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (window != nullptr) {
        const HWND top = GetTopLevelParent(window);
        // Switches the activation here instead of calling SetActiveWindow, which picks a focus of
        // its own and would call back into this function.
        if (state.active != top) {
            state.active = top;
            GetBackend().ActiveWindowChanged(top);
            if (FindWindowObject(old) != nullptr) SendMessage(GetTopLevelParent(old), WM_ACTIVATE, 0, 0);
            SendMessage(top, WM_ACTIVATE, 1, 0);
        }
    }
    state.focus = window;
    if (FindWindowObject(old) != nullptr) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    // The WM_KILLFOCUS handler may have moved the focus or destroyed the window. The later choice
    // stands, so WM_SETFOCUS goes only to a window that still holds the focus.
    if (window != nullptr && state.focus == window && FindWindowObject(window) != nullptr) {
        SendMessage(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
        GetBackend().WindowChanged(window, WindowChangeFocus);
    }
    return FindWindowObject(old) != nullptr ? old : nullptr;
}

HWND GetFocus() { return MessageState().focus; }

// A child stands for its top-level window, and null or a dead handle clears the activation. The
// old window hears WM_ACTIVATE with 0 before the new one hears it with 1.
HWND SetActiveWindow(HWND window) {
    SMessageState& state = MessageState();
    window = GetTopLevelParent(window);
    const HWND old = state.active;
    if (window == old) return old;
    state.active = window;
    GetBackend().ActiveWindowChanged(window);
    if (FindWindowObject(old) != nullptr) SendMessage(old, WM_ACTIVATE, 0, reinterpret_cast<LPARAM>(window));
    if (window != nullptr && FindWindowObject(window) != nullptr) {
        SendMessage(window, WM_ACTIVATE, 1, reinterpret_cast<LPARAM>(old));
        // A focus already inside the window stays, including one set by its WM_ACTIVATE handler.
        // Otherwise a dialog starts at its first usable tab stop, and any other window takes the
        // focus itself.
        if (state.focus == nullptr || !WindowContains(window, state.focus)) {
            SWindow* object = FindWindowObject(window);
            HWND target = object != nullptr && object->dialog ? FirstTabStop(*object) : nullptr;
            SetFocus(target != nullptr ? target : window);
        }
    }
    return FindWindowObject(old) != nullptr ? old : nullptr;
}

HWND GetActiveWindow() { return MessageState().active; }

HWND GetForegroundWindow() { return MessageState().active; }

BOOL SetForegroundWindow(HWND window) {
    // SetActiveWindow would treat a dead handle as null and clear the activation, so it is refused
    // here.
    if (FindWindowObject(window) == nullptr) return FALSE;
    SetActiveWindow(window);
    return TRUE;
}

// Only the active window counts, and only if this window owns it directly; otherwise the answer is
// the window passed in.
HWND GetLastActivePopup(HWND window) {
    const HWND active = MessageState().active;
    SWindow* object = FindWindowObject(active);
    if (object != nullptr && object->owner == window) return active;
    return window;
}

// The new holder is stored before the old one is told, so GetCapture inside a WM_CAPTURECHANGED
// handler already names it. Capturing the same window again notifies nobody.
HWND SetCapture(HWND window) {
    SMessageState& state = MessageState();
    const HWND old = state.capture;
    state.capture = window;
    if (old != window) GetBackend().CaptureChanged(window);
    if (old != nullptr && old != window && FindWindowObject(old) != nullptr) {
        SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    }
    return old;
}

BOOL ReleaseCapture() {
    SMessageState& state = MessageState();
    const HWND old = state.capture;
    state.capture = nullptr;
    if (old != nullptr) GetBackend().CaptureChanged(nullptr);
    if (old != nullptr && FindWindowObject(old) != nullptr) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() { return MessageState().capture; }

// Turns the stored key byte into the Win32 form: 0x80 (down) becomes the sign bit, 0x01 (toggled)
// the lowest bit. A byte of 0x81 gives -32767. The mask keeps the index within 0 to 255.
int16_t GetKeyState(int virtualKey) {
    const uint8_t key = MessageState().keys[static_cast<size_t>(virtualKey) & 0xFF];
    int16_t state = (key & 0x80) != 0 ? static_cast<int16_t>(-32768) : 0;
    if ((key & 0x01) != 0) state = static_cast<int16_t>(state | 1);
    return state;
}

int16_t GetAsyncKeyState(int virtualKey) { return GetKeyState(virtualKey); }

// Falls back to the fixed size when the backend has no screen or reports a size that is not
// positive, so callers can rely on positive numbers.
SIZE ScreenSize() {
    int width = 0;
    int height = 0;
    if (GetBackend().GetScreenSize(&width, &height) && width > 0 && height > 0) return SIZE{width, height};
    return SIZE{kScreenWidth, kScreenHeight};
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
            return ScreenSize().cx;
        case SM_CYSCREEN:
            return ScreenSize().cy;
        default:
            return 0;
    }
}

// Centres on the given window, or by default on the parent of a child and the owner of a top-level
// window. The position is worked out in the coordinates SetWindowPos expects: client coordinates
// of the parent for a child, the screen for others.
BOOL CenterWindow(HWND window, HWND centreOn) {
    SWindow* object = WindowOrError(window);
    if (object == nullptr) return FALSE;
    const bool child = (object->style & WS_CHILD) != 0;
    if (centreOn == nullptr) centreOn = child ? object->parent : object->owner;
    const SIZE screen = ScreenSize();
    RECT area{0, 0, screen.cx, screen.cy};
    if (child) {
        GetClientRect(object->parent, &area);
        // Another window's rectangle comes in screen coordinates, so both corners are mapped into
        // the parent's client area first.
        if (centreOn != object->parent && FindWindowObject(centreOn) != nullptr) {
            GetWindowRect(centreOn, &area);
            POINT corners[2] = {{area.left, area.top}, {area.right, area.bottom}};
            MapWindowPoints(nullptr, object->parent, corners, 2);
            area = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
        }
    } else if (centreOn != nullptr && FindWindowObject(centreOn) != nullptr && !IsIconic(centreOn)) {
        // Reached only for a window that exists and is not minimized; otherwise the screen stays
        // the area to centre on.
        GetWindowRect(centreOn, &area);
    }
    const int width = object->rect.Width();
    const int height = object->rect.Height();
    // An area from 100 to 500 and a width of 200 give 100 + (400 - 200) / 2 = 200.
    int x = area.left + (area.Width() - width) / 2;
    int y = area.top + (area.Height() - height) / 2;
    if (!child) {
        // Keeps a top-level window on the screen. One wider than the screen starts at 0, so its
        // left edge stays reachable.
        x = std::clamp(x, 0, std::max(0, static_cast<int>(screen.cx) - width));
        y = std::clamp(y, 0, std::max(0, static_cast<int>(screen.cy) - height));
    }
    return SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------
// CWindow

HWND CWindow::Create(std::string_view className, HWND parent, const RECT& rect, std::u16string_view text,
                     DWORD style, DWORD exStyle, int id, void* param) {
    // A failed creation stores null, replacing any handle held before.
    m_hWnd = CreateWindowEx(exStyle, className, text, style, rect.left, rect.top, rect.Width(), rect.Height(),
                            parent, id, param);
    return m_hWnd;
}

BOOL CWindow::DestroyWindow() {
    // The qualified name reaches the free function; a plain DestroyWindow would call this method
    // again. The handle is kept if the call fails.
    if (!::Platform::Win::DestroyWindow(m_hWnd)) return FALSE;
    m_hWnd = nullptr;
    return TRUE;
}

BOOL CWindow::ClientToScreen(RECT* rect) const {
    // Converts copies of the corners and writes them back only when both succeed, so a failure
    // leaves the caller's rectangle as it was.
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    if (!::Platform::Win::ClientToScreen(m_hWnd, &corners[0]) ||
        !::Platform::Win::ClientToScreen(m_hWnd, &corners[1])) {
        return FALSE;
    }
    *rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    return TRUE;
}

BOOL CWindow::ScreenToClient(RECT* rect) const {
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    if (!::Platform::Win::ScreenToClient(m_hWnd, &corners[0]) ||
        !::Platform::Win::ScreenToClient(m_hWnd, &corners[1])) {
        return FALSE;
    }
    *rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    return TRUE;
}

// Reads leading blanks, a sign if isSigned, then decimal digits, and ignores what follows them:
// "12ab" gives 12. A failure answers 0, so only translated tells it from a real 0.
UINT CWindow::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
    if (translated != nullptr) *translated = FALSE;
    const std::u16string text = GetDlgItemText(id);
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+') && isSigned) negative = text[i++] == u'-';
    int64_t value = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
        value = value * 10 + (text[i] - u'0');
        // Stops at the first value beyond 32 bits, long before the 64-bit sum could overflow.
        if (value > 0xFFFFFFFFll) return 0;
    }
    if (digits == 0) return 0;
    // The signed range is uneven: -2147483648 is accepted, +2147483648 is not.
    if (isSigned && (value > (negative ? 0x80000000ll : 0x7FFFFFFFll))) return 0;
    if (translated != nullptr) *translated = TRUE;
    return negative ? static_cast<UINT>(-value) : static_cast<UINT>(value);
}

BOOL CWindow::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
    // The same bits read differently: 0xFFFFFFFF is "-1" when signed and "4294967295" when not.
    // The digits are ASCII, so widening them one by one is exact.
    std::string digits = isSigned ? std::to_string(static_cast<int32_t>(value)) : std::to_string(value);
    return SetDlgItemText(id, std::u16string(digits.begin(), digits.end()));
}

BOOL CWindow::CheckDlgButton(int id, UINT check) {
    // The second lookup makes a missing control answer FALSE whatever the message returned.
    return ::Platform::Win::SendMessage(GetDlgItem(id), BM_SETCHECK, check, 0) == 0 && GetDlgItem(id) != nullptr;
}

UINT CWindow::IsDlgButtonChecked(int id) const {
    return static_cast<UINT>(::Platform::Win::SendMessage(GetDlgItem(id), BM_GETCHECK, 0, 0));
}

// A bit in both masks ends up set, because add is applied after remove. FALSE means that the style
// already was as asked, and then the flags are not acted on either.
BOOL CWindow::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
    const DWORD style = GetStyle();
    const DWORD changed = (style & ~remove) | add;
    if (changed == style) return FALSE;
    ::Platform::Win::SetWindowLongPtr(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(changed));
    // Passes on flags such as SWP_FRAMECHANGED through a call that neither moves nor sizes the
    // window.
    if (flags != 0) {
        ::Platform::Win::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                                      SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    }
    return TRUE;
}

BOOL CWindow::Invalidate(BOOL erase) { return ::Platform::Win::InvalidateRect(m_hWnd, nullptr, erase); }

BOOL CWindow::InvalidateRect(const RECT* rect, BOOL erase) {
    return ::Platform::Win::InvalidateRect(m_hWnd, rect, erase);
}

BOOL CWindow::UpdateWindow() { return ::Platform::Win::UpdateWindow(m_hWnd); }

void CWindow::SetFont(HFONT font, BOOL redraw) {
    ::Platform::Win::SendMessage(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
}

HFONT CWindow::GetFont() const {
    return reinterpret_cast<HFONT>(::Platform::Win::SendMessage(m_hWnd, WM_GETFONT, 0, 0));
}

HICON CWindow::SetIcon(HICON icon, BOOL big) {
    return reinterpret_cast<HICON>(
        ::Platform::Win::SendMessage(m_hWnd, WM_SETICON, big ? 1 : 0, reinterpret_cast<LPARAM>(icon)));
}

// ---------------------------------------------------------------------------
// CWindowImplRoot

CWindowImplRoot::~CWindowImplRoot() {
    // An object that goes while its window lives leaves the window's maps.
    if (SWindow* object = FindWindowObject(m_hWnd)) {
        // Otherwise the window would go on sending messages to a destroyed object. Entries owned
        // by other objects stay.
        auto& maps = object->maps;
        maps.erase(std::remove_if(maps.begin(), maps.end(),
                                  [this](const SMessageMapEntry& entry) { return entry.owner == this; }),
                   maps.end());
    }
}

// Adds this object's map after those already there, leaving them in place for DefWindowProc to
// reach. An object serves one window at a time, so it must be detached before it can take another.
BOOL CWindowImplRoot::SubclassWindow(HWND window) {
    SWindow* object = WindowOrError(window);
    if (object == nullptr || m_hWnd != nullptr) return FALSE;
    object->maps.push_back(SMessageMapEntry{this, 0, this});
    m_hWnd = window;
    return TRUE;
}

// Detaches the object and leaves the window alive with its other maps. The old handle is returned
// even if the window has gone already.
HWND CWindowImplRoot::UnsubclassWindow() {
    const HWND window = m_hWnd;
    if (SWindow* object = FindWindowObject(window)) {
        auto& maps = object->maps;
        maps.erase(std::remove_if(maps.begin(), maps.end(),
                                  [this](const SMessageMapEntry& entry) { return entry.owner == this; }),
                   maps.end());
    }
    m_hWnd = nullptr;
    return window;
}

// Default handling here means the maps attached before this one, so a subclassing object reaches
// the behaviour it wraps.
LRESULT CWindowImplRoot::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return CallOlderMaps(m_hWnd, this, message, wParam, lParam);
}

void CWindowImplRoot::FinalMessage(HWND window) {
    // The handle is cleared before the hook runs, because an OnFinalMessage override may delete
    // the object; no member may be touched after that call.
    m_hWnd = nullptr;
    OnFinalMessage(window);
}

// Registers the class on first use with the default procedure, then creates the window with the
// object as both map and owner of that map, which is how its entry can later be found and removed.
HWND CreateImplWindow(CWindowImplRoot* object, std::string_view className, HWND parent, const RECT& rect,
                      std::u16string_view text, DWORD style, DWORD exStyle, int id, void* param) {
    if (FindWindowClass(className) == nullptr) {
        RegisterWindowClass(SWindowClass{std::string(className), DefWindowProcOf, nullptr, nullptr});
    }
    SCreateWindow create;
    create.className = std::string(className);
    create.text = std::u16string(text);
    create.style = style;
    create.exStyle = exStyle;
    create.x = rect.left;
    create.y = rect.top;
    create.width = rect.Width();
    create.height = rect.Height();
    create.parent = parent;
    create.id = id;
    create.param = param;
    create.map = object;
    create.mapOwner = object;
    const HWND window = CreateWindowFromModel(std::move(create));
    // Leaves the object detached after a failure, so it can be used again; SubclassWindow refuses
    // an object that still holds a handle.
    if (window == nullptr) object->m_hWnd = nullptr;
    return window;
}

}  // namespace Platform::Win
