/*
 * Joins the water of a landscape to the rest of the display: it owns the water resources and shore
 * waves, makes water regions, and supplies the reflection, refraction and ice passes. The passes
 * run in m_Resources and its reflection targets. What they draw is handed over as callbacks, which
 * look up services such as sky, trees and batches in the globals when called. m_Regions supplies
 * the water levels, and m_Levels is scratch space shared by the visibility and ice passes. Without
 * water props there are no resources, and methods that depend on them return early.
 */
#include "EDisplay/Services/Water/DisplayWater.h"

#include <algorithm>

#include "EDisplay/Props/WaterDisplayProps.h"
#include "EDisplay/Services/Batches/BatchManager.h"
#include "EDisplay/Services/Culling/ReflectionTargets.h"
#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Display/DisplayNeighbours.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Environment/EnvironmentSettings.h"
#include "EDisplay/Services/Environment/EnvironmentSettingsMgr.h"
#include "EDisplay/Services/Environment/IWeather.h"
#include "EDisplay/Services/Landscape/LandscapeRegions.h"
#include "EDisplay/Services/Landscape/LandscapeResources.h"
#include "EDisplay/Services/Overlays/RoadRegions.h"
#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EDisplay/Services/Sky/SkyDome.h"
#include "EDisplay/Services/Sorting/EffectRenderList.h"
#include "EDisplay/Services/Trees/SpeedTreeRenderer.h"
#include "EDisplay/Services/Water/WaterRegion.h"
#include "EDisplay/Services/Water/WaterResources.h"
#include "EDisplay/Services/Water/WaterShoreWaves.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Camera.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Engine/Engine.h"

namespace ED {

namespace Kit = Platform::Kit;

namespace {

// Null while the globals or the effects are missing; the drawing code below then skips its matrix
// update.
TwRw::IEffects* DwEffects() {
    const CGlobalsBaseEx* base = GetGlobalsBase();
    return base != nullptr ? base->Effects : nullptr;
}

// Also false when there are no render settings, so a flag that cannot be read counts as not set.
bool DwFlag(uint32_t flag) {
    const CGlobalsBaseEx* base = GetGlobalsBase();
    return base != nullptr && base->RenderSettings != nullptr && base->RenderSettings->IsFlagSet(flag);
}

// A map that exists but is not valid is treated as none, so callers need only a null test.
IShadowMap* DwShadowMap() {
    const CGlobalsBaseEx* base = GetGlobalsBase();
    IShadowMap* map = base != nullptr ? base->ShadowMap : nullptr;
    return map != nullptr && map->IsValid() ? map : nullptr;
}

// The effective MonsunWater of the attached logic's environment.
float DwMonsunWater() {
    const CGlobalsLogicEx* logic = GetGlobalsLogic();
    if (logic == nullptr || logic->EnvironmentSettings == nullptr) return 0.0f;
    // The static lookup runs once, at the first call that gets this far. If the setting is unknown
    // then, s_ID stays 0 and the next line looks the ID up again on each call.
    static const uint32_t s_ID = FindEnvironmentSettingID("MonsunWater");
    const uint32_t id = s_ID != 0 ? s_ID : FindEnvironmentSettingID("MonsunWater");
    return id != 0 ? std::clamp(logic->EnvironmentSettings->GetEffectiveEnvironmentSettings().FindFloatByID(id), 0.0f, 1.0f)
                   : 0.0f;
}

}  // namespace

CDisplayWater::CDisplayWater(const SDisplayWaterSource& source, CLandscapeResources* landscape)
    : m_Landscape(landscape) {
    EGL::CLandscape* logic = source.Logic;
    m_Grids.HiRes = logic != nullptr ? logic->GetTerrainHiRes() : nullptr;
    m_Grids.LowRes = logic != nullptr ? logic->GetTerrainLowRes() : nullptr;
    m_Grids.Flow = logic != nullptr ? logic->GetWaterFlow() : nullptr;
    m_Grids.Props = source.Props;
    // Without props only the grids are filled in. m_Resources and m_ShoreWaves stay null, and the
    // other methods test for that.
    if (source.Props == nullptr) return;
    CGlobalsBaseEx* base = GetGlobalsBase();
    TwRw::CEngine* engine = TwRw::GetEngine();
    SWaterResourcesParams params;
    params.Device = Kit::Engine::GetDevice();
    params.Props = source.Props;
    params.TextureNames = source.TextureNames;
    params.Effects = DwEffects();
    params.DisplayProps = base != nullptr ? base->DisplayProps : nullptr;
    params.EngineStartValue2 = engine != nullptr ? engine->m_StartValue2 : 0;
    params.Quality = base != nullptr ? base->QualityOptions.get() : nullptr;
    // Passed as a function, so the resources can ask for the current value instead of holding the
    // one from construction.
    params.MonsunWater = &DwMonsunWater;
    m_Resources = std::make_unique<CWaterResources>(params);
    // Made second, because the shore waves are given the resources' textures and a plain pointer
    // to the resources.
    m_ShoreWaves = std::make_unique<CWaterShoreWaves>(*source.Props, params.Effects, params.Device,
                                                      &m_Resources->GetTextures(), m_Resources.get());
}

CDisplayWater::~CDisplayWater() {
    // The shore waves go first, as they were given pointers into the resources.
    m_ShoreWaves.reset();
    m_Resources.reset();
}

// The region receives the address of m_Grids and plain pointers to the resources, the landscape
// and the vertex pool, so it must not be used after this object is gone. Nothing here keeps the
// new region; the caller takes it over.
IWaterRegion* CDisplayWater::MakeRegion(int32_t column, int32_t row) {
    return new CWaterRegion(column, row, &m_Grids, m_Resources.get(), m_Landscape,
                            m_ShoreWaves != nullptr ? m_ShoreWaves->GetVertexPool() : nullptr);
}

bool CDisplayWater::IsSimpleWater() const {
    TwRw::IEffects* effects = DwEffects();
    return effects != nullptr && effects->GetOptions() != nullptr && effects->GetOptions()->IsOptionSet("SimpleWater");
}

// Returns 0 when there are no resources.
uint32_t CDisplayWater::GetWaterEffectID(uint32_t type) const {
    return m_Resources != nullptr ? m_Resources->GetTypeEffectID(type) : 0;
}

// Sets up the callbacks a reflection pass draws with. Some capture this or hold cells by
// reference, so parts must not be used after either is gone. A service missing from the globals
// when a callback runs is skipped.
void CDisplayWater::FillReflectionParts(SReflectionPassParts& parts, void* lists[3], const CVisibleCellSet& cells) {
    const CGlobalsBaseEx* base = GetGlobalsBase();
    parts.Settings = base != nullptr ? base->RenderSettings.get() : nullptr;
    parts.DrawSky = [](Kit::Camera* camera) {
        const CGlobalsBaseEx* globals = GetGlobalsBase();
        if (globals != nullptr && globals->SkyDome != nullptr) globals->SkyDome->RenderSky(camera, true);
    };
    parts.BeginLandscapeShadow = [] {
        IShadowMap* map = DwShadowMap();
        return map != nullptr && map->BeginLandscapeShadow();
    };
    parts.EndLandscapeShadow = [] {
        if (IShadowMap* map = DwShadowMap()) map->EndLandscapeShadow();
    };
    // Uses the cells handed in by the pass, whereas DrawBatches below uses the ones given to this
    // method.
    parts.DrawLandscapeShadow = [this](const CVisibleCellSet& reflected) {
        if (m_Regions != nullptr) m_Regions->RenderAllTerrain(reflected);
    };
    // The objects of the shadow-caster and the opaque list the culler keeps.
    CEffectRenderList* sources[2] = {lists != nullptr ? static_cast<CEffectRenderList*>(lists[0]) : nullptr,
                                     lists != nullptr ? static_cast<CEffectRenderList*>(lists[1]) : nullptr};
    // The two list pointers are copied into the callback, so the lists array itself is not needed
    // later, but the lists it points to are.
    parts.GatherObjects = [sources](ISphereCuller& culler, std::vector<Kit::Atomic*>& objects) {
        for (const CEffectRenderList* list : sources) {
            if (list == nullptr) continue;
            // Starts at 1, so the atomics of bucket 0 are not gathered.
            for (size_t bucket = 1; bucket < list->Buckets().size(); ++bucket) {
                for (Kit::Atomic* atomic : list->Buckets()[bucket].Atomics) {
                    const Kit::Sphere* sphere = atomic->GetWorldBoundingSphere();
                    // The same atomic may turn up in both lists or in several buckets; the search
                    // keeps it from being drawn twice.
                    if (sphere == nullptr || std::find(objects.begin(), objects.end(), atomic) != objects.end()) continue;
                    if (culler.Test(sphere->center.x, sphere->center.y, sphere->center.z, sphere->radius))
                        objects.push_back(atomic);
                }
            }
        }
    };
    parts.DrawObjects = [](const std::vector<Kit::Atomic*>& objects) {
        // The pass draws through a camera of its own, so the effects must take up its matrices
        // before the first atomic is rendered.
        if (TwRw::IEffects* effects = DwEffects()) effects->UpdateCameraMatrices();
        for (Kit::Atomic* atomic : objects) atomic->Render();
    };
    parts.DrawTrees = [](Kit::Camera* camera) {
        const CGlobalsLogicEx* logic = GetGlobalsLogic();
        if (logic == nullptr || logic->Trees == nullptr) return;
        if (TwRw::IEffects* effects = DwEffects()) effects->UpdateCameraMatrices();
        // The trees are told their camera separately, so it has to be set before branches and
        // leaves are drawn.
        logic->Trees->SetCamera(camera);
        logic->Trees->RenderBranches(false);
        logic->Trees->RenderLeaves(false);
    };
    parts.DrawBatches = [&cells](int pass) {
        const CGlobalsLogicEx* logic = GetGlobalsLogic();
        if (logic != nullptr && logic->Batches != nullptr) logic->Batches->Render(static_cast<uint32_t>(pass), cells);
    };
}

// Gathers what the passes at one water level may draw and hands it over in a single call. The
// callbacks hold cells by reference and the caller's lists array by pointer; parts is a local, and
// both must stay alive while the passes run.
void CDisplayWater::RenderLevelRefraction(float level, const std::set<uint32_t>& types, bool skip,
                                          const CVisibleCellSet& cells, void* lists[3], bool batch) {
    if (m_Resources == nullptr) return;
    SWaterLevelPassParts parts;
    parts.Camera = Kit::Camera::GetCurrentCamera();
    parts.RenderTerrain = [this, &cells](SRegionBounds& box, TwRw::CEffect* effect, float height) {
        if (m_Regions != nullptr) m_Regions->RenderRefraction(box, &cells, effect, height);
    };
    parts.RenderObjects = [lists, batch, &cells](const Kit::BBox& box, float height, const Platform::Gfx::Vec4& colour) {
        // The batches below the water, tinted by its colour.
        const CGlobalsLogicEx* logic = GetGlobalsLogic();
        if (batch && logic != nullptr && logic->Batches != nullptr) {
            TwRw::SEffectFloat heightPair;
            heightPair.m_Value = height;
            TwRw::CEffectParameterHandle colourHandle;
            // The address of x passes the colour as four consecutive floats.
            logic->Batches->RenderWithWaterColor(cells, heightPair, colourHandle, &colour.x, "g_WaterHeight");
        }
        if (lists == nullptr) return;
        for (int i = 0; i < 3; ++i) {
            auto* list = static_cast<CEffectRenderList*>(lists[i]);
            if (list == nullptr) continue;
            // Declared outside the callback, so one handle serves all the calls made for this
            // list.
            TwRw::CEffectParameterHandle heightHandle;
            list->RenderRefractionPass(
                box, height,
                [&heightHandle, height](TwRw::CEffect* effect) {
                    // The height fills all four components: 12.5 is passed as (12.5, 12.5, 12.5,
                    // 12.5).
                    const float value[4] = {height, height, height, height};
                    TwRw::SetEffectVectorByName(heightHandle, effect, "g_WaterHeight", value);
                },
                {}, colour, "g_WaterHeight");
        }
    };
    // A set flag turns the roads off. Without render settings DwFlag is false, so the roads stay
    // on.
    parts.RoadsOff = DwFlag(RenderFlagRoads);
    // The trails, then the roads over them, on the refracted ground.
    parts.RenderRoads = [] {
        const CGlobalsLogicEx* logic = GetGlobalsLogic();
        if (logic == nullptr) return;
        for (int kind : {1, 0}) {
            if (logic->RoadRegions[kind] != nullptr) logic->RoadRegions[kind]->Render();
        }
    };
    FillReflectionParts(parts.Reflection, lists, cells);
    parts.Regions = this;
    parts.Cells = &cells;
    parts.Batches = batch;
    // Only one type is passed on. The set is sorted, so {3, 7} passes 3, and an empty set passes
    // 0.
    m_Resources->RenderLevelRefraction(level, types.empty() ? 0 : *types.begin(), skip, parts);
}

void CDisplayWater::ClearLevelMirrors(float level, const std::set<uint32_t>& types, const CVisibleCellSet& cells) {
    if (m_Resources == nullptr) return;
    // Every part left out: the passes clear their targets and draw nothing.
    SWaterLevelPassParts parts;
    parts.Camera = Kit::Camera::GetCurrentCamera();
    parts.Cells = &cells;
    m_Resources->RenderLevelRefraction(level, types.empty() ? 0 : *types.begin(), false, parts);
}

bool CDisplayWater::BeginWaterEffect(uint32_t effect) {
    if (m_Resources == nullptr || !m_Resources->BeginWaterEffect(effect)) return false;
    // Recorded only after a successful begin, which lets EndWaterEffect end just what was begun.
    m_CurrentEffect = effect;
    return true;
}

void CDisplayWater::EndWaterEffect() {
    // 0 means that no effect is open, so a second call in a row ends nothing.
    if (m_Resources != nullptr && m_CurrentEffect != 0) m_Resources->EndWaterEffect(m_CurrentEffect);
    m_CurrentEffect = 0;
}

bool CDisplayWater::BeginShoreWave(uint32_t id, uint32_t layer) {
    return m_ShoreWaves != nullptr && m_ShoreWaves->BeginShoreWave(id, layer);
}

void CDisplayWater::EndShoreWave(uint32_t id, uint32_t layer) {
    if (m_ShoreWaves != nullptr) m_ShoreWaves->EndShoreWave(id, layer);
}

void CDisplayWater::RenderSkyReflection(float height) {
    if (m_Resources == nullptr) return;
    Kit::Camera* camera = Kit::Camera::GetCurrentCamera();
    if (camera == nullptr) return;
    SReflectionPassParts parts;
    // Without lists the object callback gathers nothing, and the cells are those the reflection
    // targets collected themselves.
    FillReflectionParts(parts, nullptr, m_Resources->GetReflectionTargets().GetVisibleCells());
    CReflectionTargets& targets = m_Resources->GetReflectionTargets();
    targets.SetViewFrom(camera);
    targets.RenderSkyReflection(height, true, parts);
    // Brings the effects back to the current camera's matrices after the reflection was drawn
    // through another one.
    if (TwRw::IEffects* effects = DwEffects()) effects->UpdateCameraMatrices();
}

float CDisplayWater::GetIceStrength() const {
    const CGlobalsLogicEx* logic = GetGlobalsLogic();
    return logic != nullptr && logic->Weather != nullptr ? logic->Weather->GetIceStrength() : 0.0f;
}

// Collects the cells that the mirrored cameras see at the water levels in view, open and freezing
// alike. The result is the number of levels, not of cells, and is returned even when there are no
// shaders or no camera.
uint32_t CDisplayWater::UpdateReflectionVisibility(Kit::Camera* camera, const CVisibleCellSet& cells, bool shaders) {
    if (m_Regions == nullptr || m_Resources == nullptr) return 0;
    m_Levels.clear();
    m_Regions->CollectWaterLevels(cells, m_Levels);
    m_Regions->CollectFreezingWaterLevels(cells, m_Levels);
    CReflectionTargets& targets = m_Resources->GetReflectionTargets();
    // Comes before the early return, so the set begins a new frame even when no cells are merged
    // into it.
    targets.GetVisibleCells().BeginFrame();
    if (!shaders || camera == nullptr) return static_cast<uint32_t>(m_Levels.size());
    const CGlobalsBaseEx* base = GetGlobalsBase();
    // A Reflections option of 0 selects the shadow camera. While there are no quality options the
    // main camera is used.
    const bool main = base == nullptr || base->QualityOptions == nullptr || base->QualityOptions->Get(QualityReflections) != 0;
    CVisibleCellSet local;
    for (float level : m_Levels) {
        // Each level starts again from the viewer's camera and is then mirrored at its own height,
        // so one level's mirroring does not carry over into the next.
        targets.SetViewFrom(camera);
        targets.MirrorCameras(level);
        Kit::Camera* reflection = main ? targets.GetMainCamera() : targets.GetShadowCamera();
        if (reflection == nullptr) continue;
        const CCameraRegionFrustum frustum(reflection);
        m_Regions->ComputeVisibility(local, &frustum);
        // The result is a union: a cell seen in the mirror of one level is kept whatever the other
        // levels see.
        targets.GetVisibleCells().Merge(local);
    }
    return static_cast<uint32_t>(m_Levels.size());
}

void CDisplayWater::SetShoreWaveTime(float time) {
    if (m_ShoreWaves != nullptr) m_ShoreWaves->SetShoreWaveTime(time);
}

void CDisplayWater::RenderWater(const CVisibleCellSet& cells, void* lists[3], bool batch, float time) {
    if (m_Regions == nullptr) return;
    // The animations move to the given time before anything is drawn. The regions are rendered
    // even when there are no resources.
    if (m_Resources != nullptr) m_Resources->UpdateAnimations(time);
    m_Regions->RenderWater(cells, lists, batch, 0);
}

uint32_t CDisplayWater::RenderIce(const CVisibleCellSet& cells, void* lists[3]) {
    if (m_Regions == nullptr || m_Resources == nullptr) return 0;
    // The shared list is rebuilt with the freezing levels alone, dropping what
    // UpdateReflectionVisibility left in it.
    m_Levels.clear();
    m_Regions->CollectFreezingWaterLevels(cells, m_Levels);
    Kit::Camera* camera = Kit::Camera::GetCurrentCamera();
    IShadowMap* map = DwShadowMap();
    for (float level : m_Levels) {
        CReflectionTargets& targets = m_Resources->GetReflectionTargets();
        // The reflection of a level is finished before its ice effect begins. Without a current
        // camera it is skipped and the ice is still drawn.
        if (camera != nullptr) {
            SReflectionPassParts parts;
            FillReflectionParts(parts, lists, cells);
            targets.SetViewFrom(camera);
            targets.RenderReflection(level, this, cells, parts, false);
        }
        // The effects return to the viewer's matrices here, since the reflection pass used others;
        // the ice would otherwise be placed by the mirrored view.
        if (TwRw::IEffects* effects = DwEffects()) effects->UpdateCameraMatrices();
        // The effect is ended only if it began. When it does not begin, the ice of this level is
        // left out but still counted in the result.
        if (m_Resources->BeginIceEffect(map != nullptr ? map->GetShadowTexture() : nullptr)) {
            m_Regions->RenderFrozenWater(cells, level);
            m_Resources->EndIceEffect();
        }
    }
    return static_cast<uint32_t>(m_Levels.size());
}

bool CDisplayWater::GetWaterCircle(int column, int row, float level, SWaterCircle& circle) const {
    IWaterRegion* water = m_Regions != nullptr ? m_Regions->GetWaterRegion(column, row) : nullptr;
    // With no region at this place, or none with visible water, the circle keeps the values the
    // caller gave it.
    if (water == nullptr || !water->HasVisibleWater()) return false;
    return water->GetPatchBounds(level, circle.X, circle.Y, circle.Radius);
}

}  // namespace ED
