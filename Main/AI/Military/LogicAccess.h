#pragma once
// How the military bookkeeping of the computer players reads the logic:
// live entities by ID and entity-type props.  Entities are always looked
// up by ID, never kept, so a record never holds a pointer to an entity that
// is gone or to one that reuses the slot.

#include <cstdint>

namespace EGL {
class C2DVector;
class CEntity;
class CEntityProps;
}  // namespace EGL

namespace EAI {

// The entity of the ID unless it does not exist or is being removed.
EGL::CEntity* LiveEntity(uint32_t id);
// The props of an entity type, or null.
const EGL::CEntityProps* EntityTypeProps(uint32_t type);
// The logic's current turn (0 without a logic).
int32_t CurrentLogicTurn();
// The logic territory of the square under a world position; the logic's
// "no territory" off the map, for a position that is no number, or without
// a logic.
uint32_t TerritoryAtPosition(const EGL::C2DVector& position);
// The player owning a logic territory (0 for none).
int32_t TerritoryOwner(uint32_t territory);

}  // namespace EAI
