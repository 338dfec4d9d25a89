/*
 * Builds one drawable landscape over a logic's grids and hands the display's calls on to its
 * parts. The constructor creates resources, water, neighbours, fog of war and regions in
 * dependency order, then links the water back to the regions. During a frame the visibility update
 * applies pending logic changes before it computes a cell set, and the fog, water and most terrain
 * calls take such a set. The neighbours object answers the regions' questions about camera, shadow
 * map, water and decals, reading the globals at each call. Every water call copes with a landscape
 * that has no water.
 */
#include "EDisplay/Services/Landscape/DisplayLandscape.h"

#include <cmath>
#include <set>

#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Props/TerrainDisplayProps.h"
#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/DisplayNeighbours.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Display/PostEffects.h"
#include "EDisplay/Services/Environment/SeasonColorSets.h"
#include "EDisplay/Services/Landscape/Landscape.h"
#include "EDisplay/Services/Landscape/LandscapeFogOfWar.h"
#include "EDisplay/Services/Landscape/LandscapeRegions.h"
#include "EDisplay/Services/Landscape/LandscapeResources.h"
#include "EDisplay/Services/Landscape/TerrainCache.h"
#include "EDisplay/Services/Landscape/TerrainRegion.h"
#include "EDisplay/Services/Overlays/DiagnosticGrid.h"
#include "EDisplay/Services/Overlays/TerrainDecals.h"
#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EDisplay/Services/Water/DisplayWater.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "EGameLogic/Landscape/TerrainVertexColors.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Engine/Engine.h"

namespace ED {

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

namespace {

// The factory lambda captures nothing and reads the source from here when it runs, so the pointer
// has to stay valid for as long as landscapes may be built.
const SDisplayLandscapeSource* g_Source = nullptr;

// The display frame's far plane when no region is visible.
constexpr float kNoRegionDistance = 100000.0f;

}  // namespace

// The display's parts as the regions' neighbours.
class CDisplayLandscape::CNeighbours final : public ILandscapeNeighbours {
public:
    // Both are borrowed. The water may be null, and the water calls below then answer false or 0,
    // or do nothing, so the regions need no null test of their own.
    CNeighbours(CGlobalsLogicEx& globals, CDisplayWater* water) : m_Globals(globals), m_Water(water) {}

    bool IsScreenshotMode() const override {
        const CGlobalsBaseEx* base = GetGlobalsBase();
        return base != nullptr && base->GetOptions().ScreenshotMode;
    }
    // Reads as clear when the base globals or their render settings are missing, so callers can't
    // tell a missing setting from a flag that is off.
    bool IsRenderFlagSet(uint32_t flag) const override {
        const CGlobalsBaseEx* base = GetGlobalsBase();
        return base != nullptr && base->RenderSettings != nullptr && base->RenderSettings->IsFlagSet(flag);
    }
    // Falls back to the origin without a camera frame.
    Gfx::Vec3 GetCameraPosition() const override {
        const Kit::Matrix* m = Frame();
        return m != nullptr ? Gfx::Vec3{m->pos.x, m->pos.y, m->pos.z} : Gfx::Vec3{0, 0, 0};
    }
    // The fallback is the unit vector along y rather than zero, so callers still get a usable
    // direction when there is no camera frame.
    Gfx::Vec3 GetCameraLook() const override {
        const Kit::Matrix* m = Frame();
        return m != nullptr ? Gfx::Vec3{m->at.x, m->at.y, m->at.z} : Gfx::Vec3{0, 1, 0};
    }
    SColor4 GetCurrentColor(uint32_t colorSet) override {
        CGlobalsBaseEx* base = GetGlobalsBase();
        return base != nullptr && base->ColorSets != nullptr ? base->ColorSets->GetCurrentColor(colorSet) : SColor4{};
    }
    // The display's shadow map while it is valid.
    Gfx::IBaseTexture* GetShadowMapTexture() const override {
        IShadowMap* map = ValidShadowMap();
        return map != nullptr ? map->GetShadowTexture() : nullptr;
    }
    // The result points at the matrix the map itself holds, not at a copy, so it must be fetched
    // again instead of being kept beyond the map's life.
    const Gfx::Matrix* GetShadowMapViewProjection() const override {
        IShadowMap* map = ValidShadowMap();
        return map != nullptr ? &map->GetTextureMatrix() : nullptr;
    }
    bool BeginLandscapeShadow() override {
        IShadowMap* map = ValidShadowMap();
        return map != nullptr && map->BeginLandscapeShadow();
    }
    void EndLandscapeShadow() override {
        if (IShadowMap* map = ValidShadowMap()) map->EndLandscapeShadow();
    }

    // The water, when the landscape has it.
    bool IsSimpleWater() const override { return m_Water != nullptr && m_Water->IsSimpleWater(); }
    uint32_t GetWaterEffectID(uint32_t type) const override {
        return m_Water != nullptr ? m_Water->GetWaterEffectID(type) : 0;
    }
    void RenderLevelRefraction(float level, const std::set<uint32_t>& types, bool skip, const CVisibleCellSet& set,
                               void* lists[3], bool batch) override {
        if (m_Water != nullptr) m_Water->RenderLevelRefraction(level, types, skip, set, lists, batch);
    }
    void ClearLevelMirrors(float level, const std::set<uint32_t>& types, const CVisibleCellSet& set) override {
        if (m_Water != nullptr) m_Water->ClearLevelMirrors(level, types, set);
    }
    // The water is given the effect id alone; the level plays no part here.
    bool BeginWaterEffect(float level, uint32_t effect) override {
        (void)level;
        return m_Water != nullptr && m_Water->BeginWaterEffect(effect);
    }
    void EndWaterEffect() override {
        if (m_Water != nullptr) m_Water->EndWaterEffect();
    }
    bool BeginShoreWave(uint32_t type, uint32_t pass) override {
        return m_Water != nullptr && m_Water->BeginShoreWave(type, pass);
    }
    void EndShoreWave(uint32_t type, uint32_t pass) override {
        if (m_Water != nullptr) m_Water->EndShoreWave(type, pass);
    }
    void RenderSkyReflection(float height) override {
        if (m_Water != nullptr) m_Water->RenderSkyReflection(height);
    }
    float GetIceStrength() const override { return m_Water != nullptr ? m_Water->GetIceStrength() : 0.0f; }

    // The logic globals' terrain decals.
    bool BeginDecalKind(uint32_t kind) override {
        return m_Globals.TerrainDecals != nullptr && m_Globals.TerrainDecals->BeginKind(kind);
    }
    void DrawDecalCellParts(uint32_t kind, int32_t column, int32_t row) override {
        if (m_Globals.TerrainDecals != nullptr) m_Globals.TerrainDecals->DrawCellParts(kind, column, row);
    }
    void EndDecalKind(uint32_t kind) override {
        if (m_Globals.TerrainDecals != nullptr) m_Globals.TerrainDecals->EndKind(kind);
    }

private:
    // Looks the map up anew at each call and yields null unless IsValid holds. The shadow methods
    // above rest on this one test, so a map that comes, goes or turns invalid between calls needs
    // no notice to this class.
    static IShadowMap* ValidShadowMap() {
        const CGlobalsBaseEx* base = GetGlobalsBase();
        IShadowMap* map = base != nullptr ? base->ShadowMap : nullptr;
        return map != nullptr && map->IsValid() ? map : nullptr;
    }
    // Follows the chain from the base globals through the main camera and its kit camera to the
    // frame, and gives null as soon as one link is missing. The camera getters turn that null into
    // their fallbacks.
    const Kit::Matrix* Frame() const {
        const CGlobalsBaseEx* base = GetGlobalsBase();
        if (base == nullptr || base->MainCamera == nullptr || base->MainCamera->GetKitCamera() == nullptr) return nullptr;
        Kit::Frame* frame = base->MainCamera->GetKitCamera()->GetFrame();
        return frame != nullptr ? frame->GetLTM() : nullptr;
    }
    CGlobalsLogicEx& m_Globals;
    CDisplayWater* m_Water;
};

// Keeps the address of the source, not a copy, because the fog update reads it later; the source
// must therefore outlive this object. Logic, base globals and engine may each be null, and the
// parts are then built with null entries.
CDisplayLandscape::CDisplayLandscape(CGlobalsLogicEx& globals, const SDisplayLandscapeSource& source)
    : m_Source(&source), m_Globals(globals) {
    CGlobalsBaseEx* base = GetGlobalsBase();
    TwRw::CEngine* engine = TwRw::GetEngine();
    EGL::CLandscape* logic = source.Logic;
    EGL::CTerrainHiRes* hiRes = logic != nullptr ? logic->GetTerrainHiRes() : nullptr;
    EGL::CTerrainLowRes* lowRes = logic != nullptr ? logic->GetTerrainLowRes() : nullptr;
    m_Landscape = std::make_unique<CLandscape>(nullptr, hiRes, lowRes, nullptr);
    // Taken once, here. The far distance query goes on using this set, so it must live as long as
    // the landscape, and a set put in its place later would not be noticed.
    m_Cells = base != nullptr ? base->MainVisibleCells.get() : nullptr;

    SLandscapeResourcesParams resources;
    resources.Device = Kit::Engine::GetDevice();
    resources.Terrain = source.Terrain;
    resources.Quality = base != nullptr ? base->QualityOptions.get() : nullptr;
    resources.EngineStartValue1 = engine != nullptr ? engine->m_StartValue1 : 0;
    resources.TextureNames = source.Terrain != nullptr ? source.Terrain->GetTerrainTextureIDManager() : nullptr;
    resources.Effects = base != nullptr ? base->Effects : nullptr;
    m_Resources = std::make_unique<CLandscapeResources>(resources);

    Tw::CSignal0* lost = engine != nullptr ? &engine->m_DeviceLost : nullptr;
    Tw::CSignal0* restored = engine != nullptr ? &engine->m_DeviceRestored : nullptr;
    // Water exists only when the source names water types. It has to come after the resources,
    // which it borrows, and before the neighbours, which copy its raw pointer and would otherwise
    // hold null for good.
    if (source.Water != nullptr) {
        SDisplayWaterSource water;
        water.Logic = logic;
        water.Props = source.Water;
        water.TextureNames = resources.TextureNames;
        m_Water = std::make_unique<CDisplayWater>(water, m_Resources.get());
    }
    m_Neighbours = std::make_unique<CNeighbours>(globals, m_Water.get());
    SLandscapeFogOfWarParams fog;
    fog.Effects = resources.Effects;
    fog.PostEffects = base != nullptr ? base->PostEffects.get() : nullptr;
    // Without display props both luminances keep the defaults of the parameter struct.
    if (base != nullptr && base->DisplayProps != nullptr) {
        fog.NeverSeenLuminance = base->DisplayProps->FogOfWarNeverSeenLuminance;
        fog.SeenLuminance = base->DisplayProps->FogOfWarSeenLuminance;
    }
    fog.DeviceLost = lost;
    fog.DeviceRestored = restored;
    // Asked through the neighbours at each call, so a changed render flag counts without
    // rebuilding the fog. A set flag answers true; missing render settings answer false. The
    // captured this ties the callback to the landscape's life.
    fog.FogOfWarOff = [this] { return m_Neighbours->IsRenderFlagSet(RenderFlagFogOfWar); };
    fog.WorldWidth = m_Landscape->GetWorldWidth();
    fog.CloudTexture = [this] { return m_Resources->GetFogOfWarTexture(); };
    m_FogOfWar = std::make_unique<CLandscapeFogOfWar>(fog);

    SLandscapeRegionsParams regions;
    regions.HiRes = hiRes;
    regions.LowRes = lowRes;
    // These entries are addresses of flags that live in the logic's grids, so the grids must
    // outlive the regions. An entry whose grid is missing keeps its default.
    if (hiRes != nullptr) regions.HeightChanges = &hiRes->GetChangeFlags();
    if (lowRes != nullptr) {
        regions.TerrainTypeChanges = &lowRes->GetTerrainTypeChanges();
        regions.WaterHeightChanges = &lowRes->GetWaterHeightChanges();
        regions.WaterTypeChanges = &lowRes->GetWaterTypeChanges();
    }
    if (logic != nullptr && logic->GetVertexColors() != nullptr)
        regions.VertexColorChanges = &logic->GetVertexColors()->GetChangeFlags();
    regions.Landscape = m_Landscape.get();
    regions.Resources = m_Resources.get();
    regions.Cache = GetCache();
    regions.Effects = resources.Effects;
    regions.Neighbours = m_Neighbours.get();
    regions.FogOfWar = m_FogOfWar.get();
    regions.DeviceLost = lost;
    regions.DeviceRestored = restored;
    // Left unset without water, so the regions have no way to make water regions then.
    if (m_Water != nullptr) {
        regions.MakeWaterRegion = [this](int32_t column, int32_t row) { return m_Water->MakeRegion(column, row); };
    }
    m_Regions = std::make_unique<CLandscapeRegions>(regions);
    // Regions and water need each other. The regions got their callback into the water at
    // construction, and the water can learn of the regions only now; a water region made inside
    // the regions' constructor would be made before the water has this pointer.
    if (m_Water != nullptr) m_Water->SetRegions(m_Regions.get());
    m_Diagnostics = std::make_unique<CLogicDiagnosticGridSource>(
        logic, globals.GameLogic != nullptr ? globals.GameLogic->GetTerritoryManager() : nullptr, m_Landscape.get());
}

// The regions borrow the fog, the resources and, through a callback, the water, so they go before
// all three. The fog's callback reads the resources, so the fog goes before them. The neighbours
// and the query landscape are left to the member destructors, which run after this body, so they
// outlast every part that borrows them.
CDisplayLandscape::~CDisplayLandscape() {
    m_Diagnostics.reset();
    m_Regions.reset();
    m_Water.reset();
    m_FogOfWar.reset();
    m_Resources.reset();
}

// The signal is a member of the regions, so the pointer is good only while this landscape lives.
Tw::CSignal0* CDisplayLandscape::GetTerrainChangedSignal() { return &m_Regions->OnTerrainChanged; }

Tw::CSignal0* CDisplayLandscape::GetWaterChangedSignal() { return &m_Regions->OnWaterChanged; }

const IDiagnosticGridSource* CDisplayLandscape::GetDiagnosticSource() const { return m_Diagnostics.get(); }

// The inside test comes first so that the blocking word is read only for squares within the grid;
// a square outside counts as no water. A word of 0xA00 has the tested bit and gives true, 0x500
// lacks it and gives false.
bool CDisplayLandscape::IsWaterSquare(int32_t x, int32_t y) const {
    return m_Diagnostics->IsInsideBlockingGrid(x, y) && (m_Diagnostics->GetBlockingWord(x, y) & 0x200u) != 0;
}

// Column and row count regions, not squares, and out of range values give null. For water, null
// also covers a region that was not made, one that holds no water, and one whose object is not an
// ILandscapeRegionBase.
const ILandscapeRegionBase* CDisplayLandscape::GetSurfaceRegion(int32_t column, int32_t row, bool water) const {
    if (column < 0 || row < 0 || column >= m_Regions->GetRegionCountX() || row >= m_Regions->GetRegionCountY())
        return nullptr;
    if (!water) return m_Regions->GetTerrainRegion(column, row);
    IWaterRegion* region = m_Regions->GetWaterRegion(column, row);
    return region != nullptr && region->HasWater() ? dynamic_cast<const ILandscapeRegionBase*>(region) : nullptr;
}

void CDisplayLandscape::RenderDecals(const CVisibleCellSet& cells, uint32_t kind) { m_Regions->RenderDecals(cells, kind); }

bool CDisplayLandscape::IsTerrainChangedAt(int32_t column, int32_t row) const {
    return m_Regions->IsTerrainChangedAt(column, row);
}

// The landscape holds no cache of its own; it passes on the one that GetTerrainCache returns.
CTerrainCache* CDisplayLandscape::GetCache() const { return GetTerrainCache(); }

ILandscapeFogOfWar* CDisplayLandscape::GetFogOfWar() { return m_FogOfWar.get(); }

void CDisplayLandscape::ReloadTerrainTextures() { m_Resources->GetTerrainTextures().ReloadAll(); }

Platform::Kit::Texture* CDisplayLandscape::GetFogOfWarTexture() { return m_Resources->GetFogOfWarTexture(); }

float CDisplayLandscape::GetSurfaceHeight(float x, float y) const { return m_Landscape->GetSurfaceHeight(x, y); }

// On false the caller's height is left as it was.
bool CDisplayLandscape::GetHeight(float x, float y, float& height) const {
    if (!m_Landscape->IsInside(x, y)) return false;
    height = m_Landscape->GetHeight(x, y);
    return true;
}

// Unlike GetHeight, makes no inside test, so points outside get whatever the landscape query
// answers.
float CDisplayLandscape::GetTerrainHeight(float x, float y) const { return m_Landscape->GetHeight(x, y); }

// The query takes two points, so the end is start plus direction and the length of the direction
// matters: start z 500 with direction z -100 ends at 400. The hit is written only on success.
bool CDisplayLandscape::IntersectRay(const SRay& ray, float hit[3]) const {
    const Kit::Vec3 start{ray.Start[0], ray.Start[1], ray.Start[2]};
    const Kit::Vec3 end{ray.Start[0] + ray.Direction[0], ray.Start[1] + ray.Direction[1],
                        ray.Start[2] + ray.Direction[2]};
    Kit::Vec3 out{};
    if (!m_Landscape->IntersectRay(nullptr, start, end, out, kRaySurfaceHeight)) return false;
    hit[0] = out.x, hit[1] = out.y, hit[2] = out.z;
    return true;
}

// Measures over the main set kept at construction, not one from the caller. No set, or a distance
// of 0, gives 100000, while 2500 comes back as 2500.
float CDisplayLandscape::GetFarthestVisibleDistance(const float cameraPosition[3]) const {
    const float distance = m_Cells != nullptr ? m_Regions->GetFarthestVisibleDistance(*m_Cells, cameraPosition) : 0.0f;
    return distance > 0.0f ? distance : kNoRegionDistance;
}

// Logic changes are applied first so that visibility is computed over regions that already know of
// them. A null camera still updates the cells, only without a frustum. The frustum lives on the
// stack and is valid just for the call.
void CDisplayLandscape::UpdateVisibility(Kit::Camera* camera, CVisibleCellSet& cells) {
    m_Regions->ApplyLogicChanges();
    if (camera == nullptr) {
        m_Regions->ComputeVisibility(cells, nullptr);
        return;
    }
    const CCameraRegionFrustum frustum(camera);
    m_Regions->ComputeVisibility(cells, &frustum);
}

void CDisplayLandscape::UpdateFogOfWar(const CVisibleCellSet& cells) {
    // The source's exploration, else the attached logic's for the viewing
    // player.  Without one (the player has no exploration handler) the
    // texture holds the never-seen luminance and no fog data, so the fog
    // pass is skipped.
    const IExplorationHandler* exploration = m_Source->Exploration;
    const ITerritorySquareRuns* territories = m_Source->Territories;
    // The logic's territories are asked for only when its exploration is used too, and territories
    // named by the source are kept in either case.
    if (exploration == nullptr && m_Globals.GameLogic != nullptr) {
        exploration = m_Globals.GameLogic->GetExplorationView(m_Globals.ViewingPlayer);
        if (territories == nullptr) territories = m_Globals.GameLogic->GetTerritoryRuns();
    }
    m_FogOfWar->Update(cells, exploration, territories);
}

void CDisplayLandscape::RenderPrepass(CVisibleCellSet& cells) { m_Regions->PrepareFrame(cells, 0); }

// Gets no cell set, so what it draws depends on the state the regions already hold.
void CDisplayLandscape::RenderTerrain() { m_Regions->RenderTerrain(); }

void CDisplayLandscape::RenderFogOfWar(const CVisibleCellSet& cells) { m_Regions->RenderFogOfWar(cells); }

void CDisplayLandscape::RenderTerrainForShadows(const CVisibleCellSet& cells) { m_Regions->RenderTerrainForShadows(cells); }

uint32_t CDisplayLandscape::UpdateWaterReflectionVisibility(Kit::Camera* camera, const CVisibleCellSet& cells,
                                                            bool shaders) {
    return m_Water != nullptr ? m_Water->UpdateReflectionVisibility(camera, cells, shaders) : 0;
}

void CDisplayLandscape::SetShoreWaveTime(float time) {
    if (m_Water != nullptr) m_Water->SetShoreWaveTime(time);
}

// Asks the regions rather than the water object, so it needs no water test.
bool CDisplayLandscape::HasVisibleWater(const CVisibleCellSet& cells) const { return m_Regions->HasVisibleWater(cells); }

void CDisplayLandscape::RenderWater(const CVisibleCellSet& cells, void* lists[3], bool batch, float time) {
    if (m_Water != nullptr) m_Water->RenderWater(cells, lists, batch, time);
}

uint32_t CDisplayLandscape::RenderIce(const CVisibleCellSet& cells, void* lists[3]) {
    return m_Water != nullptr ? m_Water->RenderIce(cells, lists) : 0;
}

// Affects only landscapes built from now on; existing ones keep the source they were made with.
void InstallDisplayLandscape(const SDisplayLandscapeSource* source) {
    g_Source = source;
    FLandscapeFactory factory = nullptr;
    if (source != nullptr) {
        factory = [](CGlobalsLogicEx& globals) -> IDisplayLandscapeParts* {
            // Tested when the factory runs, since the source may have been replaced or cleared
            // after the factory was set. The new object is not kept here, so the receiver owns it.
            if (g_Source == nullptr) return nullptr;
            return new CDisplayLandscape(globals, *g_Source);
        };
    }
    SetDisplayLandscapeFactory(factory);
}

}  // namespace ED
