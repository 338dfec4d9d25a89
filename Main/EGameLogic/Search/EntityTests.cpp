/*
 * Stateless casts and checks on one entity or one query answer. The casts sit here because
 * dynamic_cast needs the complete classes, which the header only forward-declares.
 */
#include "EGameLogic/Search/EntityTests.h"

#include "EGameLogic/Animals/Animal.h"
#include "EGameLogic/Buildings/BridgeEntity.h"
#include "EGameLogic/Buildings/Pasture.h"
#include "EGameLogic/Entities/Entity.h"

namespace EGL {

CAnimal* CastToAnimal(CEntity* entity) { return dynamic_cast<CAnimal*>(entity); }

CBridgeEntity* CastToBridge(CEntity* entity) { return dynamic_cast<CBridgeEntity*>(entity); }

IPasture* AsPasture(CEntity* entity) { return dynamic_cast<IPasture*>(entity); }

void GetEntityPositionAndOrientation(const CEntity& entity, float& x, float& y, float& orientation) {
    const C2DVector position = entity.GetPosition();
    x = position.X;
    y = position.Y;
    orientation = entity.Orientation;
}

bool IsNotBlockedByAttachment(CEntity& entity) {
    // An ID of 0 stands for no attachment; one non-zero ID is enough for false.
    return entity.GetBlockedWallSegmentID() == 0 && entity.GetBlockedSiegeTowerID() == 0 &&
           entity.GetBlockedMountableBuildingID() == 0;
}

// 8 (binary 1000) is accepted, while 9 is refused for its lowest bit.
bool IsMilitaryTargetRefused(int32_t targetFlag) { return targetFlag == 0 || (targetFlag & 7) != 0; }

bool IsNeitherZeroNorOne(int32_t value) { return value != 0 && value != 1; }

}  // namespace EGL
