#pragma once
// The wall display.  ED::CWall shows a wall segment of any length with one
// model: the type's model whose width fits the segment best, stretched
// along its x axis to the segment's length; the wall effect gets a slope
// description ("g_SlopeInfo": the model's start x, the left end's height
// over the centre's, the height difference between the ends and one over
// the model length) with which it shears the wall to the ground between
// its ends, and the direction the entity answers follows that slope.  Long
// segments show a door model at each end.
// ED::CWallConstructionSite shows a wall being built and marks both ends
// of its plan; ED::CWallBuilding (turrets, gates) is a display building
// with the wall's colouring.

#include <cstdint>
#include <functional>

#include "EDisplay/Services/DisplayEntities/DisplayBuilding.h"
#include "Platform/Gfx/Math/MathTypes.h"
#include "TwRwExt/Effects/Effect.h"

namespace ED {

class CWallProps;

// What a slope fit gives: the slope description, the direction, the x
// scale and the heights at the two ends.
struct SWallSlopeFit {
    float SlopeInfo[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Platform::Kit::Vec3 Direction{0.0f, 0.0f, 1.0f};
    float XScale = 1.0f;
    float LeftHeight = 0.0f, RightHeight = 0.0f;
};

// Fits a model spanning minX .. maxX along its x axis to a segment of half
// length `halfLength` centred at (x, y) and turned by `orientation`
// (radians) over the ground `height`.  A model of no length gets scale 1
// and no slope.
SWallSlopeFit FitWallSlope(float minX, float maxX, float halfLength, float orientation, float x, float y,
                           const std::function<float(float, float)>& height);

// Whether a segment of that half length shows its doors: its full length
// above the props' threshold.
bool WallShowsDoors(const CWallProps& props, float halfLength);

class CWall : public CDisplayBuilding {
public:
    static constexpr uint32_t kClassId = 0x2B0AE591u;
    // The nodes the doors stand at: the left end and the right end.
    static constexpr int32_t kLeftDoorNode = 210;
    static constexpr int32_t kRightDoorNode = 211;

    CWall();
    // Destroys the door clumps.
    ~CWall() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void CreateModel(uint32_t modelOverride) override;
    void UpdateFromLogic(uint32_t turn, float time) override;
    void PrepareAtomicForPass(Platform::Kit::Atomic* atomic, int32_t pass) override;
    float GetClipHeight(Platform::Kit::Clump* clump) const override;
    Platform::Kit::Vec3 GetDirection(Platform::Kit::Clump* /*clump*/) const override { return m_Direction; }
    // The display building's heights plus the height difference of the ends.
    float GetModelHeight() const override;
    float GetConstructionSiteHeight() const override;
    // The main clump at the offset, then the doors when shown.
    void PlaceMainClump(const SLogicPlacement& placement, const Platform::Kit::Vec3& offset) override;

    // Chooses the model for the current half length, fits it to the ground
    // and shows or hides the doors.
    void RefitWall();
    // Stands a door (side 1 the left one at node 210, side 0 the right one
    // at node 211) at the segment's end, turned like the wall (the right
    // one the other way round); nothing without the node or the clump.
    void PlaceWallDoor(int32_t side, const Platform::Kit::Vec3& offset);

    const CWallProps* GetWallProps() const { return m_Props; }
    float GetHalfLength() const { return m_HalfLength; }
    const float* GetSlopeInfo() const { return m_SlopeInfo; }
    bool AreDoorsShown() const { return m_DoorsShown; }
    Platform::Kit::Clump* GetLeftDoorClump() const { return m_LeftDoor; }
    Platform::Kit::Clump* GetRightDoorClump() const { return m_RightDoor; }
    // The half length the logic reports now (the segment's, else the
    // plan's; 1 without either).
    float ReadHalfLength() const;

protected:
    bool IsDoorClump(const Platform::Kit::Clump* clump) const {
        return clump != nullptr && (clump == m_LeftDoor || clump == m_RightDoor);
    }
    // Sets the wall's "g_SlopeInfo" on the effect (zeros when `zero`).
    void SetSlopeInfo(TwRw::CEffect* effect, bool zero);

private:
    void ShowDoors(bool shown);

    float m_SlopeInfo[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Platform::Kit::Vec3 m_Direction{0.0f, 0.0f, 1.0f};
    TwRw::CEffectParameterHandle m_HealthParameter;
    TwRw::CEffectParameterHandle m_SlopeParameter;
    const CWallProps* m_Props = nullptr;
    bool m_RefitNeeded = true;
    bool m_DoorsShown = false;
    float m_HalfLength = 1.0f;
    Platform::Kit::Clump* m_LeftDoor = nullptr;
    Platform::Kit::Clump* m_RightDoor = nullptr;
};

class CWallConstructionSite : public CWall {
public:
    static constexpr uint32_t kClassId = 0x0B8B3745u;

    // Removes the end markers.
    ~CWallConstructionSite() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The wall's model, then the end markers (the type's Model2) at the
    // plan's first point (unless that is the site's own position) and at
    // its last point.
    void CreateModel(uint32_t modelOverride) override;
    void PrepareAtomicForPass(Platform::Kit::Atomic* atomic, int32_t pass) override;

    Platform::Kit::Clump* GetFirstMarker() const { return m_FirstMarker; }
    Platform::Kit::Clump* GetLastMarker() const { return m_LastMarker; }

private:
    void PlaceMarker(Platform::Kit::Clump* marker, float dx, float dy);

    Platform::Kit::Clump* m_FirstMarker = nullptr;
    Platform::Kit::Clump* m_LastMarker = nullptr;
};

class CWallBuilding : public CDisplayBuilding {
public:
    static constexpr uint32_t kClassId = 0x2687E695u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void PrepareAtomicForPass(Platform::Kit::Atomic* atomic, int32_t pass) override;
};

// The wall's colour factor: (1, 1, 1, 1), knocked down (0.66, 0.51, 0.3),
// highlighted times (2, 0.5, 0.5), and a damaged finished piece darkened
// by its health clamped to minHealth .. 1.
Platform::Gfx::Vec4 WallColor(bool knockedDown, bool highlighted, float health, float progress, float minHealth);

}  // namespace ED
