#pragma once
// What the commands that bring a battalion to something it guards share:
// the test of the guarded entity, the links of other battalions dropped,
// the guarded entity's speed, the capture of another player's entity and
// the feedback to the player.

#include <cstdint>

namespace EGL {

class CEntity;
class CMilCommand;

namespace GuardSupport {

// The entity may be guarded by the command's leader: valid, not the leader,
// alive, and in the leader's own player sector; else null.
CEntity* FindGuardTarget(const CMilCommand& command, uint32_t targetId);
// Every entity linked to the observed one under the type loses the link and
// is told with the event it keeps for it, as if the observed entity had
// ended it.
void DetachObserversOfType(CEntity& observed, int32_t type);
void SetMovementSpeed(CEntity& entity, float speed);
// The entity's own speed: its fight behavior's, else its movement's props'.
void RestoreMovementSpeed(CEntity& entity);
// The leader's player captures the entity: its new ID, 0 when it was not
// captured.
uint32_t Capture(CEntity& leader, uint32_t targetId);
// A feedback net event (player, entity) to the command queue.
void PostFeedback(uint32_t eventId, int32_t player, uint32_t entityId);

}  // namespace GuardSupport
}  // namespace EGL
