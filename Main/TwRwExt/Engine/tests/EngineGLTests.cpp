// The engine started headless on the GL device (EGL, llvmpipe on a machine
// without a graphics card).  Nothing is drawn yet: the start, the probes and
// the shutdown are what is checked.  Without an EGL display the test skips.

#include <string>

#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "TwRwExt/Engine/tests/EngineTestSupport.h"

namespace {

using namespace TwRwTest;
namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;

TEST_F(CEngineTest, StartsHeadlessOnTheGLDeviceAndShutsDownCleanly) {
    const Platform::Profile golden = *Gfx::MakeProfile("golden");
    Platform::Profile profile;
    if (!Gfx::GL::ContextProfile(&golden, &profile)) {
        GTEST_SKIP() << "no EGL display to start on: " << Gfx::GL::LastCreateError();
    }
    const std::string renderer = profile.GetText(Gfx::ProfileKey::AdapterDescription);
    Kit::Engine::SetDeviceBackend(Gfx::BackendKind::GL, &profile);
    m_Options.Display.Width = 64;
    m_Options.Display.Height = 64;
    m_Options.Display.GammaEnabled = 1;
    TwRw::CEngine* engine = TwRw::CreateEngine(&m_Options);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->m_State, TwRw::EngineStarted);
    ASSERT_NE(Gfx::GL::Device::From(Kit::Engine::GetDevice()), nullptr);
    Kit::SubSystemInfo info{};
    ASSERT_TRUE(Kit::Engine::GetSubSystemInfo(&info, Kit::Engine::GetCurrentSubSystem()));
    EXPECT_EQ(std::string(info.name), renderer.substr(0, sizeof(info.name) - 1));
    // The golden profile's memory: 128 MB local, 256 MB for textures.
    EXPECT_EQ(engine->m_LocalVideoMemory, 128 << 20);
    EXPECT_EQ(engine->m_AgpMemory, 32 << 20);
    EXPECT_EQ(engine->m_UsableVideoMemory, 160 << 20);
    EXPECT_NE(Log().find("Detected 128 MB available video memory and 32 MB AGP memory (using 160 MB).\n"),
              std::string::npos)
        << Log();
    EXPECT_NE(Log().find("1 graphic card(s) detected.\n"), std::string::npos);
    int32_t width = 0, height = 0, depth = 0;
    engine->GetScreenSize(&width, &height, &depth);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 64);
    engine->Release();
    EXPECT_EQ(TwRw::GetEngine(), nullptr);
    EXPECT_EQ(Kit::Engine::GetState(), Kit::EngineState::Closed);
}

}  // namespace
