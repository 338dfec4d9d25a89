#pragma once
// The process-wide pointers through which the logic's parts reach the game
// logic, its managers, the script states and the type data: filled step by
// step by the logic's constructor and cleared by its destructor.  None is
// owned here.

#include <cstdint>

namespace Tw {
class CIDManager;
class IPostEvent;
}  // namespace Tw
namespace EScr {
class CLuaState;
}
namespace ESnd {
class ISound;
}

namespace EGL {

class CGameLogic;
class CEntityManager;
class CLogicProperties;
class CTerrainProps;
class CSeasonsHandlerProps;
class CEntitiesProps;
class CEffectsProps;
class CAnimsProps;
class CWaterProps;
class CGoodsProps;
class CTaskCategoriesProps;
class CDamageClassesProps;
class CFestivalsProperties;
class IEffectManager;
class IMetaFormationManager;
class IAIInterface;
class ILogicPart;
class ITaskListSource;

struct SLogicPointers {
    CGameLogic* GameLogic = nullptr;
    CEntityManager* EntityManager = nullptr;
    IEffectManager* EffectManager = nullptr;
    ILogicPart* RoadManager = nullptr;
    IMetaFormationManager* MetaFormationManager = nullptr;
    IAIInterface* OutsideListener = nullptr;
    EScr::CLuaState* GlobalScriptState = nullptr;
    EScr::CLuaState* LocalScriptState = nullptr;
    Tw::IPostEvent* ScriptTriggerSystem = nullptr;
    ESnd::ISound* Sound = nullptr;
    CLogicProperties* LogicProperties = nullptr;
    ITaskListSource* TaskListManager = nullptr;
    ILogicPart* AnimationSets = nullptr;

    // The type data of the init record.
    CTerrainProps* TerrainProps = nullptr;
    CSeasonsHandlerProps* SeasonsProps = nullptr;
    CEntitiesProps* EntitiesProps = nullptr;
    CEffectsProps* EffectsProps = nullptr;
    CAnimsProps* AnimsProps = nullptr;
    CWaterProps* WaterProps = nullptr;
    CGoodsProps* GoodsProps = nullptr;
    CTaskCategoriesProps* TaskCategoriesProps = nullptr;
    CDamageClassesProps* DamageClassesProps = nullptr;
    CFestivalsProperties* FestivalsProps = nullptr;
    uint32_t Reserved = 0;

    // ID managers.
    Tw::CIDManager* EntityTypes = nullptr;
    Tw::CIDManager* EntityCategories = nullptr;
    Tw::CIDManager* AnimSets = nullptr;
    Tw::CIDManager* Models = nullptr;
    Tw::CIDManager* Icons = nullptr;
    Tw::CIDManager* EffectTypes = nullptr;
    Tw::CIDManager* Needs = nullptr;
    Tw::CIDManager* AttachmentTypes = nullptr;
    Tw::CIDManager* PlacementStates = nullptr;
    Tw::CIDManager* HistoryTaskTypes = nullptr;
    Tw::CIDManager* HistoryTaskFailures = nullptr;
    Tw::CIDManager* HistoryFleeReasons = nullptr;
    Tw::CIDManager* HistoryIdleReasons = nullptr;
    Tw::CIDManager* LoggerTasks = nullptr;
    Tw::CIDManager* HeroAbilities = nullptr;
    Tw::CIDManager* Technologies = nullptr;
    Tw::CIDManager* TechnologyCategories = nullptr;

    bool operator==(const SLogicPointers&) const = default;
};

const SLogicPointers& GetLogicPointers();
// Only the game logic writes them.
SLogicPointers& GetMutableLogicPointers();

}  // namespace EGL
