#pragma once
// CTool_SetWaterVectors: tool 13 ("WaterVectors"), which sets the direction
// the water flows: a drag with the left button from a square stores the
// direction from it to where the button is released, and the landscape
// computes the flow of that body of water from it; a right click removes
// the direction stored at the square under the mouse.  Each change the
// landscape takes is an undo group of its own.  The tool has no dialog.
//
// While current it draws arrows over the water: the computed flow of every
// square of the visible landscape regions in white, the arrow being dragged
// in green, and every stored direction in green, red while the mouse is
// over its square.

#include <cstdint>
#include <utility>
#include <vector>

#include "MapEditor/Display/FlowArrows.h"
#include "MapEditor/Tools/Tool.h"

class CTool_SetWaterVectors final : public ITool {
public:
    CTool_SetWaterVectors();

    void Activate() override;
    bool HandleInput(const Tw::CInputEvent& event) override;
    void Render() override;

    static constexpr uint32_t kFlowColor = 0xFFFFFFFF;
    static constexpr uint32_t kDirectionColor = 0xFF00FF00;
    static constexpr uint32_t kHoveredColor = 0xFFFF0000;
    static constexpr int32_t kRegionSquares = 32;

    // The arrows the tool draws over the given landscape regions (column,
    // row), in drawing order.
    void CollectArrows(const std::vector<std::pair<int32_t, int32_t>>& regions,
                       std::vector<Editor::SFlowArrow>& arrows) const;

    bool IsDragging() const { return m_Dragging; }

private:
    bool m_Dragging = false;
    int32_t m_StartX = 0;
    int32_t m_StartY = 0;
};
