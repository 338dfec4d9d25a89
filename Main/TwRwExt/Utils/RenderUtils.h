#pragma once
// Small functions the display's parts share: box-against-frustum tests, 2D
// segment projection, the bone limit of a quality level.

#include <cstdint>

#include "Platform/Kit/Core/Types.h"
#include "Platform/Kit/Scene/Camera.h"

namespace TwRw {

using Vec2 = Platform::Kit::Vec2;

// True when every corner of the box lies beyond the plane
// (dot(corner, normal) > distance).
bool IsBoxBeyondPlane(const Platform::Kit::BBox& box, const Platform::Kit::FrustumPlane& plane);
// False when the box lies beyond one of the camera's six frustum planes.
bool IsBoxInFrustum(Platform::Kit::Camera* camera, const Platform::Kit::BBox& box);

// The position of P along A→B in segment lengths (0 for a degenerate
// segment); `clamp` keeps it within 0..1.
float ProjectOnSegment(bool clamp, const Vec2& p, const Vec2& a, const Vec2& b);
Vec2 LerpPoint(const Vec2& a, const Vec2& b, float t);
Vec2 ClosestPointOnSegment(bool clamp, const Vec2& p, const Vec2& a, const Vec2& b);
float SquaredDistanceToSegment(bool clamp, const Vec2& p, const Vec2& a, const Vec2& b);
float SquaredDistanceToSegment(bool clamp, const Vec2& p, const Vec2& a, const Vec2& b, float* t);

float PowFloat(float x, float y);
// The bone palette size of a model quality level: 40 for 1, 56 for 2, else 24.
int GetBoneLimitForQuality(int quality);

}  // namespace TwRw
