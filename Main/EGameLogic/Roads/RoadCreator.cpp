/*
 * Maps the fields of a road record to stored names and registers the class under its identifier.
 * Two member tables cover the same four fields, one with one-letter names and one with full names,
 * and serialization hands the object to the table its version argument selects. Fields are
 * described by offset, so a field added to the record needs an entry here before it is stored.
 */
#include "EGameLogic/Roads/RoadCreator.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {
namespace {

constexpr uint32_t kRoadCreatorOptional = Tw::SerializationFlagOptional;
constexpr uint32_t kRoadCreatorShort = Tw::SerializationFlagOptional | Tw::SerializationFlagOmitDefault;

Tw::CMemberTable& RoadCreatorShortTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CRoadCreator, PlayerID), "P", kRoadCreatorShort);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CRoadCreator, Trail), "T", kRoadCreatorShort);
        // The points lack the omit-default flag that the player and trail entries carry.
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(CRoadCreator, Start), "S",
                                                  kRoadCreatorOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(CRoadCreator, End), "E",
                                                  kRoadCreatorOptional);
    });
    return table;
}

Tw::CMemberTable& RoadCreatorLongTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CRoadCreator, PlayerID), "PlayerID", kRoadCreatorOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CRoadCreator, Trail), "Trail", kRoadCreatorOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(CRoadCreator, Start), "Start",
                                                  kRoadCreatorOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(CRoadCreator, End), "End",
                                                  kRoadCreatorOptional);
    });
    return table;
}

}  // namespace

TW_REGISTER_CLASS(EGL::CRoadCreator, CRoadCreator::kClassId);

// Version 1 alone selects the long names; any other number falls to the short table.
void CRoadCreator::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    (version == 1 ? RoadCreatorLongTable() : RoadCreatorShortTable()).Serialize(serializer, this);
}

}  // namespace EGL
