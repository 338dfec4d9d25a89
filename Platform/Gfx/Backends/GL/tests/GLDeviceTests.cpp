// The GL device's creation, its profile and what a first draw gives.

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include "Platform/Common/FailPoints.h"
#include "Platform/Common/Violations.h"
#include "Platform/Gfx/Backends/GL/EglContext.h"
#include "Platform/Gfx/Backends/GL/GLObjects.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Gfx/Backends/GL/tests/GLTestSupport.h"

namespace Platform::Gfx::GL {
namespace {

using namespace Testing;

TEST(GLDeviceCreation, HeadlessCoreContextWithProfileFromTheContext) {
    ComPtr<IDevice> device = MakeGLDevice(64, 32, "default");
    ASSERT_TRUE(device);
    Device* gl = Device::From(device.Get());
    ASSERT_NE(gl, nullptr);
    AdapterIdentifier id{};
    ASSERT_EQ(device->GetAdapterIdentifier(&id), S_OK);
    EXPECT_NE(std::string(id.Description).find("llvmpipe"), std::string::npos) << id.Description;
    EXPECT_EQ(gl->GetProfile().GetText("kit.SubSystems"), id.Description);
    Caps caps{};
    ASSERT_EQ(device->GetDeviceCaps(&caps), S_OK);
    EXPECT_GE(caps.MaxTextureWidth, 4096u);
    PresentParameters present{};
    device->GetPresentParameters(&present);
    EXPECT_EQ(present.BackBufferWidth, 64u);
    EXPECT_EQ(present.BackBufferHeight, 32u);
}

TEST(GLDeviceCreation, FirstClearReadsBack) {
    ComPtr<IDevice> device = MakeGLDevice(16, 8);
    ASSERT_TRUE(device);
    ASSERT_EQ(device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF336699u, 1.0f, 0), S_OK);
    const Image image = ReadBack(device.Get());
    ASSERT_EQ(image.width, 16u);
    EXPECT_PIXEL(image, 0, 0, Rgb(0x33, 0x66, 0x99));
    EXPECT_PIXEL(image, 15, 7, Rgb(0x33, 0x66, 0x99));
}

// The device's own depth buffer takes its memory when a draw or clear first
// uses it (cameras bring depth buffers of their own); then it holds depth.
TEST(GLDeviceCreation, TheDepthBufferGetsItsStorageWhenFirstUsed) {
    ComPtr<IDevice> device = MakeGLDevice(64, 32);
    ASSERT_TRUE(device);
    ComPtr<ISurface> depth;
    ASSERT_EQ(device->GetDepthStencilSurface(depth.ReleaseAndGetAddressOf()), S_OK);
    auto* surface = static_cast<GLSurface*>(depth.Get());
    const auto storedWidth = [surface] {
        GLint width = -1;
        glBindRenderbuffer(GL_RENDERBUFFER, surface->RenderbufferName());
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        return width;
    };
    ASSERT_NE(surface->RenderbufferName(), 0u);
    EXPECT_EQ(storedWidth(), 0);
    SurfaceDesc desc{};
    ASSERT_EQ(depth->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Width, 64u);
    EXPECT_EQ(desc.Format, FMT_D24S8);
    ASSERT_EQ(device->Clear(0, nullptr, CLEAR_ZBUFFER | CLEAR_STENCIL, 0, 0.25f, 0), S_OK);
    EXPECT_EQ(storedWidth(), 64);
    std::vector<float> values;
    ASSERT_EQ(Device::From(device.Get())->ReadDepth(depth.Get(), &values), S_OK);
    ASSERT_EQ(values.size(), 64u * 32u);
    EXPECT_NEAR(values[31 * 64 + 63], 0.25f, 0.001f);
}

}  // namespace
}  // namespace Platform::Gfx::GL

namespace Platform::Gfx::GL {
namespace {

TEST(GLDeviceCreation, MissingRequirementsAreNamed) {
    EXPECT_EQ(MissingRequirements({45, true, true}), "");
    EXPECT_EQ(MissingRequirements({33, true, true}), "");
    EXPECT_EQ(MissingRequirements({32, true, true}), "OpenGL 3.3 (the context offers 3.2)");
    EXPECT_EQ(MissingRequirements({33, false, true}), "a core profile context");
    EXPECT_EQ(MissingRequirements({33, true, false}), "clip control (OpenGL 4.5 or GL_ARB_clip_control)");
    EXPECT_EQ(MissingRequirements({21, false, false}),
              "OpenGL 3.3 (the context offers 2.1), a core profile context, clip control (OpenGL 4.5 or "
              "GL_ARB_clip_control)");
}

// Creation fails with a message naming what is missing, never with a
// device that half works.
TEST(GLDeviceCreation, FailsWithAMessageNamingWhatIsMissing) {
    struct Case {
        const char* failPoint;
        const char* named;
    };
    const Case cases[] = {{"gfx.gl.egl.display", "EGL: no display"},
                          {"gfx.gl.egl.context", "no OpenGL 3.3 core context"},
                          {"gfx.gl.version", "missing: OpenGL 3.3 (the context offers 3.0)"},
                          {"gfx.gl.clipcontrol", "missing: clip control"}};
    for (const Case& c : cases) {
        FailPoints::Scoped armed(c.failPoint);
        DeviceParams params;
        params.kind = BackendKind::GL;
        ComPtr<IDevice> device;
        EXPECT_EQ(CreateDevice(params, device.ReleaseAndGetAddressOf()), ERR_NOTAVAILABLE) << c.failPoint;
        EXPECT_FALSE(device);
        EXPECT_NE(LastCreateError().find(c.named), std::string::npos) << LastCreateError();
    }
    // Afterwards a device is made again.
    ComPtr<IDevice> device = MakeGLDevice(8, 8);
    EXPECT_TRUE(device);
    EXPECT_EQ(LastCreateError(), "");
}

}  // namespace
}  // namespace Platform::Gfx::GL

namespace Platform::Gfx::GL {
namespace {

// A GL error is reported as a violation (which fails the running test when
// nothing expects it), naming the call after which it was found.
TEST(GLDeviceErrors, AGlErrorIsAViolationOfTheRunningTest) {
    ComPtr<IDevice> device = MakeGLDevice(8, 8);
    ASSERT_TRUE(device);
    Platform::ExpectViolations expected("gl.error");
    glEnable(0x7FFF);  // not a capability: GL_INVALID_ENUM
    device->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
    ASSERT_EQ(expected.Count(), 1u);
    EXPECT_NE(expected.Seen()[0].text.find("0x0500 after Clear"), std::string::npos) << expected.Seen()[0].text;
}

}  // namespace
}  // namespace Platform::Gfx::GL

namespace Platform::Gfx::GL {
namespace {

// The kit names its sub-system by the GL renderer when it is handed the
// context's profile before the device exists.
TEST(GLDeviceCreation, TheKitsSubSystemIsTheGlRenderer) {
    Platform::Profile profile;
    ASSERT_TRUE(ContextProfile(nullptr, &profile)) << LastCreateError();
    const std::string renderer = profile.GetText(ProfileKey::AdapterDescription);
    EXPECT_NE(renderer.find("llvmpipe"), std::string::npos) << renderer;
    Kit::Engine::SetDeviceBackend(BackendKind::GL, &profile);
    Kit::EngineOpenParams open;
    open.width = open.height = 16;
    ASSERT_TRUE(Kit::Engine::Init(nullptr, 0, 16u << 20) && Kit::Engine::Open(&open));
    ASSERT_EQ(Kit::Engine::GetNumSubSystems(), 1);
    Kit::SubSystemInfo info{};
    ASSERT_TRUE(Kit::Engine::GetSubSystemInfo(&info, 0));
    EXPECT_EQ(std::string(info.name), renderer.substr(0, sizeof(info.name) - 1));
    ASSERT_TRUE(Kit::Engine::Start());
    AdapterIdentifier id{};
    Kit::Engine::GetDevice()->GetAdapterIdentifier(&id);
    EXPECT_EQ(std::string(id.Description), renderer);
    Kit::Engine::Stop();
    Kit::Engine::Close();
    Kit::Engine::Term();
}

}  // namespace
}  // namespace Platform::Gfx::GL

namespace Platform::Gfx::GL {
namespace {

using Testing::TestWindow;

// The back buffer takes the window's size; Present blits it to the window's
// framebuffer turned the window's way up and swaps.
TEST(GLDeviceWindowed, PresentShowsTheBackBufferTopRowAtTheTopOfTheWindow) {
    TestWindow window;
    DeviceParams params;
    params.kind = BackendKind::GL;
    params.context = &window;
    params.window = reinterpret_cast<NativeWindow>(&window);
    ComPtr<IDevice> device;
    ASSERT_EQ(CreateDevice(params, device.ReleaseAndGetAddressOf()), S_OK) << LastCreateError();
    PresentParameters present{};
    device->GetPresentParameters(&present);
    EXPECT_EQ(present.BackBufferWidth, 24u);
    EXPECT_EQ(present.BackBufferHeight, 16u);
    device->SetRenderState(RS_LIGHTING, 0);
    device->SetRenderState(RS_ZENABLE, ZB_FALSE);
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    device->BeginScene();
    DrawT(device.Get(), Rectangle(0, 0, 24, 4, 0xFFFF0000u));
    device->EndScene();
    ASSERT_EQ(device->Present(nullptr), S_OK);
    EXPECT_EQ(window.swaps, 1);
    const Image shown = window.Shown();
    EXPECT_PIXEL(shown, 10, 1, Rgb(255, 0, 0));
    EXPECT_PIXEL(shown, 10, 14, Rgb(0, 0, 255));
}

}  // namespace
}  // namespace Platform::Gfx::GL
