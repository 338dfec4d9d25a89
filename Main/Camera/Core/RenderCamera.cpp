#include "Camera/Core/RenderCamera.h"

#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"

namespace ECam {

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;

bool WriteRenderCameraFrame(Kit::Camera& camera, const Gfx::Matrix& m) {
    Kit::Frame* frame = camera.GetFrame();
    if (frame == nullptr) return false;
    Kit::Matrix* f = frame->GetMatrix();
    const bool moved = f->pos.x != m.m[3][0] || f->pos.y != m.m[3][1] || f->pos.z != m.m[3][2];
    f->right = {m.m[0][0], m.m[1][0], m.m[2][0]};
    f->up = {m.m[0][1], m.m[1][1], m.m[2][1]};
    f->at = {m.m[0][2], m.m[1][2], m.m[2][2]};
    f->pos = {m.m[3][0], m.m[3][1], m.m[3][2]};
    frame->OrthoNormalize();
    frame->UpdateObjects();
    return moved;
}

bool GetKitViewMatrix(Kit::Camera& camera, Kit::Matrix& out) {
    Gfx::Matrix view;
    const bool ok = camera.ComputeViewMatrix(&view);
    // The device view has x to the right and y up, both in world units at
    // depth z; the frame buffer runs from the window's left to its right
    // and from its top to its bottom.
    const Gfx::Vec2 w = camera.GetViewWindow();
    const Gfx::Vec2 o = camera.GetViewOffset();
    Gfx::Matrix s{};
    s.m[0][0] = 0.5f / w.x;
    s.m[2][0] = 0.5f * (w.x - o.x) / w.x;
    s.m[1][1] = -0.5f / w.y;
    s.m[2][1] = 0.5f * (w.y + o.y) / w.y;
    s.m[2][2] = 1.0f;
    s.m[3][3] = 1.0f;
    Gfx::Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += view.m[i][k] * s.m[k][j];
    out = Kit::FromGfx(r);
    return ok;
}

}  // namespace ECam
