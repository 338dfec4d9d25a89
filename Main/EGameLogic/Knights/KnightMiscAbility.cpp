/*
 * Implements four knight abilities, torch, plunder, convert and tribute, in one behavior, with the
 * ability number in the props deciding which one a knight has. Each activation handler checks that
 * number, consumes a charge, looks for a target where the ability needs one, and only then starts
 * the effect and task list and changes the game. The outcome of a plunder, conversion or tribute
 * goes to the map script as a queued callback. The possibility queries run the same searches as
 * the activations but consume and change nothing. TASK_END_ABILITY removes the effect and clears
 * the Enabled flag.
 */
#include "EGameLogic/Knights/KnightMiscAbility.h"

#include <algorithm>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/Buildings/GoodsCarts.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Entities/Services/TerritoryForEntities.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Knights/LargestBattalionOnGroundPredicate.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Predicates/CompositePredicates.h"
#include "EGameLogic/Predicates/PlayerPredicates.h"
#include "EGameLogic/Predicates/StatePredicates.h"
#include "EGameLogic/Predicates/TypePredicates.h"
#include "EGameLogic/Props/AbilityAndSlotBehaviorProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/System/Random16.h"

TW_REGISTER_CLASS(EGL::CKnightMiscAbility, EGL::CKnightMiscAbility::kClassId);

namespace EGL {

namespace {

constexpr const char* kTributeDrawCaller = "EGL::CKnightMiscAbility::HandleEventCommandActivateTributeAbility";
constexpr int32_t kMaxPlayer = 8;
// CollectTributeOptions reads this as a good type number and offers no gold when it is 0.
CStaticGoodTypeID s_KnightTributeGold("G_Gold");

CEntity* PlayerBuilding(int32_t player, bool headquarters) {
    const CEntityManager* entities = GetEntityManager();
    if (entities == nullptr) return nullptr;
    CEntity* building = CBehavior::GetEntityIfValid(headquarters ? entities->GetHeadquartersID(player)
                                                                 : entities->GetStoreHouseID(player));
    // A building that still resolves but is already marked as removed counts as missing, so
    // callers need only a null test.
    return building != nullptr && !building->IsRemoved() ? building : nullptr;
}

CPlayerStatus* StatusOf(int32_t player) {
    const IPlayersForEntities* players = GetEntityServices().Players;
    // The range is checked before the player is looked up, so 0 or 9 gives null. FindTributePayer
    // relies on this to turn away territory owners that are not real players.
    if (players == nullptr || player < 1 || player > kMaxPlayer || !players->PlayerExists(player)) return nullptr;
    return players->GetStatusOfPlayer(player);
}

// Whether the knight stands where it can walk: inside the world, on free
// ground, in a sector of its player.
bool StandsInPlayerSector(const CEntity& knight) {
    if (!IsInsideEntityWorld(knight.Position) || knight.IsOnBlockedSquare()) return false;
    // Sector 0 means that the knight is in no sector of its player.
    return knight.GetPlayerSector(knight.GetPlayerSectorType(), knight.GetBlockSize()) != 0;
}

// The largest amount from `start` down to `minimum` (at least 1) that the
// receiving player can store; 0 when none.
uint32_t LargestStorableAmount(const CPlayerStatus& receiver, uint32_t good, uint32_t start, uint32_t minimum) {
    // The lower bound of 1 also ends the loop: the amount is unsigned, so with a minimum of 0 the
    // test would hold for every value and the count would wrap below 0.
    const uint32_t lowest = std::max(minimum, 1u);
    // Counting down makes the first amount that fits the largest. With start 7 and minimum 3 it
    // tries 7, 6, 5, 4 and 3; a start below the minimum tries nothing and gives 0.
    for (uint32_t amount = start; amount >= lowest; --amount) {
        if (receiver.CanStoreGoodAmount(CGoodAmount(good, amount))) return amount;
    }
    return 0;
}

}  // namespace

void CKnightMiscAbility::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CKnightMiscAbility, CHeroAbility>(b.Next(), nullptr, 0);
        // Enabled and EffectID are both saved, so an ability in progress stays enabled after
        // loading and its end can still find the effect.
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CKnightMiscAbility, Enabled), "Enabled", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CKnightMiscAbility, EffectID), "EffectID", 1);
    });
    table.Serialize(serializer, this);
}

// Every handler is registered whatever ability the knight has. The activation and possibility
// handlers therefore have to test GetAbilityID themselves, or one event could set off the wrong
// ability.
void CKnightMiscAbility::AttachToEntity(uint32_t entityId) {
    CHeroAbility::AttachToEntity(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using C = CKnightMiscAbility;
    entity->AddTaskHandler(TASK_END_ABILITY, NewHandler<CTaskArgs>(this, &C::HandleTaskEndAbility));
    entity->AddEventHandler(kEventActivatePlunder,
                            NewHandler<Tw::CEvent>(this, &C::HandleEventCommandActivatePlunderAbility));
    entity->AddEventHandler(kEventActivateTorch, NewHandler<Tw::CEvent>(this, &C::HandleEventCommandActivateAbility));
    entity->AddEventHandler(kEventActivateConvert,
                            NewHandler<Tw::CEvent>(this, &C::HandleEventCommandActivateConvertAbility));
    entity->AddEventHandler(kEventActivateTribute,
                            NewHandler<Tw::CEvent>(this, &C::HandleEventCommandActivateTributeAbility));
    entity->AddEventHandler(kQueryEnabled, NewHandler<Tw::CEvent>(this, &C::HandleEventGetEnabled));
    entity->AddEventHandler(kQueryIsPossible, NewHandler<Tw::CEvent>(this, &C::HandleEventGetIsPossible));
    entity->AddEventHandler(kQueryTributeIsPossible, NewHandler<Tw::CEvent>(this, &C::HandleEventGetTributeIsPossible));
}

void CKnightMiscAbility::InitFromProperties(CBehaviorProps* props) {
    CHeroAbility::InitFromProperties(props);
    m_MiscProps = dynamic_cast<const CKnightMiscAbilityProps*>(props);
}

void CKnightMiscAbility::InitAfterLoad(CBehaviorProps* props) {
    CHeroAbility::InitAfterLoad(props);
    m_MiscProps = dynamic_cast<const CKnightMiscAbilityProps*>(props);
}

int32_t CKnightMiscAbility::GetAbilityID() const {
    // Without props of the right class the ability number is 0.
    return m_MiscProps != nullptr ? static_cast<int32_t>(m_MiscProps->Ability) : 0;
}

void CKnightMiscAbility::QueueCallback(const char* name, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) const {
    // The script call is dropped when there is no logic service; callers are not told.
    if (ILogicForEntities* logic = GetEntityServices().Logic) logic->CallScriptCallback5(name, a, b, c, d, e, true);
}

void CKnightMiscAbility::StartEffectAndTaskList() {
    CEntity* knight = GetEntity();
    if (knight == nullptr || m_MiscProps == nullptr) return;
    // An effect or task list of 0 means none, and the two are independent of each other. The
    // effect lasts until EndAbility removes it through the ID stored here.
    if (m_MiscProps->Effect != 0) {
        if (ILogicForEntities* logic = GetEntityServices().Logic) {
            EffectID = static_cast<int32_t>(logic->CreateEffect(m_MiscProps->Effect, knight->Position, 0));
        }
    }
    if (m_MiscProps->TaskList != 0) knight->SetTaskList(m_MiscProps->TaskList, true, true);
}

void CKnightMiscAbility::EndAbility() {
    if (EffectID != 0) {
        if (ILogicForEntities* logic = GetEntityServices().Logic) logic->RemoveEffect(static_cast<uint32_t>(EffectID));
        // With the ID back at 0, a repeated end leaves the effect alone.
        EffectID = 0;
    }
    // Only the torch sets this flag, but the end clears it for every ability.
    Enabled = false;
}

void CKnightMiscAbility::HandleTaskEndAbility(CTaskArgs& /*task*/) { EndAbility(); }

// --- searches
// ------------------------------------------------------------------------------------

uint32_t CKnightMiscAbility::FindPlunderTarget(CBuilding*& building) const {
    // The pointer and the return value together give three outcomes: null and 0 for no building, a
    // building and 0 for one without gold, a building and an amount for one worth plundering. The
    // plunder handler needs the first two apart for its feedback.
    building = nullptr;
    const CEntity* knight = GetEntity();
    if (knight == nullptr || m_MiscProps == nullptr || !StandsInPlayerSector(*knight)) return 0;
    CWalkDistanceToApproachPositionLess nearest(knight->PlayerID, knight->GetPlayerSectorType(), knight->Position,
                                                CDistanceCompare::kUnreachable, 1);
    const uint32_t found = FindNearestEntity(nearest, knight->Position, m_MiscProps->SearchRadius, kBuildingMask);
    building = CEntity::CastEntityToBuilding(GetEntityIfValid(found));
    // The gold is read only after the search has settled on one building, so an empty building is
    // not passed over for a richer one further away.
    return building != nullptr ? building->GetEarnedGold() : 0;
}

uint32_t CKnightMiscAbility::FindConvertTarget() const {
    const CEntity* knight = GetEntity();
    if (knight == nullptr || m_MiscProps == nullptr) return 0;
    // Unlike the plunder and tribute searches, this one asks only for free ground inside the
    // world, not for a sector of the knight's player.
    if (!IsInsideEntityWorld(knight->Position) || knight->IsOnBlockedSquare()) return 0;
    const CDiplomacyStatePredicate hostile(knight->PlayerID, kHostile, -1);
    const CEntityCategoryPredicate leaders(kLeaderCategory);
    const CSameSideOfWallPredicate sameSide(knight);
    // The filter is given the addresses of the local predicates, so they have to live until the
    // search is over. It is sized for three conditions; a fourth needs a larger template argument.
    TStaticEntityPredicateConjunction<3> filter;
    filter.Add(&hostile);
    filter.Add(&leaders);
    filter.Add(&sameSide);
    CLargestBattalionOnGroundPredicate largest(knight->Position, true);
    // The return value is dropped on purpose: the comparison object remembers the best battalion
    // itself, and its ID is read from there.
    FindNearestEntity(largest, knight->Position, m_MiscProps->SearchRadius, kUnitMask, &filter);
    return largest.GetBestID();
}

bool CKnightMiscAbility::FindTributePayer(STributeDemand& demand) const {
    // Starts from an empty demand so that nothing from an earlier search remains. After a false
    // result the payer may already be filled in, so callers should use the demand only on true.
    demand = STributeDemand();
    const CEntity* knight = GetEntity();
    const ITerritoryForEntities* territories = GetEntityServices().Territory;
    if (knight == nullptr || territories == nullptr || !StandsInPlayerSector(*knight)) return false;
    int32_t column = 0;
    int32_t row = 0;
    knight->GetSquare(column, row);
    const uint32_t territory = territories->GetTerritoryAtSquare(column, row);
    if (territory == ITerritoryForEntities::kNoTerritoryID) return false;
    // The payer is whoever owns the territory under the knight's feet, not the owner of the
    // nearest building.
    demand.Payer = territories->GetTerritoryOwner(territory);
    if (demand.Payer == knight->PlayerID || StatusOf(demand.Payer) == nullptr) return false;
    CollectTributeOptions(demand);
    return !demand.Options.empty();
}

void CKnightMiscAbility::CollectTributeOptions(STributeDemand& demand) const {
    // Fills the options with the goods the payer can give and the receiver can store, and falls
    // back to gold only when no good qualifies. Every early return leaves the list empty, which
    // FindTributePayer reads as no tribute.
    demand.Options.clear();
    const CEntity* knight = GetEntity();
    if (knight == nullptr || m_MiscProps == nullptr || m_MiscProps->SearchRadius <= 0.0f) return;
    const CPlayerStatus* receiver = StatusOf(knight->PlayerID);
    if (StatusOf(demand.Payer) == nullptr || receiver == nullptr) return;
    CBuilding* payerStorehouse = CEntity::CastEntityToBuilding(PlayerBuilding(demand.Payer, false));
    // Both players need a storehouse, even when the tribute ends up being paid in gold.
    if (payerStorehouse == nullptr || PlayerBuilding(knight->PlayerID, false) == nullptr) return;
    const C2DVector entrance = payerStorehouse->GetEntrancePosition();
    const float dx = entrance.X - knight->Position.X;
    const float dy = entrance.Y - knight->Position.Y;
    // Squared values are compared, which spares a square root. With a radius of 1000, offsets of
    // 600 and 800 give 360000 + 640000 = 1000000, which is still within reach.
    if (dx * dx + dy * dy > m_MiscProps->SearchRadius * m_MiscProps->SearchRadius) return;

    // A tribute never asks for more than the payer has on hand.
    demand.Minimum = m_MiscProps->TributeGoodAmountMin;
    demand.Maximum = m_MiscProps->TributeGoodAmountMax;
    // A maximum of 0 turns tributes in goods off and leads straight to the gold below.
    if (const CStockBehavior* stock = GetOutStockBehavior(*payerStorehouse); stock != nullptr && demand.Maximum != 0) {
        for (uint32_t index = 0; index < stock->GetEntryCount(); ++index) {
            const int32_t available = stock->GetAvailableAmountByIndex(index);
            // The sign is tested before the cast, because a negative amount would turn into a huge
            // unsigned one and pass the minimum.
            if (available <= 0 || static_cast<uint32_t>(available) < demand.Minimum) continue;
            const uint32_t good = stock->GetGoodTypeByIndex(index);
            // The smallest of three limits is the start. With a stock maximum of 20, a tribute
            // maximum of 10 and 6 available it is 6; if the receiver can store only 4 and the
            // minimum is 3, the option becomes 3 to 4.
            const uint32_t start =
                std::min({stock->GetMaxAmountOfGood(good), demand.Maximum, static_cast<uint32_t>(available)});
            if (const uint32_t amount = LargestStorableAmount(*receiver, good, start, demand.Minimum)) {
                demand.Options.push_back({good, demand.Minimum, amount});
            }
        }
    }
    if (!demand.Options.empty()) return;

    // The gold limits replace those for goods in the demand. Each option carries its own minimum
    // and maximum, so DrawTribute does not depend on which pair was written last.
    demand.Minimum = m_MiscProps->TributeGoldAmountMin;
    demand.Maximum = m_MiscProps->TributeGoldAmountMax;
    const CEntity* headquarters = PlayerBuilding(demand.Payer, true);
    const uint32_t gold = s_KnightTributeGold;
    if (headquarters == nullptr || demand.Maximum == 0 || gold == 0) return;
    const CStockBehavior* treasury = GetOutStockBehavior(*headquarters);
    // A negative index means that the treasury has no entry for gold at all.
    if (treasury == nullptr || treasury->GetIndexOfGoodType(gold) < 0) return;
    const uint32_t available = treasury->GetAvailableAmount(gold);
    if (available == 0 || available < demand.Minimum) return;
    const uint32_t start = std::min({treasury->GetMaxAmountOfGood(gold), demand.Maximum, available});
    if (const uint32_t amount = LargestStorableAmount(*receiver, gold, start, demand.Minimum)) {
        demand.Options.push_back({gold, demand.Minimum, amount});
    }
}

void CKnightMiscAbility::DrawTribute(const STributeDemand& demand, uint32_t& good, uint32_t& amount) {
    good = 0;
    amount = 0;
    // Leaves good and amount at 0 for an empty list, which must not reach the draw of an index.
    if (demand.Options.empty()) return;
    // The generator is used by reference, so each draw moves the state that later draws start
    // from.
    Tw::CRandom16& random = GetLogicRandom16(kTributeDrawCaller);
    const STributeOption& option = demand.Options[random.Random(static_cast<uint32_t>(demand.Options.size()))];
    good = option.GoodType;
    amount = option.Minimum;
    // The second draw happens only when there is a range to draw from. An option of 5 to 5 gives 5
    // without touching the generator again.
    if (option.Maximum > option.Minimum) amount += random.Random(option.Maximum - option.Minimum);
}

// --- activations
// ---------------------------------------------------------------------------------

void CKnightMiscAbility::HandleEventCommandActivateAbility(Tw::CEvent& /*event*/) {
    // The ability is tested before the charge, so an activation meant for another ability consumes
    // nothing; the other three handlers keep the same order.
    if (GetAbilityID() != AbilityTorch || !ConsumeCharge()) return;
    StartEffectAndTaskList();
    // The torch needs no target. It only raises this flag, which the enabled query reports until
    // EndAbility clears it.
    Enabled = true;
}

void CKnightMiscAbility::HandleEventCommandActivatePlunderAbility(Tw::CEvent& /*event*/) {
    CEntity* knight = GetEntity();
    if (knight == nullptr || GetAbilityID() != AbilityPlunder || !ConsumeCharge()) return;
    const auto knightId = static_cast<int32_t>(knight->GetID());
    CBuilding* building = nullptr;
    const uint32_t gold = FindPlunderTarget(building);
    // Either kind of failure is reported to the script and ends the activation before the effect,
    // the task list or any gold is touched.
    if (building == nullptr) {
        QueueCallback("GameCallback_Feedback_NothingToPlunder_NoBuilding", knight->PlayerID, knightId);
        return;
    }
    const auto buildingId = static_cast<int32_t>(building->GetID());
    if (gold == 0) {
        QueueCallback("GameCallback_Feedback_NothingToPlunder_NoGold", knight->PlayerID, knightId, building->PlayerID,
                      buildingId);
        return;
    }
    // Checked before gold moves, so that none is taken from the building without a treasury to
    // receive it.
    CCastle* headquarters = CastToCastle(PlayerBuilding(knight->PlayerID, true));
    if (headquarters == nullptr) return;
    StartEffectAndTaskList();
    // The amount is all the gold the search read from the building, and the same number is taken
    // from one side and added to the other.
    building->SubtractEarnedGold(gold);
    headquarters->AddToTreasury(gold);
    QueueCallback("GameCallback_Feedback_GoldPlundered", knight->PlayerID, building->PlayerID, buildingId,
                  static_cast<int32_t>(gold), knightId);
}

void CKnightMiscAbility::HandleEventCommandActivateConvertAbility(Tw::CEvent& /*event*/) {
    CEntity* knight = GetEntity();
    if (knight == nullptr || GetAbilityID() != AbilityConvert || !ConsumeCharge()) return;
    const auto knightId = static_cast<int32_t>(knight->GetID());
    const uint32_t leaderId = FindConvertTarget();
    CEntity* leader = GetEntityIfValid(leaderId);
    if (leader == nullptr) {
        QueueCallback("GameCallback_Feedback_NothingToConvert", knightId);
        return;
    }
    // Clears this one flag and leaves the knight's other flags as they are.
    if (CMovingEntity* moving = knight->AsMovingEntity()) moving->MovingEntityFlags &= ~kHealingSuspendedFlag;
    StartEffectAndTaskList();
    // Read before the reassignment, which returns a new entity ID; the old leader should not be
    // used through its pointer afterwards.
    const int32_t oldPlayer = leader->PlayerID;
    ILogicForEntities* logic = GetEntityServices().Logic;
    const uint32_t newId = logic != nullptr ? logic->ReassignEntityToPlayer(leaderId, knight->PlayerID) : 0;
    // The script gets the new ID as well as the old one, so it can follow a leader it knew under
    // the old ID.
    QueueCallback("GameCallback_Feedback_SoldiersConverted", oldPlayer, knight->PlayerID, static_cast<int32_t>(newId),
                  static_cast<int32_t>(leaderId));
}

void CKnightMiscAbility::HandleEventCommandActivateTributeAbility(Tw::CEvent& /*event*/) {
    CEntity* knight = GetEntity();
    if (knight == nullptr || GetAbilityID() != AbilityTribute || !ConsumeCharge()) return;
    const auto knightId = static_cast<int32_t>(knight->GetID());
    STributeDemand demand;
    // The payer and all options are settled before the effect starts, so DrawTribute has at least
    // one option to choose from.
    if (!FindTributePayer(demand)) {
        QueueCallback("GameCallback_Feedback_CannotActivateTributeAbility", knight->PlayerID, knightId);
        return;
    }
    StartEffectAndTaskList();
    uint32_t good = 0;
    uint32_t amount = 0;
    DrawTribute(demand, good, amount);
    // The cart dispatch takes the goods from the payer's stock and sends a
    // cart only when they were there: nothing is paid twice, and no cart
    // leaves with goods the payer lacks.
    IGoodsCarts* carts = GetEntityServices().GoodsCarts;
    const CGoodAmount tribute(good, amount);
    // The script hears of a cart only when the dispatch succeeded; the effect and task list are
    // already running by then and go on either way.
    if (carts == nullptr || !carts->SendGoodsCart(demand.Payer, 0, knight->PlayerID, tribute, 0)) return;
    QueueCallback("GameCallback_Feedback_TributeCartSent", knight->PlayerID, knightId, demand.Payer,
                  static_cast<int32_t>(good), static_cast<int32_t>(amount));
}

// --- queries
// -------------------------------------------------------------------------------------

void CKnightMiscAbility::HandleEventGetEnabled(Tw::CEvent& event) {
    // An event of another class is ignored and gets no answer, as in the other two queries.
    if (auto* query = dynamic_cast<CEventGetValueInt*>(&event)) query->Result = Enabled ? 1 : 0;
}

void CKnightMiscAbility::HandleEventGetIsPossible(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventGetValueInt*>(&event);
    if (query == nullptr) return;
    // The answer concerns the target alone and does not look at the charge. Torch and tribute fall
    // to the default and give 0; tribute has a query of its own.
    switch (GetAbilityID()) {
        case AbilityPlunder: {
            CBuilding* building = nullptr;
            // The building itself is not needed here. The result is 0 both when none is found and
            // when the one found holds no gold.
            query->Result = FindPlunderTarget(building) != 0 ? 1 : 0;
            break;
        }
        case AbilityConvert:
            query->Result = FindConvertTarget() != 0 ? 1 : 0;
            break;
        default:
            query->Result = 0;
            break;
    }
}

void CKnightMiscAbility::HandleEventGetTributeIsPossible(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventGetValueBool*>(&event);
    if (query == nullptr) return;
    STributeDemand demand;
    // The search runs only for a tribute knight. It stops at the list of options and draws
    // nothing, so asking does not move the random generator.
    query->Result = GetAbilityID() == AbilityTribute && FindTributePayer(demand);
}

}  // namespace EGL
