/*
 * Copies a camera matrix into the render camera's frame, turning its columns into the frame's axis
 * vectors, and reports whether the position differed.
 */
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
    // Compared before the position is overwritten below; a pure turn therefore answers false.
    const bool moved = f->pos.x != m.m[3][0] || f->pos.y != m.m[3][1] || f->pos.z != m.m[3][2];
    f->right = {m.m[0][0], m.m[1][0], m.m[2][0]};
    f->up = {m.m[0][1], m.m[1][1], m.m[2][1]};
    f->at = {m.m[0][2], m.m[1][2], m.m[2][2]};
    f->pos = {m.m[3][0], m.m[3][1], m.m[3][2]};
    frame->OrthoNormalize();
    frame->UpdateObjects();
    return moved;
}

}  // namespace ECam
