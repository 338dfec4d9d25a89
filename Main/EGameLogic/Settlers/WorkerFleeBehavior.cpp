/*
 * Reacts to danger in two ways: an attack starts a timed speed-up, and a nearby carnivore or an
 * outside call to StartFlight goes through FleeFrom, which picks either a real flight or just the
 * speed-up. A real flight computes FlightPosition and then switches the settler to its flight task
 * list; the walk itself begins when TASK_FLEE runs and uses that position up.
 * FlightSpeedActiveForSeconds links the paths: it counts the speed-up down once a second and also
 * marks an attack as recent for TASK_FLEE_IF_RECENTLY_ATTACKED. The position therefore has to be
 * set before the task list reaches TASK_FLEE.
 */
#include "EGameLogic/Settlers/WorkerFleeBehavior.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Predicates/PlayerPredicates.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Settlers/CivilUnitBehavior.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/TaskHistoryIDs.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskListItem.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/System/Random16.h"

TW_REGISTER_CLASS(EGL::CWorkerFleeBehaviorProps, EGL::CWorkerFleeBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CWorkerFleeBehavior, EGL::CWorkerFleeBehavior::kClassId);

namespace EGL {

namespace {

constexpr const char* kFleeInitCaller =
    "void __thiscall EGL::CWorkerFleeBehavior::InitFromProperties(const class EGL::CBehaviorProps *)";
constexpr const char* kFleePositionCaller =
    "void __thiscall EGL::CWorkerFleeBehavior::CalculateFlightPosition(const class EGL::C2DVector &)";
// Used twice: as the minimum search frequency of the carnivore range and as the modulus that
// spreads the starting value of LastSearchTurn.
constexpr int32_t kFleeSearchFrequency = 10;
constexpr int32_t kFleeAttempts = 8;
constexpr float kFleeWorldMargin = 100.0f;
// Serves both as the smallest ring radius worth trying, exclusive, and as the radius in which each
// ring point may shift to an unblocked place.
constexpr float kFleeRingStep = 100.0f;

// One distance rules the whole behavior: the minimum search range, how near a carnivore must be to
// cause flight, how far to run and the longest accepted walk.
float FlightDistance() { return GetLogicPropertiesOrDefaults().GetWorkerFlightDistance(); }

// A square is 100 units wide. Rounding down rather than towards zero keeps negative coordinates
// off square 0: 250 gives 2, but -50 gives -1.
int32_t FleeSquareOf(float coordinate) { return static_cast<int32_t>(std::floor(coordinate / 100.0f)); }

// The exact comparison is intended for the (0, 0) marker that a default vector carries, not for
// positions close to the origin.
bool IsZero(const C2DVector& v) { return v.X == 0.0f && v.Y == 0.0f; }

}  // namespace

void CWorkerFleeBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is static, so it is built on the first call and shared by later ones.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CWorkerFleeBehaviorProps;
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        // The list is stored through the task list ID manager's key. It is flagged optional here,
        // yet CheckProps refuses props in which it is 0.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, FlightTaskList), kTaskListsIDManagerKey,
                                   "FlightTaskList", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, FlightSpeedModifierSeconds),
                                "FlightSpeedModifierSeconds", o);
    });
    table.Serialize(serializer, this);
}

void CWorkerFleeBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The running state goes into the save, including the search range and a pending flight
    // position, which is why InitAfterLoad has no need to set them up again.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        using C = CWorkerFleeBehavior;
        Tw::InitMemberDescBaseClass<C, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<CAdaptiveSearchRange>(b.Next(), TW_MEMBER_OFFSET(C, CarnivoreSearchRange),
                                                             "CarnivoreSearchRange", o);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(C, FlightPosition), "FlightPosition", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, MostRecentAttackTurn), "MostRecentAttackTurn", o);
        // An entity ID, written signed.
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, MostRecentAttack), "MostRecentAttack", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, FlightSpeedActiveForSeconds),
                                "FlightSpeedActiveForSeconds", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, FleeReason), "FleeReason", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(C, FleeingEnabled), "FleeingEnabled", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(C, IsCartActive), "IsCartActive", o);
    });
    table.Serialize(serializer, this);
}

void CWorkerFleeBehavior::AttachToEntity(uint32_t entityId) {
    // The ID is stored even when no entity is found; GetIdleUntil derives the settler's phase from
    // it.
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using C = CWorkerFleeBehavior;
    entity->AddEventHandler(kEventAttacked, NewHandler<Tw::CEvent>(this, &C::HandleEventAttacked));
    entity->AddEventHandler(kQueryIsFleeing, NewHandler<Tw::CEvent>(this, &C::HandleQueryIsFleeing));
    entity->AddEventHandler(kEventSecond, NewHandler<Tw::CEvent>(this, &C::HandleEventSecond));
    entity->AddEventHandler(kEventCartOn, NewHandler<Tw::CEvent>(this, &C::HandleEventCartOn));
    entity->AddEventHandler(kEventCartOff, NewHandler<Tw::CEvent>(this, &C::HandleEventCartOff));
    entity->AddEventHandler(kEventInitializationComplete,
                            NewHandler<Tw::CEvent>(this, &C::HandleEventInitializationComplete));
    // The events above report what happens to the settler, while the tasks from here on are steps
    // that its task lists run.
    entity->AddTaskHandler(TASK_FLEE_IF_RECENTLY_ATTACKED,
                           NewHandler<CTaskArgs>(this, &C::HandleTaskFleeIfRecentlyAttacked));
    entity->AddTaskHandler(TASK_FLEE, NewHandler<CTaskArgs>(this, &C::HandleTaskFlee));
    entity->AddTaskHandler(TASK_ENABLE_FLEEING, NewHandler<CTaskArgs>(this, &C::HandleTaskEnableFleeing));
    entity->AddTaskHandler(TASK_DISABLE_FLEEING, NewHandler<CTaskArgs>(this, &C::HandleTaskDisableFleeing));
    entity->AddTaskHandler(TASK_NOTIFY_FLEEING_STARTED, NewHandler<CTaskArgs>(this, &C::HandleTaskNotifyStarted));
    entity->AddTaskHandler(TASK_NOTIFY_FLEEING_ENDED, NewHandler<CTaskArgs>(this, &C::HandleTaskNotifyEnded));
}

// Returns the props if they are usable. Props of another class, a flight list of 0 or an entity
// that is not a CSettler delete the entity, so a caller that gets null must stop touching it. Null
// also comes back, with nothing deleted, when there is no entity.
const CWorkerFleeBehaviorProps* CWorkerFleeBehavior::CheckProps(CBehaviorProps* props) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return nullptr;
    const auto* own = dynamic_cast<const CWorkerFleeBehaviorProps*>(props);
    if (own != nullptr && own->FlightTaskList != 0 && dynamic_cast<CSettler*>(entity) != nullptr) return own;
    entity->Delete(false);
    return nullptr;
}

void CWorkerFleeBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    if (CheckProps(props) == nullptr) return;
    CarnivoreSearchRange.SetMinSearchFrequency(kFleeSearchFrequency);
    CarnivoreSearchRange.SetMinRange(FlightDistance());
    // The remainder gives a starting value from 0 to 9, so settlers created together need not
    // share the same one. The draw comes from the logic's random source.
    CarnivoreSearchRange.LastSearchTurn =
        static_cast<int32_t>(GetLogicRandom16(kFleeInitCaller).Random(65536) % kFleeSearchFrequency);
}

void CWorkerFleeBehavior::InitAfterLoad(CBehaviorProps* props) {
    CBehavior::InitAfterLoad(props);
    // Repeats the check because props may differ from those the save was made with; the saved
    // search range is left as it was loaded.
    CheckProps(props);
}

// Finds the first turn after the given one whose remainder matches that of the entity ID. If a
// second had 10 turns, entity 23 asked at turn 27 has phase 3 and next 28, waits (3 - 8 + 10) % 10
// = 5 turns and gets 33.
int32_t CWorkerFleeBehavior::GetIdleUntil(int32_t turn) const {
    constexpr uint32_t every = CEntity::kTurnsPerEverySecondEvent;
    const uint32_t phase = static_cast<uint32_t>(EntityID) % every;
    const int64_t next = int64_t{turn} + 1;
    // Adding a full period before the last remainder keeps the result from going negative when the
    // phase has already passed. The 64-bit type and the cap on the next line keep turns near
    // INT32_MAX from overflowing.
    const int64_t wait = (int64_t{phase} - next % every + every) % every;
    return static_cast<int32_t>(std::min<int64_t>(next + wait, INT32_MAX));
}

// A settler counts as inside both when it has entered a building and while it still has one to
// leave.
bool CWorkerFleeBehavior::IsInsideBuilding() const {
    CEntity* entity = GetEntity();
    return entity != nullptr && (entity->GetAttachedEntityOfType(ATTACHMENT_SETTLER_ENTERED_BUILDING) != 0 ||
                                 entity->GetAttachedEntityOfType(ATTACHMENT_SETTLER_BUILDING_TO_LEAVE) != 0);
}

void CWorkerFleeBehavior::StartFleeSpeed() {
    const auto* props = dynamic_cast<const CWorkerFleeBehaviorProps*>(m_Props);
    CEntity* entity = GetEntity();
    if (props == nullptr || entity == nullptr) return;
    // A new attack during a speed-up restarts the count at the full number of seconds instead of
    // adding to it. With zero or fewer seconds no event is sent and the attack does not count as
    // recent.
    FlightSpeedActiveForSeconds = props->FlightSpeedModifierSeconds;
    if (FlightSpeedActiveForSeconds <= 0) return;
    Tw::CEvent on(kEventFleeSpeedOn);
    entity->HandleEvent(on);
}

// Does not start a flight itself. It remembers the attacker and opens the time window in which
// HandleTaskFleeIfRecentlyAttacked will flee from it. Attacks by an entity that is already gone
// are ignored, as are those that come while fleeing is disabled or the settler stands on a blocked
// square.
void CWorkerFleeBehavior::OnAttacked(uint32_t attacker) {
    CEntity* entity = GetEntity();
    if (entity == nullptr || !FleeingEnabled || entity->IsOnBlockedSquare()) return;
    if (attacker == 0 || GetEntityIfValid(attacker) == nullptr) return;
    MostRecentAttackTurn = GetLogicTurn();
    MostRecentAttack = attacker;
    StartFleeSpeed();
}

void CWorkerFleeBehavior::OnSecond() {
    // Runs before the countdown, since a carnivore found now can change the count: a real flight
    // sets it to 0 and a mere speed-up refills it.
    CheckForCarnivores();
    if (FlightSpeedActiveForSeconds <= 0) return;
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // Inside a building the speed is switched off every second without
    // counting; outside it ends when the seconds are over.
    if (!IsInsideBuilding() && --FlightSpeedActiveForSeconds > 0) return;
    Tw::CEvent off(kEventFleeSpeedOff);
    entity->HandleEvent(off);
}

void CWorkerFleeBehavior::CheckForCarnivores() {
    CEntity* entity = GetEntity();
    // These tests come before BeginSearch, so a settler that could not flee anyway does not begin
    // a search.
    if (entity == nullptr || !FleeingEnabled || IsInsideBuilding() || entity->IsOnBlockedSquare()) return;
    if (!CarnivoreSearchRange.BeginSearch(GetLogicTurn())) return;
    const int32_t type = entity->GetPlayerSectorType();
    const int32_t size = entity->GetBlockSize();
    // Limits the search to carnivores in the settler's own sector, for its player, sector type and
    // block size.
    CPlayerSectorPredicate sameSector(entity->PlayerID, type, entity->GetPlayerSector(type, size), size);
    CLineOfSightDistanceLess nearest(entity->Position);
    FindNearestEntity(nearest, entity->Position, CarnivoreSearchRange.GetRange(), kCarnivoreMask, &sameSector);
    CEntity* carnivore = nearest.GetBest();
    // The distance has to be noted before Adapt, which adjusts the range for later searches. This
    // happens even for a carnivore too far away to cause flight.
    if (carnivore != nullptr) CarnivoreSearchRange.NoteFoundSquaredDistance(nearest.GetBestDistance());
    CarnivoreSearchRange.Adapt();
    const float distance = FlightDistance();
    // Both sides are squared, so no root is needed: with a flight distance of 1000 the squared
    // distance must be below 1000000. Exactly at the flight distance the settler stays.
    if (carnivore == nullptr || !(nearest.GetBestDistance() < distance * distance)) return;
    FleeFrom(carnivore->PlayerID, carnivore->GetID(), carnivore->Position);
}

// Entry for callers outside the behavior. It does not look at FleeingEnabled, which is tested for
// attacks and carnivores.
void CWorkerFleeBehavior::StartFlight(int32_t player, uint32_t attacker, const C2DVector& position) {
    FleeFrom(player, attacker, position);
}

void CWorkerFleeBehavior::FleeFrom(int32_t attackerPlayer, uint32_t attacker, const C2DVector& position) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    bool flees = !IsCartActive;
    if (const CCivilUnitBehavior* civil = entity->GetBehavior<CCivilUnitBehavior>(); flees && civil != nullptr) {
        flees = !civil->IsCarryingGood(CCivilUnitBehavior::kLeftHand, false) &&
                !civil->IsCarryingGood(CCivilUnitBehavior::kRightHand, false);
    }
    if (const CLogicConstantsEx1* addOn = GetLogicConstantsEx1(); flees && addOn != nullptr) {
        // A geologist type of 0 means that none is set, so it excludes nobody.
        flees = addOn->GeologistEntityType == 0 || entity->EntityType != addOn->GeologistEntityType;
    }
    if (!flees) {
        StartFleeSpeed();
        return;
    }
    // Closes the recent attack window, so that HandleTaskFleeIfRecentlyAttacked does not start
    // another flight from an older attack.
    FlightSpeedActiveForSeconds = 0;
    // Must come before Flee, which switches the task list without computing a target;
    // HandleTaskFlee later walks to whatever is stored here.
    CalculateFlightPosition(position);
    Flee(attackerPlayer, attacker);
}

void CWorkerFleeBehavior::Flee(int32_t attackerPlayer, uint32_t attacker) {
    CEntity* entity = GetEntity();
    const auto* props = dynamic_cast<const CWorkerFleeBehaviorProps*>(m_Props);
    if (entity == nullptr || props == nullptr) return;
    // Set before the logic service is looked up, so the settler still flees without one and just
    // the script callbacks are skipped.
    entity->SetTaskList(props->FlightTaskList, true, false);
    ILogicForEntities* logic = GetEntityServices().Logic;
    if (logic == nullptr) return;
    const int32_t id = static_cast<int32_t>(entity->GetID());
    logic->CallScriptCallback4("GameCallback_SettlerFlees", entity->PlayerID, id, attackerPlayer,
                               static_cast<int32_t>(attacker), false);
    logic->CallScriptCallback4("GameCallback_Feedback_SettlerFlees", entity->PlayerID, id, attackerPlayer,
                               static_cast<int32_t>(attacker), true);
}

bool CWorkerFleeBehavior::IsAcceptedFlightPosition(const C2DVector& position, float distance) const {
    const CEntity* entity = GetEntity();
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    // The map test comes first, so the square lookup below is not asked about a position outside
    // the world.
    if (entity == nullptr || landscape == nullptr || !landscape->IsInsideMap(position)) return false;
    if (landscape->IsSquareBlocked(FleeSquareOf(position.X), FleeSquareOf(position.Y))) return false;
    // Measures the path on foot, not the straight line. With a limit of 1000, a point 700 units
    // away that needs a detour of 1200 is refused.
    const float walk = GetWalkDistanceService()->GetWalkDistance(entity->PlayerID, entity->GetPlayerSectorType(),
                                                                 entity->Position, position, distance, 1);
    return walk != CDistanceCompare::kUnreachable && walk < distance;
}

// Away from the danger by the flight distance, onto the nearest free square
// of the settler's sector there; else up to eight random shorter distances
// in the same direction; else eight points around the settler on rings
// halving from the flight distance; else where the settler stands.
void CWorkerFleeBehavior::CalculateFlightPosition(const C2DVector& danger) {
    CEntity* entity = GetEntity();
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (entity == nullptr || landscape == nullptr) return;
    const C2DVector self = entity->Position;
    C2DVector away(self.X - danger.X, self.Y - danger.Y);
    float length = std::sqrt(away.X * away.X + away.Y * away.Y);
    // The danger may stand exactly on the settler, which leaves no direction. The settler's facing
    // is used then, already of length 1. The negated test also catches a length that is not a
    // number.
    if (!(length > 0.0f) || !std::isfinite(length)) {
        away = C2DVector(std::cos(entity->Orientation), std::sin(entity->Orientation));
        length = 1.0f;
    }
    const C2DVector d(away.X / length, away.Y / length);
    const float range = FlightDistance();
    // Example: a settler at (1000, 1000) and a danger at (700, 600) give the difference (300,
    // 400), length 500 and direction (0.6, 0.8). With a range of 1000 the target is (1600, 1800).
    FlightPosition = C2DVector(self.X + range * d.X, self.Y + range * d.Y);

    const int32_t type = entity->GetPlayerSectorType();
    const int32_t size = entity->GetBlockSize();
    const int32_t sector = entity->GetPlayerSector(type, size);
    C2DVector found;
    // Sector 0 skips this search. A hit lies in the settler's own sector and is taken without the
    // walk distance test that the later candidates have to pass.
    if (sector != 0 && landscape->FindNearestPositionInPlayerSector(FlightPosition, entity->PlayerID, type, sector,
                                                                      size, range, found)) {
        FlightPosition = found;
        return;
    }
    const float width = landscape->GetMapWidth();
    const auto clamp = [width](C2DVector p) {
        // std::clamp needs its lower bound not to exceed the upper one, which would fail on a map
        // narrower than both margins together, so points are left alone there. The width bounds
        // both axes.
        if (width <= 2.0f * kFleeWorldMargin) return p;
        p.X = std::clamp(p.X, kFleeWorldMargin, width - kFleeWorldMargin);
        p.Y = std::clamp(p.Y, kFleeWorldMargin, width - kFleeWorldMargin);
        return p;
    };
    bool accepted = false;
    for (int32_t attempt = 0; attempt < kFleeAttempts && !accepted; ++attempt) {
        const float r = range * GetLogicRandom16(kFleePositionCaller).RandomFloat(0.5f, 1.0f);
        C2DVector p = clamp(C2DVector(self.X + r * d.X, self.Y + r * d.Y));
        // Shifting by at most range - r keeps a candidate within the range: with a range of 1000
        // and r of 700 it may move 300. A failed search uses up the attempt.
        if (!landscape->FindNearestUnblockedPosition(p, range - r, p)) continue;
        if (IsAcceptedFlightPosition(p, range)) {
            FlightPosition = p;
            accepted = true;
        }
    }
    // Tried when no random distance was accepted. The radius is half of ring, so a range of 1000
    // gives circles of 500, 250 and 125 and stops before 62.5.
    for (float ring = range; !accepted && ring / 2.0f > kFleeRingStep; ring /= 2.0f) {
        for (int32_t k = 0; k < 8 && !accepted; ++k) {
            // Steps of 45 degrees starting along positive X. The direction of the danger plays no
            // part here, so the settler may even run towards it.
            const float angle = static_cast<float>(k) * 2.0f * 3.14159265f / 8.0f;
            C2DVector p(self.X + ring / 2.0f * std::cos(angle), self.Y + ring / 2.0f * std::sin(angle));
            if (!landscape->FindNearestUnblockedPosition(p, kFleeRingStep, p)) continue;
            if (IsAcceptedFlightPosition(p, range)) {
                FlightPosition = p;
                accepted = true;
            }
        }
    }
    // Without an accepted candidate FlightPosition still holds the first target straight away from
    // the danger. It is kept if it is in the map and unblocked; otherwise the settler's own
    // position replaces it.
    if (!landscape->IsInsideMap(FlightPosition) ||
        landscape->IsSquareBlocked(FleeSquareOf(FlightPosition.X), FleeSquareOf(FlightPosition.Y))) {
        FlightPosition = self;
    }
}

// ---- handlers --------------------------------------------------------------------------------

void CWorkerFleeBehavior::HandleEventAttacked(Tw::CEvent& event) {
    if (const auto* attacked = dynamic_cast<const CEvent1Entity*>(&event)) {
        // A negative ID becomes 0, which OnAttacked rejects, instead of wrapping to a huge
        // unsigned one.
        OnAttacked(static_cast<uint32_t>(std::max(attacked->EntityID, 0)));
    }
}

void CWorkerFleeBehavior::HandleQueryIsFleeing(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventGetValueBool*>(&event);
    const CEntity* entity = GetEntity();
    const auto* props = dynamic_cast<const CWorkerFleeBehaviorProps*>(m_Props);
    if (query == nullptr || entity == nullptr || props == nullptr) return;
    const STaskListItem* list = entity->GetCurrentTaskListItem();
    // Fleeing means being on the flight task list, whether or not the settler is walking. On the
    // early return above, the query's result stays as the sender set it.
    query->Result = list != nullptr && list->TaskListID == props->FlightTaskList;
}

void CWorkerFleeBehavior::HandleEventSecond(Tw::CEvent& /*event*/) { OnSecond(); }

void CWorkerFleeBehavior::HandleEventCartOn(Tw::CEvent& /*event*/) { IsCartActive = true; }

void CWorkerFleeBehavior::HandleEventCartOff(Tw::CEvent& /*event*/) { IsCartActive = false; }

void CWorkerFleeBehavior::HandleEventInitializationComplete(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // Civil unit behavior is required too, but its presence is tested at this event rather than in
    // CheckProps. FleeFrom asks it about carried goods.
    if (entity->GetBehavior<CCivilUnitBehavior>() == nullptr) entity->Delete(false);
}

void CWorkerFleeBehavior::HandleTaskFleeIfRecentlyAttacked(CTaskArgs& /*task*/) {
    // The running speed-up is what makes an attack recent; once its seconds are over, the
    // remembered attacker no longer matters.
    if (FlightSpeedActiveForSeconds < 1 || MostRecentAttack == 0) return;
    const CEntity* attacker = GetEntityIfValid(MostRecentAttack);
    const C2DVector position = attacker != nullptr ? attacker->Position : C2DVector();
    // An attacker that has vanished since leaves the position at (0, 0), so this return also
    // guards the use of attacker below.
    if (IsZero(position)) return;
    CalculateFlightPosition(position);
    // Goes straight to Flee, so the cart, goods and geologist tests of FleeFrom do not apply on
    // this path.
    Flee(attacker->PlayerID, MostRecentAttack);
}

void CWorkerFleeBehavior::HandleTaskFlee(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    // (0, 0) means that no target is waiting, and then neither a history entry nor a walk results.
    if (entity == nullptr || IsZero(FlightPosition)) return;
    if (CTaskHistory* history = entity->GetTaskHistory()) {
        STaskHistoryEntry entry;
        entry.TaskType = TaskTypeFlee.GetID();
        entry.FleeReason = static_cast<uint32_t>(FleeReason);
        history->AddEntry(entry, false);
    }
    CEventPosition walk(kEventWalkTo, FlightPosition);
    entity->HandleEvent(walk);
    // Cleared after the walk event has been handled, so each computed target is used once and
    // running this task again does nothing until a new one is set.
    FlightPosition = C2DVector();
    Tw::CEvent started(kEventWalkStarted);
    entity->HandleEvent(started);
}

void CWorkerFleeBehavior::HandleTaskEnableFleeing(CTaskArgs& /*task*/) { FleeingEnabled = true; }

// Stops reactions to attacks and carnivores from now on. A speed-up already running still counts
// down, and StartFlight keeps working.
void CWorkerFleeBehavior::HandleTaskDisableFleeing(CTaskArgs& /*task*/) { FleeingEnabled = false; }

void CWorkerFleeBehavior::HandleTaskNotifyStarted(CTaskArgs& /*task*/) {
    if (CEntity* entity = GetEntity()) {
        Tw::CEvent started(kEventFleeingStarted);
        entity->HandleEvent(started);
    }
}

// Like the start notice, it passes an event to the settler's other handlers and changes no state
// here; the fleeing query depends on the current task list instead.
void CWorkerFleeBehavior::HandleTaskNotifyEnded(CTaskArgs& /*task*/) {
    if (CEntity* entity = GetEntity()) {
        Tw::CEvent ended(kEventFleeingEnded);
        entity->HandleEvent(ended);
    }
}

}  // namespace EGL
