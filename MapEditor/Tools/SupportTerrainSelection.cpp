/*
 * Turns a left-button drag over the landscape into a rectangle of hi-res positions. The press
 * fixes the start corner, and each move and the release pass that corner and the current mouse
 * position to SetRect, which orders, snaps and checks them. The rectangle stays readable after the
 * release, while the overlay is drawn only during the drag.
 */
#include "MapEditor/Tools/SupportTerrainSelection.h"

#include <algorithm>
#include <cmath>

#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "TwLib/Events/InputEvents.h"

namespace {

constexpr int32_t kSelectionCell = 4;

// Rounded down to a cell boundary (also below 0).
int32_t SelectionCellFloor(int32_t value) {
    // Integer division cuts towards 0, so negative values are shifted down first: -1 becomes -4 /
    // 4 * 4 = -4, while 7 becomes 4.
    return (value >= 0 ? value : value - (kSelectionCell - 1)) / kSelectionCell * kSelectionCell;
}

// The hi-res position under the mouse, held in the landscape.
void SelectionMousePosition(int32_t& x, int32_t& y) {
    const SGridSize grid = GetHiResGridSize();
    // The inner max keeps the upper limit from falling below 0 on an empty grid, which std::clamp
    // does not allow.
    x = std::clamp(SurfacePick.HiResX, 0, std::max(grid.X - 1, 0));
    y = std::clamp(SurfacePick.HiResY, 0, std::max(grid.Y - 1, 0));
}

}  // namespace

bool CSupport_TerrainSelection::HandleInput(const Tw::CInputEvent& event) {
    if (m_Enabled != 1) return false;
    const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event);
    if (mouse == nullptr) return false;
    const bool left = (mouse->m_KeyData & Tw::kMouseButtonLeft) != 0;
    int32_t x = 0, y = 0;
    switch (event.GetEventId()) {
        case Tw::EventMouseButtonDown:
            if (!left) return false;
            SelectionMousePosition(m_StartX, m_StartY);
            m_Dragging = true;
            SetRect(m_StartX, m_StartY, m_StartX, m_StartY);
            // Only the press is consumed; moves and the release return false, so others still
            // receive them.
            return true;
        case Tw::EventMouseMove:
            if (!m_Dragging) return false;
            SelectionMousePosition(x, y);
            SetRect(m_StartX, m_StartY, x, y);
            return false;
        case Tw::EventMouseButtonUp:
            if (!left || !m_Dragging) return false;
            m_Dragging = false;
            SelectionMousePosition(x, y);
            SetRect(m_StartX, m_StartY, x, y);
            return false;
        default:
            return false;
    }
}

void CSupport_TerrainSelection::SetRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    STerrainSelectionRect rect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    if (m_SnapToCells) {
        if (m_SnapOutwards) {
            // Outwards, the lower corner goes down and the upper one up to a boundary: 5 to 9
            // becomes 4 to 12.
            rect.MinX = SelectionCellFloor(rect.MinX);
            rect.MinY = SelectionCellFloor(rect.MinY);
            rect.MaxX = SelectionCellFloor(rect.MaxX + kSelectionCell - 1);
            rect.MaxY = SelectionCellFloor(rect.MaxY + kSelectionCell - 1);
        } else {
            // Otherwise each corner goes to the nearest boundary, halves up: 5 to 9 becomes 4 to
            // 8.
            for (int32_t* corner : {&rect.MinX, &rect.MinY, &rect.MaxX, &rect.MaxY}) {
                *corner = SelectionCellFloor(*corner + kSelectionCell / 2);
            }
        }
    }
    const SGridSize grid = GetHiResGridSize();
    const auto inside = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < grid.X && y < grid.Y; };
    // Checked after snapping, which can push a corner off the grid. Such a rectangle is replaced
    // by the default one, not clipped: on a grid 128 wide, 126 snaps to 128 and the selection is
    // dropped.
    m_Rect = inside(rect.MinX, rect.MinY) && inside(rect.MaxX, rect.MaxY) ? rect : STerrainSelectionRect{};
}

void CSupport_TerrainSelection::GetRect(int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) const {
    minX = m_Rect.MinX;
    minY = m_Rect.MinY;
    maxX = m_Rect.MaxX;
    maxY = m_Rect.MaxY;
}

void CSupport_TerrainSelection::GetCellRect(int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) const {
    // A quarter, nearest with halves up.
    const auto cell = [](int32_t value) {
        // 6 gives 1.5 and so cell 2. Corners already snapped to cells divide evenly.
        return static_cast<int32_t>(std::floor(static_cast<double>(value) / kSelectionCell + 0.5));
    };
    minX = cell(m_Rect.MinX);
    minY = cell(m_Rect.MinY);
    maxX = cell(m_Rect.MaxX);
    maxY = cell(m_Rect.MaxY);
}

void CSupport_TerrainSelection::Clear() {
    m_Rect = STerrainSelectionRect{};
    // Ends the drag too, or the next mouse move would set the rectangle again.
    m_Dragging = false;
}

bool CSupport_TerrainSelection::RenderOverlay() {
    if (m_Enabled != 1) return false;
    if (m_Dragging && m_Overlay != nullptr) m_Overlay->Draw(m_Rect, kOverlayColour);
    // True whenever the selection is enabled, even if nothing was drawn.
    return true;
}

CSupport_TerrainSelection& GetTerrainSelection() {
    static CSupport_TerrainSelection selection;
    return selection;
}
