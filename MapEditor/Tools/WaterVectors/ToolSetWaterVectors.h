#pragma once
// CTool_SetWaterVectors: tool 13 ("WaterVectors"), which sets the direction
// the water flows: a drag with the left button from a square stores the
// direction from it to where the button is released, and the landscape
// computes the flow of that body of water from it; a right click removes
// the direction stored at the square under the mouse.  Each change the
// landscape takes is an undo group of its own.  The tool has no dialog.

#include <cstdint>

#include "MapEditor/Tools/Tool.h"

class CTool_SetWaterVectors final : public ITool {
public:
    CTool_SetWaterVectors();

    void Activate() override;
    bool HandleInput(const Tw::CInputEvent& event) override;

    bool IsDragging() const { return m_Dragging; }

private:
    bool m_Dragging = false;
    int32_t m_StartX = 0;
    int32_t m_StartY = 0;
};
