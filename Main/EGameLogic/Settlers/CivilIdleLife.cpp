// The idle life of civil settlers: idle conversations near the home
// building, lingering, going home, and visiting their player's festival
// (dancing and the end of the festival).

#include <cmath>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/Marketplace.h"
#include "EGameLogic/Civil/EntertainerBehavior.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/NetEventSignal.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/MovingEntities/OccupationGrid.h"
#include "EGameLogic/Settlers/CivilUnitBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "Pathfinding/Search/GridPositionSearch.h"

namespace EGL {

namespace {

// Fills a settler's spare time with small task handlers that RegisterIdleLifeTasks binds to task
// types. Handlers mostly act by sending the entity a walk event, setting another task list, or
// entering a state that is polled until it reports leave. A conversation lives in two places:
// spots and partner IDs in both behaviors, which outlast the talk, and attachments, which the
// cleanup task removes. The festival handlers look up the player's marketplace on each call and
// tell it who attends and who waits for the end.
constexpr uint32_t kIdleEventWalkTo = 0x20003;
constexpr uint32_t kIdleEventBackToFramework = 0x13003;
constexpr uint32_t kIdleEventPerformanceEnded = 0x20078;
// Results of the two state handlers below: stay while the awaited thing is still pending, leave
// once the wait is over.
constexpr int32_t kIdleStay = -1;
constexpr int32_t kIdleLeave = -2;
constexpr float kIdleDegrees = 0.017453293f;
constexpr float kIdlePi = 3.1415927f;
// This is 500 squared, so it can be compared with a squared distance without taking a root.
constexpr float kIdleHomeRadiusSquared = 250000.0f;
// Each of the two settlers may stand off its own spot by the arrival tolerance, so the gap between
// them is allowed twice that.
constexpr float kIdlePairTolerance = 2.0f * CCivilUnitBehavior::kArrivalTolerance;
constexpr uint32_t kIdleLingerAttempts = 16;
constexpr const char* kIdleLingerCaller =
    "const class EGL::C2DVector __cdecl EGL::CCivilUnitBehavior::GetLingerPosition(const class EGL::CBuilding &,float,"
    "float,unsigned int)";
constexpr const char* kIdleConversationCaller =
    "void __thiscall EGL::CCivilUnitBehavior::HandleTaskFindConversationPartner(class EGL::CTaskArgsTaskListID &)";

int32_t IdleSquareOf(float world) { return EntityWorldToSquare(world); }
// A square is 100 world units wide, so column 12 and row 8 give the position (1200, 800).
C2DVector IdleSquareCentre(int32_t column, int32_t row) {
    return C2DVector(static_cast<float>(column) * 100.0f, static_cast<float>(row) * 100.0f);
}

// Tests each axis on its own, so the accepted area is a box around the place and not a circle. A
// deviation of exactly the tolerance fails.
bool IsIdleAt(const C2DVector& position, const C2DVector& place) {
    return std::fabs(position.X - place.X) < CCivilUnitBehavior::kArrivalTolerance &&
           std::fabs(position.Y - place.Y) < CCivilUnitBehavior::kArrivalTolerance;
}

// Marks an unset conversation spot: ClearConversation stores a default vector, and the readers
// treat a vector this short as no spot at all.
bool IsIdleZero(const C2DVector& v) { return v.X * v.X + v.Y * v.Y <= 1e-10f; }

CCivilUnitBehavior* IdleCivilOf(CEntity* entity) {
    return entity != nullptr ? entity->GetBehavior<CCivilUnitBehavior>() : nullptr;
}

void IdleWalkTo(CEntity& entity, const C2DVector& target) {
    CEventPosition walk(kIdleEventWalkTo, target);
    entity.HandleEvent(walk);
}

// The squares a pair may stand on: not repelling, not blocked, in the
// settler's player sector; for the search also within the radius of the
// centre, clear of other units and of the building's entrance, idle and
// out-stock squares.
class CIdleConversationSquares final : public EPath::IGridPositionPredicate {
public:
    // Copies what it needs from the settler but keeps a reference to the landscape, which must
    // outlive this object. The sector has to be one computed with the same sector type and block
    // size, or the comparison in IsStandable means nothing.
    CIdleConversationSquares(const ILandscapeForEntities& landscape, const CEntity& settler, int32_t sector)
        : m_Landscape(landscape), m_Player(settler.PlayerID), m_Type(settler.GetPlayerSectorType()),
          m_Size(settler.GetBlockSize()), m_Sector(sector) {}

    // The base test alone.
    bool IsStandable(int32_t column, int32_t row) const {
        // Sector 0 stands for no sector. Without the explicit test, a settler in no sector would
        // match every square that also lies in none.
        return !m_Landscape.IsSquareRepelling(column, row) && !m_Landscape.IsSquareBlocked(column, row) &&
               m_Sector != 0 && m_Landscape.GetPlayerSectorAt(m_Player, m_Type, column, row, m_Size) == m_Sector;
    }
    // Has to be called before Test. Until then the centre is square (0, 0) with radius 0, so Test
    // turns down every other square; IsStandable doesn't depend on these values.
    void Limit(const COccupationGrid* grid, int32_t centreColumn, int32_t centreRow, int32_t radius, int32_t clearance,
               std::vector<std::pair<int32_t, int32_t>> keepAway, int32_t keepAwayClearance) {
        m_Grid = grid;
        m_CentreColumn = centreColumn;
        m_CentreRow = centreRow;
        m_Radius = radius;
        m_Clearance = clearance;
        m_KeepAway = std::move(keepAway);
        m_KeepAwayClearance = keepAwayClearance;
    }
    bool Test(int32_t column, int32_t row) override {
        // The radius is measured per axis, so a radius of 6 covers a block of 13 by 13 squares.
        if (std::abs(column - m_CentreColumn) > m_Radius || std::abs(row - m_CentreRow) > m_Radius) return false;
        for (const auto& [x, y] : m_KeepAway) {
            if (std::abs(column - x) <= m_KeepAwayClearance && std::abs(row - y) <= m_KeepAwayClearance) return false;
        }
        // Without an occupation grid this test is skipped and other units don't count against a
        // square.
        if (m_Grid != nullptr && m_Grid->SumCounts(column, row, m_Clearance, 0) != 0) return false;
        return IsStandable(column, row);
    }

private:
    const ILandscapeForEntities& m_Landscape;
    int32_t m_Player;
    int32_t m_Type;
    int32_t m_Size;
    int32_t m_Sector;
    const COccupationGrid* m_Grid = nullptr;
    int32_t m_CentreColumn = 0;
    int32_t m_CentreRow = 0;
    int32_t m_Radius = 0;
    int32_t m_Clearance = 0;
    std::vector<std::pair<int32_t, int32_t>> m_KeepAway;
    int32_t m_KeepAwayClearance = 0;
};

}  // namespace

// Each handler is bound to this behavior by pointer, so the behavior must live as long as the
// entity can run these tasks. The handlers for festival entertainment, speeches and spectator
// positions are defined in CivilFestivalWatching.cpp.
void CCivilUnitBehavior::RegisterIdleLifeTasks(CEntity& entity) {
    using C = CCivilUnitBehavior;
    entity.AddTaskHandler(TASK_GO_TO_LINGER_POSITION, NewHandler<CTaskArgs>(this, &C::HandleTaskGoToLingerPosition));
    entity.AddTaskHandler(TASK_GO_TO_FESTIVAL_IF_IN_PROGRESS, NewHandler<CTaskArgs>(this, &C::HandleTaskGoToFestivalIfInProgress));
    entity.AddTaskHandler(TASK_WAIT_AT_ENTERTAINMENT_CLEANUP, NewHandler<CTaskArgs>(this, &C::HandleTaskWaitAtEntertainmentCleanup));
    entity.AddTaskHandler(TASK_WAIT_FOR_FESTIVAL, NewHandler<CTaskArgs>(this, &C::HandleTaskWaitForFestival));
    entity.AddTaskHandler(TASK_GO_TO_FESTIVAL, NewHandler<CTaskArgs>(this, &C::HandleTaskGoToFestival));
    entity.AddTaskHandler(TASK_START_DANCING, NewHandler<CTaskArgs>(this, &C::HandleTaskStartDancing));
    entity.AddTaskHandler(TASK_STOP_DANCING, NewHandler<CTaskArgs>(this, &C::HandleTaskStopDancing));
    entity.AddTaskHandler(TASK_REGISTER_FOR_END_OF_FESTIVAL_NOTIFICATION, NewHandler<CTaskArgs>(this, &C::HandleTaskRegisterForEndOfFestival));
    entity.AddTaskHandler(TASK_CHECK_IF_FESTIVAL_IS_ALMOST_OVER, NewHandler<CTaskArgs>(this, &C::HandleTaskCheckIfFestivalIsAlmostOver));
    entity.AddTaskHandler(TASK_GO_TO_IDLE_POSITION_AT_HOME, NewHandler<CTaskArgs>(this, &C::HandleTaskGoToIdlePositionAtHome));
    entity.AddTaskHandler(TASK_REMEMBER_ENTERTAINER, NewHandler<CTaskArgs>(this, &C::HandleTaskRememberEntertainer));
    entity.AddTaskHandler(TASK_CHECK_FOR_FESTIVAL_ENTERTAINMENT,
                          NewHandler<CTaskArgs>(this, &C::HandleTaskCheckForFestivalEntertainment));
    entity.AddTaskHandler(TASK_CHECK_FOR_FESTIVAL_SPEECH, NewHandler<CTaskArgs>(this, &C::HandleTaskCheckForFestivalSpeech));
    entity.AddTaskHandler(TASK_GO_TO_SPECTATOR_POSITION, NewHandler<CTaskArgs>(this, &C::HandleTaskGoToSpectatorPosition));
    entity.AddTaskHandler(TASK_REGISTER_FOR_END_OF_PERFORMANCE_NOTIFICATION,
                          NewHandler<CTaskArgs>(this, &C::HandleTaskRegisterForEndOfPerformance));
    entity.AddTaskHandler(TASK_FIND_IDLE_CONVERSATION_PARTNER, NewHandler<CTaskArgs>(this, &C::HandleTaskFindConversationPartner));
    entity.AddTaskHandler(TASK_GO_TO_IDLE_CONVERSATION_POSITION, NewHandler<CTaskArgs>(this, &C::HandleTaskGoToConversationPosition));
    entity.AddTaskHandler(TASK_WAIT_FOR_IDLE_CONVERSATION_PARTNER_TO_ARRIVE, NewHandler<CTaskArgs>(this, &C::HandleTaskWaitForConversationPartner));
    entity.AddTaskHandler(TASK_IDLE_CONVERSATION_CLEANUP, NewHandler<CTaskArgs>(this, &C::HandleTaskConversationCleanup));
    // The two waiting tasks only switch the entity into these states; the state handlers then
    // decide when the wait ends.
    entity.SetStateHandler(kStateWaitForFestival, new TStateHandler<C>(this, &C::HandleStateWaitForFestival));
    entity.SetStateHandler(kStateWaitForPartner, new TStateHandler<C>(this, &C::HandleStateWaitForPartner));
}

// ---- lingering and going home ----------------------------------------------------

C2DVector CCivilUnitBehavior::GetLingerPosition(const CBuilding& building, float minDistance, float maxDistance,
                                                uint32_t attempts) {
    // Picks a random point in the half circle that opens from the idle position away along the
    // axis of the idle offset. If no attempt yields a usable point, or attempts is 0, the idle
    // position itself is returned, so the caller gets a target in either case.
    const C2DVector idle = const_cast<CBuilding&>(building).GetIdlePosition();
    // The idle offset reduced to an axis; on equal coordinates x wins.
    const C2DVector offset = building.GetIdlePos();
    C2DVector axis;
    // An offset of (120, -300) gives the axis (0, -1), and (200, 200) gives (1, 0). A zero offset
    // also falls into the second branch and gives (-1, 0), so the axis is a unit vector whatever
    // the offset.
    if (std::fabs(offset.Y) > std::fabs(offset.X)) {
        axis = C2DVector(0.0f, offset.Y > 0.0f ? 1.0f : -1.0f);
    } else {
        axis = C2DVector(offset.X > 0.0f ? 1.0f : -1.0f, 0.0f);
    }
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    C2DVector candidate;
    bool found = false;
    for (uint32_t attempt = 0; attempt < attempts && !found; ++attempt) {
        // Each attempt draws the angle first and the length second. Swapping the draws would turn
        // the same random sequence into different positions.
        const float angle = GetLogicRandom16(kIdleLingerCaller).RandomFloat(-90.0f, 90.0f) * kIdleDegrees;
        const float length = GetLogicRandom16(kIdleLingerCaller).RandomFloat(minDistance, maxDistance);
        // The axis comes from the building's own unrotated offset, so it is turned by the
        // building's orientation before the random angle of up to 90 degrees to either side is
        // added.
        const C2DVector direction = axis.GetRotated(building.Orientation).GetRotated(angle);
        candidate = idle + C2DVector(direction.X * length, direction.Y * length);
        // With no landscape the first candidate is accepted unchecked. The map bounds are tested
        // before the square is looked up, so a point off the map never reaches the blocked test.
        found = landscape == nullptr ||
                (landscape->IsInsideMap(candidate) &&
                 !landscape->IsSquareBlocked(IdleSquareOf(candidate.X), IdleSquareOf(candidate.Y)));
    }
    return found ? candidate : idle;
}

// The task names the attachment type under which the building is found, so the same handler serves
// different kinds of building. With no such building the settler gets no walk event.
void CCivilUnitBehavior::HandleTaskGoToLingerPosition(CTaskArgsAttachmentType& task) {
    CEntity* entity = GetEntity();
    const CBuilding* building = GetAttachedBuilding(static_cast<int32_t>(task.AttachmentType));
    if (entity == nullptr || building == nullptr) return;
    IdleWalkTo(*entity, GetLingerPosition(*building, GetMinLingerDistance(), GetMaxLingerDistance(), kIdleLingerAttempts));
}

void CCivilUnitBehavior::GoToIdlePosition() {
    CEntity* entity = GetEntity();
    CBuilding* home = GetWorkplace();
    if (entity == nullptr || home == nullptr) return;
    C2DVector target = home->GetIdlePosition();
    if (const ILandscapeForEntities* landscape = GetEntityServices().Landscape) {
        // Replaces the exact idle position with a free one near it, searched on behalf of this
        // settler. Without a landscape the settler heads for the idle position itself.
        target = landscape->FindFreePositionNear(target, entity->GetID(), 100.0f);
    }
    IdleWalkTo(*entity, target);
}

void CCivilUnitBehavior::HandleTaskGoToIdlePositionAtHome(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CBuilding* home = GetWorkplace();
    // A settler still standing with its kept partner is left alone, since sending it home would
    // pull the pair apart.
    if (entity == nullptr || home == nullptr || GetKeptConversationPartner() != nullptr) return;
    // Home: near the idle position and not on the building's side of it.
    const C2DVector idle = home->GetIdlePosition();
    const C2DVector fromIdle = entity->Position - idle;
    const C2DVector outward = idle - home->Position;
    const bool near = fromIdle.X * fromIdle.X + fromIdle.Y * fromIdle.Y < kIdleHomeRadiusSquared;
    // The sign of the dot product tells which side of the idle position the settler is on. With
    // the home at (0, 0) and the idle position at (300, 0), a settler at (400, 100) gives 30000
    // and stays. One at (200, 0) gives -30000 and walks, and one at (900, 0) walks because it is
    // 600 away.
    if (near && fromIdle.X * outward.X + fromIdle.Y * outward.Y >= 0.0f) return;
    GoToIdlePosition();
}

// ---- conversations ---------------------------------------------------------------

bool CCivilUnitBehavior::IsAvailableForConversation() const {
    CEntity* entity = GetEntity();
    if (entity == nullptr || GetWorkplace() == nullptr) return false;
    const int32_t idleType = GetIdleAttachmentType();
    // An idle attachment is enough wherever the settler stands. The position tests below are for a
    // settler without one, which counts as available while it stands at its conversation spot.
    if (idleType != 0 && entity->ObservesEntityOfType(idleType)) return true;
    const CMovingEntity* moving = entity->AsMovingEntity();
    if (moving == nullptr) return false;
    const float radiusSquared = kArrivalTolerance * kArrivalTolerance;
    const C2DVector offset = moving->Position - IdleConversationPosition;
    if (offset.X * offset.X + offset.Y * offset.Y > radiusSquared) return false;
    // With any movement flag set, the position alone decides. With none set, the movement target
    // must lie at the spot too, so a settler that is about to walk elsewhere isn't available.
    if (moving->MovingEntityFlags != 0) return true;
    const C2DVector target = moving->TargetPos - IdleConversationPosition;
    return target.X * target.X + target.Y * target.Y <= radiusSquared;
}

// Tests the candidate from this settler's side; whether this settler is itself available isn't
// asked.
bool CCivilUnitBehavior::IsConversationCandidate(CEntity& candidate) const {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return false;
    std::vector<int32_t> partners;
    CEntity::CollectAttachedIDs(candidate.ObservedEntities, ATTACHMENT_IDLE_CONVERSATION_PARTNER, partners);
    for (int32_t partner : partners) {
        // A candidate linked to this settler still passes, so an existing pair can talk again; a
        // link to anybody else rules it out.
        if (static_cast<uint32_t>(partner) != entity->GetID()) return false;
    }
    const int32_t type = entity->GetPlayerSectorType();
    const int32_t size = entity->GetBlockSize();
    // Sector type and block size must agree because the sectors below are looked up for both with
    // this settler's values. PlaceConversation relies on this too when it tests both spots with
    // one settler's data.
    if (candidate.GetPlayerSectorType() != type || candidate.PlayerID != entity->PlayerID ||
        candidate.GetBlockSize() != size) {
        return false;
    }
    const int32_t sector = entity->GetPlayerSector(type, size);
    if (sector == 0 || candidate.GetPlayerSector(type, size) != sector) return false;
    const CCivilUnitBehavior* civil = IdleCivilOf(&candidate);
    return civil != nullptr && civil->IsAvailableForConversation();
}

// Returns the last partner only if the pair could start talking again without moving: it is still
// a candidate, both have a spot, both stand on it, and the gap between them is right.
// HandleTaskFindConversationPartner then skips both the search and the placing.
CEntity* CCivilUnitBehavior::GetKeptConversationPartner() const {
    CEntity* entity = GetEntity();
    CEntity* partner = LastIdleConversationPartner != 0 ? GetEntityIfValid(LastIdleConversationPartner) : nullptr;
    if (entity == nullptr || partner == nullptr || partner->IsRemoved() || !IsConversationCandidate(*partner)) {
        return nullptr;
    }
    const CCivilUnitBehavior* other = IdleCivilOf(partner);
    // ClearConversation resets one side only, so this settler may still remember a partner whose
    // own spot is gone. Both spots are checked for that reason.
    if (other == nullptr || IsIdleZero(IdleConversationPosition) || IsIdleZero(other->IdleConversationPosition)) {
        return nullptr;
    }
    if (const ILandscapeForEntities* landscape = GetEntityServices().Landscape) {
        // The landscape may have changed since the spots were chosen, so both are tested again.
        for (const C2DVector& place : {IdleConversationPosition, other->IdleConversationPosition}) {
            if (landscape->IsSquareRepelling(IdleSquareOf(place.X), IdleSquareOf(place.Y))) return nullptr;
        }
    }
    if (!IsIdleAt(entity->Position, IdleConversationPosition) ||
        !IsIdleAt(partner->Position, other->IdleConversationPosition)) {
        return nullptr;
    }
    const float distance = (partner->Position - entity->Position).GetLength();
    return std::fabs(distance - kConversationDistance) < kIdlePairTolerance ? partner : nullptr;
}

// Forgets this settler's side only. The partner's memory and the attachments between the two are
// left as they are.
void CCivilUnitBehavior::ClearConversation() {
    IdleConversationPosition = C2DVector();
    LastIdleConversationPartner = 0;
}

// Looks for a middle square near the home and puts the two settlers on opposite sides of it.
// Nothing is stored in either behavior until all tests have passed, so a false result leaves both
// unchanged.
bool CCivilUnitBehavior::PlaceConversation(CBuilding& home, CEntity& partner) {
    CEntity* entity = GetEntity();
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    const COccupationGrid* grid = GetEntityServices().OccupationGrid;
    CCivilUnitBehavior* other = IdleCivilOf(&partner);
    if (entity == nullptr || landscape == nullptr || other == nullptr) return false;
    const int32_t type = entity->GetPlayerSectorType();
    const int32_t size = entity->GetBlockSize();
    const int32_t sector = entity->GetPlayerSector(type, size);

    // The centre: the idle position, or the nearest square of a player
    // sector within 500 when it lies in none.
    C2DVector centre = home.GetIdlePosition();
    int32_t centreSector =
        landscape->GetPlayerSectorAt(entity->PlayerID, type, IdleSquareOf(centre.X), IdleSquareOf(centre.Y), size);
    if (centreSector == 0) {
        CGridPosition cell;
        // The search moves the centre to the cell it finds, and the sector is read again there,
        // because the one found may still differ from the settler's.
        if (grid == nullptr || !grid->FindUnblockedCellWithPlayerSector(centre, 5, cell, static_cast<uint32_t>(entity->PlayerID),
                                                                        static_cast<uint32_t>(type), size)) {
            return false;
        }
        centre = IdleSquareCentre(cell.X, cell.Y);
        centreSector = landscape->GetPlayerSectorAt(entity->PlayerID, type, cell.X, cell.Y, size);
    }
    if (centreSector != sector) return false;

    // Half the distance in squares, rounded: 1; the search radius 6.
    const float squares = kConversationDistance * 0.01f;
    // With a distance of 100, squares is 1, lround(2.5) gives 3 and the integer division by 2
    // gives 1. The radius is then 3 * 1 + 3 = 6.
    const int32_t half = static_cast<int32_t>(std::lround(2.0f * squares + 0.5f)) / 2;
    const int32_t radius = 3 * half + 3;
    CIdleConversationSquares squaresTest(*landscape, *entity, sector);
    std::vector<std::pair<int32_t, int32_t>> keepAway;
    // These are the building's own places even when the centre was moved above. With the centre at
    // the idle position and a block size of 1, the clearance is 2, so rings 0 to 2 fail and the
    // first possible square is 3 away.
    for (const C2DVector& place : {home.GetEntrancePosition(), home.GetIdlePosition(), home.GetOutstockPosition()}) {
        keepAway.emplace_back(IdleSquareOf(place.X), IdleSquareOf(place.Y));
    }
    squaresTest.Limit(grid, IdleSquareOf(centre.X), IdleSquareOf(centre.Y), radius, half + 1, keepAway, size + 1);

    // The nearest qualifying square to the centre (the first in ring order
    // on equal distance).
    bool found = false;
    int32_t bestColumn = 0;
    int32_t bestRow = 0;
    int64_t bestDistance = 0;
    const int32_t cx = IdleSquareOf(centre.X);
    const int32_t cy = IdleSquareOf(centre.Y);
    // The search can't stop at the first hit, because rings are ordered by the larger axis and not
    // by true distance. A corner of ring 3 has the squared distance 18, while the middle of a side
    // of ring 4 has 16 and is nearer.
    for (int32_t ring = 0; ring <= radius; ++ring) {
        for (int32_t dy = -ring; dy <= ring; ++dy) {
            for (int32_t dx = -ring; dx <= ring; ++dx) {
                // Skips the inside of the ring, which earlier rings have already covered.
                if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
                const int64_t distance = static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy;
                // Comes before the square test so that squares that can't win cost no landscape or
                // grid lookups. The test for equality keeps the earlier of two equally near
                // squares.
                if (found && distance >= bestDistance) continue;
                if (!squaresTest.Test(cx + dx, cy + dy)) continue;
                found = true;
                bestColumn = cx + dx;
                bestRow = cy + dy;
                bestDistance = distance;
            }
        }
    }
    if (!found) return false;
    const C2DVector place = IdleSquareCentre(bestColumn, bestRow);
    // Half a turn is enough because the two stand on opposite sides, so the other half would give
    // the same lines with the places swapped.
    const float angle = GetLogicRandom16(kIdleConversationCaller).RandomFloat(0.0f, kIdlePi);
    const C2DVector offset = C2DVector(kConversationDistance * 0.5f, 0.0f).GetRotated(angle);
    // With a distance of 100, a middle square at (1200, 800) and an angle of 0, this settler gets
    // (1250, 800) and the partner (1150, 800).
    const C2DVector own = place + offset;
    const C2DVector theirs = place - offset;
    // The room around the pair was tested at the middle square, so the two end spots need only the
    // base test. A single angle is tried; if it fails, the placing fails.
    if (!squaresTest.IsStandable(IdleSquareOf(own.X), IdleSquareOf(own.Y)) ||
        !squaresTest.IsStandable(IdleSquareOf(theirs.X), IdleSquareOf(theirs.Y))) {
        return false;
    }
    // Spots and IDs are written on both sides together, since GetKeptConversationPartner needs the
    // spots of both and either settler may be the one that asks next.
    IdleConversationPosition = own;
    other->IdleConversationPosition = theirs;
    LastIdleConversationPartner = partner.GetID();
    other->LastIdleConversationPartner = entity->GetID();
    return true;
}

// Reuses the kept partner if there is one, otherwise searches the home's idle settlers for the
// nearest candidate and places the pair. When no pair comes about, this settler's conversation
// memory is cleared and its task list goes on unchanged.
void CCivilUnitBehavior::HandleTaskFindConversationPartner(CTaskArgsTaskListID& task) {
    CEntity* entity = GetEntity();
    CBuilding* home = GetWorkplace();
    if (entity == nullptr) return;
    if (task.TaskList == 0 || home == nullptr || GetOwnSector() == 0) {
        ClearConversation();
        return;
    }
    CEntity* partner = GetKeptConversationPartner();
    if (partner == nullptr) {
        const int32_t turn = static_cast<int32_t>(CBuilding::GetCurrentTurnOfLogic());
        // The sum is made in 64 bits so that it can't overflow. With an interval of 50 and a last
        // search on turn 100, turn 150 is still refused and turn 151 is allowed.
        if (static_cast<int64_t>(LastTurnSearchedForIdleConversationPartner) + kConversationSearchInterval >= turn) {
            ClearConversation();
            return;
        }
        // Stored before the search, so a search that finds nobody also has to wait out the
        // interval.
        LastTurnSearchedForIdleConversationPartner = turn;
        std::vector<int32_t> idle;
        CEntity::CollectAttachedIDs(home->ObserverEntities, ATTACHMENT_IDLE_SPOUSE, idle);
        CEntity::CollectAttachedIDs(home->ObserverEntities, ATTACHMENT_IDLE_WORKER, idle);
        float best = 0.0f;
        for (int32_t id : idle) {
            CEntity* candidate = GetEntityIfValid(static_cast<uint32_t>(id));
            // The settler may itself be among the home's idle observers, so it has to be left out
            // here.
            if (candidate == nullptr || candidate == entity || candidate->IsRemoved() || !IsConversationCandidate(*candidate)) {
                continue;
            }
            const C2DVector offset = candidate->Position - entity->Position;
            const float distance = offset.X * offset.X + offset.Y * offset.Y;
            // Squared distances are enough for finding the nearest, and on equal distance the
            // earlier candidate is kept.
            if (partner == nullptr || distance < best) {
                partner = candidate;
                best = distance;
            }
        }
        if (partner == nullptr || !PlaceConversation(*home, *partner)) {
            ClearConversation();
            return;
        }
    }

    // Pair the two and start the conversation on both.
    const uint32_t partnerId = partner->GetID();
    DetachAllOfType(*entity, ATTACHMENT_IDLE_CONVERSATION_PARTNER);
    if ((partner = GetEntityIfValid(partnerId)) == nullptr || (entity = GetEntity()) == nullptr) return;
    DetachAllOfType(*partner, ATTACHMENT_IDLE_CONVERSATION_PARTNER);
    // Each settler is attached to the other, because HasConversationPartnerArrived and the cleanup
    // look only at the links of the settler they run for.
    partner->AttachEntity(ATTACHMENT_IDLE_CONVERSATION_PARTNER, entity->GetID(), 0,
                          static_cast<int32_t>(kIdleEventBackToFramework));
    entity->AttachEntity(ATTACHMENT_IDLE_CONVERSATION_PARTNER, partnerId, 0,
                         static_cast<int32_t>(kIdleEventBackToFramework));
    entity->SetTaskList(task.TaskList, true, false);
    if ((partner = GetEntityIfValid(partnerId)) == nullptr) return;
    CCivilUnitBehavior* other = IdleCivilOf(partner);
    if (other == nullptr) return;
    // Setting a new list may run the cleanup of the partner's old one, which would cut the link
    // just made. The flag turns HandleTaskConversationCleanup into a no-op for the length of this
    // one call.
    other->SkipConversationCleanup = true;
    partner->SetTaskList(task.TaskList, true, false);
    other->SkipConversationCleanup = false;
}

void CCivilUnitBehavior::HandleTaskGoToConversationPosition(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    // With no spot set, or when already on it, no walk event is sent.
    if (entity == nullptr || IsIdleZero(IdleConversationPosition) || IsIdleAt(entity->Position, IdleConversationPosition)) {
        return;
    }
    IdleWalkTo(*entity, IdleConversationPosition);
}

// True means that waiting is over, not that the partner is there: when the partner has gone, the
// settler is sent back to the framework and the result is true as well. The partner is measured
// against its own spot; this settler's position plays no part.
bool CCivilUnitBehavior::HasConversationPartnerArrived() {
    CEntity* entity = GetEntity();
    const uint32_t partnerId = entity != nullptr ? entity->GetAttachedEntityOfType(ATTACHMENT_IDLE_CONVERSATION_PARTNER) : 0;
    CEntity* partner = partnerId != 0 ? GetEntityIfValid(partnerId) : nullptr;
    const CCivilUnitBehavior* other = IdleCivilOf(partner);
    if (other == nullptr) {
        ReturnToFramework();
        return true;
    }
    return IsIdleAt(partner->Position, other->IdleConversationPosition);
}

void CCivilUnitBehavior::HandleTaskWaitForConversationPartner(CTaskArgs& /*task*/) {
    // Asked before the state is set, so a settler whose partner is already in place never enters
    // the waiting state.
    if (HasConversationPartnerArrived()) return;
    if (CEntity* entity = GetEntity()) entity->SetCurrentTaskState(kStateWaitForPartner);
}

int32_t CCivilUnitBehavior::HandleStateWaitForPartner(int32_t /*budget*/) {
    return HasConversationPartnerArrived() ? kIdleLeave : kIdleStay;
}

void CCivilUnitBehavior::HandleTaskConversationCleanup(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    // Only this settler's own links are removed. The remembered partner and the spot stay, which
    // is what lets GetKeptConversationPartner resume the pair later.
    if (entity != nullptr && !SkipConversationCleanup) DetachAllOfType(*entity, ATTACHMENT_IDLE_CONVERSATION_PARTNER);
}

// ---- festivals --------------------------------------------------------------------

CMarketplace* CCivilUnitBehavior::GetPlayerMarketplace() const {
    const CEntity* entity = GetEntity();
    const CEntityManager* manager = GetEntityManager();
    if (entity == nullptr || manager == nullptr) return nullptr;
    // An ID that is invalid or belongs to something other than a marketplace yields null through
    // the cast, so callers need only one test.
    return dynamic_cast<CMarketplace*>(GetEntityIfValid(manager->GetMarketplaceID(entity->PlayerID)));
}

// Null also means that no festival is active, so callers use this one result for both questions.
CMarketplace* CCivilUnitBehavior::GetFestivalMarketplace() const {
    CMarketplace* marketplace = GetPlayerMarketplace();
    return marketplace != nullptr && marketplace->IsFestivalActive() ? marketplace : nullptr;
}

bool CCivilUnitBehavior::CanGoToFestival() const {
    const CEntity* entity = GetEntity();
    const CMarketplace* marketplace = GetFestivalMarketplace();
    if (entity == nullptr || marketplace == nullptr || marketplace->PlayerID != entity->PlayerID) return false;
    const int32_t type = entity->GetPlayerSectorType();
    const int32_t size = entity->GetBlockSize();
    // Both sectors are looked up with the settler's sector type and block size, so the comparison
    // reflects where this settler can move and not the marketplace's own values.
    return marketplace->GetPlayerSector(type, size) == entity->GetPlayerSector(type, size);
}

void CCivilUnitBehavior::GoToFestival() {
    CEntity* entity = GetEntity();
    CMarketplace* marketplace = GetFestivalMarketplace();
    if (entity == nullptr || marketplace == nullptr) return;
    C2DVector target = entity->Position;
    // A settler that already stands on a valid festival position keeps it as its target; only
    // others get a random one.
    if (!marketplace->IsValidFestivalPosition(target)) target = marketplace->GetRandomFestivalPosition();
    if ((entity = GetEntity()) != nullptr) IdleWalkTo(*entity, target);
}

// Undoes what ties the settler to the festival: what it watches, its registrations at the
// marketplace and its company.
void CCivilUnitBehavior::LeaveFestival() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    DetachAllOfType(*entity, ATTACHMENT_ENTERTAINMENT_AT_FESTIVAL);
    DetachAllOfType(*entity, ATTACHMENT_SPEECH_AT_FESTIVAL);
    // Uses the marketplace whether or not a festival is active, so the settler can also be signed
    // off after the festival has ended.
    if (CMarketplace* marketplace = GetPlayerMarketplace()) {
        marketplace->UnregisterForFestivalEnd(entity->GetID());
        marketplace->LeaveFestival(entity->GetID());
    }
    // The company goes back to its own life.
    const uint32_t companyId = entity->GetAttachedEntityOfType(ATTACHMENT_COMPANY_AT_FESTIVAL);
    if (companyId == 0) return;
    // Both links are cut before the company gets its event. If the company leaves the festival in
    // response, it finds no link back to this settler, so the two don't keep sending each other
    // away.
    entity->DetachEntity(ATTACHMENT_COMPANY_AT_FESTIVAL, companyId, false);
    CEntity* company = GetEntityIfValid(companyId);
    if (company == nullptr || (entity = GetEntity()) == nullptr) return;
    if (company->ObservesEntity(ATTACHMENT_COMPANY_AT_FESTIVAL, entity->GetID())) {
        company->DetachEntity(ATTACHMENT_COMPANY_AT_FESTIVAL, entity->GetID(), false);
    }
    Tw::CEvent back(kIdleEventBackToFramework);
    company->HandleEvent(back);
}

void CCivilUnitBehavior::HandleTaskGoToFestivalIfInProgress(CTaskArgsTaskListID& task) {
    CEntity* entity = GetEntity();
    if (entity == nullptr || task.TaskList == 0 || !CanGoToFestival()) return;
    // The settler is entered at the marketplace before its task list changes, and the entity is
    // fetched again afterwards because the marketplace call comes in between.
    if (CMarketplace* marketplace = GetFestivalMarketplace()) marketplace->AttendFestival(entity->GetID());
    if ((entity = GetEntity()) != nullptr) entity->SetTaskList(task.TaskList, true, false);
}

void CCivilUnitBehavior::HandleTaskWaitAtEntertainmentCleanup(CTaskArgs& /*task*/) {
    if (CEntity* entity = GetEntity()) DetachAllOfType(*entity, ATTACHMENT_ENTERTAINMENT_AT_FESTIVAL);
}

void CCivilUnitBehavior::HandleTaskWaitForFestival(CTaskArgs& /*task*/) {
    if (CEntity* entity = GetEntity()) entity->SetCurrentTaskState(kStateWaitForFestival);
}

int32_t CCivilUnitBehavior::HandleStateWaitForFestival(int32_t /*budget*/) {
    // The settler waits while the festival is active and leaves on the first poll after it has
    // ended or the marketplace is gone.
    return GetFestivalMarketplace() != nullptr ? kIdleStay : kIdleLeave;
}

void CCivilUnitBehavior::HandleTaskGoToFestival(CTaskArgs& /*task*/) { GoToFestival(); }

void CCivilUnitBehavior::HandleTaskStartDancing(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // From here on CIsDancing accepts this settler, so spectators can choose it until
    // HandleTaskStopDancing clears the flag. The flag is set before the event is posted.
    IsDancing = true;
    CNetEventEntityID started(kNetEventStartedDancing, entity->PlayerID, static_cast<int32_t>(entity->GetID()));
    PostNetEvent(started);
}

void CCivilUnitBehavior::HandleTaskStopDancing(CTaskArgs& /*task*/) { IsDancing = false; }

void CCivilUnitBehavior::HandleTaskRegisterForEndOfFestival(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CMarketplace* marketplace = GetPlayerMarketplace();
    // The marketplace links the settler once, with the festival's end event.
    if (entity != nullptr && marketplace != nullptr && marketplace->HostingFestival) {
        marketplace->RegisterForFestivalEnd(entity->GetID());
    }
}

// Switches to the given task list only when the marketplace reports that the festival is almost
// over; otherwise the current list simply continues, so the task can be repeated in a loop.
void CCivilUnitBehavior::HandleTaskCheckIfFestivalIsAlmostOver(CTaskArgsTaskListID& task) {
    CEntity* entity = GetEntity();
    const CMarketplace* marketplace = GetPlayerMarketplace();
    if (entity == nullptr || task.TaskList == 0 || marketplace == nullptr || !marketplace->IsFestivalAlmostOver()) return;
    entity->SetTaskList(task.TaskList, true, false);
}

// Copies the link to the provider into a second attachment of its own type.
// HandleTaskRegisterForEndOfPerformance reads that one, so this task must run first, and the
// settler still knows the entertainer if the provider link is cut in between.
void CCivilUnitBehavior::HandleTaskRememberEntertainer(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    const uint32_t entertainer = entity != nullptr ? entity->GetAttachedEntityOfType(ATTACHMENT_SETTLER_PROVIDER) : 0;
    if (entertainer == 0) return;
    entity->AttachEntity(ATTACHMENT_NOTIFY_ON_PERFORMANCE_END, entertainer, 0,
                         static_cast<int32_t>(kIdleEventPerformanceEnded));
}

void CCivilUnitBehavior::HandleTaskRegisterForEndOfPerformance(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    const uint32_t id = entity != nullptr ? entity->GetAttachedEntityOfType(ATTACHMENT_NOTIFY_ON_PERFORMANCE_END) : 0;
    CEntity* cart = id != 0 ? GetEntityIfValid(id) : nullptr;
    auto* entertainer = cart != nullptr ? cart->GetBehavior<CEntertainerBehavior>() : nullptr;
    // The entity can be used without a test here: without it the ID is 0 and no entertainer would
    // have been found. A false result means the registration stands and the settler goes on
    // waiting.
    if (entertainer == nullptr || !entertainer->RegisterForPerformanceEnd(*entity)) return;
    // Over already: nobody will tell the settler any more, so it goes back
    // to its own life now instead of waiting for good.
    entity->DetachEntity(ATTACHMENT_NOTIFY_ON_PERFORMANCE_END, id, false);
    // The settler sends itself the same event number that was stored with the link, so the end is
    // handled alike whether it comes now or later.
    Tw::CEvent ended(kIdleEventPerformanceEnded);
    entity->HandleEvent(ended);
}

}  // namespace EGL
