/*
 * Turns a computer player's decisions about troops and fires into game commands. The two order
 * goals share one path: activation asks CanOrderUnit, and the next step calls OrderUnit and
 * completes. Both functions sort the unit type into the same groups, so a type added to one must
 * be added to the other. The fire goal sends one command with its switch on at activation and off
 * at termination, and in between only watches the size of the fire.
 */
#include "AI/Goals/TroopGoals.h"

#include "AI/Facts/Fact.h"
#include "AI/Goals/UnitCommands.h"
#include "AI/Players/AIPlayer.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Reflection/MemberTableHelpers.inl"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EAI::CGoalCreateBattalion, EAI::CGoalCreateBattalion::kClassId);
TW_REGISTER_CLASS(EAI::CGoalFillWeaponSlot, EAI::CGoalFillWeaponSlot::kClassId);
TW_REGISTER_CLASS(EAI::CGoalExtinguishFire, EAI::CGoalExtinguishFire::kClassId);

namespace EAI {

namespace {

EGL::CStaticEntityTypeID s_TroopAmmunitionCart("U_AmmunitionCart");
EGL::CStaticEntityTypeID s_TroopBallista("U_MilitaryBallista");
EGL::CStaticEntityTypeID s_TroopTrap("U_MilitaryTrap");

constexpr uint32_t kFireGoalBurningFact = FS::MakeFactCode("BRNB");

bool IsTroopWeaponSlotType(uint32_t type) {
    // Type 0 is ruled out first, so that it can't match a static type whose ID is itself 0. The
    // cart comparisons below guard against the same case.
    return type != 0 && (type == s_TroopBallista.GetID() || type == s_TroopTrap.GetID());
}

// The logic runs every handler of the command at once, inside this call.
void RunTroopCommand(Tw::CEvent& command) {
    // Without a game logic the command is dropped silently, and the caller is not told.
    if (EGL::CGameLogic* logic = EGL::GetGameLogic()) logic->PostEvent(command);
}

void SendFireGoalAlarm(int32_t player, uint32_t building, bool on) {
    EGL::CNetEventEntityIDAndBool command(TROOP_COMMAND_FIRE_ALARM, player, static_cast<int32_t>(building), on);
    RunTroopCommand(command);
}

// The members both troop goals store first, by their offsets in the goal.
template <class G>
void InitTroopGoalMembers(Tw::CMemberTable::CBuilder& b, uint32_t unitType, uint32_t sourceBuilding) {
    // The base is entered as CGoal, because CGoalOrderUnitBase has no Serialize of its own and its
    // members are listed here instead. The offsets come in as arguments since those members are
    // protected and a free function can't name them.
    Tw::InitMemberDescBaseClass<G, CGoal>(b.Next(), nullptr, 0);
    Tw::InitIDMemberDescriptor(b.Next(), unitType, EGL::kEntityTypesIDManagerKey, "UnitType", 1);
    Tw::InitMemberDescInt32(b.Next(), sourceBuilding, "SourceBuilding", 1);
}

}  // namespace

bool CanOrderUnit(int32_t player, uint32_t building, uint32_t unitType) {
    // The building must exist even for a cart, whose purchase command doesn't mention it.
    EGL::CEntity* entity = GetValidEntity(building, true);
    if (entity == nullptr) return false;
    if (unitType != 0 && (unitType == s_TroopAmmunitionCart.GetID() || IsTroopWeaponSlotType(unitType))) {
        const EGL::CGameLogic* logic = EGL::GetGameLogic();
        // The price is checked for the ordering player, whoever owns the building; the building
        // only lends its position.
        return logic != nullptr && logic->CanAffordEntityType(unitType, player, entity->Position, 0);
    }
    // Other types are left to the building: the event is handled during the call and carries the
    // answer back in Result.
    EGL::CEventEntityTypeGetBool query(kQueryCanProduce, unitType);
    entity->HandleEvent(query);
    return query.Result;
}

void OrderUnit(int32_t player, uint32_t building, uint32_t unitType, int32_t slot) {
    // The building is looked up again because it may have gone since CanOrderUnit was asked.
    if (GetValidEntity(building, true) == nullptr) return;
    if (unitType != 0 && unitType == s_TroopAmmunitionCart.GetID()) {
        // This command carries the player alone; building and slot play no part in it. The slot
        // matters only in the defense weapon branch.
        EGL::CNetEvent command(TROOP_COMMAND_BUY_AMMUNITION_CART, player);
        RunTroopCommand(command);
    } else if (IsTroopWeaponSlotType(unitType)) {
        EGL::CNetEventOrderDefenseWeapon command(TROOP_COMMAND_ORDER_DEFENSE_WEAPON, player,
                                                 static_cast<int32_t>(building), slot, unitType);
        RunTroopCommand(command);
    } else {
        EGL::CNetEventEntityIDAndEntityType command(TROOP_COMMAND_PRODUCE_ENTITY_TYPE, player,
                                                    static_cast<int32_t>(building), unitType);
        RunTroopCommand(command);
    }
}

// --- troop orders
// ---------------------------------------------------------------------------

int32_t CGoalOrderUnitBase::DoActivate() {
    return CanOrderUnit(OwnerID, static_cast<uint32_t>(SourceBuilding), UnitType) ? GOAL_STATUS_ACTIVE
                                                                                   : GOAL_STATUS_FAILED;
}

int32_t CGoalOrderUnitBase::DoProcess(int32_t /*turn*/) {
    // OrderUnit returns nothing, so completed means that the order was attempted, not that a unit
    // exists or that the logic accepted it.
    OrderUnit(OwnerID, static_cast<uint32_t>(SourceBuilding), UnitType, SlotIdx);
    return GOAL_STATUS_COMPLETED;
}

void CGoalCreateBattalion::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is built on the first call and shared by all goals of this class, which works
    // because it holds offsets and no pointer to a goal. SlotIdx is left out since the constructor
    // always sets it to 0.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGoalCreateBattalion;
        InitTroopGoalMembers<G>(b, TW_MEMBER_OFFSET(G, UnitType), TW_MEMBER_OFFSET(G, SourceBuilding));
    });
    table.Serialize(serializer, this);
}

void CGoalFillWeaponSlot::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGoalFillWeaponSlot;
        InitTroopGoalMembers<G>(b, TW_MEMBER_OFFSET(G, UnitType), TW_MEMBER_OFFSET(G, SourceBuilding));
        // The slot follows the shared members and must be stored here, because this goal can be
        // made with any slot.
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, SlotIdx), "SlotIdx", 1);
    });
    table.Serialize(serializer, this);
}

// --- extinguish fire
// -------------------------------------------------------------------------

int32_t CGoalExtinguishFire::DoActivate() {
    CAIPlayer* player = GetCore();
    // A missing player or fact skips only the marking; the alarm is still raised. The building is
    // not checked here, so one that is gone makes the goal fail in DoProcess.
    if (FS::CFact* burning = player != nullptr ? player->GetFact(kFireGoalBurningFact) : nullptr) {
        burning->MarkDirty();
    }
    SendFireGoalAlarm(OwnerID, BuildingID, true);
    return GOAL_STATUS_ACTIVE;
}

int32_t CGoalExtinguishFire::DoProcess(int32_t /*turn*/) {
    const EGL::CBuilding* building = GetValidBuilding(BuildingID);
    if (building == nullptr) return GOAL_STATUS_FAILED;
    // A fire of any size above 0 keeps the goal active: 0.1 goes on, exactly 0 completes.
    return building->GetFireSize() > 0.0f ? GOAL_STATUS_ACTIVE : GOAL_STATUS_COMPLETED;
}

void CGoalExtinguishFire::DoTerminate() {
    // When the goal ended because the building went, there is no alarm left to switch off and no
    // command is sent.
    if (GetValidBuilding(BuildingID) != nullptr) SendFireGoalAlarm(OwnerID, BuildingID, false);
}

void CGoalExtinguishFire::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CGoalExtinguishFire, CGoal>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CGoalExtinguishFire, BuildingID), "BuildingID", 1);
    });
    table.Serialize(serializer, this);
}

}  // namespace EAI
