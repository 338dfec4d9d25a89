/*
 * Sends a unit round its player's buildings to take a share of their earned gold and bring it to
 * the headquarters. StartCollection sets the terms of the round and starts the leaving list; the
 * tasks in the lists then call back into the handlers here. FindNextBuilding picks and links a
 * target and starts the collecting or the returning list, TaxBuilding moves gold into
 * CollectedGold, and DeliverCollectedGold hands it to the castle. ExecuteTurn and the broken link
 * event search again when a target is lost. With an estimates vector the same search only adds up
 * possible taxes.
 */
#include "EGameLogic/Settlers/TaxCollectorBehavior.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Predicates/CompositePredicates.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Predicates/PlayerPredicates.h"
#include "EGameLogic/Predicates/StatePredicates.h"
#include "EGameLogic/Predicates/TypePredicates.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/Settlers/WaitForStorageCapacityBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/TaskHistoryIDs.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskListItem.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CTaxCollectorBehaviorProperties, EGL::CTaxCollectorBehaviorProperties::kClassId);
TW_REGISTER_CLASS(EGL::CTaxCollectorBehavior, EGL::CTaxCollectorBehavior::kClassId);

namespace EGL {

namespace {

// The sector type and block size used for the sector lookups and walking distances here.
// HandleEventInitializationComplete deletes a unit whose own values differ, so these must change
// together with the unit's.
constexpr int32_t kTaxSectorType = 1;
constexpr int32_t kTaxUnitSize = 1;
constexpr uint32_t kTaxCategoryCityBuilding = 3;
constexpr uint32_t kTaxMaxCandidates = 128;
constexpr int32_t kTaxStay = -1;
constexpr int32_t kTaxLeave = -2;

uint32_t TaxGoldGood() { return GetPlayerServices().GetGoldGoodType(); }

// Answers 0 for a position outside the map or without a landscape, and callers treat 0 as no
// sector. The lookup works on cells of 100 position units: X 250 and Y 1399 give column 2 and row
// 13.
int32_t TaxCivilSectorAt(int32_t player, const C2DVector& position) {
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (landscape == nullptr || !landscape->IsInsideMap(position)) return 0;
    const int32_t column = static_cast<int32_t>(std::floor(position.X / 100.0f));
    const int32_t row = static_cast<int32_t>(std::floor(position.Y / 100.0f));
    return landscape->GetPlayerSectorAt(player, kTaxSectorType, column, row, kTaxUnitSize);
}

// Null without an entity manager or when the player has no headquarters id, so callers have to
// test the result.
CCastle* TaxHeadquartersOf(int32_t player) {
    const CEntityManager* entities = GetEntityManager();
    const uint32_t id = entities != nullptr ? entities->GetHeadquartersID(player) : 0;
    return id != 0 ? CastToCastle(CBehavior::GetEntityIfValid(id)) : nullptr;
}

// A building that offers taxes, of another collection, with gold, taxed at
// the level (any level when the level is the number of levels).
class CCanBeTaxed : public IEntityPredicate {
public:
    CCanBeTaxed(uint32_t level, int32_t collectionId) : m_Level(level), m_CollectionID(collectionId) {}
    bool Test(CEntity* entity) const override {
        const CBuilding* building = CEntity::CastEntityToBuilding(entity);
        if (building == nullptr || !building->IsProsperBuilding()) return false;
        // TaxBuilding stamps a building with the id of its round, which keeps the same round from
        // visiting it twice.
        if (building->LastTaxCollectionID == m_CollectionID || building->GetEarnedGold() == 0) return false;
        const CLogicProperties& rules = GetLogicPropertiesOrDefaults();
        if (m_Level >= rules.GetNumberOfTaxLevels()) return true;
        // A building with some gold can still yield nothing: 5 gold at a factor of 0.1 gives 0.5,
        // which is cut to 0, so the walk there is spared.
        return ComputeTax(rules, building->GetEarnedGold(), m_Level) != 0;
    }

private:
    uint32_t m_Level;
    int32_t m_CollectionID;
};

// Keeps two collectors from heading for the same building. It relies on the attachment that
// FindNextBuilding makes as soon as it has chosen.
class CNotObservedByTaxCollector : public IEntityPredicate {
public:
    bool Test(CEntity* entity) const override {
        return entity->ObserverEntities.Count(ATTACHMENT_TAX_COLLECTOR_BUILDING_TO_TAX) == 0;
    }
};

class CTaxableState : public IEntityPredicate {
public:
    bool Test(CEntity* entity) const override { return CTaxCollectorBehavior::IsInTaxableState(entity); }
};

// Keeps the richest candidates, or adds every candidate's taxes per level.
class CTaxCollectorDistance : public IEntitySearchPredicate {
public:
    explicit CTaxCollectorDistance(std::vector<uint32_t>* estimates) : m_Estimates(estimates) {}
    // Works in one of two modes, chosen by whether an estimates vector was given. Without one,
    // only buildings tied for the most gold remain: 50, 80, 80 and 20 leave the two with 80.
    bool Consider(CEntity* entity) override {
        CBuilding* building = CEntity::CastEntityToBuilding(entity);
        if (building == nullptr) return false;
        Count(entity);
        const uint32_t gold = building->GetEarnedGold();
        if (m_Estimates != nullptr) {
            const CLogicProperties& rules = GetLogicPropertiesOrDefaults();
            for (uint32_t level = 0; level < m_Estimates->size(); ++level) {
                // Summed in 64 bits and capped, so a very large total stops at UINT32_MAX and does
                // not wrap to a small number.
                const uint64_t sum = uint64_t{(*m_Estimates)[level]} + ComputeTax(rules, gold, level);
                (*m_Estimates)[level] = static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX));
            }
            return true;
        }
        if (gold < m_Richest) return true;
        if (gold > m_Richest) m_Kept.clear();
        m_Richest = gold;
        m_Kept.push_back(building);
        return true;
    }
    const std::vector<CBuilding*>& GetKept() const { return m_Kept; }

private:
    std::vector<uint32_t>* m_Estimates;
    std::vector<CBuilding*> m_Kept;
    uint32_t m_Richest = 0;
};

}  // namespace

uint32_t ComputeTax(const CLogicProperties& rules, uint32_t gold, uint32_t level) {
    return ComputeTax(rules.GetTaxLevels(), gold, level);
}

// A factor other than 0 wins over the fixed amount, and a level past the end takes nothing. A
// factor of 0.25 on 90 gold gives 22.5 and takes 22; a fixed amount of 40 on 25 gold takes 25. The
// result is never above the gold given.
uint32_t ComputeTax(const std::vector<CLogicProperties::STaxLevel>& levels, uint32_t gold, uint32_t level) {
    if (level >= levels.size()) return 0;
    const CLogicProperties::STaxLevel& record = levels[level];
    if (record.m_Factor != 0.0f) {
        // A share above the whole or below nothing takes all or nothing.
        const double share = std::trunc(static_cast<double>(gold) * static_cast<double>(record.m_Factor));
        // Written as a negation so that NaN also ends here. This test and the next one must
        // precede the cast, because converting a negative, NaN or too large double to uint32_t is
        // undefined.
        if (!(share > 0.0)) return 0;
        return share >= static_cast<double>(gold) ? gold : static_cast<uint32_t>(share);
    }
    if (record.m_Amount != 0) return std::min(gold, record.m_Amount);
    return 0;
}

// Chooses in two steps: the search keeps the buildings with the most gold, then the shortest walk
// decides between them. A richer building far away therefore beats a poorer one next door. With
// estimates the answer is null, and the results are in the vector and in buildingsFound.
CBuilding* FindBuildingToTax(int32_t player, const C2DVector& position, uint32_t level, int32_t collectionId,
                             std::vector<uint32_t>* estimates, uint32_t* buildingsFound) {
    const int32_t sector = TaxCivilSectorAt(player, position);
    // Leaves buildingsFound and the estimates untouched, so a caller has to initialize them, as
    // EstimateTaxesOfPlayer does.
    if (sector == 0) return nullptr;
    CPlayerPredicate ofPlayer(player, CPlayerPredicate::ModeSamePlayer);
    CEntityCategoryPredicate cityBuilding(kTaxCategoryCityBuilding);
    CPlayerSectorPredicate inSector(player, kTaxSectorType, sector, kTaxUnitSize);
    CCanBeTaxed taxable(level, collectionId);
    CNotObservedByTaxCollector free;
    CTaxableState state;
    // The template argument matches the six predicates added below; change the two together.
    TStaticEntityPredicateConjunction<6> candidates;
    for (const IEntityPredicate* member : std::initializer_list<const IEntityPredicate*>{
             &ofPlayer, &cityBuilding, &inSector, &taxable, &free, &state}) {
        candidates.Add(member);
    }
    CTaxCollectorDistance search(estimates);
    search.SetMaximum(kTaxMaxCandidates);
    // FLT_MAX sets no limit on the distance; the sector predicate is what bounds the search.
    FindEntitiesByIteration(search, position, FLT_MAX, 1u << AccessCategoryBuilding, &candidates);
    if (buildingsFound != nullptr) *buildingsFound = search.GetCount();
    if (estimates != nullptr) return nullptr;
    CWalkDistanceToApproachPositionLess walk(player, kTaxSectorType, position, CDistanceCompare::kUnreachable,
                                             kTaxUnitSize);
    CBuilding* best = nullptr;
    float bestDistance = 0.0f;
    for (CBuilding* building : search.GetKept()) {
        const float distance = walk.GetDistance(building);
        // The first building is taken whatever its distance, so any kept candidate gives a result,
        // even one measured as unreachable. On equal distances the earlier one stays.
        if (best == nullptr || distance < bestDistance) {
            best = building;
            bestDistance = distance;
        }
    }
    return best;
}

// Runs the search from the headquarters entrance without sending anyone. Buildings that a
// collector is already heading for are left out, as in a real search.
void EstimateTaxesOfPlayer(int32_t player, std::vector<uint32_t>& estimates, uint32_t& buildings) {
    const CLogicProperties& rules = GetLogicPropertiesOrDefaults();
    // Both results are set before the early return, so a player without a headquarters gets a zero
    // for each level and no buildings.
    estimates.assign(rules.GetNumberOfTaxLevels(), 0);
    buildings = 0;
    const CCastle* headquarters = TaxHeadquartersOf(player);
    if (headquarters == nullptr) return;
    // Passing the number of levels as the level makes CCanBeTaxed skip its test of one level. With
    // 4 levels, level 4 is passed and a building counts even if some levels would take nothing
    // from it.
    FindBuildingToTax(player, headquarters->GetEntrancePosition(), rules.GetNumberOfTaxLevels(), -1, &estimates,
                      &buildings);
}

// ---- props -----------------------------------------------------------------------------------

void CTaxCollectorBehaviorProperties::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CTaxCollectorBehaviorProperties;
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        // The three task lists are not marked optional, and CheckProps also refuses props in which
        // one of them is 0.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, LeaveTreasuryTL), kTaskListsIDManagerKey,
                                   "LeaveTreasuryTL", 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, ReturnToTreasuryTL), kTaskListsIDManagerKey,
                                   "ReturnToTreasuryTL", 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, CollectTaxTL), kTaskListsIDManagerKey,
                                   "CollectTaxTL", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, LeaveTreasuryQueueDelayMS),
                                 "LeaveTreasuryQueueDelayMS", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, FleeSpeedModifier), "FleeSpeedModifier", o);
    });
    table.Serialize(serializer, this);
}

// ---- the behavior ----------------------------------------------------------------------------

void CTaxCollectorBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        using C = CTaxCollectorBehavior;
        // The building being visited is not among these fields, because it is held as an
        // attachment of the entity; see GetBuildingToTax.
        Tw::InitMemberDescBaseClass<C, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, TaxCollectionID), "TaxCollectionID", o);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(C, TaxLevel), "TaxLevel", o);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(C, CollectedGold), "CollectedGold", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, LeaveTreasuryTurn), "LeaveTreasuryTurn", o);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(C, BuildingsToTax), "BuildingsToTax", o);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(C, SecondsCounter), "SecondsCounter", o);
    });
    table.Serialize(serializer, this);
}

void CTaxCollectorBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using C = CTaxCollectorBehavior;
    // The first search and the later ones share a handler, since FindNextBuilding works the same
    // with or without a previous target.
    entity->AddTaskHandler(TASK_FIND_BUILDING_TO_TAX, NewHandler<CTaskArgs>(this, &C::HandleTaskFindBuilding));
    entity->AddTaskHandler(TASK_FIND_INITIAL_BUILDING_TO_TAX, NewHandler<CTaskArgs>(this, &C::HandleTaskFindBuilding));
    entity->AddTaskHandler(TASK_WAIT_TO_LEAVE_TREASURY, NewHandler<CTaskArgs>(this, &C::HandleTaskWaitToLeaveTreasury));
    entity->AddTaskHandler(TASK_TAX_BUILDING, NewHandler<CTaskArgs>(this, &C::HandleTaskTaxBuilding));
    entity->AddTaskHandler(TASK_ADD_COLLECTED_TAX_TO_HQ_OUTSTOCK, NewHandler<CTaskArgs>(this, &C::HandleTaskDeliver));
    entity->AddTaskHandler(TASK_FEEDBACK_ON_RETURN_TO_TREASURY_FAILED,
                           NewHandler<CTaskArgs>(this, &C::HandleTaskReturnFailed));
    entity->AddTaskHandler(TASK_CHECK_IF_CAN_RETURN_TO_TREASURY, NewHandler<CTaskArgs>(this, &C::HandleTaskCheckReturn));
    entity->AddEventHandler(kEventRaided, NewHandler<Tw::CEvent>(this, &C::HandleEventRaided));
    entity->AddEventHandler(kEventBuildingLinkBroken, NewHandler<Tw::CEvent>(this, &C::HandleEventBuildingLinkBroken));
    entity->AddEventHandler(kEventHeadquartersLinkBroken,
                            NewHandler<Tw::CEvent>(this, &C::HandleEventHeadquartersLinkBroken));
    entity->AddEventHandler(kEventAttacked, NewHandler<Tw::CEvent>(this, &C::HandleEventAttacked));
    entity->AddEventHandler(kQueryCarriedGood, NewHandler<Tw::CEvent>(this, &C::HandleQueryCarriedGood));
    entity->AddEventHandler(kQueryIsTaxCollector, NewHandler<Tw::CEvent>(this, &C::HandleQueryIsTaxCollector));
    entity->AddEventHandler(kEventInitializationComplete,
                            NewHandler<Tw::CEvent>(this, &C::HandleEventInitializationComplete));
    entity->SetStateHandler(kStateWaitInTreasury, new TStateHandler<C>(this, &C::HandleStateWaitInTreasury));
}

// Props that are null, of another class or lack a task list make the unit useless, so it is
// deleted. After false the caller must not go on setting it up.
bool CTaxCollectorBehavior::CheckProps(CBehaviorProps* props) {
    const auto* own = dynamic_cast<const CTaxCollectorBehaviorProperties*>(props);
    if (own != nullptr && own->LeaveTreasuryTL != 0 && own->ReturnToTreasuryTL != 0 && own->CollectTaxTL != 0) {
        return true;
    }
    if (CEntity* entity = GetEntity()) entity->Delete(false);
    return false;
}

const CTaxCollectorBehaviorProperties* CTaxCollectorBehavior::Props() const {
    return dynamic_cast<const CTaxCollectorBehaviorProperties*>(m_Props);
}

void CTaxCollectorBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    if (!CheckProps(props)) return;
    CEntity* entity = GetEntity();
    const IPlayersForEntities* players = GetEntityServices().Players;
    // Sectors, buildings and headquarters are all looked up by PlayerID, so a unit of a player
    // that does not exist could do nothing.
    if (entity != nullptr && (players == nullptr || !players->PlayerExists(entity->PlayerID))) entity->Delete(false);
}

// Checks only the props again; the player test of InitFromProperties is not repeated for a loaded
// unit.
void CTaxCollectorBehavior::InitAfterLoad(CBehaviorProps* props) {
    CBehavior::InitAfterLoad(props);
    CheckProps(props);
}

void CTaxCollectorBehavior::StartCollection(int32_t collectionId, uint32_t taxLevel, uint32_t queuePosition,
                                            uint32_t buildingsToTax) {
    CEntity* entity = GetEntity();
    const CTaxCollectorBehaviorProperties* props = Props();
    if (entity == nullptr || props == nullptr) return;
    const uint32_t levels = GetLogicPropertiesOrDefaults().GetNumberOfTaxLevels();
    TaxCollectionID = collectionId;
    // Clamps to the last level, so 7 becomes 3 when there are 4 levels. The test for 0 comes first
    // because levels - 1 would wrap to a huge unsigned value.
    TaxLevel = levels == 0 ? 0 : std::min(taxLevel, levels - 1);
    BuildingsToTax = buildingsToTax;
    // Converts milliseconds to turns at ten turns a second. Queue position 3 with a delay of 1500
    // ms waits 3 * 10 * 1500 / 1000 = 45 turns, and position 0 does not wait. The arithmetic is in
    // double and capped below so that the cast to int32_t stays in range.
    const double delay = static_cast<double>(queuePosition) * 10.0 * props->LeaveTreasuryQueueDelayMS / 1000.0;
    LeaveTreasuryTurn = GetLogicTurn() + static_cast<int32_t>(std::min(delay, 1.0e9));
    // Started last, because the tasks of the list read the fields set above, such as
    // LeaveTreasuryTurn in the waiting state.
    entity->SetTaskList(props->LeaveTreasuryTL, true, true);
}

void CTaxCollectorBehavior::StartTaskList(uint32_t list) {
    CEntity* entity = GetEntity();
    // The collector's lists are its whole life: one replaces the other.
    if (entity != nullptr && list != 0) entity->SetTaskList(list, true, true);
}

// The amount is capped because the history stores it signed. The entry is not forced, so one that
// repeats the newest activity is dropped even if its amount differs.
void CTaxCollectorBehavior::AddHistory(uint32_t taskType, uint32_t goodType, uint32_t entityType, uint32_t amount) {
    AddTaskHistoryEntry(GetEntity(), taskType, goodType, entityType,
                        static_cast<int32_t>(std::min<uint32_t>(amount, INT32_MAX)), false);
}

// Shared by the search, the visit and the check on the way, so they agree on what a valid target
// is. Null counts as not taxable, which lets ExecuteTurn treat a missing target like a burning
// one.
bool CTaxCollectorBehavior::IsInTaxableState(CEntity* building) {
    if (building == nullptr) return false;
    return CNotRemovedFromLogic().Test(building) && !CIsBurning().Test(building) &&
           !CIsCollapsing().Test(building) && !CIsBeingKnockedDown().Test(building);
}

bool CTaxCollectorBehavior::IsInOwnCivilSector() const {
    const CEntity* entity = GetEntity();
    return entity != nullptr && TaxCivilSectorAt(entity->PlayerID, entity->Position) != 0;
}

CBuilding* CTaxCollectorBehavior::GetBuildingToTax() const {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return nullptr;
    return CEntity::CastEntityToBuilding(
        GetEntityIfValid(entity->GetAttachedEntityOfType(ATTACHMENT_TAX_COLLECTOR_BUILDING_TO_TAX)));
}

// Moves the round on by one step: it drops the old target, looks for another and replaces the
// running task list with the collecting or the returning one. Callers should do nothing more for
// the old target afterwards.
void CTaxCollectorBehavior::FindNextBuilding() {
    CEntity* entity = GetEntity();
    const CTaxCollectorBehaviorProperties* props = Props();
    if (entity == nullptr || props == nullptr) return;
    // Must happen before the search. CNotObservedByTaxCollector would otherwise rule out the old
    // building because of this collector's own link, even if it is still the best choice.
    if (const uint32_t old = entity->GetAttachedEntityOfType(ATTACHMENT_TAX_COLLECTOR_BUILDING_TO_TAX)) {
        entity->DetachEntity(ATTACHMENT_TAX_COLLECTOR_BUILDING_TO_TAX, old, false);
    }
    CBuilding* building = nullptr;
    // Outside its own sector the unit neither searches nor writes history. BuildingsToTax keeps
    // its value, and the returning list is started below.
    if (IsInOwnCivilSector()) {
        if (BuildingsToTax > 0) {
            building = FindBuildingToTax(entity->PlayerID, entity->Position, TaxLevel, TaxCollectionID);
        }
        if (building != nullptr) {
            // The link reserves the building against other collectors and names the event to send
            // when it breaks, which leads back here through HandleEventBuildingLinkBroken.
            entity->AttachEntity(ATTACHMENT_TAX_COLLECTOR_BUILDING_TO_TAX, building->GetID(), 0,
                                 static_cast<int32_t>(kEventBuildingLinkBroken));
            AddHistory(TaskTypeTaxCollectorOnWayToTaxableBuilding.GetID(), 0, building->EntityType, 0);
        } else {
            // Ends the round: later calls go straight to the returning list, without a search,
            // until StartCollection sets a new limit.
            BuildingsToTax = 0;
            AddHistory(TaskTypeTaxCollectorReturningToTreasury.GetID(), TaxGoldGood(), 0, CollectedGold);
        }
    }
    // Gives the new walk a full interval before ExecuteTurn checks its target.
    SecondsCounter = 0;
    StartTaskList(building != nullptr ? props->CollectTaxTL : props->ReturnToTreasuryTL);
}

void CTaxCollectorBehavior::TaxBuilding() {
    CEntity* entity = GetEntity();
    CBuilding* building = GetBuildingToTax();
    if (entity == nullptr || building == nullptr) return;
    // The building may have caught fire or begun to collapse since it was chosen. The search then
    // goes on without using up one of the allowed buildings.
    if (!IsInTaxableState(building)) {
        FindNextBuilding();
        return;
    }
    if (BuildingsToTax > 0) --BuildingsToTax;
    // Computed from the gold present now, not from what the search saw. ComputeTax never exceeds
    // that gold, so the subtraction below cannot take more than there is.
    const uint32_t tax = ComputeTax(GetLogicPropertiesOrDefaults(), building->GetEarnedGold(), TaxLevel);
    building->SubtractEarnedGold(tax);
    building->LastTaxCollectionID = TaxCollectionID;
    CollectedGold = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{CollectedGold} + tax, UINT32_MAX));
    AddHistory(TaskTypeTaxCollectorCollectedTax.GetID(), TaxGoldGood(), 0, tax);
    // The treasury wait weighs what it brings.
    if (auto* wait = FindStorageCapacityWait(*entity)) {
        // Passes the whole load and not just this tax: with 30 carried and 12 collected here, the
        // wait is told 42.
        wait->OnGoodPutIntoHand(TaxGoldGood(), CollectedGold);
    }
}

// CollectedGold is cleared only after the castle has received it. Without a headquarters the
// collector keeps carrying the gold.
void CTaxCollectorBehavior::DeliverCollectedGold() {
    const CEntity* entity = GetEntity();
    if (entity == nullptr || CollectedGold == 0) return;
    CCastle* headquarters = TaxHeadquartersOf(entity->PlayerID);
    if (headquarters == nullptr) return;
    headquarters->AddCollectedTax(CollectedGold);
    CollectedGold = 0;
}

void CTaxCollectorBehavior::OnRaided(uint32_t raiderId) {
    const CEntity* entity = GetEntity();
    const CEntity* raider = GetEntityIfValid(raiderId);
    if (entity != nullptr && raider != nullptr) {
        // The script function receives these by position: the collector's player, the raider's
        // player, the raider, the gold and the collector. They are gathered before CollectedGold
        // is cleared below.
        const int32_t values[] = {entity->PlayerID, raider->PlayerID, static_cast<int32_t>(raiderId),
                                  static_cast<int32_t>(std::min<uint32_t>(CollectedGold, INT32_MAX)),
                                  static_cast<int32_t>(entity->GetID())};
        GetPlayerServices().QueueScriptCall("GameCallback_Feedback_TaxCollectorRaided", values);
        const IPlayersForEntities* players = GetEntityServices().Players;
        CCastle* headquarters = players != nullptr && players->PlayerExists(raider->PlayerID)
                                    ? TaxHeadquartersOf(raider->PlayerID)
                                    : nullptr;
        if (headquarters != nullptr && CollectedGold != 0) headquarters->AddToTreasury(CollectedGold);
    }
    // The collector loses the gold in any case, even if the raider is no longer valid or its
    // player has no headquarters to receive it.
    CollectedGold = 0;
}

// With LeaveTreasuryTurn at 1045 the unit still waits in turn 1044 and leaves in turn 1045. A turn
// already past ends the wait at once.
int32_t CTaxCollectorBehavior::HandleStateWaitInTreasury(int32_t /*budget*/) {
    return GetLogicTurn() < LeaveTreasuryTurn ? kTaxStay : kTaxLeave;
}

void CTaxCollectorBehavior::ExecuteTurn(int32_t turn) {
    CEntity* entity = GetEntity();
    const CTaxCollectorBehaviorProperties* props = Props();
    if (entity == nullptr || props == nullptr || !entity->IsScheduledTurn(turn)) return;
    const CMovingEntity* moving = entity->AsMovingEntity();
    const STaskListItem* list = entity->GetCurrentTaskListItem();
    // Only a unit walking under the collecting list has a target to watch. While it stands or
    // follows another list the counter rests and keeps its value.
    if (moving == nullptr || !moving->IsMoving() || list == nullptr || list->TaskListID != props->CollectTaxTL) return;
    if (++SecondsCounter < kTargetCheckSeconds) return;
    SecondsCounter = 0;
    // Notices a target that became untaxable while its link still holds, which the broken link
    // event would not report.
    if (!IsInTaxableState(GetBuildingToTax())) FindNextBuilding();
}

// Once a second while it walks to a building.
int32_t CTaxCollectorBehavior::GetIdleUntil(int32_t turn) const { return turn + 1; }

// ---- handlers --------------------------------------------------------------------------------

void CTaxCollectorBehavior::HandleTaskFindBuilding(CTaskArgs& /*task*/) { FindNextBuilding(); }

void CTaxCollectorBehavior::HandleTaskWaitToLeaveTreasury(CTaskArgs& /*task*/) {
    // Hands over to HandleStateWaitInTreasury, which AttachToEntity registered for this state.
    if (CEntity* entity = GetEntity()) entity->SetCurrentTaskState(kStateWaitInTreasury);
}

void CTaxCollectorBehavior::HandleTaskTaxBuilding(CTaskArgs& /*task*/) { TaxBuilding(); }

void CTaxCollectorBehavior::HandleTaskDeliver(CTaskArgs& /*task*/) { DeliverCollectedGold(); }

void CTaxCollectorBehavior::HandleTaskReturnFailed(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    const CMovingEntity* moving = entity != nullptr ? entity->AsMovingEntity() : nullptr;
    // Does nothing unless the last movement failed, so the task can follow the walk home in a list
    // without disturbing a unit that arrived.
    if (moving == nullptr || moving->GetMovementState() != CMovingEntity::StateFailed) return;
    const int32_t values[] = {entity->PlayerID, static_cast<int32_t>(entity->GetID())};
    GetPlayerServices().QueueScriptCall("GameCallback_Feedback_TaxCollectorCannotReachTreasury", values);
    // The list to continue with comes from the task's own arguments. With arguments of another
    // type only the feedback is sent.
    if (const auto* arguments = dynamic_cast<const CTaskArgsTaskListID*>(&task)) StartTaskList(arguments->TaskList);
}

void CTaxCollectorBehavior::HandleTaskCheckReturn(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    const CTaxCollectorBehaviorProperties* props = Props();
    if (entity == nullptr || props == nullptr) return;
    const CCastle* headquarters = TaxHeadquartersOf(entity->PlayerID);
    if (headquarters == nullptr) {
        // Without a headquarters there is nowhere left to bring the gold, so the unit is removed.
        entity->Delete(false);
        return;
    }
    const int32_t own = TaxCivilSectorAt(entity->PlayerID, entity->Position);
    // The test against 0 is needed because two positions without a sector would both give 0 and
    // look connected. If the sectors differ no list is started and the current one goes on.
    if (own != 0 && own == TaxCivilSectorAt(entity->PlayerID, headquarters->GetEntrancePosition())) {
        StartTaskList(props->ReturnToTreasuryTL);
    }
}

void CTaxCollectorBehavior::HandleEventRaided(Tw::CEvent& event) {
    if (const auto* raid = dynamic_cast<const CEvent1Entity*>(&event)) OnRaided(static_cast<uint32_t>(raid->EntityID));
}

void CTaxCollectorBehavior::HandleEventBuildingLinkBroken(Tw::CEvent& /*event*/) { FindNextBuilding(); }

void CTaxCollectorBehavior::HandleEventHeadquartersLinkBroken(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    // The link can also break while the collector itself is being removed; the test avoids asking
    // for a second deletion.
    if (entity != nullptr && !entity->IsRemoved()) entity->Delete(false);
}

// An attacked collector gives up its walk and heads home faster. The speed event is handled before
// the list changes, and the gold gathered so far stays with it.
void CTaxCollectorBehavior::HandleEventAttacked(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    const CTaxCollectorBehaviorProperties* props = Props();
    if (entity == nullptr || props == nullptr) return;
    Tw::CEvent fleeSpeed(kEventFleeSpeedOn);
    entity->HandleEvent(fleeSpeed);
    StartTaskList(props->ReturnToTreasuryTL);
}

// Answers by filling in the event. The good is reported as gold even when nothing is carried, so
// the asker has to look at the amount too.
void CTaxCollectorBehavior::HandleQueryCarriedGood(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventCarriedGoodStatus*>(&event)) {
        query->GoodType = TaxGoldGood();
        query->Amount = static_cast<int32_t>(std::min<uint32_t>(CollectedGold, INT32_MAX));
    }
}

void CTaxCollectorBehavior::HandleQueryIsTaxCollector(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = true;
}

void CTaxCollectorBehavior::HandleEventInitializationComplete(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    const bool settler = dynamic_cast<CSettler*>(entity) != nullptr;
    // The lookups here use one fixed sector type and block size. A unit that moves by other values
    // would be sent to buildings chosen from sectors that do not match its own, so it is deleted
    // at the start.
    if (!settler || entity->GetPlayerSectorType() != kTaxSectorType || entity->GetBlockSize() != kTaxUnitSize) {
        entity->Delete(false);
    }
}

}  // namespace EGL
