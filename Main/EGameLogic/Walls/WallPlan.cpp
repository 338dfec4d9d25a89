#include "EGameLogic/Walls/WallPlan.h"

#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

Tw::CMemberTable& WallPlanMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t type = Tw::SerializationFlagIDMustExist;
        constexpr uint32_t optional = Tw::SerializationFlagOptional;
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CWallPlan, PlayerId), "PlayerId", 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CWallPlan, TurretType), kEntityTypesIDManagerKey,
                                   "TurretType", type);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CWallPlan, SegmentType), kEntityTypesIDManagerKey,
                                   "SegmentType", type);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CWallPlan, IgnoreCost), "IgnoreCost", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CWallPlan, ForceFliped), "ForceFliped", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CWallPlan, UseOldFlipping), "UseOldFlipping", optional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CWallPlan, BuildImmediately), "BuildImmediately", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CWallPlan, ForceValid), "ForceValid", optional);
    });
    return table;
}

}  // namespace

CWallPlan::CWallPlan() : Points(2) {}

bool CWallPlan::HasSameStoredValues(const CWallPlan& other) const {
    return PlayerId == other.PlayerId && TurretType == other.TurretType && SegmentType == other.SegmentType &&
           IgnoreCost == other.IgnoreCost && ForceFliped == other.ForceFliped &&
           UseOldFlipping == other.UseOldFlipping && BuildImmediately == other.BuildImmediately &&
           ForceValid == other.ForceValid && Points == other.Points;
}

void CWallPlan::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    if (serializer->IsReading()) {
        // A file without them leaves them false.
        UseOldFlipping = false;
        ForceValid = false;
    }
    WallPlanMemberTable().Serialize(serializer, this);
    const uint32_t count =
        serializer->BeginOfCollection("Segmentation", static_cast<uint32_t>(Points.size()), 0);
    if (serializer->IsReading()) {
        // Points are appended as they are read: the count is the file's.
        Points.clear();
        for (uint32_t i = 0; i < count; ++i) {
            C2DVector point;
            SerializeC2DVector(serializer, point, "Segment");
            Points.push_back(point);
        }
    } else {
        for (C2DVector& point : Points) SerializeC2DVector(serializer, point, "Segment");
    }
    serializer->EndOfCollection();
}

}  // namespace EGL
