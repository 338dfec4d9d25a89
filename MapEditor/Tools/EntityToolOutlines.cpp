/*
 * Turns the ground rectangles of building previews into coloured lines that follow the terrain.
 * FillEntityToolOutlines stores corners relative to the preview's position; Draw later walks them
 * in groups of four and AddLoop cuts each side into short pieces with a ground height at both
 * ends. The pieces gather in m_Lines, which each Draw rebuilds before passing it to DrawLines.
 */
#include "MapEditor/Tools/EntityToolOutlines.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Landscape/Landscape.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/ToolRenderStates.h"
#include "Platform/Kit/Scene/Camera.h"

namespace Kit = Platform::Kit;

namespace {

constexpr float kOutlineLift = 6.0f;
// An edge is cut into pieces of at most this length, each following the
// ground.
constexpr float kOutlineStep = 50.0f;
// World units between neighbouring height nodes: x = 250 lies at 2.5, halfway between nodes 2 and
// 3.
constexpr float kOutlineSquare = 100.0f;
// 16-bit indices: two vertices a line.
constexpr size_t kOutlineMaxLines = 32767;

// The ground's height at a world point, between the four nodes around it
// (0 without a map; held at the map's edges).
float OutlineGroundHeight(float x, float y) {
    const EGL::CLandscape* landscape = EditedMapLandscape();
    const SGridSize grid = GetHiResGridSize();
    // An empty grid must leave here, since std::clamp needs an upper bound that isn't below the
    // lower one.
    if (landscape == nullptr || grid.X <= 0 || grid.Y <= 0) return 0.0f;
    const float gx = std::clamp(x / kOutlineSquare, 0.0f, static_cast<float>(grid.X - 1));
    const float gy = std::clamp(y / kOutlineSquare, 0.0f, static_cast<float>(grid.Y - 1));
    const auto x0 = static_cast<int32_t>(gx), y0 = static_cast<int32_t>(gy);
    // On the last node the neighbour is the node itself, so no height beyond the edge is read; the
    // fraction is 0 there anyway.
    const int32_t x1 = std::min(x0 + 1, grid.X - 1), y1 = std::min(y0 + 1, grid.Y - 1);
    const float fx = gx - static_cast<float>(x0), fy = gy - static_cast<float>(y0);
    const auto at = [landscape](int32_t cx, int32_t cy) {
        // Heights below 0 count as 0, so an outline never dips under that level.
        return static_cast<float>(std::max(landscape->GetHiResHeightAtCell(EGL::CGridPosition(cx, cy)), 0));
    };
    const float bottom = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
    const float top = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
    return bottom + (top - bottom) * fy;
}

}  // namespace

void FillEntityToolOutlines(SEntityToolPreview& preview) {
    // Cleared before the tree test, so a reused preview keeps no corners of an earlier type or
    // place.
    preview.Outline.clear();
    preview.Taken.clear();
    if (IsSpeedTreeType(preview.Type)) return;
    GetBuildingOutlines(EGL::C2DVector(preview.X, preview.Y), preview.Angle, preview.Type, preview.Valid,
                        preview.Outline, preview.Taken);
}

void CEntityToolOutlines::AddLoop(const SEntityToolPreview& preview, const EGL::C2DVector* corners, uint32_t colour) {
    for (int side = 0; side < 4; ++side) {
        const EGL::C2DVector& a = corners[side];
        // The modulo joins the fourth corner back to the first; corners must point at four
        // consecutive entries.
        const EGL::C2DVector& b = corners[(side + 1) % 4];
        const float ax = preview.X + a.X, ay = preview.Y + a.Y;
        const float dx = b.X - a.X, dy = b.Y - a.Y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // A side of 120 gives ceil(2.4) = 3 pieces of 40. A side of no length still gives one
        // piece, and beyond 3200 the cap of 64 makes pieces longer than the step.
        const int pieces = std::clamp(static_cast<int>(std::ceil(length / kOutlineStep)), 1, 64);
        // 32767 lines use 65534 vertices, which 16-bit indices can still address; pieces past that
        // are dropped.
        for (int i = 0; i < pieces && m_Lines.size() < kOutlineMaxLines; ++i) {
            const float t0 = static_cast<float>(i) / static_cast<float>(pieces);
            const float t1 = static_cast<float>(i + 1) / static_cast<float>(pieces);
            const float x0 = ax + dx * t0, y0 = ay + dy * t0, x1 = ax + dx * t1, y1 = ay + dy * t1;
            m_Lines.push_back({x0, y0, OutlineGroundHeight(x0, y0) + kOutlineLift, x1, y1,
                               OutlineGroundHeight(x1, y1) + kOutlineLift, colour});
        }
    }
}

bool CEntityToolOutlines::Draw(const std::vector<SEntityToolPreview>& previews) {
    m_Lines.clear();
    for (const SEntityToolPreview& preview : previews) {
        // The first four corners are the square before the door, the later groups the footprint.
        // An incomplete last group is skipped.
        for (size_t i = 0; i + 4 <= preview.Outline.size(); i += 4) {
            const uint32_t colour = i == 0 ? kOutlineDoorColour : preview.Valid ? kOutlineValidColour
                                                                                 : kOutlineInvalidColour;
            AddLoop(preview, &preview.Outline[i], colour);
        }
        for (size_t i = 0; i + 4 <= preview.Taken.size(); i += 4) AddLoop(preview, &preview.Taken[i], kOutlineInvalidColour);
    }
    return DrawLines(m_Lines);
}

CEntityToolOutlines& GetEntityToolOutlines() {
    // Never destroyed: its atomic goes with ReleaseEntityToolOutlines before
    // the kit stops.
    static CEntityToolOutlines* outlines = new CEntityToolOutlines();
    return *outlines;
}

void ReleaseEntityToolOutlines() {
    GetEntityToolOutlines().SetVisible(ERwTools::RenderableHidden);
    GetEntityToolOutlines().Release(true);
}
