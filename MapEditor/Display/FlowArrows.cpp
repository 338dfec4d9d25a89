/*
 * Turns flow arrows into coloured line vertices and draws them in batches through the kit's
 * immediate mode. DrawFlowArrows looks up the water height for each arrow, lets
 * BuildFlowArrowLines append its vertices to a shared buffer, and submits the buffer once per
 * batch under the overlay line states. GetVisibleLandscapeRegions stands apart and reports the
 * cells of the main view.
 */
#include "MapEditor/Display/FlowArrows.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Landscape/Landscape.h"
#include "MapEditor/Display/OverlayLineStates.h"

namespace Editor {
namespace {

namespace Kit = Platform::Kit;

// The head's strokes: a quarter of the shaft, at most 60 units, 25 degrees
// off it.
constexpr float kFlowArrowHeadShare = 0.25f;
// The cap takes over for shafts longer than 240 units, where a quarter would exceed 60.
constexpr float kFlowArrowHeadMax = 60.0f;
constexpr float kFlowArrowHeadCos = 0.906307787f;
constexpr float kFlowArrowHeadSin = 0.422618262f;
// Whole arrows per draw, within the immediate mode's 65536 vertices.
constexpr size_t kFlowArrowsPerDraw = 10000;

Kit::Im3DVertex FlowArrowVertex(float x, float y, float z, uint32_t color) {
    Kit::Im3DVertex vertex{};
    vertex.pos = {x, y, z};
    vertex.normal = {0.0f, 0.0f, 1.0f};
    vertex.argb = color;
    return vertex;
}

}  // namespace

void BuildFlowArrowLines(const SFlowArrow& arrow, float waterHeight, std::vector<Kit::Im3DVertex>& lines) {
    const float length = std::hypot(arrow.VectorX, arrow.VectorY);
    // Written as a negated comparison so that NaN is refused too; the length is a divisor below.
    if (!(length > 0.0f) || !std::isfinite(length)) return;
    const float z = waterHeight + kFlowArrowLift;
    const float startX = static_cast<float>(arrow.X) * 100.0f;
    const float startY = static_cast<float>(arrow.Y) * 100.0f;
    const float tipX = startX + arrow.VectorX;
    const float tipY = startY + arrow.VectorY;
    // Back along the shaft from the tip, turned either way.
    const float head = std::min(length * kFlowArrowHeadShare, kFlowArrowHeadMax);
    // The shaft's direction reversed and scaled to the head's length. For the vector (100, 0) the
    // head is 25 and this is (-25, 0); turning it by 25 degrees either way ends the strokes about
    // 22.7 behind the tip and 10.6 to each side.
    const float backX = -arrow.VectorX / length * head;
    const float backY = -arrow.VectorY / length * head;
    lines.push_back(FlowArrowVertex(startX, startY, z, arrow.Color));
    lines.push_back(FlowArrowVertex(tipX, tipY, z, arrow.Color));
    for (const float turn : {kFlowArrowHeadSin, -kFlowArrowHeadSin}) {
        lines.push_back(FlowArrowVertex(tipX, tipY, z, arrow.Color));
        lines.push_back(FlowArrowVertex(tipX + backX * kFlowArrowHeadCos - backY * turn,
                                        tipY + backX * turn + backY * kFlowArrowHeadCos, z, arrow.Color));
    }
}

bool DrawFlowArrows(const std::vector<SFlowArrow>& arrows, const ED::ILandscape* heights) {
    if (arrows.empty()) return false;
    // Made after the test for no arrows, so an empty call touches no render state; its destructor
    // restores the states on every way out, the break included.
    const COverlayLineStates states;
    bool drawn = false;
    std::vector<Kit::Im3DVertex> lines;
    // Each arrow adds at most six vertices, so a full batch has 60000. 25000 arrows go out as
    // batches of 10000, 10000 and 5000.
    for (size_t first = 0; first < arrows.size(); first += kFlowArrowsPerDraw) {
        lines.clear();
        const size_t end = std::min(arrows.size(), first + kFlowArrowsPerDraw);
        for (size_t i = first; i < end; ++i) {
            const SFlowArrow& arrow = arrows[i];
            const float height = heights != nullptr ? heights->GetWaterHeight(static_cast<float>(arrow.X) * 100.0f,
                                                                              static_cast<float>(arrow.Y) * 100.0f)
                                                    : 0.0f;
            BuildFlowArrowLines(arrow, height, lines);
        }
        // A batch whose arrows all lack a usable length has nothing to submit, but later batches
        // may.
        if (lines.empty()) continue;
        // A failed transform ends the drawing without End; the result still tells whether an
        // earlier batch was drawn.
        if (Kit::Im3D::Transform(lines.data(), static_cast<uint32_t>(lines.size()), nullptr,
                                 Kit::IM3D_VERTEXRGBA | Kit::IM3D_NOLIGHT) == nullptr) {
            break;
        }
        // The call stands left of the || so that it runs even when an earlier batch was already
        // drawn.
        drawn = Kit::Im3D::RenderPrimitive(Kit::PRIM_LINELIST) || drawn;
        Kit::Im3D::End();
    }
    return drawn;
}

std::vector<std::pair<int32_t, int32_t>> GetVisibleLandscapeRegions() {
    std::vector<std::pair<int32_t, int32_t>> regions;
    const ED::CGlobalsBaseEx* globals = ED::GetGlobalsBase();
    if (globals == nullptr || globals->MainVisibleCells == nullptr) return regions;
    for (const ED::CVisibleCellSet::SCell& cell : globals->MainVisibleCells->GetList()) {
        regions.emplace_back(static_cast<int32_t>(cell.Column), static_cast<int32_t>(cell.Row));
    }
    return regions;
}

}  // namespace Editor
