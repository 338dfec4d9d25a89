/*
 * Lets the user drag flow directions onto the water and shows them together with the flow computed
 * from them. A left press keeps the start square, and the release turns start and mouse position
 * into a vector that is handed to the landscape with undo; a right release removes the direction
 * at the square under the mouse. Render gathers the arrows anew on every draw, so they follow the
 * drag, the mouse and the landscape's current flow without being kept up to date between draws.
 */
#include "MapEditor/Tools/WaterVectors/ToolSetWaterVectors.h"

#include "EDisplay/Services/Landscape/Landscape.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/WaterFlowCalculator.h"
#include "MapEditor/Display/EditorDisplay.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/WaterFlowEditing.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "TwLib/Events/InputEvents.h"

CTool_SetWaterVectors::CTool_SetWaterVectors() : ITool(328, 322) {}

void CTool_SetWaterVectors::Activate() {
    // The tool manager rebuilds the landscape with every change of tool.
    GetConfigManager().Set(ConfigDrawWater, 1);
    Editor::MarkDrawSettingsChanged();
}

bool CTool_SetWaterVectors::HandleInput(const Tw::CInputEvent& event) {
    const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event);
    if (mouse == nullptr) return false;
    const bool left = (mouse->m_KeyData & Tw::kMouseButtonLeft) != 0;
    const bool right = (mouse->m_KeyData & Tw::kMouseButtonRight) != 0;
    switch (event.GetEventId()) {
        case Tw::EventMouseButtonDown:
            if (!left) return false;
            // The start is kept as a square, not as the exact point, since directions are stored
            // and found again by square.
            m_StartX = SurfacePick.HiResX;
            m_StartY = SurfacePick.HiResY;
            m_Dragging = true;
            return true;
        case Tw::EventMouseButtonUp:
            if (left) {
                // A release without a press goes from the last start.
                const EGL::C2DVector direction(SurfacePick.X - static_cast<float>(m_StartX) * 100.0f,
                                               SurfacePick.Y - static_cast<float>(m_StartY) * 100.0f);
                // The vector runs from the square's origin at 100 units a square: a press in
                // square (12, 7) and a release at (1500, 650) give (300, -50). The map is marked
                // only if the landscape took the direction.
                if (AddFlowDirectionWithUndo(m_StartX, m_StartY, direction)) MarkMapModified();
                m_Dragging = false;
                return true;
            }
            // Reached only when the left button is not in the event's data. The press of the right
            // button was left unhandled; its release alone does the removal.
            if (right) {
                if (RemoveFlowDirectionWithUndo(SurfacePick.HiResX, SurfacePick.HiResY)) MarkMapModified();
                return true;
            }
            return false;
        default:
            return false;
    }
}

// Appends to the list without clearing it, in the order computed flow, dragged arrow, stored
// directions. Without a landscape it adds nothing.
void CTool_SetWaterVectors::CollectArrows(const std::vector<std::pair<int32_t, int32_t>>& regions,
                                          std::vector<Editor::SFlowArrow>& arrows) const {
    EGL::CLandscape* landscape = EditedMapLandscape();
    if (landscape == nullptr) return;
    // The computed flow of the visible squares.
    for (const auto& [column, row] : regions) {
        // A region covers 32 by 32 squares, so row 2 stands for the squares 64 to 95.
        for (int32_t y = row * kRegionSquares; y < (row + 1) * kRegionSquares; ++y) {
            for (int32_t x = column * kRegionSquares; x < (column + 1) * kRegionSquares; ++x) {
                const EGL::CTerrainWaterFlow::SFlow* flow = landscape->GetWaterFlowAt(x, y);
                // Squares without a flow, or with one of zero length, have no direction to draw.
                if (flow == nullptr || (flow->X == 0.0f && flow->Y == 0.0f)) continue;
                // The flow is scaled from squares to map units: an X of 0.5 makes an arrow
                // reaching 50 units, half a square.
                arrows.push_back({kFlowColor, x, y, flow->X * 100.0f, flow->Y * 100.0f});
            }
        }
    }
    if (m_Dragging) {
        // The same vector as the release would hand over, so the arrow shows what is about to be
        // stored.
        arrows.push_back({kDirectionColor, m_StartX, m_StartY, SurfacePick.X - static_cast<float>(m_StartX) * 100.0f,
                          SurfacePick.Y - static_cast<float>(m_StartY) * 100.0f});
    }
    // Without a calculator there are no stored directions to show; the arrows gathered so far
    // remain.
    if (const EGL::CWaterFlowCalculator* calculator = landscape->GetWaterFlowCalculator()) {
        for (const EGL::CWaterFlowCalculator::SRegion& region : calculator->GetRegions()) {
            for (const EGL::CWaterFlowCalculator::SDirection& direction : region.Directions) {
                // Compared by square, the same test position the right click uses, so the red
                // arrow marks the one a right click would remove.
                const bool hovered = direction.PosX == SurfacePick.HiResX && direction.PosY == SurfacePick.HiResY;
                // Stored directions are passed on as they are, without the factor of 100 applied
                // to the computed flow.
                arrows.push_back({hovered ? kHoveredColor : kDirectionColor, direction.PosX, direction.PosY,
                                  direction.DirX, direction.DirY});
            }
        }
    }
}

void CTool_SetWaterVectors::Render() {
    std::vector<Editor::SFlowArrow> arrows;
    CollectArrows(Editor::GetVisibleLandscapeRegions(), arrows);
    Editor::DrawFlowArrows(arrows, GetDisplayQueryLandscape());
}
