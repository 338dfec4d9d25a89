#include "EGameLogic/GameLogic/LogicNeighbours.h"

#include "EGameLogic/AnimSets/AnimationSets.h"
#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Landscape/ClutterRegions.h"
#include "EGameLogic/Landscape/LandscapeSize.h"
#include "EGameLogic/Military/MilMetaFormationManager.h"
#include "EGameLogic/Roads/LogicRoads.h"
#include "TwLib/Serialization/Serializer.h"
#include "EGameLogic/Scripting/Scripting.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "EGameLogic/Seasons/SeasonsWorld.h"
#include "EGameLogic/Seasons/WeatherHandler.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Tasks/TaskListMgr.h"
#include "EGameLogic/Walls/WallManager.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "Script/Triggers/ScriptTriggerSystem.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Events/Event.h"

namespace EGL {

namespace {

// The clutter regions of the landscape in place: sized to it whenever they
// are read or emptied.
class CLogicClutterRegions final : public IClutterRegionArray, public ISavedState {
public:
    void LoadFromDataFolder(Tw::IFileSystem& fileSystem, const Tw::CStr& dataFolder) override {
        SizeToLandscape();
        m_Regions.LoadFromMapFolder(fileSystem, dataFolder);
        // Cover counts in the file are those of the buildings of the map
        // that wrote it; the entities made by this load cover theirs anew.
        m_Regions.ShowAllClutter();
    }
    void Reset() override { SizeToLandscape(); }
    CClutterRegionArray* GetRegions() override { return &m_Regions; }
    void SerializeState(Tw::ISerializer* serializer) override {
        if (serializer->IsReading()) SizeToLandscape();
        m_Regions.SerializeRegions(serializer);
    }

private:
    void SizeToLandscape() {
        const SLandscapeSize& size = GetLandscapeSize();
        m_Regions.SetMapSize(size.HiResX > 0 ? size.HiResX : 0, size.HiResY > 0 ? size.HiResY : 0);
    }

    CClutterRegionArray m_Regions;
};

}  // namespace

// What exists of the logic's parts.
std::unique_ptr<ILogicPart> CGameLogicParts::CreateRoadManager() { return CreateLogicRoadManager(); }
std::unique_ptr<IEffectManager> CGameLogicParts::CreateEffectManager() {
    return std::unique_ptr<IEffectManager>(::EGL::CreateEffectManager());
}
std::unique_ptr<IMetaFormationManager> CGameLogicParts::CreateMetaFormationManager() {
    return CMilMetaFormationManager::Create();
}
std::unique_ptr<ILogicPart> CGameLogicParts::CreateWallManager() { return std::make_unique<CWallManager>(); }
std::unique_ptr<ILogicPart> CGameLogicParts::CreateTerritoryManager() {
    return std::make_unique<CTerritoryManager>();
}
std::unique_ptr<ISeasonsHandler> CGameLogicParts::CreateSeasonsHandler() {
    return std::make_unique<CSeasonsHandler>(LogicSeasonsWorld());
}
// The sets named by the animation-set ID manager, read from the process-wide
// file system; none without that manager.
std::unique_ptr<ILogicPart> CGameLogicParts::CreateAnimationSets() {
    const Tw::CIDManager* names = Tw::GetIDManagerByKey(CAnimationSets::kAnimSetsKey);
    if (names == nullptr) return nullptr;
    auto sets = std::make_unique<CAnimationSets>();
    sets->LoadAll(names, *Tw::GetFileSystemMgr());
    return sets;
}
// The logic runs the manager's load pass at the end of its construction.
std::unique_ptr<ITaskListSource> CGameLogicParts::CreateTaskListManager() {
    return std::make_unique<CTaskListMgr>();
}
// The logic owns the process-wide trigger system it makes.
std::unique_ptr<Tw::IPostEvent> CGameLogicParts::CreateScriptTriggerSystem(EScr::CLuaState* local,
                                                                         EScr::CLuaState* global) {
    if (EScr::GetScriptTriggerSystem() != nullptr) {
        throw Tw::CException("The game logic cannot be made while another script trigger system exists.", __FILE__,
                             __LINE__);
    }
    return std::unique_ptr<Tw::IPostEvent>(EScr::CreateScriptTriggerSystem(global, local));
}
std::unique_ptr<IWeatherHandler> CGameLogicParts::CreateWeatherHandler() {
    return std::make_unique<CWeatherHandler>(LogicSeasonsWorld());
}
std::unique_ptr<IScripting> CGameLogicParts::CreateScripting(EScr::CLuaState* local, EScr::CLuaState* global) {
    return CScripting::CreateScripting(local, global);
}
std::unique_ptr<IClutterRegionArray> CGameLogicParts::CreateClutterRegionArray() {
    return std::make_unique<CLogicClutterRegions>();
}

}  // namespace EGL
