/*
 * Packs a wall or gate plan into the creator from which its construction site is made, and
 * measures a planned wall for the display. The wall creator holds its plan in a reduced form:
 * SetWallPlan cuts it to its end points and GetWallPlan works out the points between them again.
 * The gate creator carries its plan unchanged.
 */
#include "EGameLogic/Walls/WallConstructionSiteCreators.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {

TW_REGISTER_CLASS(EGL::CWallConstructionSiteCreator, CWallConstructionSiteCreator::kClassId);
TW_REGISTER_CLASS(EGL::CWallGateConstructionSiteCreator, CWallGateConstructionSiteCreator::kClassId);

void CWallConstructionSiteCreator::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    using S = CWallConstructionSiteCreator;
    // Built on the first call and shared by all later ones.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<S, CEntityCreator>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<CWallPlan>(b.Next(), TW_MEMBER_OFFSET(S, WallPlan), "WallPlan",
                                                  Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

void CWallConstructionSiteCreator::SetWallPlan(const CWallPlan& plan) {
    WallPlan = plan;
    WallPlan.KeepEndPointsOnly();
}

CWallPlan CWallConstructionSiteCreator::GetWallPlan() const {
    // Works on a copy, so the stored plan stays reduced however often it is read.
    CWallPlan plan(WallPlan);
    plan.RecalculateSegments();
    return plan;
}

void CWallGateConstructionSiteCreator::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    using S = CWallGateConstructionSiteCreator;
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<S, CEntityCreator>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<CWallGatePlan>(b.Next(), TW_MEMBER_OFFSET(S, WallGatePlan), "WallGatePlan",
                                                      Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

float IWallConstructionSiteDisplay::GetPlannedHalfLength() const {
    float sum = 0.0f;
    for (uint32_t i = 0; i < m_Plan.GetSegmentCount(); ++i) sum += m_Plan.GetSegmentHalfLength(i);
    return sum;
}

void IWallConstructionSiteDisplay::GetPlanStartOffset(float& x, float& y) const {
    const C2DVector first = m_Plan.GetPointPosition(0);
    C2DVector offset;
    // A site at (100, 80) whose first point is (120, 80) gives (20, 0).
    if (first != C2DVector()) offset = first - GetBuilding().Position;
    x = offset.X;
    y = offset.Y;
}

void IWallConstructionSiteDisplay::GetPlanEndOffset(float& x, float& y) const {
    const uint32_t count = m_Plan.GetPointCount();
    // The unsigned count is tested first because count - 1 would wrap around at 0; a plan without
    // points gives (0, 0).
    const C2DVector offset = count > 0 ? m_Plan.GetPointPosition(count - 1) - GetBuilding().Position : C2DVector();
    x = offset.X;
    y = offset.Y;
}

}  // namespace EGL
