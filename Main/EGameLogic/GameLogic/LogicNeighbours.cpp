#include "EGameLogic/GameLogic/LogicNeighbours.h"

#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "TwLib/Events/Event.h"

namespace EGL {

// What exists of the logic's parts: the territory manager so far.
std::unique_ptr<ILogicPart> CGameLogicParts::CreateRoadManager() { return nullptr; }
std::unique_ptr<IEffectManager> CGameLogicParts::CreateEffectManager() { return nullptr; }
std::unique_ptr<IMetaFormationManager> CGameLogicParts::CreateMetaFormationManager() { return nullptr; }
std::unique_ptr<ILogicPart> CGameLogicParts::CreateWallManager() { return nullptr; }
std::unique_ptr<ILogicPart> CGameLogicParts::CreateTerritoryManager() {
    return std::make_unique<CTerritoryManager>();
}
std::unique_ptr<ISeasonsHandler> CGameLogicParts::CreateSeasonsHandler() { return nullptr; }
std::unique_ptr<ILogicPart> CGameLogicParts::CreateAnimationSets() { return nullptr; }
std::unique_ptr<ITaskListSource> CGameLogicParts::CreateTaskListManager() { return nullptr; }
std::unique_ptr<Tw::IPostEvent> CGameLogicParts::CreateScriptTriggerSystem(EScr::CLuaState*, EScr::CLuaState*) {
    return nullptr;
}
std::unique_ptr<IWeatherHandler> CGameLogicParts::CreateWeatherHandler() { return nullptr; }
std::unique_ptr<IScripting> CGameLogicParts::CreateScripting(EScr::CLuaState*, EScr::CLuaState*) { return nullptr; }

}  // namespace EGL
