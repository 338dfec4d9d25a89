#include "EDisplay/Services/Culling/MirrorCamera.h"

#include "Platform/Gfx/Math/Vector.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"

namespace ED {

namespace Gfx = Platform::Gfx;

void MirrorFrameMatrix(Platform::Kit::Matrix* m, float waterLevel) {
    m->pos.z = 2.0f * waterLevel - m->pos.z;
    m->at.z = -m->at.z;
    m->up = {0.0f, 0.0f, 1.0f};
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

}  // namespace ED
