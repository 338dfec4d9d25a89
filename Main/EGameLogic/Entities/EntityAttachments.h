#pragma once
// The attachable part of an entity (EGL::TGLEAttachable bound to
// EGL::CEntity) with the entity's queries over its links: walls, mountable
// buildings, siege towers, attack and guard targets, war machines.

#include <cstdint>

#include "EGameLogic/Attachments/Attachable.h"
#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"

namespace EGL {

class CEntity;

struct CEntityAttachmentProxy {
    static constexpr EAttachableKind kKind = EAttachableKind::Entity;
    static uint32_t GetOwnerID(const CAttachablePart& part);
};

using CEntityAttachable = TGLEAttachable<CEntity, CEntityAttachmentProxy>;

class CEntityAttachments : public CEntityAttachable {
public:
    // Attachment types the entity asks for (134 names no type).
    static constexpr int32_t kWorkerWorkplace = ATTACHMENT_WORKER_WORKPLACE;
    static constexpr int32_t kAttackerTarget = ATTACHMENT_ATTACKER_TARGET;
    static constexpr int32_t kSpouseWorkplace = ATTACHMENT_SPOUSE_WORKPLACE;
    static constexpr int32_t kEntityOnWallSegment = ATTACHMENT_ENTITY_ON_WALLSEGMENT;
    static constexpr int32_t kEntityBlockingWallSegment = ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT;
    static constexpr int32_t kEntityBlockingMountableBuilding = ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING;
    static constexpr int32_t kEntityOnMountableBuilding = ATTACHMENT_ENTITY_ON_MOUNTABLE_BUILDING;
    static constexpr int32_t kLeaderGuardTarget = ATTACHMENT_LEADER_GUARDTARGET;
    static constexpr int32_t kLeaderAttachedToWarMachine = ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE;
    static constexpr int32_t kBattalionBlockingSiegeTower = ATTACHMENT_BATTALION_BLOCKING_SIEGETOWER;
    static constexpr int32_t kAttachmentType134 = 134;
    // The class of military leaders.
    static constexpr uint32_t kMilitaryLeaderClassId = 0x82FB5DE5u;

    // A new observer (an attacker among them) may give an idle entity work:
    // it runs its next turn.
    void AddObserverEntity(int32_t type, uint32_t id, int32_t eventId) override;
    // A flock that loses a member is smaller for every member: each of them
    // may search for mates sooner, so all run their next turn.
    void RemoveObserverEntity(int32_t type, uint32_t id) override;

    bool IsOnWallSegment() { return ObservedEntities.Count(kEntityOnWallSegment) != 0; }
    bool IsOnMountableBuilding() { return ObservedEntities.Count(kEntityOnMountableBuilding) != 0; }
    bool HasAttackerTarget() { return ObservedEntities.Count(kAttackerTarget) != 0; }
    bool ObservesAttachmentType134() { return ObservedEntities.Count(kAttachmentType134) != 0; }
    // The identifiers of what the entity blocks; 0 when nothing.
    uint32_t GetBlockedWallSegmentID() { return GetAttachedEntityOfType(kEntityBlockingWallSegment); }
    uint32_t GetBlockedMountableBuildingID() { return GetAttachedEntityOfType(kEntityBlockingMountableBuilding); }
    uint32_t GetBlockedSiegeTowerID() { return GetAttachedEntityOfType(kBattalionBlockingSiegeTower); }
    bool HasGuardTarget() { return ObserverEntities.Count(kLeaderGuardTarget) != 0; }
    // The military leader guarding the entity; null when none.
    CEntity* GetGuardTarget();
    bool IsAttachedToWarMachine() { return ObserverEntities.Count(kLeaderAttachedToWarMachine) != 0; }

    // The type does not resist splash damage and the entity blocks no wall
    // segment, siege tower or mountable building.
    bool IsBlockingNothing();
    // Where the object the entity blocks wants a unit of the size: the
    // mountable building's approach position (when not (0, 0)), else the
    // wall segment's answer, else the siege tower's position; false when
    // none applies.
    bool GetBlockingObjectPosition(C2DVector& position, C2DVector& second, int32_t unitSize);
    // The landscape sectors of those positions for the unit size (0 for a
    // position that is (0, 0)); false when there is no blocking object.
    bool GetBlockingObjectSectors(int32_t unitSize, int32_t& sector, int32_t& secondSector);
};

}  // namespace EGL
