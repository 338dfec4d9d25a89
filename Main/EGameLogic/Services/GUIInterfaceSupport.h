#pragma once
// Lookups the GUI interface's operations and its entity reports share (not
// for other callers).

#include <cstdint>
#include <string>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/Entity.h"

namespace EGL {

class CLogicProperties;
class CMilitaryLeader;
class CPlayerManager;
class CPlayerStatus;

namespace GUISupport {

// The entity when the identifier is valid; null otherwise.
CEntity* Lookup(uint32_t id);
CPlayerManager* Players();
// Null for a player outside 1 to 8 or without a status.
CPlayerStatus* Status(int32_t player);
const CLogicProperties* LogicProps();
// A value query posted to the entity: false or 0 when nothing answers.
bool QueryBool(CEntity* entity, uint32_t eventId);
int32_t QueryInt(CEntity* entity, uint32_t eventId);
float QueryFloat(CEntity* entity, uint32_t eventId);
// The sector of a position for the entity's player, sector type and block
// size (0 without a landscape).
uint32_t SectorFor(CEntity& entity, const C2DVector& position);
// Whether the position lies in the entity's sector: its own, or for an
// entity that blocks a mountable, the sector of either approach position.
bool IsInEntitySector(CEntity& entity, const C2DVector& position);
bool IsAlive(const CEntity* entity);
// A leader that may take on a job: a military leader attached to no war
// machine; null otherwise.
CMilitaryLeader* FreeLeader(uint32_t id);
// Where the unit walks up to the target: an approachable target's position
// for the unit's player, sector type and size; else the type's approach
// offset turned and placed at the target.
C2DVector ApproachPositionFor(CEntity& target, CEntity& unit);
// The entity's first behaviour that is an I; null for none or no entity.
template <class I>
I* FindBehaviorPart(CEntity* entity) {
    if (entity == nullptr) return nullptr;
    for (uint32_t i = 0; i < entity->GetBehaviorCount(); ++i) {
        if (auto* part = dynamic_cast<I*>(entity->GetBehavior(i))) return part;
    }
    return nullptr;
}
// The name of an ID manager's identifier; empty for 0 or an unknown one.
std::string NameIn(uint32_t managerKey, uint32_t id);

}  // namespace GUISupport
}  // namespace EGL
