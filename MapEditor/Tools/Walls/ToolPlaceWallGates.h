#pragma once
// CTool_PlaceWallGates: tool 15 ("PlaceWallGates"), which places gate
// buildings into walls, turned by Shift + wheel in steps of 10 degrees;
// the right button deletes the wall segment or gate under the mouse.  The
// logic's gate plan snaps to the turrets there are and checks the
// placement; the preview shows the gate and its two turrets.

#include <cstdint>

#include "EGameLogic/Walls/WallGatePlan.h"
#include "MapEditor/Tools/Walls/WallPreview.h"
#include "MapEditor/Tools/Walls/WallTypeList.h"

class CTool_PlaceWallGatesDialog final : public CWallTypeListDialog {
public:
    static constexpr int32_t kResource = 328;
    CTool_PlaceWallGatesDialog();
};

class CTool_PlaceWallGates final : public ITool {
public:
    // The entity under the mouse (null: the view's pick).
    using EntityPicker = uint32_t (*)();
    explicit CTool_PlaceWallGates(EntityPicker picker = nullptr);

    void Activate() override;
    void Deactivate() override { m_Preview.Clear(); }
    void Render() override { m_Preview.Render(); }
    bool HandleInput(const Tw::CInputEvent& event) override;
    void OnMapChanged() override { m_Dialog.Fill(); }

    CTool_PlaceWallGatesDialog& GetGatesDialog() { return m_Dialog; }
    // Degrees, within -350 .. 350.
    int32_t GetRotation() const { return m_Rotation; }
    const EGL::CWallGatePlan& GetPlan() const { return m_Plan; }
    const SWallPreview& GetPreview() const { return m_Preview; }

private:
    void RefreshPreview();

    CTool_PlaceWallGatesDialog m_Dialog;
    int32_t m_Rotation = 0;
    uint32_t m_SelectedType = 0;
    EGL::CWallGatePlan m_Plan;
    SWallPreview m_Preview;
    EntityPicker m_Picker;
};
