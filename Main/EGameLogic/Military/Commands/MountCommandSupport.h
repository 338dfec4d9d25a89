#pragma once
// What the commands that bring a battalion onto or off a wall or a
// mountable building share: the leader walking to a place, the soldiers
// gathering on him, and the free place found beside a structure from where
// the battalion can walk on to its goal.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CEntity;
class CLeaderFightBehavior;
class CMilCommand;
class CMovementBehaviorBase;
class CMovingEntity;
class CWallSegmentBase;
class CWallTurret;

namespace MountSupport {

// How close a leader must be to his entrance, on both axes, for him to step
// through the crowd there (his collision is off from then on).
constexpr float kCollisionOffDistance = 423.0f;
// How far around a structure the free place is searched, in squares.
constexpr float kLeaveSearchSquares = 64.0f;

CLeaderFightBehavior* LeaderFightOf(const CMilCommand& command);
CMovementBehaviorBase* MovementOf(const CMilCommand& command);
// The leader stands on his movement target.
bool HasArrived(const CMovingEntity& leader);
bool IsSamePosition(const C2DVector& a, const C2DVector& b);
// Every soldier still alive stands on the leader's position.
bool AreSoldiersGathered(const CLeaderFightBehavior& fight);
std::vector<CEntity*> LiveSoldiers(const CLeaderFightBehavior& fight);
void StopOnTheSpot(const CMilCommand& command);
void MoveTo(const CMilCommand& command, const C2DVector& position);
// Moved there and put there at once.
void PutAt(const CMilCommand& command, const C2DVector& position);
void PutUnitAt(CEntity& unit, const C2DVector& position);
// The formation turns toward the position (the soldiers' walk formation)
// and the soldiers follow.
void LeadFormationToward(CLeaderFightBehavior& fight, const C2DVector& position);
// The formation shrinks onto the leader and the soldiers follow him.
void GatherSoldiers(CLeaderFightBehavior& fight);
void SetCollision(const CMilCommand& command, bool on);
// The leader walks towards the entrance (his collision off once he is
// near); answers the time used.  failed is set when his walk failed (the
// leader then stands where he is).
int32_t Approach(const CMilCommand& command, const C2DVector& entrance, int32_t budget, bool& failed);
// The leader walks on (straight inside a structure); the time used.
int32_t Advance(const CMilCommand& command, int32_t budget, bool straight);
// The nearest free square around the position from where the leader can
// walk to the goal (in the goal's sector for his player, sector kind and
// size); false when there is none within the search.
bool FindLeaveCell(const CMovingEntity& leader, const C2DVector& from, const C2DVector& goal, C2DVector& cell);
// The leader's cell is blocked for his size.
bool IsBlockedForLeader(const CMovingEntity& leader, const C2DVector& position);
// The leader can walk from one position to the other; the distance (the
// largest float when he cannot).
float WalkDistance(const CMovingEntity& leader, const C2DVector& from, const C2DVector& to);
// The turret of the segment to pass through: of two, the one with the
// shorter walk (the first on equal walks); a turret without a walk is not
// taken.  Entering, the walk goes from the leader to the turret's
// entrance; leaving, from the turret's free leave position to the goal.
// 0 for none.
uint32_t ChooseTurret(const CMovingEntity& leader, const CWallSegmentBase& segment, bool leaving,
                      const C2DVector& goal);
// The live turret of the ID.
CWallTurret* TurretOf(uint32_t id);
// Tell the AI core that the battalion mounts the wall segment or the
// building.
void TellAIMountingWall(uint32_t segmentId, uint32_t leaderId);
void TellAIMountingBuilding(uint32_t buildingId, uint32_t leaderId);
// The battalion under the leader of the player came down from a building.
void TellAILeftBuilding(uint32_t leaderId, int32_t player);
// Ends the command; answers the time used, for a handler to return.
int32_t Finish(CMilCommand& command, int32_t used);

}  // namespace MountSupport
}  // namespace EGL
