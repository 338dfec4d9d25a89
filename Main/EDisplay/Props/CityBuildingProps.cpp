/*
 * Holds the component models of a city house per level and answers lookups on them. Most members
 * go through the member table, while the luxury items are serialized by hand afterwards as
 * numbered blocks. The lookups follow three policies: fall back to a lower level, return the exact
 * entry or 0, or clamp the indices. Collecting model IDs and preload hints builds on the base
 * classes, and the preload path comes back to this class's CollectModelIDs through virtual
 * dispatch.
 */
#include "EDisplay/Props/CityBuildingProps.h"

#include <algorithm>
#include <cstdio>

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

constexpr uint32_t kCityOptional = Tw::SerializationFlagOptional;

// Adds one optional model ID entry, resolved by name through the models ID manager.
void CityModelMember(Tw::CMemberTable::CBuilder& b, uint32_t offset, const char* name) {
    Tw::InitIDMemberDescriptor(b.Next(), offset, kModelsIDManagerKey, name, kCityOptional);
}

Tw::CMemberTable& CityBuildingPropsTable() {
    using P = CCityBuildingProps;
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<P, CBuildingProps>(b.Next(), nullptr, 0);
        // Array index and serialized suffix differ by one: level 0 is "Yard_1", level 2 is
        // "Yard_3". The destroyed roofs and the scaffolds leave out the number for level 0.
        CityModelMember(b, TW_MEMBER_OFFSET(P, Yard[0]), "Yard_1");
        CityModelMember(b, TW_MEMBER_OFFSET(P, Yard[1]), "Yard_2");
        CityModelMember(b, TW_MEMBER_OFFSET(P, Yard[2]), "Yard_3");
        CityModelMember(b, TW_MEMBER_OFFSET(P, Roof[0]), "Roof_1");
        CityModelMember(b, TW_MEMBER_OFFSET(P, Roof[1]), "Roof_2");
        CityModelMember(b, TW_MEMBER_OFFSET(P, Roof[2]), "Roof_3");
        CityModelMember(b, TW_MEMBER_OFFSET(P, RoofDestroyed[0]), "Roof_Destroyed");
        CityModelMember(b, TW_MEMBER_OFFSET(P, RoofDestroyed[1]), "Roof_Destroyed2");
        CityModelMember(b, TW_MEMBER_OFFSET(P, RoofDestroyed[2]), "Roof_Destroyed3");
        CityModelMember(b, TW_MEMBER_OFFSET(P, UpgradeSite[0]), "Upgrade_Site");
        CityModelMember(b, TW_MEMBER_OFFSET(P, UpgradeSite[1]), "Upgrade_Site2");
        CityModelMember(b, TW_MEMBER_OFFSET(P, UpgradeSite[2]), "Upgrade_Site3");
        // The fire counts are plain numbers and not model IDs, so they bypass CityModelMember. The
        // entries here do not follow the order in which the class declares its members.
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, FireCountFloor[0]), "FireCountFloor_1", kCityOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, FireCountFloor[1]), "FireCountFloor_2", kCityOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, FireCountFloor[2]), "FireCountFloor_3", kCityOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, FireCountRoof), "FireCountRoof", kCityOptional);
        CityModelMember(b, TW_MEMBER_OFFSET(P, Floor[0]), "Floor_1");
        CityModelMember(b, TW_MEMBER_OFFSET(P, Floor[1]), "Floor_2");
        CityModelMember(b, TW_MEMBER_OFFSET(P, Floor[2]), "Floor_3");
        CityModelMember(b, TW_MEMBER_OFFSET(P, Gable[0]), "Gable_1");
        CityModelMember(b, TW_MEMBER_OFFSET(P, Gable[1]), "Gable_2");
        CityModelMember(b, TW_MEMBER_OFFSET(P, Gable[2]), "Gable_3");
        CityModelMember(b, TW_MEMBER_OFFSET(P, LightFloor[0]), "LightFloor_1");
        CityModelMember(b, TW_MEMBER_OFFSET(P, LightFloor[1]), "LightFloor_2");
        CityModelMember(b, TW_MEMBER_OFFSET(P, LightFloor[2]), "LightFloor_3");
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, MaxFloorDarknessFactor), "MaxFloorDarknessFactor",
                                kCityOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, MaxRoofDarknessFactor), "MaxRoofDarknessFactor",
                                kCityOptional);
        Tw::InitMemberDescMemberObject<CFloatColorRGBA>(b.Next(), TW_MEMBER_OFFSET(P, RoofColorMultiply),
                                                        "RoofColorMultiply", kCityOptional);
        Tw::InitMemberDescMemberObject<CFloatColorRGBA>(b.Next(), TW_MEMBER_OFFSET(P, DirtColor), "DirtColor",
                                                        kCityOptional);
    });
    return table;
}

// The entry of the level, else of the next lower level down to 0.
uint32_t CityFallBack(const uint32_t (&row)[CCityBuildingProps::kLevels], uint32_t level) {
    // Clamps the level, then counts down with an unsigned index: the test compares before
    // decrementing, so the body runs for level down to 0 and the loop ends without wrapping. For
    // the row 7, 0, 0, level 5 becomes 2 and gives 7. For 0, 0, 9, level 1 gives 0, since the
    // search does not go up to higher levels.
    for (uint32_t i = std::min(level, CCityBuildingProps::kLevels - 1) + 1; i-- > 0;) {
        if (row[i] != 0) return row[i];
    }
    return 0;
}

// No clamping here: index 3 or more gives 0, where CityFallBack would treat it as level 2.
uint32_t CityExact(const uint32_t (&row)[CCityBuildingProps::kLevels], uint32_t index) {
    return index < CCityBuildingProps::kLevels ? row[index] : 0;
}

}  // namespace

CCityBuildingProps::CCityBuildingProps() = default;

void CCityBuildingProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    CityBuildingPropsTable().Serialize(serializer, this);
    Tw::CIDManager* models = Tw::GetIDManagerByKey(kModelsIDManagerKey);
    Tw::CIDManager* animations = Tw::GetIDManagerByKey(kAnimationsIDManagerKey);
    char block[32], name[32];
    for (uint32_t item = 0; item < kLuxuryItems; ++item) {
        // Block and member names count from 1: item 1 at level 2 is stored as "Upgrade_3" and
        // "Animation_3" within "Luxury_2". The two buffers are separate because the block name is
        // formed once per item and the member names inside it change.
        std::snprintf(block, sizeof block, "%s%d", "Luxury_", static_cast<int>(item + 1));
        const uint32_t version = serializer->BeginOfBlock(block, 1, 1, kCityOptional);
        // Version 0 while reading skips the members, and the item's entries keep the values they
        // had. Writing goes ahead whatever BeginOfBlock returns.
        if (version != 0 || !serializer->IsReading()) {
            for (uint32_t level = 0; level < kLevels; ++level) {
                std::snprintf(name, sizeof name, "%s%d", "Upgrade_", static_cast<int>(level + 1));
                serializer->SerializeID(LuxuryModel[item][level], models, name, kCityOptional);
                std::snprintf(name, sizeof name, "%s%d", "Animation_", static_cast<int>(level + 1));
                serializer->SerializeID(LuxuryAnimation[item][level], animations, name, kCityOptional);
            }
        }
        // Runs for a skipped block as well, so that each BeginOfBlock is matched.
        serializer->EndOfBlock();
    }
}

void CCityBuildingProps::CollectModelIDs(std::set<uint32_t>& models) const {
    CBuildingProps::CollectModelIDs(models);
    // The loop works because these rows share one array type. FireCountFloor has that type too but
    // holds counts, so adding it here would put false IDs into the set.
    for (const auto* row : {&Yard, &Roof, &RoofDestroyed, &UpgradeSite, &Floor, &Gable, &LightFloor}) {
        for (const uint32_t id : *row) {
            if (id != 0) models.insert(id);
        }
    }
    for (const auto& item : LuxuryModel) {
        for (const uint32_t id : item) {
            if (id != 0) models.insert(id);
        }
    }
}

void CCityBuildingProps::CollectPreloadHints(std::vector<uint32_t>& models, std::vector<uint32_t>& animations) const {
    // The base implementation calls the virtual CollectModelIDs, which already brings in the
    // component and luxury models of this class. Only the luxury animations remain to be added,
    // and they are appended without removing duplicates.
    CBuildingProps::CollectPreloadHints(models, animations);
    for (const auto& item : LuxuryAnimation) {
        for (const uint32_t id : item) {
            if (id != 0) animations.push_back(id);
        }
    }
}

uint32_t CCityBuildingProps::GetConstructionSiteModel() const {
    // Reads the first scaffold directly, so the result is 0 when both entries are 0, even if a
    // higher level has a scaffold.
    return ConstructionSite != 0 ? ConstructionSite : UpgradeSite[0];
}

uint32_t CCityBuildingProps::GetYard(uint32_t level) const { return CityFallBack(Yard, level); }
uint32_t CCityBuildingProps::GetGable(uint32_t level) const { return CityFallBack(Gable, level); }
uint32_t CCityBuildingProps::GetUpgradeSite(uint32_t level) const { return CityFallBack(UpgradeSite, level); }
uint32_t CCityBuildingProps::GetRoof(uint32_t level, bool destroyed) const {
    return CityFallBack(destroyed ? RoofDestroyed : Roof, level);
}
uint32_t CCityBuildingProps::GetFloor(uint32_t index) const { return CityExact(Floor, index); }
uint32_t CCityBuildingProps::GetNightModel(uint32_t level) const { return CityExact(LightFloor, level); }
uint32_t CCityBuildingProps::GetFireCountFloor(uint32_t index) const { return CityExact(FireCountFloor, index); }

uint32_t CCityBuildingProps::GetLuxuryModel(uint32_t item, uint32_t level) const {
    // Out-of-range arguments take the last entry: item 9 at level 7 reads LuxuryModel[3][2]. An
    // entry of 0 is returned as it is, with no search of lower levels.
    return LuxuryModel[std::min(item, kLuxuryItems - 1)][std::min(level, kLevels - 1)];
}

uint32_t CCityBuildingProps::GetLuxuryAnimation(uint32_t item, uint32_t level) const {
    return LuxuryAnimation[std::min(item, kLuxuryItems - 1)][std::min(level, kLevels - 1)];
}

TW_REGISTER_CLASS(ED::CCityBuildingProps, CCityBuildingProps::kClassId);

}  // namespace ED
