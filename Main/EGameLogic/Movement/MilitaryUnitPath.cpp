#include "EGameLogic/Movement/MilitaryUnitPath.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilitaryUnitPath, EGL::CMilitaryUnitPath::kClassId);

namespace EGL {

void CMilitaryUnitPath::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using S = CMilitaryUnitPath;
        Tw::InitMemberDescBaseClass<S, CPath>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(S, BlockRadius), "BlockRadius", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, AvoidingCollisions), "AvoidingCollisions", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, CanbeSmoothed), "CanbeSmoothed", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, PrefersRoad), "PrefersRoad", 0);
    });
    table.Serialize(serializer, this);
}

bool CMilitaryUnitPath::ComputeFinePath(const C2DVector& from, const C2DVector& to, float startOrientation,
                                        uintptr_t data) {
    FindFinePath(from, to, startOrientation, static_cast<int32_t>(data));
    return WayPoints.size() >= 2;
}

}  // namespace EGL
