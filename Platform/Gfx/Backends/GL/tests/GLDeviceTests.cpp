// The GL device's creation, its profile and what a first draw gives.

#include <gtest/gtest.h>

#include "Platform/Common/FailPoints.h"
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
