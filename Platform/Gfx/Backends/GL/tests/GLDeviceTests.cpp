// The GL device's creation, its profile and what a first draw gives.

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include "Platform/Common/FailPoints.h"
#include "Platform/Common/Violations.h"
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
