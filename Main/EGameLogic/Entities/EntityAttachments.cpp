#include "EGameLogic/Entities/EntityAttachments.h"

#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Props/EntityProps.h"

namespace EGL {
namespace {

constexpr float kBlockingPositionTolerance = 1e-10f;

CEntity* AttachedEntity(uint32_t id) {
    CEntityManager* manager = GetEntityManager();
    return manager != nullptr && id != 0 ? manager->LookupEntityByID(id) : nullptr;
}

}  // namespace

uint32_t CEntityAttachmentProxy::GetOwnerID(const CAttachablePart& part) {
    return static_cast<const CEntity&>(static_cast<const CEntityAttachments&>(part)).GetID();
}

void CEntityAttachments::AddObserverEntity(int32_t type, uint32_t id, int32_t eventId) {
    static_cast<CEntity&>(*this).WakeUp();
    CEntityAttachable::AddObserverEntity(type, id, eventId);
}

void CEntityAttachments::RemoveObserverEntity(int32_t type, uint32_t id) {
    if (type == ATTACHMENT_FLOCK_MEMBER_LEADER && ObserverEntities.Contains(type, static_cast<int32_t>(id))) {
        static_cast<CEntity&>(*this).WakeUp();
        std::vector<int32_t> members;
        CollectAttachedIDs(ObserverEntities, type, members);
        for (const int32_t member : members) {
            // The one leaving may be on its way out of the world.
            if (member == static_cast<int32_t>(id)) continue;
            CEntity* entity = member > 0 ? AttachedEntity(static_cast<uint32_t>(member)) : nullptr;
            if (entity != nullptr) entity->WakeUp();
        }
    }
    CEntityAttachable::RemoveObserverEntity(type, id);
}

CEntity* CEntityAttachments::GetGuardTarget() {
    CEntity* leader = AttachedEntity(static_cast<uint32_t>(ObserverEntities.GetLast(kLeaderGuardTarget)));
    return leader != nullptr && leader->GetClassIdentifier() == kMilitaryLeaderClassId ? leader : nullptr;
}

bool CEntityAttachments::IsBlockingNothing() {
    const CEntityProps* props = static_cast<CEntity&>(*this).GetTypeProps();
    if (props != nullptr && props->ResistsSplashDamage) return false;
    return ObservedEntities.Count(kEntityBlockingWallSegment) == 0 &&
           ObservedEntities.Count(kBattalionBlockingSiegeTower) == 0 &&
           ObservedEntities.Count(kEntityBlockingMountableBuilding) == 0;
}

bool CEntityAttachments::GetBlockingObjectPosition(C2DVector& position, C2DVector& second, int32_t unitSize) {
    if (const uint32_t buildingId = GetBlockedMountableBuildingID()) {
        const auto* building = dynamic_cast<const IBuildingConditions*>(AttachedEntity(buildingId));
        if (building != nullptr) {
            C2DVector approach;
            C2DVector approachSecond;
            building->GetApproachPosition(unitSize, approach, approachSecond);
            if (!approach.IsNearlyZero(kBlockingPositionTolerance)) {
                position = approach;
                second = approachSecond;
                return true;
            }
        }
    }
    if (const uint32_t segmentId = GetBlockedWallSegmentID()) {
        const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
        return landscape != nullptr && landscape->GetWallSegmentBlockingPosition(
                                           segmentId, static_cast<CEntity&>(*this).GetID(), position, second, unitSize);
    }
    if (const CEntity* tower = AttachedEntity(GetBlockedSiegeTowerID())) {
        position = tower->GetPosition();
        second = C2DVector();
        return true;
    }
    return false;
}

bool CEntityAttachments::GetBlockingObjectSectors(int32_t unitSize, int32_t& sector, int32_t& secondSector) {
    sector = 0;
    secondSector = 0;
    C2DVector position;
    C2DVector second;
    if (!GetBlockingObjectPosition(position, second, unitSize)) return false;
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (landscape == nullptr) return true;
    if (!position.IsNearlyZero(kBlockingPositionTolerance)) {
        sector = landscape->GetSectorAtPositionForSize(position, unitSize);
    }
    if (!second.IsNearlyZero(kBlockingPositionTolerance)) {
        secondSector = landscape->GetSectorAtPositionForSize(second, unitSize);
    }
    return true;
}

}  // namespace EGL
