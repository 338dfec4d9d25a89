#include "MapEditor/Tools/WaterVectors/ToolSetWaterVectors.h"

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
            m_StartX = SurfacePick.HiResX;
            m_StartY = SurfacePick.HiResY;
            m_Dragging = true;
            return true;
        case Tw::EventMouseButtonUp:
            if (left) {
                // A release without a press goes from the last start.
                const EGL::C2DVector direction(SurfacePick.X - static_cast<float>(m_StartX) * 100.0f,
                                               SurfacePick.Y - static_cast<float>(m_StartY) * 100.0f);
                if (AddFlowDirectionWithUndo(m_StartX, m_StartY, direction)) MarkMapModified();
                m_Dragging = false;
                return true;
            }
            if (right) {
                if (RemoveFlowDirectionWithUndo(SurfacePick.HiResX, SurfacePick.HiResY)) MarkMapModified();
                return true;
            }
            return false;
        default:
            return false;
    }
}
