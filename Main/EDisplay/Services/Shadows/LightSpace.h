#pragma once
// The depth shadow map's light space: the part of the view that can cast
// or receive shadow (the focus body: the view's frustum clipped by the box
// of the shadow casters' points, stretched towards the light) and the
// light-space perspective that spends more of the map on what is near the
// viewer.  Matrices are row-major for row vectors (v' = v M), as the
// device's.

#include <array>
#include <vector>

#include "EDisplay/Services/Shadows/FocusBody.h"
#include "Platform/Gfx/Math/MathTypes.h"

namespace ED {

using SLightPolygon = std::vector<Platform::Gfx::Vec3>;
using SLightBody = std::vector<SLightPolygon>;

// The six planes of a box, in the order x - min.x, y - min.y, z - min.z,
// max.x - x, max.y - y, max.z - z.
std::array<SClipPlane, 6> BoxClipPlanes(const Platform::Gfx::Vec3& minimum, const Platform::Gfx::Vec3& maximum);

// The view body: the corners of clip space at depths 0 and 1 through the
// inverse of view x projection, as six quadrilaterals.  Empty when the
// product cannot be inverted.
SLightBody ViewBody(const Platform::Gfx::Matrix& view, const Platform::Gfx::Matrix& projection);

// Clips every polygon of three or more points by the plane, records each
// polygon's cut and closes the body with a polygon chained from the cuts.
void ClipBodyByPlane(SLightBody& body, const SClipPlane& plane);

// The cap of a clip: the chain through the cuts (each two points, joined
// where a point lies within 0.1 of the chain's end); empty when fewer than
// three points remain.  Exposed for its tests.
SLightPolygon ChainCuts(std::vector<SLightPolygon> cuts);

// The focus body of the points for the light direction and the device's
// view and projection: every point of the clipped view body, then, for
// each point below the box's top, the point where the ray towards the
// light leaves the box.  Empty when the view lies outside the box; without
// points (no casters) the view body unclipped.
std::vector<Platform::Gfx::Vec3> ComputeFocusBody(const std::vector<Platform::Gfx::Vec3>& points,
                                                  const Platform::Gfx::Vec3& light, const Platform::Gfx::Matrix& view,
                                                  const Platform::Gfx::Matrix& projection);

// What the depth map needs of the lights and the main camera.
struct SLightSpaceInputs {
    Platform::Gfx::Vec3 LightDirection{0, 0, -1};  // the light frame's at vector
    Platform::Gfx::Vec3 LightPosition{};
    Platform::Gfx::Vec3 LightUp{0, 1, 0};
    Platform::Gfx::Vec3 ViewDirection{0, 1, 0};  // the main camera frame's at vector
    Platform::Gfx::Vec3 ViewPosition{};
    float NearPlane = 1.0f;
    Platform::Gfx::Matrix DeviceView{};
    Platform::Gfx::Matrix DeviceProjection{};
};

struct SLightSpace {
    Platform::Gfx::Matrix View{};        // V
    Platform::Gfx::Matrix Projection{};  // P
    // Maximum x, y, z, then minimum x, y, z of the light-space box.
    std::array<float, 6> Bounds{};
    bool Uniform = false;  // the view looked along the light
};

// The light matrices for the points (not empty).
SLightSpace ComputeLightSpace(const SLightSpaceInputs& inputs, const std::vector<Platform::Gfx::Vec3>& points);

}  // namespace ED
