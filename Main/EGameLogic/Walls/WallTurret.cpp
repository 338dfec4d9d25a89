/*
 * Keeps a wall post in step with the segments ending at it, whose ids are held in Segments.
 * Creating or loading a turret enters it with the wall manager. Losing the last segment takes it
 * down, and RemoveFromWorld then unlinks what is left and passes settlers, knock-down worker and
 * weapon to a turret standing nearby. Where two turrets meet, or finished segments offer another
 * type, ReplaceTurret is called with the outgoing id first and the staying one second. An optional
 * end piece, found through ConnectionToBlockedTerrainEntityID, faces water or blocked ground and
 * shares the turret's knock-down state.
 */
#include "EGameLogic/Walls/WallTurret.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

TW_REGISTER_CLASS(EGL::CWallTurret, CWallTurret::kClassId);

namespace {

// Checked when reading, before the first id is taken: 4096 segments load, 4097 throw.
constexpr uint32_t kMaxStoredSegments = 4096;
// Tested before kTerrainBits, so a word with both, such as 0x3000, counts as water.
constexpr uint32_t kWaterBit = 0x2000;
constexpr uint32_t kTerrainBits = 0x10000 | 0x1000;
// GiveWayTo drops links of both types without passing them on.
constexpr int32_t kAttachmentConstructionWorkers[] = {8, 9};
// What a mounted weapon hears when its slot goes.
constexpr uint32_t kEventWeaponReleased = 0x20089;

// Every entity linked to the turret by the attachment type, both ways.
std::vector<uint32_t> Linked(CEntity& entity, int32_t type) {
    // The ids are copied out, so callers can detach links while they walk the result. An entity
    // linked in both directions is listed twice, which is why GiveWayTo asks ObservesEntity again
    // before it acts on an id.
    std::vector<uint32_t> ids;
    for (CAttachmentList* list : {&entity.ObservedEntities, &entity.ObserverEntities}) {
        if (const SAttachmentEntry* entry = list->FindEntry(type)) {
            for (const SAttachmentPair& pair : entry->Pairs) ids.push_back(static_cast<uint32_t>(pair.ID));
        }
    }
    return ids;
}

}  // namespace

// The plain members go through the table, then the segment ids follow as a collection written by
// hand; reading and writing must keep this same order. m_TurretProps is not stored and is found
// again in InitEntityAfterLoad.
void CWallTurret::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    using T = CWallTurret;
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<T, CWallBase>(b.Next(), nullptr, 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(T, IsCancellingKnockDown), "IsCancellingKnockDown", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(T, IsBeingReplaced), "IsBeingReplaced", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, ConnectionToBlockedTerrainEntityID),
                                "ConnectionToBlockedTerrainEntityID", 0);
    });
    table.Serialize(serializer, this);
    if (serializer->IsReading()) {
        // Without this, reading into a turret that already has segments would add to them.
        Segments.clear();
        const uint32_t count = serializer->BeginOfCollection("Segments", 0, 0);
        if (count > kMaxStoredSegments) {
            Tw::ThrowFormattedError("%u segments at a wall turret, at most %u are allowed", count, kMaxStoredSegments);
        }
        for (uint32_t i = 0; i < count; ++i) {
            int32_t id = 0;
            serializer->SerializeInt32(id, "ID", 0);
            Segments.push_back(id);
        }
    } else {
        serializer->BeginOfCollection("Segments", static_cast<uint32_t>(Segments.size()), 0);
        for (int32_t& id : Segments) serializer->SerializeInt32(id, "ID", 0);
    }
    serializer->EndOfCollection();
}

// A new turret registers with the manager here and a loaded one in InitEntityAfterLoad; a turret
// missing there could not be found by place when another one gives way.
void CWallTurret::InitFromCreator(const CEntityCreator& creator) {
    CBuilding::InitFromCreator(creator);
    if (CWallManager* manager = GetWallManager()) manager->AddTurret(GetID());
}

void CWallTurret::InitEntityFromProperties() {
    CWallBase::InitEntityFromProperties();
    // Null when the properties belong to another kind of wall piece. OnDestroyed and
    // ConnectToBlockedTerrain test for that before they read it.
    m_TurretProps = dynamic_cast<const CWallTurretProps*>(m_WallProps);
}

void CWallTurret::InitEntityAfterLoad() {
    CWallBase::InitEntityAfterLoad();
    m_TurretProps = dynamic_cast<const CWallTurretProps*>(m_WallProps);
    if (CWallManager* manager = GetWallManager()) manager->AddTurret(GetID());
}

// The gap is filled with the last id, so the order of Segments changes: taking 5 out of {5, 7, 9}
// leaves {9, 7}. Code that uses the first matching segment, such as
// FirstSegmentWaitingForKnockDown, can therefore pick another one afterwards.
void CWallTurret::RemoveSegment(uint32_t id, bool destroyed) {
    const auto found = std::find(Segments.begin(), Segments.end(), static_cast<int32_t>(id));
    // An unknown id must end here, or a call for a turret whose list is already empty would go on
    // to delete it. RemoveFromWorld relies on this when it clears the list before it unlinks the
    // segments.
    if (found == Segments.end()) return;
    *found = Segments.back();
    Segments.pop_back();
    if (!Segments.empty() || IsRemoved()) return;
    // Damage equal to the whole health brings the turret down as if it were destroyed too. A
    // turret that is being knocked down or replaced, or has no health left, is deleted instead, as
    // is one whose last segment was not destroyed.
    if (!WaitingForKnockDown && !IsBeingReplaced && destroyed && Health > 0) {
        Hurt(Health);
    } else {
        Delete(false);
    }
}

// On teardown neither segments nor neighbours are touched, and only the building and its end piece
// go. Otherwise the handover to a nearby turret has to come before CBuilding::RemoveFromWorld,
// while this turret's links can still be read.
void CWallTurret::RemoveFromWorld(bool teardown) {
    if (!teardown && !IsRemoved()) {
        const uint32_t id = GetID();
        CWallManager* manager = GetWallManager();
        // The loop works on a copy because the member is emptied first, so a segment calling back
        // into RemoveSegment finds nothing to remove and starts no second deletion.
        const std::vector<int32_t> segments = Segments;
        Segments.clear();
        for (const int32_t segmentId : segments) {
            CWallSegmentBase* segment = CWallManager::GetWallSegmentBaseByID(static_cast<uint32_t>(segmentId));
            if (segment == nullptr) continue;
            // Done before ReplaceTurretLink puts 0 in place of this turret's id, while the segment
            // still knows both its ends. A segment that has already lost one end skips this step.
            if (segment->FirstTurret != 0 && segment->SecondTurret != 0) segment->LinkToTurrets(false);
            segment->ReplaceTurretLink(id, 0);
        }
        if (manager != nullptr) {
            // The id leaves the manager before the search, so that the turret found nearby is
            // another one and not the one going.
            manager->RemoveTurretID(id);
            const uint32_t otherId = manager->FindTurretNear(Position, CWallManager::GetTurretSnapRadius(EntityType, false), 0);
            if (CWallTurret* other = CWallManager::GetWallTurretByID(otherId)) GiveWayTo(*other);
        }
    }
    CBuilding::RemoveFromWorld(teardown);
    if (CBuilding* piece = GetEndPiece()) {
        // A replaced turret's end piece is brought up by a full unit of progress before it goes.
        if (IsBeingReplaced) piece->IncreaseConstructionProgress(1.0f);
        piece->RemoveFromWorld(teardown);
    }
    // ConnectToBlockedTerrain does nothing while this id is set.
    ConnectionToBlockedTerrainEntityID = 0;
}

// The links run from the settler, worker or weapon to the turret, so each one is detached with
// this id and attached again with the other's. Builders are the exception and are just released.
void CWallTurret::GiveWayTo(CWallTurret& other) {
    const uint32_t id = GetID();
    const uint32_t otherId = other.GetID();
    // GetKnockDownCompensation asks this mark to choose between a segment's goods and the turret's
    // own, so it has to survive the change of turret.
    if (WasEverFullyConstructed()) other.MarkEverBeenFullyConstructed();
    // The settlers inside (or leaving) are inside the other turret now.
    for (const int32_t type : {ATTACHMENT_SETTLER_ENTERED_BUILDING, ATTACHMENT_SETTLER_BUILDING_TO_LEAVE}) {
        for (const uint32_t settlerId : Linked(*this, type)) {
            auto* settler = dynamic_cast<CSettler*>(BuildingSupport::LookupEntity(settlerId));
            // Linked also returns entities that this turret observes, and may return one twice.
            // Once a settler has been moved it no longer observes this turret, so a second entry
            // is skipped.
            if (settler == nullptr || !settler->ObservesEntity(type, id)) continue;
            settler->DetachEntity(type, id, false);
            if (type == ATTACHMENT_SETTLER_ENTERED_BUILDING) {
                settler->SetEnteredBuilding(otherId);
            } else {
                settler->SetBuildingToLeave(otherId);
            }
        }
    }
    // Builders let go: the other turret's own site sends its builders.
    for (const int32_t type : kAttachmentConstructionWorkers) {
        for (const uint32_t workerId : Linked(*this, type)) {
            CEntity* worker = BuildingSupport::LookupEntity(workerId);
            if (worker != nullptr && worker->ObservesEntity(type, id)) worker->DetachEntity(type, id, false);
        }
    }
    // A knock-down worker still on its way knocks down at the other turret.
    const uint32_t knockDownWorker =
        static_cast<uint32_t>(ObserverEntities.GetLast(ATTACHMENT_WORKER_BUILDING_TO_KNOCK_DOWN));
    // The member is read here because IsWaitingForKnockDown() returns true for every turret. Once
    // the knock-down has started, the worker is not handed on.
    if (knockDownWorker != 0 && WaitingForKnockDown && !StartedKnockDownProcess) {
        CBuilding::DetachKnockDownWorker(knockDownWorker);
        // A finished turret accepts this only when all its segments are waiting. The segments that
        // are due get the worker either way, with the other turret as the place to approach.
        other.KnockDown();
        for (const int32_t segmentId : other.Segments) {
            CWallSegmentBase* segment = CWallManager::GetWallSegmentBaseByID(static_cast<uint32_t>(segmentId));
            // The qualified call asks the building's test and bypasses an override in the segment
            // class.
            if (segment == nullptr || !segment->CBuilding::IsWaitingForKnockDown()) continue;
            segment->TurretToApproachForKnockDown = otherId;
            segment->AttachKnockDownWorker(knockDownWorker);
        }
    }
    // The weapon on its way and the one mounted move over.
    for (const auto& [type, eventForTarget, eventForThis] :
         {std::tuple<int32_t, int32_t, int32_t>{ATTACHMENT_WORKER_BUILDING_TO_APPROACH_TO_INSTALL_WEAPON, 0, 0},
          std::tuple<int32_t, int32_t, int32_t>{ATTACHMENT_WORKER_WEAPONSLOT, static_cast<int32_t>(EVENT_WORKER_DETACHED),
                                                static_cast<int32_t>(kEventWeaponReleased)}}) {
        // Just the last observer of the type moves. Its new link carries the event codes from the
        // table above: 0 and 0 for a weapon on its way, the detach and release events for a
        // mounted one.
        const uint32_t workerId = static_cast<uint32_t>(ObserverEntities.GetLast(type));
        CEntity* worker = BuildingSupport::LookupEntity(workerId);
        if (worker == nullptr) continue;
        worker->DetachEntity(type, id, false);
        worker->AttachEntity(type, otherId, eventForTarget, eventForThis);
    }
}

// Looked up by id at each call, so no pointer to a piece is kept that could outlive it.
CBuilding* CWallTurret::GetEndPiece() const {
    return CEntity::CastEntityToBuilding(
        BuildingSupport::LookupEntity(static_cast<uint32_t>(ConnectionToBlockedTerrainEntityID)));
}

CWallSegmentBase* CWallTurret::FirstSegmentWaitingForKnockDown() const {
    for (const int32_t id : Segments) {
        CWallSegmentBase* segment = CWallManager::GetWallSegmentBaseByID(static_cast<uint32_t>(id));
        if (segment != nullptr && segment->CBuilding::IsWaitingForKnockDown()) return segment;
    }
    return nullptr;
}

void CWallTurret::AbortKnockDown() {
    if (CWallSegmentBase* segment = FirstSegmentWaitingForKnockDown()) segment->CBuilding::AbortKnockDown();
    if (CBuilding* piece = GetEndPiece(); piece != nullptr && piece->IsWaitingForKnockDown()) piece->AbortKnockDown();
}

void CWallTurret::GetKnockDownCompensation(CGoodAmounts& out) const {
    // A turret that was never finished takes the base class's amounts even if one of its segments
    // is due, and so does a finished one with no segment due.
    const CWallSegmentBase* segment = WasEverFullyConstructed() ? FirstSegmentWaitingForKnockDown() : nullptr;
    if (segment != nullptr) {
        segment->GetKnockDownCompensation(out);
    } else {
        CWallBase::GetKnockDownCompensation(out);
    }
}

void CWallTurret::OnCollapseFinished() {
    // Effect and rubble are made before the base class deals with the end of the collapse.
    OnDestroyed(false);
    CWallBase::OnCollapseFinished();
}

void CWallTurret::OnDestroyed(bool /*keepRubble*/) {
    // Rubble hangs on the same test as the effect: a turret that is unfinished, or whose type
    // names no collapse effect, leaves neither from here.
    if (!IsConstructionComplete() || m_TurretProps == nullptr || m_TurretProps->CollapseEffectID == 0) return;
    CreateCollapseEffect(m_TurretProps->CollapseEffectID);
    CBuilding::CreateRubble();
}

// Settles which of two turrets at one place stays. Links to twins less far along are first turned
// to start here, then the twin this turret observes is compared by type priority: the lower type
// is replaced, and on a tie or a higher twin this one goes.
void CWallTurret::OnConstructionComplete() {
    CWallBase::OnConstructionComplete();
    const uint32_t id = GetID();
    // Twins behind this one in construction link to it from this side.
    uint32_t twinId = 0;
    for (const uint32_t other : Linked(*this, kAttachmentTwin)) {
        CWallTurret* twin = CWallManager::GetWallTurretByID(other);
        // With this turret at 1.0, a twin at 0.4 has its link turned, while one also at 1.0 keeps
        // the link as it is.
        if (twin == nullptr || twin->GetConstructionProgress() >= GetConstructionProgress()) continue;
        // Both directions are cleared before the new link is made, so the pair ends up with one
        // link and not two.
        twin->DetachEntity(kAttachmentTwin, id, false);
        DetachEntity(kAttachmentTwin, other, false);
        AttachEntity(kAttachmentTwin, other, 0, 0);
    }
    twinId = GetAttachedEntityOfType(kAttachmentTwin);
    CWallTurret* twin = CWallManager::GetWallTurretByID(twinId);
    CWallManager* manager = GetWallManager();
    if (twin == nullptr || manager == nullptr) return;
    if (CWallManager::IsLowerTurretPriority(twin->EntityType, EntityType)) {
        manager->ReplaceTurret(twinId, id);
    } else {
        // The twin is going to stay, so a knock-down it was waiting for must be dropped before it
        // takes over.
        twin->StartedKnockDownProcess = false;
        twin->SetWaitingForKnockDown(false);
        manager->ReplaceTurret(id, twinId);
    }
}

// Compares ids: {4, 9} and {9} share segment 9. With twins, both turrets are widened to themselves
// plus their directly linked twins and each pair is compared without twins, so the recursion is
// one level deep.
bool CWallTurret::SharesSegmentWith(const CWallTurret& other, bool withTwins) const {
    if (!withTwins) {
        const CWallTurret& shorter = Segments.size() <= other.Segments.size() ? *this : other;
        const CWallTurret& longer = &shorter == this ? other : *this;
        for (const int32_t id : shorter.Segments) {
            if (std::find(longer.Segments.begin(), longer.Segments.end(), id) != longer.Segments.end()) return true;
        }
        return false;
    }
    auto family = [](const CWallTurret& turret) {
        std::vector<const CWallTurret*> set{&turret};
        // Linked takes a non-const entity but just reads its lists, so the cast changes nothing.
        for (const uint32_t id : Linked(const_cast<CWallTurret&>(turret), kAttachmentTwin)) {
            if (const CWallTurret* twin = CWallManager::GetWallTurretByID(id)) set.push_back(twin);
        }
        return set;
    };
    for (const CWallTurret* a : family(*this)) {
        for (const CWallTurret* b : family(other)) {
            if (a->SharesSegmentWith(*b, false)) return true;
        }
    }
    return false;
}

// Each finished segment may raise bestPriority and bestType in turn, so the result is the
// strongest offer among them. The excluded segment is left out although its id may still be in the
// list.
void CWallTurret::CheckTurretType(uint32_t excludedSegment) {
    int32_t bestPriority = 0;
    uint32_t bestType = 0;
    for (const int32_t id : Segments) {
        if (static_cast<uint32_t>(id) == excludedSegment) continue;
        CWallSegmentBase* segment = CWallManager::GetWallSegmentBaseByID(static_cast<uint32_t>(id));
        // Unfinished segments have no say yet, so a wall still being built does not change its
        // posts.
        if (segment == nullptr || segment->GetConstructionProgress() < 1.0f) continue;
        OfferTurretTypes(segment->GetBuildingProps(), bestPriority, bestType);
    }
    CWallManager* manager = GetWallManager();
    // A type of 0 means that no finished segment made an offer; the turret then stays as it is.
    if (bestType == 0 || bestType == EntityType || manager == nullptr) return;
    CEntityCreator creator;
    creator.EntityType = bestType;
    creator.Position = Position;
    creator.Orientation = Orientation;
    creator.PlayerID = PlayerID;
    const uint32_t created = CWallManager::CreateEntity(creator);
    // An id of 0 means nothing was created, and this turret must keep its segments.
    if (created != 0) manager->ReplaceTurret(GetID(), created);
}

void CWallTurret::DeleteReplacedEntity() {
    // Another kind of building than a turret simply goes.
    if (!FinishReplacement()) CWallBase::DeleteReplacedEntity();
}

bool CWallTurret::FinishReplacement() {
    // The turret being replaced holds the link to this one.
    const uint32_t otherId = ObserverEntities.GetLast(kAttachmentReplacement);
    CWallTurret* other = CWallManager::GetWallTurretByID(otherId);
    if (other == nullptr) return false;
    // The link goes before ReplaceTurret takes the other turret away.
    other->DetachEntity(kAttachmentReplacement, GetID(), false);
    if (CWallManager* manager = GetWallManager()) manager->ReplaceTurret(otherId, GetID());
    // True even without a manager, as a turret was found; DeleteReplacedEntity then leaves the
    // base class's deletion out.
    return true;
}

// Collects the map squares close to the blocking areas whose blocking word shows water or terrain,
// then builds one end piece towards them. It does nothing if an end piece is already linked.
void CWallTurret::ConnectToBlockedTerrain(bool buildImmediately) {
    ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    const CEntityProps* props = GetTypeProps();
    if (ConnectionToBlockedTerrainEntityID != 0 || landscape == nullptr || props == nullptr || m_TurretProps == nullptr) {
        return;
    }
    std::vector<C2DVector> water;
    std::vector<C2DVector> terrain;
    const float reach = 100.0f;
    for (const CBlockingRect& area : props->BlockingAreas) {
        // The area grows by one square on each side, in the turret's own coordinates: a rectangle
        // from -50 to 50 becomes -150 to 150.
        const C2DVector lower = C2DVector::ComponentMin(area.Blocked1, area.Blocked2) - C2DVector(reach, reach);
        const C2DVector upper = C2DVector::ComponentMax(area.Blocked1, area.Blocked2) + C2DVector(reach, reach);
        // The world box of the turned rectangle, walked square by square.
        const float radius = std::max({lower.GetLength(), upper.GetLength(), C2DVector(lower.X, upper.Y).GetLength(),
                                       C2DVector(upper.X, lower.Y).GetLength()});
        // The radius reaches the farthest corner, so the box holds the rectangle however it is
        // turned. For -150 to 150 it is about 212, and a turret at X 1000 gives columns 7 to 12.
        // Floor is needed for negative positions: -0.5 must become -1, where a plain cast gives 0.
        const int32_t firstColumn = static_cast<int32_t>(std::floor((Position.X - radius) / 100.0f));
        const int32_t lastColumn = static_cast<int32_t>(std::floor((Position.X + radius) / 100.0f));
        const int32_t firstRow = static_cast<int32_t>(std::floor((Position.Y - radius) / 100.0f));
        const int32_t lastRow = static_cast<int32_t>(std::floor((Position.Y + radius) / 100.0f));
        for (int32_t row = firstRow; row <= lastRow; ++row) {
            for (int32_t column = firstColumn; column <= lastColumn; ++column) {
                const C2DVector square(static_cast<float>(column) * 100.0f, static_cast<float>(row) * 100.0f);
                const C2DVector relative = ToRelative(square);
                // The box is larger than the turned rectangle, so each square's corner point is
                // tested again in the turret's coordinates.
                if (relative.X < lower.X || relative.X > upper.X || relative.Y < lower.Y || relative.Y > upper.Y) continue;
                uint32_t word = 0;
                if (!landscape->GetBlockingWord(column, row, word)) continue;
                if ((word & kWaterBit) != 0) {
                    // A square near two blocking areas is entered twice and then weighs double in
                    // the direction.
                    water.push_back(square);
                } else if ((word & kTerrainBits) != 0) {
                    terrain.push_back(square);
                }
            }
        }
    }
    uint32_t created = 0;
    // A single water square decides for the water type, however many terrain squares were found.
    if (!water.empty()) {
        created = CreateEndPiece(water, Position, m_TurretProps->EndSegmentWaterType, buildImmediately);
    } else if (!terrain.empty()) {
        created = CreateEndPiece(terrain, Position, m_TurretProps->EndSegmentTerrainType, buildImmediately);
    }
    // If nothing was created this stays 0, and a later call searches again.
    ConnectionToBlockedTerrainEntityID = static_cast<int32_t>(created);
}

// The piece stands at the turret and is turned towards the sum of the offsets to the squares. From
// (1000, 1000), the squares (1100, 1000) and (1100, 1100) add up to (200, 100), about (0.89, 0.45)
// once normalised. The position argument affects the direction alone.
uint32_t CWallTurret::CreateEndPiece(const std::vector<C2DVector>& squares, const C2DVector& position, uint32_t type,
                                     bool buildImmediately) {
    if (squares.empty() || type == 0) return 0;
    C2DVector direction;
    for (const C2DVector& square : squares) direction += square - position;
    // Squares on opposite sides cancel out, and a zero vector has no direction to normalise, so
    // the piece then faces along X.
    if (direction.IsNearlyZero(1e-10f)) direction = C2DVector(1.0f, 0.0f);
    direction.Normalize();
    CEntityCreator creator;
    creator.EntityType = type;
    creator.Position = Position;
    creator.Orientation = position.GetAngleTo(position + direction);
    creator.PlayerID = PlayerID;
    creator.Health = 100;
    if (!buildImmediately) creator.Flags |= static_cast<int32_t>(CBuilding::kCreatorFlagUnbuilt);
    return CWallManager::CreateEntity(creator);
}

}  // namespace EGL

namespace EGL {

// Refuses while the turret burns or already waits. KnockDown does not ask this, so a finished
// turret can still be marked there once its segments wait.
bool CWallTurret::CanBeKnockedDown(bool /*feedback*/) {
    if (GetFireSize() > 0.0f || WaitingForKnockDown) return false;
    return CanBeKnockedDownByType() && ConstructionProgress < 1.0f;
}

void CWallTurret::CancelKnockDown() {
    StartedKnockDownProcess = false;
    SetWaitingForKnockDown(false);
    // Progress jumps to full here; the gradual growth in ExecuteTurn depends on
    // IsCancellingKnockDown, which this method leaves alone.
    if (ConstructionProgress < 1.0f) SetConstructionProgress(1.0f);
    if (CBuilding* piece = GetEndPiece()) {
        piece->SetWaitingForKnockDown(false);
    }
}

void CWallTurret::UpdateKnockDown() {
    // With no segment left to find, the target is 0 and the turret is taken down completely.
    float highest = 0.0f;
    for (const int32_t id : Segments) {
        if (const CWallSegmentBase* segment = CWallManager::GetWallSegmentBaseByID(static_cast<uint32_t>(id))) {
            highest = std::max(highest, segment->GetConstructionProgress());
        }
    }
    // A turret at 0.6 with segments at 0.4 and 0.6 stands still, and steps again when the higher
    // one has dropped.
    if (ConstructionProgress == highest) return;
    // The building's step may change the health, so the old value is put back, except on a turret
    // that was removed or has none left.
    const int32_t health = Health;
    CBuilding::UpdateKnockDown();
    if (!IsRemoved() && Health > 0) SetHealth(health);
}

void CWallTurret::ExecuteTurn() {
    if (IsCancellingKnockDown) {
        // The clamp makes the last step land on exactly 1: 0.95 plus a rate of 0.1 gives 1, not
        // 1.05. The equality test below depends on that to end the regrowth.
        SetConstructionProgress(std::clamp(ConstructionProgress + GetKnockDownRate(), 0.0f, 1.0f));
        if (ConstructionProgress == 1.0f) IsCancellingKnockDown = false;
    }
    CWallBase::ExecuteTurn();
}

void CWallTurret::KnockDown() {
    if (ConstructionProgress < 1.0f) {
        CBuilding::KnockDown();
    } else {
        for (const int32_t id : Segments) {
            const CWallSegmentBase* segment = CWallManager::GetWallSegmentBaseByID(static_cast<uint32_t>(id));
            // One segment that is not waiting keeps the turret up, and the return leaves the end
            // piece unmarked too. A turret without segments passes the loop and is marked.
            if (segment != nullptr && !segment->WaitingForKnockDown) return;
        }
        StartedKnockDownProcess = false;
        SetWaitingForKnockDown(true);
    }
    if (CBuilding* piece = GetEndPiece()) {
        piece->SetWaitingForKnockDown(true);
    }
}

}  // namespace EGL
