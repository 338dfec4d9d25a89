#pragma once
// A balloon tip that points at an anchor on the screen, with a title and a
// text, and no time-out: it stays until it is destroyed.

#include <string>
#include <string_view>
#include <vector>

#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

constexpr DWORD TTS_NOPREFIX = 0x02;
constexpr DWORD TTS_BALLOON = 0x40;

class CBalloonTip {
public:
    CBalloonTip() = default;
    CBalloonTip(const CBalloonTip&) = delete;
    CBalloonTip& operator=(const CBalloonTip&) = delete;
    ~CBalloonTip() { Destroy(); }

    BOOL Create(HWND owner, std::u16string_view title, std::u16string_view text, POINT anchor);
    void MoveAnchor(POINT anchor);
    void Destroy();
    HWND GetWindow() const { return m_hWnd; }

private:
    HWND m_hWnd = nullptr;
};

// What a balloon tip window shows (for tests); false for another window.
bool GetBalloonTip(HWND tip, std::u16string* title, std::u16string* text, POINT* anchor);
// The balloon tips that a window owns.
std::vector<HWND> FindBalloonTips(HWND owner);

}  // namespace Platform::Win
