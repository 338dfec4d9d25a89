#pragma once
// EGL::SGameLogicInit: the record the game logic is created from.  Plain
// data, zero-filled before it is set; every pointer is borrowed.

#include <cstdint>

namespace Tw {
class CIDManager;
}
namespace EScr {
class CLuaState;
}
namespace ESnd {
class ISound;
}

namespace EGL {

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
class IAIInterface;

struct SGameLogicInit {
    CTerrainProps* TerrainProps;
    CSeasonsHandlerProps* SeasonsProps;
    CEntitiesProps* EntitiesProps;
    CEffectsProps* EffectsProps;
    CAnimsProps* AnimsProps;
    CWaterProps* WaterProps;
    EScr::CLuaState* LocalScriptState;
    EScr::CLuaState* GlobalScriptState;
    ESnd::ISound* Sound;
    Tw::CIDManager* AnimSetIDManager;
    Tw::CIDManager* ModelIDManager;
    Tw::CIDManager* IconIDManager;
    CGoodsProps* GoodsProps;
    CTaskCategoriesProps* TaskCategoriesProps;
    CDamageClassesProps* DamageClassesProps;
    uint32_t Reserved;
    CFestivalsProperties* FestivalsProps;
    IAIInterface* OutsideListener;  // the AI core (EGL::IAIInterface), not owned
    uint8_t SkipStaticIDs;
    uint8_t TerritoryClaimsOff;
    uint32_t ExtraNumber;
};

}  // namespace EGL
