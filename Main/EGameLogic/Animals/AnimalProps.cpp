/*
 * Stores the type properties of animals and answers whether a season is one of their inactive
 * ones. The plain members go through a member table that begins with the entity props, and the
 * list of inactive seasons follows by hand in the same order for reading and writing. The den asks
 * IsInactiveInSeason before it lets an animal out.
 */
#include "EGameLogic/Animals/AnimalProps.h"

#include <algorithm>

#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Seasons/Climate.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

TW_REGISTER_CLASS(EGL::CAnimalProps, CAnimalProps::kClassId);

void CAnimalProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    constexpr uint32_t kOptional = Tw::SerializationFlagOptional;
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CAnimalProps;
        Tw::InitMemberDescBaseClass<P, CEntityProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, TerritoryRadius), "TerritoryRadius", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, WanderRangeMin), "WanderRangeMin", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, WanderRangeMax), "WanderRangeMax", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, DefaultTaskList), kTaskListsIDManagerKey,
                                   "DefaultTaskList", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, ShyRange), "ShyRange", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, FleeTaskList), kTaskListsIDManagerKey,
                                   "FleeTaskList", kOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, IsOnPredefinedPath), "IsOnPredefinedPath", kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, RequiredFamiliarityToAllowApproch),
                                   kEntityCategoriesIDManagerKey, "RequiredFamiliarityToAllowApproch", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, FleeSpeedModifier), "FleeSpeedModifier", kOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, WandersNearBuildings), "WandersNearBuildings",
                               kOptional);
    });
    table.Serialize(serializer, this);

    // Both directions use this manager to translate between season ids and their stored form.
    Tw::CIDManager* seasons = Tw::GetIDManagerByKey(kSeasonsIDManagerKey);
    if (serializer->IsReading()) {
        // Cleared first, so reading into props that already hold seasons replaces them instead of
        // adding to them.
        InactiveSeasons.clear();
        const uint32_t count = serializer->BeginOfCollection("InactiveSeasons", 0, kOptional);
        // The count is checked before any entry is read, so an oversized list is refused as a
        // whole, not cut short. The collection is closed before the error is thrown. By then the
        // members of the table have already been read.
        if (count > kMaxInactiveSeasons) {
            serializer->EndOfCollection();
            Tw::ThrowFormattedError("The list InactiveSeasons holds %u entries; at most %u are allowed.", count,
                                    kMaxInactiveSeasons);
        }
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t season = 0;
            serializer->SerializeID(season, seasons, "Season", 0);
            InactiveSeasons.push_back(season);
        }
    } else {
        serializer->BeginOfCollection("InactiveSeasons", static_cast<uint32_t>(InactiveSeasons.size()), kOptional);
        for (uint32_t& season : InactiveSeasons) serializer->SerializeID(season, seasons, "Season", 0);
    }
    serializer->EndOfCollection();
}

// Season 0 stands for no season here and is inactive for no animal, even if a 0 is in the list. An
// empty list means the animal is active all year.
bool CAnimalProps::IsInactiveInSeason(uint32_t season) const {
    return season != 0 && std::find(InactiveSeasons.begin(), InactiveSeasons.end(), season) != InactiveSeasons.end();
}

}  // namespace EGL
