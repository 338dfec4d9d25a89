#pragma once
// Small entity functions that behaviors share: the moving-entity state
// test, detaching an attached entity, and a random position in a ring
// around a point.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CEntity;

// The movement state of an entity that moves: the low byte of its flags is
// the movement result (0 moving, 1 reached, 2 failed, 3 blocked).
class IMovingEntityState {
public:
    virtual ~IMovingEntityState() = default;
    virtual uint32_t GetMovingEntityFlags() const = 0;
};

// A moving entity whose movement result is 0; false for entities that do
// not move (and for null).
bool IsMovingEntityInDefaultState(const CEntity* entity);

// Dissolves, without notification, the entity's link to the last entity it
// observes under the attachment type, when that entity still exists;
// answers its identifier, or 0 when there is none or it is gone.
uint32_t DetachAttachedEntity(CEntity* entity, int32_t attachmentType);

namespace EntityUtility {

// What the ring search asks of the landscape.
class IRingLandscape {
public:
    virtual ~IRingLandscape() = default;
    virtual bool IsPositionInWorld(const C2DVector& position) const = 0;
    // The blocking test; outside the world counts as blocked.
    virtual bool IsPositionBlocked(const C2DVector& position) const = 0;
    // The nearest unblocked position with no other entity within 100 world
    // units.
    virtual C2DVector FindFreePositionNear(const C2DVector& position) const = 0;
};

// A random free position in the ring sector around the centre (angles in
// radians, the sector spans the angle range around the angle); a blocked
// centre first steps out along the drawn direction.  (0, 0), which callers
// take as no position, when the centre is outside the world or no attempt
// succeeds.  The draws come from the logic's random source.
C2DVector GetRandomTorusPosition(const IRingLandscape& landscape, const C2DVector& center, float angle,
                                 float angleRange, float minRadius, float maxRadius, uint32_t attempts);
C2DVector GetRandomTorusPositionFullCircle(const IRingLandscape& landscape, const C2DVector& center, float minRadius,
                                           float maxRadius, uint32_t attempts);

}  // namespace EntityUtility
}  // namespace EGL
