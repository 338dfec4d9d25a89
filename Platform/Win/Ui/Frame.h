#pragma once
// The toolkit's frame window: a top-level window made from a resource
// number (menu, accelerator table, icon and, when there is one, the string
// of the same number as its title), with its bars: a rebar (or toolbar) at
// the top, a status bar at the bottom, and the client window in between.
// UpdateLayout places them on every size change and does nothing while the
// frame is minimised.

#include <string_view>

#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Window.h"

namespace Platform::Win {

constexpr DWORD ATL_SIMPLE_TOOLBAR_STYLE = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | TBSTYLE_TOOLTIPS;
constexpr DWORD ATL_SIMPLE_TOOLBAR_PANE_STYLE =
    ATL_SIMPLE_TOOLBAR_STYLE | CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN | TBSTYLE_FLAT;
constexpr DWORD ATL_SIMPLE_REBAR_STYLE =
    WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | RBS_VARHEIGHT | RBS_BANDBORDERS | RBS_AUTOSIZE;
constexpr DWORD ATL_SIMPLE_REBAR_NOBORDER_STYLE = ATL_SIMPLE_REBAR_STYLE | CCS_NODIVIDER;
constexpr DWORD ATL_SIMPLE_STATUSBAR_STYLE = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
constexpr DWORD ATL_SIMPLE_FRAME_STYLE = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
constexpr DWORD ATL_SIMPLE_FRAME_EX_STYLE = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
constexpr int ATL_IDW_TOOLBAR = 0xE800;
constexpr int ATL_IDW_STATUS_BAR = 0xE801;

class CFrameWindowImplBase : public CWindowImplRoot {
public:
    HWND m_hWndToolBar = nullptr;
    HWND m_hWndStatusBar = nullptr;
    HWND m_hWndClient = nullptr;
    HACCEL m_hAccel = nullptr;
    HMENU m_hMenu = nullptr;
    HICON m_hIcon = nullptr;

    // A toolbar from a toolbar resource: its commands and separators, the
    // images numbered in order, the buttons as large as the resource's
    // images.  Null for an unknown resource.
    HWND CreateSimpleToolBarCtrl(HWND parent, int resourceId, BOOL initialSeparator = FALSE,
                                 DWORD style = ATL_SIMPLE_TOOLBAR_STYLE, int id = ATL_IDW_TOOLBAR);
    BOOL CreateSimpleReBar(DWORD style = ATL_SIMPLE_REBAR_STYLE, int id = ATL_IDW_TOOLBAR);
    BOOL AddSimpleReBarBand(HWND band, const char16_t* title = nullptr, BOOL newRow = FALSE, int cx = 0,
                            BOOL fullWidth = FALSE);
    BOOL CreateSimpleStatusBar(std::u16string_view text = u"Ready", DWORD style = ATL_SIMPLE_STATUSBAR_STYLE,
                               int id = ATL_IDW_STATUS_BAR);

    virtual void UpdateLayout(BOOL resizeBars = TRUE);
    void UpdateBarsPosition(RECT& rect, BOOL resizeBars = TRUE);

protected:
    HWND CreateFrame(std::string_view className, HWND parent, const RECT* rect, std::u16string_view title, DWORD style,
                     DWORD exStyle, int resourceId, void* param);
    // WM_SIZE lays the frame out (passing the message on).
    BOOL ProcessFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
};

template <class T>
class CFrameWindowImpl : public CFrameWindowImplBase {
public:
    static const char* GetWndClassName() { return typeid(T).name(); }

    // The resource number is T::kFrameResourceId when T declares one, else 128.
    HWND CreateEx(HWND parent = nullptr, const RECT* rect = nullptr, DWORD style = 0, DWORD exStyle = 0,
                  void* param = nullptr) {
        int resourceId = 128;
        if constexpr (requires { T::kFrameResourceId; }) resourceId = T::kFrameResourceId;
        return CreateFrame(T::GetWndClassName(), parent, rect, {}, style, exStyle, resourceId, param);
    }

    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD /*dwMsgMapID*/ = 0) override {
        return ProcessFrameMessage(hWnd, uMsg, wParam, lParam, lResult);
    }
};

}  // namespace Platform::Win
