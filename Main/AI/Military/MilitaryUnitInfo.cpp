/*
 * Answers questions about one unit by looking up its entity by ID at each call and choosing the
 * measure by its kind. The kind is classified on demand and then kept in the record. Strength
 * builds on the soldier ratio, which in turn depends on the fight behavior found for the kind.
 * Goals are left to the slot, with the turn of the last change noted beside it.
 */
#include "AI/Military/MilitaryUnitInfo.h"

#include "AI/Military/LogicAccess.h"
#include "AI/Military/UnitKinds.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Reflection/MemberTableHelpers.inl"
#include "TwLib/Serialization/Serializer.h"

namespace EAI {

int32_t CMilitaryUnitInfo::SetGoal(std::unique_ptr<CGoal> goal) {
    // Visibility and turn change before the slot sees the goal, and also when the goal is null.
    Visible = true;
    LastSetGoalGameTurn = CurrentLogicTurn();
    return UnitGoal.SetGoal(std::move(goal));
}

bool CMilitaryUnitInfo::HasGoalOfClass(uint32_t classId) const {
    const CGoal* goal = UnitGoal.GetGoal();
    return goal != nullptr && goal->GetClassIdentifier() == classId;
}

uint32_t CMilitaryUnitInfo::GetUnitType() {
    // A known kind sticks, even after the entity is gone. A leader of unknown soldiers is
    // classified again at each call until its kind is settled.
    if (UnitType == 0 || UnitType == static_cast<int32_t>(UNIT_KIND_UNKNOWN_LEADER)) {
        UnitType = static_cast<int32_t>(ClassifyUnit(static_cast<uint32_t>(UnitID), kAllMilitaryKindsAndUnknownLeaders));
    }
    return static_cast<uint32_t>(UnitType);
}

EGL::CEntity* CMilitaryUnitInfo::GetEntity() const {
    return UnitID > 0 ? LiveEntity(static_cast<uint32_t>(UnitID)) : nullptr;
}

bool CMilitaryUnitInfo::IsAble() const {
    const EGL::CEntity* entity = GetEntity();
    return entity != nullptr && entity->CurrentEntityState != kStateComatose &&
           entity->CurrentEntityState != kStateDying;
}

EGL::CStationaryFightBehavior* CMilitaryUnitInfo::GetFightBehavior() {
    EGL::CEntity* entity = GetEntity();
    if (entity == nullptr) return nullptr;
    const uint32_t kind = GetUnitType();
    // The leader behavior derives from the stationary one, so both fit the return type, and
    // GetSoldierRatio can tell them apart by a cast.
    if (kind == UNIT_KIND_MELEE || kind == UNIT_KIND_RANGED) return entity->GetBehavior<EGL::CLeaderFightBehavior>();
    return entity->GetBehavior<EGL::CStationaryFightBehavior>();
}

float CMilitaryUnitInfo::GetSoldierRatio() {
    EGL::CEntity* entity = GetEntity();
    if (entity == nullptr) return 0.0f;
    if (dynamic_cast<EGL::CLeaderFightBehavior*>(GetFightBehavior()) != nullptr) {
        EGL::CEventAttachmentTypeGetInteger limit(EGL::CLeaderFightBehavior::kQueryAttachmentLimit,
                                                  EGL::ATTACHMENT_LEADER_SOLDIER);
        // The entity's handler fills in Result with the battalion's limit. With 6 soldiers and a
        // limit of 8 the ratio is 0.75.
        entity->HandleEvent(limit);
        if (limit.Result <= 0) return 0.0f;
        const uint32_t soldiers = entity->ObservedEntities.Count(EGL::ATTACHMENT_LEADER_SOLDIER);
        return static_cast<float>(soldiers) / static_cast<float>(limit.Result);
    }
    // Also reached by a leader whose fight behavior is not found: it is then measured by health.
    const int32_t maxHealth = entity->GetMaxHealth();
    return maxHealth > 0 ? static_cast<float>(entity->Health) / static_cast<float>(maxHealth) : 0.0f;
}

bool CMilitaryUnitInfo::NeedsAmmunition() { return GetMissingAmmunition() > 0; }

int32_t CMilitaryUnitInfo::GetMissingAmmunition() {
    const EGL::CStationaryFightBehavior* fight = GetFightBehavior();
    // With a limit of 30 and 12 left, 18 are missing. A unit without a fight behavior misses none.
    return fight != nullptr ? fight->GetAmmunitionLimit() - fight->GetAmmunitionAmount() : 0;
}

float CMilitaryUnitInfo::GetStrength() {
    const uint32_t kind = GetUnitType();
    const float weight = GetUnitWeight(kind);
    // Only leaders are scaled: at a weight of 2 and half the soldiers a battalion counts 1, while
    // a damaged engine keeps its full weight.
    if (kind == UNIT_KIND_MELEE || kind == UNIT_KIND_RANGED) return weight * GetSoldierRatio();
    return weight;
}

void CMilitaryUnitInfo::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built on the first call and shared by all records, as it holds member offsets and no values.
    // A new field is saved only once it has an entry here.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using I = CMilitaryUnitInfo;
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(I, Visible), "Visible", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(I, UnitType), "UnitType", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(I, UnitID), "UnitID", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(I, ArmyID), "ArmyID", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(I, LastSetGoalGameTurn), "LastSetGoalGameTurn", 1);
        Tw::InitMemberDescMemberObject<CGoalSlot>(b.Next(), TW_MEMBER_OFFSET(I, UnitGoal), "UnitGoal", 1);
    });
    table.Serialize(serializer, this);
}

}  // namespace EAI
