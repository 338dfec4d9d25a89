#pragma once
// Windows: creation and destruction, placement and coordinates, styles,
// texts, focus, activation, capture and keyboard state, and the toolkit's
// window classes (CWindow, CWindowImpl).
//
// Creation sends WM_CREATE before it returns (an answer of -1 destroys the
// window and gives a null handle), then WM_SIZE.  Destruction sends
// WM_DESTROY to the window, then to its children, then WM_NCDESTROY from
// the innermost child out, each window's last message being followed by its
// owner's OnFinalMessage.  Owned windows go first.

#include <string>
#include <string_view>
#include <typeinfo>

#include "Platform/Common/NativeWindow.h"
#include "Platform/Win/Ui/MessageMap.h"
#include "Platform/Win/Ui/MessageQueue.h"
#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

HWND CreateWindowEx(DWORD exStyle, std::string_view className, std::u16string_view text, DWORD style, int x,
                    int y, int width, int height, HWND parent, int id = 0, void* param = nullptr);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
// The window as graphics and the kit know it (the 3D view's handle); null
// for an unknown or destroyed window.
NativeWindow ToNativeWindow(HWND window);
HWND FromNativeWindow(NativeWindow window);
BOOL IsWindowVisible(HWND window);  // it and all its parents have WS_VISIBLE
BOOL IsWindowEnabled(HWND window);
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);
BOOL IsChild(HWND parent, HWND window);

// Answers whether the window was visible before.
BOOL ShowWindow(HWND window, int command);
// Answers whether the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint = TRUE);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL GetWindowRect(HWND window, RECT* rect);  // on the screen
BOOL GetClientRect(HWND window, RECT* rect);  // (0, 0, width, height); empty while minimised
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);

BOOL SetWindowText(HWND window, std::u16string_view text);
std::u16string GetWindowText(HWND window);
int GetWindowTextLength(HWND window);

HWND GetParent(HWND window);  // the parent of a child, the owner of a top-level window
HWND SetParent(HWND window, HWND parent);
HWND GetTopLevelParent(HWND window);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
std::string GetClassName(HWND window);

LONG_PTR GetWindowLongPtr(HWND window, int index);
LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value);
UINT_PTR GetClassLongPtr(HWND window, int index);
UINT_PTR SetClassLongPtr(HWND window, int index, LONG_PTR value);

BOOL SetMenu(HWND window, HMENU menu);
HMENU GetMenu(HWND window);

HWND SetFocus(HWND window);
HWND GetFocus();
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND window);
HWND GetLastActivePopup(HWND window);
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// The keyboard state as the thread has taken its input so far: negative
// while the key is down; bit 0 toggles with every press.
int16_t GetKeyState(int virtualKey);
int16_t GetAsyncKeyState(int virtualKey);

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
int GetSystemMetrics(int index);

// Centres the window on another (its parent or owner when null; the screen
// when it has neither).
BOOL CenterWindow(HWND window, HWND centreOn = nullptr);

// The thin wrapper on a window handle.
class CWindow {
public:
    HWND m_hWnd = nullptr;

    CWindow(HWND window = nullptr) : m_hWnd(window) {}
    CWindow& operator=(HWND window) {
        m_hWnd = window;
        return *this;
    }
    operator HWND() const { return m_hWnd; }

    void Attach(HWND window) { m_hWnd = window; }
    HWND Detach() {
        HWND window = m_hWnd;
        m_hWnd = nullptr;
        return window;
    }

    HWND Create(std::string_view className, HWND parent, const RECT& rect, std::u16string_view text = {},
                DWORD style = 0, DWORD exStyle = 0, int id = 0, void* param = nullptr);
    BOOL DestroyWindow();

    BOOL IsWindow() const { return ::Platform::Win::IsWindow(m_hWnd); }
    BOOL IsWindowVisible() const { return ::Platform::Win::IsWindowVisible(m_hWnd); }
    BOOL IsWindowEnabled() const { return ::Platform::Win::IsWindowEnabled(m_hWnd); }
    BOOL IsIconic() const { return ::Platform::Win::IsIconic(m_hWnd); }
    BOOL ShowWindow(int command) { return ::Platform::Win::ShowWindow(m_hWnd, command); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::Platform::Win::EnableWindow(m_hWnd, enable); }
    BOOL MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE) {
        return ::Platform::Win::MoveWindow(m_hWnd, x, y, width, height, repaint);
    }
    BOOL MoveWindow(const RECT* rect, BOOL repaint = TRUE) {
        return ::Platform::Win::MoveWindow(m_hWnd, rect->left, rect->top, rect->Width(), rect->Height(), repaint);
    }
    BOOL SetWindowPos(HWND insertAfter, int x, int y, int width, int height, UINT flags) {
        return ::Platform::Win::SetWindowPos(m_hWnd, insertAfter, x, y, width, height, flags);
    }
    BOOL GetWindowRect(RECT* rect) const { return ::Platform::Win::GetWindowRect(m_hWnd, rect); }
    BOOL GetClientRect(RECT* rect) const { return ::Platform::Win::GetClientRect(m_hWnd, rect); }
    BOOL ClientToScreen(POINT* point) const { return ::Platform::Win::ClientToScreen(m_hWnd, point); }
    BOOL ClientToScreen(RECT* rect) const;
    BOOL ScreenToClient(POINT* point) const { return ::Platform::Win::ScreenToClient(m_hWnd, point); }
    BOOL ScreenToClient(RECT* rect) const;
    BOOL CenterWindow(HWND centreOn = nullptr) { return ::Platform::Win::CenterWindow(m_hWnd, centreOn); }

    BOOL SetWindowText(std::u16string_view text) { return ::Platform::Win::SetWindowText(m_hWnd, text); }
    std::u16string GetWindowText() const { return ::Platform::Win::GetWindowText(m_hWnd); }
    int GetWindowTextLength() const { return ::Platform::Win::GetWindowTextLength(m_hWnd); }

    HWND GetParent() const { return ::Platform::Win::GetParent(m_hWnd); }
    HWND SetParent(HWND parent) { return ::Platform::Win::SetParent(m_hWnd, parent); }
    HWND GetTopLevelParent() const { return ::Platform::Win::GetTopLevelParent(m_hWnd); }
    HWND GetDlgItem(int id) const { return ::Platform::Win::GetDlgItem(m_hWnd, id); }
    int GetDlgCtrlID() const { return ::Platform::Win::GetDlgCtrlID(m_hWnd); }
    BOOL SetDlgItemText(int id, std::u16string_view text) { return ::Platform::Win::SetWindowText(GetDlgItem(id), text); }
    std::u16string GetDlgItemText(int id) const { return ::Platform::Win::GetWindowText(GetDlgItem(id)); }
    // The field's leading decimal number (optionally signed); 0 and
    // *translated FALSE when there is none.
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    BOOL SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    BOOL CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;

    DWORD GetStyle() const { return static_cast<DWORD>(::Platform::Win::GetWindowLongPtr(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::Platform::Win::GetWindowLongPtr(m_hWnd, GWL_EXSTYLE)); }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    LONG_PTR GetWindowLongPtr(int index) const { return ::Platform::Win::GetWindowLongPtr(m_hWnd, index); }
    LONG_PTR SetWindowLongPtr(int index, LONG_PTR value) { return ::Platform::Win::SetWindowLongPtr(m_hWnd, index, value); }
    HMENU GetMenu() const { return ::Platform::Win::GetMenu(m_hWnd); }
    BOOL SetMenu(HMENU menu) { return ::Platform::Win::SetMenu(m_hWnd, menu); }

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::Platform::Win::SendMessage(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::Platform::Win::PostMessage(m_hWnd, message, wParam, lParam);
    }

    HWND SetFocus() { return ::Platform::Win::SetFocus(m_hWnd); }
    HWND SetCapture() { return ::Platform::Win::SetCapture(m_hWnd); }
    BOOL SetForegroundWindow() { return ::Platform::Win::SetForegroundWindow(m_hWnd); }
    BOOL Invalidate(BOOL erase = TRUE);
    BOOL InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    BOOL UpdateWindow();
    void SetFont(HFONT font, BOOL redraw = TRUE);
    HFONT GetFont() const;
    HICON SetIcon(HICON icon, BOOL big = TRUE);
};

// A window object with a message map: the base of the toolkit's window and
// dialog implementations.  The model tells it of the window's last message
// (OnFinalMessage, after which m_hWnd is null).
class CWindowImplRoot : public CWindow, public CMessageMap {
public:
    CWindowImplRoot() = default;
    CWindowImplRoot(const CWindowImplRoot&) = delete;
    CWindowImplRoot& operator=(const CWindowImplRoot&) = delete;
    virtual ~CWindowImplRoot();

    virtual void OnFinalMessage(HWND /*window*/) {}

    // Puts this object's message map in front of an existing window's
    // maps (subclassing); unsubclassing removes it again.
    BOOL SubclassWindow(HWND window);
    HWND UnsubclassWindow();

    // Hands the message to the maps older than this object's, then to the
    // window class.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Called by the model after the window's last message.
    void FinalMessage(HWND window);
};

// Creates the window of a class registered under the given name for
// window implementations (a generic window class).
HWND CreateImplWindow(CWindowImplRoot* object, std::string_view className, HWND parent, const RECT& rect,
                      std::u16string_view text, DWORD style, DWORD exStyle, int id, void* param);

template <class T>
class CWindowImpl : public CWindowImplRoot {
public:
    static const char* GetWndClassName() { return typeid(T).name(); }

    HWND Create(HWND parent, const RECT& rect, std::u16string_view text = {}, DWORD style = 0, DWORD exStyle = 0,
                int id = 0, void* param = nullptr) {
        return CreateImplWindow(this, T::GetWndClassName(), parent, rect, text, style, exStyle, id, param);
    }
};

}  // namespace Platform::Win
