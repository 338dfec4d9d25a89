/*
 * Turns two screen pixels into a rectangle in world space and draws its outline as four lines. The
 * corners come from camera rays, so drawing needs a current camera. The render states are shared
 * with whatever is drawn next, so they are saved, switched off and restored around the draw.
 */
#include "MapEditor/Tools/EntitySelection/SelectionBand.h"

#include <iterator>

#include "Platform/Kit/D3D9/RenderState.h"
#include "Platform/Kit/Im3D/Im3D.h"
#include "Platform/Kit/Scene/Camera.h"

namespace Kit = Platform::Kit;

namespace {

// How far along the ray from the near to the far plane the corners stand.
constexpr float kSelectionBandDepth = 0.001f;
constexpr uint32_t kSelectionBandColour = 0xFFFFFFFFu;

}  // namespace

bool SelectionBandCorners(Kit::Camera* camera, float x0, float y0, float x1, float y1, Kit::Vec3 (&corners)[4]) {
    if (camera == nullptr) return false;
    const Kit::Vec2 pixels[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int i = 0; i < 4; ++i) {
        // Through the pixel's centre: the frame's lines cover the pixels
        // the mouse stood on.
        Kit::Line ray{};
        // A failed ray ends the work with some corners possibly filled in, so they count only when
        // the result is true.
        if (camera->CalcPixelRay(&ray, pixels[i]) == nullptr) return false;
        corners[i] = ray.start + (ray.end - ray.start) * kSelectionBandDepth;
    }
    return true;
}

bool RenderSelectionBand(float x0, float y0, float x1, float y1) {
    Kit::Vec3 corners[4];
    if (!SelectionBandCorners(Kit::Camera::GetCurrentCamera(), x0, y0, x1, y1, corners)) return false;
    Kit::Im3DVertex vertices[4] = {};
    for (int i = 0; i < 4; ++i) {
        vertices[i].pos = corners[i];
        vertices[i].normal = {0.0f, 0.0f, 1.0f};
        vertices[i].argb = kSelectionBandColour;
    }
    // Pairs of vertex numbers, one pair a side; the last pair, 3 and 0, closes the frame.
    static const uint16_t kSelectionBandLines[8] = {0, 1, 1, 2, 2, 3, 3, 0};
    const Kit::RS states[] = {Kit::RS::ZTestEnable, Kit::RS::ZWriteEnable, Kit::RS::VertexAlphaEnable,
                              Kit::RS::TextureRaster, Kit::RS::FogEnable};
    uintptr_t saved[std::size(states)] = {};
    for (size_t i = 0; i < std::size(states); ++i) {
        Kit::RenderStateGet(states[i], &saved[i]);
        Kit::RenderStateSet(states[i], 0);
    }
    bool drawn = false;
    // No matrix is passed because the corners are already in world space.
    if (Kit::Im3D::Transform(vertices, 4, nullptr, Kit::IM3D_VERTEXRGBA | Kit::IM3D_NOLIGHT | Kit::IM3D_NOCLIP) !=
        nullptr) {
        drawn = Kit::Im3D::RenderIndexedPrimitive(Kit::PRIM_LINELIST, kSelectionBandLines, 8);
        // End belongs to a successful Transform only, whether or not the lines were drawn.
        Kit::Im3D::End();
    }
    // Reached after a failed Transform as well, so the saved states are restored on every path.
    for (size_t i = 0; i < std::size(states); ++i) Kit::RenderStateSet(states[i], saved[i]);
    return drawn;
}
