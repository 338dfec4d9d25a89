#include "EDisplay/Services/Culling/MirrorCamera.h"

#include <cmath>

#include "Platform/Gfx/Math/Vector.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"

namespace ED {

namespace Gfx = Platform::Gfx;

void MirrorFrameMatrix(Platform::Kit::Matrix* m, float waterLevel) {
    m->pos.z = 2.0f * waterLevel - m->pos.z;
    m->at.z = -m->at.z;
    // The basis is built round the world's up, or for a view (nearly)
    // straight down, round the view's own up mirrored: the world's up
    // would lie along the view and leave no basis at all.
    const bool vertical = std::fabs(m->at.z) > 0.999f;
    m->up = vertical ? Platform::Kit::Vec3{m->up.x, m->up.y, -m->up.z} : Platform::Kit::Vec3{0.0f, 0.0f, 1.0f};
    Gfx::Vec3Cross(&m->right, &m->at, &m->up);
    Gfx::Vec3Normalize(&m->right, &m->right);
    Gfx::Vec3Cross(&m->up, &m->at, &m->right);
    Gfx::Vec3Normalize(&m->up, &m->up);
    Gfx::Vec3Cross(&m->right, &m->at, &m->up);
    Gfx::Vec3Normalize(&m->right, &m->right);
}

void MirrorCamera(Platform::Kit::Camera* camera, float waterLevel) {
    if (camera == nullptr || camera->GetFrame() == nullptr) return;
    Platform::Kit::Frame* frame = camera->GetFrame();
    MirrorFrameMatrix(frame->GetMatrix(), waterLevel);
    frame->UpdateObjects();
}

void CopyCameraView(Platform::Kit::Camera* target, Platform::Kit::Camera* source) {
    if (target == nullptr || source == nullptr || target->GetFrame() == nullptr || source->GetFrame() == nullptr) return;
    *target->GetFrame()->GetMatrix() = *source->GetFrame()->GetLTM();
    target->GetFrame()->UpdateObjects();
    target->SetViewWindow(source->GetViewWindow());
    target->SetViewOffset(source->GetViewOffset());
    target->SetProjection(source->GetProjection());
    target->SetNearClipPlane(source->GetNearClipPlane());
    target->SetFarClipPlane(source->GetFarClipPlane());
}

}  // namespace ED
