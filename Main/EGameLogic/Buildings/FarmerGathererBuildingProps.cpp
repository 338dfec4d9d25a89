/*
 * Saves and loads the farmer and gatherer building props and finds them by entity type. Each
 * Serialize runs a member table, built on its first call and shared by all props of that class,
 * which covers the upgradable base and then the class's own fields. The lookups fetch the general
 * building props and cast them to the wanted class.
 */
#include "EGameLogic/Buildings/FarmerGathererBuildingProps.h"

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

void CFarmerBuildingProperties::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CFarmerBuildingProperties;
        // Applies to the class's own fields below, so data may leave out MaxEffectRange, for
        // example.
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<P, CUpgradableBuildingProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, PastureType), kEntityTypesIDManagerKey, "PastureType",
                                   o);
        // Categories go through a different ID manager than the pasture's entity type; with the
        // wrong one the ID would be looked up among the wrong names.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, HarvestableCategory), kEntityCategoriesIDManagerKey,
                                   "HarvestableCategory", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, MaxEffectRange), "MaxEffectRange", o);
    });
    table.Serialize(serializer, this);
}

void CGathererBuildingProperties::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CGathererBuildingProperties;
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<P, CUpgradableBuildingProps>(b.Next(), nullptr, 0);
        // All three huntable fields use the category manager, since they hold the same kind of ID.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, HuntablesCategory), kEntityCategoriesIDManagerKey,
                                   "HuntablesCategory", o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, OptionalHuntableCategory1),
                                   kEntityCategoriesIDManagerKey, "OptionalHuntableCategory1", o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, OptionalHuntableCategory2),
                                   kEntityCategoriesIDManagerKey, "OptionalHuntableCategory2", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, MaxEffectRange), "MaxEffectRange", o);
    });
    table.Serialize(serializer, this);
}

// An unknown type gives null, as does one with other props, because dynamic_cast passes null
// through.
const CFarmerBuildingProperties* GetFarmerBuildingProperties(uint32_t entityType) {
    return dynamic_cast<const CFarmerBuildingProperties*>(CBuilding::GetBuildingPropsByType(entityType));
}

const CGathererBuildingProperties* GetGathererBuildingProperties(uint32_t entityType) {
    return dynamic_cast<const CGathererBuildingProperties*>(CBuilding::GetBuildingPropsByType(entityType));
}

TW_REGISTER_CLASS(EGL::CFarmerBuildingProperties, CFarmerBuildingProperties::kClassId);
TW_REGISTER_CLASS(EGL::CGathererBuildingProperties, CGathererBuildingProperties::kClassId);

}  // namespace EGL
