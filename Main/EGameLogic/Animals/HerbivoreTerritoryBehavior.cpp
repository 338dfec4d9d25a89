/*
 * Keeps a herd within reach of the resource it needs by moving the herd's entity when none is left
 * nearby. AttachToEntity hooks the behaviour to the entity's one-second event, and that handler
 * drives everything else: it counts down, validates the position, looks for a provider within the
 * territory and migrates if there is none. The handler does nothing until one of the two Init
 * methods has set the properties pointer.
 */
#include "EGameLogic/Animals/HerbivoreTerritoryBehavior.h"

#include <cfloat>

#include "EGameLogic/Animals/HerdTerritory.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Resources/ResourceProviderPredicate.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CHerbivoreTerritoryBehaviorProps, EGL::CHerbivoreTerritoryBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CHerbivoreTerritoryBehavior, EGL::CHerbivoreTerritoryBehavior::kClassId);

namespace EGL {

namespace {

constexpr const char* kHerbivoreValidateCaller = "EGL::CHerbivoreTerritoryBehavior::ValidatePosition";
// The access categories searched for a herd's resource (categories 1 to
// 19 but 18).
constexpr uint32_t kHerbivoreResourceMask = 0xBFFFE;
// How near to its new provider a migrating herd is placed.
constexpr float kHerbivoreMigrationRadius = 100.0f;

}  // namespace

void CHerbivoreTerritoryBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    constexpr uint32_t kOptional = Tw::SerializationFlagOptional;
    // The table is static, so it is built on the first call and shared by all instances; it holds
    // member offsets, not values.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CHerbivoreTerritoryBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, RequiredResourceType), kGoodsIDManagerKey,
                                   "RequiredResourceType", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, Migrates), "Migrates", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, DefaultTerritorySize), "DefaultTerritorySize", 0);
    });
    table.Serialize(serializer, this);
}

// Saves only what changes during play. The properties pointer is not in the table, which is why
// InitAfterLoad has to set it again.
void CHerbivoreTerritoryBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    constexpr uint32_t kOptional = Tw::SerializationFlagOptional;
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CHerbivoreTerritoryBehavior;
        Tw::InitMemberDescBaseClass<B, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, Migrates), "Migrates", kOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, SecondsToNextMigrationCheck),
                                "SecondsToNextMigrationCheck", kOptional);
    });
    table.Serialize(serializer, this);
}

void CHerbivoreTerritoryBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    if (CEntity* entity = GetEntity()) {
        entity->AddEventHandler(EVENT_ENTITY_EVERY_SECOND,
                                NewHandler<Tw::CEvent>(this, &CHerbivoreTerritoryBehavior::HandleEventEverySecond));
    }
}

void CHerbivoreTerritoryBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    // Properties of another class give null here; Migrates then keeps its value and the one-second
    // handler returns early.
    m_HerbivoreProps = dynamic_cast<const CHerbivoreTerritoryBehaviorProps*>(props);
    if (m_HerbivoreProps != nullptr) Migrates = m_HerbivoreProps->Migrates;
}

// Unlike InitFromProperties this does not copy Migrates from the properties: the handler may have
// switched it off before saving, and copying would switch migration on again.
void CHerbivoreTerritoryBehavior::InitAfterLoad(CBehaviorProps* props) {
    CBehavior::InitAfterLoad(props);
    m_HerbivoreProps = dynamic_cast<const CHerbivoreTerritoryBehaviorProps*>(props);
}

// The territory size limits both the search around the herd and the walk comparison, whereas
// Migrate compares with kUnreachable as its limit and so accepts providers farther away.
bool CHerbivoreTerritoryBehavior::IsResourceNearby(CEntity& herd) const {
    if (m_HerbivoreProps == nullptr) return false;
    const float range = m_HerbivoreProps->DefaultTerritorySize;
    CResourceProviderPredicate provides(m_HerbivoreProps->RequiredResourceType);
    CWalkDistanceToResourceSlotLess walk(herd.PlayerID, herd.GetPlayerSectorType(), herd.GetPosition(), range, false);
    walk.SetMaximum(1);
    FindEntitiesInRange(walk, herd.GetPosition(), range, kHerbivoreResourceMask, &provides);
    return walk.GetBest() != nullptr;
}

bool CHerbivoreTerritoryBehavior::Migrate(CEntity& herd) {
    if (m_HerbivoreProps == nullptr) return false;
    CResourceProviderPredicate provides(m_HerbivoreProps->RequiredResourceType);
    CWalkDistanceToResourceSlotLess walk(herd.PlayerID, herd.GetPlayerSectorType(), herd.GetPosition(),
                                         CDistanceCompare::kUnreachable, false);
    // The ranged search comes first, and only when it reports 0 are entities iterated without a
    // practical distance limit. Both feed the same comparator, so GetBest below serves either
    // case.
    if (FindNearestEntity(walk, herd.GetPosition(), GetMaxEntitySearchRange(), kHerbivoreResourceMask, &provides) ==
        0) {
        FindEntitiesByIteration(walk, herd.GetPosition(), FLT_MAX, kHerbivoreResourceMask, &provides);
    }
    const CEntity* provider = walk.GetBest();
    const CLandscape* landscape = GetLogicLandscape();
    if (provider == nullptr || landscape == nullptr) return false;
    // The place starts at the provider's own position, so the herd has a valid target even if the
    // call below leaves it unchanged.
    C2DVector place = provider->GetPosition();
    landscape->FindFreePositionNear(place, provider->GetPosition(), herd.GetID(), kHerbivoreMigrationRadius);
    herd.SetPosition(place);
    return true;
}

void CHerbivoreTerritoryBehavior::HandleEventEverySecond(Tw::CEvent& /*event*/) {
    CEntity* herd = GetEntity();
    // These checks come before the countdown, so it stands still while migration is off or no
    // resource type is required.
    if (herd == nullptr || herd->IsRemoved() || m_HerbivoreProps == nullptr ||
        m_HerbivoreProps->RequiredResourceType == 0 || !Migrates) {
        return;
    }
    // The check runs when the counter drops below zero: a value of 2 lets two events pass and acts
    // on the third. After the reset, checks are therefore kSecondsBetweenMigrationChecks + 1
    // events apart.
    if (--SecondsToNextMigrationCheck >= 0) return;
    // Once cleared, Migrates makes the guard above end later events early, and the cleared value
    // is saved with the behaviour.
    if (!HerdTerritory::ValidatePosition(*herd, kHerbivoreValidateCaller)) Migrates = false;
    SecondsToNextMigrationCheck = kSecondsBetweenMigrationChecks;
    // The result of Migrate is not needed: without a provider the herd stays where it is and the
    // next check tries again.
    if (!IsResourceNearby(*herd)) Migrate(*herd);
}

}  // namespace EGL
