/*
 * Connects the display entities and effects to the display and the attached logic. The constructor
 * loads the models table, builds the model loader and fills one context record with small
 * functions. Most of them look up the globals when called, so they follow a logic that is attached
 * or replaced later and give neutral answers without one. The record then moves into the entity
 * factory. Install adds the world and the viewing player, publishes the factories and fills the
 * effect context, and the destructor withdraws what is still its own. Entities and effects both
 * get their models from the one cache behind GetModel.
 */
#include "EDisplay/Services/DisplayEntities/EntityDisplaySetup.h"

#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Config/ModelsTable.h"
#include "EDisplay/Props/EffectDisplayProps.h"
#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Display/DisplayLogic.h"
#include "EDisplay/Services/Display/DisplayNeighbours.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/DisplayEntities/BuildingParticles.h"
#include "EDisplay/Services/DisplayEntities/EmbeddedEntity.h"
#include "EDisplay/Services/DisplayEntities/Entity.h"
#include "EDisplay/Services/Effects/Effect.h"
#include "EDisplay/Services/Effects/ParticleEffectTable.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Services/Environment/EnvironmentSettings.h"
#include "EDisplay/Services/Environment/EnvironmentSettingsMgr.h"
#include "EDisplay/Services/Environment/IWeather.h"
#include "EDisplay/Services/FaceFX/FacialActorCache.h"
#include "EDisplay/Services/Landscape/DisplayLandscape.h"
#include "EDisplay/Services/Landscape/Landscape.h"
#include "EDisplay/Services/Landscape/LandscapeRegions.h"
#include "EDisplay/Services/Landscape/LandscapeResources.h"
#include "EDisplay/Services/Landscape/TerrainTextures.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Models/ModelSway.h"
#include "EDisplay/Services/Overlays/RoadRegions.h"
#include "EDisplay/Services/Overlays/TerrainDecals.h"
#include "EDisplay/Services/Weather/WeatherContextSetup.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Services/SeasonsDisplay.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "EGameLogic/Landscape/TerrainVertexColors.h"
#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "EDisplay/Services/Resources/ResourceManager.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"

namespace ED {

namespace {

// A static entity's doodad on the attached logic's terrain decals.
class CSetupGroundDecal final : public IGroundDecal {
public:
    // Takes ownership of the decal, so it is deleted together with this object. Whoever holds the
    // IGroundDecal thereby decides how long the doodad lies on the ground.
    explicit CSetupGroundDecal(CTerrainDecalAligned* decal) : m_Decal(decal) {}
    const CTerrainDecalAligned* GetDecal() const { return m_Decal.get(); }

private:
    std::unique_ptr<CTerrainDecalAligned> m_Decal;
};

// The display landscape of the attached logic (null: none).
CDisplayLandscape* SetupLandscape() {
    // Nothing is kept between calls, so the result is good for immediate use but must not be
    // stored across a change of logic. The cast also gives null when the logic's landscape parts
    // are of another type.
    const CGlobalsLogicEx* logic = GetGlobalsLogic();
    return logic != nullptr ? dynamic_cast<CDisplayLandscape*>(logic->LandscapeParts.get()) : nullptr;
}

// The embedded entities' ground over the display landscape of the moment.
class CSetupEmbeddedGround final : public IEmbeddedGroundServices {
public:
    // The overrides of this class look the landscape up anew, so one object can serve while logics
    // come and go. Without a landscape the ground is flat at height 0.
    float GetTerrainHeight(float x, float y) const override {
        const CDisplayLandscape* landscape = SetupLandscape();
        return landscape != nullptr ? landscape->GetQueries().GetHeight(x, y) : 0.0f;
    }
    Platform::Kit::Vec3 GetNormal(int32_t x, int32_t y) const override {
        CDisplayLandscape* landscape = SetupLandscape();
        // Straight up, which matches the flat ground that GetTerrainHeight answers without a
        // landscape.
        if (landscape == nullptr) return {0.0f, 0.0f, 1.0f};
        const Platform::Gfx::Vec3 n = landscape->GetLandscapeRegions().GetTerrainNormal(x, y);
        return {n.x, n.y, n.z};
    }
    bool HasTileFlag0(int32_t x, int32_t y) const override {
        const CDisplayLandscape* landscape = SetupLandscape();
        // The order of the tests matters: IsNode must reject coordinates off the map before the
        // flag is read, and both need a landscape. A node off the map counts as not flagged.
        return landscape != nullptr && IsNode(landscape->GetQueries(), x, y) && landscape->GetQueries().HasNodeFlag0(x, y);
    }
    bool HasTileFlag1(int32_t x, int32_t y) const override {
        const CDisplayLandscape* landscape = SetupLandscape();
        return landscape != nullptr && IsNode(landscape->GetQueries(), x, y) && landscape->GetQueries().HasNodeFlag1(x, y);
    }
    // Refills the one m_Terrain record and returns its address. The pointer stays valid as long as
    // this object, but a later call overwrites the contents, and the parts inside are borrowed
    // from the current landscape. Callers should therefore ask again instead of keeping it.
    const SOutlineTerrain* GetOutlineTerrain() const override {
        CDisplayLandscape* landscape = SetupLandscape();
        if (landscape == nullptr) return nullptr;
        const EGL::CLandscape* logic = landscape->GetSource().Logic;
        m_Terrain.Landscape = &landscape->GetQueries();
        // LowRes may be null in a record that is otherwise filled, when the display landscape has
        // no logic landscape behind it.
        m_Terrain.LowRes = logic != nullptr ? logic->GetTerrainLowRes() : nullptr;
        m_Terrain.Remap = &landscape->GetResources().GetTerrainTextures().GetRemap();
        return &m_Terrain;
    }
    // This is the one place in the class that asks for a record's textures to be made available;
    // GetTerrainTexture merely looks them up. Without a landscape the request is dropped, not
    // queued.
    void RequestTerrainTexture(uint32_t record) override {
        if (CDisplayLandscape* landscape = SetupLandscape()) landscape->GetResources().GetTerrainTextures().EnsureTextures(record);
    }
    SGroundTexture GetTerrainTexture(uint32_t record) const override {
        SGroundTexture out;
        CDisplayLandscape* landscape = SetupLandscape();
        if (landscape == nullptr) return out;
        // The record names its texture by an identifier, which the same texture set resolves to
        // the texture itself. The two season colour sets are passed on as identifiers too, for
        // GetColorModifier to turn into the current colours.
        const CTerrainTextures& textures = landscape->GetResources().GetTerrainTextures();
        const STerrainTextureRecord& entry = textures.GetRecord(record);
        out.Texture = textures.GetTexture(entry.BaseTexture);
        out.Scale = entry.BaseTextureScale;
        out.ColorModifiers[0] = entry.SeasonColorSet;
        out.ColorModifiers[1] = entry.SeasonColorSet2;
        return out;
    }
    Platform::Kit::Texture* GetTransitionTexture() const override {
        CDisplayLandscape* landscape = SetupLandscape();
        if (landscape == nullptr) return nullptr;
        const CTerrainTextures& textures = landscape->GetResources().GetTerrainTextures();
        return textures.GetTexture(textures.GetStandardTransitionsTexture());
    }
    SColor4 GetColorModifier(uint32_t id) override {
        CGlobalsBaseEx* base = GetGlobalsBase();
        // The colour is the current one at the time of the call, so a caller that stores it has to
        // ask again to follow a change. Without colour sets the answer is a default SColor4.
        return base != nullptr && base->ColorSets != nullptr ? base->ColorSets->GetCurrentColor(id) : SColor4{};
    }
    Tw::CSignal0* GetTerrainChangedSignal() override {
        CDisplayLandscape* landscape = SetupLandscape();
        // Null without a landscape, so a caller must test it before connecting. The signal belongs
        // to the landscape of the moment, and a new landscape brings its own.
        return landscape != nullptr ? landscape->GetTerrainChangedSignal() : nullptr;
    }
    bool IsBlockChanged(int32_t column, int32_t row) const override {
        const CDisplayLandscape* landscape = SetupLandscape();
        return landscape != nullptr && landscape->IsTerrainChangedAt(column, row);
    }

private:
    // Nodes are the corners of the squares, so there is one more of them than squares in each
    // direction. With a last square of 9 the squares run 0 to 9 and the nodes 0 to 10: 10 passes,
    // 11 and -1 fail.
    static bool IsNode(const CLandscape& queries, int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x <= queries.GetLastSquareX() + 1 && y <= queries.GetLastSquareY() + 1;
    }

    // Mutable because the const GetOutlineTerrain refills it on each successful call.
    mutable SOutlineTerrain m_Terrain;
};

}  // namespace

namespace {

// One switch for the whole process, not part of a setup, so it keeps its state when a setup is
// destroyed and another is made. The ForceLod function of the context reads it at each call.
bool g_ForceLod = false;

// The weather's wind at the time of the display's current frame.
float DisplayWindNow() {
    // Handed to the particles as a plain function pointer, so it cannot capture anything and has
    // to find the weather and the clock through the globals. Using the last frame's time gives the
    // atomics updated in one frame the same wind. Calm (0) if the logic, its weather or the
    // display's frame clock is missing.
    const CGlobalsLogicEx* logic = GetGlobalsLogic();
    const CDisplay* display = GetDisplay();
    const CDisplayLogic* frames = display != nullptr ? display->GetDisplayLogic() : nullptr;
    if (logic == nullptr || logic->Weather == nullptr || frames == nullptr) return 0.0f;
    return logic->Weather->GetWindAt(frames->GetLastFrameTime());
}

}  // namespace

bool IsForceLodOn() { return g_ForceLod; }

// Returns the state after the switch, so the first call in a process answers true.
bool ToggleForceLod() {
    g_ForceLod = !g_ForceLod;
    return g_ForceLod;
}

std::vector<SEntityTypeDisplayFlags> MakeEntityTypeDisplayFlags(const CEntitiesProps& props) {
    // The result is indexed by entity type and has an entry for types without props too, which
    // keeps the index equal to the type identifier. With 3 types of which type 1 has class 0, the
    // vector still has 3 entries and flags[1] keeps its defaults.
    std::vector<SEntityTypeDisplayFlags> flags(props.GetCount());
    for (uint32_t type = 0; type < props.GetCount(); ++type) {
        const CEntityProps* entry = props.GetProps(type);
        // Skipped types are recognised by HasProperties, which is set just below for the others.
        if (entry == nullptr || entry->Class == 0) continue;
        flags[type].HasProperties = true;
        flags[type].RenderInFoW = entry->RenderInFoW;
        flags[type].HighQualityOnly = entry->HighQualityOnly;
    }
    return flags;
}

// Keeps a copy of the init record, whose pointers are borrowed and used again by Install, GetModel
// and the destructor. What they point to must therefore outlive this object. The world and the
// viewing player are not set here; Install has to supply them before entities are made.
CEntityDisplaySetup::CEntityDisplaySetup(const SEntityDisplaySetupInit& init) : m_Init(init) {
    RegisterDisplayIDManagers();
    if (init.FileSystem != nullptr && init.Models != nullptr) {
        try {
            m_Table = LoadModelsTable(*init.FileSystem, init.Models);
            // The stocks file is optional: a missing one is no error and leaves the table as
            // loaded.
            if (Tw::Exists(*init.FileSystem, Tw::CStr(kStocksFile), Tw::ExistsNoDirectories)) {
                m_Stocks = LoadStocks(*init.FileSystem, *m_Table);
            }
        } catch (const Tw::CException& error) {
            Tw::LogPrintf("Error: the models table could not be read: %s\n", error.GetMessage().c_str());
            // Reached by an error in the stocks as well as in the table itself. In both cases the
            // table is replaced by a fresh one on the same model identifiers, so the loader below
            // still gets a table and the setup goes on.
            m_Table = std::make_unique<CModelsProps>(init.Models);
        }
    }
    SModelLoaderInit loader;
    loader.Models = m_Table.get();
    loader.Effects = init.Effects;
    // The display's settings for models with a decal atomic and for skins.
    if (const CGlobalsBaseEx* base = GetGlobalsBase()) {
        // Both settings are read once, here. The base globals must be in place before
        // construction, or the loader keeps its own defaults.
        if (base->DisplayProps != nullptr) loader.DecalSelectionFactor = base->DisplayProps->SelectionRadiusScaleForModelsWithDecal;
        if (base->QualityOptions != nullptr) loader.AnimationQuality = base->QualityOptions->Get(QualityAnimationQuality);
    }
    // The clones' particles that follow the wind are pushed by the wind of
    // the frame they are updated in.
    loader.RegisterParticles = [](Platform::Kit::Clump*, const std::vector<Platform::Kit::Atomic*>& windAtomics) {
        // The function itself is passed, not its present value, so the wind is asked for again
        // when the particles are updated.
        for (Platform::Kit::Atomic* atomic : windAtomics) SetupWindParticles(atomic, true, &DisplayWindNow);
    };
    m_Loader = std::make_unique<CModelLoader>(loader);

    SEntityDisplayContext context;
    context.EntitiesProps = init.EntitiesProps;
    context.BuildingBannerGroups = init.BuildingBannerGroups;
    context.GoodsProps = init.GoodsProps;
    context.EffectsProps = init.EffectsProps;
    // Captures this, so the setup must stay at its address and alive while the factory uses the
    // context. The other functions in the record capture nothing.
    context.GetModel = [this](uint32_t id) { return GetModel(id); };
    context.IsValidEntity = [](uint32_t id) {
        const CGlobalsLogicEx* logic = GetGlobalsLogic();
        // Without a logic no identifier is valid. This differs from a context whose IsValidEntity
        // is left unset, where entities count as valid.
        return logic != nullptr && logic->VisibleEntities != nullptr && logic->VisibleEntities->IsValidEntity(id);
    };
    context.DisplayEntity = [](uint32_t id) -> CEntity* {
        const CGlobalsLogicEx* logic = GetGlobalsLogic();
        if (logic == nullptr || logic->VisibleEntities == nullptr) return nullptr;
        // Null for an identifier that shows nothing, and also for a shown object that is not a
        // CEntity, so callers need one test for both.
        return dynamic_cast<CEntity*>(logic->VisibleEntities->GetDisplayEntity(id));
    };
    context.TerrainHeight = [](float x, float y) {
        const CGlobalsLogicEx* logic = GetGlobalsLogic();
        float height = 0.0f;
        // A failed height query falls back to 0 like a missing landscape, so callers cannot tell
        // either from ground at height 0.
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
    context.TerrainVertexColor = [](int32_t column, int32_t row, uint8_t bgr[3]) {
        const CDisplayLandscape* landscape = SetupLandscape();
        EGL::CLandscape* logic = landscape != nullptr ? landscape->GetSource().Logic : nullptr;
        const EGL::CTerrainVertexColors* colors = logic != nullptr ? logic->GetVertexColors() : nullptr;
        if (colors == nullptr) return false;
        const EGL::CTerrainVertexColors::SCell& cell = colors->GetTerrainColorCell(column, row);
        // Copies the three colour bytes the caller has room for. The array is untouched when the
        // answer is false.
        std::copy(cell.Bytes, cell.Bytes + 3, bgr);
        return true;
    };
    context.TerrainAlignment = [](float x, float y, Platform::Kit::Matrix& matrix) {
        const CDisplayLandscape* landscape = SetupLandscape();
        if (landscape == nullptr) return false;
        landscape->GetQueries().GetSurfaceOrientation(matrix, x, y);
        return true;
    };
    context.WaterFrozen = [] {
        const CGlobalsLogicEx* logic = GetGlobalsLogic();
        return logic != nullptr && logic->Weather != nullptr && logic->Weather->IsIce();
    };
    context.CameraPosition = [](float& x, float& y, float& z) {
        const CGlobalsBaseEx* globals = GetGlobalsBase();
        Platform::Kit::Camera* camera =
            globals != nullptr && globals->MainCamera != nullptr ? globals->MainCamera->GetKitCamera() : nullptr;
        Platform::Kit::Frame* frame = camera != nullptr ? camera->GetFrame() : nullptr;
        if (frame == nullptr) return false;
        // The LTM is the frame's matrix in world space, so the position is right even if the
        // camera's frame hangs below another one.
        const Platform::Kit::Vec3& at = frame->GetLTM()->pos;
        x = at.x, y = at.y, z = at.z;
        return true;
    };
    context.CurrentMonth = []() -> uint32_t {
        const CGlobalsLogicEx* logic = GetGlobalsLogic();
        const EGL::ISeasonsDisplay* seasons =
            logic != nullptr && logic->GameLogic != nullptr ? logic->GameLogic->GetSeasonsDisplay() : nullptr;
        // The logic counts months from 0 while the context uses 1 to 12 and keeps 0 for no logic.
        // Month 0 becomes 1 and month 11 becomes 12; without the shift the first month would look
        // like a missing logic.
        return seasons != nullptr ? static_cast<uint32_t>(seasons->GetMonth() + 1) : 0u;
    };
    context.RegisterGroundDecal = [](uint32_t kind, const CLoadedModel& model, float x,
                                     float y) -> std::unique_ptr<IGroundDecal> {
        const CGlobalsLogicEx* logic = GetGlobalsLogic();
        if (logic == nullptr || logic->TerrainDecals == nullptr) return nullptr;
        const SModelDoodad& doodad = model.Doodad;
        // The size in cells and the texture rectangle are copied out of the model's doodad, in the
        // order of the record's fields. This is an aggregate, so a change of field order in
        // SGroundDecalRecord has to be followed here.
        const SGroundDecalRecord record{doodad.CellsX, doodad.CellsY, doodad.U0, doodad.V0, doodad.U1, doodad.V1};
        return std::make_unique<CSetupGroundDecal>(logic->TerrainDecals->CreateAlignedDecal(kind, x, y, record));
    };
    context.EnvironmentValue = [](const char* name) {
        const CGlobalsLogicEx* logic = GetGlobalsLogic();
        if (logic == nullptr || logic->EnvironmentSettings == nullptr) return 0.0f;
        const uint32_t id = GetEnvironmentSettingNames().GetIDByName(name);
        // Identifier 0 stands for an unknown name. It yields 0, the same as a setting whose value
        // is 0, so a misspelt name goes unnoticed by the caller.
        return id != 0 ? logic->EnvironmentSettings->GetEffectiveEnvironmentSettings().FindFloatByID(id) : 0.0f;
    };
    context.ColourDirt = [] {
        const CGlobalsBaseEx* base = GetGlobalsBase();
        return base != nullptr && base->RenderSettings != nullptr && base->RenderSettings->m_ColourDirt;
    };
    context.ForceLod = [] { return IsForceLodOn(); };
    context.PathVisualizer = []() -> IPathVisualizer* {
        const CGlobalsLogicEx* logic = GetGlobalsLogic();
        return logic != nullptr ? logic->PathVisualizer.get() : nullptr;
    };
    context.Weather = []() -> IWeather* {
        const CGlobalsLogicEx* logic = GetGlobalsLogic();
        return logic != nullptr ? logic->Weather : nullptr;
    };
    context.WindStrength = [](float time) {
        const CGlobalsLogicEx* logic = GetGlobalsLogic();
        // Takes the scaled wind at the caller's time, whereas DisplayWindNow gives the particles
        // the unscaled wind at the last frame's time. The two values are not interchangeable.
        return logic != nullptr && logic->Weather != nullptr ? logic->Weather->GetWindScaledAt(time) : 0.0f;
    };
    context.PlayerKnightType = [](int32_t player) -> uint32_t {
        const CGlobalsLogicEx* logic = GetGlobalsLogic();
        return logic != nullptr && logic->GameLogic != nullptr ? logic->GameLogic->GetPlayerKnightType(player) : 0u;
    };
    context.WorldExtent = [](float& width, float& height) {
        const CDisplayLandscape* landscape = SetupLandscape();
        if (landscape == nullptr) return false;
        width = landscape->GetQueries().GetWorldWidth();
        height = landscape->GetQueries().GetWorldHeight();
        return true;
    };
    // The monsoon is the season in which the logic floods the shallow water.
    context.IsMonsoon = [] {
        const CGlobalsLogicEx* logic = GetGlobalsLogic();
        const EGL::ISeasonsDisplay* seasons =
            logic != nullptr && logic->GameLogic != nullptr ? logic->GameLogic->GetSeasonsDisplay() : nullptr;
        return seasons != nullptr && seasons->IsShallowWaterFlooded();
    };
    context.CurrentClimateZone = []() -> uint32_t {
        const CGlobalsLogicEx* logic = GetGlobalsLogic();
        const EGL::ISeasonsDisplay* seasons =
            logic != nullptr && logic->GameLogic != nullptr ? logic->GameLogic->GetSeasonsDisplay() : nullptr;
        return seasons != nullptr ? static_cast<uint32_t>(seasons->GetClimateZoneID()) : 0u;
    };
    // Buildings start their dust, fire and damage as effect attachments;
    // the crush effect at a building follows it.
    m_BuildingParticles = std::make_unique<CBuildingParticleService>(GetEffectAttachments());
    // The context borrows the service, which this object owns. Install later tells the service
    // which building effects to use.
    context.BuildingParticles = m_BuildingParticles.get();
    context.MoveEffect = [](int32_t id, float x, float y, float z) {
        CVisibleEffectManager* effects = GetVisibleEffectManager();
        auto* effect = effects != nullptr ? dynamic_cast<IEffect*>(effects->GetDisplayEffect(id)) : nullptr;
        if (effect == nullptr) return;
        effect->SetPosition(x, y, z);
        // Makes the effect use the position just set. The position is written first, so the effect
        // is not switched over to an old one.
        effect->SetUsePosition(true);
    };
    context.RoadTexture = [](uint32_t kind, bool normal) -> Platform::Kit::Texture* {
        const CGlobalsLogicEx* logic = GetGlobalsLogic();
        // The range test comes before the index, since there are regions for kinds 0 and 1 alone.
        // Kind 2 and above give null, as does a kind whose regions are not there.
        IRoadRegions* roads = logic != nullptr && kind < 2 ? logic->RoadRegions[kind].get() : nullptr;
        if (roads == nullptr) return nullptr;
        return normal ? roads->GetBorderNormalTexture() : roads->GetBorderDiffuseTexture();
    };
    m_Ground = std::make_unique<CSetupEmbeddedGround>();
    context.EmbeddedGround = m_Ground.get();
    context.Effects = init.Effects;
    // The pre-run of a new entity's particle emitters.
    context.AdvanceEmitters = [](Platform::Kit::Atomic* atomic, float seconds) {
        Platform::Kit::ParticleAtomicUpdate(atomic, seconds);
    };
    // The local record is empty after the move. Later changes must go through the factory's
    // GetContext, as Install does.
    m_Factory = std::make_unique<CDisplayEntityFactory>(std::move(context));
    m_EffectFactory = std::make_unique<CDisplayEffectFactory>();
}

// Each global is cleared under the condition that it still refers to this setup's object, so a
// setup installed afterwards keeps its own registration.
CEntityDisplaySetup::~CEntityDisplaySetup() {
    if (GetDisplayEntityFactory() == m_Factory.get()) SetDisplayEntityFactory(nullptr);
    if (CFacialActorCache::Get().GetEntityTypes() == m_Init.EntitiesProps) CFacialActorCache::Get().SetEntityTypes(nullptr);
    if (GetDisplayEffectFactory() == m_EffectFactory.get()) {
        SetDisplayEffectFactory(nullptr);
        // The effect context holds a function that captures this setup, so it has to be emptied
        // before the setup is gone. The same check covers the weather context and the attachments,
        // because Install sets them together with the effect factory.
        GetEffectContext() = SEffectContext{};
        ClearWeatherContext();
        GetEffectAttachments().Clear();
        GetEffectAttachments().SetParticleFactory(nullptr);
        GetEffectAttachments().SetLandscapeHeight(nullptr);
    }
}

// Takes a snapshot of the world, the building effects and the viewing player. If one of them
// changes, Install has to run again to pass it on. The entity context is completed before the
// factory is published, so no one finds the factory through the global without its world.
void CEntityDisplaySetup::Install() {
    const CGlobalsBaseEx* base = GetGlobalsBase();
    Platform::Kit::World* world = base != nullptr && base->World != nullptr ? base->World->GetKitWorld() : nullptr;
    m_Factory->GetContext().World = world;
    m_BuildingParticles->SetBuildingEffects(GetDisplay() != nullptr ? &GetDisplay()->GetBuildingEffects() : nullptr);
    // Without a logic the viewing player keeps its earlier value, which is 0 at first.
    if (const CGlobalsLogicEx* logic = GetGlobalsLogic()) m_Factory->GetContext().ViewingPlayer = static_cast<int32_t>(logic->ViewingPlayer);
    SetDisplayEntityFactory(m_Factory.get());
    // The scripts ask the lengths of the types' facial animations.
    CFacialActorCache::Get().SetEntityTypes(m_Init.EntitiesProps);

    SEffectContext& effects = GetEffectContext();
    // Starts from an empty record, so a field that is not set below cannot keep a value from an
    // earlier setup.
    effects = SEffectContext{};
    effects.EffectsProps = m_Init.EffectsProps;
    effects.World = world;
    effects.Effects = m_Init.Effects;
    effects.GetModel = [this](uint32_t id) { return GetModel(id); };
    // A copy of the entities' own height function, passed on to the attachments below as well, so
    // entities, effects and attachments stand on the same ground.
    effects.TerrainHeight = m_Factory->GetContext().TerrainHeight;
    effects.SurfaceHeight = [](float x, float y) {
        const CGlobalsLogicEx* logic = GetGlobalsLogic();
        return logic != nullptr && logic->Landscape != nullptr ? logic->Landscape->GetSurfaceHeight(x, y) : 0.0f;
    };
    effects.InView = [](const Platform::Kit::Sphere& sphere) {
        const CGlobalsBaseEx* globals = GetGlobalsBase();
        Platform::Kit::Camera* camera =
            globals != nullptr && globals->MainCamera != nullptr ? globals->MainCamera->GetKitCamera() : nullptr;
        Platform::Kit::Sphere copy = sphere;
        // A sphere that is partly inside counts as in view, as just Outside rejects it. Without a
        // camera all spheres count as in view, so effects are not suppressed for want of one.
        return camera == nullptr || camera->FrustumTestSphere(copy) != Platform::Kit::FrustumTest::Outside;
    };
    effects.ReadTexture = [](const char* name) { return Platform::Kit::Texture::Read(name, nullptr); };
    effects.GetAnimation = [](uint32_t animation) -> Platform::Kit::Animation* {
        CGlobalsBaseEx* globals = GetGlobalsBase();
        return globals != nullptr && globals->ResourceManager != nullptr ? globals->ResourceManager->GetAnimation(animation)
                                                                         : nullptr;
    };
    InstallWeatherContext(Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(kEffectTexturesIDManagerKey)),
                          m_Init.Effects != nullptr && m_Init.Effects->m_ForcePS13);
    SetDisplayEffectFactory(m_EffectFactory.get());
    CEffectAttachmentSet& attachments = GetEffectAttachments();
    attachments.SetParticleFactory(MakeParticleSlotFactory(m_Init.EffectsProps));
    attachments.SetLandscapeHeight(effects.TerrainHeight);
}

// Loads a model at its first request and then returns the same pointer. The cache owns the model,
// and nothing here drops an entry, so callers borrow it for the life of the setup and must not
// delete it. Identifier 0 means no model.
CLoadedModel* CEntityDisplaySetup::GetModel(uint32_t id) {
    if (id == 0 || m_Init.Models == nullptr) return nullptr;
    const auto found = m_Models.find(id);
    // An entry holding null is a hit too: if the loader gave null for an identifier, later
    // requests get null at once and the load is not tried again.
    if (found != m_Models.end()) return found->second.get();
    CLoadedModel* model = m_Loader->LoadModel(m_Init.Models->GetName(id).c_str());
    // The entry is made after the load has returned, so an exception from the loader leaves no
    // entry and the next request tries again.
    m_Models[id].reset(model);
    return model;
}

}  // namespace ED
