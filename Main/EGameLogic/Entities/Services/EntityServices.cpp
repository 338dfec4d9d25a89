#include "EGameLogic/Entities/Services/EntityServices.h"

namespace EGL {
namespace {

SEntityServices g_EntityServices;
SEntityHooks g_EntityHooks;
STaskListWatchHooks g_TaskListWatchHooks;

}  // namespace

const SEntityServices& GetEntityServices() { return g_EntityServices; }

SEntityServices SetEntityServices(const SEntityServices& services) {
    const SEntityServices previous = g_EntityServices;
    g_EntityServices = services;
    return previous;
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
