// The kit's engine started on a window: the GL device draws through the
// window's own context, found by the window; it outlives the window; and it
// never trusts a cached current context another may have replaced.

#include <gtest/gtest.h>

#include <memory>

#include "Platform/Gfx/Backends/GL/tests/GLTestSupport.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/Testing/KitTest.h"

namespace Platform::Gfx::GL {
namespace {

using Testing::TestWindow;
using namespace Platform::Kit;

NativeWindow ViewWindow() {
    static int view = 0;
    return reinterpret_cast<NativeWindow>(&view);
}

struct SStartCase {
    const char* name;
    BackendKind kind;
    bool onWindow;
    bool provider;
    bool starts;
};

void PrintTo(const SStartCase& c, std::ostream* out) { *out << c.name; }

class WindowedStart : public ::testing::TestWithParam<SStartCase> {
protected:
    void SetUp() override { Kit::Testing::ShutKitDown(); }
    void TearDown() override {
        Kit::Testing::ShutKitDown();
        RegisterContextProvider(ViewWindow(), nullptr);
    }
};

TEST_P(WindowedStart, DrawsThroughTheWindowsContextOrFailsNamingIt) {
    const SStartCase& c = GetParam();
    std::shared_ptr<TestWindow> window;
    if (c.provider) {
        window = std::make_shared<TestWindow>();
        RegisterContextProvider(ViewWindow(), window);
    }
    const std::optional<Platform::Profile> golden = MakeProfile("golden");
    Engine::SetDeviceBackend(c.kind, &*golden);
    EngineOpenParams open;
    open.displayID = c.onWindow ? ViewWindow() : nullptr;
    ASSERT_TRUE(Engine::Init(nullptr, 0, 16u << 20));
    ASSERT_TRUE(Engine::Open(&open));
    const bool started = Engine::Start();
    ASSERT_EQ(started, c.starts) << GetLastErrorMessage();
    if (!started) {
        EXPECT_EQ(Engine::GetDevice(), nullptr);
        EXPECT_NE(GetLastErrorMessage().find("no GL context"), std::string::npos) << GetLastErrorMessage();
        return;
    }
    IDevice* device = Engine::GetDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(Recording::Device::From(device) != nullptr, c.kind == BackendKind::Recording);
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF4C5576u, 1.0f, 0);
    ASSERT_EQ(device->Present(nullptr), S_OK);
    if (window != nullptr && c.kind == BackendKind::GL) {
        // What the window shows is the device's picture.
        EXPECT_EQ(window->swaps, 1);
        EXPECT_PIXEL(window->Shown(), 12, 8, Testing::Rgb(76, 85, 118));
    } else if (c.kind == BackendKind::GL) {
        EXPECT_PIXEL(Testing::ReadBack(device), 1, 1, Testing::Rgb(76, 85, 118));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowedStart,
    ::testing::Values(SStartCase{"GlOnAWindowWithoutContext", BackendKind::GL, true, false, false},
                      SStartCase{"GlOnAWindowWithItsContext", BackendKind::GL, true, true, true},
                      SStartCase{"RecordingOnAWindowNeedsNoContext", BackendKind::Recording, true, false, true},
                      SStartCase{"GlWithoutAWindowIsHeadless", BackendKind::GL, false, false, true}),
    [](const ::testing::TestParamInfo<SStartCase>& info) { return std::string(info.param.name); });

// The frame, and with it the view, goes before the document stops the
// engine: the device still releases what it made on a live context, and
// the provider goes last.
TEST(WindowedStartLife, TheDeviceSurvivesItsWindowAndReleasesTheContextLast) {
    Kit::Testing::ShutKitDown();
    auto window = std::make_shared<TestWindow>();
    const std::weak_ptr<TestWindow> watch = window;
    RegisterContextProvider(ViewWindow(), window);
    const std::optional<Platform::Profile> golden = MakeProfile("golden");
    Engine::SetDeviceBackend(BackendKind::GL, &*golden);
    EngineOpenParams open;
    open.displayID = ViewWindow();
    ASSERT_TRUE(Engine::Init(nullptr, 0, 16u << 20) && Engine::Open(&open) && Engine::Start()) << GetLastErrorMessage();
    IDevice* device = Engine::GetDevice();
    ComPtr<ITexture> texture = Testing::MakeTexture(device, 4, 4, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    ASSERT_TRUE(texture);

    // The window goes.
    RegisterContextProvider(ViewWindow(), nullptr);
    window->Lose();
    window.reset();
    EXPECT_FALSE(watch.expired());
    // Presenting to no window shows nothing and fails nothing.
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    EXPECT_EQ(device->Present(nullptr), S_OK);
    texture = nullptr;
    ASSERT_TRUE(Engine::Stop());
    EXPECT_TRUE(watch.expired());
    Kit::Testing::ShutKitDown();
}

// A toolkit's paint or size handler may make its own context current; the
// device's next draw still lands in the device's picture.
TEST(WindowedStartLife, AContextMadeCurrentBehindTheDevicesBackDoesNotTakeItsDrawing) {
    ComPtr<IDevice> device = Testing::MakeGLDevice(8, 8);
    ASSERT_TRUE(device);
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
    std::string error;
    std::unique_ptr<EglContext> other = EglContext::Create(&error);
    ASSERT_TRUE(other) << error;
    ASSERT_TRUE(other->MakeCurrent());
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF4C5576u, 1.0f, 0);
    EXPECT_PIXEL(Testing::ReadBack(device.Get()), 4, 4, Testing::Rgb(76, 85, 118));
}

}  // namespace
}  // namespace Platform::Gfx::GL

namespace Platform::Gfx::GL {
namespace {

// Taking and dropping the surface of a default-pool texture leaves the
// count of live default-pool objects as it was: a reset (a window's new
// size) is refused while the texture lives and allowed once it is gone.
TEST(WindowedStartLife, ResetCountsTheLevelsOfDefaultPoolTexturesOnce) {
    ComPtr<IDevice> device = Testing::MakeGLDevice(8, 8);
    ASSERT_TRUE(device);
    ComPtr<ITexture> target;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT,
                                    target.ReleaseAndGetAddressOf()),
              S_OK);
    for (int i = 0; i < 3; ++i) {
        ComPtr<ISurface> level;
        ASSERT_EQ(target->GetSurfaceLevel(0, level.ReleaseAndGetAddressOf()), S_OK);
    }
    PresentParameters present{};
    device->GetPresentParameters(&present);
    present.BackBufferWidth = 12;
    EXPECT_EQ(device->Reset(&present), ERR_INVALIDCALL);
    target = nullptr;
    EXPECT_EQ(device->Reset(&present), S_OK);
    device->GetPresentParameters(&present);
    EXPECT_EQ(present.BackBufferWidth, 12u);
}

}  // namespace
}  // namespace Platform::Gfx::GL
