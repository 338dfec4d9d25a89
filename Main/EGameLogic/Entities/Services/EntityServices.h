#pragma once
// EGL::SEntityServices: the neighbours an entity works with, set once by the
// game logic (and by tests with fakes).  A null entry is a neighbour that
// does not exist: the steps that need it are skipped.
//
// EGL::SEntityHooks: the process-wide hooks of the game glue (creation of an
// entity's extension handle, creator applied, initialisation complete,
// removal, destruction).  Absent hooks are skipped.
//
// EGL::STaskListWatchHooks: the task-list watch hooks of the object-property
// editing interface; absent by default.

#include <cstdint>

namespace Tw {
class IPostEvent;
}

namespace EGL {

class CEntity;
class CEntityCreator;
class CEntitiesProps;
class CTaskCategoriesProps;
class COccupationGrid;
class CTaskArgs;
class CTaskList;
class ILogicForEntities;
class ILandscapeForEntities;
class IPlayersForEntities;
class IRegionListsForEntities;
class ITerritoryForEntities;
class IAIInterface;
class IGlobalScriptState;
class ITaskListSource;
class IGoodsCarts;

struct SEntityServices {
    ILogicForEntities* Logic = nullptr;
    ILandscapeForEntities* Landscape = nullptr;
    IPlayersForEntities* Players = nullptr;
    IRegionListsForEntities* RegionLists = nullptr;
    ITerritoryForEntities* Territory = nullptr;
    IAIInterface* AI = nullptr;
    ITaskListSource* TaskLists = nullptr;
    IGlobalScriptState* GlobalScript = nullptr;
    Tw::IPostEvent* Sound = nullptr;           // the sound interface
    Tw::IPostEvent* ScriptTriggers = nullptr;  // the script trigger system
    Tw::IPostEvent* CommandQueue = nullptr;    // the net-event queue
    const CEntitiesProps* EntitiesProps = nullptr;
    const CTaskCategoriesProps* TaskCategories = nullptr;
    COccupationGrid* OccupationGrid = nullptr;  // the moving entities by square
    IGoodsCarts* GoodsCarts = nullptr;          // the carts between players
};

// The services in force; all null until set.
const SEntityServices& GetEntityServices();
// Replaces the services; answers the previous ones.
SEntityServices SetEntityServices(const SEntityServices& services);
// The logic's current turn; 0 while no logic is set.
int32_t GetLogicTurn();

struct SEntityHooks {
    uintptr_t (*Create)(CEntity& entity) = nullptr;  // answers the extension handle
    void (*CreatorApplied)(uintptr_t handle, const CEntityCreator& creator) = nullptr;
    void (*InitializationComplete)(uintptr_t handle) = nullptr;
    void (*Removal)(uintptr_t handle) = nullptr;
    void (*Destruction)(uintptr_t handle) = nullptr;
};

const SEntityHooks& GetEntityHooks();
SEntityHooks SetEntityHooks(const SEntityHooks& hooks);

struct STaskListWatchHooks {
    bool (*Watch)(const CTaskList* list, uint32_t entityId) = nullptr;
    void (*TaskAboutToRun)(const CTaskList* list, const CTaskArgs* task, uint32_t entityId) = nullptr;
    void (*ListStarted)(const CTaskList* list, uint32_t entityId) = nullptr;
    void (*ListFinished)(const CTaskList* list, uint32_t entityId) = nullptr;
};

const STaskListWatchHooks& GetTaskListWatchHooks();
STaskListWatchHooks SetTaskListWatchHooks(const STaskListWatchHooks& hooks);

}  // namespace EGL
