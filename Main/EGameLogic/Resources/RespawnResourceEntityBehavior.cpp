/*
 * Spawns entities or battalions around its own entity and keeps them attached to it, so that the
 * number of attachments is the current amount. SpawnOne is the entry: it checks props, spawner and
 * building state, then takes the battalion or the single-entity path. A single entity is placed
 * beside a flock of earlier spawns if possible, otherwise at a random spot within range, and must
 * pass the placement test before it is created. Both paths end in AdoptSpawn, whose link feeds
 * GetCurrentAmount, the flock search and the clean-up when the spawner is removed.
 */
#include "EGameLogic/Resources/RespawnResourceEntityBehavior.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Animals/FlockingBehavior.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/PreloadResourceIDs.h"
#include "EGameLogic/Resources/SpawnPlacement.h"
#include "EGameLogic/Resources/SpawnTypes.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/System/Random16.h"
#include "TwLib/Core/Downcast.h"

TW_REGISTER_CLASS(EGL::CRespawnResourceEntityBehaviorProps, EGL::CRespawnResourceEntityBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CRespawnResourceEntityBehavior, EGL::CRespawnResourceEntityBehavior::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kSpawnerOptional = Tw::SerializationFlagOptional;
// Search radius passed to FindFreePositionNear; it equals the side of one landscape square as
// SpawnPlacement.cpp counts them.
constexpr float kSpawnerFreePlaceRadius = 100.0f;
// Tolerance for recognising the position (0, 0), which ChoosePositionForSpawn returns when it has
// no usable place.
constexpr float kSpawnerNearlyZero = 1e-10f;

constexpr const char* kSpawnerOrientationCaller =
    "float __thiscall EGL::CRespawnResourceEntityBehavior::ChooseOrientationForSpawn(void)";
constexpr const char* kSpawnerPositionCaller =
    "class EGL::C2DVector __thiscall EGL::CRespawnResourceEntityBehavior::ChoosePositionForSpawn(void)";
constexpr const char* kSpawnerTypeCaller =
    "unsigned int __thiscall EGL::CRespawnResourceEntityBehavior::ChooseEntityTypeToSpawn(void)";
constexpr const char* kSpawnerScaleCaller = "float __thiscall EGL::CRespawnResourceEntityBehavior::ChooseScaleForSpawn(void)";

}  // namespace

void CRespawnResourceEntityBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CRespawnResourceEntityBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CRespawnResourceBehaviorProps>(b.Next(), nullptr, 0);
        // SpawnRange carries no optional flag, unlike the other fields of this table.
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, SpawnRange), "SpawnRange", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, MinScale), "MinScale", kSpawnerOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, MaxScale), "MaxScale", kSpawnerOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, SpawnBattalion), "SpawnBattalion", kSpawnerOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, RemovedSpawnedOnDeletion), "RemovedSpawnedOnDeletion",
                               kSpawnerOptional);
    });
    (void)version;
    table.Serialize(serializer, this);
    // The type list is a vector and goes through its own helper after the table; reading and
    // writing share this order.
    SpawnTypes::Serialize(serializer, SpawnTypes);
}

void CRespawnResourceEntityBehaviorProps::CollectResourceIDs(SPreloadResourceIDs& lists) {
    for (const uint32_t type : SpawnTypes) {
        if (type != 0) lists.EntityTypes.push_back(type);
    }
}

// ---- the behavior -------------------------------------------------------------

void CRespawnResourceEntityBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CRespawnResourceEntityBehavior;
        Tw::InitMemberDescBaseClass<B, CRespawnResourceBehavior>(b.Next(), nullptr, 0);
        // Saved so that a loaded spawner goes on placing newcomers beside its flocks.
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, UseFlockingBehaviorToFillEntityCreator),
                               "UseFlockingBehaviorToFillEntityCreator", kSpawnerOptional);
    });
    table.Serialize(serializer, this);
}

const CRespawnResourceEntityBehaviorProps* CRespawnResourceEntityBehavior::EntityProps() const {
    return Tw::Downcast<const CRespawnResourceEntityBehaviorProps>(GetProps());
}

bool CRespawnResourceEntityBehavior::IsEntityPropsValid() const {
    const CRespawnResourceEntityBehaviorProps* props = EntityProps();
    // At least one spawn type is needed, and the scale bounds must be in order; equal bounds are
    // valid and give a fixed scale.
    return props != nullptr && !props->SpawnTypes.empty() && props->MinScale <= props->MaxScale;
}

void CRespawnResourceEntityBehavior::InitFromProperties(CBehaviorProps* props) {
    CRespawnResourceBehavior::InitFromProperties(props);
    const CEntity* entity = GetEntity();
    if (entity == nullptr || entity->IsRemoved()) return;
    if (!IsEntityPropsValid()) {
        // A spawner with invalid props removes its entity instead of staying idle, and
        // InitAfterLoad applies the same rule to loaded ones.
        DeleteEntity();
        return;
    }
    // The credit starts at what is missing: with MaxCapacity 5 and nothing attached yet it is 5,
    // with two already attached it is 3. It is computed after the base initialisation, which may
    // set up the values used here.
    CurrentSpawn = static_cast<float>(MaxCapacity) - static_cast<float>(GetCurrentAmount());
}

void CRespawnResourceEntityBehavior::InitAfterLoad(CBehaviorProps* props) {
    CRespawnResourceBehavior::InitAfterLoad(props);
    const CEntity* entity = GetEntity();
    if (entity != nullptr && !entity->IsRemoved() && !IsEntityPropsValid()) DeleteEntity();
}

void CRespawnResourceEntityBehavior::OnEntityRemoved(bool keepEffect) {
    const CRespawnResourceEntityBehaviorProps* props = EntityProps();
    CEntity* entity = GetEntity();
    // Spawns outlive the spawner unless RemovedSpawnedOnDeletion is set, and also when the removal
    // asks to keep the effect.
    if (keepEffect || props == nullptr || !props->RemovedSpawnedOnDeletion || entity == nullptr) return;
    // The IDs are copied first, so the attachment list is not being walked while its entities are
    // deleted.
    std::vector<uint32_t> spawned;
    if (const SAttachmentEntry* entry = entity->ObservedEntities.FindEntry(ATTACHMENT_SPAWNER_SPAWNED)) {
        for (const SAttachmentPair& pair : entry->Pairs) spawned.push_back(static_cast<uint32_t>(pair.ID));
    }
    for (const uint32_t id : spawned) {
        CEntity* spawn = GetEntityIfValid(id);
        // A spawn may have gone by the time its turn comes, so each ID is looked up again just
        // before the deletion.
        if (spawn != nullptr && !spawn->IsRemoved()) spawn->Delete(false);
    }
}

int32_t CRespawnResourceEntityBehavior::GetCurrentAmount() const {
    CEntity* entity = GetEntity();
    // A battalion counts as one, because SpawnBattalionOne attaches just the leader.
    return entity != nullptr ? static_cast<int32_t>(entity->ObservedEntities.Count(ATTACHMENT_SPAWNER_SPAWNED)) : 0;
}

float CRespawnResourceEntityBehavior::ChooseOrientationForSpawn() {
    return SpawnTypes::ChooseOrientation(kSpawnerOrientationCaller);
}

C2DVector CRespawnResourceEntityBehavior::ChoosePositionForSpawn() {
    const CEntity* entity = GetEntity();
    const CRespawnResourceEntityBehaviorProps* props = EntityProps();
    if (entity == nullptr || props == nullptr) return C2DVector();
    Tw::CRandom16& random = GetLogicRandom16(kSpawnerPositionCaller);
    // The angle is drawn before the distance, and both use logic random draws; swapping them would
    // change the resulting places for the same random sequence.
    const float angle = ChooseOrientationForSpawn();
    const float fraction = random.RandomFloat(0.0f, 1.0f);
    // The fraction scales the distance directly, so places crowd towards the spawner rather than
    // spreading evenly over the disc. With SpawnRange 1000, fraction 0.25 and angle 0 the point
    // lies 250 to the right on X.
    const float reach = props->SpawnRange * fraction;
    C2DVector position(entity->GetPosition().X + reach * std::cos(angle),
                       entity->GetPosition().Y + reach * std::sin(angle));
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (landscape == nullptr) return position;
    // The free place can differ from the drawn point, and no range check follows, so it may lie a
    // little beyond SpawnRange.
    position = landscape->FindFreePositionNear(position, 0, kSpawnerFreePlaceRadius);
    // The zero vector marks failure here; SpawnEntityOne turns it down before creating anything.
    return landscape->IsInsideMap(position) ? position : C2DVector();
}

uint32_t CRespawnResourceEntityBehavior::ChooseEntityTypeToSpawn() {
    const CRespawnResourceEntityBehaviorProps* props = EntityProps();
    return props != nullptr ? SpawnTypes::Choose(props->SpawnTypes, kSpawnerTypeCaller) : 0;
}

float CRespawnResourceEntityBehavior::ChooseScaleForSpawn() {
    const CRespawnResourceEntityBehaviorProps* props = EntityProps();
    return props != nullptr ? SpawnTypes::ChooseScale(props->MinScale, props->MaxScale, kSpawnerScaleCaller) : 1.0f;
}

bool CRespawnResourceEntityBehavior::SpawnOne() {
    const CRespawnResourceEntityBehaviorProps* props = EntityProps();
    CEntity* entity = GetEntity();
    // The helpers below use GetEntity() without testing it and rely on this check, so they must be
    // reached through SpawnOne.
    if (props == nullptr || entity == nullptr || entity->IsRemoved()) return false;
    // A building still under construction spawns nothing; an entity that is no building skips this
    // test.
    if (auto* building = dynamic_cast<CBuilding*>(entity); building != nullptr && !building->IsConstructionComplete()) {
        return false;
    }
    return props->SpawnBattalion ? SpawnBattalionOne() : SpawnEntityOne();
}

bool CRespawnResourceEntityBehavior::FillCreatorAroundSpawner(CEntityCreator& creator) {
    creator.PlayerID = GetEntity()->PlayerID;
    // The facing is a draw of its own, independent of the angle ChoosePositionForSpawn uses. The
    // order of these calls fixes the order of the random draws.
    creator.Orientation = ChooseOrientationForSpawn();
    creator.Position = ChoosePositionForSpawn();
    creator.EntityType = ChooseEntityTypeToSpawn();
    creator.Scale = ChooseScaleForSpawn();
    // Passing false also refuses squares that are already blocked, unlike the respawn of a
    // blocking entity, which takes over its own spot.
    return CanPlaceEntityTypeAt(creator.EntityType, creator.Position, creator.Orientation, false);
}

CFlockingBehavior* CRespawnResourceEntityBehavior::GetFlockingBehavior(CEntity& entity) {
    return entity.GetBehavior<CFlockingBehavior>();
}

bool CRespawnResourceEntityBehavior::FillCreatorFromFlock(CEntityCreator& creator) {
    CEntity* entity = GetEntity();
    std::vector<int32_t> spawned;
    CEntity::CollectAttachedIDs(entity->ObservedEntities, ATTACHMENT_SPAWNER_SPAWNED, spawned);
    // The largest flock that takes a newcomer now, the first on a tie.
    CFlockingBehavior* chosen = nullptr;
    uint32_t chosenSize = 0;
    for (const int32_t id : spawned) {
        // Attached IDs are signed here; zero and negative values are dropped before the cast,
        // which would turn -1 into 4294967295.
        CEntity* spawn = id > 0 ? GetEntityIfValid(static_cast<uint32_t>(id)) : nullptr;
        if (spawn == nullptr || spawn->IsRemoved() || spawn->AsMovingEntity() == nullptr) continue;
        CFlockingBehavior* flock = GetFlockingBehavior(*spawn);
        if (flock == nullptr || !flock->CanSpawnIntoFlock()) continue;
        const uint32_t size = flock->GetFlockSize();
        // Strictly larger wins: for flocks of 3, 5 and 5 members the first flock of 5 is kept.
        if (chosen == nullptr || size > chosenSize) {
            chosen = flock;
            chosenSize = size;
        }
    }
    // The flock writes position and orientation into the creator; if it finds no placement,
    // SpawnEntityOne falls back to a spot around the spawner.
    if (chosen == nullptr || !chosen->ChooseFlockSpawnPlacement(creator.Position, creator.Orientation)) return false;
    creator.PlayerID = entity->PlayerID;
    creator.EntityType = ChooseEntityTypeToSpawn();
    creator.Scale = ChooseScaleForSpawn();
    if (!CanPlaceEntityTypeAt(creator.EntityType, creator.Position, creator.Orientation, false)) return false;
    // The flock is told after the place has passed the test, so a refused place is not noted as a
    // spawn.
    chosen->NoteFlockSpawn();
    return true;
}

bool CRespawnResourceEntityBehavior::SpawnEntityOne() {
    CEntityCreator creator;
    bool filled = UseFlockingBehaviorToFillEntityCreator && FillCreatorFromFlock(creator);
    if (!filled) {
        // A failed flock attempt may have left position, owner, type or scale behind, so the
        // fallback starts from a fresh creator.
        creator = CEntityCreator();
        filled = FillCreatorAroundSpawner(creator);
    }
    if (!filled) return false;
    // Both coordinates must be practically zero to be refused; a place such as (0, 500) is
    // accepted.
    if (std::fabs(creator.Position.X) <= kSpawnerNearlyZero && std::fabs(creator.Position.Y) <= kSpawnerNearlyZero) return false;
    CGameLogic* logic = CGameLogic::Get();
    const uint32_t id = logic != nullptr ? logic->CreateEntity(creator, true) : 0;
    CEntity* spawn = GetEntityIfValid(id);
    if (spawn == nullptr || spawn->IsRemoved()) return false;
    // One moving spawn with a flocking behavior switches later spawns to the flock search. Nothing
    // in this class's methods switches it back, but a failed search still falls back to the random
    // spot.
    if (spawn->AsMovingEntity() != nullptr && GetFlockingBehavior(*spawn) != nullptr) {
        UseFlockingBehaviorToFillEntityCreator = true;
    }
    AdoptSpawn(id);
    return true;
}

bool CRespawnResourceEntityBehavior::SpawnBattalionOne() {
    CEntity* entity = GetEntity();
    auto* building = dynamic_cast<CBuilding*>(entity);
    // A building sends its battalion out at the entrance and needs no position draws; another
    // spawner uses a random place within range.
    const C2DVector position = building != nullptr ? building->GetEntrancePosition() : ChoosePositionForSpawn();
    const uint32_t type = ChooseEntityTypeToSpawn();
    const float orientation = ChooseOrientationForSpawn();
    // Battalions need an owner: a spawner with PlayerID 0 deletes its own entity instead of trying
    // again.
    if (entity->PlayerID == 0) {
        DeleteEntity();
        return false;
    }
    ILogicForEntities* logic = GetEntityServices().Logic;
    const uint32_t leader =
        logic != nullptr ? logic->CreateBattalion(type, position, orientation, entity->PlayerID, kBattalionSoldiers, true)
                         : 0;
    // The leader ID is 0 without the logic service, and the lookup then reports the spawn as
    // failed.
    if (GetEntityIfValid(leader) == nullptr) return false;
    AdoptSpawn(leader);
    return true;
}

void CRespawnResourceEntityBehavior::AdoptSpawn(uint32_t id) {
    CEntity* entity = GetEntity();
    CEntity* spawn = GetEntityIfValid(id);
    if (entity == nullptr || spawn == nullptr) return;
    // The link comes before the event, so the spawn is already attached and counted when it learns
    // the ID of its spawner.
    entity->AttachEntity(ATTACHMENT_SPAWNER_SPAWNED, id, 0, 0);
    CEvent1Entity spawnedBy(kEventSpawnedBy, static_cast<int32_t>(entity->GetID()));
    spawn->HandleEvent(spawnedBy);
}

}  // namespace EGL
