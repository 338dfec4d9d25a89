/*
 * Gives the goals a plain function interface to the game logic. Commands build a net event on the
 * stack and hand it to the logic, which has finished with it when the function returns; none of
 * them reports success. Queries send an event straight to a live entity and read the answer from
 * that same event. The look-ups turn IDs into pointers that can be null, and nothing is kept
 * between calls.
 */
#include "AI/Goals/UnitCommands.h"

#include "AI/Military/LogicAccess.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Services/GUIInterface.h"

namespace EAI {

namespace {

// The logic runs every handler of the command at once, inside this call.
void HandToLogic(Tw::CEvent& command) {
    // A command given while no game logic exists is lost without notice.
    if (EGL::CGameLogic* logic = EGL::GetGameLogic()) logic->PostEvent(command);
}

bool AskBool(uint32_t id, uint32_t query) {
    EGL::CEntity* entity = LiveEntity(id);
    // False stands both for a no and for an entity that isn't live; a caller who must tell them
    // apart has to look the entity up itself.
    if (entity == nullptr) return false;
    EGL::CEventGetValueBool event(query);
    entity->HandleEvent(event);
    return event.Result;
}

// The net events take signed IDs while the goals hold unsigned ones; the cast keeps all 32 bits.
int32_t Id(uint32_t id) { return static_cast<int32_t>(id); }

}  // namespace

void CommandMoveOriented(int32_t player, uint32_t unit, const EGL::C2DVector& position, float orientation) {
    EGL::CNetEventQueuiblePositionAndOrientation command(UNIT_COMMAND_MOVE_ORIENTED, player, false, Id(unit), position,
                                                         orientation, false);
    HandToLogic(command);
}

void CommandMove(int32_t player, uint32_t unit, const EGL::C2DVector& position) {
    // This event type has an orientation field, so 0 fills it; the command ID tells the order
    // apart from an oriented move.
    EGL::CNetEventQueuiblePositionAndOrientation command(UNIT_COMMAND_MOVE, player, false, Id(unit), position, 0.0f,
                                                         false);
    HandToLogic(command);
}

void CommandAttack(int32_t player, uint32_t unit, uint32_t target, bool explicitAttack) {
    EGL::CNetEventQueuibleAttack command(UNIT_COMMAND_ATTACK, player, false, Id(unit), Id(target), explicitAttack);
    HandToLogic(command);
}

void CommandStop(int32_t player, uint32_t unit) {
    EGL::CNetEventQueuible command(UNIT_COMMAND_STOP, player, false, Id(unit));
    HandToLogic(command);
}

void CommandGuard(int32_t player, uint32_t unit, uint32_t guarded) {
    EGL::CNetEventQueuibleTargetID command(UNIT_COMMAND_GUARD, player, false, Id(unit), Id(guarded));
    HandToLogic(command);
}

void CommandReleaseGuard(int32_t player, uint32_t guarded) {
    // The order names the guarded entity, not the unit guarding it, unlike CommandGuard, which
    // names both.
    EGL::CNetEventEntityID command(UNIT_COMMAND_RELEASE_GUARD, player, Id(guarded));
    HandToLogic(command);
}

void CommandMoveToPosition(int32_t player, uint32_t unit, const EGL::C2DVector& position) {
    EGL::CNetEventQueuiblePosition command(UNIT_COMMAND_MOVE_TO_POSITION, player, false, Id(unit), position);
    HandToLogic(command);
}

bool IsAttachedToWarMachine(uint32_t entity) { return AskBool(entity, UNIT_QUERY_ON_WAR_MACHINE); }

bool IsDefended(uint32_t entity) { return AskBool(entity, UNIT_QUERY_IS_DEFENDED); }

bool IsBusyUnit(uint32_t entity) { return AskBool(entity, UNIT_QUERY_BUSY); }

uint32_t GetCarriedGoodAmount(uint32_t id) {
    EGL::CEntity* entity = LiveEntity(id);
    // An entity that isn't live gives 0, the same as one carrying nothing.
    if (entity == nullptr) return 0;
    EGL::CEventGoodAmount event(UNIT_QUERY_CARRIED_GOODS);
    entity->HandleEvent(event);
    return event.GoodAmount.Amount;
}

EGL::CEntity* GetValidEntity(uint32_t id, bool check) {
    // With check set, the entity must pass LiveEntity. Without it, the entity manager's plain
    // look-up decides, and ID 0 is turned away beforehand.
    if (check) return LiveEntity(id);
    EGL::CEntityManager* manager = EGL::GetEntityManager();
    return manager != nullptr && id != 0 ? manager->LookupEntityByID(id) : nullptr;
}

// The cast gives null for a null entity as well as for one of another class, so callers need a
// single test.
EGL::CBuilding* GetValidBuilding(uint32_t id) { return dynamic_cast<EGL::CBuilding*>(LiveEntity(id)); }

EGL::C2DVector GetMoveOrderPosition(const EGL::C2DVector& wished, uint32_t unit) {
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    EGL::IGUIInterface* gui = logic != nullptr ? logic->GetGUIInterface() : nullptr;
    EGL::C2DVector heading;
    // The position is written into heading by reference. Without an interface or a live unit it is
    // returned as constructed, not as the wished position, and the caller gets no sign of it.
    if (gui != nullptr && LiveEntity(unit) != nullptr) gui->GetApproachPosition(heading, wished, unit);
    return heading;
}

}  // namespace EAI
