/*
 * Moves the models, fire counts and colour of an outer rim building through a serializer by way of
 * a member table, and answers lookups on the loaded values. The table pairs each name with an
 * offset into the object, so Serialize only hands over the object, and the lookups read the same
 * fields directly. An upgrade number or level picks the field. The scaffold and rubble lookups
 * replace a missing entry with another one, while the night model and fire count lookups return
 * what the chosen field holds.
 */
#include "EDisplay/Props/OuterRimBuildingProps.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

constexpr uint32_t kOuterRimOptional = Tw::SerializationFlagOptional;

// Built on the first call and kept for the life of the program. It stores offsets, not object
// addresses, so one table serves all instances.
Tw::CMemberTable& OuterRimPropsTable() {
    using P = COuterRimBuildingProps;
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<P, CBuildingProps>(b.Next(), nullptr, 0);
        const auto model = [&b](uint32_t offset, const char* name) {
            Tw::InitIDMemberDescriptor(b.Next(), offset, kModelsIDManagerKey, name, kOuterRimOptional);
        };
        model(TW_MEMBER_OFFSET(P, Upgrade1), "Upgrade1");
        model(TW_MEMBER_OFFSET(P, Upgrade2), "Upgrade2");
        model(TW_MEMBER_OFFSET(P, Upgrade1_Site), "Upgrade1_Site");
        model(TW_MEMBER_OFFSET(P, Upgrade2_Site), "Upgrade2_Site");
        model(TW_MEMBER_OFFSET(P, Upgrade1_Destroyed), "Upgrade1_Destroyed");
        model(TW_MEMBER_OFFSET(P, Upgrade2_Destroyed), "Upgrade2_Destroyed");
        model(TW_MEMBER_OFFSET(P, Main_Lights), "Main_Lights");
        model(TW_MEMBER_OFFSET(P, Upgrade1_Lights), "Upgrade1_Lights");
        model(TW_MEMBER_OFFSET(P, Upgrade2_Lights), "Upgrade2_Lights");
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, FireCountMain), "FireCountMain", kOuterRimOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, FireCountUpgrade1), "FireCountUpgrade1",
                                kOuterRimOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, FireCountUpgrade2), "FireCountUpgrade2",
                                kOuterRimOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, MaxDarknessFactor), "MaxDarknessFactor",
                                kOuterRimOptional);
        Tw::InitMemberDescMemberObject<CFloatColorRGBA>(b.Next(), TW_MEMBER_OFFSET(P, DirtColor), "DirtColor",
                                                        kOuterRimOptional);
    });
    return table;
}

}  // namespace

void COuterRimBuildingProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    OuterRimPropsTable().Serialize(serializer, this);
}

void COuterRimBuildingProps::CollectModelIDs(std::set<uint32_t>& models) const {
    CBuildingProps::CollectModelIDs(models);
    for (const uint32_t model : {Upgrade1, Upgrade2, Upgrade1_Site, Upgrade2_Site, Upgrade1_Destroyed,
                                 Upgrade2_Destroyed, Main_Lights, Upgrade1_Lights, Upgrade2_Lights}) {
        // A 0 means the member names no model and must stay out of the set. A model used by
        // several members ends up in the set once.
        if (model != 0) models.insert(model);
    }
}

uint32_t COuterRimBuildingProps::GetConstructionSiteModel() const {
    // With ConstructionSite 0 and Upgrade1_Site 7 the result is 7. If both are 0 the result is 0,
    // so callers still have to expect no model.
    return ConstructionSite != 0 ? ConstructionSite : Upgrade1_Site;
}

uint32_t COuterRimBuildingProps::GetUpgradeSite(uint32_t upgrade) const {
    // Only upgrade 2 with a scaffold of its own leaves the first entry; 0, 1 or 3 all give
    // Upgrade1_Site.
    return upgrade == 2 && Upgrade2_Site != 0 ? Upgrade2_Site : Upgrade1_Site;
}

uint32_t COuterRimBuildingProps::GetUpgradeRubble(uint32_t upgrade) const {
    return upgrade == 2 && Upgrade2_Destroyed != 0 ? Upgrade2_Destroyed : Upgrade1_Destroyed;
}

uint32_t COuterRimBuildingProps::GetNightModel(uint32_t level) const {
    // There is no fallback here: level 2 with Upgrade2_Lights at 0 returns 0, not Main_Lights.
    return level == 1 ? Upgrade1_Lights : level == 2 ? Upgrade2_Lights : Main_Lights;
}

int32_t COuterRimBuildingProps::GetFireCount(uint32_t level) const {
    return level == 1 ? FireCountUpgrade1 : level == 2 ? FireCountUpgrade2 : FireCountMain;
}

TW_REGISTER_CLASS(ED::COuterRimBuildingProps, COuterRimBuildingProps::kClassId);

}  // namespace ED
