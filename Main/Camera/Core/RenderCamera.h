#pragma once
// What the cameras do with the kit's render camera: write a view matrix into
// its frame.

#include "Platform/Gfx/Math/MathTypes.h"

namespace Platform::Kit {
class Camera;
}

namespace ECam {

// Writes right, up, at and position of the camera matrix `m` into the render
// camera's frame and ortho-normalises it.  Answers whether the frame's
// position changed; false without a frame.
bool WriteRenderCameraFrame(Platform::Kit::Camera& camera, const Platform::Gfx::Matrix& m);

}  // namespace ECam
