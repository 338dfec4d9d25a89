/*
 * Passes a resource creator's base part, good and amount through one of two member tables, which
 * differ in key names and flags. Serialize picks the table by the stored version, and both
 * describe the same two fields. A field added to one table needs an entry in the other, or one
 * layout loses it.
 */
#include "EGameLogic/Entities/ResourceDoodadCreator.h"

#include "EGameLogic/Props/GoodAmounts.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {
namespace {

// Lets an Amount of 0, the field's initial value, stay out of the short form: a new object already
// holds it.
constexpr uint32_t kDoodadCreatorShortFlags = Tw::SerializationFlagOptional | Tw::SerializationFlagOmitDefault;

Tw::CMemberTable& ResourceDoodadLongTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CResourceDoodadCreator, CEntityCreator>(b.Next(), nullptr,
                                                                           Tw::SerializationFlagOptional);
        // Unlike "G" in the short table, this entry is not marked optional.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CResourceDoodadCreator, GoodType), kGoodsIDManagerKey,
                                   "GoodType", Tw::SerializationFlagIDMustExist);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CResourceDoodadCreator, Amount), "Amount",
                                Tw::SerializationFlagOptional);
    });
    return table;
}

Tw::CMemberTable& ResourceDoodadShortTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CResourceDoodadCreator, CEntityCreator>(b.Next(), nullptr,
                                                                           Tw::SerializationFlagOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CResourceDoodadCreator, GoodType), kGoodsIDManagerKey,
                                   "G", kDoodadCreatorShortFlags | Tw::SerializationFlagIDMustExist);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CResourceDoodadCreator, Amount), "Am",
                                kDoodadCreatorShortFlags);
    });
    return table;
}

}  // namespace

TW_REGISTER_CLASS(EGL::CResourceDoodadCreator, CResourceDoodadCreator::kClassId);

void CResourceDoodadCreator::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    // Version 1 takes the long names; any other value, such as 2, falls through to the short ones.
    if (GetStoredVersion(serializer, version, "GoodType") == 1) {
        ResourceDoodadLongTable().Serialize(serializer, this);
        return;
    }
    ResourceDoodadShortTable().Serialize(serializer, this);
}

}  // namespace EGL
