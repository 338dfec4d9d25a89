#pragma once
// CTool_PlaceWalls: tool 14 ("PlaceWalls"), which draws town walls as
// chains: the first left click starts a wall at a turret, each further one
// builds the planned wall at once and the next starts from its end; the
// right button cancels the plan, or without one deletes the wall segment
// or gate under the mouse.  Shift flips the planned wall.  The logic's wall
// plan snaps to the walls there are and checks the placement; the preview
// shows the planned turrets and segments.

#include <cstdint>

#include "EGameLogic/Walls/WallPlan.h"
#include "MapEditor/Tools/Walls/WallPreview.h"
#include "MapEditor/Tools/Walls/WallTypeList.h"

class CTool_PlaceWallsDialog final : public CWallTypeListDialog {
public:
    static constexpr int32_t kResource = 234;
    CTool_PlaceWallsDialog();
};

class CTool_PlaceWalls final : public ITool {
public:
    static constexpr int32_t kShiftKey = 16;

    // The entity under the mouse (null: the view's pick).
    using EntityPicker = uint32_t (*)();
    explicit CTool_PlaceWalls(EntityPicker picker = nullptr);

    void Activate() override;
    void Deactivate() override;
    void Render() override { m_Preview.Render(); }
    bool HandleInput(const Tw::CInputEvent& event) override;
    void OnMapChanged() override { m_Dialog.Fill(); }

    CTool_PlaceWallsDialog& GetWallsDialog() { return m_Dialog; }
    bool IsDrawing() const { return m_Drawing; }
    const EGL::CWallPlan& GetPlan() const { return m_Plan; }
    const SWallPreview& GetPreview() const { return m_Preview; }
    uint32_t GetPointCount() const { return m_PointCount; }

private:
    bool OnMove();
    bool OnButtonDown(int32_t buttons);
    void RefreshPreview();

    CTool_PlaceWallsDialog m_Dialog;
    uint32_t m_SelectedType = 0;
    uint32_t m_PointCount = 0;
    bool m_Drawing = false;
    EGL::CWallPlan m_Plan;
    bool m_Invalid = false;
    SWallPreview m_Preview;
    EntityPicker m_Picker;
};
