/*
 * Creates a frame window with its bars and keeps the client window fitted between them.
 * CreateFrame uses one resource number for the menu, the accelerators, the icon and the fallback
 * title. The bars are created as children of the frame, so they can only follow it. On WM_SIZE,
 * ProcessFrameMessage calls UpdateLayout, which lets UpdateBarsPosition cut the bars' heights off
 * the client rectangle and gives the remainder to m_hWndClient.
 */
#include "Platform/Win/Ui/Frame.h"

#include <vector>

#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Accelerator.h"
#include "Platform/Win/Ui/Image.h"
#include "Platform/Win/Ui/Menu.h"
#include "Platform/Win/Ui/WindowModel.h"

namespace Platform::Win {
namespace {

// Room around a toolbar button's image.
constexpr int kFrameButtonPadding = 7;

}  // namespace

HWND CFrameWindowImplBase::CreateFrame(std::string_view className, HWND parent, const RECT* rect,
                                       std::u16string_view title, DWORD style, DWORD exStyle, int resourceId,
                                       void* param) {
    // An unknown class name gets the default window procedure; the frame's own behaviour comes
    // from the message map attached below.
    if (FindWindowClass(className) == nullptr) {
        RegisterWindowClass(SWindowClass{std::string(className), DefWindowProcOf, nullptr, nullptr});
    }
    m_hMenu = LoadMenu(resourceId);
    m_hAccel = LoadAccelerators(resourceId);
    m_hIcon = LoadIcon(resourceId);
    std::u16string text(title);
    // An empty title falls back to the string resource with the frame's number, and stays empty if
    // there is none.
    if (text.empty()) {
        if (const Resources::SString* name = Resources::FindString(static_cast<uint32_t>(resourceId))) {
            text = std::u16string(name->text);
        }
    }
    SCreateWindow create;
    create.className = std::string(className);
    create.text = text;
    // Zero means "use the default" for both style arguments, so a caller cannot ask for a frame
    // with no style bits at all.
    create.style = style != 0 ? style : ATL_SIMPLE_FRAME_STYLE;
    create.exStyle = exStyle != 0 ? exStyle : ATL_SIMPLE_FRAME_EX_STYLE;
    if (rect != nullptr) {
        create.x = rect->left;
        create.y = rect->top;
        create.width = rect->Width();
        create.height = rect->Height();
    } else {
        // By the Win32 convention, CW_USEDEFAULT in x covers y as well, and in width it covers
        // height, so those two are not set.
        create.x = CW_USEDEFAULT;
        create.width = CW_USEDEFAULT;
    }
    create.parent = parent;
    create.menu = m_hMenu;
    create.param = param;
    create.map = this;
    create.mapOwner = this;
    const HWND window = CreateWindowFromModel(std::move(create));
    if (window != nullptr && m_hIcon != nullptr) {
        // Set twice: TRUE is for the large icon and FALSE for the small one.
        SetIcon(m_hIcon, TRUE);
        SetIcon(m_hIcon, FALSE);
    }
    return window;
}

// Answers the new toolbar without storing it in the frame; a caller can pass the handle to
// AddSimpleReBarBand. Null means that the resource is missing or the window could not be created.
HWND CFrameWindowImplBase::CreateSimpleToolBarCtrl(HWND parent, int resourceId, BOOL initialSeparator, DWORD style,
                                                   int id) {
    const Resources::SToolbar* resource = Resources::FindToolbar(static_cast<uint32_t>(resourceId));
    if (resource == nullptr) return nullptr;
    std::vector<TBBUTTON> buttons;
    if (initialSeparator) buttons.push_back(TBBUTTON{0, 0, TBSTATE_ENABLED, BTNS_SEP, 0, 0});
    int image = 0;
    for (uint16_t command : resource->commands) {
        // Command 0 is a separator and uses up no image, so the image index advances only on real
        // buttons: commands 101, 0, 102 get image 0, none, and image 1.
        if (command == 0) {
            buttons.push_back(TBBUTTON{0, 0, TBSTATE_ENABLED, BTNS_SEP, 0, 0});
        } else {
            buttons.push_back(TBBUTTON{image++, command, TBSTATE_ENABLED, BTNS_BUTTON, 0, 0});
        }
    }
    // Assumes square images until the bitmap gives the real height. With a button width of 16 and
    // a bitmap 15 high, the buttons become 23 by 22 once the padding is added.
    SIZE imageSize{resource->buttonWidth, resource->buttonWidth};
    if (const Resources::SImage* bitmap = Resources::FindImage(resource->bitmap, Resources::ImageBitmap)) {
        imageSize.cy = bitmap->height;
    }
    CToolBarCtrl toolBar;
    toolBar.Create(parent, RECT{}, {}, style | WS_CHILD, 0, id);
    if (toolBar.m_hWnd == nullptr) return nullptr;
    toolBar.SetButtonSize(imageSize.cx + kFrameButtonPadding, imageSize.cy + kFrameButtonPadding);
    toolBar.AddButtons(static_cast<int>(buttons.size()), buttons.data());
    toolBar.AutoSize();
    return toolBar.m_hWnd;
}

BOOL CFrameWindowImplBase::CreateSimpleReBar(DWORD style, int id) {
    RECT client;
    GetClientRect(&client);
    // The rebar is kept in m_hWndToolBar, the slot that UpdateBarsPosition treats as the bar at
    // the top.
    m_hWndToolBar = CReBarCtrl().Create(m_hWnd, RECT{0, 0, client.right, 0}, {}, style | WS_CHILD, 0, id);
    return m_hWndToolBar != nullptr ? TRUE : FALSE;
}

BOOL CFrameWindowImplBase::AddSimpleReBarBand(HWND band, const char16_t* title, BOOL newRow, int cx, BOOL fullWidth) {
    REBARBAND entry;
    entry.child = band;
    entry.text = title;
    entry.newRow = newRow != 0;
    entry.cx = cx;
    entry.fullWidth = fullWidth != 0;
    // Takes m_hWndToolBar to be a rebar, so CreateSimpleReBar has to come first.
    return CReBarCtrl(m_hWndToolBar).InsertBand(-1, entry);
}

BOOL CFrameWindowImplBase::CreateSimpleStatusBar(std::u16string_view text, DWORD style, int id) {
    m_hWndStatusBar = CStatusBarCtrl().Create(m_hWnd, text, style, id);
    return m_hWndStatusBar != nullptr ? TRUE : FALSE;
}

void CFrameWindowImplBase::UpdateLayout(BOOL resizeBars) {
    // A minimized frame has no useful client area, and fitting the children to it would squash
    // them.
    if (IsIconic()) return;
    RECT rect;
    GetClientRect(&rect);
    UpdateBarsPosition(rect, resizeBars);
    if (m_hWndClient != nullptr) {
        ::Platform::Win::SetWindowPos(m_hWndClient, nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                          SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CFrameWindowImplBase::UpdateBarsPosition(RECT& rect, BOOL resizeBars) {
    // A hidden bar takes no room. The bar's own style bit is read because IsWindowVisible also
    // depends on the parents, and would call every bar hidden while the frame itself is not yet
    // shown.
    if (m_hWndToolBar != nullptr && (::Platform::Win::GetWindowLongPtr(m_hWndToolBar, GWL_STYLE) & WS_VISIBLE) != 0) {
        // The bar gets WM_SIZE before it is measured, so that the height read below is the one it
        // has after adjusting itself.
        if (resizeBars) ::Platform::Win::SendMessage(m_hWndToolBar, WM_SIZE, 0, 0);
        RECT bar;
        ::Platform::Win::GetWindowRect(m_hWndToolBar, &bar);
        rect.top += bar.Height();
    }
    if (m_hWndStatusBar != nullptr && (::Platform::Win::GetWindowLongPtr(m_hWndStatusBar, GWL_STYLE) & WS_VISIBLE) != 0) {
        if (resizeBars) ::Platform::Win::SendMessage(m_hWndStatusBar, WM_SIZE, 0, 0);
        RECT bar;
        ::Platform::Win::GetWindowRect(m_hWndStatusBar, &bar);
        // With a client area 600 high, a top bar of 28 and a status bar of 20, the rectangle runs
        // from 28 to 580 and leaves the client window 552.
        rect.bottom -= bar.Height();
    }
}

BOOL CFrameWindowImplBase::ProcessFrameMessage(HWND /*window*/, UINT message, WPARAM wParam, LPARAM /*lParam*/,
                                               LRESULT& result) {
    if (message == WM_SIZE && wParam != SIZE_MINIMIZED) {
        UpdateLayout();
        result = 0;
    }
    // Answers FALSE even after the layout, so that other handlers of the frame see WM_SIZE too.
    return FALSE;
}

}  // namespace Platform::Win
