// GDI through wx: a window of the program's own drawing shows what its
// WM_PAINT drew (fills, frames, lines, a memory bitmap blitted in, a DIB
// stretched), read back from the X server; UpdateWindow shows the new
// picture before it returns.

#include <gtest/gtest.h>

#include <wx/wx.h>
// wx brings C macros of these names; the window model has constants.
#undef TRUE
#undef FALSE

#include <cstdint>
#include <functional>
#include <vector>

#include "Platform/Gfx/Image/Image.h"
#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Backends/Wx/WxBackend.h"
#include "Platform/Win/Ui/Gdi/Gdi.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Paint.h"
#include "Platform/Win/Ui/Window.h"

namespace {

using namespace Platform::Win;

constexpr COLORREF kGdiRed = 0x0000FF;
constexpr COLORREF kGdiGreen = 0x00FF00;
constexpr COLORREF kGdiBlue = 0xFF0000;
constexpr COLORREF kGdiYellow = 0x00FFFF;

// Paints its client area in `back`, a 20 x 20 square blitted from a green
// memory bitmap at (10, 10), a 2 x 1 DIB (blue, yellow) stretched over
// (40, 10)-(80, 30), and a red frame round (5, 50)-(95, 70).
class CPaintedWindow : public CWindowImpl<CPaintedWindow> {
public:
    COLORREF back = 0xFFFFFF;
    int paints = 0;
    BEGIN_MSG_MAP(CPaintedWindow)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
    END_MSG_MAP()
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&) {
        ++paints;
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(m_hWnd, &paint);
        RECT client{};
        GetClientRect(&client);
        const HBRUSH fill = CreateSolidBrush(back);
        FillRect(dc, &client, fill);
        DeleteObject(fill);

        const HDC memory = CreateCompatibleDC(dc);
        const HBITMAP bitmap = CreateCompatibleBitmap(dc, 20, 20);
        const HGDIOBJ old = SelectObject(memory, bitmap);
        const RECT square{0, 0, 20, 20};
        const HBRUSH green = CreateSolidBrush(kGdiGreen);
        FillRect(memory, &square, green);
        DeleteObject(green);
        BitBlt(dc, 10, 10, 20, 20, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);

        const uint32_t pixels[2] = {0x0000FF, 0xFFFF00};  // blue, yellow (0x00RRGGBB)
        BITMAPINFO info;
        info.bmiHeader.biWidth = 2;
        info.bmiHeader.biHeight = -1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biSizeImage = sizeof(pixels);
        StretchDIBits(dc, 40, 10, 40, 20, 0, 0, 2, 1, pixels, &info, DIB_RGB_COLORS, SRCCOPY);

        const RECT frame{5, 50, 95, 70};
        const HBRUSH red = CreateSolidBrush(kGdiRed);
        FrameRect(dc, &frame, red);
        DeleteObject(red);
        EndPaint(m_hWnd, &paint);
        return 0;
    }
};

class WxGdi : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CurrentBackend(), Backend::Wx);
        ASSERT_NE(frame.Create(nullptr, RECT{80, 80, 300, 260}, u"Painted", WS_OVERLAPPEDWINDOW | WS_VISIBLE), nullptr);
        ASSERT_NE(view.Create(frame, RECT{0, 0, 100, 80}, u"", WS_CHILD | WS_VISIBLE), nullptr);
    }
    void TearDown() override {
        if (frame.IsWindow()) frame.DestroyWindow();
    }
    // The colour on the screen at the view's point; false while not shown.
    bool Pixel(int x, int y, COLORREF* colour) {
        Platform::Gfx::Image screen;
        if (!Wx::ReadShownArea(view, &screen) || x >= int(screen.width) || y >= int(screen.height)) return false;
        const uint8_t* p = &screen.pixels[(size_t(y) * screen.width + size_t(x)) * 4];
        *colour = COLORREF(p[0]) | (COLORREF(p[1]) << 8) | (COLORREF(p[2]) << 16);
        return true;
    }
    bool PumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 100000; ++i) {
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            if (done()) return true;
            GetBackend().WaitForNativeEvent();
        }
        return done();
    }

    CPaintedWindow frame;
    CPaintedWindow view;
};

TEST_F(WxGdi, AWindowShowsWhatItsPaintDrewAndUpdateWindowShowsItAtOnce) {
    COLORREF colour = 0;
    ASSERT_TRUE(PumpUntil([&] { return Pixel(50, 40, &colour) && colour == 0xFFFFFF && view.paints > 0; }))
        << std::hex << colour;
    // (x, y, colour): the blitted bitmap, both halves of the DIB, the frame's
    // edge and its inside, the background.
    const struct {
        int x, y;
        COLORREF colour;
    } probes[] = {{20, 20, kGdiGreen}, {45, 20, kGdiBlue}, {75, 20, kGdiYellow}, {50, 50, kGdiRed},
                  {5, 60, kGdiRed},    {50, 60, 0xFFFFFF}, {90, 5, 0xFFFFFF}};
    for (const auto& probe : probes) {
        ASSERT_TRUE(Pixel(probe.x, probe.y, &colour));
        EXPECT_EQ(colour, probe.colour) << probe.x << "," << probe.y << " is " << std::hex << colour;
    }
    // Painted again in grey by UpdateWindow: on the screen when it returns.
    view.back = 0x808080;
    InvalidateRect(view, nullptr, TRUE);
    const int before = view.paints;
    UpdateWindow(view);
    EXPECT_EQ(view.paints, before + 1);
    ASSERT_TRUE(Pixel(50, 40, &colour));
    EXPECT_EQ(colour, 0x808080u) << std::hex << colour;
    ASSERT_TRUE(Pixel(20, 20, &colour));
    EXPECT_EQ(colour, kGdiGreen) << std::hex << colour;
}

}  // namespace
