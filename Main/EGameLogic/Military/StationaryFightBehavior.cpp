/*
 * Decides what a unit attacks and with which mode, and turns orders into commands on its command
 * stack. A search filters candidates by range, rates each through TestAttackFeasibility,
 * ChooseAttackMode and TestMode, keeps the best and swaps a battalion leader for one of its
 * soldiers. The outcome is a pair of indices, target category and attack mode, which StartBattle
 * and Fire take. Order handlers first settle whether an order waits in the event queue, and only
 * then change state and commands. AttachToEntity has to run before events can arrive.
 */
#include "EGameLogic/Military/StationaryFightBehavior.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Events/EffectEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Fight/BattleCommand.h"
#include "EGameLogic/Fight/Damage.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Military/Commands/MilCommandBattle.h"
#include "EGameLogic/Military/Commands/MilCommandStationaryDefend.h"
#include "EGameLogic/Military/Commands/MilCommandStationaryRaiseShield.h"
#include "EGameLogic/Military/Commands/MilCommandStationaryTargetAttack.h"
#include "EGameLogic/Military/Commands/MilCommandTrapDefend.h"
#include "EGameLogic/Military/Commands/MilCommandWarMachineIdle.h"
#include "EGameLogic/Military/MilMetaFormationManager.h"
#include "EGameLogic/Effects/ProjectileEffectCreator.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"
#include "EGameLogic/Predicates/PlayerPredicates.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Walls/WallManager.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CStationaryFightBehavior, EGL::CStationaryFightBehavior::kClassId);

namespace EGL {

namespace {

constexpr const char* kStationaryInitCaller =
    "void __thiscall EGL::CStationaryFightBehavior::InitFromProperties(const class EGL::CBehaviorProps *)";
// Starting values for the best-so-far comparisons in ChooseAttackMode. The second is the smallest
// positive normal float, not the most negative one, so a mode with MaxRange 0 is never kept as the
// best one that is too far away.
constexpr float kLargestFloat = 3.4028235e38f;
constexpr float kSmallestFloat = 1.1754944e-38f;
constexpr int32_t kFightHostileState = 3;

// True when the entity holds the id of a wall segment, mountable building or siege tower it
// blocks. TestMode uses this to waive a minimum range, and the target ranking looks at it too.
bool IsBlockingSomething(CEntity& entity) {
    return entity.GetBlockedWallSegmentID() != 0 || entity.GetBlockedMountableBuildingID() != 0 ||
           entity.GetBlockedSiegeTowerID() != 0;
}

// The line between the two entities crosses no wall (other than the
// target's own); without walls nothing is in between.
bool IsLineClearOfWalls(CEntity& unit, CEntity& target) {
    const CWallManager* walls = GetWallManager();
    return walls == nullptr || walls->IsLineFreeOfWallsBetweenEntities(unit.GetID(), target.GetID());
}

// A soldier stands for its battalion, that is its leader; null when that
// is gone.
CEntity* BattalionOf(CEntity& entity) {
    if (!CBaseFightBehavior::IsMilitarySoldier(entity)) return &entity;
    return CBehavior::GetEntityIfValid(
        CEntity::GetAttachedEntityOfType(entity.ObserverEntities, ATTACHMENT_LEADER_SOLDIER));
}

}  // namespace

// Commands are built with a pointer to this behavior, so both stacks are emptied here, while the
// object is still whole, and not later during the destruction of its members and base.
CStationaryFightBehavior::~CStationaryFightBehavior() {
    ScheduleStack.Clear();
    CommandStack.Clear();
}

void CStationaryFightBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built once on first use and shared by all objects. The stand-to-arms flag has no entry in
    // this table, so a new member that must survive saving needs its own line here.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using S = CStationaryFightBehavior;
        Tw::InitMemberDescBaseClass<S, CBaseFightBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<CAdaptiveSearchRange>(b.Next(), TW_MEMBER_OFFSET(S, SearchRange),
                                                             "SearchRange", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, DismountDuringAttackableHeightCheck),
                               "DismountDuringAttackableHeightCheck", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, AllowedToSwitchTargetInBattle),
                               "AllowedToSwitchTargetInBattle", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, IsDefended), "IsDefended", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, DisableAutoAttack), "DisableAutoAttack", 0);
    });
    table.Serialize(serializer, this);
}

void CStationaryFightBehavior::AttachToEntity(uint32_t entityId) {
    // The base must attach first, because GetEntity below depends on it. Without an entity no
    // handler is registered and the behavior hears no events.
    CBaseFightBehavior::AttachToEntity(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using S = CStationaryFightBehavior;
    // Each handler is bound to this object and receives the general event type, so every handler
    // that needs data casts the event itself and ignores one of the wrong class.
    entity->AddEventHandler(kQueryAttackFeasibility, NewHandler<Tw::CEvent>(this, &S::HandleQueryAttackFeasibility));
    entity->AddEventHandler(kQueryHasCrew, NewHandler<Tw::CEvent>(this, &S::HandleQueryHasCrew));
    entity->AddEventHandler(kQueryOperatingSoldierCount,
                            NewHandler<Tw::CEvent>(this, &S::HandleQueryOperatingSoldierCount));
    entity->AddEventHandler(kQueryCrewCount, NewHandler<Tw::CEvent>(this, &S::HandleQueryCrewCount));
    entity->AddEventHandler(kEventDefenceStarts, NewHandler<Tw::CEvent>(this, &S::HandleEventDefenceStarts));
    entity->AddEventHandler(kEventDefenceEnds, NewHandler<Tw::CEvent>(this, &S::HandleEventDefenceEnds));
    entity->AddEventHandler(kQueryIsDefended, NewHandler<Tw::CEvent>(this, &S::HandleQueryIsDefended));
    entity->AddEventHandler(kEventAttackerNotice, NewHandler<Tw::CEvent>(this, &S::HandleEventAttackerNotice));
    entity->AddEventHandler(kQueryIsIdle, NewHandler<Tw::CEvent>(this, &S::HandleQueryIsIdle));
    entity->AddEventHandler(kQueryIsDefending, NewHandler<Tw::CEvent>(this, &S::HandleQueryIsDefending));
    entity->AddEventHandler(kQueryHasBattleTarget, NewHandler<Tw::CEvent>(this, &S::HandleQueryHasBattleTarget));
    entity->AddEventHandler(kOrderStop, NewHandler<Tw::CEvent>(this, &S::HandleOrderStop));
    entity->AddEventHandler(kOrderAttack, NewHandler<Tw::CEvent>(this, &S::HandleOrderAttack));
    entity->AddEventHandler(kOrderDefend, NewHandler<Tw::CEvent>(this, &S::HandleOrderDefend));
    entity->AddEventHandler(kOrderTrapDefend, NewHandler<Tw::CEvent>(this, &S::HandleOrderTrapDefend));
    entity->AddEventHandler(kEventShootNow, NewHandler<Tw::CEvent>(this, &S::HandleEventShootNow));
    entity->AddEventHandler(kEventCapture, NewHandler<Tw::CEvent>(this, &S::HandleEventCapture));
    entity->AddEventHandler(kEventStandToArms, NewHandler<Tw::CEvent>(this, &S::HandleEventStandToArms));
}

void CStationaryFightBehavior::InitFromProperties(CBehaviorProps* props) {
    // The base goes first so that its own setup cannot undo the search turn set below.
    CBaseFightBehavior::InitFromProperties(props);
    // Spreads the units' searches over the turns.
    SearchRange.LastSearchTurn = static_cast<int32_t>(GetLogicRandom16(kStationaryInitCaller).Random(10));
}

const CStationaryFightBehaviorProps* CStationaryFightBehavior::GetStationaryProps() const {
    // Gives null for missing props and for props of another class. Callers therefore test the
    // result and fall back to neutral values such as task list 0 or a crew of 0.
    return dynamic_cast<const CStationaryFightBehaviorProps*>(m_Props);
}

// --- commands on top ------------------------------------------------------------------------

bool CStationaryFightBehavior::IsBusy() const {
    // Only the top command counts. An empty stack is not busy, yet HandleQueryIsIdle does not call
    // it idle either, so the two are not exact opposites.
    const CMilCommand* top = CommandStack.GetTop();
    return top != nullptr && !top->IsIdle();
}

uint32_t CStationaryFightBehavior::GetBattleTarget() const {
    // A cast to the battle interface, so each command class that implements it can report a
    // target. A battle lying below another command is not seen, and 0 means no target.
    const auto* battle = dynamic_cast<const IMilBattleCommand*>(CommandStack.GetTop());
    return battle != nullptr ? battle->GetBattleTargetID() : 0;
}

bool CStationaryFightBehavior::IsAttackingTarget(uint32_t id) const {
    const uint32_t target = GetBattleTarget();
    // Without this an id of 0 would match a unit that fights nobody.
    if (target == 0) return false;
    if (target == id) return true;
    // Orders name a battalion by its leader while the fight may be with one of its soldiers. If
    // the target is soldier 57 of leader 40, both 57 and 40 count as being attacked, but fellow
    // soldier 58 does not.
    CEntity* entity = GetEntityIfValid(target);
    if (entity == nullptr || !IsMilitarySoldier(*entity)) return false;
    const CEntity* leader = BattalionOf(*entity);
    return leader != nullptr && leader->GetID() == id;
}

// --- crew and state -------------------------------------------------------------------------

bool CStationaryFightBehavior::HasEnoughWarMachineCrew() const {
    const CStationaryFightBehaviorProps* props = GetStationaryProps();
    const int32_t needed = props != nullptr ? props->OperatingSoldierCount : 0;
    // A unit whose props ask for no crew, or that has no stationary props, always has enough.
    // Ordinary units thus pass every crew test below.
    if (needed < 1) return true;
    CEntity* entity = GetEntity();
    if (entity == nullptr) return false;
    CEntity* crew = GetEntityIfValid(
        CEntity::GetAttachedEntityOfType(entity->ObserverEntities, ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE));
    if (crew == nullptr || !IsMilitaryLeader(*crew)) return false;
    // Counts all soldiers of the attached leader, not those already operating the machine, which
    // HandleQueryCrewCount reports. With 4 needed, a leader with 3 soldiers is not enough.
    return crew->ObservedEntities.Count(ATTACHMENT_LEADER_SOLDIER) >= static_cast<uint32_t>(needed);
}

bool CStationaryFightBehavior::CannotAct() const {
    CEntity* entity = GetEntity();
    // Without an entity the answer is true, so order handlers that ask here can go on to use the
    // entity when it is false.
    if (entity == nullptr) return true;
    CEventGetValueBool delay(kQueryConstructionDelayRunning);
    entity->HandleEvent(delay);
    return delay.Result || IsBlockedOrInsideBuilding(*entity);
}

void CStationaryFightBehavior::SetPlayerSectorType(int32_t kind) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // What the unit's turns do depends on the sector kind it moves in.
    entity->WakeUp();
    // The caller's kind is overruled for thieves, which get 4 whatever the order asked for.
    entity->PlayerSectorType = entity->IsInCategory(kThiefCategory) ? 4 : kind;
}

// --- the attack tests -----------------------------------------------------------------------

float CStationaryFightBehavior::GetHeightAboveGround(const CEntity& entity) {
    // The distance is absolute, so an entity 50 below the ground counts like one 50 above it.
    // Without a landscape the ground is taken as 0.
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    const float ground = landscape != nullptr ? static_cast<float>(landscape->GetHeightAtPosition(entity.Position))
                                              : 0.0f;
    return std::fabs(entity.GetHeight() - ground);
}

// Two limits apply: the target's height above its ground and the difference between both heights.
// With a limit of 200, a target 150 up and the unit 400 up, the difference is 250 and the test
// fails. With the dismount flag set the unit's own height is left out, and 150 passes.
bool CStationaryFightBehavior::PassesHeightTest(CEntity& target, const CAttackMode& mode) const {
    const float d = mode.MaxHeightDeltaToTarget;
    const float h = GetHeightAboveGround(target);
    if (DismountDuringAttackableHeightCheck) return d >= h;
    const CEntity* self = GetEntity();
    const float own = self != nullptr ? GetHeightAboveGround(*self) : 0.0f;
    if (d < std::fabs(h - own)) return false;
    return d >= h;
}

// Tests one mode against one target. The range result comes first, walls and height can then only
// worsen it to too far, and a result outside the range stands only if an attack position can be
// reached. Bad indices, missing props and a target that is blocked or inside a building give
// kImpossible.
int32_t CStationaryFightBehavior::TestMode(const C2DVector& from, CEntity& target, int32_t category, int32_t mode,
                                           int32_t kind) {
    const CStationaryFightBehaviorProps* props = GetStationaryProps();
    CEntity* self = GetEntity();
    if (props == nullptr || self == nullptr || category < 0 ||
        static_cast<size_t>(category) >= props->TargetCategoryList.size()) {
        return SAttackChoice::kImpossible;
    }
    const auto& modes = props->TargetCategoryList[category].AttackModeList;
    if (mode < 0 || static_cast<size_t>(mode) >= modes.size()) return SAttackChoice::kImpossible;
    const CAttackMode& attack = modes[mode];
    if (IsBlockedOrInsideBuilding(target)) return SAttackChoice::kImpossible;
    int32_t r = TestRange(from, target, attack.MinRange, attack.MaxRange);
    // Walls matter only once the range fits. A target standing on a wall segment is exempt, as are
    // modes that attack over walls. A blocked line is reported as too far, which leads to the test
    // of whether another position can be reached.
    if (r == kRangeInRange && !target.IsOnWallSegment() && !attack.CanAttackOverWalls &&
        !IsLineClearOfWalls(*self, target)) {
        r = kRangeTooFar;
    }
    // Overwrites too near as well, so the waiver of the minimum range below can never let through
    // a target at the wrong height.
    if (!PassesHeightTest(target, attack)) r = kRangeTooFar;
    // With a minimum range of 500 and an enemy 300 away the range test says too near. If either
    // side blocks a wall, building or tower and the mode allows it, that counts as in range.
    if (r == kRangeTooNear && attack.NoMinRangeWhenNotOnGround &&
        (IsBlockingSomething(*self) || IsBlockingSomething(target))) {
        return kRangeInRange;
    }
    if (r == kRangeInRange) return kRangeInRange;
    return CanReachAttackPosition(target, category, mode, kind) ? r : SAttackChoice::kImpossible;
}

// True when the target is already attacking someone, or when its battalion is attached to this
// unit as an attacker. ChooseAttackMode then overlooks the switches that turn off automatic
// attacks, so such a unit still answers an attacker.
bool CStationaryFightBehavior::IsNoticedAttacker(CEntity& target) {
    if (target.HasAttackerTarget()) return true;
    const CEntity* self = GetEntity();
    CEntity* battalion = BattalionOf(target);
    return self != nullptr && battalion != nullptr &&
           const_cast<CEntity*>(self)->ObserverEntities.Contains(ATTACHMENT_ATTACKER_TARGET,
                                                                 static_cast<int32_t>(battalion->GetID()));
}

// The first entity supplies the categories, the guard and the attacker status, while range and
// height are measured to the second. They differ only when a leader's soldier is rated: the leader
// decides the category and the soldier the distance.
void CStationaryFightBehavior::ChooseAttackMode(CEntity& t, CEntity& s, int32_t kind, SAttackChoice& choice) {
    choice.Reset();
    const CStationaryFightBehaviorProps* props = GetStationaryProps();
    const CEntity* self = GetEntity();
    if (props == nullptr || self == nullptr) return;
    CEntity* guard = t.GetGuardTarget();
    const bool noticed = IsNoticedAttacker(t);
    float bestNear = kLargestFloat;
    float bestFar = kSmallestFloat;
    CEntity* chosen = &s;
    bool done = false;
    for (size_t i = 0; i < props->TargetCategoryList.size() && !done; ++i) {
        const CTargetCategory& category = props->TargetCategoryList[i];
        // Only automatic choices respect the two switches. An ordered attack passes them.
        if (kind == kKindAutomatic && !noticed && (DisableAutoAttack || category.DisableAutoAttack)) continue;
        // A guarded target is reached through its guard unless the category ignores guards. The
        // category is still matched against the guarded target, only the tests and the stored
        // TargetID move to the guard.
        const bool throughGuard = guard != nullptr && !category.IgnoreGuards;
        CEntity& attacked = throughGuard ? *guard : s;
        for (size_t c = 0; c < category.EntityCategoryList.size() && !done; ++c) {
            if (!t.IsInCategory(category.EntityCategoryList[c])) continue;
            for (size_t j = 0; j < category.AttackModeList.size(); ++j) {
                const CAttackMode& mode = category.AttackModeList[j];
                if (mode.ConsumeAmmunition && GetAmmunitionAmount() < 1) choice.NoAmmunition = true;
                const int32_t f =
                    TestMode(self->Position, attacked, static_cast<int32_t>(i), static_cast<int32_t>(j), kind);
                auto take = [&](int32_t result) {
                    choice.TargetCategory = static_cast<int32_t>(i);
                    choice.AttackMode = static_cast<int32_t>(j);
                    choice.Result = result;
                    // An id of 0 means the candidate itself is attacked, so whoever reads the
                    // choice must treat 0 as no replacement, not as no target.
                    choice.TargetID = throughGuard ? guard->GetID() : 0;
                    chosen = &attacked;
                };
                // The first mode in range ends all three loops, so the order of the lists in the
                // props is the order of preference.
                if (f == kRangeInRange) {
                    take(kRangeInRange);
                    done = true;
                    break;
                }
                if (f == kRangeTooFar) {
                    // Among modes that are too far the longest reach wins, since it needs the
                    // least approach. Of MaxRange 800 and 2500 the second is kept. It also
                    // replaces an earlier choice that was too near.
                    if (mode.MaxRange > bestFar) {
                        take(kRangeTooFar);
                        bestFar = mode.MaxRange;
                    }
                } else if (f == kRangeTooNear) {
                    // Among modes that are too near the smallest MinRange wins, but only while
                    // nothing too far has been chosen. With MinRange 600 and then 200 the second
                    // is kept.
                    if (mode.MinRange < bestNear && (!choice.IsValid() || choice.Result == kRangeTooNear)) {
                        take(kRangeTooNear);
                        bestNear = mode.MinRange;
                    }
                } else if (f == SAttackChoice::kImpossible && !choice.IsValid()) {
                    // Records that some mode was tried and ruled out, without making the choice
                    // valid. TestAttackFeasibility needs this to tell an impossible attack from a
                    // target that fits no category.
                    choice.Result = SAttackChoice::kImpossible;
                }
            }
        }
    }
    // Taken from the entity really attacked, which can be the guard; without a choice it describes
    // the second entity passed in.
    choice.OnWall = chosen->IsOnWallSegment();
}

// Wraps ChooseAttackMode with the tests that hold for every mode and condenses the choice into one
// number. The optional out parameter is reset first, so after an early return it holds no old
// choice.
int32_t CStationaryFightBehavior::TestAttackFeasibility(CEntity& target, int32_t kind, SAttackChoice* out) {
    if (out != nullptr) out->Reset();
    if (IsConstructionDelayRunning() || !IsAttackableTarget(target)) return SAttackChoice::kNone;
    SAttackChoice choice;
    ChooseAttackMode(target, target, kind, choice);
    if (out != nullptr) *out = choice;
    if (choice.IsValid()) {
        if (choice.Result == kRangeInRange) return kRangeInRange;
        return choice.OnWall ? kRangeTooNear : kRangeTooFar;
    }
    // Without a valid choice the two reasons are added, so a caller comparing with just one of
    // them misses the case where both hold. With neither reason the result is kNone.
    const int32_t result = (choice.Result == SAttackChoice::kImpossible ? kFeasibleImpossible : 0) +
                           (choice.NoAmmunition ? kFeasibleNoAmmunition : 0);
    return result != 0 ? result : SAttackChoice::kNone;
}

// --- the automatic target search -----------------------------------------------------------

namespace {

// Keeps the best of the candidates by rank and distance.
struct SBestTarget {
    // Measures to the entity that would really be attacked, which can be the guard. For candidates
    // that block nothing, the lower category index wins before distance: category 0 at 900 beats
    // category 1 at 100. Equal ranks compare squared distances, which order the same way without a
    // square root.
    void Offer(CEntity& candidate, const SAttackChoice& choice, const C2DVector& position) {
        CEntity* attacked = choice.TargetID != 0 ? CBehavior::GetEntityIfValid(choice.TargetID) : &candidate;
        if (attacked == nullptr) attacked = &candidate;
        const int32_t rank = IsBlockingSomething(candidate) ? -1 : choice.TargetCategory;
        const float dx = attacked->Position.X - position.X;
        const float dy = attacked->Position.Y - position.Y;
        const float distance = dx * dx + dy * dy;
        if (rank < Rank || (rank == Rank && distance < Distance)) {
            Choice = choice;
            ID = attacked->GetID();
            Distance = distance;
            Rank = choice.TargetCategory;
        }
        // Set for every candidate, also for a loser, because the search reports the distance of
        // each one it found.
        LastDistance = distance;
    }

    SAttackChoice Choice;
    uint32_t ID = 0;
    float Distance = 0.0f;
    // The highest possible rank lets the first valid candidate win on rank alone, so the starting
    // Distance of 0 is never compared with it.
    int32_t Rank = INT32_MAX;
    float LastDistance = 0.0f;
};

// The predicate does the choosing itself: the entity search only feeds it candidates, and the
// result is read from Best afterwards.
class CTargetSearch final : public IEntitySearchPredicate {
public:
    CTargetSearch(CStationaryFightBehavior& fight, CEntity& unit, const C2DVector& position, float checkRange)
        : m_Fight(fight), m_Unit(unit), m_Position(position), m_CheckRange(checkRange) {}

    bool Consider(CEntity* entity) override {
        if (entity == nullptr || entity == &m_Unit) return false;
        // The cheap range test comes before the feasibility test, which runs through all
        // categories and modes. It measures from the unit, while ranking uses the position given
        // to the search.
        if (m_Fight.TestRange(m_Unit.Position, *entity, 0.0f, m_CheckRange) != CBaseFightBehavior::kRangeInRange) {
            return false;
        }
        SAttackChoice choice;
        // The returned number is not needed, since a valid choice covers targets in range as well
        // as those that must first be approached.
        m_Fight.TestAttackFeasibility(*entity, CStationaryFightBehavior::kKindAutomatic, &choice);
        if (!choice.IsValid()) return false;
        Best.Offer(*entity, choice, m_Position);
        Count(entity);
        // Has to follow Offer, which sets LastDistance for this very candidate.
        m_Fight.SearchRange.NoteFoundSquaredDistance(Best.LastDistance);
        return true;
    }

    SBestTarget Best;

private:
    CStationaryFightBehavior& m_Fight;
    CEntity& m_Unit;
    C2DVector m_Position;
    float m_CheckRange;
};

}  // namespace

// Returns the id to attack, or 0 with the choice reset. A unit without enough crew or still under
// construction delay finds nothing.
uint32_t CStationaryFightBehavior::FindBestTarget(const C2DVector& position, float radius, SAttackChoice& choice) {
    choice.Reset();
    CEntity* self = GetEntity();
    if (self == nullptr || !HasEnoughWarMachineCrew() || IsConstructionDelayRunning()) return 0;
    const float largest = GetMaxEntitySearchRange();
    const float own = self->GetBlockRadius();
    // Two radii are at work: the wider one, with the building delta, collects entities, and
    // checkRange then filters them in Consider. Both grow with the unit's own block radius and are
    // capped at the largest search range the game allows.
    const float checkRange = std::min(largest, own + radius + kCheckRangeMargin);
    const float searchRange =
        std::min(largest, own + radius + GetLogicPropertiesOrDefaults().GetFindBuildingDelta() + kSearchRangeMargin);
    CTargetSearch search(*this, *self, position, checkRange);
    CDiplomacyStatePredicate hostile(self->PlayerID, kFightHostileState, -1);
    // A unit of a player searches only among entities that pass the diplomacy predicate. With
    // PlayerID 0 or less no such filter is given.
    FindNearestEntity(search, position, searchRange, kTargetAccessMask, self->PlayerID > 0 ? &hostile : nullptr);
    CEntity* best = GetEntityIfValid(search.Best.ID);
    if (best == nullptr) return 0;
    // Copied before the redirect, which replaces it with the soldier's choice or resets it.
    choice = search.Best.Choice;
    return RedirectLeaderTarget(*best, choice, position);
}

uint32_t CStationaryFightBehavior::RedirectLeaderTarget(CEntity& target, SAttackChoice& choice,
                                                        const C2DVector& position) {
    if (!IsMilitaryLeader(target) || !RedirectsLeaderTargets()) return target.GetID();
    // One of its soldiers is fought instead, chosen the same way.
    SBestTarget soldiers;
    const SAttachmentEntry* entry = target.ObservedEntities.FindEntry(ATTACHMENT_LEADER_SOLDIER);
    for (size_t i = 0; entry != nullptr && i < entry->Pairs.size(); ++i) {
        CEntity* soldier = GetEntityIfValid(static_cast<uint32_t>(entry->Pairs[i].ID));
        if (soldier == nullptr || !IsAttackableTarget(*soldier)) continue;
        SAttackChoice soldierChoice;
        // The leader stands in for the category and guard tests and the soldier for range and
        // height, so a battalion is matched by its leader's categories even when the soldiers have
        // others.
        ChooseAttackMode(target, *soldier, kKindAutomatic, soldierChoice);
        if (soldierChoice.IsValid()) soldiers.Offer(*soldier, soldierChoice, position);
    }
    // With no soldier left to attack the leader is not used as a substitute. The search then ends
    // with no target.
    if (soldiers.ID == 0) {
        choice.Reset();
        return 0;
    }
    choice = soldiers.Choice;
    return soldiers.ID;
}

uint32_t CStationaryFightBehavior::ChooseAmongAttackers(SAttackChoice& choice) {
    choice.Reset();
    CEntity* self = GetEntity();
    if (self == nullptr) return 0;
    SBestTarget best;
    // The ids are copied first, so the loop does not depend on the attachment list staying
    // unchanged while the tests send events and look up entities.
    std::vector<uint32_t> attackers;
    if (const SAttachmentEntry* entry = self->ObserverEntities.FindEntry(ATTACHMENT_ATTACKER_TARGET)) {
        for (const SAttachmentPair& pair : entry->Pairs) attackers.push_back(static_cast<uint32_t>(pair.ID));
    }
    for (uint32_t id : attackers) {
        CEntity* candidate = GetEntityIfValid(id);
        // Dead attackers are skipped, as are those with a guard target.
        if (candidate == nullptr || !HasHealth(*candidate) || candidate->HasGuardTarget()) continue;
        SAttackChoice candidateChoice;
        int32_t result = TestAttackFeasibility(*candidate, kKindAutomatic, &candidateChoice);
        // When lack of ammunition is the only reason against an attacker that blocks a siege
        // tower, the tower is rated in its place. It is tested as an ordered target, so the
        // switches for automatic attacks do not exclude it.
        if (result == kFeasibleNoAmmunition) {
            if (CEntity* tower = GetEntityIfValid(candidate->GetBlockedSiegeTowerID())) {
                candidate = tower;
                result = TestAttackFeasibility(*tower, kKindOrdered, &candidateChoice);
            }
        }
        if (candidateChoice.IsValid()) best.Offer(*candidate, candidateChoice, self->Position);
    }
    CEntity* chosen = GetEntityIfValid(best.ID);
    if (chosen == nullptr) return 0;
    choice = best.Choice;
    const uint32_t target = RedirectLeaderTarget(*chosen, choice, self->Position);
    // Only an attacker already in range is returned. One that would need an approach gives 0,
    // unlike in FindBestTarget.
    if (target == 0 || choice.Result != kRangeInRange) {
        choice.Reset();
        return 0;
    }
    return target;
}

bool CStationaryFightBehavior::IsUnderAttack() const {
    CEntity* self = GetEntity();
    return self != nullptr && self->ObserverEntities.Count(ATTACHMENT_ATTACKER_TARGET) != 0;
}

// --- handlers -------------------------------------------------------------------------------

void CStationaryFightBehavior::HandleQueryAttackFeasibility(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventMilTargetQuery*>(&event);
    if (query == nullptr) return;
    CEntity* target = GetEntityIfValid(query->TargetID);
    if (target == nullptr) return;
    // Set only for the length of this query, so the height test leaves out the unit's own height.
    // It has to be cleared again, because the automatic searches use the same member.
    DismountDuringAttackableHeightCheck = true;
    query->TargetFlag = TestAttackFeasibility(*target, kKindOrdered);
    DismountDuringAttackableHeightCheck = false;
}

void CStationaryFightBehavior::HandleQueryHasCrew(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = HasEnoughWarMachineCrew();
}

void CStationaryFightBehavior::HandleQueryOperatingSoldierCount(Tw::CEvent& event) {
    const CStationaryFightBehaviorProps* props = GetStationaryProps();
    if (auto* query = dynamic_cast<CEventGetValueInt*>(&event)) {
        // This is the number the props demand; the number actually at work comes from
        // HandleQueryCrewCount.
        query->Result = props != nullptr ? props->OperatingSoldierCount : 0;
    }
}

void CStationaryFightBehavior::HandleQueryCrewCount(Tw::CEvent& event) {
    CEntity* entity = GetEntity();
    if (auto* query = dynamic_cast<CEventGetValueInt*>(&event); query != nullptr && entity != nullptr) {
        query->Result = static_cast<int32_t>(entity->ObserverEntities.Count(ATTACHMENT_SOLDIER_OPERATE_WAR_MACHINE));
    }
}

void CStationaryFightBehavior::HandleEventDefenceStarts(Tw::CEvent& /*event*/) {
    const CStationaryFightBehaviorProps* props = GetStationaryProps();
    // The props decide whether being defended makes the unit idle. Without stationary props it
    // does.
    IsDefended = props != nullptr ? props->IdleWhileDefended : true;
}

void CStationaryFightBehavior::HandleEventDefenceEnds(Tw::CEvent& /*event*/) { IsDefended = false; }

void CStationaryFightBehavior::HandleQueryIsDefended(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = IsDefended;
}

void CStationaryFightBehavior::HandleEventAttackerNotice(Tw::CEvent& event) {
    auto* notice = dynamic_cast<CEvent1Entity*>(&event);
    CEntity* self = GetEntity();
    if (notice == nullptr || self == nullptr) return;
    CEntity* attacker = GetEntityIfValid(static_cast<uint32_t>(notice->EntityID));
    if (attacker == nullptr) return;
    // A soldier's attack is booked on its leader, so a battalion appears once among the attackers
    // however many of its soldiers strike. A soldier whose leader is gone is not booked.
    attacker = BattalionOf(*attacker);
    if (attacker == nullptr) return;
    const uint32_t id = self->GetID();
    // The attachment is made only for a battalion that has announced this target and is not yet
    // attached, so repeated notices add no duplicates.
    if (attacker->ObservesEntity(ATTACHMENT_ATTACKER_TARGET_INIT, id) &&
        !attacker->ObservesEntity(ATTACHMENT_ATTACKER_TARGET, id)) {
        attacker->AttachEntity(ATTACHMENT_ATTACKER_TARGET, id, 0, 0);
    }
}

void CStationaryFightBehavior::HandleQueryIsIdle(Tw::CEvent& event) {
    const CMilCommand* top = CommandStack.GetTop();
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = top != nullptr && top->IsIdle();
}

void CStationaryFightBehavior::HandleQueryIsDefending(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = IsStationaryDefending();
}

void CStationaryFightBehavior::HandleQueryHasBattleTarget(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = GetBattleTarget() != 0;
}

// --- orders and commands ---------------------------------------------------------------------

namespace {

using CEventStandToArms = CEventValueBool;

// A whole orientation in radians towards the point (0 when it is here).
float StationaryDirection(const C2DVector& from, const C2DVector& to) {
    const float dx = to.X - from.X;
    const float dy = to.Y - from.Y;
    return dx == 0.0f && dy == 0.0f ? 0.0f : CEntity::WrapOrientation(std::atan2(dy, dx));
}

float StationaryGroundAt(const C2DVector& position) {
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    return landscape != nullptr ? static_cast<float>(landscape->GetHeightAtPosition(position)) : 0.0f;
}

}  // namespace

// Puts the unit back to the state of one without orders: it may switch targets, has the fair
// sector type and defends.
void CStationaryFightBehavior::CreateDefaultCommand() {
    AllowedToSwitchTargetInBattle = true;
    SetPlayerSectorType(kSectorTypeFair);
    StartDefend();
}

void CStationaryFightBehavior::OrderAttack(uint32_t target) {
    // Checked when the order is carried out. If the target is gone or the crew too small, the
    // current command simply goes on.
    if (GetEntityIfValid(target) != nullptr && HasEnoughWarMachineCrew()) StartTargetAttack(target);
}

void CStationaryFightBehavior::QueueStationaryDefendCommand() {
    const CStationaryFightBehaviorProps* props = GetStationaryProps();
    // Pushed on top, so the command below stays. StartDefend builds the same command but sets it
    // as the current one in place of what the unit was doing.
    PushCommand(new CMilCommandStationaryDefend(this, props != nullptr ? props->DefendTL : 0));
}

void CStationaryFightBehavior::StartBattle(uint32_t target, int32_t category, int32_t mode, int32_t /*kind*/) {
    PushCommand(new CMilCommandBattle(this, target, category, mode));
}

void CStationaryFightBehavior::QueueRaiseShieldCommand() {
    const CStationaryFightBehaviorProps* props = GetStationaryProps();
    PushCommand(new CMilCommandStationaryRaiseShield(this, props != nullptr ? props->RaiseShieldTaskList : 0));
}

void CStationaryFightBehavior::QueueWarMachineIdleCommand() { PushCommand(new CMilCommandWarMachineIdle(this)); }

void CStationaryFightBehavior::StartTargetAttack(uint32_t target) {
    if (GetEntityIfValid(target) == nullptr) return;
    SetCommand(new CMilCommandStationaryTargetAttack(this, target, kKindOrdered));
}

void CStationaryFightBehavior::StartDefend() {
    const CStationaryFightBehaviorProps* props = GetStationaryProps();
    SetCommand(new CMilCommandStationaryDefend(this, props != nullptr ? props->DefendTL : 0));
}

void CStationaryFightBehavior::UpdateIdleTaskList() {
    auto* idle = dynamic_cast<CMilIdleCommand*>(CommandStack.GetTop());
    const CStationaryFightBehaviorProps* props = GetStationaryProps();
    if (idle == nullptr || props == nullptr) return;
    // Switches between the two idle lists when the stand-to-arms flag changes. A unit whose top
    // command is not an idle one is left alone.
    const uint32_t wanted = m_StandToArms ? props->StandToArmsTaskList : props->DefendTL;
    // A list of 0 is not configured, and an equal one would needlessly restart the idle command.
    if (wanted == 0 || wanted == idle->TaskList) return;
    // The clone keeps the concrete class and settings of the idle command, so only the task list
    // differs. Building a plain idle command would lose a special kind of defending.
    auto* copy = static_cast<CMilIdleCommand*>(idle->Clone());
    copy->TaskList = wanted;
    SetCommand(copy);
}

C2DVector CStationaryFightBehavior::FindStandPositionNearby() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return C2DVector();
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (landscape == nullptr) return entity->Position;
    // Without a landscape the unit's own position is the answer, and without an entity it is the
    // zero vector, which callers cannot tell from a real position.
    return landscape->FindNonRepellingPositionNear(entity->Position, entity->GetID(),
                                                   CMovingEntity::kRepellingSearchRadius);
}

void CStationaryFightBehavior::SetSearchRadius(float radius) {
    const float largest = GetMaxEntitySearchRange();
    // A wider radius is covered in more steps. With a largest range of 8000, a radius of 5000
    // takes 15 steps and a minimum range of about 333, 3000 takes 10 and 300, and 1000 takes 5 and
    // 200.
    const int32_t steps = radius > largest * 0.5f ? 15 : (radius > largest * 0.25f ? 10 : 5);
    SearchRange.SetMinSearchFrequency(1);
    SearchRange.SetMinRange(radius / static_cast<float>(steps));
}

const CAttackMode* CStationaryFightBehavior::GetAttackMode(int32_t category, int32_t mode) const {
    const CStationaryFightBehaviorProps* props = GetStationaryProps();
    if (props == nullptr || category < 0 || static_cast<size_t>(category) >= props->TargetCategoryList.size()) {
        // Null covers missing props and both indices out of range, so callers may pass -1.
        return nullptr;
    }
    const std::vector<CAttackMode>& modes = props->TargetCategoryList[static_cast<size_t>(category)].AttackModeList;
    return mode >= 0 && static_cast<size_t>(mode) < modes.size() ? &modes[static_cast<size_t>(mode)] : nullptr;
}

float CStationaryFightBehavior::GetLargestMaxRange() const {
    const CStationaryFightBehaviorProps* props = GetStationaryProps();
    return props != nullptr ? props->GetLargestMaxRange() : 0.0f;
}

// --- shooting and striking ------------------------------------------------------------------

void CStationaryFightBehavior::Fire(int32_t category, int32_t mode) {
    CEntity* self = GetEntity();
    const CAttackMode* attack = GetAttackMode(category, mode);
    if (self == nullptr) return;
    // These ids are handed to the projectile as entities it must not damage: the shooter, whatever
    // carries the weapon, and both turrets of a wall segment that carries it.
    std::vector<int32_t> spared{static_cast<int32_t>(self->GetID())};
    CEventGetValueInt carrierQuery(kQueryWeaponCarrier);
    self->HandleEvent(carrierQuery);
    if (carrierQuery.Result != 0) {
        spared.push_back(static_cast<int32_t>(carrierQuery.Result));
        if (auto* wall = dynamic_cast<CWallSegmentBase*>(GetEntityIfValid(static_cast<uint32_t>(carrierQuery.Result)))) {
            spared.push_back(static_cast<int32_t>(wall->GetFirstTurret()));
            spared.push_back(static_cast<int32_t>(wall->GetSecondTurret()));
        }
    }
    CEventGetPosition aim(kQueryAimPosition);
    self->HandleEvent(aim);
    // Shoots at a position, not at an entity, hence target id 0. Without a valid mode no
    // projectile starts, but the shot event below is still sent.
    if (attack != nullptr) {
        LaunchProjectile(0, aim.Position, *attack, self->Position, self->Orientation, self->GetHeight(), &spared);
    }
    // Looked up again, because the launch may have changed the world and the earlier pointer could
    // be stale.
    if ((self = GetEntity()) != nullptr) {
        Tw::CEvent shot(kEventShot);
        self->HandleEvent(shot);
    }
}

uint32_t CStationaryFightBehavior::LaunchProjectile(uint32_t targetId, const C2DVector& targetPosition,
                                                    const CAttackMode& mode, const C2DVector& from,
                                                    float orientation, float height,
                                                    const std::vector<int32_t>* spared) {
    CEntity* self = GetEntity();
    ILogicForEntities* logic = GetEntityServices().Logic;
    // A mode without a projectile effect launches nothing and gives 0.
    if (mode.ProjectileEffect == 0 || self == nullptr || logic == nullptr) return 0;
    CEntity* target = targetId != 0 ? GetEntityIfValid(targetId) : nullptr;
    CProjectileEffectCreator creator;
    creator.Type = mode.ProjectileEffect;
    const float c = std::cos(orientation);
    const float s = std::sin(orientation);
    // Turns the front and right offsets by the orientation. From (1000, 1000) facing a quarter
    // turn, with front 100 and right 20, cosine is 0 and sine 1, so the start is (980, 1100).
    const C2DVector start(from.X + mode.ProjectileOffsetFront * c - mode.ProjectileOffsetRight * s,
                          from.Y + mode.ProjectileOffsetFront * s + mode.ProjectileOffsetRight * c);
    // A living target overrides the position passed in. If its id no longer resolves, the shot
    // goes to that position.
    const C2DVector aimed = target != nullptr ? target->Position : targetPosition;
    creator.Position = start;
    creator.StartPos = start;
    creator.Orientation = StationaryDirection(start, aimed);
    creator.TargetPos = aimed;
    // The creator takes heights above the ground, not absolute ones. A shooter at 500 with an
    // offset of 50 over ground at 300 gives 250.
    creator.StartHeightOffset = mode.ProjectileOffsetHeight + height - StationaryGroundAt(start);
    float targetHeight = StationaryGroundAt(aimed);
    if (target != nullptr) {
        creator.EndHeightOffset = GetHeightAboveGround(*target) + (target->IsOnWallSegment() ? 1.0f : 0.0f);
        targetHeight = target->GetHeight();
    }
    creator.FiringEntityID = static_cast<int32_t>(self->GetID());
    creator.TargetEntityID = target != nullptr ? static_cast<int32_t>(target->GetID()) : 0;
    // Damage is fixed at launch from the height difference between shooter and target, or the
    // ground at the aimed point. What the shooter does afterwards no longer alters it.
    creator.Damage = ComputeDamage(mode, ComputeHeightDamageFactor(height - targetHeight, mode));
    creator.BuildingFireSize = mode.BuildingFireSize;
    creator.BuildingFireCap = mode.BuildingFireCap;
    // The creator points into the mode and at the caller's list, so both must outlive the creation
    // call below.
    creator.DamageRadiusList = mode.DamageRadiusList.empty() ? nullptr : &mode.DamageRadiusList;
    creator.DoNotDamageIDs = spared;
    return logic->CreateEffectFromCreator(creator);
}

void CStationaryFightBehavior::StrikeTarget(CEntity& target, const CAttackMode& mode) {
    // A strike gets factor 1, so height neither helps nor hurts it, unlike a projectile.
    const int32_t damage = ComputeDamage(mode, 1.0f);
    // The id is kept because the reference may no longer be valid once the damage is dealt.
    const uint32_t targetId = target.GetID();
    if (ILogicForEntities* logic = GetEntityServices().Logic) logic->DealDamage(GetEntity(), target, damage);
    // The hit may have ended the target.
    if (CEntity* struck = GetEntityIfValid(targetId)) PlayCombatSound(*struck);
}

void CStationaryFightBehavior::PlayCombatSound(CEntity& target) {
    CEntity* self = GetEntity();
    if (self != nullptr) PlayCombatSoundAs(self->GetTypeProps(), target);
}

// The attacking side's sound type comes from the props passed in, so a caller can lend another
// type's sound, while the place is still this unit's. If either side has no sound type, nothing is
// played.
void CStationaryFightBehavior::PlayCombatSoundAs(const CEntityProps* own, CEntity& target) {
    Tw::IPostEvent* sound = GetEntityServices().Sound;
    CEntity* self = GetEntity();
    if (sound == nullptr || self == nullptr) return;
    const CEntityProps* other = target.GetTypeProps();
    if (own == nullptr || other == nullptr || own->SoundProjectileType == 0 || other->SoundImpactType == 0) return;
    int32_t column = 0;
    int32_t row = 0;
    self->GetSquare(column, row);
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    // The height is sampled at the grid point of the unit's square, with squares 100 wide, so
    // column 12 gives 1200. The posted position itself is the exact one.
    const float z = landscape != nullptr ? static_cast<float>(landscape->GetHeightAtPosition(
                                               C2DVector(static_cast<float>(column) * 100.0f,
                                                         static_cast<float>(row) * 100.0f)))
                                         : 0.0f;
    CEventSoundImpact impact(static_cast<int32_t>(own->SoundProjectileType),
                             static_cast<int32_t>(other->SoundImpactType), self->Position.X, self->Position.Y, z);
    sound->PostEvent(impact);
}

// --- orders ---------------------------------------------------------------------------------

bool CStationaryFightBehavior::QueueOrClear(CQueuedEvent& order, int32_t kind) {
    // Decides the fate of an order. True means it has been queued and the handler must stop; false
    // means it is to be carried out now. The command loop is revived in both cases, so a queued
    // order does not wait on a sleeping loop.
    ReviveCommandLoop();
    if (order.ProcessingFlag == 1) {
        QueueEvent(order, kind);
        return true;
    }
    // An order carried out at once replaces the waiting ones, except with flag 2, which leaves the
    // queue as it is.
    if (order.ProcessingFlag != 2) ClearEventQueue();
    return false;
}

void CStationaryFightBehavior::HandleOrderStop(Tw::CEvent& event) {
    auto* order = dynamic_cast<CQueuedEvent*>(&event);
    const CMilCommand* top = CommandStack.GetTop();
    // An idle unit ignores the order before the queue is touched, so events already waiting there
    // stay.
    if (order == nullptr || (top != nullptr && top->IsIdle())) return;
    if (QueueOrClear(*order, CMilEventQueue::PriorityExclusive)) return;
    AllowedToSwitchTargetInBattle = true;
    const CStationaryFightBehaviorProps* props = GetStationaryProps();
    SetCommand(new CMilIdleCommand(this, props != nullptr ? props->DefendTL : 0));
}

void CStationaryFightBehavior::HandleOrderAttack(Tw::CEvent& event) {
    auto* order = dynamic_cast<CQueuedEventAttack*>(&event);
    if (order == nullptr || CannotAct()) return;
    const uint32_t target = static_cast<uint32_t>(order->TargetID);
    // Repeating the order for the current target would restart the attack, so it is dropped before
    // it can clear the queue.
    if (GetEntityIfValid(target) == nullptr || IsAttackingTarget(target)) return;
    if (QueueOrClear(*order, CMilEventQueue::PriorityPreferred)) return;
    // An ordered target is to be kept. The stop and defend orders and the default command allow
    // switching again.
    AllowedToSwitchTargetInBattle = false;
    CEntity* self = GetEntity();
    int32_t kind = kSectorTypeMilitary;
    CEventGetValueInt formationQuery(kQueryMetaFormation);
    if (self != nullptr) self->HandleEvent(formationQuery);
    const uint32_t formation = static_cast<uint32_t>(formationQuery.Result);
    if (order->RemoveFromMetaFormationRequested) {
        IMetaFormationManager* formations = CMilMetaFormationManager::Get();
        if (formation != 0 && formations != nullptr && self != nullptr) {
            formations->LeaveMetaFormation(formation, self->GetID());
        }
    } else if (formation != 0 && self != nullptr) {
        // A unit that stays in its meta formation keeps its present sector type. One that leaves
        // it, or belongs to none, gets the military type.
        kind = self->GetPlayerSectorType();
    }
    SetPlayerSectorType(kind);
    OrderAttack(target);
}

void CStationaryFightBehavior::HandleOrderDefend(Tw::CEvent& event) {
    auto* order = dynamic_cast<CQueuedEvent*>(&event);
    // The entity tells under this id that it left task state 9; when a list
    // the commands started took it out, that is no order.
    if (order == nullptr || IsStartingTaskList() || CannotAct()) return;
    // State changes come only after this, so an order that merely waits does not alter the unit's
    // present behavior.
    if (QueueOrClear(*order, CMilEventQueue::PriorityExclusive)) return;
    AllowedToSwitchTargetInBattle = true;
    SetPlayerSectorType(kSectorTypeFair);
    OrderDefend();
}

void CStationaryFightBehavior::HandleOrderTrapDefend(Tw::CEvent& event) {
    auto* order = dynamic_cast<CQueuedEvent*>(&event);
    if (order == nullptr) return;
    if (QueueOrClear(*order, CMilEventQueue::PriorityExclusive)) return;
    AllowedToSwitchTargetInBattle = true;
    SetPlayerSectorType(kSectorTypeFair);
    // The crew is tested when the order is carried out, not when it is queued, because it can
    // change in between.
    if (!HasEnoughWarMachineCrew()) return;
    const CStationaryFightBehaviorProps* props = GetStationaryProps();
    SetCommand(new CMilCommandTrapDefend(this, props != nullptr ? props->DefendTL : 0));
}

void CStationaryFightBehavior::HandleEventShootNow(Tw::CEvent& /*event*/) {
    CEntity* self = GetEntity();
    if (self == nullptr) return;
    SAttackChoice choice;
    // Only the choice is used here, to pick a fitting mode. The returned id is dropped, since Fire
    // asks the entity for the position to aim at.
    FindBestTarget(self->Position, GetLargestMaxRange(), choice);
    if (choice.IsValid()) {
        Fire(choice.TargetCategory, choice.AttackMode);
    } else {
        // With no target the first mode of the first category fires. If the props have none, Fire
        // sends just the shot event.
        Fire(0, 0);
    }
}

void CStationaryFightBehavior::HandleEventCapture(Tw::CEvent& event) {
    auto* capture = dynamic_cast<CEventCapture*>(&event);
    CEntity* self = GetEntity();
    if (capture == nullptr || self == nullptr) return;
    // Read before the handover, since reassigning may leave the old entity without its stock or
    // without existence.
    const uint32_t ammunitionType = GetAmmunitionType();
    const int32_t ammunition = GetAmmunitionAmount();
    // A nonzero result means the capture has already produced an entity. It is then not reassigned
    // a second time, only supplied with ammunition.
    if (capture->Result == 0) {
        ILogicForEntities* logic = GetEntityServices().Logic;
        capture->Result = logic != nullptr ? static_cast<int32_t>(
                                                 logic->ReassignEntityToPlayer(self->GetID(), capture->AttackerPlayerID))
                                           : 0;
    }
    CEntity* captured = GetEntityIfValid(static_cast<uint32_t>(capture->Result));
    if (captured == nullptr || ammunitionType == 0) return;
    CEventGoodAmount handOver(kEventSetAmmunition);
    handOver.GoodAmount.GoodType = ammunitionType;
    // The amount is unsigned, so a negative count is raised to 0 first; -1 would otherwise become
    // 4294967295.
    handOver.GoodAmount.Amount = static_cast<uint32_t>(std::max(ammunition, 0));
    captured->HandleEvent(handOver);
}

void CStationaryFightBehavior::HandleEventStandToArms(Tw::CEvent& event) {
    auto* value = dynamic_cast<CEventStandToArms*>(&event);
    if (value == nullptr) return;
    // Stored even when the unit is busy and UpdateIdleTaskList changes nothing, so a later update
    // still sees the current value.
    m_StandToArms = value->Value;
    UpdateIdleTaskList();
}

}  // namespace EGL
