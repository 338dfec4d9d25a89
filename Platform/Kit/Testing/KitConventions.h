#pragma once
// The conventions scene's kit half for tests (header only, for test
// programs): the kit's two camera conventions drawn with its immediate mode
// on the started engine's device, and their probes on a 256 x 256 picture.

#include <gtest/gtest.h>

#include "Platform/Gfx/Testing/DeviceDrawing.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Im3D/Im3D.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"

namespace Platform::Kit::Testing {

// The kit's two camera conventions, drawn with the kit's immediate mode
// through its cameras on the GL device:
// - a kit camera 100 units above (-50, 50) looking down with north (+y) up
//   and a view window of 1: world point (x, y, 0) lands at pixel
//   (192 + 1.28 x, 192 - 1.28 y); a white square at the origin, a red one
//   to the east (+x) and a green one to the north (+y);
// - the GUI camera (frame scaled by (-1, -1, 1) and moved to (w/2, h/2),
//   parallel, view window (w/2, h/2)): a yellow quad from GUI pixel (0, 0)
//   to (12, 12) lands in the top-left corner.
inline void KitSquare(float x0, float y0, float x1, float y1, float z, uint32_t argb) {
    Kit::Im3DVertex v[4] = {{{x0, y0, z}, {0, 0, 1}, argb, 0, 0},
                            {{x1, y0, z}, {0, 0, 1}, argb, 1, 0},
                            {{x0, y1, z}, {0, 0, 1}, argb, 0, 1},
                            {{x1, y1, z}, {0, 0, 1}, argb, 1, 1}};
    const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    ASSERT_NE(Kit::Im3D::Transform(v, 4, nullptr, Kit::IM3D_VERTEXRGBA | Kit::IM3D_NOLIGHT), nullptr);
    EXPECT_TRUE(Kit::Im3D::RenderIndexedPrimitive(Kit::PRIM_TRILIST, indices, 6));
    Kit::Im3D::End();
}

inline void DrawKitConventions() {
    using namespace Platform::Kit;
    Frame* frame = Frame::Create();
    Raster* raster = Raster::Create(256, 256, 32, RASTER_CAMERA);
    Raster* zraster = Raster::Create(256, 256, 24, RASTER_ZBUFFER);
    Camera* camera = Camera::Create();
    camera->SetFrame(frame)->SetRaster(raster)->SetZRaster(zraster);
    Kit::Matrix* m = frame->GetMatrix();
    m->at = {0, 0, -1};
    m->up = {0, 1, 0};
    m->right = {-1, 0, 0};  // up x at: the screen's left
    m->pos = {-50, 50, 100};
    frame->UpdateObjects();
    camera->SetNearClipPlane(1)->SetFarClipPlane(1000)->SetViewWindow({1, 1});
    const RGBA grey{0x40, 0x40, 0x40, 0xFF};
    camera->Clear(&grey, CAMERA_CLEAR_IMAGE | CAMERA_CLEAR_Z);
    ASSERT_NE(camera->BeginUpdate(), nullptr) << GetLastErrorMessage();
    D3D9::SetRenderState(Gfx::RS_CULLMODE, Gfx::CULL_NONE);
    D3D9::SetRenderState(Gfx::RS_LIGHTING, 0);
    KitSquare(-3, -3, 3, 3, 0, 0xFFFFFFFFu);
    KitSquare(10, -4, 20, 4, 0, 0xFFFF0000u);
    KitSquare(-4, 10, 4, 20, 0, 0xFF00FF00u);
    camera->EndUpdate();

    const float w = 256, h = 256;
    frame->Scale({-1, -1, 1}, Combine::Replace)->Translate({w / 2, h / 2, 0}, Combine::PostConcat);
    camera->SetProjection(Projection::Parallel)->SetViewWindow({w / 2, h / 2});
    camera->SetNearClipPlane(100)->SetFarClipPlane(10000);
    ASSERT_NE(camera->BeginUpdate(), nullptr) << GetLastErrorMessage();
    KitSquare(0, 0, 12, 12, 200, 0xFFFFFF00u);
    camera->EndUpdate();
    Camera::Destroy(camera);
    Raster::Destroy(raster);
    Raster::Destroy(zraster);
    Frame::Destroy(frame);
}

inline void ExpectKitConventions(const Gfx::Image& image) {
    using ::Platform::Gfx::Testing::Rgb;
    // The kit camera: east on the right, north up.
    EXPECT_PIXEL(image, 192, 192, Rgb(255, 255, 255));
    EXPECT_PIXEL(image, 211, 192, Rgb(255, 0, 0));
    EXPECT_PIXEL(image, 192, 173, Rgb(0, 255, 0));
    EXPECT_PIXEL(image, 173, 192, Rgb(0x40, 0x40, 0x40));
    EXPECT_PIXEL(image, 192, 211, Rgb(0x40, 0x40, 0x40));
    // The GUI camera: pixel (0, 0) at the top left.
    EXPECT_PIXEL(image, 1, 1, Rgb(255, 255, 0));
    EXPECT_PIXEL(image, 10, 10, Rgb(255, 255, 0));
    EXPECT_PIXEL(image, 14, 14, Rgb(0x40, 0x40, 0x40));
    EXPECT_PIXEL(image, 241, 1, Rgb(0x40, 0x40, 0x40));
}

}  // namespace Platform::Kit::Testing
