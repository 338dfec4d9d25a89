#pragma once
// CGUI_DisplayView: the child window of the main frame the map is shown in.
// It hands its size to the display, paints through the display (a plain
// colour while there is none), and gives its keys and mouse buttons to the
// display's in-view dialogs and then to the input handler; moves and the wheel come through ForwardMouseMessage from
// the main frame's message filter, so a move over any editor window still
// reaches the handler in the view's coordinates.

#include "MapEditor/Shell/InputEvents.h"
#include "Tools/Input/InputDriven.h"
#include "Platform/Win/Ui/MessageMap.h"
#include "Platform/Win/Ui/Window.h"

namespace ED {
class IDisplay;
}

namespace Editor {

inline constexpr Platform::Win::DWORD kDisplayViewStyle = 0x56000000;  // child, visible, clip children and siblings
inline constexpr Platform::Win::COLORREF kDisplayViewBackground = Platform::Win::RGB(76, 85, 118);

class CGUI_DisplayView : public Platform::Win::CWindowImpl<CGUI_DisplayView> {
public:
    // The display and the input handler the view works with (either may
    // be null).
    void SetDisplay(ED::IDisplay* display) { m_Display = display; }
    void SetInputHandler(EToolsManager::IInputHandler* handler) { m_Input = handler; }
    // The active-window test of wheel messages: the main frame's window.
    void SetMainFrame(HWND frame) { m_MainFrame = frame; }

    // Mouse moves from any window (converted to the view's client
    // coordinates, also setting IsMouseInside) and the wheel (only while
    // the main frame is active).  TRUE when the message was taken.
    BOOL ForwardMouseMessage(const Platform::Win::MSG& message, bool wheelAllowed = true);
    bool IsMouseInside() const { return m_MouseInside; }

    BEGIN_MSG_MAP(CGUI_DisplayView)
        MESSAGE_HANDLER(Platform::Win::WM_SIZE, OnSize)
        MESSAGE_HANDLER(Platform::Win::WM_PAINT, OnPaint)
        MESSAGE_HANDLER(Platform::Win::WM_ERASEBKGND, OnEraseBackground)
        MESSAGE_RANGE_HANDLER(Platform::Win::WM_KEYDOWN, Platform::Win::WM_CHAR, OnInput)
        MESSAGE_RANGE_HANDLER(Platform::Win::WM_SYSKEYDOWN, Platform::Win::WM_SYSKEYDOWN + 1, OnInput)
        MESSAGE_RANGE_HANDLER(Platform::Win::WM_LBUTTONDOWN, Platform::Win::WM_MBUTTONDBLCLK, OnInput)
    END_MSG_MAP()

private:
    Platform::Win::LRESULT OnSize(UINT, WPARAM, LPARAM, Platform::Win::BOOL&);
    Platform::Win::LRESULT OnPaint(UINT, WPARAM, LPARAM, Platform::Win::BOOL&);
    Platform::Win::LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, Platform::Win::BOOL&) { return 1; }
    Platform::Win::LRESULT OnInput(UINT message, WPARAM wParam, LPARAM lParam, Platform::Win::BOOL&);
    bool Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    ED::IDisplay* m_Display = nullptr;
    EToolsManager::IInputHandler* m_Input = nullptr;
    HWND m_MainFrame = nullptr;
    bool m_MouseInside = false;
};

}  // namespace Editor
