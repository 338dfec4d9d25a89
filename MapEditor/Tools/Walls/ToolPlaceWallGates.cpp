/*
 * Turns mouse events into one gate plan that is kept between them. A mouse move takes the type
 * from the dialog, fills in player, position and angle, and has the placement checked; a wheel
 * turn with Shift changes the angle alone. A left press builds from what these left in the plan,
 * so it depends on a move having come first. The map is marked modified only when building or
 * deleting reports success.
 */
#include "MapEditor/Tools/Walls/ToolPlaceWallGates.h"

#include "EGameLogic/Walls/WallProps.h"
#include "MapEditor/Display/EditorDisplay.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/Editing/WallEditing.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "TwLib/Events/InputEvents.h"

namespace {

constexpr float kGatesRadiansPerDegree = 0.017453293f;
constexpr int32_t kGatesRotationStep = 10;

bool GatesIsGateProps(const EGL::CEntityProps* props) {
    return dynamic_cast<const EGL::CWallGateProps*>(props) != nullptr;
}

}  // namespace

CTool_PlaceWallGatesDialog::CTool_PlaceWallGatesDialog() : CWallTypeListDialog(kResource, &GatesIsGateProps) {}

// Base classes are constructed before members, so ITool receives the address of a dialog that is
// not built yet and may only store it at this point. A null picker is replaced, so m_Picker can be
// called without a test.
CTool_PlaceWallGates::CTool_PlaceWallGates(EntityPicker picker)
    : ITool(327, 321, &m_Dialog), m_Picker(picker != nullptr ? picker : &PickEntityUnderMouse) {
    m_Plan.BuildImmediately = true;
    m_Plan.IgnoreGateCost = true;
}

void CTool_PlaceWallGates::Activate() {
    // With no type selected, a left press is swallowed and builds nothing until a mouse move has
    // read the dialog again.
    m_SelectedType = 0;
    GetConfigManager().Set(ConfigDrawEntities, 1);
    Editor::MarkDrawSettingsChanged();
    if (m_Dialog.GetEntries().empty()) m_Dialog.Fill();
}

bool CTool_PlaceWallGates::HandleInput(const Tw::CInputEvent& event) {
    const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event);
    if (mouse == nullptr) return false;
    switch (event.GetEventId()) {
        case Tw::EventMouseMove: {
            if ((mouse->m_KeyData & (Tw::kKeyDataCtrl | Tw::kMouseButtonMiddle)) != 0) return false;
            m_SelectedType = m_Dialog.GetSelectedType();
            if (m_SelectedType == 0) {
                m_Preview.Clear();
                return true;
            }
            if (m_SelectedType != m_Plan.GateType) {
                m_Plan.GateType = m_SelectedType;
                m_Preview.Clear();
            }
            m_Plan.PlayerId = GetToolPlayer();
            m_Plan.SetPivot(EGL::C2DVector(SurfacePick.X, SurfacePick.Y),
                            static_cast<float>(m_Rotation) * kGatesRadiansPerDegree);
            m_Preview.Invalid = !m_Plan.IsPlacementValid();
            RefreshPreview();
            return true;
        }
        case Tw::EventMouseWheel:
            if ((mouse->m_KeyData & Tw::kKeyDataShift) == 0) return false;
            // The remainder keeps its sign: 350 + 10 gives 0, and so does -350 - 10. A delta of 0
            // turns backwards.
            m_Rotation = (m_Rotation + (mouse->m_Delta < 1 ? -kGatesRotationStep : kGatesRotationStep)) % 360;
            m_Plan.Orientation = static_cast<float>(m_Rotation) * kGatesRadiansPerDegree;
            RefreshPreview();
            return true;
        case Tw::EventMouseButtonDown: {
            if ((mouse->m_KeyData & Tw::kMouseButtonRight) != 0) {
                if (DeleteWallPieceWithUndo(m_Picker())) MarkMapModified();
                return true;
            }
            if ((mouse->m_KeyData & Tw::kMouseButtonLeft) == 0) return false;
            if (m_SelectedType == 0) return true;
            if (CreateWallGateWithUndo(m_Plan)) MarkMapModified();
            // The press goes on to the others.
            return false;
        }
        default:
            return false;
    }
}

void CTool_PlaceWallGates::RefreshPreview() {
    // A wheel turn may come while the plan has no gate type: its angle is kept, but nothing is
    // drawn.
    if (m_Plan.GateType == 0) return;
    EGL::C2DVector first, second;
    m_Plan.GetTurretPositions(first, second);
    const float orientation = m_Plan.Orientation;
    m_Preview.Models = {{m_Plan.GateType, m_Plan.Pivot, orientation},
                        {m_Plan.GetFirstTurretType(), first, orientation},
                        {m_Plan.GetSecondTurretType(), second, orientation}};
    m_Preview.Show();
}
