#pragma once
// What the cameras do with the kit's render camera: write a view matrix into
// its frame, and the view matrix in the kit's own form, in which a point's
// x / z and y / z are its place across the frame buffer as fractions of its
// width and height (0 at the left and the top).

#include "Platform/Gfx/Math/MathTypes.h"
#include "Platform/Kit/Core/Types.h"

namespace Platform::Kit {
class Camera;
}

namespace ECam {

// Writes right, up, at and position of the camera matrix `m` into the render
// camera's frame and ortho-normalises it.  Answers whether the frame's
// position changed; false without a frame.
bool WriteRenderCameraFrame(Platform::Kit::Camera& camera, const Platform::Gfx::Matrix& m);

// The kit-form view matrix of a perspective render camera; false when its
// frame cannot be inverted.
bool GetKitViewMatrix(Platform::Kit::Camera& camera, Platform::Kit::Matrix& out);

}  // namespace ECam
