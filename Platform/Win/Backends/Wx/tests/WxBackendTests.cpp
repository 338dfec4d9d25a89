// The windowed backend on an X server (the test command starts Xvfb): wx
// starts through InitBackend alone, the model's windows are mirrored, and
// the 3D view's GL canvas shows what the kit's engine draws, read back from
// the X server.  Without a display these tests fail; they never skip.

#include <gtest/gtest.h>

#include <wx/wx.h>
#include <wx/toolbar.h>
// wx brings C macros of these names; the window model has constants.
#undef TRUE
#undef FALSE

#include <array>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <set>
#include <string>

#include "Platform/Common/Log.h"
#include "Platform/Common/Profile.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/Image/Image.h"
#include "Platform/Gfx/Testing/DeviceDrawing.h"
#include "Platform/Gfx/Testing/GoldenImage.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Testing/KitConventions.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Backends/Wx/WxBackend.h"
#include "Platform/Win/Backends/Wx/WxImages.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/MessageLoop.h"
#include "Platform/Win/Ui/MessageQueue.h"
#include "Platform/Win/Ui/Paint.h"
#include "Platform/Win/Ui/CommandBar.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Frame.h"
#include "Platform/Win/Ui/Image.h"
#include "Platform/Win/Ui/Window.h"

namespace {

using namespace Platform::Win;
namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

// wx starts once for the program and stops at its end.
class CWxEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the display tests need DISPLAY (the test command starts Xvfb)";
        ASSERT_TRUE(InitBackend(Backend::Wx)) << "the windowed backend did not start";
    }
    void TearDown() override { ShutdownBackend(); }
};

const auto* const g_Environment = ::testing::AddGlobalTestEnvironment(new CWxEnvironment);

// The device's and the kit's errors go to the test's output.
const bool g_LogSinkInstalled = [] {
    Platform::SetLogSink([](int level, const char* text) {
        if (level <= Platform::LOG_WARNING) std::fprintf(stderr, "[log] %s\n", text);
    });
    return true;
}();

// Handles messages and native events until `done` holds.  Waits only for
// events; a condition that never comes ends in the test's time-out.
// `seen`, when given, looks at each message first.
bool PumpUntil(const std::function<bool()>& done, int rounds = 100000,
               const std::function<void(const MSG&)>& seen = nullptr) {
    for (int i = 0; i < rounds; ++i) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (seen) seen(msg);
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (done()) return true;
        GetBackend().WaitForNativeEvent();
    }
    return done();
}

// A window that counts its paints and runs `paint` inside them.
class CView : public CWindowImpl<CView> {
public:
    int paints = 0;
    std::function<void()> paint;
    std::function<void(int, int)> onSize;

    BEGIN_MSG_MAP(CView)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnErase)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
    END_MSG_MAP()

    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL&) {
        if (onSize) onSize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    }

    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&) {
        PAINTSTRUCT ps;
        BeginPaint(m_hWnd, &ps);
        if (paint) paint();
        EndPaint(m_hWnd, &ps);
        ++paints;
        return 0;
    }
    LRESULT OnErase(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
};

class CFrame : public CWindowImpl<CFrame> {
public:
    int closes = 0;

    BEGIN_MSG_MAP(CFrame)
        MESSAGE_HANDLER(WM_CLOSE, OnClose)
    END_MSG_MAP()

    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL& handled) {
        ++closes;
        handled = FALSE;
        return 0;
    }
};

std::string KeepScreenshot(const char* test, const Gfx::Image& image) {
    const std::filesystem::path folder = std::filesystem::path(TW_BINARY_DIR) / "test-output" / test;
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "screen.png").string();
    std::string error;
    EXPECT_TRUE(Gfx::Testing::WritePngFile(path, image, &error)) << error;
    return path;
}

TEST(WxBackend, MirrorsWindowsPlacementVisibilityAndText) {
    EXPECT_EQ(CurrentBackend(), Backend::Wx);
    CFrame frame;
    ASSERT_NE(frame.Create(nullptr, RECT{40, 40, 440, 340}, u"Mirror", WS_OVERLAPPEDWINDOW), nullptr);
    CView child;
    ASSERT_NE(child.Create(frame, RECT{10, 20, 110, 70}, u"", WS_CHILD | WS_VISIBLE), nullptr);
    wxWindow* frameWidget = Wx::MirrorWidget(frame);
    wxWindow* childWidget = Wx::MirrorWidget(child);
    ASSERT_NE(frameWidget, nullptr);
    ASSERT_NE(childWidget, nullptr);
    RECT client{};
    frame.GetClientRect(&client);
    EXPECT_EQ(frameWidget->GetClientSize(), wxSize(client.right, client.bottom));
    EXPECT_EQ(childWidget->GetPosition(), wxPoint(10, 20));
    EXPECT_EQ(childWidget->GetSize(), wxSize(100, 50));
    EXPECT_EQ(static_cast<wxFrame*>(frameWidget)->GetTitle(), "Mirror");
    EXPECT_FALSE(frameWidget->IsShown());

    frame.ShowWindow(SW_SHOW);
    EXPECT_TRUE(frameWidget->IsShown());
    frame.SetWindowText(u"Renamed");
    EXPECT_EQ(static_cast<wxFrame*>(frameWidget)->GetTitle(), "Renamed");
    child.MoveWindow(30, 40, 60, 20, TRUE);
    EXPECT_EQ(childWidget->GetPosition(), wxPoint(30, 40));
    EXPECT_EQ(childWidget->GetSize(), wxSize(60, 20));
    child.EnableWindow(FALSE);
    EXPECT_FALSE(childWidget->IsEnabled());

    // A post made while the loop waits wakes it with no native event.
    bool posted = false;
    wxTheApp->CallAfter([&posted, &frame] {
        posted = true;
        frame.PostMessage(WM_NULL);
    });
    EXPECT_TRUE(PumpUntil([&posted] { return posted; }));

    frame.DestroyWindow();
    EXPECT_EQ(Wx::MirrorWidget(frame), nullptr);
    EXPECT_EQ(Wx::MirrorWidget(child), nullptr);
}

// The screen is the X server's, and a frame the window manager (or the
// user) moves natively is where the model says it is.
TEST(WxBackend, TheModelKnowsTheRealScreenAndNativeMoves) {
    int width = 0;
    int height = 0;
    wxDisplaySize(&width, &height);
    ASSERT_GT(width, 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), width);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), height);
    CFrame frame;
    ASSERT_NE(frame.Create(nullptr, RECT{40, 40, 440, 340}, u"Moved", WS_OVERLAPPEDWINDOW | WS_VISIBLE), nullptr);
    wxWindow* widget = Wx::MirrorWidget(frame);
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(PumpUntil([widget] { return widget->IsShownOnScreen(); }));
    // Moved by the toolkit (as by a window manager), not through the model.
    // The model's loop gets a message after it, so its idle pass follows as
    // it does after a user's input.
    bool idleMessage = false;
    const auto seen = [&](const MSG& msg) {
        if (msg.hwnd == frame.m_hWnd && CMessageLoop::IsIdleMessage(&msg)) idleMessage = true;
    };
    widget->Move(170, 130);
    RECT rect{};
    EXPECT_TRUE(PumpUntil([&] {
        frame.GetWindowRect(&rect);
        return rect.left == 170 && rect.top == 130;
    }, 2000, seen)) << rect.left << "," << rect.top;
    EXPECT_EQ(rect.right - rect.left, 400);
    EXPECT_TRUE(idleMessage) << "no message after the move";
    // Resized the same way.
    idleMessage = false;
    const wxSize client = widget->GetClientSize();
    widget->SetClientSize(client.x - 100, client.y - 50);
    EXPECT_TRUE(PumpUntil([&] {
        frame.GetWindowRect(&rect);
        return rect.right - rect.left == 300;
    }, 2000, seen)) << rect.right - rect.left;
    EXPECT_EQ(rect.bottom - rect.top, 250);
    EXPECT_TRUE(idleMessage) << "no message after the resize";
    frame.DestroyWindow();
}

// The editor's kind of frame: made from resource 128 (menu, accelerators,
// icon), with toolbar 128 above and the status bar below its client.
class CMainFrame : public CFrameWindowImpl<CMainFrame> {};

// The frame's icons (WM_SETICON from resource 128) show on its native
// window with the generated picture; taking them away leaves none.
TEST(WxFrame, ShowsTheIconOfItsResource) {
    CMainFrame frame;
    const RECT place{0, 0, 200, 150};
    ASSERT_NE(frame.CreateEx(nullptr, &place, WS_OVERLAPPEDWINDOW), nullptr);
    auto* widget = dynamic_cast<wxFrame*>(Wx::MirrorWidget(frame));
    ASSERT_NE(widget, nullptr);
    const Resources::SImage* image = Resources::FindImage(128, Resources::ImageIcon);
    ASSERT_NE(image, nullptr);
    wxImage expected;
    std::string error;
    ASSERT_TRUE(Wx::LoadResourceImage(*image, &expected, &error)) << error;

    const wxIcon icon = widget->GetIcons().GetIconOfExactSize(wxSize(int(image->width), int(image->height)));
    ASSERT_TRUE(icon.IsOk());
    const wxImage shown = wxBitmap(icon).ConvertToImage();
    ASSERT_EQ(shown.GetWidth(), expected.GetWidth());
    ASSERT_EQ(shown.GetHeight(), expected.GetHeight());
    int opaque = 0, differing = 0;
    for (int y = 0; y < expected.GetHeight(); ++y) {
        for (int x = 0; x < expected.GetWidth(); ++x) {
            if (expected.GetAlpha(x, y) != 255) continue;
            ++opaque;
            if (shown.GetRed(x, y) != expected.GetRed(x, y) || shown.GetGreen(x, y) != expected.GetGreen(x, y) ||
                shown.GetBlue(x, y) != expected.GetBlue(x, y)) {
                ++differing;
            }
        }
    }
    EXPECT_GT(opaque, 0);
    EXPECT_EQ(differing, 0);

    frame.SetIcon(nullptr, TRUE);
    frame.SetIcon(nullptr, FALSE);
    EXPECT_TRUE(widget->GetIcons().IsEmpty());
    frame.DestroyWindow();
}

// The engine started on `view` as the editor starts it: through the kit, on
// the GL device (a headless test process would get the recording one), with
// the golden profile.  `device` stays null when it does not start.
void StartEngineOn(HWND view, Gfx::IDevice*& device) {
    const std::optional<Platform::Profile> golden = Gfx::MakeProfile("golden");
    ASSERT_TRUE(golden.has_value());
    Kit::Engine::SetDeviceBackend(Gfx::BackendKind::GL, &*golden);
    Kit::EngineOpenParams open;
    open.displayID = ToNativeWindow(view);
    ASSERT_TRUE(Kit::Engine::Init(nullptr, 0, 16u << 20));
    ASSERT_TRUE(Kit::Engine::Open(&open));
    ASSERT_TRUE(Kit::Engine::Start()) << Kit::GetLastErrorMessage();
    device = Kit::Engine::GetDevice();
}

// A frame with the 3D view as its client and the engine started on the
// view.
class ViewTest : public ::testing::Test {
protected:
    static constexpr uint32_t kSize = 256;

    void SetUp() override {
        const RECT place{0, 0, 400, 400};
        ASSERT_NE(frame.CreateEx(nullptr, &place, WS_OVERLAPPEDWINDOW), nullptr);
        ASSERT_NE(frame.m_hMenu, nullptr);
        ASSERT_NE(frame.m_hAccel, nullptr);
        frame.m_hWndToolBar = frame.CreateSimpleToolBarCtrl(frame, 128);
        ASSERT_NE(frame.m_hWndToolBar, nullptr);
        ASSERT_TRUE(frame.CreateSimpleStatusBar());
        ASSERT_NE(view.Create(frame, RECT{0, 0, static_cast<int>(kSize), static_cast<int>(kSize)}, u"",
                              WS_CHILD | WS_VISIBLE),
                  nullptr);
        frame.m_hWndClient = view;
        // The frame grows until its client, the view, is kSize square.
        frame.UpdateLayout();
        RECT client{};
        RECT outer{};
        view.GetClientRect(&client);
        frame.GetWindowRect(&outer);
        frame.SetWindowPos(nullptr, 0, 0, outer.right - outer.left + static_cast<int>(kSize) - client.right,
                           outer.bottom - outer.top + static_cast<int>(kSize) - client.bottom,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        view.GetClientRect(&client);
        ASSERT_EQ(client.right, static_cast<int>(kSize));
        ASSERT_EQ(client.bottom, static_cast<int>(kSize));
        ASSERT_NE(dynamic_cast<wxFrame*>(Wx::MirrorWidget(frame)), nullptr);
        ASSERT_NE(dynamic_cast<wxFrame*>(Wx::MirrorWidget(frame))->GetMenuBar(), nullptr);
        StartEngineOn(view, device);
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override {
        // The frame, and the view with it, goes before the engine stops.
        if (frame.IsWindow()) frame.DestroyWindow();
        Kit::Testing::ShutKitDown();
    }

    // Shows the frame and waits for the view's next paint.
    void ShowAndPaint() {
        const int before = view.paints;
        frame.ShowWindow(SW_SHOW);
        view.Invalidate();
        ASSERT_TRUE(PumpUntil([this, before] {
            uint32_t width = 0, height = 0;
            return view.paints > before && Wx::ScreenSize(view, &width, &height);
        }));
    }

    CMainFrame frame;
    CView view;
    Gfx::IDevice* device = nullptr;
};

// The engine starts on the view while the frame is hidden and draws its
// first frame; the frame is shown and the first paint shows that frame.
// The picture is read from the X server, as shown.
TEST_F(ViewTest, ShowsTheEnginesFirstFrameAfterTheFrameIsShown) {
    Gfx::PresentParameters present{};
    device->GetPresentParameters(&present);
    EXPECT_EQ(present.BackBufferWidth, kSize);
    EXPECT_EQ(present.BackBufferHeight, kSize);
    EXPECT_FALSE(frame.IsWindowVisible());

    ASSERT_EQ(device->Clear(0, nullptr, Gfx::CLEAR_TARGET, 0xFF4C5576u, 1.0f, 0), Platform::S_OK);
    ASSERT_EQ(device->Present(nullptr), Platform::S_OK);
    view.paint = [this] { device->Present(nullptr); };
    ShowAndPaint();
    Gfx::Image shown;
    ASSERT_TRUE(Wx::ReadScreen(view, &shown));
    ASSERT_EQ(shown.width, kSize);
    ASSERT_EQ(shown.height, kSize);
    for (const auto& [x, y] : {std::pair{0u, 0u}, {128u, 128u}, {255u, 255u}, {255u, 0u}, {0u, 255u}}) {
        const Gfx::Rgba8 pixel = shown.At(x, y);
        EXPECT_EQ((std::array<int, 3>{pixel.r, pixel.g, pixel.b}), (std::array<int, 3>{76, 85, 118}))
            << "at (" << x << ", " << y << ")";
    }
}

// view3d_smoke: the conventions scene drawn through the kit on the view and
// read from the screen passes the headless golden's probes and matches it.
TEST_F(ViewTest, View3dSmokeTheConventionsSceneOnScreenMatchesTheHeadlessGolden) {
    Kit::Testing::DrawKitConventions();
    Gfx::Testing::DrawDeviceConventions(device);
    ASSERT_EQ(device->Present(nullptr), Platform::S_OK);
    view.paint = [this] { device->Present(nullptr); };
    ShowAndPaint();
    Gfx::Image shown;
    ASSERT_TRUE(Wx::ReadScreen(view, &shown));
    KeepScreenshot("view3d_smoke", shown);
    ASSERT_EQ(shown.width, kSize);
    ASSERT_EQ(shown.height, kSize);
    Kit::Testing::ExpectKitConventions(shown);
    Gfx::Testing::ExpectDeviceConventions(shown);
    Gfx::Image golden;
    std::string error;
    ASSERT_TRUE(Gfx::Testing::ReadPngFile(std::string(TW_GOLDEN_DIR) + "/gfx_conventions.png", &golden, &error))
        << error;
    const Gfx::Testing::GoldenComparison comparison = Gfx::Testing::CompareWithGolden(shown, golden);
    EXPECT_TRUE(comparison.Passed()) << comparison.Describe();
}

// A view that takes a new size redraws at that size, unstretched: the
// device's back buffer is resized as the kit resizes it (the same steps as
// after a device loss), the Fs drawn in pixels keep their places and sizes
// and the clear colour fills the new strip at the right.
TEST_F(ViewTest, AResizedViewRedrawsAtItsNewSizeUnstretched) {
    const auto draw = [this] {
        device->Clear(0, nullptr, Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF4C5576u, 1.0f, 0);
        Gfx::Testing::DrawDeviceConventions(device);
        device->Present(nullptr);
    };
    view.paint = draw;
    ShowAndPaint();
    view.onSize = [](int width, int height) {
        EXPECT_TRUE(Kit::D3D9::ResizeBackBuffer(width, height)) << Kit::GetLastErrorMessage();
    };
    view.MoveWindow(0, 0, 320, 200, TRUE);
    Gfx::PresentParameters present{};
    device->GetPresentParameters(&present);
    EXPECT_EQ(present.BackBufferWidth, 320u);
    EXPECT_EQ(present.BackBufferHeight, 200u);
    // The X window takes the size; then a paint draws at it.
    ASSERT_TRUE(PumpUntil([this] {
        uint32_t width = 0, height = 0;
        return Wx::ScreenSize(view, &width, &height) && width == 320 && height == 200;
    }));
    const int before = view.paints;
    view.Invalidate();
    ASSERT_TRUE(PumpUntil([this, before] { return view.paints > before; }));
    Gfx::Image shown;
    ASSERT_TRUE(Wx::ReadScreen(view, &shown));
    KeepScreenshot("view3d_resize", shown);
    ASSERT_EQ(shown.width, 320u);
    ASSERT_EQ(shown.height, 200u);
    Gfx::Testing::ExpectF(shown, 16, 16, 96, "back buffer after the resize");
    Gfx::Testing::ExpectF(shown, 144, 16, 96, "render target after the resize");
    for (const uint32_t y : {5u, 100u, 195u}) {
        for (const uint32_t x : {260u, 300u, 318u}) {
            const Gfx::Rgba8 pixel = shown.At(x, y);
            EXPECT_EQ((std::array<int, 3>{pixel.r, pixel.g, pixel.b}), (std::array<int, 3>{76, 85, 118}))
                << "the new strip at (" << x << ", " << y << ")";
        }
    }
}

// Runs one disabled test of this program in a child process, with `extra`
// added to the environment; its exit status and what it wrote (standard
// output and error).
struct SChild {
    int status = -1;
    std::string err;
};
SChild RunChildTest(const std::string& test, const std::vector<std::string>& extra = {}) {
    SChild result;
    const std::filesystem::path output = std::filesystem::path(TW_BINARY_DIR) / "test-output" / "child_tests" /
                                         (test + "." + std::to_string(getpid()));
    std::filesystem::create_directories(output.parent_path());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=" + test;
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* arguments[] = {self.data(), filter.data(), disabled.data(), nullptr};
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    for (const std::string& e : extra) environment.push_back(e);
    std::vector<char*> pointers;
    for (std::string& e : environment) pointers.push_back(e.data());
    pointers.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, arguments, pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return result;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(output);
    result.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::remove(output);
    return result;
}

// The editor's frame: the menu on a command bar in the rebar's first row,
// the main toolbar in its second, the tools toolbar upright at the left
// under the rebar (placed after the frame's own layout, so it lies over the
// view's left edge, as the system stacks it), the status bar and the view.
class CBarFrame : public CFrameWindowImpl<CBarFrame> {
public:
    static constexpr int kToolsWidth = 31;

    BEGIN_MSG_MAP(CBarFrame)
        CHAIN_MSG_MAP(CFrameWindowImpl<CBarFrame>)
    END_MSG_MAP()

    void CreateBars() {
        constexpr DWORD kStyle = ATL_SIMPLE_TOOLBAR_STYLE | CCS_NODIVIDER | CCS_NOPARENTALIGN | TBSTYLE_FLAT;
        ASSERT_NE(commandBar.Create(m_hWnd), nullptr);
        commandBar.AttachMenu(GetMenu());
        SetMenu(nullptr);
        mainBar = CreateSimpleToolBarCtrl(m_hWnd, 128, FALSE, kStyle);
        toolsBar = CreateSimpleToolBarCtrl(m_hWnd, 343, FALSE, kStyle | CCS_VERT | TBSTYLE_WRAPABLE);
        ASSERT_NE(mainBar, nullptr);
        ASSERT_NE(toolsBar, nullptr);
        Images(mainBar, mainImages, 190);
        Images(toolsBar, toolImages, 330);
        ASSERT_TRUE(CreateSimpleReBar(ATL_SIMPLE_REBAR_NOBORDER_STYLE));
        AddSimpleReBarBand(commandBar);
        AddSimpleReBarBand(mainBar, nullptr, TRUE);
        ASSERT_TRUE(CreateSimpleStatusBar());
    }

    void UpdateLayout(BOOL resizeBars = TRUE) {
        CFrameWindowImpl<CBarFrame>::UpdateLayout(resizeBars);
        if (toolsBar == nullptr) return;
        RECT client{}, rebar{}, status{};
        GetClientRect(&client);
        ::Platform::Win::GetWindowRect(m_hWndToolBar, &rebar);
        ::Platform::Win::GetWindowRect(m_hWndStatusBar, &status);
        const int top = rebar.bottom - rebar.top;
        ::Platform::Win::SetWindowPos(toolsBar, nullptr, 0, top, kToolsWidth,
                                      client.bottom - top - (status.bottom - status.top), SWP_SHOWWINDOW);
    }

    CCommandBarCtrl commandBar;
    HWND mainBar = nullptr;
    HWND toolsBar = nullptr;
    CImageList mainImages;
    CImageList toolImages;

private:
    static void Images(HWND bar, CImageList& images, int bitmapId) {
        const HBITMAP bitmap = LoadBitmap(bitmapId);
        ASSERT_NE(bitmap, nullptr) << bitmapId;
        SIZE size{};
        GetBitmapSize(bitmap, &size);
        images.Create(24, size.cy, ILC_COLOR24 | ILC_MASK, size.cx / 24, 0);
        images.Add(bitmap, RGB(255, 0, 255));
        DeleteObject(bitmap);
        CToolBarCtrl(bar).SetImageList(images);
        CToolBarCtrl(bar).SetButtonSize(24, static_cast<int>(size.cy));
    }
};

wxRect ScreenRect(wxWindow* widget) { return wxRect(widget->GetScreenPosition(), widget->GetSize()); }

// The toolbars of the editor's frame show as native toolbars with a tool
// and its picture for each button, drawn on the screen, and the 3D view's
// canvas leaves room for the rebar and the upright tools toolbar that lie
// over its edges; the view's client keeps its size (the hidden strip is the
// part a toolbar covers).
TEST(WxFrameBars, ToolbarsShowTheirButtonsAndTheViewsCanvasLeavesRoomForThem) {
    CBarFrame frame;
    const RECT place{0, 0, 640, 480};
    ASSERT_NE(frame.CreateEx(nullptr, &place, WS_OVERLAPPEDWINDOW), nullptr);
    frame.CreateBars();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    CView view;
    RECT client{};
    frame.GetClientRect(&client);
    ASSERT_NE(view.Create(frame, client, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_CLIENTEDGE),
              nullptr);
    frame.m_hWndClient = view;
    frame.UpdateLayout();

    Gfx::IDevice* device = nullptr;
    StartEngineOn(view, device);
    ASSERT_NE(device, nullptr);
    // A colour no toolbar picture has.
    view.paint = [device] {
        device->Clear(0, nullptr, Gfx::CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
        device->Present(nullptr);
    };
    const int before = view.paints;
    frame.ShowWindow(SW_SHOW);
    view.Invalidate();
    ASSERT_TRUE(PumpUntil([&] {
        uint32_t width = 0, height = 0;
        return view.paints > before && Wx::ScreenSize(view, &width, &height);
    }));
    // Let GTK draw the bars.
    for (int i = 0; i < 20; ++i) {
        wxTheApp->Yield(true);
        PumpUntil([] { return true; });
    }

    RECT viewClient{};
    view.GetClientRect(&viewClient);
    uint32_t drawnWidth = 0, drawnHeight = 0;
    ASSERT_TRUE(Wx::ScreenSize(view, &drawnWidth, &drawnHeight));
    EXPECT_EQ(drawnWidth, static_cast<uint32_t>(viewClient.right)) << "the view's canvas keeps the client's size";
    EXPECT_EQ(drawnHeight, static_cast<uint32_t>(viewClient.bottom));

    wxWindow* viewWidget = Wx::MirrorWidget(view);
    ASSERT_NE(viewWidget, nullptr);
    for (HWND bar : {frame.toolsBar, frame.m_hWndToolBar, frame.mainBar}) {
        wxWindow* widget = Wx::MirrorWidget(bar);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->IsShownOnScreen()) << GetClassName(bar);
        EXPECT_FALSE(ScreenRect(widget).Intersects(ScreenRect(viewWidget)))
            << GetClassName(bar) << " at " << ScreenRect(widget).x << "," << ScreenRect(widget).y << " "
            << ScreenRect(widget).width << "x" << ScreenRect(widget).height << "; view at "
            << ScreenRect(viewWidget).x << "," << ScreenRect(viewWidget).y << " " << ScreenRect(viewWidget).width
            << "x" << ScreenRect(viewWidget).height;
    }

    // A box on the main toolbar (the editor's player box) shows over the
    // toolbar where the model puts it, not hidden behind its tools.
    CComboBox box;
    ASSERT_NE(box.Create(frame.mainBar, RECT{200, 2, 280, 100}, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 7),
              nullptr);
    box.AddString(u"Player 1");
    box.SetCurSel(0);
    wxWindow* boxWidget = Wx::MirrorWidget(box);
    ASSERT_NE(boxWidget, nullptr);
    ASSERT_TRUE(PumpUntil([boxWidget] { return boxWidget->IsShownOnScreen(); }, 2000)) << "the box is not shown";
    RECT boxRect{};
    box.GetWindowRect(&boxRect);
    // (The toolbar's widget sits in its band's frame, a few pixels off.)
    EXPECT_NEAR(ScreenRect(boxWidget).GetPosition().x, boxRect.left, 6);
    EXPECT_NEAR(ScreenRect(boxWidget).GetPosition().y, boxRect.top, 6);
    EXPECT_TRUE(ScreenRect(Wx::MirrorWidget(frame.mainBar)).Contains(ScreenRect(boxWidget).GetPosition()));

    for (const auto& [bar, resource] : {std::pair{frame.mainBar, 128}, {frame.toolsBar, 343}}) {
        auto* toolBar = dynamic_cast<wxToolBar*>(Wx::MirrorWidget(bar));
        ASSERT_NE(toolBar, nullptr) << resource;
        const Resources::SToolbar* buttons = Resources::FindToolbar(static_cast<uint32_t>(resource));
        ASSERT_NE(buttons, nullptr);
        size_t commands = 0;
        for (uint16_t command : buttons->commands) {
            if (command == 0) continue;
            ++commands;
            const wxToolBarToolBase* tool = toolBar->FindById(command);
            ASSERT_NE(tool, nullptr) << resource << ": " << command;
            EXPECT_TRUE(tool->GetNormalBitmap().IsOk()) << resource << ": " << command;
        }
        EXPECT_EQ(static_cast<size_t>(toolBar->GetToolsCount()), buttons->commands.size());
        EXPECT_GT(commands, 0u);
        // Drawn: the bar on the screen shows more than its background.
        Gfx::Image shown;
        ASSERT_TRUE(Wx::ReadShownArea(bar, &shown)) << resource;
        std::set<std::array<int, 3>> colours;
        bool canvasShows = false;
        for (uint32_t y = 0; y < shown.height; ++y) {
            for (uint32_t x = 0; x < shown.width; ++x) {
                const Gfx::Rgba8 pixel = shown.At(x, y);
                colours.insert({pixel.r, pixel.g, pixel.b});
                canvasShows = canvasShows || (pixel.r == 0 && pixel.g == 255 && pixel.b == 0);
            }
        }
        KeepScreenshot(resource == 128 ? "toolbar_main" : "toolbar_tools", shown);
        EXPECT_GT(colours.size(), 16u) << resource << ": the buttons' pictures are not drawn";
        EXPECT_FALSE(canvasShows) << resource << ": the view's canvas covers the toolbar";
        // A plain button checked shows pressed, and unchecked again.
        const uint16_t first = buttons->commands.front();
        for (const BOOL checked : {TRUE, FALSE}) {
            CToolBarCtrl(bar).CheckButton(first, checked);
            const wxToolBarToolBase* tool = toolBar->FindById(first);
            ASSERT_NE(tool, nullptr);
            EXPECT_TRUE(tool->CanBeToggled()) << resource;
            EXPECT_EQ(tool->IsToggled(), checked != FALSE) << resource;
        }
    }
    frame.DestroyWindow();
    Kit::Testing::ShutKitDown();
}

// Run only as the child of the test below: a widget of ours that nobody
// destroys.
TEST(WxLeakProbe, DISABLED_LeaksAViewOfOurs) {
    auto* leaked = new CView;
    leaked->paints = 1;
    leaked = nullptr;
}

// The suppressions name third-party modules only: a leak of ours is still
// reported with them in place.
TEST(WxLeakProbe, ALeakOfOursIsStillReportedUnderTheSuppressions) {
    const char* options = std::getenv("LSAN_OPTIONS");
    ASSERT_TRUE(options != nullptr && std::string(options).find("suppressions=") != std::string::npos)
        << "the display tests run with the leak suppressions (LSAN_OPTIONS) set by CTest";
    const SChild run = RunChildTest("WxLeakProbe.DISABLED_LeaksAViewOfOurs");
    EXPECT_NE(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("LeakSanitizer: detected memory leaks"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("DISABLED_LeaksAViewOfOurs"), std::string::npos) << run.err;
}

// Run only as the child of the test below, under GDK_SCALE=2.
TEST_F(ViewTest, DISABLED_ScaledViewDrawsInPhysicalPixels) {
    ASSERT_EQ(Wx::MirrorWidget(view)->GetContentScaleFactor(), 2.0);
    Gfx::PresentParameters present{};
    device->GetPresentParameters(&present);
    EXPECT_EQ(present.BackBufferWidth, 2 * kSize);
    EXPECT_EQ(present.BackBufferHeight, 2 * kSize);
    view.paint = [this] {
        device->Clear(0, nullptr, Gfx::CLEAR_TARGET, 0xFF4C5576u, 1.0f, 0);
        device->Present(nullptr);
    };
    ShowAndPaint();
    Gfx::Image shown;
    ASSERT_TRUE(Wx::ReadScreen(view, &shown));
    ASSERT_EQ(shown.width, 2 * kSize);
    ASSERT_EQ(shown.height, 2 * kSize);
    for (const auto& [x, y] : {std::pair{0u, 0u}, {511u, 511u}, {511u, 0u}, {0u, 511u}, {256u, 256u}}) {
        const Gfx::Rgba8 pixel = shown.At(x, y);
        EXPECT_EQ((std::array<int, 3>{pixel.r, pixel.g, pixel.b}), (std::array<int, 3>{76, 85, 118}))
            << "at (" << x << ", " << y << ")";
    }
}

// On a display scaled by 2 (GTK honours GDK_SCALE on X11) the view's GL
// context answers physical pixels, and the picture fills the window.
TEST(WxScaled, TheViewsContextAnswersPhysicalPixelsUnderGdkScale) {
    const SChild run = RunChildTest("ViewTest.DISABLED_ScaledViewDrawsInPhysicalPixels", {"GDK_SCALE=2"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("[  PASSED  ] 1 test"), std::string::npos) << run.err;
}

}  // namespace

#include "Platform/Win/System/Clipboard.h"
#include "Platform/Win/System/Record.h"
#include "Platform/Win/Ui/Cursor.h"

namespace {

using namespace Platform::Win;

// A failed wx assertion is a misuse report, never a dialog.
TEST(WxBackendMisuse, AFailedWxAssertionIsReportedAsMisuse) {
    const size_t before = GetRecord().errors.size();
    ::testing::internal::CaptureStderr();
    wxFAIL_MSG("a probe of the assertion handler");
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(GetRecord().errors.size(), before + 1);
    EXPECT_EQ(GetRecord().errors.back().code, "win.wx.assert");
    EXPECT_NE(GetRecord().errors.back().text.find("a probe of the assertion handler"), std::string::npos);
    EXPECT_NE(said.find("win.wx.assert"), std::string::npos);
}

// The system's clipboard outside scripted tests: text goes through as
// UTF-16, characters outside the basic plane and long texts included.
TEST(WxBackendSystem, TheClipboardCarriesTextThroughTheSystem) {
    unsetenv("TW_TEST_UI");
    const std::u16string text = u"Stra\u00dfe \U0001F600 " + std::u16string(100000, u'x');
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(SetClipboardText(text));
    std::u16string read;
    ASSERT_TRUE(GetClipboardText(read));
    CloseClipboard();
    EXPECT_EQ(read.size(), text.size());
    EXPECT_TRUE(read == text);
}

// The pointer goes where the program puts it.
TEST(WxBackendSystem, SetCursorPosWarpsThePointer) {
    ASSERT_TRUE(SetCursorPos(321, 123));
    EXPECT_EQ(wxGetMousePosition(), wxPoint(321, 123));
    ASSERT_TRUE(SetCursorPos(40, 50));
    EXPECT_EQ(wxGetMousePosition(), wxPoint(40, 50));
    SetCursor(LoadCursor(IDC_WAIT));
    SetCursor(LoadCursor(IDC_ARROW));
}

}  // namespace

#include "Platform/Win/Ui/MessageBox.h"

namespace {

using namespace Platform::Win;

// A message box outside scripted tests is a dialog of our own with exactly
// the buttons of its type, answered with their codes; its close box answers
// Cancel (or OK for an OK-only box).
TEST(WxMessageBoxes, ExactButtonsAnswerTheirCodes) {
    unsetenv("TW_TEST_UI");
    CFrame frame;
    ASSERT_NE(frame.Create(nullptr, RECT{0, 0, 300, 200}, u"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE), nullptr);
    struct SCase {
        UINT type;
        std::vector<std::string> labels;
        int press;  // the button pressed; -1 closes the box
        int answer;
    };
    const SCase cases[] = {
        {MB_OK, {"OK"}, 0, IDOK},
        {MB_OK, {"OK"}, -1, IDOK},
        {MB_OKCANCEL, {"OK", "Cancel"}, 1, IDCANCEL},
        {MB_OKCANCEL, {"OK", "Cancel"}, -1, IDCANCEL},
        {MB_ABORTRETRYIGNORE, {"Abort", "Retry", "Ignore"}, 2, IDIGNORE},
        {MB_YESNOCANCEL | MB_ICONQUESTION, {"Yes", "No", "Cancel"}, 1, IDNO},
        {MB_YESNO, {"Yes", "No"}, 0, IDYES},
        {MB_RETRYCANCEL, {"Retry", "Cancel"}, 0, IDRETRY},
    };
    for (const SCase& c : cases) {
        std::vector<std::string> shown;
        bool ownerDisabled = false;
        wxTheApp->CallAfter([&] {
            // The box on the screen (boxes closed before wait for wx's idle
            // time to be deleted).
            wxWindow* box = nullptr;
            for (wxWindow* top : wxTopLevelWindows) {
                if (top->GetName() == "tw-message-box" && top->IsShown()) box = top;
            }
            ASSERT_NE(box, nullptr);
            ownerDisabled = !Wx::MirrorWidget(frame)->IsEnabled();
            std::vector<wxButton*> buttons;
            for (wxWindow* child : box->GetChildren()) {
                if (auto* button = dynamic_cast<wxButton*>(child)) {
                    buttons.push_back(button);
                    shown.push_back(std::string(wxStripMenuCodes(button->GetLabel()).utf8_str()));
                }
            }
            if (c.press < 0) {
                box->Close();
                return;
            }
            ASSERT_FALSE(buttons.empty());
            // A missing button fails below; the first one still ends the box.
            wxButton* button = buttons[std::min(static_cast<size_t>(c.press), buttons.size() - 1)];
            wxCommandEvent pressed(wxEVT_BUTTON, button->GetId());
            pressed.SetEventObject(button);
            button->GetEventHandler()->ProcessEvent(pressed);
        });
        EXPECT_EQ(MessageBox(frame, u"Save the map?", u"Map Editor", c.type), c.answer) << "type " << c.type;
        EXPECT_EQ(shown, c.labels) << "type " << c.type;
        EXPECT_TRUE(ownerDisabled);
        EXPECT_TRUE(Wx::MirrorWidget(frame)->IsEnabled());
    }
    frame.DestroyWindow();
}

}  // namespace
