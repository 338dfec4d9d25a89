#pragma once
// ED::CEntityDisplaySetup: the entity display as the display runs it: the
// models table (Config\Models.xml and Config\ModelsEx.xml, the stock models
// of Config\Stocks.xml when present), the models loaded from it by ID, and
// the factory of display entities that the visible-entity manager uses,
// over the display's world, landscape and visible entities (heights, water,
// slopes, the map maker's vertex colours, frozen water, and the ground that
// embedded entities close their seams against).  It also installs the
// display effects over the effect types' display props: the factory of the
// visible effects, the particle systems of the effect attachments and what
// the effects reach of the display.  Install it once the display exists
// and before a logic is attached; it uninstalls itself when it goes.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "EDisplay/Services/Display/SmallServices.h"
#include "EDisplay/Services/DisplayEntities/DisplayEntityFactory.h"
#include "EDisplay/Services/Models/LoadedModel.h"

namespace Tw {
class CIDGroupsEx;
class CIDManager;
class IFileSystem;
}  // namespace Tw
namespace TwRw {
class IEffects;
}

namespace ED {

class CBuildingParticleService;
class CDisplayEffectFactory;
class CEffectsProps;
class CEntitiesProps;
class CGoodsProps;
class CModelsProps;
class CStockProps;
class IEmbeddedGroundServices;

// The display's flags of every entity type from its display props: a type
// with a display class has properties, drawn in the fog of war and at high
// quality only as its props say.
std::vector<SEntityTypeDisplayFlags> MakeEntityTypeDisplayFlags(const CEntitiesProps& props);

// The process-wide debug switch that shows every settler with its LOD
// model ("DbgToggleForceLod"); off at start.  Toggling answers the new
// state.
bool IsForceLodOn();
bool ToggleForceLod();

struct SEntityDisplaySetupInit {
    Tw::IFileSystem* FileSystem = nullptr;
    Tw::CIDManager* Models = nullptr;  // the models ID manager
    const CEntitiesProps* EntitiesProps = nullptr;
    TwRw::IEffects* Effects = nullptr;
    const CEffectsProps* EffectsProps = nullptr;  // the effect types' display props
    const Tw::CIDGroupsEx* BuildingBannerGroups = nullptr;
    const CGoodsProps* GoodsProps = nullptr;  // the goods' display props
};

class CEntityDisplaySetup {
public:
    // Reads the models table (registering the display's ID managers its
    // records name first); a missing or broken table is logged and leaves
    // the display without entity models.
    explicit CEntityDisplaySetup(const SEntityDisplaySetupInit& init);
    ~CEntityDisplaySetup();
    CEntityDisplaySetup(const CEntityDisplaySetup&) = delete;
    CEntityDisplaySetup& operator=(const CEntityDisplaySetup&) = delete;

    // Makes the factory the display's, over the display's world.
    void Install();

    // The loaded model of an ID, loaded on first request (null: none).
    CLoadedModel* GetModel(uint32_t id);
    // The loader the entity display loads models with (the resource
    // manager may load through it too).
    IDisplayModelLoader* GetModelLoader() const { return m_Loader.get(); }
    const CModelsProps* GetModelsTable() const { return m_Table.get(); }
    CDisplayEntityFactory& GetFactory() { return *m_Factory; }

private:
    SEntityDisplaySetupInit m_Init;
    std::unique_ptr<CModelsProps> m_Table;
    std::unique_ptr<CStockProps> m_Stocks;
    std::unique_ptr<CModelLoader> m_Loader;
    std::map<uint32_t, std::unique_ptr<CLoadedModel>> m_Models;  // null: tried and failed
    std::unique_ptr<IEmbeddedGroundServices> m_Ground;
    std::unique_ptr<CBuildingParticleService> m_BuildingParticles;
    std::unique_ptr<CDisplayEntityFactory> m_Factory;
    std::unique_ptr<CDisplayEffectFactory> m_EffectFactory;
};

}  // namespace ED
