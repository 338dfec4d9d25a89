/*
 * Gives unit goals access to their unit: its record through the owner's unit manager, its live
 * entity and its fight behavior. Record and entity are looked up by UnitID on each call, so only
 * the ID has to be saved. Reserve and Release switch the record's visibility around the time a
 * goal controls the unit.
 */
#include "AI/Goals/GoalUnitBase.h"

#include "AI/Goals/AIHost.h"
#include "AI/Goals/UnitCommands.h"
#include "AI/Military/MilitaryUnitManager.h"
#include "AI/Military/UnitKinds.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Reflection/MemberTableHelpers.inl"
#include "TwLib/Serialization/Serializer.h"

namespace EAI {

CMilitaryUnitInfo* CGoalUnitBase::GetUnitInfo() const {
    IAIHost* host = GetAIHost();
    CMilitaryUnitManager* units = host != nullptr ? host->FindUnitManager(OwnerID) : nullptr;
    return units != nullptr ? units->GetUnit(static_cast<int32_t>(UnitID)) : nullptr;
}

uint32_t CGoalUnitBase::GetUnitTypeFlags() const {
    CMilitaryUnitInfo* info = GetUnitInfo();
    return info != nullptr ? info->GetUnitType() : 0;
}

EGL::CEntity* CGoalUnitBase::GetUnitEntity() const { return GetValidEntity(UnitID, true); }

EGL::CStationaryFightBehavior* CGoalUnitBase::GetUnitFightBehavior() const {
    EGL::CEntity* entity = GetUnitEntity();
    if (entity == nullptr) return nullptr;
    // Battalions are the melee and ranged kinds. A unit without a record has flags 0 and so takes
    // the stationary branch.
    if (GetUnitTypeFlags() & (UNIT_KIND_MELEE | UNIT_KIND_RANGED))
        return entity->GetBehavior<EGL::CLeaderFightBehavior>();
    return entity->GetBehavior<EGL::CStationaryFightBehavior>();
}

void CGoalUnitBase::Reserve() {
    if (CMilitaryUnitInfo* info = GetUnitInfo()) info->SetVisible(false);
}

void CGoalUnitBase::Release() {
    // Once the entity is gone, the record stays hidden, so a dead unit is not offered to army
    // orders again.
    if (GetUnitEntity() == nullptr) return;
    if (CMilitaryUnitInfo* info = GetUnitInfo()) info->SetVisible(true);
}

void CGoalUnitBase::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CGoalUnitBase, CGoal>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CGoalUnitBase, UnitID), "UnitID", 1);
    });
    table.Serialize(serializer, this);
}

}  // namespace EAI
