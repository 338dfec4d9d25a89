/*
 * Counts seconds on an entity and, once a drawn target is reached, puts another entity in its
 * place and deletes the old one. The behavior hooks the every-second event when it is attached. A
 * new entity then draws its target from the props, while a loaded one takes counter and target
 * from the save and just gets its props bound again. From the target on, the event handler calls
 * RespawnNow, which picks type, orientation and scale, tests the place and creates the
 * replacement. The result decides whether the old entity is deleted or stays for another attempt.
 */
#include "EGameLogic/Resources/RespawnResourceBlockingEntityBehavior.h"

#include <cmath>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/PreloadResourceIDs.h"
#include "EGameLogic/Resources/ReplaceableEntityBehavior.h"
#include "EGameLogic/Resources/SpawnPlacement.h"
#include "EGameLogic/Resources/SpawnTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/System/Random16.h"

TW_REGISTER_CLASS(EGL::CRespawnResourceBlockingEntityBehaviorProps,
                  EGL::CRespawnResourceBlockingEntityBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CRespawnResourceBlockingEntityBehavior, EGL::CRespawnResourceBlockingEntityBehavior::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kBlockingOptional = Tw::SerializationFlagOptional;

// These strings name the calling method and are handed to the random helpers along with each draw.
constexpr const char* kBlockingSecondsCaller =
    "int __thiscall EGL::CRespawnResourceBlockingEntityBehavior::ChooseSecondsForSpawn(void)";
constexpr const char* kBlockingScaleCaller =
    "float __thiscall EGL::CRespawnResourceBlockingEntityBehavior::ChooseScaleForSpawn(void)";
constexpr const char* kBlockingOrientationCaller =
    "float __thiscall EGL::CRespawnResourceBlockingEntityBehavior::ChooseOrientationForSpawn(void)";
constexpr const char* kBlockingTypeCaller =
    "unsigned int __thiscall EGL::CRespawnResourceBlockingEntityBehavior::ChooseEntityTypeToSpawn(void)";

}  // namespace

void CRespawnResourceBlockingEntityBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built once, on the first call, and shared by all instances; the offsets are therefore
    // relative to the object passed to table.Serialize.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CRespawnResourceBlockingEntityBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, MinScale), "MinScale", kBlockingOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, MaxScale), "MaxScale", kBlockingOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, MinSeconds), "MinSeconds", kBlockingOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, MaxSeconds), "MaxSeconds", kBlockingOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, RandomOrientation), "RandomOrientation", kBlockingOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, PassOriginalType), "PassOriginalType", kBlockingOptional);
    });
    table.Serialize(serializer, this);
    SpawnTypes::Serialize(serializer, SpawnTypes);
    // Runs after the table has filled both fields. With MinSeconds 30 and MaxSeconds still -1 both
    // become 30, and ChooseSecondsForSpawn returns a fixed time.
    if (serializer->IsReading() && MaxSeconds == -1) MaxSeconds = MinSeconds;
}

void CRespawnResourceBlockingEntityBehaviorProps::CollectResourceIDs(SPreloadResourceIDs& lists) {
    for (const uint32_t type : SpawnTypes) {
        // A type of 0 stands for spawning nothing, so there is no entity type to preload for it.
        if (type != 0) lists.EntityTypes.push_back(type);
    }
}

// ---- the behavior -------------------------------------------------------------

void CRespawnResourceBlockingEntityBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CRespawnResourceBlockingEntityBehavior;
        Tw::InitMemberDescBaseClass<B, CBehavior>(b.Next(), nullptr, 0);
        // Counter and target are both saved, so a loaded entity goes on with the wait it had
        // already begun.
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, SecondsCounter), "SecondsCounter", kBlockingOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, TargetSeconds), "TargetSeconds", kBlockingOptional);
        // Saved as the number, as the replaceable entity keeps it.
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(B, OriginalEntityType), "OriginalEntityType",
                                 kBlockingOptional);
    });
    table.Serialize(serializer, this);
}

void CRespawnResourceBlockingEntityBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using B = CRespawnResourceBlockingEntityBehavior;
    // Without an entity this line is not reached, and nothing would count the seconds.
    entity->AddEventHandler(EVENT_ENTITY_EVERY_SECOND, NewHandler<Tw::CEvent>(this, &B::HandleEventEverySecond));
}

void CRespawnResourceBlockingEntityBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    const CEntity* entity = GetEntity();
    // Leaving here keeps m_BlockingProps null and TargetSeconds unchanged, so the choosing methods
    // have to cope with missing props.
    if (entity == nullptr || entity->IsRemoved()) return;
    m_BlockingProps = dynamic_cast<const CRespawnResourceBlockingEntityBehaviorProps*>(props);
    TargetSeconds = ChooseSecondsForSpawn();
}

void CRespawnResourceBlockingEntityBehavior::InitAfterLoad(CBehaviorProps* props) {
    CBehavior::InitAfterLoad(props);
    // The props pointer is not part of the saved members and must be bound again. No new target is
    // drawn, as that would replace the loaded one.
    m_BlockingProps = dynamic_cast<const CRespawnResourceBlockingEntityBehaviorProps*>(props);
}

int32_t CRespawnResourceBlockingEntityBehavior::ChooseSecondsForSpawn() {
    if (m_BlockingProps == nullptr) return 0;
    const int32_t low = m_BlockingProps->MinSeconds;
    const int32_t high = m_BlockingProps->MaxSeconds;
    // Equal bounds return without touching the logic random source, so a fixed time uses up no
    // draw.
    if (low == high) return low;
    const float drawn =
        GetLogicRandom16(kBlockingSecondsCaller).RandomFloat(static_cast<float>(low), static_cast<float>(high));
    // Cuts the fraction off: with bounds 10 and 20, a draw of 14.9 gives 14 seconds.
    return static_cast<int32_t>(std::trunc(drawn));
}

float CRespawnResourceBlockingEntityBehavior::ChooseScaleForSpawn() {
    if (m_BlockingProps == nullptr) return 1.0f;
    return SpawnTypes::ChooseScale(m_BlockingProps->MinScale, m_BlockingProps->MaxScale, kBlockingScaleCaller);
}

float CRespawnResourceBlockingEntityBehavior::ChooseOrientationForSpawn() {
    if (m_BlockingProps != nullptr && m_BlockingProps->RandomOrientation) {
        return SpawnTypes::ChooseOrientation(kBlockingOrientationCaller);
    }
    // Without a random orientation the replacement faces the way the old entity does.
    const CEntity* entity = GetEntity();
    return entity != nullptr ? entity->Orientation : 0.0f;
}

uint32_t CRespawnResourceBlockingEntityBehavior::ChooseEntityTypeToSpawn() {
    if (m_BlockingProps == nullptr) return 0;
    // When the original type is known and is not to be passed on, that type itself comes back and
    // nothing is drawn. With PassOriginalType set, one of the props' own types is drawn instead,
    // and RespawnNow hands the original type to the new entity.
    if (!m_BlockingProps->PassOriginalType && OriginalEntityType != 0) return OriginalEntityType;
    return SpawnTypes::Choose(m_BlockingProps->SpawnTypes, kBlockingTypeCaller);
}

bool CRespawnResourceBlockingEntityBehavior::RespawnNow() {
    const CEntity* entity = GetEntity();
    if (entity == nullptr) return false;
    CEntityCreator creator;
    // Type, orientation and scale are chosen before the place is tested, so a failed attempt has
    // already used its draws and the next one may pick differently.
    creator.EntityType = ChooseEntityTypeToSpawn();
    creator.PlayerID = entity->PlayerID;
    creator.Orientation = ChooseOrientationForSpawn();
    creator.Position = entity->GetPosition();
    creator.Scale = ChooseScaleForSpawn();
    // Type 0 counts as done: the caller deletes the entity and nothing takes its place.
    if (creator.EntityType == 0) return true;
    // The ground the original type stood on; a respawner that replaced no
    // entity tests the footprint of what it spawns (a type of 0 fits
    // nowhere, so it would never spawn).
    const uint32_t footprint = OriginalEntityType != 0 ? OriginalEntityType : creator.EntityType;
    // The entity to be replaced still stands here, so the last argument lets already blocked
    // squares pass. Closed ground and units nearby still refuse the place.
    if (!CanPlaceEntityTypeAt(footprint, creator.Position, creator.Orientation, true)) return false;
    CGameLogic* logic = CGameLogic::Get();
    const uint32_t id = logic != nullptr ? logic->CreateEntity(creator, true) : 0;
    // The entity stays (and tries again) when nothing could be made in its
    // place: it would be lost otherwise.
    CEntity* spawn = GetEntityIfValid(id);
    if (spawn == nullptr || spawn->IsRemoved()) return false;
    // m_BlockingProps cannot be null here: without props the chosen type is 0 and the method has
    // returned above.
    if (m_BlockingProps->PassOriginalType) {
        // A spawn without this behavior has nowhere to keep the original type, and the chain ends
        // with it.
        if (CReplaceableEntityBehavior* next = GetReplaceableEntityBehavior(*spawn)) {
            next->SetOriginalEntityType(OriginalEntityType);
        }
    }
    return true;
}

void CRespawnResourceBlockingEntityBehavior::HandleEventEverySecond(Tw::CEvent& /*event*/) {
    ++SecondsCounter;
    // The counter is not reset after a failed attempt. With a target of 30 the 30th event makes
    // the first try, and 31, 32 and so on try again until RespawnNow returns true.
    if (SecondsCounter < TargetSeconds) return;
    if (!RespawnNow()) return;
    // Deletion comes last because RespawnNow reads owner, position and orientation from the old
    // entity.
    if (CEntity* entity = GetEntity(); entity != nullptr && !entity->IsRemoved()) entity->Delete(false);
}

}  // namespace EGL
