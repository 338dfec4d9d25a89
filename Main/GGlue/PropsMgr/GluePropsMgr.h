#pragma once
// GGlue::CGluePropsMgr: the master loader of all type data.  It creates every
// props manager and the process-wide ID managers that the type files and the
// static IDs refer to, and reads the Config type files in one fixed order.

#include <cstdint>
#include <memory>

#include "GGlue/Anims/AnimationCache.h"

namespace Tw {
class CIDManager;
}
namespace EGL {
struct SGameLogicInit;
}
namespace ED {
struct SDisplayInit;
class IDisplay;
}  // namespace ED
namespace GGUI {
class COnScreenIconManager;
}

namespace GGlue {

class IAnimsPropsMgr;
class IEffectsPropsMgr;
class IEntitiesPropsMgr;
class IGoodsPropsMgr;
class ITaskCategoryMgr;
class IDamageClassPropsMgr;
class ITerrainPropsMgr;
class IGlueWaterPropsMgr;
class ISeasonsHandlerPropsMgr;
class IFestivalsPropsMgr;

// Source identifier of LoadAll's start-up checkpoints.
extern const char* const g_GluePropsMgrCheckpointSource;  // "Main/GGlue/Src/GGlue_GluePropsMgr"

// Keys and names of the process-wide ID managers LoadAll owns.
constexpr uint32_t kLootIDManagerKey = 0x4EDA3F05u;
constexpr uint32_t kFormationOrientationStyleIDManagerKey = 0x62D8F9B5u;
constexpr uint32_t kHeroAbilityIDManagerKey = 0xC8B72CBDu;

// The creation functions of the managers (each answers null when it cannot
// allocate); the defaults are the managers' own.
struct SPropsMgrFactories {
    IAnimsPropsMgr* (*Anims)();
    IEffectsPropsMgr* (*Effects)();
    IEntitiesPropsMgr* (*Entities)();
    IGoodsPropsMgr* (*Goods)();
    ITaskCategoryMgr* (*TaskCategories)();
    IDamageClassPropsMgr* (*DamageClasses)();
    ITerrainPropsMgr* (*Terrain)();
    IGlueWaterPropsMgr* (*Water)();
    ISeasonsHandlerPropsMgr* (*Seasons)();
    IFestivalsPropsMgr* (*Festivals)();
};
const SPropsMgrFactories& GetDefaultPropsMgrFactories();

// The process-wide objects LoadAll makes (the once-only ID managers, the
// hero-ability and technology ID managers it makes anew each time, the
// on-screen icon manager) are shared between loaders, since an old
// document's and a new one's may live side by side: each lives until the
// last loader that used it is destroyed.
class CGluePropsMgr {
public:
    explicit CGluePropsMgr(const SPropsMgrFactories& factories = GetDefaultPropsMgrFactories())
        : m_Factories(factories) {}
    CGluePropsMgr(const CGluePropsMgr&) = delete;
    CGluePropsMgr& operator=(const CGluePropsMgr&) = delete;
    virtual ~CGluePropsMgr();

    // Creates everything and reads the type files in their fixed order.
    // false locks the entity-type ID manager once its lists are read.
    // Errors propagate (a manager that cannot be allocated throws
    // Tw::CException); what was made before stays owned here.
    void LoadAll(bool keepEntityIDsOpen);

    // Only after LoadAll.
    void FillLogicInitRecord(EGL::SGameLogicInit& record) const;
    void FillDisplayInitRecord(ED::SDisplayInit& record) const;

    // Reads "Config\AnimProps.xml"; false (nothing read) without a display
    // or before the animation and entities managers exist.
    bool LoadAnimationProperties(ED::IDisplay* display);

    IAnimsPropsMgr* GetAnimsPropsMgr() const { return m_Anims; }
    IEffectsPropsMgr* GetEffectsPropsMgr() const { return m_Effects; }
    IEntitiesPropsMgr* GetEntitiesPropsMgr() const { return m_Entities; }
    IGoodsPropsMgr* GetGoodsPropsMgr() const { return m_Goods; }
    ITaskCategoryMgr* GetTaskCategoryMgr() const { return m_TaskCategories; }
    IDamageClassPropsMgr* GetDamageClassPropsMgr() const { return m_DamageClasses; }
    ITerrainPropsMgr* GetTerrainPropsMgr() const { return m_Terrain; }
    IGlueWaterPropsMgr* GetWaterPropsMgr() const { return m_Water; }
    ISeasonsHandlerPropsMgr* GetSeasonsPropsMgr() const { return m_Seasons; }
    IFestivalsPropsMgr* GetFestivalsPropsMgr() const { return m_Festivals; }
    const CAnimCache* GetAnimCache() const { return m_AnimCache.get(); }
    GGUI::COnScreenIconManager* GetOnScreenIconManager() const { return m_Icons; }

private:
    void DestroyManagers();
    // Takes part in the shared object (a bit of m_SharedInUse) once.
    void UseShared(uint32_t shared);

    SPropsMgrFactories m_Factories;
    uint32_t m_SharedInUse = 0;

    IAnimsPropsMgr* m_Anims = nullptr;
    IEffectsPropsMgr* m_Effects = nullptr;
    IEntitiesPropsMgr* m_Entities = nullptr;
    IGoodsPropsMgr* m_Goods = nullptr;
    ITaskCategoryMgr* m_TaskCategories = nullptr;
    IDamageClassPropsMgr* m_DamageClasses = nullptr;
    ITerrainPropsMgr* m_Terrain = nullptr;
    IGlueWaterPropsMgr* m_Water = nullptr;
    ISeasonsHandlerPropsMgr* m_Seasons = nullptr;
    IFestivalsPropsMgr* m_Festivals = nullptr;
    std::unique_ptr<CAnimCache> m_AnimCache;
    GGUI::COnScreenIconManager* m_Icons = nullptr;
};

// The process-wide ID managers LoadAll owns; null while none exists.
Tw::CIDManager* GetTerritoryIDManager();
Tw::CIDManager* GetOnScreenIconIDManager();
Tw::CIDManager* GetFormationTypeIDManager();
Tw::CIDManager* GetFormationOrientationStyleIDManager();
Tw::CIDManager* GetLootIDManager();
Tw::CIDManager* GetHeroAbilityIDManager();

}  // namespace GGlue
