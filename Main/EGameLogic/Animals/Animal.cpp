/*
 * Runs a wild animal's turn: it starts a default task list when none is set, lets the season hide
 * the animal, looks for dangers and then hands over to the base class turn, which works the task
 * list. Control passes mostly through task lists: the danger check stores FleeToPosition and
 * starts the flight list, whose flee task later reads that position, while the wander task picks a
 * random spot near the territory centre. Den tasks find the den through the animal's attachment
 * and do nothing without one. GetIdleUntil and CatchUpIdleTurns repeat the conditions of
 * ExecuteTurn so that turns can be skipped, and have to change along with it.
 */
#include "EGameLogic/Animals/Animal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "EGameLogic/Animals/AnimalProps.h"
#include "EGameLogic/Animals/Den.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Landscape/GridPredicates.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Landscape/PlayerSectorPredicates.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/System/MessageTracer.h"
#include "TwLib/Core/Downcast.h"

namespace EGL {

TW_REGISTER_CLASS(EGL::CAnimal, CAnimal::kClassId);

namespace {

constexpr float kTwoPi = 6.2831855f;
// Tolerance below which a danger counts as standing on the animal's own spot, where no direction
// away from it can be computed.
constexpr float kNearlyZero = 1e-10f;
constexpr uint32_t kEntityDestroyed = 0x20010;
// The smallest wander range an animal goes out to.
constexpr float kMinWanderRangeMax = 100.0f;
constexpr const char* kInitTrace = "void __thiscall EGL::CAnimal::InitEntityFromProperties(void)";
constexpr const char* kWanderTrace = "void __thiscall EGL::CAnimal::HandleTaskWander(class EGL::CTaskArgs &)";
// TraceWanderTry fills the record's arguments in the order of these four placeholders: id, type
// name, attempt, turn.
constexpr const char* kWanderTryFormat = "CAnimal::HandleTaskWander entity %d of type %s with i = %d at turn %u\n";

// Built once, on first use, and shared by all animals. The squared territory radius and the hidden
// flag are left out because they are derived again: the first in Serialize, the second in
// InitEntityAfterLoad.
Tw::CMemberTable& AnimalMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using A = CAnimal;
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<A, CMovingEntity>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<CAdaptiveSearchRange>(b.Next(), TW_MEMBER_OFFSET(A, FleeSearchRange),
                                                             "FleeSearchRange", o);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(A, TerritoryCenter), "TerritoryCenter",
                                                  o);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(A, FleeToPosition), "FleeToPosition", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(A, TerritoryRadius), "TerritoryRadius", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(A, NextSeasonCheckTurn), "NextSeasonCheckTurn", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(A, NextWanderTurn), "NextWanderTurn", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(A, FleeingEnabled), "FleeingEnabled", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(A, SeasonHandlingEnabled), "SeasonHandlingEnabled", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(A, UseDefaultTLIfNoTLSet), "UseDefaultTLIfNoTLSet", o);
    });
    return table;
}

// A square is 100 world units wide, so 1260 gives 13 squares. The negated comparison also sends a
// NaN to 0, and an infinite radius ends at the cap of 1024.
int32_t RoundToSquares(float worldUnits) {
    const float squares = std::round(worldUnits * 0.01f);
    // Radii of the free-position window; anything beyond the window is the
    // window.
    if (!(squares > 0.0f)) return 0;
    return squares < 1024.0f ? static_cast<int32_t>(squares) : 1024;
}

// The radius of a search for a square, bounded by twice the map's side:
// from a start within a side of the map every square lies inside it, and a
// type's range far beyond the map would walk rings of squares that all lie
// outside the grid.
float OnMapSearchRadius(const CLandscape& landscape, float radius) {
    // For a map of 768 squares a side the bound is 2 * 768 * 100 = 153600 world units; a smaller
    // radius passes unchanged.
    return std::min(radius, 2.0f * static_cast<float>(landscape.GetGrid().GetSide()) * 100.0f);
}

// Null when there is no game logic or it has no seasons handler; the callers then act as if there
// were no seasons and no frost.
CSeasonsHandler* LogicSeasons() {
    CGameLogic* logic = CGameLogic::Get();
    return logic != nullptr ? logic->GetSeasonsHandler() : nullptr;
}

// The coming weather counts as well as the present one, so wandering already keeps off the water
// before a freeze sets in and until neither weather freezes it.
bool IsAnyWeatherFreezing() {
    const CSeasonsHandler* seasons = LogicSeasons();
    return seasons != nullptr &&
           (seasons->CurrentNormalWeather.WaterFreeze || seasons->NextNormalWeather.WaterFreeze ||
            seasons->CurrentEventWeather.WaterFreeze || seasons->NextEventWeather.WaterFreeze);
}

// A record of the message tracer that keeps its own copy of the type name.
void TraceWanderTry(uint32_t id, uint32_t entityType, int32_t attempt, uint32_t turn) {
    Tw::STraceRecord* record = Tw::GetMessageTracer()->NextTraceRecord();
    if (record == nullptr) return;
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(kEntityTypesIDManagerKey);
    const char* name = types != nullptr ? types->GetName(entityType).c_str() : "";
    // strncpy writes no terminator when the name fills the buffer, which is why the last byte is
    // set by hand afterwards.
    std::strncpy(record->text, name != nullptr ? name : "", Tw::STraceRecord::kTextSize - 1);
    record->text[Tw::STraceRecord::kTextSize - 1] = '\0';
    record->format = kWanderTryFormat;
    // The name argument points into the record's own text, so the record does not depend on the ID
    // manager's string when it is formatted later.
    record->arguments[0] = id;
    record->arguments[1] = reinterpret_cast<uintptr_t>(record->text);
    record->arguments[2] = static_cast<uint32_t>(attempt);
    record->arguments[3] = turn;
}

}  // namespace

// Yields null when the animal has no den attached, when the den entity is not found, or when the
// attached entity is no IDen. The den tasks rely on this and test the result before they act.
IDen* GetDenOfAnimal(CEntity& animal) {
    const uint32_t id = animal.GetAttachedEntityOfType(ATTACHMENT_DEN_INHABITANT);
    CEntityManager* entities = GetEntityManager();
    CEntity* den = id != 0 && entities != nullptr ? entities->LookupEntityByID(id) : nullptr;
    return dynamic_cast<IDen*>(den);
}

// --- construction and storage --------------------------------------------------------------

CAnimal::CAnimal() {
    using A = CAnimal;
    AddTaskHandler(TASK_WANDER, NewHandler<CTaskArgs>(this, &A::HandleTaskWander));
    AddTaskHandler(TASK_FLEE, NewHandler<CTaskArgs>(this, &A::HandleTaskFlee));
    AddTaskHandler(TASK_ENABLE_FLEEING, NewHandler<CTaskArgs>(this, &A::HandleTaskEnableFleeing));
    AddTaskHandler(TASK_DISABLE_FLEEING, NewHandler<CTaskArgs>(this, &A::HandleTaskDisableFleeing));
    AddTaskHandler(TASK_SET_DEFAULT_TL, NewHandler<CTaskArgs>(this, &A::HandleTaskSetDefaultTaskList));
    AddTaskHandler(TASK_NOTIFY_FLEEING_STARTED, NewHandler<CTaskArgs>(this, &A::HandleTaskNotifyFleeingStarted));
    AddTaskHandler(TASK_NOTIFY_FLEEING_ENDED, NewHandler<CTaskArgs>(this, &A::HandleTaskNotifyFleeingEnded));
    // Leaving takes two handlers: the first walks the animal to the entrance, the second removes
    // it from the den's list of those leaving.
    AddTaskHandler(TASK_LEAVE_DEN, NewHandler<CTaskArgs>(this, &A::HandleTaskLeaveDen),
                   NewHandler<CTaskArgs>(this, &A::HandleTaskLeaveDenDone));
    AddTaskHandler(TASK_ENTER_DEN, NewHandler<CTaskArgs>(this, &A::HandleTaskEnterDen));
    AddTaskHandler(TASK_GO_TO_DEN, NewHandler<CTaskArgs>(this, &A::HandleTaskGoToDen));
    AddTaskHandler(TASK_VANISH_IN_DEN, NewHandler<CTaskArgs>(this, &A::HandleTaskVanishInDen));
    AddTaskHandler(TASK_APPEAR_IN_DEN, NewHandler<CTaskArgs>(this, &A::HandleTaskAppearInDen));
    AddTaskHandler(TASK_WAIT_IN_DEN, NewHandler<CTaskArgs>(this, &A::HandleTaskWaitInDen));
    SetStateHandler(kTaskStateWaitInDen, new TStateHandler<CAnimal>(this, &A::HandleStateWaitInDen));
    AddEventHandler(kEntityDestroyed, NewHandler<Tw::CEvent>(this, &A::HandleEventDestroyed));
    AddEventHandler(kQueryIsFleeing, NewHandler<Tw::CEvent>(this, &A::HandleEventIsFleeing));
    AddEventHandler(kEventSetTerritoryCenter, NewHandler<Tw::CEvent>(this, &A::HandleEventSetTerritoryCenter));
}

void CAnimal::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The same table reads and writes. After a read the radius must pass through
    // SetTerritoryRadius, since the squared radius is not stored and would otherwise keep its old
    // value.
    AnimalMemberTable().Serialize(serializer, this);
    // Stored values are outside input: a radius that is no finite,
    // non-negative number keeps the animal where it is.
    if (serializer->IsReading()) SetTerritoryRadius(TerritoryRadius);
}

// Keeps the radius and its square in step: the wander search uses the first for its window and the
// second for its distance test, so a direct write to TerritoryRadius would let them disagree. A
// NaN, infinite or negative radius becomes 0; 1000 gives a square of 1000000.
void CAnimal::SetTerritoryRadius(float radius) {
    TerritoryRadius = std::isfinite(radius) && radius > 0.0f ? radius : 0.0f;
    m_TerritoryRadiusSquared = TerritoryRadius * TerritoryRadius;
}

const CAnimalProps* CAnimal::GetAnimalProps() const { return Tw::Downcast<const CAnimalProps>(GetTypeProps()); }

int32_t CAnimal::CurrentTurn() const { return GetLogicTurn(); }

void CAnimal::InitEntityFromProperties() {
    CMovingEntity::InitEntityFromProperties();
    // The base class may already have removed the entity, in which case nothing more is set up.
    if (IsRemoved()) return;
    const CAnimalProps* props = GetAnimalProps();
    // An animal whose type has no animal props cannot work and is deleted at once; later methods
    // still test for null props themselves.
    if (props == nullptr) {
        Delete(false);
        return;
    }
    SetTerritoryRadius(props->TerritoryRadius);
    TerritoryCenter = Position;
    Tw::CRandom16& random = GetLogicRandom16(kInitTrace);
    const CSeasonsHandler* seasons = LogicSeasons();
    const int32_t month = seasons != nullptr ? seasons->GetMonthDurationInTurns() : 0;
    // The number is drawn even without a month length, so the draws that follow keep their place
    // in the sequence.
    const uint32_t draw = random.Random(month > 0 ? static_cast<uint32_t>(month) : 0);
    // This is an absolute turn, not an offset from now. An animal created after that turn has its
    // season check due on its first turn.
    NextSeasonCheckTurn = static_cast<int32_t>(draw);
    NextWanderTurn = static_cast<int32_t>(random.Random(300));
    // A shy range of 0 marks a type that never looks for dangers: CheckDangers returns before it
    // touches the search range, which can therefore stay unset.
    if (props->ShyRange != 0.0f) {
        // A random last search turn spreads the danger searches of animals created together over
        // different turns.
        FleeSearchRange.LastSearchTurn = static_cast<int32_t>(random.Random(10));
        FleeSearchRange.SetMinSearchFrequency(5);
        FleeSearchRange.SetMinRange(props->ShyRange);
    }
}

void CAnimal::InitEntityAfterLoad() {
    CMovingEntity::InitEntityAfterLoad();
    // The season that hid the animal when the game was saved still hides
    // it until the next check.
    const CAnimalProps* props = GetAnimalProps();
    // The flag is worked out from the current season and the stored visibility. An animal that is
    // invisible in an active season, for example inside its den, is not taken for hidden by the
    // season.
    const CSeasonsHandler* seasons = LogicSeasons();
    m_HiddenBySeason = props != nullptr && seasons != nullptr && SeasonHandlingEnabled && !IsVisible() &&
                       props->IsInactiveInSeason(seasons->GetSeasonOfMonth(seasons->GetMonth(false)));
}

// Looks up the square the animal stands on now. Callers treat 0 as no sector: CheckDangers gives
// up, Wander heads for the nearest usable square or deletes the animal.
uint32_t CAnimal::OwnPlayerSector(const CLandscape& landscape) const {
    int32_t column = 0;
    int32_t row = 0;
    GetSquare(column, row);
    return landscape.GetPlayerSectorAt(SectorPlayer(), SectorType(), column, row, GetBlockSize());
}

// Uses the same player, sector type and block size as OwnPlayerSector, so a sector number from
// there means the same thing here.
CUnblockedInPlayerSectorWithSizePredicate CAnimal::InOwnSector(uint32_t sector, const CLandscape& landscape) const {
    return CUnblockedInPlayerSectorWithSizePredicate(SectorPlayer(), SectorType(), sector, GetBlockSize(), &landscape);
}

// --- the turn -------------------------------------------------------------------------------

void CAnimal::StartDefaultTaskList() {
    const CAnimalProps* props = GetAnimalProps();
    if (props == nullptr || props->DefaultTaskList == 0) return;
    // The priority changes only when the list was accepted; a refused list leaves the running one
    // with its own priority.
    if (SetTaskList(props->DefaultTaskList, false, false)) CurrentTaskPriority = 1;
}

bool CAnimal::HandleSeason() {
    const CAnimalProps* props = GetAnimalProps();
    const CSeasonsHandler* seasons = LogicSeasons();
    // With season handling off the answer is false whatever the last check found, and the animal
    // runs its turns.
    if (!SeasonHandlingEnabled || props == nullptr || seasons == nullptr) return false;
    // Checked once a month, staggered per animal; in between the animal
    // keeps what the last check found.
    const int32_t turn = CurrentTurn();
    // Until the check is due the stored result is returned, so visibility is not touched between
    // checks and a den task can change it meanwhile.
    if (turn < NextSeasonCheckTurn) return m_HiddenBySeason;
    const int32_t month = seasons->GetMonthDurationInTurns();
    // Without a month length the due turn never moves on, and the check runs again each turn once
    // it is due.
    if (month > 0) {
        // With a due turn of 40 and a month of 600, a check at turn 45 sets 640, which keeps the
        // animal's stagger. At turn 5000 the 640 is already past, so 5600 is taken instead. The
        // sum is made in 64 bits and capped so that it cannot overflow.
        const int64_t next = static_cast<int64_t>(NextSeasonCheckTurn) + month;
        // A stored turn far behind catches up at once.
        NextSeasonCheckTurn = next > turn ? static_cast<int32_t>(std::min<int64_t>(next, INT32_MAX))
                                          : static_cast<int32_t>(std::min<int64_t>(int64_t{turn} + month, INT32_MAX));
    }
    m_HiddenBySeason = props->IsInactiveInSeason(seasons->GetSeasonOfMonth(seasons->GetMonth(false)));
    SetVisible(!m_HiddenBySeason);
    return m_HiddenBySeason;
}

void CAnimal::ExecuteTurn() {
    const CAnimalProps* props = GetAnimalProps();
    if (props == nullptr || IsRemoved()) {
        CMovingEntity::ExecuteTurn();
        return;
    }
    // This comes before the season check, so even a hidden animal gets its default list.
    if (UseDefaultTLIfNoTLSet) {
        const STaskListItem* top = GetCurrentTaskListItem();
        if (top == nullptr || top->TaskListID == 0) StartDefaultTaskList();
    }
    // A hidden animal's turn ends here: no danger search, no tasks, no movement.
    if (HandleSeason()) return;
    // Runs before the base turn so that a flight list started now is already the current one when
    // the tasks are worked.
    CheckDangers();
    // The check sends events and may start a list, whose handlers can remove the animal; the base
    // turn must not run on it after that.
    if (IsRemoved() || !IsRegistered()) return;
    // An animal on a predefined path skips the moving entity's turn and runs only the plain
    // entity's.
    if (props->IsOnPredefinedPath) {
        CEntity::ExecuteTurn();
    } else {
        CMovingEntity::ExecuteTurn();
    }
}

// Same conditions as the early return of HandleSeason in ExecuteTurn, but without running a check
// that is due.
bool CAnimal::IsHiddenTurn() const {
    return m_HiddenBySeason && SeasonHandlingEnabled && GetAnimalProps() != nullptr && LogicSeasons() != nullptr &&
           !IsRemoved();
}

// Gives the next turn on which ExecuteTurn could do something. Too early an answer costs only an
// idle turn, while too late a one would make the animal miss a check, so doubtful cases answer
// turn + 1.
int32_t CAnimal::GetIdleUntil(int32_t turn) const {
    const CAnimalProps* props = GetAnimalProps();
    if (props == nullptr || IsRemoved() || props->IsOnPredefinedPath) return turn + 1;
    // With no list set, the next turn will start the default list and must not be skipped.
    if (UseDefaultTLIfNoTLSet && props->DefaultTaskList != 0) {
        const STaskListItem* top = GetCurrentTaskListItem();
        if (top == nullptr || top->TaskListID == 0) return turn + 1;
    }
    // Moves a due turn into the future: at turn 100 a check due at 90 gives 101, one due at 150
    // gives 150.
    const auto dueFrom = [turn](int64_t due) {
        return static_cast<int32_t>(std::clamp<int64_t>(due, int64_t{turn} + 1, INT32_MAX));
    };
    int32_t until = INT32_MAX;
    if (SeasonHandlingEnabled && LogicSeasons() != nullptr) {
        until = dueFrom(NextSeasonCheckTurn);
        // Until the check, a hidden animal's turn ends at once.
        if (m_HiddenBySeason) return until;
    }
    // Mirrors the cheap exits of CheckDangers. When no search can start, the danger check sets no
    // limit of its own.
    if (FleeingEnabled && props->ShyRange != 0.0f && !FleeSearchRange.Searching &&
        !FleeSearchRange.GetRanges().empty()) {
        until = std::min(until, FleeSearchRange.ForceSearch ? turn + 1 : dueFrom(FleeSearchRange.GetNextSearchTurn()));
    }
    return std::min(until, CMovingEntity::GetIdleUntil(turn));
}

void CAnimal::CatchUpIdleTurns(int32_t turns, int32_t lastTurn) {
    // A hidden turn ends before the moving entity's turn, so skipped hidden turns must not be
    // credited to it either.
    if (!IsHiddenTurn()) CMovingEntity::CatchUpIdleTurns(turns, lastTurn);
}

bool CAnimal::IsFleeing() const {
    const CAnimalProps* props = GetAnimalProps();
    const CTaskList* list = GetCurrentTaskList();
    return props != nullptr && props->FleeTaskList != 0 && list != nullptr &&
           list->GetNumber() == props->FleeTaskList;
}

// --- dangers --------------------------------------------------------------------------------

bool CIgnoreFamiliarEntities::Test(CEntity* entity) const {
    // Familiarity 0 switches the filter off, and even a null entity passes;
    // CDetermineDangers::Consider rejects null itself.
    if (m_RequiredFamiliarity == 0) return true;
    if (entity == nullptr) return false;
    // The question goes to the possible danger, not to the animal. If it sets AvoidAlert, it is
    // left out of the search.
    CEventQueryAvoidAlert query(kEventQueryAvoidAlert, m_RequiredFamiliarity);
    entity->HandleEvent(query);
    return !query.AvoidAlert;
}

// The base class's best entity and the tallies here belong to one search and have to be cleared
// together, or dangers of an earlier search would bend the flight.
void CDetermineDangers::Reset() {
    CDistanceLess::Reset();
    m_FlightSum = C2DVector();
    m_PositionSum = C2DVector();
    m_DangerCount = 0;
    m_LastSquaredDistance = 0.0f;
}

bool CDetermineDangers::Consider(CEntity* entity) {
    if (entity == nullptr) return false;
    const C2DVector own = m_Animal.Position;
    const C2DVector other = entity->GetPosition();
    // GetDistance ignores its argument and returns this value, so it must be stored before the
    // base class's Consider runs.
    m_LastSquaredDistance = own.GetSquaredDistance(other);
    // An entity exactly at the shy range is not a danger; only a nearer one is counted and adds to
    // the flight.
    if (m_LastSquaredDistance < m_ShyRangeSquared) {
        m_PositionSum += other;
        // The difference points towards the danger. With a shy range of 1000 and a danger 300
        // units off along X it is (300, 0), and the flight becomes (300, 0) - (1000, 0) = (-700,
        // 0): away from it, by the distance missing to the shy range.
        const C2DVector diff = other - own;
        C2DVector flight;
        // A danger on the same spot gives no direction, so the flight goes the full shy range
        // along the animal's orientation.
        if (diff.IsNearlyZero(kNearlyZero)) {
            flight = C2DVector(m_ShyRange, 0.0f).GetRotated(m_Animal.Orientation);
        } else {
            // Away from the danger, the further the nearer it stands.
            flight = diff - diff.GetNormalized() * m_ShyRange;
        }
        ++m_DangerCount;
        m_FlightSum += flight;
    }
    // Entities beyond the shy range still compete for nearest, so a search can have a best entity
    // and yet a danger count of 0.
    return CDistanceLess::Consider(entity);
}

float CDetermineDangers::GetDistance(CEntity* /*entity*/) { return m_LastSquaredDistance; }

bool CAnimal::CheckDangers() {
    const CAnimalProps* props = GetAnimalProps();
    if (props == nullptr || !FleeingEnabled || props->ShyRange == 0.0f) return false;
    if (!FleeSearchRange.BeginSearch(CurrentTurn())) return false;
    const CLandscape* landscape = GetLogicLandscape();
    const uint32_t sector = landscape != nullptr ? OwnPlayerSector(*landscape) : 0;
    if (sector == 0) {
        // The begun search ends here; a search left running would refuse
        // every later one.
        FleeSearchRange.Adapt();
        return false;
    }
    // The masks have one bit for each access category. 0x4E is 0x0E plus 0x40, which is bit 6, the
    // carnivores: they do not flee from each other, while other animals flee from them.
    const uint32_t mask = GetAccessCategory() == kAccessCategoryCarnivore ? kDangerMaskCarnivore : kDangerMaskOthers;
    CIgnoreFamiliarEntities familiar(props->RequiredFamiliarityToAllowApproch);
    CDetermineDangers dangers(*this, props->ShyRange);
    FindNearestEntity(dangers, Position, FleeSearchRange.GetRange(), mask, &familiar);
    // The distance is squared, as the name of the callee asks, and has to be noted before Adapt,
    // which closes the search.
    if (dangers.GetBest() != nullptr) FleeSearchRange.NoteFoundSquaredDistance(dangers.GetBestDistance());
    FleeSearchRange.Adapt();
    if (dangers.GetDangerCount() == 0) return false;

    // The flight vectors are averaged. With a shy range of 1000, dangers 300 off along X and 600
    // off along Y give (-700, 0) and (0, -400), so the target lies (-350, -200) from the animal.
    // The count cannot be 0 here.
    const C2DVector target = Position + dangers.GetFlightSum() / static_cast<float>(dangers.GetDangerCount());
    CUnblockedInPlayerSectorWithSizePredicate inSector = InOwnSector(sector, *landscape);
    CFreePosition free(target, RoundToSquares(props->ShyRange), 1, this, kFreeWindowMargin);
    CGridPredicateConjunction both;
    both.Add(&inSector);
    both.Add(&free);
    C2DVector found;
    const float radius = OnMapSearchRadius(*landscape, props->ShyRange);
    // First a square in the animal's own sector that is free of others; failing that, any
    // unblocked one in the sector. Without either the animal stays and no flight starts.
    if (!landscape->FindNearestPositionWithPredicate(target, radius, both, found) &&
        !landscape->FindNearestPositionWithPredicate(target, radius, inSector, found)) {
        return false;
    }
    // Must be set before the flight list starts, because HandleTaskFlee takes its destination from
    // here.
    FleeToPosition = found;
    Tw::CEvent started(kEventFleeingStarted);
    HandleEvent(started);
    // The result is true even when the type has no flight list or the list is refused; the event
    // has been sent by then.
    if (props->FleeTaskList != 0 && SetTaskList(props->FleeTaskList, false, true)) CurrentTaskPriority = 1;
    return true;
}

// --- wandering ------------------------------------------------------------------------------

bool CAnimal::FindWanderTarget(const CAnimalProps& props, uint32_t sector, C2DVector& target) {
    // The landscape is used unchecked below; Wander has tested it for null and found a sector
    // other than 0 before calling.
    const CLandscape* landscape = GetLogicLandscape();
    float low = props.WanderRangeMin;
    float high = props.WanderRangeMax;
    // The negated comparisons also catch NaN. A type with a minimum of 500 and a maximum of 50
    // ends up with a range from 0 to 100.
    if (!(low < high)) low = 0.0f;
    if (!(high >= kMinWanderRangeMax)) high = kMinWanderRangeMax;
    if (!std::isfinite(low) || low < 0.0f) low = 0.0f;
    if (!std::isfinite(high)) high = kMinWanderRangeMax;

    // The ground a step may end on, then a square free of others in the
    // window around the territory centre.
    CUnblockedInPlayerSectorWithSizePredicate inSector = InOwnSector(sector, *landscape);
    CNonRepelling notRepelling;
    CNonWater notWater;
    CGridPredicateConjunction ground;
    ground.Add(&inSector);
    ground.Add(&notRepelling);
    if (IsAnyWeatherFreezing()) ground.Add(&notWater);
    CFreePosition free(TerritoryCenter, RoundToSquares(TerritoryRadius), 1, this, kFreeWindowMargin);
    CGridPredicateConjunction accept;
    // The conjunctions are given addresses, so the predicates, and the nested ground itself, have
    // to live as long as the searches that use them.
    accept.Add(&ground);
    accept.Add(&free);
    // The loop below tests this conjunction directly instead of through a landscape search, so it
    // is given the grid here.
    accept.SetGrid(&landscape->GetGrid());

    Tw::CRandom16& random = GetLogicRandom16(kWanderTrace);
    for (int32_t attempt = 0; attempt < kWanderTries; ++attempt) {
        TraceWanderTry(GetID(), EntityType, attempt, static_cast<uint32_t>(CurrentTurn()));
        // Angle and distance are both drawn before a try can be rejected, so a failed try uses up
        // as many random numbers as a good one.
        const float angle = random.RandomFloat(0.0f, kTwoPi);
        const float distance = random.RandomFloat(low, high);
        const C2DVector candidate = Position + C2DVector(distance, 0.0f).GetRotated(angle);
        // Distance is drawn from the animal's position but the limit is the territory around its
        // centre, so an animal near the edge loses many of its outward tries.
        if (candidate.GetSquaredDistance(TerritoryCenter) > m_TerritoryRadiusSquared) continue;
        const CGridPosition cell = CCoordConverter::WorldToGridPos(candidate);
        // A spot off the map must be dropped before the predicates look at its square.
        if (!landscape->IsInsideSquareGrid(cell.X, cell.Y)) continue;
        if (accept.Test(cell.X, cell.Y)) {
            target = candidate;
            return true;
        }
    }
    // After the random tries come two ordered searches: a ring around the territory centre, then
    // one around the animal itself. The second does not test the territory radius, so an animal
    // far from its centre can still take a step.
    const float radius = OnMapSearchRadius(*landscape, high);
    CInTorus ringAroundCentre(TerritoryCenter, low, high, &accept);
    if (landscape->FindNearestPositionWithPredicate(TerritoryCenter, radius, ringAroundCentre, target)) return true;
    CFreePosition freeHere(Position, RoundToSquares(high), 1, this, kFreeWindowMargin);
    CGridPredicateConjunction acceptHere;
    acceptHere.Add(&ground);
    acceptHere.Add(&freeHere);
    CInTorus ringAroundHere(Position, low, high, &acceptHere);
    return landscape->FindNearestPositionWithPredicate(Position, radius, ringAroundHere, target);
}

bool CAnimal::Wander() {
    const CAnimalProps* props = GetAnimalProps();
    const CLandscape* landscape = GetLogicLandscape();
    if (props == nullptr || props->IsOnPredefinedPath || landscape == nullptr) return false;
    const int32_t turn = CurrentTurn();
    if (turn < NextWanderTurn) return false;
    const float f = GetLogicRandom16(kWanderTrace).RandomFloat(0.0f, 1.0f);
    // The next step comes 150 to 300 turns later; a draw of 0.5 gives 225. It is set before the
    // search for a target, so a failed step waits as long as a good one and does not repeat its
    // searches each turn.
    NextWanderTurn = turn + static_cast<int32_t>(150.0f * f + 150.0f);

    const uint32_t sector = OwnPlayerSector(*landscape);
    if (sector == 0) {
        // Outside any usable sector: to the nearest square of one, or gone.
        CUnblockedInPlayerSectorTypeWithSizePredicate anySector(SectorPlayer(), SectorType(), GetBlockSize(),
                                                                landscape);
        C2DVector found;
        const float radius = static_cast<float>(landscape->GetGrid().GetSide()) * 100.0f;
        if (landscape->FindNearestPositionWithPredicate(Position, radius, anySector, found)) {
            MoveToPosition(found, 1, kTaskStateWalking);
            return true;
        }
        // No usable square within one map side: the animal is deleted, and the method must return
        // at once without using it further.
        Delete(false);
        return false;
    }
    C2DVector target;
    if (!FindWanderTarget(*props, sector, target)) return false;
    MoveToPosition(target, 0, kTaskStateWalking);
    return true;
}

// --- tasks and events -----------------------------------------------------------------------

void CAnimal::HandleTaskWander(CTaskArgs& /*task*/) { Wander(); }

void CAnimal::HandleTaskFlee(CTaskArgs& /*task*/) {
    const CLandscape* landscape = GetLogicLandscape();
    if (landscape == nullptr) return;
    // The target was chosen when the flight began, and the animal may have changed sector since.
    // It sets off only if both still lie in the same sector.
    const uint32_t there = landscape->GetSectorID(SectorPlayer(), SectorType(), FleeToPosition, GetBlockSize());
    if (OwnPlayerSector(*landscape) == there) MoveToPosition(FleeToPosition, 0, kTaskStateWalking);
}

void CAnimal::HandleTaskEnableFleeing(CTaskArgs& /*task*/) { FleeingEnabled = true; }

void CAnimal::HandleTaskDisableFleeing(CTaskArgs& /*task*/) { FleeingEnabled = false; }

void CAnimal::HandleTaskSetDefaultTaskList(CTaskArgs& /*task*/) { StartDefaultTaskList(); }

void CAnimal::HandleTaskNotifyFleeingStarted(CTaskArgs& /*task*/) {
    Tw::CEvent event(kEventNotifyFleeingStarted);
    HandleEvent(event);
}

void CAnimal::HandleTaskNotifyFleeingEnded(CTaskArgs& /*task*/) {
    Tw::CEvent event(kEventNotifyFleeingEnded);
    HandleEvent(event);
}

void CAnimal::HandleTaskLeaveDen(CTaskArgs& /*task*/) {
    if (IDen* den = GetDenOfAnimal(*this)) MoveToPosition(den->GetEntrancePosition(), 1, kTaskStateWalking);
}

void CAnimal::HandleTaskLeaveDenDone(CTaskArgs& /*task*/) {
    // Second half of leaving: the den drops the animal from those on their way out. The attachment
    // itself is not touched here.
    if (IDen* den = GetDenOfAnimal(*this)) den->DropAnimalLeaving(GetID());
}

void CAnimal::HandleTaskEnterDen(CTaskArgs& /*task*/) {
    IDen* den = GetDenOfAnimal(*this);
    if (den == nullptr) return;
    // The den hears of the animal before the walk begins, so it knows of it while it is still on
    // its way in.
    den->NoteAnimalEntering(GetID());
    MoveToPosition(den->GetDenPosition(), 1, kTaskStateWalking);
}

void CAnimal::HandleTaskGoToDen(CTaskArgs& /*task*/) {
    if (IDen* den = GetDenOfAnimal(*this)) MoveToPosition(den->GetEntrancePosition(), 0, kTaskStateWalking);
}

void CAnimal::HandleTaskVanishInDen(CTaskArgs& /*task*/) {
    IDen* den = GetDenOfAnimal(*this);
    if (den == nullptr) return;
    // Taken in first, then hidden. Without a den the animal stays visible, as it would have
    // nothing to bring it out again.
    den->TakeInAnimal(GetID());
    SetVisible(false);
}

void CAnimal::HandleTaskAppearInDen(CTaskArgs& /*task*/) {
    if (GetDenOfAnimal(*this) != nullptr) SetVisible(true);
}

void CAnimal::HandleTaskWaitInDen(CTaskArgs& /*task*/) {
    // Only an animal with a den may wait, since HandleStateWaitInDen does not end by itself.
    if (GetDenOfAnimal(*this) != nullptr) SetCurrentTaskState(kTaskStateWaitInDen);
}

int32_t CAnimal::HandleStateWaitInDen(int32_t /*budget*/) {
    // Inside until the den starts another list.
    return -1;
}

void CAnimal::HandleEventDestroyed(Tw::CEvent& /*event*/) {
    // The animal asks itself, so that one of its behaviours can claim the corpse. The removed test
    // follows because a handler of the query may already have deleted the animal.
    CEventGetValueBool keep(kQueryKeepsCorpse);
    HandleEvent(keep);
    if (!keep.Result && !IsRemoved()) Delete(false);
}

void CAnimal::HandleEventIsFleeing(Tw::CEvent& event) {
    // An event of another class under this number is ignored and gets no answer.
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = IsFleeing();
}

// The new centre holds from the next wander step on; a position that is no
// finite number keeps the old one.
void CAnimal::HandleEventSetTerritoryCenter(Tw::CEvent& event) {
    const auto* moved = dynamic_cast<const CEventPosition*>(&event);
    if (moved == nullptr || !std::isfinite(moved->Position.X) || !std::isfinite(moved->Position.Y)) return;
    // Only the centre moves; the radius and the next wander turn stay. The animal does not walk
    // there at once, but later targets are measured from the new centre.
    TerritoryCenter = moved->Position;
}

// --- moving-entity answers ------------------------------------------------------------------

float CAnimal::GetFleeSpeedModifier() const {
    const CAnimalProps* props = GetAnimalProps();
    return props != nullptr ? props->FleeSpeedModifier : 1.0f;
}

int32_t CAnimal::GetHealingSeconds() const {
    // Animals other than carnivores use 1 both here and in GetHealingPoints; carnivores take both
    // values from the logic properties.
    if (GetAccessCategory() != kAccessCategoryCarnivore) return 1;
    return GetLogicPropertiesOrDefaults().GetCarnivoreHealingSeconds();
}

int32_t CAnimal::GetHealingPoints() const {
    if (GetAccessCategory() != kAccessCategoryCarnivore) return 1;
    return GetLogicPropertiesOrDefaults().GetCarnivoreHealingPoints();
}

// Deletes the animal directly, without first asking whether a behaviour keeps the corpse as
// HandleEventDestroyed does.
void CAnimal::OnDrowned() { Delete(false); }

}  // namespace EGL
