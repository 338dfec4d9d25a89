/*
 * Turns the arrival of a projectile into damage and fire for the entities around its target
 * position. OnTargetReached first collects the identifiers of those in reach, then passes each one
 * still present to DamageEntity, which scales damage and fire by the percentage for its distance.
 * Entities are looked up again by identifier after each step that may remove them, so no pointer
 * is kept across such a step.
 */
#include "EGameLogic/Effects/SplashEffect.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Buildings/StoredList.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Search/RegionEntityIterator.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

// OnTargetReached leaves entities of this type out of the hit list, whatever their category.
CStaticEntityTypeID g_SplashLeaderType("U_MilitaryLeader");

// Buildings, settlers and soldiers: the entity categories a splash hurts.
constexpr uint32_t kSplashCategoryMask = 0x86;

// Shared by the type and the effect, so both store their radii in the same form and under the same
// limit.
void SerializeDamageRadii(Tw::ISerializer* serializer, std::vector<SDamageRadius>& list, uint32_t limit) {
    BuildingSupport::SerializeStoredList(serializer, list, "DamageRadiusList", limit, Tw::SerializationFlagOptional,
                                         [&](SDamageRadius& entry) {
                                             serializer->BeginOfBlock("DamageRadius", 1, 1, 0);
                                             serializer->SerializeInt32(entry.Radius, "Radius", 0);
                                             serializer->SerializeInt32(entry.Percentage, "Percentage", 0);
                                             serializer->EndOfBlock();
                                         });
}

}  // namespace

TW_REGISTER_CLASS(EGL::CSplashEffectProps, CSplashEffectProps::kClassId);
TW_REGISTER_CLASS(EGL::CSplashEffect, CSplashEffect::kClassId);

void CSplashEffectProps::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    serializer->BeginOfBlock(nullptr, CArrowEffectProps::GetSerializationVersion(), 1, Tw::SerializationFlagBaseClass);
    CArrowEffectProps::Serialize(serializer, version);
    serializer->EndOfBlock();
    SerializeDamageRadii(serializer, DamageRadiusList, kMaxRadii);
}

void CSplashEffect::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    serializer->BeginOfBlock(nullptr, CArrowEffect::GetSerializationVersion(), 1, Tw::SerializationFlagBaseClass);
    CArrowEffect::Serialize(serializer, version);
    serializer->EndOfBlock();
    SerializeDamageRadii(serializer, DamageRadiusList, CSplashEffectProps::kMaxRadii);
    BuildingSupport::SerializeStoredList(serializer, DoNotDamageIDs, "DoNotDamageIDs", kMaxStoredIDs,
                                         Tw::SerializationFlagOptional,
                                         [&](int32_t& id) { serializer->SerializeInt32(id, "ID", 0); });
}

void CSplashEffect::CopyPropsRadii() {
    const auto* props = dynamic_cast<const CSplashEffectProps*>(GetTypeProps());
    if (props != nullptr) {
        DamageRadiusList = props->DamageRadiusList;
    } else {
        // With a type of another class the list is empty, and every distance then gives 0 percent.
        DamageRadiusList.clear();
    }
}

void CSplashEffect::InitFromCreator(const CEffectCreator& creator) {
    CArrowEffect::InitFromCreator(creator);
    CopyPropsRadii();
    const auto* shot = dynamic_cast<const CProjectileEffectCreator*>(&creator);
    if (shot == nullptr) return;
    // The lists are copied, as the record only points to them. A null pointer leaves the list the
    // effect already has.
    if (shot->DamageRadiusList != nullptr) DamageRadiusList = *shot->DamageRadiusList;
    if (shot->DoNotDamageIDs != nullptr) DoNotDamageIDs = *shot->DoNotDamageIDs;
}

void CSplashEffect::OnCreated() {
    CArrowEffect::OnCreated();
    CopyPropsRadii();
}

int32_t CSplashEffect::GetDamagePercentage(int32_t distance) const {
    // The first match wins, so the radii must ascend; a large radius in front would hide the
    // smaller ones. With 200: 100% and 500: 50%, distance 200 gives 100, 201 gives 50 and 501
    // gives 0.
    for (const SDamageRadius& entry : DamageRadiusList) {
        if (entry.Radius >= distance) return entry.Percentage;
    }
    return 0;
}

void CSplashEffect::OnTargetReached() {
    const CEntityManager* entities = GetEntityManager();
    // A miss hurts nobody and makes no impact effect either; it goes straight to leaving the
    // logic.
    if (!Misses && entities != nullptr) {
        const uint32_t shooterId = static_cast<uint32_t>(FiringEntityID);
        int32_t largest = 0;
        // The search has to reach as far as the widest entry; DamageEntity then decides by the
        // exact distance. An empty list leaves the radius at 0.
        for (const SDamageRadius& entry : DamageRadiusList) largest = std::max(largest, entry.Radius);
        const float radius = std::min(static_cast<float>(largest), kMaxSearchRadius);
        // Identifiers first: a hurt entity may die and take others with it.
        std::vector<uint32_t> hit;
        CNearbyEntityIteratorWithoutPredicate near(TargetPosition, radius, kSplashCategoryMask);
        while (near.Next()) {
            const CEntity* entity = near.GetCurrent();
            if (entity == nullptr || entity->EntityType == g_SplashLeaderType.GetID()) continue;
            const int32_t id = static_cast<int32_t>(entity->GetID());
            if (std::find(DoNotDamageIDs.begin(), DoNotDamageIDs.end(), id) != DoNotDamageIDs.end()) continue;
            hit.push_back(entity->GetID());
        }
        for (const uint32_t id : hit) {
            CEntity* entity = entities->LookupEntityByID(id);
            // An earlier victim's damage may have removed this one, so it is looked up again and
            // skipped when it is gone.
            if (entity != nullptr && !entity->IsRemoved()) DamageEntity(shooterId, *entity);
        }
        CreateImpactEffect(entities->LookupEntityByID(static_cast<uint32_t>(TargetEntityID)));
    }
    // This calls the flying effect's arrival directly, passing over the arrow's, so the arrow's
    // own handling of its target does not run as well.
    CFlyingEffect::OnTargetReached();
}

void CSplashEffect::DamageEntity(uint32_t shooterId, CEntity& entity) {
    const uint32_t id = entity.GetID();
    // The distance is cut to whole units: 200.9 counts as 200 and still falls within a radius of
    // 200.
    const int32_t distance = static_cast<int32_t>((entity.GetPosition() - TargetPosition).GetLength());
    const int32_t percentage = GetDamagePercentage(distance);
    if (percentage <= 0) return;
    const CEntityManager* entities = GetEntityManager();
    if (BuildingFireSize > 0.0f) {
        // The fire takes the same share as the damage: size 20 at 50 percent gives 10.
        const float fire = static_cast<float>(percentage) * BuildingFireSize * 0.01f;
        if (fire > 0.0f) SetEntityOnFire(entity, fire, BuildingFireCap);
    }
    // The fire may have ended the entity, so the reference passed in is not used from here on. An
    // entity for which IsBlockingNothing is false gets the fire at most, never the damage.
    CEntity* victim = entities->LookupEntityByID(id);
    if (victim == nullptr || Damage <= 0 || !victim->IsBlockingNothing()) return;
    // The product is formed in 64 bits so that a large damage cannot overflow. The share is
    // rounded down: 7 at 50 percent gives 3, and 1 at 50 percent gives 0 and deals nothing.
    const int32_t amount = static_cast<int32_t>(static_cast<int64_t>(Damage) * percentage / 100);
    if (amount > 0) DealEntityDamage(entities->LookupEntityByID(shooterId), *victim, amount);
}

}  // namespace EGL
