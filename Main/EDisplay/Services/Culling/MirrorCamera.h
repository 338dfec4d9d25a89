#pragma once
// Mirroring a camera's frame at a water level for the reflection passes.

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

}  // namespace ED
