/*
 * Runs a wall gate that is open, closed, guarded or automatic; in the automatic state it looks for
 * hostile military units and reacts to them. A state shows in three ways: marks on the landscape
 * squares of the gate areas, an open or close animation, and units being pushed out. SetGateState
 * enters a state by going back to open first, so the marks of the old state are gone before new
 * ones are set. From then on ExecuteTurn keeps an automatic gate current, and GetIdleUntil has to
 * allow for everything that turn work does.
 */
#include "EGameLogic/Walls/WallGate.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/AnimationEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/LandscapeBase.h"
#include "EGameLogic/Military/ThiefBehavior.h"
#include "EGameLogic/Military/WeaponSlotBehavior.h"
#include "EGameLogic/Predicates/CompositePredicates.h"
#include "EGameLogic/Predicates/PlayerPredicates.h"
#include "EGameLogic/Predicates/StatePredicates.h"
#include "EGameLogic/Predicates/TypePredicates.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Walls/WallProps.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "Pathfinding/Grid/CellTests.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

TW_REGISTER_CLASS(EGL::CWallGate, CWallGate::kClassId);

namespace {

// Takes precedence over the running game's landscape while it is set. The pointer is not owned
// here, so whoever sets it must keep the landscape alive until it is set back to null.
CLandscapeBase* g_GateLandscape = nullptr;

constexpr int32_t kHostileState = 3;
constexpr uint32_t kMilitaryCategory = 18;
constexpr uint32_t kHostileAccessMask = 14;
// 0x7E is 126, the same value as kPushAccessMask, so the search for units in the gateway and the
// push cover the same access bits.
constexpr uint32_t kGatewayAccessMask = 0x7E;
constexpr uint32_t kPushAccessMask = 126;
// The square of 100, compared with squared distances so that no root is needed.
constexpr float kTrapDistanceSquared = 10000.0f;

// A unit standing in the gateway: small (block size at most 1), on the
// ground, within the range and on a passable square owned by the gate's
// player.  Remembers whether any was offered.
class CAnyoneInGateArea : public CLineOfSightDistanceLess {
public:
    CAnyoneInGateArea(int32_t player, const C2DVector& position, float range)
        : CLineOfSightDistanceLess(position), m_Player(player), m_Position(position), m_SquaredRange(range * range) {}
    // The search calls this for the candidates that pass its predicates, and Found is set as a
    // side effect. Returning kUnreachable keeps a unit outside the gateway from becoming the best
    // match.
    float GetDistance(CEntity* entity) override {
        if (!IsInGateArea(*entity)) return kUnreachable;
        Found = true;
        return CLineOfSightDistanceLess::GetDistance(entity);
    }
    bool Found = false;

private:
    bool IsInGateArea(const CEntity& entity) const {
        if (entity.GetBlockSize() > 1 || entity.HeightOffset > 0.0f) return false;
        if (entity.Position.GetSquaredDistance(m_Position) > m_SquaredRange) return false;
        const CLandscapeBase* landscape = GetGateLandscape();
        if (landscape == nullptr) return false;
        const CGridPosition square = CCoordConverter::WorldToGridPos(entity.Position);
        // The bounds test has to come before GetCell, because a unit near the map's edge can give
        // a square outside the grid.
        if (!landscape->IsInsideSquareGrid(square.X, square.Y)) return false;
        const uint32_t word = landscape->GetGrid().GetCell(square.X, square.Y);
        // The low byte of the cell word is compared with the player, so a word ending in 0x03
        // matches only player 3.
        return !EPath::IsBlockingCell(word, false) && static_cast<int32_t>(word & 0xFFu) == m_Player;
    }

    int32_t m_Player;
    C2DVector m_Position;
    float m_SquaredRange;
};

// Entities near the gate are asked whether they are traps; traps never
// count as standing in the gateway.
class CSkipTraps : public IEntityPredicate {
public:
    CSkipTraps(const C2DVector& position, float squaredDistance) : m_Position(position), m_Squared(squaredDistance) {}
    bool Test(CEntity* entity) const override {
        // Entities more than 100 away pass without being asked, which saves the event. One at
        // distance 120 gives 14400 > 10000 and passes here; whether it stands in the gateway is
        // decided later by CAnyoneInGateArea.
        if (entity->Position.GetSquaredDistance(m_Position) > m_Squared) return true;
        CEventGetValueBool query(CWallGate::kEventIsTrap);
        entity->HandleEvent(query);
        return !query.Result;
    }

private:
    C2DVector m_Position;
    float m_Squared;
};

// A thief counts only once the player has detected it; every other entity
// counts.
class COnlyDetectedThieves : public IEntityPredicate {
public:
    explicit COnlyDetectedThieves(int32_t player) : m_Player(player) {}
    bool Test(CEntity* entity) const override {
        const CThiefBehavior* thief = entity->GetBehavior<CThiefBehavior>();
        return thief == nullptr || thief->IsDetectedByPlayer(m_Player);
    }

private:
    int32_t m_Player;
};

}  // namespace

// Answers null when nothing was set and there is no game logic or it has no landscape yet, so
// callers must check the result.
CLandscapeBase* GetGateLandscape() {
    if (g_GateLandscape != nullptr) return g_GateLandscape;
    CGameLogic* logic = CGameLogic::Get();
    ILogicLandscape* landscape = logic != nullptr ? logic->GetLandscape() : nullptr;
    return landscape != nullptr ? landscape->GetLandscapeBase() : nullptr;
}

void SetGateLandscape(CLandscapeBase* landscape) { g_GateLandscape = landscape; }

CWallGate::CWallGate() {
    AddEventHandler(kEventOpenGate, NewHandler<Tw::CEvent>(this, &CWallGate::HandleEventOpenGate));
    AddEventHandler(kEventCloseGate, NewHandler<Tw::CEvent>(this, &CWallGate::HandleEventCloseGate));
    AddEventHandler(kEventSuspendGate, NewHandler<Tw::CEvent>(this, &CWallGate::HandleEventSuspendGate));
    AddEventHandler(kEventResumeGate, NewHandler<Tw::CEvent>(this, &CWallGate::HandleEventResumeGate));
}

void CWallGate::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    using S = CWallGate;
    // The member table is built once, on the first call, and holds offsets rather than values, so
    // one table serves all gates.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<S, CWallSegmentBase>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<CAdaptiveSearchRange>(b.Next(), TW_MEMBER_OFFSET(S, HostilesSearchRange),
                                                             "HostilesSearchRange", 0);
        Tw::InitMemberDescMemberObject<CAdaptiveSearchRange>(
            b.Next(), TW_MEMBER_OFFSET(S, MilitaryUnitInGateAreaSearchRange), "MilitaryUnitInGateAreaSearchRange", 0);
        Tw::InitMemberDescMemberObject<CAdaptiveSearchRange>(b.Next(), TW_MEMBER_OFFSET(S, UnitInGateAreaSearchRange),
                                                             "UnitInGateAreaSearchRange", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(S, GateState), "GateState", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(S, PriorToForceGateState), "PriorToForceGateState", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, HasMilitaryUnitInGateArea), "HasMilitaryUnitInGateArea",
                               0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, HasEnemiesNear), "HasEnemiesNear", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, HasUnitInGateArea), "HasUnitInGateArea", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, DbgForcedHasEnemiesNear), "DbgForcedHasEnemiesNear", 0);
    });
    table.Serialize(serializer, this);
    // The player flags are not in the table and follow it as raw bytes. Reading and writing share
    // this order, so moving the call changes the stored layout.
    serializer->SerializeBytes(PlayerIDsMilitaryUnitsInGateArea.data(),
                               static_cast<uint32_t>(PlayerIDsMilitaryUnitsInGateArea.size()),
                               "PlayerIDsMilitaryUnitsInGateArea", 0);
    if (serializer->IsReading()) {
        // Outside input: a stored state outside 0..3 reads as open.
        if (GateState < GateAutomatic || GateState > GateClosed) GateState = GateOpen;
        if (PriorToForceGateState < GateAutomatic || PriorToForceGateState > GateClosed) {
            PriorToForceGateState = GateOpen;
        }
        // Any nonzero byte becomes 1, so a stored 7 reads as 1 and later code can rely on 0 or 1.
        for (uint8_t& flag : PlayerIDsMilitaryUnitsInGateArea) flag = flag != 0 ? 1 : 0;
    }
}

// Finds the reach used to search the gateway: the greater distance from the gate's origin to the
// lower or the upper corner of the box around the build-blocking rectangles. With corners (-300,
// -100) and (200, 100) the lengths are about 316 and 224, so the extent is 316. It stays 0 for a
// type without gate areas.
void CWallGate::CacheGateProps() {
    m_GateProps = dynamic_cast<const CWallGateProps*>(GetSegmentBaseProps());
    m_GateAreaExtent = 0.0f;
    const CBuildingProps* props = GetBuildingProps();
    if (m_GateProps == nullptr || m_GateProps->GateAreas.empty() || props == nullptr) return;
    C2DVector lower(FLT_MAX, FLT_MAX);
    C2DVector upper(FLT_MIN, FLT_MIN);
    for (const CBlockingRect& rect : props->BuildBlockingAreas) {
        lower = C2DVector::ComponentMin(lower, C2DVector::ComponentMin(rect.Blocked1, rect.Blocked2));
        upper = C2DVector::ComponentMax(upper, C2DVector::ComponentMax(rect.Blocked1, rect.Blocked2));
    }
    // Without rectangles the corners still hold their starting values, and the length of the lower
    // one would overflow, so the extent has to stay 0.
    if (props->BuildBlockingAreas.empty()) return;
    m_GateAreaExtent = std::max(lower.GetLength(), upper.GetLength());
}

void CWallGate::InitEntityFromProperties() {
    CWallSegmentBase::InitEntityFromProperties();
    if (IsRemoved()) return;
    CacheGateProps();
    if (m_GateProps != nullptr) {
        // The interval in seconds is turned into turns at ten per second and cut to a whole
        // number: 1.5 gives 15 and 0.25 gives 2.
        HostilesSearchRange.SetMinSearchFrequency(
            static_cast<int32_t>(m_GateProps->SearchIntervalForHostilesInSeconds * 10.0f));
        HostilesSearchRange.SetMinRange(m_GateProps->SearchRadiusForHostiles);
    }
    for (CAdaptiveSearchRange* range : {&MilitaryUnitInGateAreaSearchRange, &UnitInGateAreaSearchRange}) {
        range->SetMinSearchFrequency(1);
        range->SetMinRange(m_GateAreaExtent);
    }
    for (CAdaptiveSearchRange* range :
         {&HostilesSearchRange, &MilitaryUnitInGateAreaSearchRange, &UnitInGateAreaSearchRange}) {
        // Separate random starting values keep the three searches, and those of different gates,
        // from all being tied to the same turn.
        range->LastSearchTurn = static_cast<int32_t>(GetLogicRandom16("CWallGate::InitEntityFromProperties").Random(10));
    }
    if (WasEverFullyConstructed()) {
        SetGateState(GateAutomatic, GateOpen);
    } else {
        // An unfinished gate only notes that it will be automatic. No marks are set and no search
        // runs until OnConstructionComplete enters the state properly.
        GateState = GateAutomatic;
    }
}

void CWallGate::InitEntityAfterLoad() {
    CWallSegmentBase::InitEntityAfterLoad();
    // Only the cached props and the extent are rebuilt. The state, the flags and the search ranges
    // come from Serialize, so entering the state again here would throw the loaded values away.
    CacheGateProps();
}

// Outside a teardown, the turrets are told which gate is going and the marks are taken off the
// landscape before the base class removes the gate. Marks left behind would go on affecting
// squares where no gate stands.
void CWallGate::RemoveFromWorld(bool teardown) {
    if (!teardown) {
        for (const uint32_t id : {FirstTurret, SecondTurret}) {
            if (CWallTurret* turret = CWallManager::GetWallTurretByID(id)) turret->CheckTurretType(GetID());
        }
        ResetToOpen();
    }
    CWallSegmentBase::RemoveFromWorld(teardown);
}

void CWallGate::ExecuteTurn() {
    UpdateAutomaticGate();
    CBuilding::ExecuteTurn();
}

// Tells how long the gate's turns may be skipped. Whatever UpdateAutomaticGate could change has to
// be covered here, or a sleeping gate would react late; new per-turn work needs a condition of its
// own.
int32_t CWallGate::GetIdleUntil(int32_t turn) const {
    const int32_t until = CWallSegmentBase::GetIdleUntil(turn);
    if (GateState != GateAutomatic || !WasEverFullyConstructed()) return until;
    // Each turn of an automatic gate searches for enemies when the search
    // is due; with none near it keeps its gate area's search reset and
    // plays the open animation, which changes nothing while no handler
    // takes it.
    if (DbgForcedHasEnemiesNear || HasEnemiesNear || HostilesSearchRange.Searching || HostilesSearchRange.ForceSearch ||
        !UnitInGateAreaSearchRange.ForceSearch || UnitInGateAreaSearchRange.RangeIndex != 0 ||
        HasEventHandler(kEventPlayAnimation)) {
        return turn + 1;
    }
    if (HostilesSearchRange.GetRanges().empty()) return until;
    // A search already overdue still waits for the next turn. At turn 100, a search due at 90
    // gives 101 and one due at 120 gives 120, unless the base class needs an earlier turn. The
    // 64-bit sum keeps turn + 1 from overflowing.
    const int64_t search = std::max<int64_t>(HostilesSearchRange.GetNextSearchTurn(), int64_t{turn} + 1);
    return static_cast<int32_t>(std::min<int64_t>(until, search));
}

void CWallGate::OnConstructionComplete() {
    CBuilding::OnConstructionComplete();
    // The automatic state was only noted during construction, so it is entered here with its marks
    // and searches. Going to open first and passing GateOpen as the old state gets past
    // SetGateState's test for equal states. A gate in another state keeps it.
    if (GateState == GateAutomatic) {
        ResetToOpen();
        SetGateState(GateAutomatic, GateOpen);
    }
}

void CWallGate::KnockDown() {
    // The worker bringing a weapon to the gate links itself to the gate.
    const uint32_t workerId = GetAttachedEntityOfType(ObserverEntities, ATTACHMENT_WORKER_WEAPONSLOT);
    if (CEntity* worker = BuildingSupport::LookupEntity(workerId)) {
        Tw::CEvent knockDown(kEventWeaponKnockDown);
        worker->HandleEvent(knockDown);
    }
    CWallSegmentBase::KnockDown();
}

// Goes past the segment's version, which counts the wall cost between the turrets, and uses the
// plain building's compensation.
void CWallGate::GetKnockDownCompensation(CGoodAmounts& list) const { CBuilding::GetKnockDownCompensation(list); }

// ---- states -------------------------------------------------------------------------------------

void CWallGate::SetGateAutomatic(bool on) {
    // Guarding outranks this switch, so a guarded gate ignores it. Switching off always ends in
    // open, even for a gate that was closed.
    if (GateState == GateGuarded) return;
    SetGateState(on ? GateAutomatic : GateOpen, GateState);
}

void CWallGate::GuardGate() {
    if (GateState == GateGuarded) return;
    // Remembered for UnguardGate: a closed gate that is guarded and then unguarded is closed
    // again. The early return above keeps a repeated call from overwriting this with GateGuarded.
    PriorToForceGateState = GateState;
    SetGateState(GateGuarded, GateState);
}

void CWallGate::UnguardGate() {
    if (GateState != GateGuarded) return;
    SetGateState(PriorToForceGateState, GateGuarded);
}

void CWallGate::OpenGate() {
    // Opening and closing by hand work only between these two states; an automatic or guarded gate
    // ignores both calls.
    if (GateState == GateClosed) SetGateState(GateOpen, GateClosed);
}

void CWallGate::CloseGate() {
    if (GateState == GateOpen) SetGateState(GateClosed, GateOpen);
}

void CWallGate::SuspendGate() {
    // Has to be read before ResetToOpen changes GateState. Suspend and resume must come in pairs,
    // since a second suspend would remember open instead of the real state.
    m_SuspendedState = GateState;
    ResetToOpen();
}

void CWallGate::ResumeGate() { SetGateState(m_SuspendedState, GateOpen); }

void CWallGate::ResetToOpen() {
    // An open gate carries no marks, so there is nothing to undo and no animation is sent.
    // SetGateState relies on this when it starts from open.
    if (GateState == GateOpen) return;
    GateState = GateOpen;
    HasEnemiesNear = false;
    HasMilitaryUnitInGateArea = false;
    HasUnitInGateArea = false;
    SendAnimation(true);
    SetMark(MarkBlocked, false);
    SetMark(MarkHostile, false);
    SetMark(MarkMilitary, false);
    SetMark(MarkOwner, false);
}

// The old state is only compared with the new one; the undoing goes by GateState itself. Callers
// can therefore pass GateOpen to force entry into a state that GateState already names.
void CWallGate::SetGateState(int32_t newState, int32_t oldState) {
    if (newState == oldState) return;
    CLandscapeBase* landscape = GetGateLandscape();
    // Each mark may change the player sectors, so updates are held back until all of them are
    // written. Updates that were already off stay off, which leaves an outer pause intact.
    const bool pausedSectors = landscape != nullptr && landscape->ArePlayerSectorUpdatesEnabled();
    if (pausedSectors) landscape->SetPlayerSectorUpdatesEnabled(false);
    ResetToOpen();
    GateState = newState;
    bool push = false;
    switch (newState) {
        case GateAutomatic:
            UpdateEnemiesNear(true);
            UpdateUnitInGateArea(true);
            SetMark(MarkOwner, true);
            if (HasEnemiesNear) {
                SetMark(MarkHostile, true);
                if (!HasUnitInGateArea) SendAnimation(false);
            }
            if (HasMilitaryUnitInGateArea) SetMark(MarkMilitary, true);
            push = HasEnemiesNear;
            break;
        case GateGuarded:
            SetMark(MarkOwner, true);
            SetMark(MarkHostile, true);
            SetMark(MarkMilitary, true);
            push = true;
            break;
        case GateClosed:
            SendAnimation(false);
            SetMark(MarkBlocked, true);
            push = true;
            break;
        default:
            break;
    }
    if (pausedSectors) landscape->SetPlayerSectorUpdatesEnabled(true);
    // Comes after sector updates are back on, because the push asks for the sector under each unit
    // and must see the result of the new marks.
    if (push) PushUnitsOutOfGateArea();
}

void CWallGate::UpdateAutomaticGate() {
    if (GateState != GateAutomatic || !WasEverFullyConstructed()) return;
    const bool before = HasEnemiesNear;
    UpdateEnemiesNear(false);
    bool push = false;
    // The hostile mark is rewritten only when the answer changes, and units are pushed out only
    // when enemies have just come near, not on each turn they stay.
    if (HasEnemiesNear != before) {
        SetMark(MarkHostile, HasEnemiesNear);
        push = HasEnemiesNear;
    }
    bool open = true;
    // Only an automatic gate with enemies near and no military unit noted in its area has to look
    // for someone in the gateway. It shows itself open while a unit stands there and closed once
    // it is empty.
    if (!HasMilitaryUnitInGateArea && HasEnemiesNear) {
        UpdateUnitInGateArea(false);
        open = HasUnitInGateArea;
    } else {
        // While the gateway needs no search, its range is held at the smallest, so the next alarm
        // starts afresh. GetIdleUntil checks for just this condition before it lets the gate
        // sleep.
        UnitInGateAreaSearchRange.ResetToSmallest();
    }
    SendAnimation(open);
    if (push) PushUnitsOutOfGateArea();
}

void CWallGate::UpdateEnemiesNear(bool reset) {
    if (DbgForcedHasEnemiesNear) {
        HasEnemiesNear = true;
        return;
    }
    if (reset) HostilesSearchRange.ResetToSmallest();
    // When no search is due the method leaves HasEnemiesNear as it was, so the last answer holds
    // between searches.
    if (!HostilesSearchRange.BeginSearch(GetLogicTurn())) return;
    CDiplomacyStatePredicate hostile(PlayerID, kHostileState, -1);
    CEntityCategoryPredicate military(kMilitaryCategory);
    COnlyDetectedThieves detected(PlayerID);
    CVisiblePredicate visible;
    TStaticEntityPredicateConjunction<16> all;
    all.Add(&hostile);
    all.Add(&military);
    all.Add(&detected);
    all.Add(&visible);
    CLineOfSightDistanceLess nearest(Position);
    FindNearestEntity(nearest, Position, HostilesSearchRange.GetRange(), kHostileAccessMask, &all);
    const bool found = nearest.GetBestID() != 0;
    if (found) HostilesSearchRange.NoteFoundSquaredDistance(nearest.GetBestDistance());
    HostilesSearchRange.Adapt();
    const float radius = m_GateProps != nullptr ? m_GateProps->SearchRadiusForHostiles : 0.0f;
    // The search range adapts and can differ from the type's radius, so the distance is tested
    // again. With a radius of 3000, a unit found at 4000 helps to adapt the range but does not
    // count as near.
    HasEnemiesNear = found && nearest.GetBestDistance() <= radius * radius;
}

void CWallGate::UpdateUnitInGateArea(bool reset) {
    if (reset) UnitInGateAreaSearchRange.ResetToSmallest();
    if (!UnitInGateAreaSearchRange.BeginSearch(GetLogicTurn())) return;
    CVisiblePredicate visible;
    CSkipTraps traps(Position, kTrapDistanceSquared);
    TStaticEntityPredicateConjunction<16> all;
    all.Add(&visible);
    all.Add(&traps);
    CAnyoneInGateArea anyone(PlayerID, Position, m_GateAreaExtent);
    FindNearestEntity(anyone, Position, UnitInGateAreaSearchRange.GetRange(), kGatewayAccessMask, &all);
    if (anyone.GetBestID() != 0) UnitInGateAreaSearchRange.NoteFoundSquaredDistance(anyone.GetBestDistance());
    UnitInGateAreaSearchRange.Adapt();
    // Found is used rather than the best ID, as it records that a unit passed the gateway test
    // even if the search chose none.
    HasUnitInGateArea = anyone.Found;
}

// Moves units out of the gate areas when their own player has no sector there. Units with a sector
// at their square stay, so a state that still lets a player through does not throw that player's
// units out.
void CWallGate::PushUnitsOutOfGateArea() {
    ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (m_GateProps == nullptr || landscape == nullptr) return;
    // The weapons mounted on the gate stay where they are.
    std::vector<uint32_t> weapons;
    if (const IWeaponSlotBehavior* slots = GetBehavior<IWeaponSlotBehavior>()) {
        for (int32_t slot = 0; slot < slots->GetSlotCount(); ++slot) {
            if (const uint32_t weapon = slots->GetWeapon(slot); weapon != 0) weapons.push_back(weapon);
        }
    }
    std::vector<uint32_t> ids;
    // The IDs are gathered before anything moves, and each is looked up again in the loop, so
    // moving one unit cannot upset the list.
    CollectEntitiesInAreas(m_GateProps->GateAreas, kPushAccessMask, ids);
    for (const uint32_t id : ids) {
        if (std::find(weapons.begin(), weapons.end(), id) != weapons.end()) continue;
        CEntity* entity = BuildingSupport::LookupEntity(id);
        if (entity == nullptr) continue;
        const CEntityProps* props = entity->GetTypeProps();
        const int32_t sectorType = props != nullptr ? static_cast<int32_t>(props->PlayerSectorType) : 0;
        const CGridPosition square = CCoordConverter::WorldToGridPos(entity->Position);
        if (landscape->GetPlayerSectorAt(entity->PlayerID, sectorType, square.X, square.Y, entity->GetBlockSize()) != 0) {
            continue;
        }
        C2DVector free;
        // The search may reach across the whole map width. If it still finds no free place, the
        // unit stays where it is.
        if (landscape->FindNearestFreePosition(entity->Position, 0, 0, 1, landscape->GetMapWidth(), free)) {
            entity->SetPosition(free);
        }
    }
}

// The gate sends the event to itself. UpdateAutomaticGate does this on each of its turns, so a
// handler must cope with the same animation being asked for repeatedly.
void CWallGate::SendAnimation(bool open) {
    if (m_GateProps == nullptr) return;
    CEventSubAnim animation(kEventPlayAnimation, open ? m_GateProps->OpenGateAnimID : m_GateProps->CloseGateAnimID,
                            open ? m_GateProps->OpenGateSubAnimIdx : m_GateProps->CloseGateSubAnimIdx, false, false);
    HandleEvent(animation);
}

// Areas are placed by the gate's current Position and Orientation, so a mark must be cleared
// before either changes or other squares would be cleared. Without a landscape or gate props
// nothing is written, though the state still changes.
void CWallGate::SetMark(EMark mark, bool on) {
    CLandscapeBase* landscape = GetGateLandscape();
    if (landscape == nullptr || m_GateProps == nullptr) return;
    const CAreaList areas(m_GateProps->GateAreas);
    switch (mark) {
        case MarkOwner:
            // The owner is held to 0..8, so -1 is written as 0 and 12 as 8. Switching the mark off
            // writes 0.
            landscape->SetOwnerInAreas(Position, areas, Orientation,
                                       on ? static_cast<uint32_t>(std::clamp(PlayerID, 0, 8)) : 0u);
            break;
        case MarkHostile:
            if (on) {
                landscape->SetWallBit25Areas(Position, areas, Orientation);
            } else {
                landscape->ClearWallBit25Areas(Position, areas, Orientation);
            }
            break;
        case MarkMilitary:
            if (on) {
                landscape->SetWallBit24Areas(Position, areas, Orientation);
            } else {
                landscape->ClearWallBit24Areas(Position, areas, Orientation);
            }
            break;
        case MarkBlocked:
            if (on) {
                landscape->BlockAreas(Position, areas, Orientation, CLandscapeBase::BlockingKindBlocked);
            } else {
                landscape->UnblockAreas(Position, areas, Orientation);
            }
            break;
    }
}

}  // namespace EGL
