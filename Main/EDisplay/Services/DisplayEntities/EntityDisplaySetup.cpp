#include "EDisplay/Services/DisplayEntities/EntityDisplaySetup.h"

#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Config/ModelsTable.h"
#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Display/DisplayNeighbours.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"

namespace ED {

std::vector<SEntityTypeDisplayFlags> MakeEntityTypeDisplayFlags(const CEntitiesProps& props) {
    std::vector<SEntityTypeDisplayFlags> flags(props.GetCount());
    for (uint32_t type = 0; type < props.GetCount(); ++type) {
        const CEntityProps* entry = props.GetProps(type);
        if (entry == nullptr || entry->Class == 0) continue;
        flags[type].HasProperties = true;
        flags[type].RenderInFoW = entry->RenderInFoW;
        flags[type].HighQualityOnly = entry->HighQualityOnly;
    }
    return flags;
}

CEntityDisplaySetup::CEntityDisplaySetup(const SEntityDisplaySetupInit& init) : m_Init(init) {
    RegisterDisplayIDManagers();
    if (init.FileSystem != nullptr && init.Models != nullptr) {
        try {
            m_Table = LoadModelsTable(*init.FileSystem, init.Models);
            if (Tw::Exists(*init.FileSystem, Tw::CStr(kStocksFile), Tw::ExistsNoDirectories)) {
                m_Stocks = LoadStocks(*init.FileSystem, *m_Table);
            }
        } catch (const Tw::CException& error) {
            Tw::LogPrintf("Error: the models table could not be read: %s\n", error.GetMessage().c_str());
            m_Table = std::make_unique<CModelsProps>(init.Models);
        }
    }
    SModelLoaderInit loader;
    loader.Models = m_Table.get();
    loader.Effects = init.Effects;
    // The display's settings for models with a decal atomic and for skins.
    if (const CGlobalsBaseEx* base = GetGlobalsBase()) {
        if (base->DisplayProps != nullptr) loader.DecalSelectionFactor = base->DisplayProps->SelectionRadiusScaleForModelsWithDecal;
        if (base->QualityOptions != nullptr) loader.AnimationQuality = base->QualityOptions->Get(QualityAnimationQuality);
    }
    m_Loader = std::make_unique<CModelLoader>(loader);

    SEntityDisplayContext context;
    context.EntitiesProps = init.EntitiesProps;
    context.GetModel = [this](uint32_t id) { return GetModel(id); };
    context.IsValidEntity = [](uint32_t id) {
        const CGlobalsLogicEx* logic = GetGlobalsLogic();
        return logic != nullptr && logic->VisibleEntities != nullptr && logic->VisibleEntities->IsValidEntity(id);
    };
    context.TerrainHeight = [](float x, float y) {
        const CGlobalsLogicEx* logic = GetGlobalsLogic();
        float height = 0.0f;
        if (logic == nullptr || logic->Landscape == nullptr || !logic->Landscape->GetHeight(x, y, height)) return 0.0f;
        return height;
    };
    context.WaterHeight = [](float x, float y, float& height) {
        const CGlobalsLogicEx* logic = GetGlobalsLogic();
        if (logic == nullptr || logic->Landscape == nullptr) return false;
        height = logic->Landscape->GetSurfaceHeight(x, y);
        return true;
    };
    context.ScreenshotMode = [] {
        const CGlobalsBaseEx* base = GetGlobalsBase();
        return base != nullptr && base->GetOptions().ScreenshotMode;
    };
    m_Factory = std::make_unique<CDisplayEntityFactory>(std::move(context));
}

CEntityDisplaySetup::~CEntityDisplaySetup() {
    if (GetDisplayEntityFactory() == m_Factory.get()) SetDisplayEntityFactory(nullptr);
}

void CEntityDisplaySetup::Install() {
    const CGlobalsBaseEx* base = GetGlobalsBase();
    m_Factory->GetContext().World = base != nullptr && base->World != nullptr ? base->World->GetKitWorld() : nullptr;
    if (const CGlobalsLogicEx* logic = GetGlobalsLogic()) m_Factory->GetContext().ViewingPlayer = static_cast<int32_t>(logic->ViewingPlayer);
    SetDisplayEntityFactory(m_Factory.get());
}

CLoadedModel* CEntityDisplaySetup::GetModel(uint32_t id) {
    if (id == 0 || m_Init.Models == nullptr) return nullptr;
    const auto found = m_Models.find(id);
    if (found != m_Models.end()) return found->second.get();
    CLoadedModel* model = m_Loader->LoadModel(m_Init.Models->GetName(id).c_str());
    m_Models[id].reset(model);
    return model;
}

}  // namespace ED
