/*
 * Adds the construction site, decal and fire members to the entity props, both for serialization
 * and for gathering model IDs. Serialize hands the object to a member table that is built on first
 * use, shared by all instances, and reaches the members by offset. CollectModelIDs extends the
 * base's set, so an override in a subclass has to call this version to keep these two models.
 */
#include "EDisplay/Props/BuildingProps.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

constexpr uint32_t kOptional = Tw::SerializationFlagOptional;

Tw::CMemberTable& BuildingPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        // The base-class entry comes first and, unlike the members after it, carries no optional
        // flag.
        Tw::InitMemberDescBaseClass<CBuildingProps, CEntityProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CBuildingProps, ConstructionSite), kModelsIDManagerKey,
                                   "ConstructionSite", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CBuildingProps, Decal), kModelsIDManagerKey, "Decal",
                                   kOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CBuildingProps, FireCountConstructionSite),
                                 "FireCountConstructionSite", kOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CBuildingProps, DecalUseRoadTexture), "DecalUseRoadTexture",
                               kOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CBuildingProps, FireNodeCount), "FireNodeCount",
                                 kOptional);
    });
    return table;
}

}  // namespace

void CBuildingProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    BuildingPropsTable().Serialize(serializer, this);
}

void CBuildingProps::CollectModelIDs(std::set<uint32_t>& models) const {
    CEntityProps::CollectModelIDs(models);
    // ID 0 stands for no model and must stay out of the set.
    if (ConstructionSite != 0) models.insert(ConstructionSite);
    if (Decal != 0) models.insert(Decal);
}

TW_REGISTER_CLASS(ED::CBuildingProps, CBuildingProps::kClassId);

}  // namespace ED
