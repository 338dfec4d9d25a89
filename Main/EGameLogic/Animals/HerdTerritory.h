#pragma once
// What the two herd territories (the herbivore herd's and the carnivore
// pack's behaviours on their spawner) share: the members of the group (the
// entities the spawner links as ATTACHMENT_SPAWNER_SPAWNED), the flocking
// behaviour of a member as the territories steer it, the task lists they
// give, and the check that keeps the spawner on an unblocked square.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CEntity;

// A group member's flocking behaviour, as the herd territories steer it.
class IFlockMember {
public:
    virtual ~IFlockMember() = default;
    // False while the member has not joined its flock yet.
    virtual bool IsFlockActive() const = 0;
    virtual void SetFlockTarget(const C2DVector& point) = 0;
    virtual void ClearFlockTarget() = 0;
    virtual void SetFlockSpeedFactor(float factor) = 0;
    virtual void SetPursuit(bool pursuit) = 0;
    virtual void SetHuntMode(bool hunt) = 0;
};

namespace HerdTerritory {

// The live members of the spawner's group, in the order of their links.
std::vector<CEntity*> Members(CEntity& spawner);
// The member's flocking behaviour; null when it has none.
IFlockMember* FlockOf(CEntity& member);
// No member has a flocking behaviour that is not active yet.
bool AreMembersReady(CEntity& spawner);
// Starts the list (when set) with priority 1.
void StartTaskList(CEntity& entity, uint32_t taskList, bool forced);
// How far the entity walks to the point for its player, sector type and
// size; CDistanceCompare::kUnreachable when it cannot.
float WalkDistance(const CEntity& entity, const C2DVector& from, const C2DVector& to);
// Moves the spawner off a blocked square to the nearest unblocked one (at
// least a square away, within the largest entity search range); false when
// it stands blocked with nowhere to go.  Throws Tw::CException naming the
// caller when the logic has no landscape.
bool ValidatePosition(CEntity& spawner, const char* caller);

}  // namespace HerdTerritory
}  // namespace EGL
