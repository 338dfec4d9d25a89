#pragma once
// How a computer player's unit goals act on the world: the commands a human
// player's input would give, built in the computer player's name and handed
// at once to the logic's handlers of the command (never to the command
// queue, and never queued behind the unit's earlier orders), the value
// events through which they read a unit, and entity lookups by ID.
//
// A handler that refuses a command (the unit is not the player's, is inside
// a building or a barracks) leaves the unit without the order; the goals
// notice through their next update.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {
class CBuilding;
class CEntity;
}  // namespace EGL

namespace EAI {

enum EUnitCommand : uint32_t {
    UNIT_COMMAND_MOVE_ORIENTED = 0x2100D,
    UNIT_COMMAND_ATTACK = 0x21011,
    UNIT_COMMAND_MOVE = 0x21015,
    UNIT_COMMAND_GUARD = 0x21016,
    UNIT_COMMAND_MOVE_TO_POSITION = 0x2102D,
    UNIT_COMMAND_RELEASE_GUARD = 0x21040,
    UNIT_COMMAND_STOP = 0x2104A,
};

enum EUnitQuery : uint32_t {
    UNIT_QUERY_CARRIED_GOODS = 0x20039,
    UNIT_QUERY_ON_WAR_MACHINE = 0x200BE,
    UNIT_QUERY_IS_DEFENDED = 0x200C7,
    UNIT_QUERY_BUSY = 0x20100,
};

// The general move order (carts, walkers and fighters), facing as given.
void CommandMoveOriented(int32_t player, uint32_t unit, const EGL::C2DVector& position, float orientation);
// The fighting units' move order.
void CommandMove(int32_t player, uint32_t unit, const EGL::C2DVector& position);
// The attack order on the target; the command carries whether the attack
// is explicit.
void CommandAttack(int32_t player, uint32_t unit, uint32_t target, bool explicitAttack);
void CommandStop(int32_t player, uint32_t unit);
void CommandGuard(int32_t player, uint32_t unit, uint32_t guarded);
// The leader guarding the entity stops guarding it.
void CommandReleaseGuard(int32_t player, uint32_t guarded);
void CommandMoveToPosition(int32_t player, uint32_t unit, const EGL::C2DVector& position);

bool IsAttachedToWarMachine(uint32_t entity);
bool IsDefended(uint32_t entity);
// The unit is busy (e.g. still being assembled or packed) and takes no
// orders.
bool IsBusyUnit(uint32_t entity);
// The amount of goods the entity carries (0 for none or no entity).
uint32_t GetCarriedGoodAmount(uint32_t entity);

// The entity of the ID; with check set, none also when it is being removed.
EGL::CEntity* GetValidEntity(uint32_t id, bool check);
// The live entity of the ID when it is a building.
EGL::CBuilding* GetValidBuilding(uint32_t id);

// The position a player's move order of the unit to the wished position
// would head for, as the logic's GUI interface answers it: the zero vector
// when the unit is gone or the order would be refused.
EGL::C2DVector GetMoveOrderPosition(const EGL::C2DVector& wished, uint32_t unit);

}  // namespace EAI
