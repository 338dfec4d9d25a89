#pragma once
// Mirroring a camera's frame at a water level for the reflection passes,
// and taking a camera's view over to a render target's camera.

namespace Platform::Kit {
class Camera;
struct Matrix;
}  // namespace Platform::Kit

namespace ED {

// The frame matrix mirrored at level h: the position's height becomes
// 2h - z, the viewing direction's z is negated and the right and up axes
// are rebuilt around it with the world's up.
void MirrorFrameMatrix(Platform::Kit::Matrix* matrix, float waterLevel);
// Mirrors the camera's frame in place (nothing without a frame).
void MirrorCamera(Platform::Kit::Camera* camera, float waterLevel);
// The target camera sees as the source does: its frame, view window and
// offset, projection and clip planes (nothing when either has no frame).
void CopyCameraView(Platform::Kit::Camera* target, Platform::Kit::Camera* source);

}  // namespace ED
