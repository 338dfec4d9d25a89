#pragma once
// The creators of the wall construction sites, which carry the plan the
// site will build (EGL::CWallConstructionSiteCreator: one wall edge;
// EGL::CWallGateConstructionSiteCreator: one gate), and
// EGL::IWallConstructionSiteDisplay, the display part that tells the
// display where the planned wall runs.
//
// Both creators store the base creator as a nameless base block, then the
// plan as the block "WallPlan" or "WallGatePlan" (optional: a creator
// without it keeps a new plan).

#include <cstdint>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallPlan.h"

namespace EGL {

class CWallConstructionSiteCreator : public CEntityCreator {
public:
    static constexpr uint32_t kClassId = 0x51D8F415u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // A copy of the plan that keeps only its first and last point.
    void SetWallPlan(const CWallPlan& plan);
    // The plan with its points cut again from its ends.
    CWallPlan GetWallPlan() const;

    CWallPlan WallPlan;
};

class CWallGateConstructionSiteCreator : public CEntityCreator {
public:
    static constexpr uint32_t kClassId = 0x4DCB3AC5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    CWallGatePlan WallGatePlan;
};

// The display part of a wall construction site: where the planned wall
// runs, relative to the site.
class IWallConstructionSiteDisplay : public IBuildingDisplay {
public:
    static constexpr uint32_t kPartId = 0x388BCBC5u;

    IWallConstructionSiteDisplay(CBuilding& site, const CWallPlan& plan) : IBuildingDisplay(site), m_Plan(plan) {}
    uint32_t GetClassIdentifier() const override { return kPartId; }
    // The sum of the half lengths of the plan's edges.
    float GetPlannedHalfLength() const;
    // The plan's first point (the start turret's position when it starts at
    // one) less the site's position; (0, 0) when that point is (0, 0).
    void GetPlanStartOffset(float& x, float& y) const;
    void GetPlanEndOffset(float& x, float& y) const;

private:
    const CWallPlan& m_Plan;
};

}  // namespace EGL
