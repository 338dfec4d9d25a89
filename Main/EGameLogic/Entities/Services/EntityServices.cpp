/*
 * Keeps three process-wide records, the services, entity hooks and task-list hooks, and supplies
 * default effect and damage behaviour for the logic interface. Each setter swaps a whole record
 * and hands back the old one, so a caller can restore it later.
 */
#include "EGameLogic/Entities/Services/EntityServices.h"

#include "EGameLogic/Effects/EffectCreator.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"

namespace EGL {
namespace {

SEntityServices g_EntityServices;
SEntityHooks g_EntityHooks;
STaskListWatchHooks g_TaskListWatchHooks;

}  // namespace

const SEntityServices& GetEntityServices() { return g_EntityServices; }

SEntityServices SetEntityServices(const SEntityServices& services) {
    // Copied before the overwrite. Entries left null in the new record become null here too;
    // nothing is merged.
    const SEntityServices previous = g_EntityServices;
    g_EntityServices = services;
    return previous;
}

int32_t GetLogicTurn() {
    const ILogicForEntities* logic = g_EntityServices.Logic;
    // A result of 0 can also be a real turn 0.
    return logic != nullptr ? static_cast<int32_t>(logic->GetCurrentTurn()) : 0;
}

const SEntityHooks& GetEntityHooks() { return g_EntityHooks; }

SEntityHooks SetEntityHooks(const SEntityHooks& hooks) {
    const SEntityHooks previous = g_EntityHooks;
    g_EntityHooks = hooks;
    return previous;
}

const STaskListWatchHooks& GetTaskListWatchHooks() { return g_TaskListWatchHooks; }

STaskListWatchHooks SetTaskListWatchHooks(const STaskListWatchHooks& hooks) {
    const STaskListWatchHooks previous = g_TaskListWatchHooks;
    g_TaskListWatchHooks = hooks;
    return previous;
}

}  // namespace EGL

namespace EGL {

uint32_t ILogicForEntities::CreateEffectFromCreator(const CEffectCreator& creator) {
    // Only type, position and player pass on; other creator data has no effect here.
    return CreateEffect(creator.Type, creator.Position, static_cast<int32_t>(creator.PlayerID));
}

void ILogicForEntities::DealDamage(CEntity* /*attacker*/, CEntity& target, int32_t points) {
    // Health of 0 or less skips the hit, so a dead target is not hurt again.
    if (target.Health >= 1) target.Hurt(points);
}

}  // namespace EGL
