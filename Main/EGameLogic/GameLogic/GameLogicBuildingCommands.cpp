// The player commands for buildings, stocks, merchants and roads: checked
// here, carried out by the command neighbours.

#include <cmath>
#include <cstdint>
#include <limits>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/CommandHelpers.h"
#include "EGameLogic/GameLogic/CommandNeighbours.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicCommands.h"
#include "EGameLogic/GameLogic/ScriptState.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallPlan.h"
#include "TwLib/System/MessageTracer.h"

namespace EGL {

namespace {

// Alarm kinds, handed to HandleEventAlarm as its template argument. The registration table in
// GameLogicCommands.cpp writes them as plain 1 and 2, so a value changed here alone leaves the
// table naming a handler that is not instantiated.
constexpr int32_t kAlarmFire = 1;
constexpr int32_t kAlarmRepair = 2;
// The one state HandleEventWallGateState refuses to change. That handler writes 0 or 2 itself, so
// it can neither enter nor leave this state.
constexpr int32_t kGateStateLocked = 1;
// Every placement flag but bit 5.
constexpr uint32_t kPlacementFlagsOfCommands = 0xFFFFFFDFu;
constexpr uint32_t kFeedbackCannotAfford = 0x23007;
// Asked of a building fresh from replacement before kEventWeaponType is sent to it; the answer is
// read from the event's Result.
constexpr uint32_t kQueryWeaponSlot = 0x2007E;
constexpr uint32_t kEventWeaponType = 0x20086;
// Search radius around the door for an entity that must have a free place before it is created.
// kFreeCellRadius serves units that already stand at the door.
constexpr int32_t kCreateAtBuildingRadius = 20;
constexpr int32_t kFreeCellRadius = 32;
constexpr uint32_t kOrderMove = 0x30007;

// A float of a command that names a thing or an amount, as a whole number;
// false for a value that is no finite number or does not fit.
bool ToWhole(float value, int32_t& whole) {
    // The limits are 2^31 - 128, the largest float below 2^31, and its negative. Casting a float
    // outside the int32_t range is undefined behaviour, so 2147483648.0f, NaN and infinity must be
    // turned away before the cast. On false, whole keeps its old value.
    if (!std::isfinite(value) || value < -2147483520.0f || value > 2147483520.0f) return false;
    // The cast cuts off the fraction: 9.7 becomes 9, and 0.9 becomes 0, which the callers' amount
    // checks then refuse.
    whole = static_cast<int32_t>(value);
    return true;
}

// Keeps an unsigned amount within what int32_t can hold. A -1 stored as unsigned arrives as
// 4294967295 and is refused, as is zero.
bool IsPositiveAmount(uint32_t amount) {
    return amount != 0 && amount <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
}

}  // namespace

// A non-null result proves three things: the player owns the entity, the command neighbours exist,
// and they count the entity as a building. Handlers that got a building from here therefore
// dereference GetCommandNeighbours() without a test of their own, so the neighbours test must stay
// part of this condition.
CEntity* CGameLogicCommands::GetOwnedBuilding(int32_t entityId, int32_t player) const {
    ICommandNeighbours* neighbours = GetCommandNeighbours();
    CEntity* entity = GetOwned(entityId, player);
    return entity != nullptr && neighbours != nullptr && neighbours->IsBuilding(*entity) ? entity : nullptr;
}

// Compares the wanted state with the current one, so a repeated command changes nothing: BoolValue
// true on a building whose alarm already runs matches neither branch.
template <int32_t Kind>
void CGameLogicCommands::HandleEventAlarm(CNetEventEntityIDAndBool& command) {
    CEntity* building = GetOwnedBuilding(command.EntityID, command.PlayerID);
    if (building == nullptr) return;
    ICommandNeighbours& neighbours = *GetCommandNeighbours();
    const bool active = neighbours.IsAlarmActive(*building, Kind);
    if (command.BoolValue && !active) neighbours.StartAlarm(*building, Kind);
    if (!command.BoolValue && active) neighbours.StopAlarm(*building, Kind);
}

// The template's body is visible in this source file alone, while the registration table takes the
// handler's address in another one. An alarm kind added to the table needs its own line here, or
// the program does not link.
template void CGameLogicCommands::HandleEventAlarm<kAlarmFire>(CNetEventEntityIDAndBool&);
template void CGameLogicCommands::HandleEventAlarm<kAlarmRepair>(CNetEventEntityIDAndBool&);

void CGameLogicCommands::HandleEventStopBuilding(CNetEventEntityIDAndBool& command) {
    if (CEntity* building = GetOwnedBuilding(command.EntityID, command.PlayerID)) {
        GetCommandNeighbours()->SetBuildingStopped(*building, command.BoolValue);
    }
}

void CGameLogicCommands::HandleEventKnockDown(CNetEventEntityID& command) {
    if (!PlayerExists(command.PlayerID)) return;
    CEntity* building = GetOwnedBuilding(command.EntityID, command.PlayerID);
    // Asked when the command is carried out, not when the player gave it, so a building that has
    // become unsuitable in between stays up.
    if (building != nullptr && GetCommandNeighbours()->CanKnockDown(*building)) {
        GetCommandNeighbours()->KnockDown(*building);
    }
}

void CGameLogicCommands::HandleEventCancelKnockDown(CNetEventEntityID& command) {
    if (CEntity* building = GetOwnedBuilding(command.EntityID, command.PlayerID)) {
        GetCommandNeighbours()->CancelKnockDownIfWaiting(*building);
    }
}

void CGameLogicCommands::HandleEventUpgradeBuilding(CNetEventEntityIDAndInteger& command) {
    // Upgrade values 0, 1 and 2 are accepted; anything else ends before the building or the
    // player's goods are touched.
    if (command.Value < 0 || command.Value > 2) return;
    CEntity* building = GetOwnedBuilding(command.EntityID, command.PlayerID);
    CPlayerStatus* status = GetPlayerStatusOf(m_Logic, command.PlayerID);
    if (building == nullptr || status == nullptr) return;
    CGoodAmounts costs;
    // Fills costs for this building and upgrade. A false return ends the command before payment,
    // so an upgrade without a price cannot start for free.
    if (!GetCommandNeighbours()->GetUpgradeCosts(*building, command.Value, costs)) return;
    // Payment is the last condition. Were it made earlier, a later refusal in this handler would
    // leave the player without the goods and without the upgrade.
    if (status->PayCosts(costs)) GetCommandNeighbours()->StartUpgrade(*building, command.Value);
}

void CGameLogicCommands::HandleEventCancelUpgrade(CNetEventEntityID& command) {
    if (CEntity* building = GetOwnedBuilding(command.EntityID, command.PlayerID)) {
        GetCommandNeighbours()->CancelUpgrade(*building);
    }
}

// The command carries the threshold in thousandths, and the result is held within 0 to 1: 250
// gives 0.25, 1500 gives 1.5 and then 1.0, and -10 ends at 0. The cast to float comes before the
// division, as integer division would turn 250 / 1000 into 0.
template <int32_t Need>
void CGameLogicCommands::HandleEventNeedThreshold(CNetEventEntityIDAndInteger& command) {
    CEntity* building = GetOwnedBuilding(command.EntityID, command.PlayerID);
    if (building == nullptr) return;
    float threshold = static_cast<float>(command.Value) / 1000.0f;
    threshold = threshold < 0.0f ? 0.0f : (threshold > 1.0f ? 1.0f : threshold);
    GetCommandNeighbours()->SetNeedAttentionThreshold(*building, Need, threshold);
}

// Needs 1 to 4 have threshold commands in the registration table, 0x21028 to 0x2102B, and each
// requires its instance here to link.
template void CGameLogicCommands::HandleEventNeedThreshold<1>(CNetEventEntityIDAndInteger&);
template void CGameLogicCommands::HandleEventNeedThreshold<2>(CNetEventEntityIDAndInteger&);
template void CGameLogicCommands::HandleEventNeedThreshold<3>(CNetEventEntityIDAndInteger&);
template void CGameLogicCommands::HandleEventNeedThreshold<4>(CNetEventEntityIDAndInteger&);

void CGameLogicCommands::HandleEventSetNeedActive(CNetEventEntityIDAnd2Integer& command) {
    // Needs 1 to 8 can be switched, a wider range than the four that have threshold commands.
    // Value2 is a plain flag: zero switches the need off, any other number on.
    if (command.Value1 < 1 || command.Value1 > 8) return;
    if (CEntity* building = GetOwnedBuilding(command.EntityID, command.PlayerID)) {
        GetCommandNeighbours()->SetNeedActive(*building, command.Value1, command.Value2 != 0);
    }
}

void CGameLogicCommands::HandleEventSetHuntable(CNetEventEntityIDAnd2Integer& command) {
    if (command.Value1 != 1 && command.Value1 != 2) return;
    CEntity* building = GetOwnedBuilding(command.EntityID, command.PlayerID);
    // Being an owned building is not enough here; the building must also be a gatherer's, as the
    // huntable setting is meant for those.
    if (building != nullptr && GetCommandNeighbours()->IsGathererBuilding(*building)) {
        GetCommandNeighbours()->SetOptionalHuntableActive(*building, command.Value1, command.Value2 != 0);
    }
}

// Uses GetOwned, which does not ask the neighbours anything, so their pointer has to be tested
// separately here. The same holds for the trade slot and stock handlers.
void CGameLogicCommands::HandleEventTheatrePlay(CNetEventEntityID& command) {
    CEntity* theatre = GetOwned(command.EntityID, command.PlayerID);
    if (theatre != nullptr && GetCommandNeighbours() != nullptr) GetCommandNeighbours()->StartTheatrePlay(*theatre);
}

void CGameLogicCommands::HandleEventTradeSlot(CNetEventEntityIDAndInteger& command) {
    CEntity* tradePost = GetOwned(command.EntityID, command.PlayerID);
    if (tradePost != nullptr && GetCommandNeighbours() != nullptr) {
        GetCommandNeighbours()->SetActiveTradeSlot(*tradePost, command.Value);
    }
}

// The command names no entity, so there is no ownership to check and the player's existence is the
// condition instead. Tax collection and festivals work the same way.
void CGameLogicCommands::HandleEventSermon(CNetEvent& command) {
    if (PlayerExists(command.PlayerID) && GetCommandNeighbours() != nullptr) {
        GetCommandNeighbours()->StartSermon(command.PlayerID);
    }
}

void CGameLogicCommands::HandleEventTaxCollection(CNetEvent& command) {
    if (PlayerExists(command.PlayerID) && GetCommandNeighbours() != nullptr) {
        GetCommandNeighbours()->StartTaxCollection(command.PlayerID);
    }
}

void CGameLogicCommands::HandleEventFestival(CNetEventInteger& command) {
    // Zero is accepted and handed on; negative values are refused.
    if (command.Value < 0 || !PlayerExists(command.PlayerID) || GetCommandNeighbours() == nullptr) return;
    GetCommandNeighbours()->StartFestival(command.PlayerID, command.Value);
}

void CGameLogicCommands::HandleEventRemoveFromStock(CNetEventStockParams& command) {
    // The amount is checked before the entity is looked up, so zero or a wrapped negative number
    // does not reach the stock.
    if (!PlayerExists(command.PlayerID) || !IsPositiveAmount(command.GoodAmount.Amount)) return;
    CEntity* entity = GetOwned(command.EntityID, command.PlayerID);
    if (entity == nullptr || GetCommandNeighbours() == nullptr) return;
    GetCommandNeighbours()->RemoveFromStock(*entity, command.UseInStock, command.GoodAmount.GoodType,
                                            command.GoodAmount.Amount);
}

void CGameLogicCommands::HandleEventGoodsDelivery(CNetEvent4Values& command) {
    int32_t partner = 0, good = 0, amount = 0, factor = 0;
    // All four values travel as floats and must convert before any of them is used. One bad value
    // drops the whole delivery, so no half-read command goes further.
    if (!ToWhole(command.Value1, partner) || !ToWhole(command.Value2, good) || !ToWhole(command.Value3, amount) ||
        !ToWhole(command.Value4, factor)) {
        return;
    }
    // Must come before the casts to uint32_t below, where -1 would turn into 4294967295. Good type
    // 0 is refused along with negative ones.
    if (amount <= 0 || factor <= 0 || good <= 0) return;
    if (!PlayerExists(command.PlayerID) || !PlayerExists(partner) || GetCommandNeighbours() == nullptr) return;
    GetCommandNeighbours()->StartGoodsDelivery(command.PlayerID, partner, static_cast<uint32_t>(good),
                                               static_cast<uint32_t>(amount), factor);
}

void CGameLogicCommands::HandleEventSendGold(CNetEvent2Values& command) {
    int32_t receiver = 0, amount = 0;
    // The conversions run left to right, so amount is compared only once it has been filled. An
    // amount of 0.5 is cut to 0 and refused, and so is a negative one, which the later cast to
    // unsigned would make huge.
    if (!ToWhole(command.Value1, receiver) || !ToWhole(command.Value2, amount) || amount <= 0) return;
    if (!PlayerExists(command.PlayerID) || !PlayerExists(receiver) || GetCommandNeighbours() == nullptr) return;
    GetCommandNeighbours()->SendGold(command.PlayerID, receiver, static_cast<uint32_t>(amount));
}

void CGameLogicCommands::HandleEventMerchantOffer(CNetEventEntityIDAndInteger& command) {
    CEntityManager* entities = GetEntityManager();
    // Looked up by id alone, without asking for the owner, so a player can deal with a merchant
    // that belongs to somebody else. PlayerExists stands in for the check that ownership gives
    // other handlers.
    CEntity* merchant =
        entities != nullptr ? entities->LookupEntityByID(static_cast<uint32_t>(command.EntityID)) : nullptr;
    if (merchant == nullptr || !PlayerExists(command.PlayerID) || GetCommandNeighbours() == nullptr) return;
    GetCommandNeighbours()->PerformMerchantOffer(*merchant, command.PlayerID, command.Value);
    // Called after the offer has been performed, so the script sees the state that results from
    // it. Without a global script the offer still goes through.
    if (IScriptState* global = m_Logic.GetGlobalScript()) {
        global->CallGlobalFuncPassingIntIntInt("GameCallback_MerchantInteraction", command.EntityID,
                                               command.PlayerID, command.Value);
    }
}

void CGameLogicCommands::HandleEventMerchantItem(CNetEventEntityIDAnd2Integer& command) {
    // Found without an ownership test, as for merchant offers, but the global script is not told
    // about items.
    CEntityManager* entities = GetEntityManager();
    CEntity* merchant =
        entities != nullptr ? entities->LookupEntityByID(static_cast<uint32_t>(command.EntityID)) : nullptr;
    if (merchant == nullptr || !PlayerExists(command.PlayerID) || GetCommandNeighbours() == nullptr) return;
    GetCommandNeighbours()->ApplyMerchantItem(*merchant, command.PlayerID, command.Value1, command.Value2);
}

void CGameLogicCommands::HandleEventWallGateState(CNetEventEntityIDAndBool& command) {
    CEntity* gate = GetOwned(command.EntityID, command.PlayerID);
    ICommandNeighbours* neighbours = GetCommandNeighbours();
    // IsWallGate must pass before the gate state is read or written, since GetOwned returns owned
    // entities of other kinds too.
    if (gate == nullptr || neighbours == nullptr || !neighbours->IsWallGate(*gate)) return;
    if (neighbours->GetGateState(*gate) == kGateStateLocked) return;
    // BoolValue true writes state 0 and false writes state 2; 1 is left out because it is the
    // locked state tested above.
    neighbours->SetGateState(*gate, command.BoolValue ? 0 : 2);
}

// The goods paid for a road come back whenever no road results: when the
// course is refused, and when the road manager fails to make it.
void CGameLogicCommands::HandleEventRoad(CNetEventRoadCreator& command) {
    ICommandNeighbours* neighbours = GetCommandNeighbours();
    if (!PlayerExists(command.PlayerID) || neighbours == nullptr) return;
    CGoodAmounts cost;
    // Stays null for a trail, which costs nothing. The refund below relies on this: a non-null
    // status there means that cost was really paid.
    CPlayerStatus* status = nullptr;
    if (!command.Trail) {
        const CLogicProperties* properties = m_Logic.GetLogicProperties();
        status = GetPlayerStatusOf(m_Logic, command.PlayerID);
        if (properties == nullptr || status == nullptr) return;
        // The price depends on the road's two ends and is worked out from the properties on this
        // machine, not taken from the command. If no price can be computed, the command ends with
        // nothing paid.
        if (!ComputeRoadCost(properties->GetRoadCostPerRoadUnit(), properties->GetRoadMetersPerRoadUnit(),
                             command.StartPosition, command.EndPosition, cost)) {
            return;
        }
        // Paid before the build, so a player who cannot pay never gets as far as BuildRoad. The
        // refund below undoes exactly this payment.
        if (!status->PayCosts(cost)) return;
    }
    const SRoadBuild built =
        neighbours->BuildRoad(command.PlayerID, command.Trail, command.StartPosition, command.EndPosition);
    // Recorded before the result is looked at, so that refused and failed builds, which return
    // early, leave their trace as well.
    if (built.FailureTrace != nullptr) {
        Tw::GetMessageTracer()->AddTraceRecord(built.FailureTrace, static_cast<uintptr_t>(command.PlayerID));
    }
    if (built.Result == ERoadBuildResult::Refused || built.Result == ERoadBuildResult::Failed) {
        // Gives back the same cost object that was paid, so the two amounts cannot differ. For a
        // trail status is null and nothing is returned.
        if (status != nullptr) status->AddGoods(cost);
        return;
    }
    if (built.Result != ERoadBuildResult::Created) return;
    // Reports the end the build gives back, not the one the command asked for, as the fitted
    // course may stop elsewhere.
    NotifyPlaced("GameCallback_Street_Placed_Local", "GameCallback_Street_Placed_Global", command.PlayerID,
                 built.FittedEnd);
}

// Tells the local and then the global script where something was placed. The callbacks take whole
// numbers, so the position loses its fraction: 1234.9 is passed as 1234. Either script may be
// absent without keeping the other from being called.
void CGameLogicCommands::NotifyPlaced(const char* localName, const char* globalName, int32_t player,
                                      const C2DVector& at) const {
    const int32_t x = static_cast<int32_t>(at.X);
    const int32_t y = static_cast<int32_t>(at.Y);
    if (IScriptState* local = m_Logic.GetLocalScript()) local->CallGlobalFuncPassingIntIntInt(localName, player, x, y);
    if (IScriptState* global = m_Logic.GetGlobalScript()) {
        global->CallGlobalFuncPassingIntIntInt(globalName, player, x, y);
    }
}

// A plan from another machine is neither free, nor forced valid, nor built
// at once: those settings are for the editor and the map scripts.
void CGameLogicCommands::HandleEventBuildWall(CNetEventBuildWall& command) {
    ICommandNeighbours* neighbours = GetCommandNeighbours();
    // A plan of the handler's own, since its flags are changed and its segments recalculated
    // below.
    CWallPlan plan(command.WallPlan);
    // The plan carries a player id besides the command's. They must agree, or a command from one
    // player could build in the name of another. Fewer than two points give no stretch of wall.
    if (neighbours == nullptr || plan.PlayerId != command.PlayerID || !PlayerExists(command.PlayerID) ||
        plan.Points.size() < 2) {
        return;
    }
    // One NaN or infinite coordinate refuses the whole plan. NaN compares false with everything,
    // so later distance or range tests could not be relied on to catch it.
    for (const C2DVector& point : plan.Points) {
        if (!std::isfinite(point.X) || !std::isfinite(point.Y)) return;
    }
    if (!IsLocalCommand(command)) {
        plan.IgnoreCost = false;
        plan.ForceValid = false;
        plan.BuildImmediately = false;
    }
    if (!neighbours->AreWallEndsAtTurrets(plan)) return;
    // Runs after the flags have been reset, so the segments are worked out under the settings that
    // really apply.
    neighbours->RecalculateWallSegments(plan);
    // True only for a local command, as the flag was cleared above for others. This path returns
    // without the placement callbacks.
    if (plan.BuildImmediately) {
        neighbours->BuildWallFromPlan(plan);
        return;
    }
    // The point count is tested again because the plan has been through the recalculation since
    // the first test, and back() on an empty list is undefined behaviour.
    if (plan.Points.empty() || !neighbours->PlaceWallConstructionSites(plan)) return;
    NotifyPlaced("GameCallback_Wall_Placed_Local", "GameCallback_Wall_Placed_Global", command.PlayerID,
                 plan.Points.back());
}

// The gate is built later by its site; the plan's BuildImmediately is not
// read here.
void CGameLogicCommands::HandleEventBuildWallGate(CNetEventBuildWallGate& command) {
    ICommandNeighbours* neighbours = GetCommandNeighbours();
    CWallGatePlan plan(command.WallGatePlan);
    // As for walls, the plan's player must be the commanding one. The orientation needs the finite
    // test as much as the position does.
    if (neighbours == nullptr || plan.PlayerId != command.PlayerID || !PlayerExists(command.PlayerID) ||
        !std::isfinite(plan.Pivot.X) || !std::isfinite(plan.Pivot.Y) || !std::isfinite(plan.Orientation)) {
        return;
    }
    // Ignoring the gate's cost is a privilege of local commands; for any other command the price
    // applies.
    if (!IsLocalCommand(command)) plan.IgnoreGateCost = false;
    neighbours->PlaceWallGateConstructionSite(plan);
}

void CGameLogicCommands::HandleEventPlaceBuilding(CNetEventBuildingCreator& command) {
    // Starts at a neutral value, so if PlaceBuilding sets no reason, no feedback is posted.
    int32_t result = CGameLogic::PLACE_NO_RESULT;
    m_Logic.PlaceBuilding(command.PlayerID, static_cast<uint32_t>(command.OtherEntityID), command.EntityType,
                          command.Position, command.Orientation, result, kPlacementFlagsOfCommands, false, false,
                          false);
    // Lack of goods is the one refusal reported back to the player from here. Other results end
    // the command without feedback.
    if (result == CGameLogic::PLACE_CANNOT_AFFORD) {
        CNetEvent refused(kFeedbackCannotAfford, command.PlayerID);
        PostFeedback(refused);
    }
}

// The unit appears at the building's door; when that spot is taken (and it
// is to leave the door) it is sent to the nearest free place.
CEntity* CGameLogicCommands::MakeUnitAtDoor(uint32_t type, int32_t player, CEntity& building, bool leaveDoor) {
    ICommandNeighbours* neighbours = GetCommandNeighbours();
    C2DVector door;
    C2DVector leave;
    // Type 0 means no entity type. GetDoor fills both positions, of which only door is used here,
    // and a building without a door yields no unit.
    if (type == 0 || neighbours == nullptr || !neighbours->GetDoor(building, door, leave)) return nullptr;
    CEntityCreator creator;
    creator.EntityType = type;
    creator.Position = door;
    creator.PlayerID = player;
    // CreateEntity gives back an id, which has to be resolved to a live entity before use; a
    // failed creation ends as null.
    CEntity* unit = LookupLiveEntity(m_Logic.CreateEntity(creator, true));
    // The unit is created first because the test needs its own block size. It stays at the door
    // when leaveDoor is false or the spot is clear.
    if (unit == nullptr || !leaveDoor || !neighbours->IsBlocked(door, unit->GetBlockSize())) return unit;
    C2DVector place;
    // If nothing is free within the radius, the unit remains at the door and is still returned, so
    // a non-null result does not promise that it is moving away.
    if (neighbours->FindFreePlace(type, door, kFreeCellRadius, place)) {
        CQueuedEventMove move(kOrderMove, 0, place);
        unit->HandleEvent(move);
    }
    return unit;
}

// The cart is made at the player's storehouse.
void CGameLogicCommands::HandleEventBuyAmmunitionCart(CNetEvent& command) {
    if (!PlayerExists(command.PlayerID)) return;
    // A player without a live storehouse gets no cart, and the command ends silently.
    if (CEntity* storehouse = LookupLiveEntity(GetPlayerServices().GetStoreHouseID(command.PlayerID))) {
        MakeUnitAtDoor(g_AmmunitionCartType, command.PlayerID, *storehouse, true);
    }
}

// Only while the headquarters has room for one more soldier.
void CGameLogicCommands::HandleEventBuyThief(CNetEvent& command) {
    ICommandNeighbours* neighbours = GetCommandNeighbours();
    if (!PlayerExists(command.PlayerID) || neighbours == nullptr) return;
    CEntity* headquarters = LookupLiveEntity(GetPlayerServices().GetHeadquartersID(command.PlayerID));
    // The sum is made in 64 bits so that adding one cannot overflow. With a limit of 10, a count
    // of 9 gives 10 > 10, which is false, and the thief is made; a count of 10 gives 11 > 10 and
    // the command ends.
    if (headquarters == nullptr ||
        int64_t{neighbours->GetSoldierCount(*headquarters)} + 1 > neighbours->GetSoldierLimit(*headquarters)) {
        return;
    }
    MakeUnitAtDoor(g_ThiefType, command.PlayerID, *headquarters, true);
}

// A geologist for the object (an empty mine or a dry cistern of any owner),
// bought at the player's storehouse for the refill's costs; only with the
// add-on constants.
void CGameLogicCommands::HandleEventBuyGeologist(CNetEventEntityID& command) {
    ICommandNeighbours* neighbours = GetCommandNeighbours();
    // The id is tested while still signed, because the cast below would turn -1 into 4294967295.
    // The remaining conditions and the payment are left to BuyGeologist.
    if (GetLogicConstantsEx1() == nullptr || neighbours == nullptr || !PlayerExists(command.PlayerID) ||
        command.EntityID <= 0) {
        return;
    }
    neighbours->BuyGeologist(command.PlayerID, static_cast<uint32_t>(command.EntityID));
}

void CGameLogicCommands::HandleEventSpawnInBuilding(CNetEventEntityIDAndEntityType& command) {
    // Serves purely as a check; the creation itself works from the id.
    if (GetOwnedBuilding(command.EntityID, command.PlayerID) == nullptr) return;
    m_Logic.CreateEntityAtBuilding(command.EntityType, static_cast<uint32_t>(command.EntityID));
}

void CGameLogicCommands::HandleEventReplaceBuilding(CNetEventReplacementBuildingCreator& command) {
    if (CEntity* building = GetOwnedBuilding(command.EntityID, command.PlayerID)) {
        m_Logic.ReplaceBuilding(command.PlayerID, *building);
    }
}

void CGameLogicCommands::HandleEventReplaceBuildingWithWeapon(CNetEventReplacementBuildingAndWeaponCreator& command) {
    CEntity* building = GetOwnedBuilding(command.EntityID, command.PlayerID);
    if (building == nullptr) return;
    // From here on the new entity is the one to talk to. The old building pointer must not be used
    // again, as the replacement may have ended that building.
    CEntity* replacement = LookupLiveEntity(m_Logic.ReplaceBuilding(command.PlayerID, *building));
    if (replacement == nullptr) return;
    // Asks the new building whether it has a weapon slot. If not, the replacement stands and the
    // weapon type is simply not sent.
    CEventGetValueBool hasSlot(kQueryWeaponSlot);
    replacement->HandleEvent(hasSlot);
    if (!hasSlot.Result) return;
    CEventValueInt weapon(kEventWeaponType, static_cast<int32_t>(command.WeaponType));
    replacement->HandleEvent(weapon);
}

// Any entity type, for free, at any building: taken only from this machine
// (the editor and the map script).
void CGameLogicCommands::HandleEventCreateEntityAtBuilding(CNetEventCreateEntityAtBuilding& command) {
    ICommandNeighbours* neighbours = GetCommandNeighbours();
    CEntity* building = LookupLiveEntity(static_cast<uint32_t>(command.BuildingID));
    // The building may belong to anyone, so the test for a local command is what limits who can
    // use this.
    if (!IsLocalCommand(command) || neighbours == nullptr || building == nullptr || command.EntityType == 0) return;
    if (!neighbours->IsBuilding(*building)) return;
    C2DVector door;
    C2DVector leave;
    C2DVector place;
    if (!neighbours->GetDoor(*building, door, leave)) return;
    // The reverse of MakeUnitAtDoor: the free place is found first and the entity is created on
    // it, so with no room nothing is created at all.
    if (!neighbours->FindFreePlace(command.EntityType, door, kCreateAtBuildingRadius, place)) return;
    CEntityCreator creator;
    creator.EntityType = command.EntityType;
    creator.Position = place;
    creator.Orientation = command.Orientation;
    // The new entity belongs to the commanding player, whoever owns the building.
    creator.PlayerID = command.PlayerID;
    m_Logic.CreateEntity(creator, true);
}

void CGameLogicCommands::HandleEventRemoveRoad(CNetEventInteger& command) {
    if (PlayerExists(command.PlayerID) && GetCommandNeighbours() != nullptr) {
        GetCommandNeighbours()->RemoveRoad(command.PlayerID, command.Value);
    }
}

}  // namespace EGL
