/*
 * Draws walls point by point: a left press fixes the start, mouse moves stretch the plan to the
 * cursor, and the next left press builds it and starts another wall at its end. m_Drawing
 * separates the two phases: while it is false, a move follows the dialog's type and the tool's
 * player; while it is true, both stay as they were and a move shifts only the end. Both phases
 * share m_Plan and m_Invalid, which RefreshPreview turns into the models shown. The right button
 * gives up the wall being drawn, or deletes a piece when none is.
 */
#include "MapEditor/Tools/Walls/ToolPlaceWalls.h"

#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallProps.h"
#include "MapEditor/Display/EditorDisplay.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Shell/ShellServices.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/Editing/WallEditing.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "TwLib/Events/InputEvents.h"

namespace {

constexpr int kWallsCursorArrow = 1;
constexpr int kWallsCursorForbidden = 3;

bool WallsIsSegmentProps(const EGL::CEntityProps* props) {
    return dynamic_cast<const EGL::CWallSegmentProps*>(props) != nullptr;
}

EGL::C2DVector WallsMousePosition() { return EGL::C2DVector(SurfacePick.X, SurfacePick.Y); }

}  // namespace

CTool_PlaceWallsDialog::CTool_PlaceWallsDialog() : CWallTypeListDialog(kResource, &WallsIsSegmentProps) {}

CTool_PlaceWalls::CTool_PlaceWalls(EntityPicker picker)
    : ITool(326, 320, &m_Dialog), m_Picker(picker != nullptr ? picker : &PickEntityUnderMouse) {
    m_Plan.IgnoreCost = true;
    m_Plan.BuildImmediately = true;
}

void CTool_PlaceWalls::Activate() {
    m_SelectedType = 0;
    m_PointCount = 0;
    // Deactivate leaves this flag alone, so it is cleared here: coming back to the tool never goes
    // on with a wall begun earlier.
    m_Drawing = false;
    m_Invalid = false;
    GetConfigManager().Set(ConfigDrawEntities, 1);
    Editor::MarkDrawSettingsChanged();
    if (m_Dialog.GetEntries().empty()) m_Dialog.Fill();
}

void CTool_PlaceWalls::Deactivate() {
    m_Preview.Clear();
    // OnMove may have left the forbidden cursor set, so the arrow is put back on leaving.
    Editor::SetEditorCursor(kWallsCursorArrow);
}

bool CTool_PlaceWalls::HandleInput(const Tw::CInputEvent& event) {
    switch (event.GetEventId()) {
        case Tw::EventKeyDown:
        case Tw::EventKeyUp: {
            const auto* key = dynamic_cast<const Tw::CKeyEvent*>(&event);
            if (key == nullptr || (key->m_KeyData & 0xFFFF) != kShiftKey) return false;
            const bool flip = event.GetEventId() == Tw::EventKeyDown;
            // Holding Shift can repeat the key-down; from the second on the flag already matches,
            // and the event is passed on without a redraw.
            if (m_Plan.ForceFliped == flip) return false;
            m_Plan.ForceFliped = flip;
            RefreshPreview();
            return true;
        }
        case Tw::EventMouseMove: {
            const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event);
            if (mouse == nullptr || (mouse->m_KeyData & Tw::kMouseButtonMiddle) != 0) return false;
            return OnMove();
        }
        case Tw::EventMouseButtonDown: {
            const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event);
            return mouse != nullptr && OnButtonDown(mouse->m_KeyData);
        }
        default:
            return false;
    }
}

bool CTool_PlaceWalls::OnMove() {
    if (m_Drawing) {
        // The segments are worked out anew from the moved end before IsValid judges the plan;
        // asking first would judge the segments of the previous move.
        m_Plan.SetEndPosition(WallsMousePosition());
        m_Plan.RecalculateSegments();
        m_Invalid = !m_Plan.IsValid();
    } else {
        m_SelectedType = m_Dialog.GetSelectedType();
        if (m_SelectedType == 0) {
            m_PointCount = 0;
            m_Preview.Clear();
            return true;
        }
        if (m_SelectedType != m_Plan.SegmentType) {
            m_Plan.SetSegmentType(m_SelectedType);
            m_Preview.Clear();
        }
        m_Plan.PlayerId = GetToolPlayer();
        m_Plan.SetStartPosition(WallsMousePosition());
        m_Invalid = !m_Plan.IsStartValid();
    }
    Editor::SetEditorCursor(m_Invalid ? kWallsCursorForbidden : kWallsCursorArrow);
    RefreshPreview();
    m_PointCount = m_Plan.GetSegmentCount();
    return true;
}

bool CTool_PlaceWalls::OnButtonDown(int32_t keyData) {
    if ((keyData & Tw::kMouseButtonLeft) != 0) {
        if (m_Drawing) {
            if (!m_Plan.IsValid()) return true;
            // The end is copied before building, since it becomes the next start once the plan has
            // been used. m_Drawing stays true, so valid presses at A, B and C build the walls A-B
            // and B-C. If building fails, the plan keeps its start and the press can be tried
            // again.
            const EGL::C2DVector last = m_Plan.GetPointPosition(m_Plan.GetPointCount() - 1);
            if (CreateWallWithUndo(m_Plan)) {
                m_Plan.SetStartPosition(last);
                RefreshPreview();
                m_PointCount = 1;
                MarkMapModified();
            }
        } else if (m_SelectedType != 0 && m_Plan.SegmentType != 0 && m_Plan.IsStartValid()) {
            m_PointCount = 1;
            m_Drawing = true;
        }
        return true;
    }
    if ((keyData & Tw::kMouseButtonRight) != 0) {
        // Only the unfinished wall is dropped, and pieces of the chain already built stay. Another
        // right press then reaches the deletion below.
        if (m_Drawing) {
            m_PointCount = 0;
            m_Drawing = false;
            m_Preview.Clear();
            return true;
        }
        if (DeleteWallPieceWithUndo(m_Picker())) MarkMapModified();
        return true;
    }
    return false;
}

void CTool_PlaceWalls::RefreshPreview() {
    if (m_SelectedType == 0) return;
    m_Preview.Invalid = m_Invalid;
    m_Preview.Models.clear();
    // Each piece as the wall would be built: the segments turned by the
    // plan's orientation (its flip faces them the other way), the turrets
    // turned across the wall.
    const float orientation = m_Plan.GetOrientation(false);
    const float turrets = EGL::CWallManager::GetTurretOrientationForPlanPoint(m_Plan.TurretType, orientation);
    const uint32_t points = m_Plan.GetPointCount();
    if (points > 0) m_Preview.Models.push_back({m_Plan.TurretType, m_Plan.GetPointPosition(0), turrets});
    // Until a first press has fixed the start, the turret under the cursor is all there is to
    // show.
    if (points == 0 || !m_Drawing) {
        m_Preview.Show();
        return;
    }
    const uint32_t segments = m_Plan.GetSegmentCount();
    m_Preview.Models.push_back({m_Plan.TurretType, m_Plan.GetPointPosition(points - 1), turrets});
    for (uint32_t i = 0; i < segments; ++i) {
        m_Preview.Models.push_back(
            {m_Plan.SegmentType, m_Plan.GetSegmentMidpoint(i), orientation, m_Plan.GetSegmentHalfLength(i)});
    }
    // The two end turrets are in the list already, so this runs from 1 to points - 2. With 4
    // points and 3 segments the list holds turrets 0 and 3, segments 0 to 2, then turrets 1 and 2:
    // 7 models.
    for (uint32_t i = 1; i + 1 < points; ++i) {
        m_Preview.Models.push_back({m_Plan.TurretType, m_Plan.GetPointPosition(i), turrets});
    }
    m_Preview.Show();
}
