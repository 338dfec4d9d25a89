/*
 * Weighs a computer player's strength against the others and steers its garrisons, free units,
 * defend army and wall defence. The tasks share no fields; they meet through the AI player's facts
 * and the army numbers kept by its unit manager. Moving a unit between the unassigned, stationary
 * and defend armies decides which step handles it next. The idle troops' steps therefore run in a
 * fixed order, each seeing the army changes of the one before. Long-running work sits in goals:
 * unit goals on the unit records, army goals in the tasks' own goal slots.
 */
#include "AI/Tasks/MilitaryTasks.h"

#include <memory>

#include "AI/Facts/FactKinds.h"
#include "AI/Facts/UnitClusterFacts.h"
#include "AI/Goals/AIHost.h"
#include "AI/Goals/ArmyGather.h"
#include "AI/Goals/SiegeUnitGoals.h"
#include "AI/Goals/SupplyUnitGoals.h"
#include "AI/Goals/UnitGoals.h"
#include "AI/Military/LogicAccess.h"
#include "AI/Military/MilitaryUnitManager.h"
#include "AI/Military/TargetSearch.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Players/AIPlayer.h"
#include "AI/Territory/AITerritory.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Players/DiplomacyState.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

// Registration lets the class factory build these tasks from the class ID in a save.
// ReadFactoryObjectOfKind throws for an ID that is not registered, so the IDs must stay as they
// are for old saves to load.
TW_REGISTER_CLASS(EAI::CTaskThreatAnalysis, EAI::CTaskThreatAnalysis::kClassId);
TW_REGISTER_CLASS(EAI::CTaskIdleTroops, EAI::CTaskIdleTroops::kClassId);
TW_REGISTER_CLASS(EAI::CTaskDefend, EAI::CTaskDefend::kClassId);

namespace EAI {
// Kept apart from the names of the other files built with this one.
namespace MilitaryTaskHelpers {
namespace {

// Category numbers of the logic's built-in categories.
constexpr uint32_t kCategoryCityBuilding = 3;
constexpr uint32_t kCategoryOutpost = 7;
constexpr uint32_t kCategoryCityWallGate = 11;

// All 32 bits set, so a kind mask test matches whatever kind bit a unit has.
constexpr uint32_t kEveryKind = 0xFFFFFFFFu;
// These kinds get refills and strolls in HandleReserveArmy; the home-going kinds below are just
// sent home.
constexpr uint32_t kLeaderKinds = UNIT_KIND_MELEE | UNIT_KIND_RANGED;
// Knights and the siege engines and carts walk home when idle.
constexpr uint32_t kHomeGoingKinds = UNIT_KIND_HERO | 0xFCu;

// The code is four characters plus the terminator, hence the array of 5. A fact that is missing or
// holds no integer reads as 0, which callers take as a plain value: FMOP then asks for no
// garrisons, and a wanted army size becomes 0.
int32_t IntFactOf(CAIPlayer& ai, const char (&code)[5]) {
    auto* fact = ai.GetFactAs<IIntValueGetter>(FS::MakeFactCode(code));
    return fact != nullptr ? fact->GetValue() : 0;
}

float FloatFactOf(CAIPlayer& ai, const char (&code)[5]) {
    auto* fact = ai.GetFactAs<IFloatValueGetter>(FS::MakeFactCode(code));
    return fact != nullptr ? fact->GetValue() : 0.0f;
}

int32_t PlayerOf(const CAIPlayer& ai) { return static_cast<int32_t>(ai.ControllerID); }

// The sum of the strengths of every unit the player's General keeps.
float StrengthOf(CAIPlayer& ai) {
    // Also called for the other computer players, so both sides of the threat score are measured
    // in the same way.
    CMilitaryUnitManager::CUnitList units;
    ai.General.GetForces().GetUnitManager().GetUnits(units, kEveryKind, true);
    float strength = 0.0f;
    for (CMilitaryUnitInfo* unit : units) strength += unit->GetStrength();
    return strength;
}

// Every live building of the player in the category, in slot order.
template <class F>
void ForEachBuildingInCategory(int32_t player, uint32_t category, F&& visit) {
    const EGL::CEntityManager* entities = EGL::GetEntityManager();
    if (entities == nullptr) return;
    // The highest used slot is itself included. An empty slot, or one with an entity that is no
    // building, fails the cast and is passed over.
    for (int32_t slot = 0; slot <= entities->GetHighestUsedSlot(); ++slot) {
        auto* building = dynamic_cast<EGL::CBuilding*>(entities->GetSlot(slot).Item);
        if (building != nullptr && building->PlayerID == player && !building->IsRemoved() &&
            building->IsInCategory(category)) {
            visit(*building);
        }
    }
}

// The IDs of the army's units of the kinds, in the manager's order.  Tasks
// walk IDs, not records: a step may replace a unit (an engine packed into
// its cart) and so destroy its record.
std::vector<int32_t> UnitIDsOfArmy(CMilitaryUnitManager& units, int32_t army, uint32_t kinds) {
    // The list holds pointers to the manager's records and is dropped on return. Callers look each
    // ID up again with GetUnit and must skip a null answer.
    CMilitaryUnitManager::CUnitList list;
    units.GetUnitsOfArmy(list, army, kinds, true, false);
    std::vector<int32_t> ids;
    ids.reserve(list.size());
    for (const CMilitaryUnitInfo* unit : list) ids.push_back(unit->GetUnitID());
    return ids;
}

// The building a unit's mount goal keeps it on; 0 for another goal.
int32_t MountedBuildingOf(const CMilitaryUnitInfo& unit) {
    const auto* mount = dynamic_cast<const CGoalUnitMountBuilding*>(unit.GetGoal());
    return mount != nullptr ? mount->GetBuildingID() : 0;
}

// A unit goal is kept only when it runs.
bool StartIfAccepted(CMilitaryUnitInfo& unit, std::unique_ptr<CGoal> goal) {
    // Dropping a goal that did not become active leaves the unit without one, so the caller can
    // try another: a leader refused new soldiers may still be sent for ammunition in the same run.
    if (unit.SetGoal(std::move(goal)) == GOAL_STATUS_ACTIVE) return true;
    unit.DropGoal();
    return false;
}

bool IsZero(const EGL::C2DVector& v) { return v.X == 0.0f && v.Y == 0.0f; }

}  // namespace
}  // namespace MilitaryTaskHelpers

// Called by HandleOutposts for an outpost without a garrison. Nothing changes on a false answer,
// since every check comes before the army and goal are set.
bool MountWithFreeRangedUnit(CAIPlayer& ai, uint32_t building) {
    using namespace MilitaryTaskHelpers;
    auto* target = dynamic_cast<EGL::CBuilding*>(LiveEntity(building));
    if (target == nullptr) return false;
    CMilitaryUnitManager& units = ai.General.GetForces().GetUnitManager();
    CMilitaryUnitManager::CUnitList archers;
    units.GetUnitsOfArmy(archers, kArmyUnassigned, UNIT_KIND_RANGED, false, false);
    if (archers.empty()) return false;
    // The building stands alone on side 0 and the archers on side 1, so the pairing yields at most
    // one partner for it. Without a partner the leader is 0, and the null check on the unit record
    // ends the attempt.
    CPairingTable pairs;
    AddToPairing(pairs, building, 0);
    AddUnitsToPairing(pairs, archers, 1);
    PairEntities(pairs, true);
    const auto pair = pairs.find(building);
    const auto leader = pair != pairs.end() ? pair->second : 0u;
    CMilitaryUnitInfo* unit = units.GetUnit(static_cast<int32_t>(leader));
    if (unit == nullptr) return false;
    // The entry query is put just to units with a leader's fight behaviour; a unit with another
    // behaviour goes on without it.
    if (dynamic_cast<EGL::CLeaderFightBehavior*>(unit->GetFightBehavior()) != nullptr &&
        !CanMountNow(leader, UNIT_QUERY_CAN_MOUNT_BUILDING, building)) {
        return false;
    }
    // Joining the stationary army takes the unit out of the unassigned ones, so the next outpost
    // in the same run cannot choose it again. Later runs find it there through its mount goal and
    // can release it.
    units.SetArmy(unit->GetUnitID(), kArmyStationary);
    unit->SetGoal(std::make_unique<CGoalUnitMountBuilding>(PlayerOf(ai), leader, static_cast<int32_t>(building)));
    return true;
}

// --- threat analysis -----------------------------------------------------------------------------

void CTaskThreatAnalysis::Execute(int32_t /*turn*/) {
    using namespace MilitaryTaskHelpers;
    // The elapsed turns must exceed the interval. With the last run at turn 100 and rate mode 0,
    // turn 160 is still too early and 161 runs; rate mode 1 halves the interval to 30, so 131
    // runs. A true answer commits the turn at once, even if the lookups below then fail.
    if (!IsTimeToRun(kInterval, true)) return;
    CAIPlayer* ai = GetAIPlayer();
    IAIHost* host = GetAIHost();
    if (ai == nullptr || host == nullptr) return;
    const float own = StrengthOf(*ai);
    float friends = 0.0f;
    float foes = 0.0f;
    float others = 0.0f;
    const EGL::IPlayersForEntities* players = EGL::GetEntityServices().Players;
    for (int32_t player = 1; player <= 8; ++player) {
        if (player == PlayerID) continue;
        CAIPlayer* other = host->FindAIPlayer(player);
        if (other == nullptr) continue;
        const float strength = StrengthOf(*other);
        const int32_t state = players != nullptr ? players->GetDiplomacyState(PlayerID, player) : 0;
        if (state == EGL::DiplomacyStateFriendly) {
            friends += strength;
        } else if (state == EGL::DiplomacyStateHostile) {
            foes += strength;
        } else {
            others += strength;
        }
    }
    const float fear = FloatFactOf(*ai, "FEAR");
    // Example: FTIA 0.5, friends 100, own 200, FEAR 1, others 100 and foes 220 give 50 + 200 - (50
    // + 220) = -20, which is below 0 and sets DFTL to 8. A score of exactly 0 counts as safe.
    m_LastScore = FloatFactOf(*ai, "FTIA") * friends + own - (fear * 0.5f * others + fear * foes);
    if (auto* threat = ai->GetFactAs<CFactDecisionFactor>(FS::MakeFactCode("DFTL"))) {
        threat->SetValue(m_LastScore < 0.0f ? kThreatened : kSafe);
    }
}

// --- idle troops -------------------------------------------------------------------------------------

void CTaskIdleTroops::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is built on the first call and shared by all tasks of this class. The base members
    // come first, then the goal slot, so a running gather goal is stored with its task.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using T = CTaskIdleTroops;
        Tw::InitMemberDescBaseClass<T, TS::CTask>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<CGoalSlot>(b.Next(), TW_MEMBER_OFFSET(T, DefendCurrentGoal),
                                                  "DefendCurrentGoal", 1);
    });
    table.Serialize(serializer, this);
}

// The order matters. Outposts pick their archers while these are still unassigned, and units they
// release are free in time for the reserve step. The defend army comes last and fills up from what
// is still unassigned.
void CTaskIdleTroops::Execute(int32_t turn) {
    using namespace MilitaryTaskHelpers;
    CAIPlayer* ai = GetAIPlayer();
    if (ai == nullptr) return;
    HandleOutposts(*ai);
    HandleReserveArmy(*ai, turn);
    HandleDefendArmy(*ai, turn);
}

bool CTaskIdleTroops::NeedsGarrison(int32_t player, uint32_t outpost) {
    using namespace MilitaryTaskHelpers;
    const EGL::CEntity* entity = LiveEntity(outpost);
    if (entity == nullptr) return false;
    const uint32_t territory = TerritoryAtPosition(entity->GetPosition());
    const CTerritoryManager& land = GetAITerritoryManager();
    if (land.GetTerritory(static_cast<int32_t>(territory)) == nullptr) return false;
    // A territory without an owner also counts as not the player's, so an outpost there needs a
    // garrison. Among the neighbours, however, owner 0 is ignored: for player 1, neighbours owned
    // by 0 and 1 need none, while one owned by 2 does.
    if (TerritoryOwner(territory) != player) return true;
    std::vector<int32_t> neighbours;
    land.GetNeighbors(static_cast<int32_t>(territory), neighbours);
    for (int32_t neighbour : neighbours) {
        const int32_t owner = TerritoryOwner(static_cast<uint32_t>(neighbour));
        if (owner != 0 && owner != player) return true;
    }
    return false;
}

void CTaskIdleTroops::HandleOutposts(CAIPlayer& ai) {
    using namespace MilitaryTaskHelpers;
    CMilitaryUnitManager& units = ai.General.GetForces().GetUnitManager();
    // Taken before new garrisons are chosen, so archers sent out in this run are not examined for
    // release until the next one.
    const std::vector<int32_t> stationary = UnitIDsOfArmy(units, kArmyStationary, kEveryKind);
    // FMOP gates just the sending of new garrisons; the release of old ones and the ballista check
    // below run regardless.
    if (IntFactOf(ai, "FMOP") > 0) {
        // The outposts are collected first, and units get their orders after the walk over the
        // entity slots has ended.
        std::vector<uint32_t> needy;
        ForEachBuildingInCategory(PlayerID, kCategoryOutpost, [&](EGL::CBuilding& outpost) {
            if (NeedsGarrison(PlayerID, outpost.GetID())) needy.push_back(outpost.GetID());
        });
        for (uint32_t outpost : needy) {
            bool mounted = false;
            for (int32_t id : stationary) {
                const CMilitaryUnitInfo* unit = units.GetUnit(id);
                mounted = mounted || (unit != nullptr && MountedBuildingOf(*unit) == static_cast<int32_t>(outpost));
            }
            // The answer can be ignored: an outpost that got nobody is listed again on the next
            // run if it still needs a garrison.
            if (!mounted) MountWithFreeRangedUnit(ai, outpost);
        }
    }
    bool ballistaShort = false;
    for (int32_t id : stationary) {
        CMilitaryUnitInfo* unit = units.GetUnit(id);
        if (unit == nullptr) continue;
        const int32_t building = MountedBuildingOf(*unit);
        // Without a mount goal the ID is 0 and no entity is looked up, so the unit goes on to the
        // ballista check.
        const EGL::CEntity* mountedOn = building > 0 ? LiveEntity(static_cast<uint32_t>(building)) : nullptr;
        if (mountedOn != nullptr && mountedOn->IsInCategory(kCategoryOutpost) &&
            !NeedsGarrison(PlayerID, static_cast<uint32_t>(building))) {
            // Back in the unassigned army and without a goal, the unit can be given work by
            // HandleReserveArmy in this same run.
            unit->DropGoal();
            units.SetArmy(id, kArmyUnassigned);
        } else if (unit->GetUnitType() == UNIT_KIND_BALLISTA && unit->NeedsAmmunition()) {
            ballistaShort = true;
        }
    }
    if (!ballistaShort) return;
    CMilitaryUnitManager::CUnitList carts;
    units.GetUnitsOfArmy(carts, kArmyUnassigned, UNIT_KIND_AMMUNITION_CART, true, false);
    for (const CMilitaryUnitInfo* cart : carts) {
        // One refilling cart at a time is enough, however many ballistas run short; the search
        // ends as soon as a free cart already has that goal.
        if (cart->HasGoalOfClass(CGoalUnitRefillBallistas::kClassId)) return;
    }
    if (!carts.empty()) {
        CMilitaryUnitInfo& cart = *carts.front();
        cart.SetGoal(std::make_unique<CGoalUnitRefillBallistas>(PlayerID, static_cast<uint32_t>(cart.GetUnitID())));
    }
}

void CTaskIdleTroops::HandleReserveArmy(CAIPlayer& ai, int32_t turn) {
    using namespace MilitaryTaskHelpers;
    CMilitaryForces& forces = ai.General.GetForces();
    CMilitaryUnitManager& units = forces.GetUnitManager();
    const std::vector<int32_t> free = UnitIDsOfArmy(units, kArmyUnassigned, kEveryKind);
    if (free.empty()) return;
    const EGL::C2DVector home = ai.GetHomePosition();
    const uint32_t homeTerritory = TerritoryAtPosition(home);
    std::vector<EGL::C2DVector> strolls;
    const auto listInHome = [&](EGL::CBuilding& building) {
        if (TerritoryAtPosition(building.GetPosition()) == homeTerritory) {
            strolls.push_back(building.GetEntrancePosition());
        }
    };
    ForEachBuildingInCategory(PlayerID, kCategoryCityWallGate, listInHome);
    // Gates are preferred. With 3 gates and 5 city buildings in the home territory there are 8
    // places to stroll to; with 4 gates the city buildings are left out.
    if (strolls.size() < kEnoughGates) ForEachBuildingInCategory(PlayerID, kCategoryCityBuilding, listInHome);

    for (int32_t id : free) {
        CMilitaryUnitInfo* unit = units.GetUnit(id);
        if (unit == nullptr || !unit->IsAble()) continue;
        // Dropping the guard goal must come before the goal test below, so that a former guard
        // counts as idle and may get a refill.
        if (unit->HasGoalOfClass(CGoalUnitGuardEntity::kClassId)) unit->DropGoal();
        const uint32_t kind = unit->GetUnitType();
        const auto unitId = static_cast<uint32_t>(id);
        bool refilling = false;
        if (unit->GetGoal() == nullptr && (kind & kLeaderKinds) != 0) {
            if (unit->LacksSoldiers()) refilling = StartIfAccepted(*unit, std::make_unique<CGoalUnitRefill>(PlayerID, unitId));
            if (!refilling && unit->NeedsAmmunition()) {
                refilling = StartIfAccepted(*unit, std::make_unique<CGoalUnitRefillAmmunition>(PlayerID, unitId));
            }
        }
        if (!refilling) {
            // A destination of (0, 0) stands for "stay where you are" and is filtered out by
            // IsZero below.
            EGL::C2DVector destination;
            const EGL::CEntity* entity = unit->GetEntity();
            const EGL::C2DVector position = entity->GetPosition();
            if ((kind & kHomeGoingKinds) != 0) {
                destination = home;
            } else if ((kind & kLeaderKinds) != 0) {
                if (TerritoryAtPosition(position) != homeTerritory) {
                    // A leader whose last goal was set at turn 1000 can stroll from turn 1201 on.
                    // The difference is taken in 64 bits so that a stored turn cannot overflow it.
                    destination = home;
                } else if (static_cast<int64_t>(turn) - unit->GetLastSetGoalGameTurn() >= kIdleTurns) {
                    EGL::CGameLogic* logic = EGL::GetGameLogic();
                    // The first draw decides whether to stroll and a second picks the place. The
                    // first is taken before the list is tested for being empty, so swapping the
                    // two tests would change how many numbers are drawn from this source.
                    if (logic != nullptr && logic->GetRandom16(kRandomCaller).Step() < kStrollChance &&
                        !strolls.empty()) {
                        destination = strolls[logic->GetRandom16(kRandomCaller).Random(
                            static_cast<uint32_t>(strolls.size()))];
                    }
                }
            }
            if (!IsZero(destination) && position.GetDistance(destination) > kNearEnough) {
                unit->SetGoal(std::make_unique<CGoalUnitMoveTo>(PlayerID, unitId, 0, destination));
            }
        }
        // Must stay the last step for the unit: packing may replace it and destroy its record, so
        // the unit pointer may not be used afterwards. Kind and ID were copied earlier for that
        // reason.
        if ((kind & kSiegeEngineKinds) != 0) forces.ReturnEngineToCart(id);
    }
}

void CTaskIdleTroops::HandleDefendArmy(CAIPlayer& ai, int32_t turn) {
    using namespace MilitaryTaskHelpers;
    CMilitaryUnitManager& units = ai.General.GetForces().GetUnitManager();
    bool changed = false;
    const struct {
        uint32_t Kind;
        int32_t Wanted;
        int32_t Reserve;
        const char* Callback;
    } sizes[] = {
        {UNIT_KIND_MELEE, IntFactOf(ai, "FDAS"), IntFactOf(ai, "FMDS"), kNeedsSwordsmenCallback},
        {UNIT_KIND_RANGED, IntFactOf(ai, "FDAB"), IntFactOf(ai, "FMDB"), kNeedsBowmenCallback},
    };
    // Swordsmen and bowmen are filled separately, each with its own wanted size, reserve and
    // script callback.
    for (const auto& size : sizes) {
        CMilitaryUnitManager::CUnitList held;
        units.GetUnitsOfArmy(held, kArmyDefend, size.Kind, false, false);
        auto count = static_cast<int64_t>(held.size());
        if (count < size.Wanted) {
            CMilitaryUnitManager::CUnitList free;
            units.GetUnitsOfArmy(free, kArmyUnassigned, size.Kind, false, false);
            // The reserve stays unassigned. With 6 wanted, 2 held, 5 free and a reserve of 3,
            // spare is 2: the army grows to 4 and the callback reports 2 missing. A reserve above
            // the free count makes spare negative, and the loop takes nobody; the signed 64-bit
            // type makes that work.
            const int64_t spare = static_cast<int64_t>(free.size()) - size.Reserve;
            for (int64_t i = 0; i < spare && count < size.Wanted; ++i, ++count) {
                units.SetArmy(free[static_cast<size_t>(i)]->GetUnitID(), kArmyDefend);
                changed = true;
            }
        }
        // An army that is too large is reported as well, with a negative number: 8 held and 6
        // wanted gives -2. No unit is sent back to the free ones here.
        if (count != size.Wanted) {
            CallScriptIfDefined(size.Callback, PlayerID, static_cast<int32_t>(size.Wanted - count));
        }
    }
    const EGL::C2DVector point = FindGatheringPoint(ai);
    const auto* gather = dynamic_cast<const CGoalArmyGather*>(DefendCurrentGoal.GetGoal());
    // The goal is replaced just when there is none, the point has moved or units have joined.
    // Otherwise the running one is kept, so that gathering does not start over on each run.
    if (gather == nullptr || !(gather->GetGatherPosition() == point) || changed) {
        DefendCurrentGoal.SetGoal(std::make_unique<CGoalArmyGather>(PlayerID, kArmyDefend, point));
    }
    DefendCurrentGoal.Update(turn);
}

EGL::C2DVector CTaskIdleTroops::FindGatheringPoint(CAIPlayer& ai) {
    using namespace MilitaryTaskHelpers;
    const EGL::C2DVector home = ai.GetHomePosition();
    auto* ominous = ai.GetFactAs<CFactListOfOminousArmies>(FS::MakeFactCode("OARM"));
    if (ominous == nullptr) return home;
    std::vector<SOminousArmy> armies;
    ominous->GetThreateningArmies(armies);
    // Armies that do not threaten matter just when no threatening one is known.
    if (armies.empty()) ominous->GetAllArmies(armies);
    const SOminousArmy* highest = nullptr;
    for (const SOminousArmy& army : armies) {
        // An army inside its own player's home territory is no reason to gather elsewhere. Among
        // the rest the strict comparison keeps the first of equal rankings.
        if (TerritoryAtPosition(army.Position) == CTerritoryManager::GetHomeTerritory(army.PlayerID)) continue;
        if (highest == nullptr || army.Ranking > highest->Ranking) highest = &army;
    }
    if (highest == nullptr) return home;
    const EGL::C2DVector target = highest->Position;
    const float homeDistance = home.GetDistance(target);
    EGL::C2DVector point = home;
    // Starting from the home's distance means an outpost must beat the home to be chosen. With the
    // home 5000 away and outposts at 6000, 4000 and 3000, the last one wins; with just the one at
    // 6000 the army gathers at home.
    float nearest = homeDistance;
    ForEachBuildingInCategory(PlayerOf(ai), kCategoryOutpost, [&](EGL::CBuilding& outpost) {
        const EGL::C2DVector entrance = outpost.GetEntrancePosition();
        const float distance = entrance.GetDistance(target);
        if (distance < nearest) {
            nearest = distance;
            point = entrance;
        }
    });
    return point;
}

// --- defend -------------------------------------------------------------------------------------

void CTaskDefend::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using T = CTaskDefend;
        Tw::InitMemberDescBaseClass<T, TS::CTask>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<CGoalSlot>(b.Next(), TW_MEMBER_OFFSET(T, DefendGoalSlot), "DefendGoalSlot", 1);
    });
    table.Serialize(serializer, this);
}

void CTaskDefend::Execute(int32_t turn) {
    using namespace MilitaryTaskHelpers;
    CAIPlayer* ai = GetAIPlayer();
    auto* ominous = ai != nullptr ? ai->GetFactAs<CFactListOfOminousArmies>(FS::MakeFactCode("OARM")) : nullptr;
    std::vector<SOminousArmy> threatening;
    if (ominous != nullptr) ominous->GetThreateningArmies(threatening);
    // A goal in the slot is updated whether or not an army still threatens, so the defence does
    // not stop merely because the list is empty. The threat list decides just about starting a new
    // one.
    if (DefendGoalSlot.GetGoal() != nullptr) {
        DefendGoalSlot.Update(turn);
        return;
    }
    if (threatening.empty()) return;
    // The unique_ptr owns the object until the cast has succeeded, so an object of another kind is
    // destroyed on the early return. A null object fails the cast too.
    std::unique_ptr<Tw::IObject> object(Tw::GetClassFactory()->CreateObject(kDefendGoalClassId));
    auto* goal = dynamic_cast<CGoal*>(object.get());
    if (goal == nullptr) return;
    object.release();
    // The factory creates the goal without a player, so the owner is set before the slot takes it
    // over. Its first update from here comes with the next run.
    goal->SetOwnerID(PlayerID);
    DefendGoalSlot.SetGoal(std::unique_ptr<CGoal>(goal));
}

}  // namespace EAI
