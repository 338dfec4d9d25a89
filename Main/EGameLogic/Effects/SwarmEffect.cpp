/*
 * Runs swarms made of several sub-swarms, each with a target position that the slot passes to the
 * display. The plain swarm gives one random sub-swarm a new target near a suitable entity whenever
 * its interval has passed. The bee swarm does this too, then moves its sub-swarms each turn: the
 * first ones chase marked entities, the rest drift to their default targets. The lists are indexed
 * by sub-swarm and must be as long as GetSubSwarmCount; OnCreated sets them up and
 * FitListsToSubSwarms restores the lengths after loading.
 */
#include "EGameLogic/Effects/SwarmEffect.h"

#include <algorithm>

#include "EGameLogic/Buildings/StoredList.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Search/RegionEntityIterator.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

// One logic turn lasts 0.1 seconds.
constexpr float kSwarmSecondsPerTurn = 0.1f;
// Every kind of entity but the first category list.
constexpr uint32_t kSwarmTargetCategoryMask = 0xBFFFE;
// Stored lists longer than the sub-swarms a swarm can have are refused.
constexpr uint32_t kSwarmMaxStored = 1024;

void SerializeSwarmPositions(Tw::ISerializer* serializer, std::vector<C2DVector>& list, const char* collection,
                             const char* element) {
    BuildingSupport::SerializeStoredList(serializer, list, collection, kSwarmMaxStored, Tw::SerializationFlagOptional,
                                         [&](C2DVector& value) { SerializeC2DVector(serializer, value, element); });
}

void SerializeSwarmFlags(Tw::ISerializer* serializer, std::vector<bool>& list, const char* collection,
                         const char* element) {
    // A vector<bool> has no elements that can be passed by reference, so the flags travel as bytes
    // and are copied back only on reading.
    std::vector<uint8_t> bytes(list.begin(), list.end());
    BuildingSupport::SerializeStoredList(serializer, bytes, collection, kSwarmMaxStored, Tw::SerializationFlagOptional,
                                         [&](uint8_t& value) {
                                             bool flag = value != 0;
                                             serializer->SerializeBool(flag, element, 0);
                                             value = flag ? 1 : 0;
                                         });
    if (serializer->IsReading()) list.assign(bytes.begin(), bytes.end());
}

// The point at most step from `from` towards `to`.
C2DVector SwarmStepTowards(const C2DVector& from, const C2DVector& to, float step) {
    const C2DVector d = to - from;
    const float length = d.GetLength();
    // A point within one step is reached exactly, and equal points never get to the division. From
    // (0, 0) to (300, 400) with step 100 the length is 500 and the result (60, 80).
    if (length <= step || length <= 0.0f) return to;
    return from + d * (step / length);
}

// Null when there is no entity manager or the entity is gone. Swarms keep identifiers instead of
// pointers, so each use has to ask again.
const CEntity* SwarmLiveEntity(uint32_t id) {
    const CEntityManager* entities = GetEntityManager();
    return entities != nullptr ? entities->LookupEntityByID(id) : nullptr;
}

}  // namespace

TW_REGISTER_CLASS(EGL::CSwarmEffectProps, CSwarmEffectProps::kClassId);
TW_REGISTER_CLASS(EGL::CSwarmEffectSlot, CSwarmEffectSlot::kClassId);
TW_REGISTER_CLASS(EGL::CSwarmEffect, CSwarmEffect::kClassId);
TW_REGISTER_CLASS(EGL::CBeeSwarmEffect, CBeeSwarmEffect::kClassId);

void CSwarmEffectProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<CSwarmEffectProps, CEffectProps>(b.Next(), nullptr, o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CSwarmEffectProps, Radius), "Radius", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CSwarmEffectProps, TargetSwitchInterval),
                                "TargetSwitchInterval", o);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CSwarmEffectProps, NumberOfTargets), "NumberOfTargets",
                                 o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CSwarmEffectProps, SwarmSpeedInMeterPerSecond),
                                "SwarmSpeedInMeterPerSecond", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CSwarmEffectProps, SwarmSpeedModifier),
                                "SwarmSpeedModifier", o);
    });
    table.Serialize(serializer, this);
    Tw::CIDManager* types = Tw::GetIDManagerByKey(kEntityTypesIDManagerKey);
    // The list follows the table's members in the stream; moving it would change the stored form.
    // With an empty list UpdateTarget finds no candidate.
    BuildingSupport::SerializeStoredList(serializer, TargetTypes, "TargetTypes", kMaxTargetTypes,
                                         Tw::SerializationFlagOptional, [&](uint32_t& type) {
                                             serializer->SerializeID(type, types, "TargetType", 0);
                                         });
}

void CSwarmEffectSlot::CopyArgs(SSlotArgsSwarmEffect& args) const {
    args.SubSwarmPositions.clear();
    args.SubSwarmsInPersuit = 0;
    for (size_t i = 0; i < Targets.size(); ++i) {
        args.SubSwarmPositions.emplace_back(Targets[i].X, Targets[i].Y);
        // The flags go out as a 32-bit mask, bit i for sub-swarm i: 0 and 2 in pursuit give 5.
        // Later sub-swarms have a position but no bit, and the shift stays within the type's
        // width.
        if (i < 32 && i < UseSpeedModifierForTargets.size() && UseSpeedModifierForTargets[i]) {
            args.SubSwarmsInPersuit |= 1u << i;
        }
    }
    args.PursuitSpeedFactor = SpeedModifier;
}

void CSwarmEffectSlot::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeSwarmPositions(serializer, Targets, "Targets", "Target");
    SerializeSwarmFlags(serializer, UseSpeedModifierForTargets, "UseSpeedModifierForTargets",
                        "UseSpeedModifierForTarget");
    // The table's one value goes as a plain value, as swarms have always
    // stored it: a member-table index in a binary save with member
    // descriptions would leave the older saves unreadable.
    const Tw::SMemberDescriptor& modifier = GetMemberTable()[1];
    serializer->SerializeFloat(SpeedModifier, modifier.name, modifier.flags & Tw::SerializationFlagOptional);
}

Tw::SMemberDescriptor* CSwarmEffectSlot::GetMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CSwarmEffectSlot, SpeedModifier), "SpeedModifier",
                                Tw::SerializationFlagOptional);
    });
    return table.GetTable();
}

void CSwarmEffectSlot::SetSpeedModifier(float modifier) {
    // A negative modifier, or one that is no number, leaves the previous value in place.
    if (modifier >= 0.0f) SpeedModifier = modifier;
}

void CSwarmEffectSlot::SetTarget(uint32_t index, const C2DVector& target, bool useSpeedModifier) {
    // An index outside either list is ignored, so a position and its flag are only ever changed
    // together.
    if (index >= Targets.size() || index >= UseSpeedModifierForTargets.size()) return;
    Targets[index] = target;
    UseSpeedModifierForTargets[index] = useSpeedModifier;
}

void CSwarmEffect::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<CSwarmEffect, CEffect>(b.Next(), nullptr, o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CSwarmEffect, LastUpdateTurn), "LastUpdateTurn", o);
        Tw::InitMemberDescMemberObject<CSwarmEffectSlot>(b.Next(), TW_MEMBER_OFFSET(CSwarmEffect, Slot), "Slot", o);
    });
    table.Serialize(serializer, this);
    SerializeSwarmPositions(serializer, DefaultTargets, "DefaultTargets", "Target");
}

uint32_t CSwarmEffect::GetSubSwarmCount() const {
    // Without swarm props the count is 0, which turns the loops over sub-swarms into no work.
    return m_SwarmProps != nullptr ? std::min(m_SwarmProps->NumberOfTargets, kMaxSubSwarms) : 0;
}

void CSwarmEffect::OnCreated() {
    CEffect::OnCreated();
    m_SwarmProps = dynamic_cast<const CSwarmEffectProps*>(GetTypeProps());
    if (m_SwarmProps == nullptr) return;
    Slot.SetSpeedModifier(m_SwarmProps->SwarmSpeedModifier);
    const uint32_t count = GetSubSwarmCount();
    // All sub-swarms start at the effect's own position, with no pursuit, and stay there until a
    // target is found.
    Slot.Targets.assign(count, Position);
    Slot.UseSpeedModifierForTargets.assign(count, false);
    DefaultTargets.assign(count, Position);
}

void CSwarmEffect::InitAfterLoad() {
    CEffect::InitAfterLoad();
    // The pointer to the type is not saved and is fetched again. This has to come before the lists
    // are fitted, since their length depends on it.
    m_SwarmProps = dynamic_cast<const CSwarmEffectProps*>(GetTypeProps());
    FitListsToSubSwarms();
}

// A save may hold another number of sub-swarms than the type has now. With 3 saved and 5 wanted,
// two are added at the effect's position; with 8 saved, the last three are dropped. UpdateTarget
// and the bee swarm index these lists without checking their length.
void CSwarmEffect::FitListsToSubSwarms() {
    const uint32_t count = GetSubSwarmCount();
    Slot.Targets.resize(count, Position);
    Slot.UseSpeedModifierForTargets.resize(count, false);
    DefaultTargets.resize(count, Position);
}

void CSwarmEffect::ExecuteTurn() {
    if (m_SwarmProps == nullptr) return;
    // Turns, truncated; beyond the turn counter's range (or no number) the
    // swarm never switches.
    const float turns = m_SwarmProps->TargetSwitchInterval / kSwarmSecondsPerTurn;
    // An interval of 0.25 seconds is 2.5 turns and becomes 2. Anything below one turn becomes 0,
    // which also means no switching.
    const int32_t interval = turns > 0.0f && turns < 2147483520.0f ? static_cast<int32_t>(turns) : 0;
    const CEffectManager* manager = GetEffectManager();
    const int64_t turn = manager != nullptr ? manager->GetCurrentTurn() : 0;
    // More turns than the interval must have passed: with interval 25 and a last update in turn
    // 100, the next comes in turn 126. The difference is taken in 64 bits, so it cannot overflow.
    if (interval <= 0 || interval >= turn - LastUpdateTurn) return;
    // The turn is noted before the search, so a search that finds nothing also waits a full
    // interval before the next try.
    LastUpdateTurn = static_cast<int32_t>(turn);
    const uint32_t count = GetSubSwarmCount();
    if (count == 0) return;
    const uint32_t number = GetLogicRandom16("void __thiscall EGL::CSwarmEffect::ExecuteTurn(void)").Step();
    UpdateTarget(number % count);
}

// Gives one sub-swarm the position of a random entity of the wanted types within the radius. The
// position is taken once: the target does not follow the entity when it walks on.
void CSwarmEffect::UpdateTarget(uint32_t index) {
    if (m_SwarmProps == nullptr || index >= GetSubSwarmCount()) return;
    std::vector<uint32_t> candidates;
    CNearbyEntityIteratorWithoutPredicate near(Position, m_SwarmProps->Radius, kSwarmTargetCategoryMask);
    const std::vector<uint32_t>& types = m_SwarmProps->TargetTypes;
    while (near.Next()) {
        const CEntity* entity = near.GetCurrent();
        if (entity != nullptr && std::find(types.begin(), types.end(), entity->EntityType) != types.end()) {
            candidates.push_back(entity->GetID());
        }
    }
    // Without candidates the old target stays and no random number is drawn.
    if (candidates.empty()) return;
    const uint32_t number = GetLogicRandom16("void __thiscall EGL::CSwarmEffect::UpdateTarget(unsigned int)").Step();
    const CEntity* chosen = SwarmLiveEntity(candidates[number % candidates.size()]);
    if (chosen == nullptr) return;
    Slot.SetTarget(index, chosen->GetPosition(), false);
    // The default target is the lasting goal. In a bee swarm Pursue overwrites the slot's target
    // in the same turn with the next step on the way there.
    DefaultTargets[index] = chosen->GetPosition();
}

void CBeeSwarmEffect::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table holds the swarm part only; the pursuit lists follow it.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CBeeSwarmEffect, CSwarmEffect>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
    BuildingSupport::SerializeStoredList(serializer, TargetEntities, "TargetEntities", kSwarmMaxStored * 64,
                                         Tw::SerializationFlagOptional,
                                         [&](int32_t& id) { serializer->SerializeInt32(id, "ID", 0); });
    SerializeSwarmPositions(serializer, SubSwarmPositions, "SubSwarmPositions", "Position");
    SerializeSwarmPositions(serializer, NewSubSwarmPositions, "NewSubSwarmPositions", "Position");
    SerializeSwarmFlags(serializer, SubSwarmsInPersuit, "SubSwarmsInPersuit", "InPersuit");
    SerializeSwarmFlags(serializer, NewSubSwarmsInPersuit, "NewSubSwarmsInPersuit", "InPersuit");
}

void CBeeSwarmEffect::OnCreated() {
    CSwarmEffect::OnCreated();
    const uint32_t count = GetSubSwarmCount();
    // The base has just put the slot's targets at the effect's position, so the sub-swarms start
    // there too.
    SubSwarmPositions = Slot.Targets;
    SubSwarmsInPersuit.assign(count, false);
    NewSubSwarmsInPersuit.assign(count, false);
    NewSubSwarmPositions.clear();
}

void CBeeSwarmEffect::FitListsToSubSwarms() {
    CSwarmEffect::FitListsToSubSwarms();
    const uint32_t count = GetSubSwarmCount();
    SubSwarmPositions.resize(count, Position);
    SubSwarmsInPersuit.resize(count, false);
    NewSubSwarmsInPersuit.resize(count, false);
    // This list is only cut, never filled up: its length is the number of sub-swarms in pursuit,
    // not the number of sub-swarms.
    if (NewSubSwarmPositions.size() > count) NewSubSwarmPositions.resize(count);
}

void CBeeSwarmEffect::ExecuteTurn() {
    // The base runs first, so a default target chosen this turn already steers the movement in
    // Pursue.
    CSwarmEffect::ExecuteTurn();
    Pursue();
}

// Works in three passes: marked entities are handed out to the sub-swarms in order, the sub-swarms
// left over step towards their default targets, and the new positions are then written to the slot
// and the lists.
void CBeeSwarmEffect::Pursue() {
    const CSwarmEffectProps* props = GetSwarmProps();
    if (props == nullptr) return;
    const uint32_t count = GetSubSwarmCount();
    TargetEntities.clear();
    CollectAttachedIDs(ObservedEntities, ATTACHMENT_ENTTIY_IS_BEE_ATTACK_TARGET, TargetEntities);
    // Metres a second become world units a turn: 100 units a metre and 10 turns a second, so 3 m/s
    // is a step of 30.
    const float step = props->SwarmSpeedInMeterPerSecond * 100.0f / 10.0f;
    NewSubSwarmPositions.clear();
    NewSubSwarmsInPersuit.assign(count, false);

    // Each entity is given to one sub-swarm, and lower indices choose first. Every completed pass
    // adds one position, so those in pursuit are always the first ones: with 5 sub-swarms and 2
    // marked entities, 0 and 1 pursue and 2 to 4 do not.
    for (uint32_t s = 0; s < count && !TargetEntities.empty(); ++s) {
        // The nearest marked entity that still exists; on equal distance the
        // earlier entry stays.
        size_t best = TargetEntities.size();
        float bestDistance = 0.0f;
        const CEntity* bestEntity = nullptr;
        for (size_t i = 0; i < TargetEntities.size(); ++i) {
            const CEntity* entity = SwarmLiveEntity(static_cast<uint32_t>(TargetEntities[i]));
            if (entity == nullptr) continue;
            const C2DVector d = entity->GetPosition() - SubSwarmPositions[s];
            // Squared distances are enough to find the nearest and need no root.
            const float squared = d.X * d.X + d.Y * d.Y;
            if (bestEntity == nullptr || squared < bestDistance) {
                best = i;
                bestDistance = squared;
                bestEntity = entity;
            }
        }
        // If no entity is alive for this sub-swarm, none is for the later ones, so the loop ends.
        if (bestEntity == nullptr) break;
        const uint32_t targetId = bestEntity->GetID();
        const C2DVector targetPosition = bestEntity->GetPosition();
        // The chosen entity leaves the list by taking the last one into its place, so that no
        // other sub-swarm picks it. This changes the order, which decides ties.
        TargetEntities[best] = TargetEntities.back();
        TargetEntities.pop_back();
        NewSubSwarmsInPersuit[s] = true;
        const float d = (targetPosition - SubSwarmPositions[s]).GetLength();
        if (d <= step) {
            NewSubSwarmPositions.push_back(targetPosition);
            // The attack needs a quarter of a step: with step 30 a sub-swarm 20 away only moves
            // onto the entity, and strikes in a later turn if it is then within 7.5. The
            // attachment marks the victim, so the event is not sent again while it lasts.
            if (d <= step * 0.25f && !ObservesEntity(ATTACHMENT_ENTTIY_UNDER_BEE_ATTACK, targetId)) {
                AttachEntity(ATTACHMENT_ENTTIY_UNDER_BEE_ATTACK, targetId, 0, 0);
                // Telling the entity may end it; nothing of it is used after.
                if (CEntityManager* entities = GetEntityManager()) {
                    if (CEntity* target = entities->LookupEntityByID(targetId)) {
                        // The event carries the position of the whole effect, not that of the
                        // sub-swarm that struck.
                        CEventPosition attacked(kEventUnderBeeAttack, Position);
                        target->HandleEvent(attacked);
                    }
                }
            }
        } else {
            NewSubSwarmPositions.push_back(SwarmStepTowards(SubSwarmPositions[s], targetPosition, step));
        }
    }

    const uint32_t pursuing = static_cast<uint32_t>(NewSubSwarmPositions.size());
    for (uint32_t i = pursuing; i < count; ++i) {
        // The flag still tells of the last turn here, so a sub-swarm that has just lost its prey
        // looks for a new default target once. If none is found it returns to the old one. The
        // flags must not be replaced before this loop.
        if (SubSwarmsInPersuit[i]) UpdateTarget(i);
        Slot.SetTarget(i, SwarmStepTowards(SubSwarmPositions[i], DefaultTargets[i], step), false);
    }
    SubSwarmsInPersuit = NewSubSwarmsInPersuit;
    for (uint32_t i = 0; i < count; ++i) {
        if (i < pursuing) {
            // The flag true lets the display apply the pursuit speed to this sub-swarm.
            Slot.SetTarget(i, NewSubSwarmPositions[i], true);
            SubSwarmPositions[i] = NewSubSwarmPositions[i];
        } else {
            // The slot's target was set above to the next step, so it is also where this sub-swarm
            // stands when the next turn begins.
            SubSwarmPositions[i] = Slot.Targets[i];
        }
    }
}

}  // namespace EGL
