// The building's positions around its footprint, its approach positions and
// how it blocks and clears the ground it stands on.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/ConstructionSite.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "Pathfinding/Grid/CellTests.h"

namespace EGL {

using BuildingSupport::LookupEntity;
using BuildingSupport::SquareOf;

namespace {

// World units along one side of a landscape square; square numbers become world positions by
// multiplying with it, so column 12 begins at 1200.
constexpr float kSquare = 100.0f;
// Reach of the search that moves a leave, idle or out-stock position off a blocked square: 2500
// units, or 25 squares.
constexpr float kUnblockedSearchDistance = 2500.0f;
constexpr float kEdgeSearchDistance = 500.0f;
// Margin added on each side of an area when entities are collected, so that one standing just
// outside the rectangle still counts.
constexpr float kAreaSlack = 150.0f;
// Upper limit for the search radius in CollectEntitiesInAreas, whatever size the type's areas
// have.
constexpr float kMaxAreaSearch = 6399.0f;
// Size of the buffer and of the request in one area search; entities beyond this number are not
// reported for that area.
constexpr uint32_t kMaxCollected = 4096;
// A builder keeps this far from where an attacker is heading.
constexpr float kAttackerClearance = 75.0f;
constexpr int32_t kMaxOutlineSteps = 4096;
// Beyond this no square number fits.
constexpr float kFarOff = 1.0e9f;
constexpr uint32_t kWallCategory = 10;
const char* const kRandomEdgeCaller = "C2DVector EGL::CBuilding::GetRandomPositionAtEdge(bool)";

// The zero vector stands for "not set" in the type's positions and in the cached ones, and for
// "nothing found" in the approach search. The comparison is exact, so a tiny offset counts as set.
bool IsZero(const C2DVector& v) { return v.X == 0.0f && v.Y == 0.0f; }

// May be null, so callers test the result before using it.
ILandscapeForEntities* Landscape() { return GetEntityServices().Landscape; }

// Encloses the areas in one box. The two corners of a rectangle may come in either order, hence
// the component-wise minimum and maximum. Without areas the extreme start values would remain, so
// both corners are set to zero instead.
void Bounds(const std::vector<CBlockingRect>& areas, C2DVector& lower, C2DVector& upper) {
    lower = C2DVector(FLT_MAX, FLT_MAX);
    upper = C2DVector(-FLT_MAX, -FLT_MAX);
    for (const CBlockingRect& rect : areas) {
        lower = C2DVector::ComponentMin(lower, C2DVector::ComponentMin(rect.Blocked1, rect.Blocked2));
        upper = C2DVector::ComponentMax(upper, C2DVector::ComponentMax(rect.Blocked1, rect.Blocked2));
    }
    if (areas.empty()) lower = upper = C2DVector();
}

}  // namespace

// Rotates first and then moves, because the offset is given in the building's unrotated frame.
// ToRelative undoes the two steps in reverse order.
C2DVector CBuilding::ToWorld(const C2DVector& relative) const { return Position + relative.GetRotated(Orientation); }

C2DVector CBuilding::ToRelative(const C2DVector& world) const { return (world - Position).GetRotated(-Orientation); }

// Without a landscape a position counts as blocked, so callers go on to their fallback, which must
// test for the landscape again.
bool CBuilding::IsBlockedAt(const C2DVector& world) const {
    ILandscapeForEntities* landscape = Landscape();
    return landscape == nullptr || landscape->IsSquareBlocked(SquareOf(world.X), SquareOf(world.Y));
}

// The out-stock and idle positions are cached in world coordinates and would point to the old
// place after a move or a turn; zero makes CachedPosition compute them again. LeavePosition is
// relative, so zero there means the building's own position until GetLeavePos finds that square
// blocked.
void CBuilding::ResetCachedPositions() {
    LeavePosition = C2DVector();
    OutstockPosition = C2DVector();
    IdlePosition = C2DVector();
}

// ---- placement ---------------------------------------------------------------------------------

void CBuilding::SetPosition(const C2DVector& position) {
    // Without type properties the building is not moved at all.
    if (GetTypeProps() == nullptr) return;
    IsTriggeringUpdateOfBlocking = true;
    // The blocking is lifted before the move because the landscape calls use the current Position
    // and Orientation; after the move they would address the new ground and leave the old squares
    // blocked.
    RemoveBuildingBlocking();
    CEntity::SetPosition(position);
    ApplyBuildingBlocking(false);
    IsTriggeringUpdateOfBlocking = false;
    ResetCachedPositions();
}

// Follows the same order as SetPosition: lift at the old angle, turn, block at the new angle, then
// drop the cached positions.
void CBuilding::SetOrientation(float radians) {
    IsTriggeringUpdateOfBlocking = true;
    RemoveBuildingBlocking();
    CEntity::SetOrientation(radians);
    ApplyBuildingBlocking(false);
    IsTriggeringUpdateOfBlocking = false;
    ResetCachedPositions();
}

// Adds the two conditions to the base behaviour: updates must be enabled and the construction must
// have started.
void CBuilding::ApplyBlocking() {
    if (EnableBlockingUpdates && ConstructionStarted) CEntity::ApplyBlocking();
}

void CBuilding::RemoveBlocking() {
    // An unbuilt building never blocked: lifting would free squares that
    // others block.
    if (!EnableBlockingUpdates || !ConstructionStarted) return;
    // The height lock is released with the blocking; RestoreBlocking and PlaceOnGround are ways to
    // set it again.
    SetHeightLockUnderBuildBlocking(false);
    CEntity::RemoveBlocking();
}

// Acts only for types that lock heights. It uses the current Position and Orientation, so an
// unlock must come before the building moves or turns.
void CBuilding::SetHeightLockUnderBuildBlocking(bool locked) {
    const CEntityProps* props = GetTypeProps();
    ILandscapeForEntities* landscape = Landscape();
    if (props == nullptr || !props->IsHeightLocking || landscape == nullptr) return;
    if (locked) {
        landscape->LockHeightInAreas(EntityType, Position, Orientation);
    } else {
        landscape->UnlockHeightInAreas(EntityType, Position, Orientation);
    }
}

void CBuilding::RestoreBlocking() {
    // SetPosition, SetOrientation and SetBlockingAside raise this flag while they change the
    // blocking themselves. A restore in that span would put back what they are lifting, so the
    // building's own part is skipped; the site below is still informed.
    if (!IsTriggeringUpdateOfBlocking) {
        CEntity::ApplyBlocking();
        ApplyBuildingBlocking(false);
        // RemoveBlocking lifted the lock under the whole build-blocking
        // area; the blocking areas alone would lock only their part of it.
        if (EnableBlockingUpdates && ConstructionStarted) SetHeightLockUnderBuildBlocking(true);
    }
    // The construction site over the building restores its own blocking.  A
    // site has no site of its own; links that loop back are not followed.
    static bool forwarding = false;
    // The guard is static and so shared by all buildings: while one call forwards to its site, a
    // nested call restores its own blocking but does not forward again. That ends a loop of links
    // after one step.
    CEntity* site = GetConstructionSite();
    if (site == nullptr || site == this || forwarding) return;
    forwarding = true;
    site->RestoreBlocking();
    forwarding = false;
}

void CBuilding::LiftBlocking() {
    const CBuildingProps* props = GetBuildingProps();
    // A building that stands on a base keeps its blocking here; for such a type only the flag
    // below changes.
    if (props == nullptr || props->BuildOns.empty()) {
        RemoveBuildingBlocking();
        CEntity::RemoveBlocking();
    }
    // Cleared last, because RemoveBuildingBlocking reads it and leaves the ground alone when the
    // blocking is already off.
    EntityFlags &= ~kFlagBlockingRemoved;
}

// Passes the check on to the settlers linked as inside the building or about to leave it. Links
// whose entity no longer exists are skipped.
void CBuilding::CheckBlockedSquare() {
    for (const int32_t type : {ATTACHMENT_SETTLER_ENTERED_BUILDING, ATTACHMENT_SETTLER_BUILDING_TO_LEAVE}) {
        for (const uint32_t settlerId : SettlersLinked(type)) {
            if (CEntity* settler = LookupEntity(settlerId)) settler->CheckBlockedSquare();
        }
    }
}

void CBuilding::ApplyBuildingBlocking(bool pushEntities) {
    // An unbuilt building keeps off the ground until its construction starts.
    if (!EnableBlockingUpdates || !ConstructionStarted || (EntityFlags & kFlagBlockingRemoved) != 0) return;
    // Two sets of squares are marked: the type's own area, and the wider purpose of keeping other
    // buildings off through the build-blocking areas. RemoveBuildingBlocking lifts the same two,
    // so a change here needs its counterpart there.
    if (ILandscapeForEntities* landscape = Landscape()) {
        landscape->BlockEntityTypeArea(EntityType, Position, Orientation);
        landscape->BlockBuildBlockingAreas(EntityType, Position, Orientation);
    }
    // Runs after the squares are marked, and also when there is no landscape, since it works on
    // the entity manager alone.
    if (pushEntities) PushEntitiesOutOfFootprint();
}

void CBuilding::RemoveBuildingBlocking() {
    if (!EnableBlockingUpdates) return;
    // Nothing to lift while the building never blocked.
    if (!ConstructionStarted || (EntityFlags & kFlagBlockingRemoved) != 0) return;
    ILandscapeForEntities* landscape = Landscape();
    if (landscape == nullptr) return;
    // Must see the same Position and Orientation that the blocking was applied with, and not run
    // twice for one application; the flag test above prevents the second.
    landscape->UnblockEntityTypeArea(EntityType, Position, Orientation);
    landscape->UnblockBuildBlockingAreas(EntityType, Position, Orientation);
    SetHeightLockUnderBuildBlocking(false);
}

void CBuilding::SetBlockingAside(bool aside) {
    if (!EnableBlockingUpdates || !ConstructionStarted) return;
    if (aside) {
        // Neighbours put their blocking back while this one lifts its own.
        IsTriggeringUpdateOfBlocking = true;
        RemoveBuildingBlocking();
        RemoveBlocking();
        IsTriggeringUpdateOfBlocking = false;
    } else if ((EntityFlags & kFlagBlockingRemoved) != 0) {
        // The flag has to go first: ApplyBuildingBlocking, which RestoreBlocking calls, returns at
        // once while it is set. When the flag is not set the blocking is still in place and
        // nothing is restored.
        EntityFlags &= ~kFlagBlockingRemoved;
        RestoreBlocking();
    }
}

void CBuilding::FlattenGround() {
    const CBuildingProps* props = GetBuildingProps();
    // A type that does not flatten, or has no build-blocking areas, leaves here and so gets no
    // height lock from this method either.
    if (props == nullptr || !props->FlattenOnBuild || props->BuildBlockingAreas.empty()) return;
    ILandscapeForEntities* landscape = Landscape();
    if (landscape == nullptr) return;
    // Flag 0x100000 (bit 20) forces the platform; bits 28 to 31 ride along.
    // Where the logic keeps the ground as it is (a loaded map's buildings
    // stand on the ground they were levelled on), the ground is only locked.
    const ILogicForEntities* logic = GetEntityServices().Logic;
    // Without a logic service terrain changes count as allowed. The shift brings bit 20 down to
    // bit 0 and bits 28 to 31 down to bits 8 to 11, the ones 0xF01 lets through: 0x100000 becomes
    // 0x1 and 0x10000000 becomes 0x100.
    if (logic == nullptr || logic->AreTerrainChangesAllowed()) {
        landscape->FlattenGround(EntityType, Position, Orientation, (EntityFlags >> 20) & 0xF01u);
    }
    // Locked after the levelling, so that the lock holds the new heights.
    SetHeightLockUnderBuildBlocking(true);
}

// The ground is levelled before it is blocked, and the removed flag is cleared in between because
// ApplyBuildingBlocking does nothing while it is set.
void CBuilding::PlaceOnGround(bool pushEntities) {
    FlattenGround();
    EntityFlags &= ~kFlagBlockingRemoved;
    ApplyBuildingBlocking(pushEntities);
}

void CBuilding::AttachToBuildingBase(bool clearGround) {
    // A building that already has a base returns here, so clearGround has no effect for it.
    if (ObservedEntities.Count(ATTACHMENT_BUILDING_BASE) != 0) return;
    const CBuildingProps* props = GetBuildingProps();
    CEntityManager* manager = GetEntityManager();
    if (props == nullptr || manager == nullptr) return;
    for (const uint32_t baseType : props->BuildOns) {
        uint32_t id = 0;
        // The area search takes a squared radius, so 1.0 means within one unit of the building's
        // position. One hit is requested per type; if that hit is this building itself, the next
        // type is tried.
        if (manager->GetEntitiesInArea(&id, Position, 1.0f, baseType, 1, nullptr, false) == 0 || id == GetID()) {
            continue;
        }
        AttachEntity(ATTACHMENT_BUILDING_BASE, id, 0, 0);
        // A hidden base stays an entity but leaves the region lists; ReleaseBuildingBase puts it
        // back under the same HideBase condition.
        if (props->HideBase) {
            if (CEntity* base = LookupEntity(id)) base->RemoveFromRegionLists();
        }
        // One base is enough, so the order of BuildOns decides which type wins when several are
        // present.
        break;
    }
    if (!clearGround) return;
    // Bits 1 to 3 are handled first, then bits 4 to 6. The second collection runs after the first
    // group has moved, so it works with the positions of that moment.
    for (const uint32_t mask : {14u, 112u}) {
        std::vector<uint32_t> ids;
        CollectEntitiesInAreas(GetBlockingAreas(), mask, ids);
        for (const uint32_t id : ids) {
            CEntity* entity = LookupEntity(id);
            ILandscapeForEntities* landscape = Landscape();
            C2DVector free;
            // An entity for which no free position is found stays where it is.
            if (entity != nullptr && landscape != nullptr &&
                landscape->FindNearestFreePosition(entity->GetPosition(), 0, 0, 1, landscape->GetMapWidth(), free)) {
                entity->SetPosition(free);
            }
        }
    }
}

void CBuilding::ReleaseBuildingBase() {
    // Zero means that no base is attached; the event below is handled in that case too.
    const uint32_t baseId = ObservedEntities.GetLast(ATTACHMENT_BUILDING_BASE);
    if (baseId != 0) {
        DetachEntity(ATTACHMENT_BUILDING_BASE, baseId, false);
        const CBuildingProps* props = GetBuildingProps();
        CEntity* base = LookupEntity(baseId);
        if (props != nullptr && props->HideBase && base != nullptr) base->AddToRegionLists();
    }
    Tw::CEvent released(EVENT_BUILDING_BASE_RELEASED);
    HandleEvent(released);
}

// Adds to the caller's list without repeating an id already in it. An entity near both the
// blocking and the build-blocking areas is therefore listed once.
void CBuilding::CollectEntitiesOnGround(uint32_t accessMask, std::vector<uint32_t>& ids) const {
    std::vector<uint32_t> found;
    CollectEntitiesInAreas(GetBlockingAreas(), accessMask, found);
    if (const CBuildingProps* props = GetBuildingProps()) {
        CollectEntitiesInAreas(props->BuildBlockingAreas, accessMask, found);
    }
    for (const uint32_t id : found) {
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
}

void CBuilding::CollectEntitiesInAreas(const std::vector<CBlockingRect>& areas, uint32_t accessMask,
                                       std::vector<uint32_t>& ids) const {
    CEntityManager* manager = GetEntityManager();
    if (manager == nullptr) return;
    // The length of the diagonal slack, about 212 units, so that the circle below also reaches the
    // corners of the widened rectangle.
    const float slack = C2DVector(kAreaSlack, kAreaSlack).GetLength();
    std::vector<uint32_t> found(kMaxCollected);
    for (const CBlockingRect& area : areas) {
        const C2DVector lower = C2DVector::ComponentMin(area.Blocked1, area.Blocked2);
        const C2DVector upper = C2DVector::ComponentMax(area.Blocked1, area.Blocked2);
        const C2DVector centre = (lower + upper) * 0.5f;
        // A circle round the rectangle gives a coarse selection. For corners (-200, -150) and
        // (200, 150) the half diagonal is 250, so the radius is 250 + 500 + 212, about 962.
        const float radius = std::clamp((upper - centre).GetLength() + kEdgeSearchDistance + slack, 0.0f, kMaxAreaSearch);
        const uint32_t count = manager->GetEntitiesInArea(found.data(), ToWorld(centre), radius * radius, 0,
                                                          kMaxCollected, nullptr, false);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t id = found[i];
            CEntity* entity = LookupEntity(id);
            // The building itself is left out, and an entity needs just one of the mask's bits to
            // match.
            if (entity == nullptr || id == GetID() || (entity->GetAccessCategoryMask() & accessMask) == 0) continue;
            // The exact test is made in the building's frame, where the areas are aligned with the
            // axes whatever the orientation. With a lower X of -200, an entity is accepted from
            // -350 on.
            const C2DVector local = ToRelative(entity->GetPosition());
            if (local.X < lower.X - kAreaSlack || local.X > upper.X + kAreaSlack || local.Y < lower.Y - kAreaSlack ||
                local.Y > upper.Y + kAreaSlack) {
                continue;
            }
            // Neighbouring areas overlap once widened, and the list may already hold entries from
            // the caller, so ids are compared before adding.
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        }
    }
}

// Deletes entities on the build-blocking areas rather than moving them. Ids are gathered first and
// the deletions follow in a loop of their own, so the lists are complete before entities
// disappear.
void CBuilding::PushEntitiesOutOfFootprint() {
    const CBuildingProps* props = GetBuildingProps();
    if (props == nullptr) return;
    std::vector<uint32_t> candidates;
    CollectEntitiesInAreas(props->BuildBlockingAreas, kFootprintAccessMask, candidates);
    std::vector<uint32_t> marked;
    for (const uint32_t id : candidates) {
        const CEntity* entity = LookupEntity(id);
        const CEntityProps* type = entity != nullptr ? entity->GetTypeProps() : nullptr;
        if (type == nullptr || !type->DeleteWhenBuiltOn) continue;
        // An entity type counts as not blocking only if it has neither areas nor single blocked
        // points.
        const bool noBlocking = type->GetBlockingAreas().empty() && type->NumBlockedPoints == 0;
        // A type that does block goes only when its blocking is removable and this building's type
        // may remove entities.
        if (noBlocking || (type->RemovableBlocking && props->MayRemoveEntities)) marked.push_back(id);
    }
    // The second pass uses another mask, 14 plus 128, and does not ask for DeleteWhenBuiltOn:
    // removable blocking is enough. Ids marked by the first pass are not added again.
    if (props->MayRemoveEntities) {
        std::vector<uint32_t> more;
        CollectEntitiesInAreas(props->BuildBlockingAreas, 14u | 128u, more);
        for (const uint32_t id : more) {
            const CEntity* entity = LookupEntity(id);
            const CEntityProps* type = entity != nullptr ? entity->GetTypeProps() : nullptr;
            if (type != nullptr && type->RemovableBlocking &&
                std::find(marked.begin(), marked.end(), id) == marked.end()) {
                marked.push_back(id);
            }
        }
    }
    for (const uint32_t id : marked) {
        // Looked up again for each id, because an earlier deletion may have taken this entity
        // along.
        CEntity* entity = LookupEntity(id);
        if (entity == nullptr) continue;
        Tw::CEvent removed(EVENT_REMOVED_BY_BUILDING);
        entity->HandleEvent(removed);
        // The event handler may already have deleted the entity, so the pointer from before must
        // not be used without a new lookup.
        if (LookupEntity(id) != nullptr) entity->Delete(false);
    }
}

// Works in two phases round ApplyBlocking. Entities on squares blocked beforehand are deleted; the
// others are remembered and, once the building blocks its squares, those now standing on a blocked
// one are moved to a free position.
void CBuilding::ClearFootprintAfterPlacement() {
    SetHeightLockUnderBuildBlocking(true);
    std::vector<uint32_t> ids;
    CollectEntitiesInAreas(GetBlockingAreas(), 126u, ids);
    std::vector<uint32_t> kept;
    for (const uint32_t id : ids) {
        CEntity* entity = LookupEntity(id);
        // Entities with a slot weapon or with settlers inside are neither deleted nor moved here.
        if (entity == nullptr || entity->ObservesEntityOfType(ATTACHMENT_SLOT_WEAPON) ||
            entity->ObservesEntityOfType(ATTACHMENT_SETTLER_ENTERED_BUILDING)) {
            continue;
        }
        if (entity->IsOnBlockedSquare()) {
            entity->Delete(false);
        } else {
            kept.push_back(id);
        }
    }
    // Must stay between the two loops: earlier, the first loop would take squares blocked by this
    // building as a reason to delete; later, the second would find no newly blocked squares.
    ApplyBlocking();
    ILandscapeForEntities* landscape = Landscape();
    for (const uint32_t id : kept) {
        CEntity* entity = LookupEntity(id);
        C2DVector free;
        if (entity != nullptr && landscape != nullptr && entity->IsOnBlockedSquare() &&
            landscape->FindNearestFreePosition(entity->GetPosition(), 0, 0, 1, landscape->GetMapWidth(), free)) {
            entity->SetPosition(free);
        }
    }
}

// ---- sectors ------------------------------------------------------------------------------------

int32_t CBuilding::GetSectorForSize(int32_t unitSize) const {
    // The sector is taken where a unit of this size would arrive, not at the building's centre,
    // whose squares the building itself may block. Zero is returned without a landscape.
    ILandscapeForEntities* landscape = Landscape();
    return landscape != nullptr ? landscape->GetSectorAtPositionForSize(GetApproachPositionForSize(unitSize), unitSize)
                                : 0;
}

// Gives the same result as GetSectorForSize(1), since the approach position for size 1 is the
// entrance.
int32_t CBuilding::GetSector() const {
    ILandscapeForEntities* landscape = Landscape();
    return landscape != nullptr ? landscape->GetSectorAtPositionForSize(GetEntrancePosition(), 1) : 0;
}

int32_t CBuilding::GetPlayerSectorFor(int32_t player, int32_t sectorType, int32_t unitSize) const {
    ILandscapeForEntities* landscape = Landscape();
    if (landscape == nullptr) return 0;
    // The approach is searched with the same player, sector type and size as the lookup, so the
    // answer belongs to a place such a unit can stand on.
    const C2DVector approach = GetApproachPositionForPlayer(player, sectorType, unitSize);
    return landscape->GetPlayerSectorAt(player, sectorType, SquareOf(approach.X), SquareOf(approach.Y), unitSize);
}

// ---- approach ----------------------------------------------------------------------------------

C2DVector CBuilding::GetApproachPositionForPlayer(int32_t player, int32_t playerSectorType, int32_t unitSize) const {
    return ApproachPositionAt(ToWorld(GetApproachPos()), player, playerSectorType, unitSize);
}

// Uses the offset the building offers to this entity, together with the entity's own player,
// sector type and block size, so two entities may get different positions.
C2DVector CBuilding::GetApproachPositionForEntity(const CEntity& entity) const {
    return ApproachPositionAt(ToWorld(GetApproachOffsetForEntity(&entity)), entity.PlayerID,
                              entity.GetPlayerSectorType(), entity.GetBlockSize());
}

C2DVector CBuilding::ApproachPositionAt(const C2DVector& target, int32_t player, int32_t playerSectorType,
                                        int32_t unitSize) {
    // Sizes 1 to 4 and players 0 to 8 are accepted. Other values, a missing landscape and a failed
    // search give the zero vector, which callers can test for.
    if (unitSize < 1 || unitSize > 4 || player < 0 || player > 8) return C2DVector();
    ILandscapeForEntities* landscape = Landscape();
    C2DVector found;
    if (landscape == nullptr ||
        !landscape->FindNearestFreePosition(target, player, playerSectorType, unitSize, landscape->GetMapWidth(),
                                            found)) {
        return C2DVector();
    }
    // A square that is free keeps the exact position within it.
    if (SquareOf(found.X) == SquareOf(target.X) && SquareOf(found.Y) == SquareOf(target.Y)) return target;
    return found;
}

// Needs no existing building: type, position and orientation are passed in. The free position
// found in the world is turned back into an offset from the given position; zero means that the
// type is no building type or no position was found.
C2DVector CBuilding::GetApproachOffsetOfType(uint32_t entityType, const C2DVector& position, float orientation) {
    const CBuildingProps* props = GetBuildingPropsByType(entityType);
    if (props == nullptr) return C2DVector();
    const C2DVector found = ApproachPositionAt(position + props->ApproachPos.GetRotated(orientation), 0, 0, 1);
    if (IsZero(found)) return C2DVector();
    return (found - position).GetRotated(-orientation);
}

C2DVector CBuilding::GetEntrancePosition() const {
    ILandscapeForEntities* landscape = Landscape();
    // Until the building has been completed once, its own square can serve as the entrance,
    // provided it is not blocked and is marked as repelling. Otherwise the normal approach
    // position for size 1 is used.
    if (!EverBeenFullyConstructed && landscape != nullptr) {
        int32_t column = 0;
        int32_t row = 0;
        GetSquare(column, row);
        if (!landscape->IsSquareBlocked(column, row) && landscape->IsSquareRepelling(column, row)) return Position;
    }
    return GetApproachPositionForPlayer(0, 0, 1);
}

// Size 1 goes through the entrance rule for unfinished buildings; larger sizes skip it.
C2DVector CBuilding::GetApproachPositionForSize(int32_t size) const {
    return size == 1 ? GetEntrancePosition() : GetApproachPositionForPlayer(0, 0, size);
}

// ---- door, leave, idle and out-stock positions --------------------------------------------------

C2DVector CBuilding::GetDoorPos() const {
    const CBuildingProps* props = GetBuildingProps();
    return props != nullptr ? props->DoorPos : C2DVector();
}

// The door is returned as the type places it, without a test for blocked ground.
C2DVector CBuilding::GetDoorPosition() const { return ToWorld(GetDoorPos()); }

C2DVector CBuilding::GetIdlePos() const {
    const CBuildingProps* props = GetBuildingProps();
    if (props == nullptr) return C2DVector();
    // A type without an idle position uses its approach position; GetOutstockPos falls back in the
    // same way.
    return IsZero(props->IdlePos) ? props->ApproachPos : props->IdlePos;
}

C2DVector CBuilding::GetOutstockPos() const {
    const CBuildingProps* props = GetBuildingProps();
    if (props == nullptr) return C2DVector();
    return IsZero(props->OutstockPos) ? props->ApproachPos : props->OutstockPos;
}

void CBuilding::RecomputeLeavePosition() {
    const CBuildingProps* props = GetBuildingProps();
    if (props == nullptr) return;
    const C2DVector base = IsZero(props->LeavePos) ? props->ApproachPos : props->LeavePos;
    const C2DVector world = ToWorld(base);
    ILandscapeForEntities* landscape = Landscape();
    if (landscape == nullptr) return;
    const int32_t column = SquareOf(world.X);
    const int32_t row = SquareOf(world.Y);
    // The nearest unblocked square within 25 squares, ring by ring.
    for (int32_t ring = 0; ring <= 25; ++ring) {
        // Rows and then columns run upwards, so between free squares of the same ring the lowest
        // row wins, then the lowest column. The fixed order keeps the choice repeatable.
        for (int32_t dy = -ring; dy <= ring; ++dy) {
            for (int32_t dx = -ring; dx <= ring; ++dx) {
                // Skips the inner squares, which earlier rings have tested: ring 2 spans 25
                // squares but tests just the 16 on its border.
                if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
                if (!landscape->IsSquareBlocked(column + dx, row + dy)) {
                    // Stores the corner of the square as an offset, so column 12 gives X 1200
                    // before the conversion. If no ring has a free square, LeavePosition keeps its
                    // old value.
                    LeavePosition = ToRelative(C2DVector(static_cast<float>(column + dx) * kSquare,
                                                         static_cast<float>(row + dy) * kSquare));
                    return;
                }
            }
        }
    }
}

C2DVector CBuilding::GetLeavePos() {
    // The stored offset is kept as long as its square is free, so the position does not jump about
    // between calls.
    if (IsBlockedAt(ToWorld(LeavePosition))) RecomputeLeavePosition();
    return LeavePosition;
}

C2DVector CBuilding::GetFreeLeavePosition() {
    C2DVector world = ToWorld(GetLeavePos());
    ILandscapeForEntities* landscape = Landscape();
    C2DVector found;
    // A second attempt for when the ring search left a blocked position. A hit is stored for later
    // calls; without one the blocked position is returned, so callers cannot rely on a free
    // square.
    if (IsBlockedAt(world) && landscape != nullptr &&
        landscape->FindNearestUnblockedPosition(world, kUnblockedSearchDistance, found)) {
        world = found;
        LeavePosition = ToRelative(world);
    }
    return world;
}

C2DVector CBuilding::CachedPosition(C2DVector& cache, const C2DVector& relative) {
    // A cached position is reused while it is set and its square is free; the landscape is asked
    // on each call, so ground blocked later leads to a new search.
    if (!IsZero(cache) && !IsBlockedAt(cache)) return cache;
    cache = ToWorld(relative);
    ILandscapeForEntities* landscape = Landscape();
    C2DVector found;
    if (IsBlockedAt(cache) && landscape != nullptr &&
        landscape->FindNearestUnblockedPosition(cache, kUnblockedSearchDistance, found)) {
        // Without a hit the blocked position stays in the cache and is returned; the next call
        // finds it blocked and searches again.
        cache = found;
    }
    return cache;
}

C2DVector CBuilding::GetIdlePosition() { return CachedPosition(IdlePosition, GetIdlePos()); }

C2DVector CBuilding::GetOutstockPosition() { return CachedPosition(OutstockPosition, GetOutstockPos()); }

// The bounds are in the building's own frame, so callers convert them with ToWorld. Both corners
// are zero when there are no building properties.
void CBuilding::GetFootprintBounds(C2DVector& lower, C2DVector& upper) const {
    const CBuildingProps* props = GetBuildingProps();
    lower = upper = C2DVector();
    if (props == nullptr) return;
    props->GetBlockedAreaBounds(lower, upper);
    const auto zero = [](const C2DVector& v) { return std::fabs(v.X) <= 1e-10f && std::fabs(v.Y) <= 1e-10f; };
    // Bounds of practically zero mean that the type states no blocked area. The box round its
    // blocking areas is used instead, one square wider on each side; with no areas at all that
    // gives (-100, -100) to (100, 100).
    if (zero(lower) && zero(upper)) {
        Bounds(props->GetBlockingAreas(), lower, upper);
        lower = lower - C2DVector(kSquare, kSquare);
        upper = upper + C2DVector(kSquare, kSquare);
    }
}

float CBuilding::GetFootprintClearance() const {
    C2DVector a;
    C2DVector b;
    GetFootprintBounds(a, b);
    const C2DVector side = C2DVector::ComponentMax(a, b) - C2DVector::ComponentMin(a, b);
    const float half = std::min(side.X, side.Y) * 0.5f;
    // Takes one square off half the shorter side, but only where more than a square is there: a
    // 600 by 400 footprint gives 200 - 100 = 100, while a side of 150 keeps its 75.
    return half > kSquare ? half - kSquare : half;
}

float CBuilding::GetFootprintInnerRadius() const {
    C2DVector lower;
    C2DVector upper;
    Bounds(GetBlockingAreas(), lower, upper);
    // Combines the nearer side in X with the nearer side in Y. Bounds of (-300, -200) and (300,
    // 400) give the point (300, 200) and so a radius of about 361.
    return C2DVector(std::min(std::fabs(lower.X), std::fabs(upper.X)), std::min(std::fabs(lower.Y), std::fabs(upper.Y)))
        .GetLength();
}

C2DVector CBuilding::GetRandomPositionAtEdge(bool twoSidesOnly) {
    const CBuildingProps* props = GetBuildingProps();
    // A type that must stand on a base but has none attached yet uses the entrance, and no random
    // number is drawn.
    if (props == nullptr || (!props->BuildOns.empty() && ObservedEntities.Count(ATTACHMENT_BUILDING_BASE) == 0)) {
        return GetEntrancePosition();
    }
    C2DVector a;
    C2DVector b;
    GetFootprintBounds(a, b);
    const C2DVector lo = C2DVector::ComponentMin(a, b);
    const C2DVector hi = C2DVector::ComponentMax(a, b);
    // One draw picks the side and a second the place along it. Both come from the logic's random
    // source, so adding, dropping or reordering draws shifts the numbers later users of that
    // source get. With twoSidesOnly the low X and low Y sides remain.
    const uint32_t side = GetLogicRandom16(kRandomEdgeCaller).Random(twoSidesOnly ? 2 : 4);
    C2DVector point;
    switch (side) {
        // The point lies 10 units outside the chosen side, so that it starts off the footprint.
        case 0: point = C2DVector(lo.X - 10.0f, GetLogicRandom16(kRandomEdgeCaller).RandomFloat(lo.Y, hi.Y)); break;
        case 1: point = C2DVector(GetLogicRandom16(kRandomEdgeCaller).RandomFloat(lo.X, hi.X), lo.Y - 10.0f); break;
        case 2: point = C2DVector(hi.X + 10.0f, GetLogicRandom16(kRandomEdgeCaller).RandomFloat(lo.Y, hi.Y)); break;
        default: point = C2DVector(GetLogicRandom16(kRandomEdgeCaller).RandomFloat(lo.X, hi.X), hi.Y + 10.0f); break;
    }
    C2DVector world = ToWorld(point);
    ILandscapeForEntities* landscape = Landscape();
    C2DVector found;
    // Blocked ground moves the point to the nearest unblocked position within 500 units. If there
    // is none the point itself is kept, and the map test below still applies to it.
    if (landscape != nullptr && landscape->FindNearestUnblockedPosition(world, kEdgeSearchDistance, found)) world = found;
    if (landscape != nullptr && landscape->IsInsideMap(world)) return world;
    return GetEntrancePosition();
}

// ---- builder slots ------------------------------------------------------------------------------

int32_t CBuilding::GetBuilderSlotCount() const {
    const CBuildingProps* props = GetBuildingProps();
    return props != nullptr ? props->GetBuilderSlotCount() : 0;
}

C2DVector CBuilding::GetBuilderSlotPosition(int32_t index) const {
    const CBuildingProps* props = GetBuildingProps();
    // An index outside the type's slots gives the zero offset, which ToWorld turns into the
    // building's own position.
    if (props == nullptr || index < 0 || index >= props->GetBuilderSlotCount()) return C2DVector();
    return props->ConstructionInfo.BuilderSlots[static_cast<size_t>(index)].Position;
}

// A slot square must be free and carry the build-blocked mark of the
// building's own ground; otherwise the builder stands on the free square
// along the footprint's outline nearest to it that no attacker is heading
// for.
C2DVector CBuilding::GetBuilderSlotWorldPosition(int32_t index) {
    const C2DVector world = ToWorld(GetBuilderSlotPosition(index));
    ILandscapeForEntities* landscape = Landscape();
    if (landscape == nullptr) return world;
    // A square whose blocking word cannot be read counts as unusable. The build-blocked mark is
    // demanded for the slot's own square but not for the squares along the outline.
    const auto usable = [landscape](int32_t column, int32_t row, bool needBuildBlocked) {
        uint32_t word = 0;
        if (!landscape->GetBlockingWord(column, row, word) || EPath::IsBlockingCell(word, false)) return false;
        return !needBuildBlocked || (word & EPath::CellBuildBlocked) != 0;
    };
    const int32_t column = SquareOf(world.X);
    const int32_t row = SquareOf(world.Y);
    if (usable(column, row, true)) return world;

    C2DVector lower;
    C2DVector upper;
    GetFootprintBounds(lower, upper);
    C2DVector lo = C2DVector::ComponentMin(lower, upper);
    C2DVector hi = C2DVector::ComponentMax(lower, upper);
    const CEntityProps* props = GetTypeProps();
    // For this category the outline is moved one square outwards on all sides before it is walked.
    if (props != nullptr && props->HasCategory(kWallCategory)) {
        lo = lo - C2DVector(kSquare, kSquare);
        hi = hi + C2DVector(kSquare, kSquare);
    }
    // The positions the attackers walk to.
    std::vector<C2DVector> attackTargets;
    // Attackers are found through the links they hold to this building. Those that are not moving
    // entities have no target position and are left out.
    if (const SAttachmentEntry* attackers = ObserverEntities.FindEntry(ATTACHMENT_ATTACKER_TARGET)) {
        for (const SAttachmentPair& pair : attackers->Pairs) {
            CEntity* attacker = LookupEntity(static_cast<uint32_t>(pair.ID));
            if (CMovingEntity* unit = attacker != nullptr ? attacker->AsMovingEntity() : nullptr) {
                attackTargets.push_back(unit->TargetPos);
            }
        }
    }
    // The corners follow one another round the rectangle, so each pair of neighbours is one side
    // and the modulo below closes the ring. They are converted singly because the building may be
    // rotated.
    const C2DVector corners[4] = {ToWorld(lo), ToWorld(C2DVector(hi.X, lo.Y)), ToWorld(hi), ToWorld(C2DVector(lo.X, hi.Y))};
    bool found = false;
    int64_t best = INT64_MAX;
    C2DVector result = world;
    for (int32_t edge = 0; edge < 4; ++edge) {
        const C2DVector from = corners[edge];
        const C2DVector to = corners[(edge + 1) % 4];
        // Half-square steps; a type file's huge or broken bounds take no
        // more than kMaxOutlineSteps.
        const float halfSquares = (to - from).GetLength() / (kSquare * 0.5f);
        // The added step keeps the count at least 1, so the division below is valid, and the
        // spacing under half a square: a side of 600 gives 12 + 1 = 13 steps of about 46 units. A
        // length that is not a number fails the comparison and gets the maximum.
        const int32_t steps = halfSquares < static_cast<float>(kMaxOutlineSteps)
                                  ? static_cast<int32_t>(halfSquares) + 1
                                  : kMaxOutlineSteps;
        for (int32_t i = 0; i <= steps; ++i) {
            const C2DVector at = from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps));
            // Written as a negated test so that coordinates that are not numbers are rejected too,
            // before they are converted to square numbers.
            if (!(std::fabs(at.X) < kFarOff && std::fabs(at.Y) < kFarOff)) continue;
            const int32_t x = SquareOf(at.X);
            const int32_t y = SquareOf(at.Y);
            // Squares may lie up to ten million apart within the kFarOff limit, and the square of
            // that does not fit into 32 bits.
            const int64_t dx = x - column;
            const int64_t dy = y - row;
            const int64_t distance = dx * dx + dy * dy;
            // The distance is compared first, which saves the landscape query for squares that
            // cannot win. On a tie the square found earlier stays.
            if (distance >= best || !usable(x, y, false)) continue;
            // The builder is placed in the middle of the square, so column 12 gives X 1250, and
            // the clearance to attackers is measured from there.
            const C2DVector square(static_cast<float>(x) * kSquare + kSquare * 0.5f,
                                   static_cast<float>(y) * kSquare + kSquare * 0.5f);
            const bool taken = std::any_of(attackTargets.begin(), attackTargets.end(), [&square](const C2DVector& t) {
                return (t - square).GetLength() <= kAttackerClearance;
            });
            if (taken) continue;
            best = distance;
            found = true;
            // A square outside the map still becomes the best so far but yields the slot position,
            // which leads to the search below unless a nearer square replaces it.
            result = landscape->IsInsideMap(square) ? square : world;
        }
    }
    // Reached when the outline offers nothing usable; the landscape then looks for a free position
    // near the slot itself.
    if (!found || (result.X == world.X && result.Y == world.Y)) {
        return landscape->FindFreePositionNear(world, 0, kSquare);
    }
    return result;
}

float CBuilding::GetBuilderSlotOrientation(int32_t index) const {
    const CBuildingProps* props = GetBuildingProps();
    // An index without a slot gives orientation zero, in step with the zero offset from
    // GetBuilderSlotPosition.
    if (props == nullptr || index < 0 || index >= props->GetBuilderSlotCount()) return 0.0f;
    return props->ConstructionInfo.BuilderSlots[static_cast<size_t>(index)].Orientation;
}

// ---- attack points and exploration --------------------------------------------------------------

void CBuilding::GetAttackPoints(std::vector<C2DVector>& points) const {
    const CEntityProps* props = GetTypeProps();
    // Points listed by the type take precedence; otherwise four are derived from the bounds of its
    // blocking areas. Both ways append, so what the caller's list already holds is kept.
    if (props != nullptr && !props->AttackPoints.empty()) {
        points.insert(points.end(), props->AttackPoints.begin(), props->AttackPoints.end());
        return;
    }
    C2DVector lower;
    C2DVector upper;
    if (props != nullptr) props->GetBlockingAreaBounds(lower, upper);
    const float cx = (lower.X + upper.X) * 0.5f;
    const float cy = (lower.Y + upper.Y) * 0.5f;
    points.push_back(C2DVector(-upper.X, cy));
    points.push_back(C2DVector(cx, -lower.Y));
    points.push_back(C2DVector(upper.X, cy));
    points.push_back(C2DVector(cx, lower.Y));
}

}  // namespace EGL
