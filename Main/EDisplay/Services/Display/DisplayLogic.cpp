/*
 * Each turn of display work runs in two halves. Update refreshes what can be seen, and
 * RenderMainCamera passes the main camera to RenderFrame, which sorts the scene into render lists
 * and draws them in a fixed order. Update must run first, because the visible cells it computes
 * drive nearly all later steps: entities, roads, clutter, trees, water and shadows. The helpers
 * share the flag words, the clip planes and the device's render states, so a step often relies on
 * states that an earlier one left behind. Services may be absent, and most steps test for null and
 * go on without them.
 */
#include "EDisplay/Services/Batches/BatchManager.h"
#include "EDisplay/Services/Clutter/ClutterRegions.h"
#include "EDisplay/Services/Attachments/EffectAttachments.h"
#include "EDisplay/Services/Effects/VisibleEffectManager.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Services/Display/DisplayLogic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/DisplayNeighbours.h"
#include "EDisplay/Services/Display/GUIManager.h"
#include "EDisplay/Services/Display/PostEffects.h"
#include "EDisplay/Services/Display/Synchronizer.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Ornamental/OrnamentalItems.h"
#include "EDisplay/Services/Display/SmallServices.h"
#include "EDisplay/Services/Feedback/Auras.h"
#include "EDisplay/Services/Overlays/DiagnosticGrid.h"
#include "EDisplay/Services/Overlays/RoadRegions.h"
#include "EDisplay/Services/Overlays/SelectionDecalSource.h"
#include "EDisplay/Services/Overlays/TerrainDecals.h"
#include "EDisplay/Services/Overlays/TerritoryBorders.h"
#include "EDisplay/Services/Feedback/CommandAcknowledgments.h"
#include "EDisplay/Services/Feedback/PlayerColors.h"
#include "EDisplay/Services/Environment/ClimateZoneMgr.h"
#include "EDisplay/Services/Environment/EnvironmentSettings.h"
#include "EDisplay/Services/Environment/IWeather.h"
#include "EDisplay/Services/Environment/SeasonColorSets.h"
#include "EDisplay/Services/Models/ModelSway.h"
#include "Platform/Kit/Scene/World.h"
#include "EDisplay/Services/Environment/EnvironmentSettingsMgr.h"
#include "EDisplay/Services/Environment/Lighting.h"
#include "EDisplay/Services/Landscape/LandscapeFogOfWar.h"
#include "EDisplay/Services/Overlays/EntityPreview.h"
#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "EDisplay/Services/Resources/ResourceManager.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EDisplay/Services/Sky/Scattering.h"
#include "EDisplay/Services/Sky/SkyDome.h"
#include "EDisplay/Services/Trees/SpeedTreeRenderer.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/Log/LogWriter.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Utils/StateResets.h"

namespace ED {

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;

namespace {

// The chunk type that the debug model's constructor searches its stream for before it reads a
// clump.
constexpr uint32_t kClumpChunk = 16;
// Both biases are in steps of a 24-bit depth buffer. ComputeDepthBiasValues divides them by
// 16777215, so -768 becomes about -4.58e-5 of the depth range.
float g_DepthBiasA = -768.0f;
float g_DepthBiasB = 0.0f;
// Shared by all instances and raised once per CDisplayLogic::Update, so the first update makes it
// 1.
uint32_t g_UpdateCounter = 0;

// The camera's far plane where no landscape regions tell the distance.
constexpr float kFallbackVisibleDistance = kMainCameraFar;

void SetState(uint32_t state, uint32_t value) { Kit::D3D9::SetRenderState(state, value); }
// All 32 bits are set, so RenderEffectBuckets leaves out no pass.
constexpr uint32_t kAllPasses = 0xFFFFFFFFu;
// The list mode used where the occlusion effect plays no part; the trace texts show it in decimal
// as 192.
constexpr uint32_t kStencilMarksIgnored = 0xC0;

}  // namespace

uint32_t GetDisplayUpdateCounter() { return g_UpdateCounter; }

// The new values take effect at the next EnvironmentStep that finds a depth buffer other than 16
// bits, since the biases are computed afresh in each frame.
void DbgSetDepthBias32(float a, float b) {
    g_DepthBiasA = a;
    g_DepthBiasB = b;
}

void GetDepthBias32(float& a, float& b) {
    a = g_DepthBiasA;
    b = g_DepthBiasB;
}

// Fills the four values in the order EnvironmentStep hands them to the effects: bias, second bias,
// slope scale, second slope scale. A 16-bit buffer gets fixed constants, which the debug setters
// don't influence. Every other depth is treated as 24 bits.
void ComputeDepthBiasValues(int depthBits, float values[4]) {
    if (depthBits == 16) {
        values[0] = -6.1036088e-5f;
        values[1] = -2.3842222e-7f;
        values[2] = 0.0f;
        values[3] = 0.0f;
        return;
    }
    values[0] = g_DepthBiasA / 16777215.0f;
    values[1] = -5.9604652e-8f;
    values[2] = g_DepthBiasB / 16777215.0f;
    values[3] = -1.4901163e-8f;
}

// Scales the depth term of the projection so that decals win the depth test against the surface
// they lie on. With near 100, far 1100, a = 1 and b = 1, d is 1000, the denominator is 1200 * 1000
// * 1001, and the factor is 1 - 220000 / 1201200000, about 0.999817. On false the matrix is
// untouched, so the caller has nothing to restore.
bool ApplyDecalDepthBias(Gfx::Matrix& projection, float nearPlane, float farPlane, float a, float b) {
    const float d = (farPlane - nearPlane) * b;
    const float denominator = (nearPlane + farPlane) * d * (a + d);
    // A depth scale of 0 (or planes that cancel) leaves no bias to apply.
    if (d == 0.0f || denominator == 0.0f || !std::isfinite(denominator)) return false;
    const float factor = 1.0f - (2.0f * nearPlane * farPlane * a) / denominator;
    // An infinite or NaN factor would spoil the whole projection, so it is rejected before the
    // matrix is written.
    if (!std::isfinite(factor)) return false;
    projection.m[2][2] *= factor;
    return true;
}

// H is the camera's height over the surface, held between 100 and 1500. Far follows the visible
// distance but stays at least 100 beyond H, which also keeps it above Near. With the camera at
// 900, the surface at 100 and a limit of 10000, H is 800: a distance of 4000 gives Far 4000, 500
// gives 900, and 12000 gives 10000.
SClipPlanes ComputeClipPlanes(float cameraZ, float surface, float farClipMax, float distance) {
    SClipPlanes planes;
    planes.H = std::clamp(cameraZ - surface, 100.0f, 1500.0f);
    planes.Near = 100.0f;
    // A limit that doesn't lie beyond H + 100 would cross the lower bound, so H + 200 replaces it
    // and the range for Far never turns empty.
    const float upper = farClipMax > planes.H + 100.0f ? farClipMax : planes.H + 200.0f;
    if (distance < planes.H + 100.0f) {
        planes.Far = planes.H + 100.0f;
    } else if (upper < distance) {
        planes.Far = upper;
    } else {
        planes.Far = distance;
    }
    return planes;
}

namespace {

struct SVec {
    float x, y, z;
};

SVec Scale(const SVec& a, float f) { return {a.x * f, a.y * f, a.z * f}; }
float Dot(const SVec& a, const SVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
SVec Cross(const SVec& a, const SVec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
SVec Normalised(const SVec& a) {
    const float length = std::sqrt(Dot(a, a));
    // A vector of length zero comes back unchanged, which avoids a division by zero.
    return length > 0.0f ? Scale(a, 1.0f / length) : a;
}
// v turned about the axis by the angle (radians), counter-clockwise looking
// down the axis.
SVec Rotate(const SVec& v, const SVec& axis, float angle) {
    const SVec k = Normalised(axis);
    const float c = std::cos(angle), s = std::sin(angle);
    const SVec kv = Cross(k, v);
    const float kd = Dot(k, v) * (1.0f - c);
    return {v.x * c + kv.x * s + k.x * kd, v.y * c + kv.y * s + k.y * kd, v.z * c + kv.z * s + k.z * kd};
}

}  // namespace

// The sound neighbour's view of the main camera and the weather.
class CDisplayLogic::CSoundInterface final : public ISoundInterface {
public:
    explicit CSoundInterface(CDisplayLogic& owner) : m_Owner(owner) {}

    // The four side planes of the main camera's view.
    void Update(float realTime) {
        // Stored before the camera is read, so GetWindValue follows the time even while there is
        // no camera.
        m_LastRealTime = realTime;
        SVec p, a, u;
        float f, s;
        // Without a camera the planes of the last successful update stay in force.
        if (!ReadCamera(p, a, u, f, s)) return;
        const SVec r = Cross(a, u);
        // Turning the view direction by the half angle plus 90 degrees gives a normal that points
        // out of the view. The vertical half angle is taken as f / s: a view window of 1.0 by 0.75
        // gives f = 45 degrees, s = 1.333 and a vertical half angle of 33.75 degrees.
        const float vertical = f / s + kHalfPi, horizontal = f + kHalfPi;
        const SVec normals[4] = {Rotate(a, r, -vertical), Rotate(a, r, vertical), Rotate(a, u, horizontal),
                                 Rotate(a, u, -horizontal)};
        for (int i = 0; i < 4; ++i) {
            const SVec n = Normalised(normals[i]);
            // The fourth value puts the plane through the camera position, so the plane expression
            // is negative on the inner side.
            m_Planes[i][0] = n.x, m_Planes[i][1] = n.y, m_Planes[i][2] = n.z, m_Planes[i][3] = -Dot(n, p);
        }
    }

    float GetRainStrength() const override {
        CEnvironmentSettingsMgr* environment = m_Owner.m_Globals->EnvironmentSettings.get();
        if (environment == nullptr) return 0.0f;
        // The id is looked up by name at each call. An id of 0 counts as an unknown name and reads
        // as no rain.
        const uint32_t id = GetEnvironmentSettingNames().GetIDByName("RainStrength");
        return id != 0 ? environment->GetEffectiveEnvironmentSettings().FindFloatByID(id) : 0.0f;
    }
    float GetWindValue() const override {
        IWeather* weather = m_Owner.m_Globals->Weather;
        return weather != nullptr ? weather->GetWindScaledAt(m_LastRealTime) : 0.0f;
    }
    bool IsIce() const override {
        IWeather* weather = m_Owner.m_Globals->Weather;
        return weather != nullptr && weather->IsIce();
    }

    // A point is in view only if it lies strictly inside all four planes; one exactly on a plane
    // is out. The planes start as zeros, so nothing is in view before the first successful Update.
    // There is no near or far plane, so distance doesn't matter.
    bool IsInView(float x, float y, float z) const override {
        for (const auto& plane : m_Planes) {
            // The negated comparison also rejects a NaN result, which a plain test for >= 0 would
            // let through.
            if (!(plane[0] * x + plane[1] * y + plane[2] * z + plane[3] < 0.0f)) return false;
        }
        return true;
    }

    // The centre is where the view direction meets the landscape. It fails when the camera looks
    // level or upwards.
    bool GetViewCentre(float centre[3]) const override {
        SVec p, a, u;
        float f, s;
        return ReadCamera(p, a, u, f, s) && GroundHit(p, a, centre);
    }

    // The radius is the distance between the ground under the view's middle and the ground under
    // its upper edge. When that edge reaches the horizon its ray never comes down, so the call
    // returns false and leaves the radius as it was, even if the centre could be found.
    bool GetViewRadius(float& radius) const override {
        SVec p, a, u;
        float f, s;
        float centre[3], edge[3];
        if (!ReadCamera(p, a, u, f, s) || !GroundHit(p, a, centre)) return false;
        const SVec upper = Normalised(Rotate(a, Cross(a, u), f / s));
        if (!GroundHit(p, upper, edge)) return false;
        const float dx = edge[0] - centre[0], dy = edge[1] - centre[1], dz = edge[2] - centre[2];
        radius = std::sqrt(dx * dx + dy * dy + dz * dz);
        return true;
    }

private:
    static constexpr float kHalfPi = 1.57079632679f;

    // Position, at and up of the main camera, its half field of view and
    // aspect; false without a camera.
    bool ReadCamera(SVec& p, SVec& a, SVec& u, float& f, float& s) const {
        const CCameraEx* camera = m_Owner.m_Base.MainCamera.get();
        if (camera == nullptr || camera->GetKitCamera() == nullptr || camera->GetKitCamera()->GetFrame() == nullptr) {
            return false;
        }
        Kit::Camera* kit = camera->GetKitCamera();
        const Kit::Matrix* m = kit->GetFrame()->GetLTM();
        p = {m->pos.x, m->pos.y, m->pos.z};
        a = {m->at.x, m->at.y, m->at.z};
        u = {m->up.x, m->up.y, m->up.z};
        // The view window holds half sizes at distance 1, so its arc tangent is the half angle in
        // radians.
        f = std::atan(kit->GetViewWindow().x);
        // A view window without height would divide by zero, so the aspect falls back to 1.
        s = kit->GetViewWindow().y > 0.0f ? kit->GetViewWindow().x / kit->GetViewWindow().y : 1.0f;
        return true;
    }
    // The landscape's hit of the ray from p along d down to z = 0; false
    // when d does not point down (the ray would have no end) or it misses.
    bool GroundHit(const SVec& p, const SVec& d, float hit[3]) const {
        const IDisplayLandscape* landscape = m_Owner.m_Globals->Landscape;
        if (landscape == nullptr || !(d.z < 0.0f)) return false;
        // Scales the direction so that the ray ends exactly at z = 0. From a height of 1000 with
        // d.z = -0.5, t is 2000 and the ray's z part is -1000.
        const float t = -p.z / d.z;
        if (!std::isfinite(t)) return false;
        SRay ray{};
        ray.Start[0] = p.x, ray.Start[1] = p.y, ray.Start[2] = p.z;
        ray.Direction[0] = d.x * t, ray.Direction[1] = d.y * t, ray.Direction[2] = d.z * t;
        return landscape->IntersectRay(ray, hit);
    }

    CDisplayLogic& m_Owner;
    float m_Planes[4][4] = {};
    float m_LastRealTime = 0.0f;
};

// Reads the first clump from the model's .dff file; the name "Arrow" gives
// Graphics\Models\Arrow.dff. A file that can't be opened or holds no clump chunk is no error: the
// object then draws nothing, as the other methods test m_Clump.
CDebugVisualizationObjectModel::CDebugVisualizationObjectModel(const char* name) {
    const std::string path = std::string("Graphics\\Models\\") + name + ".dff";
    Kit::Stream* stream = Kit::Stream::OpenFile(path.c_str(), false);
    if (stream == nullptr) return;
    if (stream->FindChunk(kClumpChunk, nullptr, nullptr)) m_Clump = Kit::Clump::StreamRead(stream);
    stream->Close();
}

CDebugVisualizationObjectModel::~CDebugVisualizationObjectModel() {
    // The clump belongs to this object, which read it from the stream.
    if (m_Clump != nullptr) Kit::Clump::Destroy(m_Clump);
}

void CDebugVisualizationObjectModel::Render() {
    if (m_Clump != nullptr) m_Clump->Render();
}

void CDebugVisualizationObjectModel::SetPosition(float x, float y, float z) {
    // The position is kept even without a clump.
    m_Position[0] = x, m_Position[1] = y, m_Position[2] = z;
    if (m_Clump != nullptr && m_Clump->GetFrame() != nullptr) {
        // Replace overwrites the frame's matrix, so repeated calls don't add up; a rotation set on
        // the frame before is lost as well.
        m_Clump->GetFrame()->Translate({x, y, z}, Kit::Combine::Replace);
    }
}

// Wires the services the render lists call back into. The lambdas capture this, the lists keep a
// pointer to m_ListServices, and the sorter gets pointers to the lists, so the object must stay at
// one address for its whole life. The lambdas look up their services when called, so a service may
// be set or replaced after construction.
CDisplayLogic::CDisplayLogic(CGlobalsBaseEx& base, IDisplayGameLogic* gameLogic, TwRw::IEffects* effects)
    : m_Base(base), m_Effects(effects) {
    // The sound interface only stores the reference here, so it can be made before m_Globals
    // exists.
    m_Sound = std::make_unique<CSoundInterface>(*this);
    m_Globals = std::make_unique<CGlobalsLogicEx>(gameLogic);
    if (m_Effects != nullptr) m_TextureStages = m_Effects->m_TextureStages;
    m_ListServices.Effects = m_Effects;
    // What the lists bind to the effects they begin: the shadow map and
    // the scattering of the base globals, the landscape's fog of war.
    m_ListServices.BindShadowMap = [this](TwRw::CEffect* effect) {
        if (m_Base.ShadowMap != nullptr) m_Base.ShadowMap->ApplyToEffect(effect);
    };
    m_ListServices.BindEnvironment = [this](TwRw::CEffect* effect) {
        if (m_Base.Scattering != nullptr) m_Base.Scattering->BindScatteringTexture(effect);
    };
    m_ListServices.BindFogOfWar = [this](TwRw::CEffect* effect) {
        if (m_Globals->FogOfWar != nullptr) m_Globals->FogOfWar->SetupEffect(effect);
    };
    m_ListServices.TerrainHeight = [this](float x, float y) {
        float height = 0.0f;
        // A height is 0 both without a landscape and where the landscape has none to give, even if
        // the failed call wrote to the variable.
        if (m_Globals->Landscape != nullptr && !m_Globals->Landscape->GetHeight(x, y, height)) height = 0.0f;
        return height;
    };
    // The players' logos and patterns, from the textures of the resources.
    m_ListServices.PreviewLook = [](Kit::Clump* clump) {
        if (CEntityPreviewManager* previews = FindEntityPreviewManager()) previews->ApplyPreviewLook(clump);
    };
    m_ListServices.PlayerTextures = [this](uint32_t player, Gfx::IBaseTexture*& logo, Gfx::IBaseTexture*& pattern) {
        const CPlayerColors* colours = m_Base.PlayerColors.get();
        IResourceManager* resources = m_Base.ResourceManager;
        // On this early return logo and pattern keep what the caller put in them. Past it both are
        // always written, with null for an id of 0 or a texture without a raster.
        if (colours == nullptr || resources == nullptr) return;
        const auto d3d = [resources](uint32_t id) -> Gfx::IBaseTexture* {
            Kit::Texture* texture = id != 0 ? resources->GetTexture(id) : nullptr;
            return texture != nullptr && texture->GetRaster() != nullptr ? texture->GetRaster()->GetD3DTexture() : nullptr;
        };
        logo = d3d(colours->GetLogoTexture(player));
        pattern = d3d(colours->GetPatternTexture(player));
    };
    // The position in the array is the ERenderList value, so the sorter and RenderList address the
    // same list by the same number.
    std::array<IRenderList*, RenderListCount> lists{};
    for (int i = 0; i < RenderListCount; ++i) {
        m_RenderLists[i].SetServices(&m_ListServices);
        lists[i] = &m_RenderLists[i];
    }
    m_Sorter = std::make_unique<CSceneSorter>(lists);
}

// Fills the render lists and the visible clumps for one camera. RenderFrame must have set the flag
// words, the shadow light direction and the fog of war texture before, and must have emptied the
// visible clumps, because the sort works from these values. The unit count goes to the statistics
// later.
void CDisplayLogic::SortScene(Kit::Camera* camera) {
    SSceneSortContext context;
    context.Camera = camera;
    context.ShadowLight = {m_ShadowLightDirection[0], m_ShadowLightDirection[1], m_ShadowLightDirection[2]};
    context.FlagObjects = Flag(RenderFlagObjects);
    context.FlagObjectsAlphaTestPass = Flag(RenderFlagObjectsAlphaTestPass);
    context.FlagObjectsNonAlpha = Flag(RenderFlagObjectsNonAlpha);
    if (m_Base.DisplayProps != nullptr) context.CloseUpMargin = m_Base.DisplayProps->CloseupCullingMargin;
    if (IWeather* weather = m_Globals->Weather) {
        const SSeasonState season = weather->GetSeasonState();
        // The season is captured by value, so all clumps of one sort are judged by the same state.
        context.SeasonFactor = [season](uint32_t mask) { return SeasonVisibilityFactor(mask, season); };
    }
    context.GlobalVisibleClumps = m_Globals->VisibleClumps.get();
    // Every visible clump with an aura mask gets its aura this frame.
    if (CAuras* auras = m_Base.Auras.get()) {
        // Last frame's auras are dropped first; otherwise clumps that have left the view would
        // keep theirs.
        auras->ClearEntityAuras();
        context.Aura = [auras](const SModelDisplayProps*, Kit::Clump* clump, uint32_t radius) {
            auras->AddEntityAura(clump, static_cast<float>(radius));
        };
    }
    // Begins the frame even without a world, so that the unit count read below belongs to this
    // frame.
    m_Sorter->BeginFrame(context);
    if (m_Base.World != nullptr && m_Base.World->GetKitWorld() != nullptr) {
        m_Sorter->SortWorld(m_Base.World->GetKitWorld());
    }
    m_UnitCount = static_cast<uint32_t>(m_Sorter->GetUnitCount());
}

CDisplayLogic::~CDisplayLogic() {
    // The attachments are not owned by this object and would outlive it, so they are emptied
    // first, while m_Globals still exists.
    GetEffectAttachments().Clear();
    m_Globals.reset();
    m_Sound.reset();
}

ISoundInterface* CDisplayLogic::GetSoundInterface() { return m_Sound.get(); }

// Records the step only while a trace is attached. Many callers trace before they test for the
// service, so an entry shows that a step was reached, not that it drew something.
void CDisplayLogic::Trace(const char* step) {
    if (m_Trace != nullptr) m_Trace->emplace_back(step);
}

// Closes one timed section: the ticks measured by the profiler are added under the section's
// number. Update uses the sections 0 to 9, RenderFrame 10 to 12.
void CDisplayLogic::Lap(int section) {
    uint64_t ticks = 0;
    m_Profiling.Lap(ticks);
    m_Statistics.AddLap(section, ticks);
    if (m_Trace != nullptr) m_Trace->push_back("lap " + std::to_string(section));
}

// The bits are spread over words of 32: bit 37 is bit 5 of word 1. In the drawing steps a set bit
// switches the step off, so zeroed words draw everything. The words are a copy taken at the start
// of RenderFrame, not the live settings.
bool CDisplayLogic::Flag(uint32_t bit) const { return (m_FlagWords[bit / 32] & (1u << (bit % 32))) != 0; }

void CDisplayLogic::DumpLoopCounters() { Tw::LogWrite(m_Statistics.Dump().c_str()); }

void CDisplayLogic::UpdateGUI(float time) {
    if (m_Base.GUIManager == nullptr) return;
    m_Base.GUIManager->Render(time);
    // The dialogs set the device's states themselves.
    Kit::D3D9::RenderStateFlushCache();
}

void CDisplayLogic::Invalidate() {
    if (m_Globals->ClimateZones != nullptr) m_Globals->ClimateZones->Update(0, 0.0f);
    if (m_Globals->VisibleEntities != nullptr) m_Globals->VisibleEntities->PreloadAllModels();
    Trace("PreloadAllModels");
    if (m_Base.ResourceManager != nullptr) m_Base.ResourceManager->PreloadModels();
    Trace("PreloadModels");
}

// Refreshes the visible state for one turn, in an order that follows the data. The visible cells
// come first, then the entities in them, then roads, clutter, territories and trees, which take
// the same cells, and last the decals, which read the updated entities. Moving a consumer ahead of
// step 4 would make it work with the cells of the previous update.
void CDisplayLogic::Update(uint32_t turn, float time, float realTime) {
    // 1
    m_Profiling.Start();
    // The elapsed time is 0 on the first update and when time runs backwards: from 10.0 to 10.5
    // gives 0.5, from 10.0 to 9.0 gives 0.
    const float elapsed = m_LastUpdateTime > 0.0f ? std::max(time - m_LastUpdateTime, 0.0f) : 0.0f;
    m_LastUpdateTime = time;
    m_LastRealTime = realTime;
    Lap(9);
    // 2: the kit's per-frame resource step belongs to the kit.
    ++g_UpdateCounter;
    Lap(3);
    Lap(1);
    // 3
    if (m_Base.RenderSettings != nullptr) m_Base.RenderSettings->UpdateTransition(time, elapsed);
    Lap(9);
    // 4: the landscape regions apply the logic's changes and compute the
    // visible cells.
    Trace("ApplyLogicChanges");
    Lap(2);
    Trace("ComputeVisibility");
    if (m_Globals->LandscapeRegions != nullptr && m_Base.MainCamera != nullptr && m_Base.MainVisibleCells != nullptr)
        m_Globals->LandscapeRegions->UpdateVisibility(m_Base.MainCamera->GetKitCamera(), *m_Base.MainVisibleCells);
    // 5: water reflection visibility.
    if (m_Globals->LandscapeRegions != nullptr && m_Base.MainCamera != nullptr && m_Base.MainVisibleCells != nullptr) {
        // The return value is added to the water counter, so the counter grows from update to
        // update.
        m_Statistics.Counters().Water += m_Globals->LandscapeRegions->UpdateWaterReflectionVisibility(
            m_Base.MainCamera->GetKitCamera(), *m_Base.MainVisibleCells, m_Base.GetOptions().ShaderEffects);
    }
    Trace("ReflectionVisibility");
    Lap(0);
    // 6: the visible entities.
    if (m_Globals->VisibleEntities != nullptr && m_Base.MainVisibleCells != nullptr) {
        m_Globals->VisibleEntities->Update(turn, time, *m_Base.MainVisibleCells);
    }
    Trace("VisibleEntities");
    Lap(4);
    // 7
    if (m_Globals->PathVisualizer != nullptr) m_Globals->PathVisualizer->SetOwner(turn);
    if (m_Globals->LandscapeRegions != nullptr) m_Globals->LandscapeRegions->SetShoreWaveTime(realTime);
    if (m_Base.Acknowledgments != nullptr) m_Base.Acknowledgments->Update(realTime);
    if (m_Base.MainVisibleCells != nullptr) {
        // An entry may be null, as each kind of road region is optional.
        for (const auto& roads : m_Globals->RoadRegions) {
            if (roads != nullptr) roads->UpdateVisibleRegions(*m_Base.MainVisibleCells);
        }
        if (m_Globals->ClutterRegions != nullptr) m_Globals->ClutterRegions->Update(*m_Base.MainVisibleCells, turn);
        if (m_Globals->Territories != nullptr) {
            // Without game logic the territories still get their update, with a null territory
            // manager.
            m_Globals->Territories->Update(
                m_Globals->GameLogic != nullptr ? m_Globals->GameLogic->GetTerritoryManager() : nullptr,
                *m_Base.MainVisibleCells);
        }
    }
    Trace("RoadsTrailsClutterTerritoriesShoreWavesAcknowledgments");
    Lap(5);
    // 8: trees.
    Trace("Trees");
    if (m_Globals->Trees != nullptr && m_Base.MainVisibleCells != nullptr)
        m_Globals->Trees->Update(*m_Base.MainVisibleCells, realTime, time, turn);
    Lap(6);
    // 9: effect attachments and selection decals.
    GetEffectAttachments().Update(turn, time);
    if (m_Globals->SelectionDecals != nullptr) {
        // The source lives only for this call. It is built from pointers that may be null when
        // there are no visible entities or no game logic.
        const CDisplaySelectionSource source(m_Globals->VisibleEntities.get(), m_Globals->GameLogic != nullptr
                                                                                   ? m_Globals->GameLogic->GetEntitiesDisplay()
                                                                                   : nullptr);
        m_Globals->SelectionDecals->Update(source, m_Globals->SelectionLists[0].get(), m_Globals->SelectionLists[1].get());
    }
    Trace("AttachmentsSelectionDecals");
    Lap(7);
    // 10
    m_Sound->Update(realTime);
    Trace("Sound");
    Lap(8);
    m_Profiling.Stop();
}

void CDisplayLogic::RenderMainCamera(float time, IDisplayRenderCallbacks* callbacks) {
    if (m_Base.MainCamera == nullptr || m_Base.MainCamera->GetKitCamera() == nullptr) return;
    RenderFrame(m_Base.MainCamera->GetKitCamera(), time, callbacks);
}

// Sets near and far anew for each frame from the camera's height and the farthest visible region.
// RenderFrame later moves the near plane for the shadow pass and puts it back to 100, while the
// far plane stays as set here.
void CDisplayLogic::ApplyClipPlanes(Kit::Camera* camera) {
    // The conditional gives a temporary copy, whose life the reference extends. A camera without a
    // frame counts as standing at the origin.
    const Kit::Vec3& position = camera->GetFrame() != nullptr ? camera->GetFrame()->GetLTM()->pos : Kit::Vec3{};
    const IDisplayLandscape* landscape = m_Globals->Landscape;
    const float surface = landscape != nullptr ? landscape->GetSurfaceHeight(position.x, position.y) : 0.0f;
    const float farMax = m_Base.RenderSettings != nullptr ? m_Base.RenderSettings->m_FarClipMax : kDefaultFarClipMax;
    const float cameraPosition[3] = {position.x, position.y, position.z};
    const float distance = m_Globals->LandscapeRegions != nullptr
                               ? m_Globals->LandscapeRegions->GetFarthestVisibleDistance(cameraPosition)
                               : kFallbackVisibleDistance;
    const SClipPlanes planes = ComputeClipPlanes(position.z, surface, farMax, distance);
    camera->SetNearClipPlane(planes.Near);
    camera->SetFarClipPlane(planes.Far);
}

// Hands the frame's shared values to the effects and then takes one of two ways: linear fog
// through render states without shader effects, or the scattering values with them. RenderFrame
// calls it after the camera's BeginUpdate, so UpdateCameraMatrices picks up the main camera and
// not the shadow map's.
void CDisplayLogic::EnvironmentStep(Kit::Camera* camera, float time) {
    const CEnvironmentSettings* effective = nullptr;
    if (m_Globals->EnvironmentSettings != nullptr) {
        effective = &m_Globals->EnvironmentSettings->GetEffectiveEnvironmentSettings();
    }
    const Kit::Raster* depth = camera->GetZRaster();
    // The biases depend on the precision of this camera's depth buffer; without one, 24 bits are
    // assumed.
    ComputeDepthBiasValues(depth != nullptr ? depth->GetDepth() : 24, m_DepthBias);
    const bool shaders = m_Base.GetOptions().ShaderEffects;
    if (m_Effects != nullptr) {
        m_Effects->SetDepthBias(m_DepthBias[0]);
        m_Effects->SetDepthBiasEx(m_DepthBias[1]);
        m_Effects->SetSlopeScaleDepthBias(m_DepthBias[2]);
        m_Effects->SetSlopeScaleDepthBiasEx(m_DepthBias[3]);
        IWeather* weather = m_Globals->Weather;
        if (weather != nullptr) {
            m_Effects->SetWeatherValues(weather->GetWindAt(time), weather->GetRainStrength(),
                                        weather->GetSnowStrength(), weather->GetIceStrength());
        }
        m_Effects->SetTime(time);
        m_Effects->UpdateCameraMatrices();
        // The lighting: the hemisphere ambient, the sun as light 0 (light 1
        // black and off) and the shadow light's direction.
        if (CLighting* lighting = m_Globals->Lighting.get()) {
            const auto colour = [](const CLightColor& c) { return TwRw::SFloat4{c[0], c[1], c[2], c[3]}; };
            m_Effects->SetAmbientColors(colour(lighting->GetSkyColor()), colour(lighting->GetGroundColor()));
            CLightSource& sun = lighting->GetSunLight();
            const TwRw::CRwV3d direction = sun.GetDirection();
            const float sunDirection[3] = {direction.x, direction.y, direction.z};
            const float down[3] = {0.0f, 0.0f, -1.0f};
            // Light 1 is passed as black with intensity 0. It still gets a direction, pointing
            // down, so that no zero vector is handed over.
            m_Effects->SetDirectionalLights(colour(sun.GetColor()), sunDirection, sun.GetIntensity(),
                                            TwRw::SFloat4{0.0f, 0.0f, 0.0f, 0.0f}, down, 0.0f);
            const TwRw::CRwV3d shadow = lighting->GetShadowLight().GetDirection();
            const float shadowDirection[3] = {shadow.x, shadow.y, shadow.z};
            m_Effects->SetShadowLightDirection(shadowDirection);
        }
    }
    Trace("Environment");
    if (!shaders) {
        // Fixed-function fog from the render states.
        float lightsEnable = 0.0f;
        if (effective != nullptr) {
            const uint32_t id = GetEnvironmentSettingNames().GetIDByName("LightsEnable");
            // Clamping keeps the scale below within 0.975 to 1.3, whatever value the settings
            // hold.
            if (id != 0) lightsEnable = std::clamp(effective->FindFloatByID(id), 0.0f, 1.0f);
        }
        const float start = m_Base.RenderSettings != nullptr ? m_Base.RenderSettings->m_FogStart : 5000.0f;
        const float end = m_Base.RenderSettings != nullptr ? m_Base.RenderSettings->m_FogEnd : 15000.0f;
        // Lights draw the fog nearer. With the value at 0 the scale is 1.3, so the default range
        // of 5000 to 15000 becomes 6500 to 19500; at 1 the scale is 0.975 and the range 4875 to
        // 14625.
        const float scale = (1.0f - 0.25f * lightsEnable) * 1.3f;
        const float scaledStart = start * scale, scaledEnd = end * scale;
        uint32_t startBits, endBits;
        // Direct3D 9 takes these float states as the raw bits of a 32-bit integer; a plain
        // conversion to an integer would set a wrong distance.
        std::memcpy(&startBits, &scaledStart, 4);
        std::memcpy(&endBits, &scaledEnd, 4);
        SetState(Gfx::RS_FOGTABLEMODE, Gfx::FOG_LINEAR);
        SetState(Gfx::RS_FOGCOLOR, FogColour());
        SetState(Gfx::RS_FOGENABLE, 1);
        SetState(Gfx::RS_FOGSTART, startBits);
        SetState(Gfx::RS_FOGEND, endBits);
        // The effects get the unscaled distances, while the device states above hold the scaled
        // ones.
        if (m_Effects != nullptr) m_Effects->SetFog(start, end);
        Trace("FixedFunctionFog");
        return;
    }
    // The shared scattering values, with the scattering's texture.
    IWeather* weather = m_Globals->Weather;
    if (m_Effects != nullptr && weather != nullptr) {
        const float intensity =
            m_Globals->Lighting != nullptr ? m_Globals->Lighting->GetSunLight().GetIntensity() : 1.0f;
        // The arrays are named locals, so the pointers passed below stay valid for the whole call.
        const auto array = [](const TwRw::CRwV3d& v) { return std::array<float, 3>{v.x, v.y, v.z}; };
        const auto particle = array(weather->GetParticleHazeCoefficient());
        const auto air = array(weather->GetAirHazeCoefficient());
        const auto sun = array(weather->GetSunColor(intensity));
        const auto light = array(weather->GetScatterLightDirection());
        // The cast gives null for a null pointer and for any other implementation of the
        // interface. The effects then get no texture and an inverse far distance of 1.
        const auto* scattering = dynamic_cast<const CScattering*>(m_Base.Scattering);
        m_Effects->SetScatteringParameters(particle.data(), air.data(), weather->GetPhaseAsymmetry(), sun.data(),
                                           weather->GetDistanceFactor(), light.data(),
                                           scattering != nullptr ? scattering->GetRaster() : nullptr,
                                           scattering != nullptr ? scattering->GetInverseFarDistance() : 1.0f);
    }
    Trace("ScatteringParameters");
}

// The fog colour of the fixed-function path: the weather's sun colour for
// the sun's intensity, each channel × 12.75, clamped and truncated; black
// without a weather display.
uint32_t CDisplayLogic::FogColour() const {
    float rgb[3] = {0.0f, 0.0f, 0.0f};
    if (m_Globals->Weather != nullptr) {
        const float intensity = m_Globals->Lighting != nullptr ? m_Globals->Lighting->GetSunLight().GetIntensity() : 1.0f;
        const TwRw::CRwV3d sun = m_Globals->Weather->GetSunColor(intensity);
        rgb[0] = sun.x, rgb[1] = sun.y, rgb[2] = sun.z;
    }
    uint32_t colour = 0xFF000000u;
    for (int channel = 0; channel < 3; ++channel) {
        // A sun colour of (10, 20, 30) gives 127.5, 255 and 382.5, which become 127, 255 and 255.
        // The shifts of 16, 8 and 0 place them as 0xFF7FFFFF.
        const float value = std::clamp(rgb[channel] * 12.75f, 0.0f, 255.0f);
        colour |= static_cast<uint32_t>(value) << (16 - 8 * channel);
    }
    return colour;
}

// Puts the biased projection on the device for the decals. The result must go to
// RestoreDecalProjection, which acts only on true. There is one saved matrix, so the pairs must
// not be nested. The projection is read from the device, so the camera that draws has to be active
// already.
bool CDisplayLogic::InstallDecalProjection(Kit::Camera* camera) {
    IDisplayCameraManager* cameras = GetDisplayCameraManager();
    if (cameras == nullptr) return false;
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    if (device == nullptr) return false;
    device->GetTransform(Gfx::TS_PROJECTION, &m_SavedProjection);
    Gfx::Matrix biased = m_SavedProjection;
    if (!ApplyDecalDepthBias(biased, camera->GetNearClipPlane(), camera->GetFarClipPlane(),
                             cameras->GetDecalBiasOffset(), cameras->GetDecalBias())) {
        return false;
    }
    device->SetTransform(Gfx::TS_PROJECTION, biased);
    // The effects must take up the changed projection too, otherwise shader-drawn decals would
    // keep the unbiased depth.
    if (m_Effects != nullptr) m_Effects->UpdateCameraMatrices();
    Trace("DecalProjection");
    return true;
}

void CDisplayLogic::RestoreDecalProjection(bool installed) {
    if (!installed) return;
    if (Gfx::IDevice* device = Kit::Engine::GetDevice()) device->SetTransform(Gfx::TS_PROJECTION, m_SavedProjection);
    if (m_Effects != nullptr) m_Effects->UpdateCameraMatrices();
    Trace("ProjectionRestored");
}

// Draws the alpha-tested and the opaque objects and decides whether ornamental items and batches
// can be used. RenderFrame passes the two results on to the water and to AlphaObjects, so this has
// to run before both. With the objects switched off both results are false.
void CDisplayLogic::Objects(uint32_t occlusion, bool& ornamentalUsable, bool& batchingUsable) {
    CRenderSettingsEx* settings = m_Base.RenderSettings.get();
    // 1: the ornamental items take the regions of the visible cells; 2:
    // the batches need a batch manager that can instance.
    ornamentalUsable = !Flag(RenderFlagObjects) && !Flag(RenderFlagObjectsOrnamentalItems) &&
                       !Flag(RenderFlagUseOrnamentalItemsSystem);
    if (ornamentalUsable) {
        // The last operand does work: it hands over the ornamental regions, and only when the
        // services before it exist.
        ornamentalUsable = m_Globals->OrnamentalItems != nullptr && m_Globals->VisibleEntities != nullptr &&
                           m_Base.MainVisibleCells != nullptr &&
                           m_Globals->VisibleEntities->HandOrnamentalRegions(*m_Base.MainVisibleCells);
        // A system that can't work is switched off in the settings. m_FlagWords is not touched, so
        // the flag first counts when RenderFrame copies the words again.
        if (!ornamentalUsable && settings != nullptr) settings->SetFlag(RenderFlagUseOrnamentalItemsSystem, true);
    }
    batchingUsable = !Flag(RenderFlagObjects) && !Flag(RenderFlagBatches) && !Flag(RenderFlagUseBatching);
    if (batchingUsable) {
        batchingUsable = m_Globals->Batches != nullptr && m_Globals->Batches->SupportsInstancing();
        // The same switching off for batches, so a device without instancing isn't asked again
        // while the flag stays set.
        if (!batchingUsable && settings != nullptr) settings->SetFlag(RenderFlagUseBatching, true);
    }
    if (Flag(RenderFlagObjects)) return;
    // 3: the alpha-test pass.
    SetState(Gfx::RS_ALPHAREF, 144);
    SetState(Gfx::RS_ALPHAFUNC, Gfx::CMP_GREATER);
    SetState(Gfx::RS_ALPHABLENDENABLE, 0);
    SetState(Gfx::RS_ALPHATESTENABLE, 1);
    SetState(Gfx::RS_ZWRITEENABLE, 1);
    // With the occlusion effect on, the lists are rendered in mode 0 instead of the mode that
    // ignores the stencil marks.
    const uint32_t mode = occlusion != 0 ? 0 : kStencilMarksIgnored;
    if (!Flag(RenderFlagObjectsAlphaTestPass)) {
        Trace(occlusion != 0 ? "AlphaTest mode 0" : "AlphaTest mode 192");
        RenderList(RenderListAlphaTest, mode);
        if (ornamentalUsable) {
            Trace("OrnamentalItems 32");
            m_Globals->OrnamentalItems->Render(kOrnamentalAlphaTestPass, OrnamentalCamera(m_FrameCamera));
        }
    }
    if (batchingUsable && m_Base.MainVisibleCells != nullptr) {
        Trace("Batches 1");
        m_Globals->Batches->Render(kBatchPassMain, *m_Base.MainVisibleCells);
    }
    if (!Flag(RenderFlagSpeedTrees)) {
        Trace("TreeFrondsLeaves");
        if (m_Globals->Trees != nullptr) {
            m_Globals->Trees->RenderFronds(false);
            m_Globals->Trees->RenderLeaves(false);
        }
    }
    SetState(Gfx::RS_ALPHAREF, 0);
    // 4: the opaque pass.
    if (!Flag(RenderFlagObjectsNonAlpha)) {
        // The alpha test is still enabled from the pass above, so the opaque list is tested
        // against the same reference.
        SetState(Gfx::RS_ALPHAREF, 144);
        Trace(occlusion != 0 ? "Opaque mode 0" : "Opaque mode 192");
        RenderList(RenderListOpaque, mode);
        SetState(Gfx::RS_ALPHAREF, 0);
    }
}

// The result always points downwards. A light that shines level or up is replaced by one straight
// down, as is a missing lighting service.
void CDisplayLogic::UpdateShadowLightDirection() {
    TwRw::CRwV3d at{0.0f, 0.0f, -1.0f};
    if (m_Globals->Lighting != nullptr) at = m_Globals->Lighting->GetShadowLight().GetLightFrame().At;
    if (at.z >= 0.0f) at = {0.0f, 0.0f, -1.0f};
    m_ShadowLightDirection[0] = at.x, m_ShadowLightDirection[1] = at.y, m_ShadowLightDirection[2] = at.z;
}

// Renders the casters into the shadow map; the caller must have made sure that m_Base.ShadowMap is
// not null. False makes RenderFrame give up the frame, whereas true with casters off leaves a
// usable, empty map.
bool CDisplayLogic::ShadowPass(bool batching, bool casters) {
    IShadowMap* map = m_Base.ShadowMap;
    if (!map->IsValid()) {
        // Turns the map's option off as well as reporting failure.
        map->SetUseOption(false);
        return false;
    }
    const CVisibleCellSet* cells = m_Base.MainVisibleCells.get();
    CBatchManager* batches = batching && cells != nullptr ? m_Globals->Batches.get() : nullptr;
    CSpeedTreeRenderer* trees = !Flag(RenderFlagSpeedTrees) && cells != nullptr ? m_Globals->Trees.get() : nullptr;
    // The points of all casters are gathered before BeginRender, which receives them to set up its
    // view. A kind of caster drawn below but not collected here could fall outside that view.
    m_ShadowCasterPoints.clear();
    m_RenderLists[RenderListShadowCasters].CollectShadowCasterCorners(m_ShadowCasterPoints);
    if (batches != nullptr) batches->AddShadowCasterPoints(*cells, m_ShadowCasterPoints);
    if (trees != nullptr) trees->AddShadowCasterBounds(*cells, m_ShadowCasterPoints);
    if (!map->BeginRender(m_ShadowCasterPoints)) return false;
    if (!casters) {
        // Cleared to the far depth: everything lit.
        map->EndRender();
        return true;
    }
    // BeginRender has switched to the shadow map's camera, so the effects need its matrices before
    // anything is drawn.
    if (m_Effects != nullptr) m_Effects->UpdateCameraMatrices();
    // A lower reference than the 144 of the main passes, so more of a half-transparent texture
    // casts a shadow.
    SetState(Gfx::RS_ALPHAREF, 75);
    Trace("ShadowCasters");
    m_RenderLists[RenderListShadowCasters].RenderShadowPass();
    if (batches != nullptr) {
        Trace("ShadowBatches");
        batches->Render(kBatchPassShadow, *cells);
    }
    if (trees != nullptr) {
        // The kit's camera is the shadow map's now: the leaf cards face the
        // light.
        Trace("ShadowTrees");
        // The trees keep this camera after the pass; RenderFrame gives them the main one again
        // before the objects are drawn.
        trees->SetCamera(Kit::Camera::GetCurrentCamera());
        trees->RenderLeaves(true);
        trees->RenderBranches(true);
    }
    SetState(Gfx::RS_ALPHAREF, 0);
    map->EndRender();
    return true;
}

void CDisplayLogic::RenderList(ERenderList list, uint32_t mode) {
    m_RenderLists[list].RenderEffectBuckets(kAllPasses, mode);
}

// Draws the blended objects in two rounds. The first writes only depth and the second only colour,
// so of overlapping layers just the nearest is blended. It must follow the solid objects, whose
// depth hides blended ones behind them.
void CDisplayLogic::AlphaObjects(bool ornamentalUsable, bool batchingUsable) {
    // 1: depth pre-pass, then the alpha-blend list.
    SetState(Gfx::RS_ZWRITEENABLE, 1);
    // No colour channel is written, so the first round leaves only depth.
    SetState(Gfx::RS_COLORWRITEENABLE, 0);
    SetState(Gfx::RS_ZENABLE, 1);
    SetState(Gfx::RS_ZFUNC, Gfx::CMP_LESSEQUAL);
    SetState(Gfx::RS_ALPHATESTENABLE, 1);
    SetState(Gfx::RS_ALPHABLENDENABLE, 1);
    // Pixels with an alpha of 0 or 1 leave no depth, so nearly invisible parts don't hide what
    // lies behind them.
    SetState(Gfx::RS_ALPHAREF, 1);
    Trace("AlphaBlend depth");
    m_RenderLists[RenderListAlphaBlend].RenderEffectBuckets(kAllPasses, 0, [](TwRw::CEffect* effect) {
        // Runs for each effect and lets it opt out of the depth writes; layers of such an effect
        // are then all blended over each other.
        SetState(Gfx::RS_ZWRITEENABLE, effect->GetBoolByName("EffectProperty_DisableAlphaZPass", false) ? 0 : 1);
    });
    // Has to be set again here, since the callback leaves the state of whichever effect came last.
    SetState(Gfx::RS_ZWRITEENABLE, 0);
    // The value 7 stands for red, green and blue; alpha stays unwritten, as in the rest of the
    // frame.
    SetState(Gfx::RS_COLORWRITEENABLE, 7);
    SetState(Gfx::RS_ALPHATESTENABLE, 0);
    SetState(Gfx::RS_ALPHAREF, 0);
    Trace("AlphaBlend mode 192");
    RenderList(RenderListAlphaBlend, kStencilMarksIgnored);
    // 2
    SetState(Gfx::RS_ALPHAFUNC, Gfx::CMP_GREATER);
    SetState(Gfx::RS_ALPHABLENDENABLE, 1);
    SetState(Gfx::RS_ALPHATESTENABLE, 0);
    SetState(Gfx::RS_ALPHAREF, 0);
    SetState(Gfx::RS_ZFUNC, Gfx::CMP_LESSEQUAL);
    SetState(Gfx::RS_ZWRITEENABLE, 0);
    // 3: the second alpha-test pass blends the alpha-tested objects' edges;
    // the pre-pass's depth keeps blended objects in front of them.
    const int32_t twoPass = m_Base.QualityOptions != nullptr ? m_Base.QualityOptions->Get(QualityTwoPassAlpha) : 0;
    if (twoPass != 0 && !Flag(RenderFlagObjects) && !Flag(RenderFlagObjectsAlphaBlendPass)) {
        // A setting of 1 skips this block, and 2 or more draws the second pass. The alpha test is
        // off here, so pixels rejected at 144 in Objects now blend in, while the depth written
        // there keeps them from covering nearer ones.
        if (twoPass != 1) {
            Trace("SecondAlphaTest");
            RenderList(RenderListAlphaTest, kStencilMarksIgnored);
            if (ornamentalUsable && m_Globals->OrnamentalItems != nullptr) {
                Trace("OrnamentalItems 64");
                m_Globals->OrnamentalItems->Render(kOrnamentalAlphaBlendPass, OrnamentalCamera(m_FrameCamera));
            }
            if (batchingUsable && m_Base.MainVisibleCells != nullptr) {
                Trace("Batches 2");
                m_Globals->Batches->Render(kBatchPassAlpha, *m_Base.MainVisibleCells);
            }
        }
        if (!Flag(RenderFlagSpeedTrees)) Trace("SecondTreeFrondsLeaves");
    }
    // 4
    SetState(Gfx::RS_ZFUNC, Gfx::CMP_LESSEQUAL);
    // Depth writes were off for blending, and the steps after this one expect them on.
    SetState(Gfx::RS_ZWRITEENABLE, 1);
}

namespace {
// One switch for all instances. It matters only until an instance has finished its first frame.
bool g_DisplaySpreadStart = false;
}  // namespace

void CDisplayLogic::SetSpreadStart(bool on) { g_DisplaySpreadStart = on; }

// True only for the first frame of the main camera in pass mode 0, and never in screenshot mode.
// m_FramesRendered grows only at the end of a complete frame, so after a frame that was given up
// the next one is again the lighter one.
bool CDisplayLogic::DrawsLighterFirstFrame(const Kit::Camera* camera) const {
    return g_DisplaySpreadStart && m_FramesRendered == 0 && m_PassMode == 0 && !m_Base.GetOptions().ScreenshotMode &&
           m_Base.MainCamera != nullptr && camera == m_Base.MainCamera->GetKitCamera();
}

// Draws one complete frame. The preparation comes first: flags, clip planes, sort, shadow map and
// scattering. All visible drawing then happens between one BeginUpdate and EndUpdate of the
// camera, from solid to transparent. A failed BeginUpdate or shadow pass ends the frame early,
// without counting it as rendered.
void CDisplayLogic::RenderFrame(Kit::Camera* camera, float time, IDisplayRenderCallbacks* callbacks) {
    if (camera == nullptr) return;
    // What a spread start's first frame leaves to the next.
    const bool later = DrawsLighterFirstFrame(camera);
    // 1
    m_Statistics.CountFrame();
    m_Profiling.Start();
    // 2
    if (camera->BeginUpdate() == nullptr) {
        Trace("BeginUpdateFailed");
        return;
    }
    camera->EndUpdate();
    // 3
    if (camera->GetFrame() != nullptr) {
        const Kit::Vec3& position = camera->GetFrame()->GetLTM()->pos;
        m_CameraPosition[0] = position.x, m_CameraPosition[1] = position.y, m_CameraPosition[2] = position.z;
    }
    // 4
    CRenderSettingsEx* settings = m_Base.RenderSettings.get();
    if (settings != nullptr) {
        // Copied once, so all steps of a frame see the same flags, even if the settings change
        // while it is drawn. Without settings the words of before stay in use.
        m_FlagWords[0] = settings->GetFlagWords()[0];
        m_FlagWords[1] = settings->GetFlagWords()[1];
    }
    const CRenderQualityOptions* quality = m_Base.QualityOptions.get();
    auto option = [&](EQualityOption which) { return quality != nullptr ? quality->Get(which) : 0; };
    const bool shadowsWanted = !Flag(RenderFlagShadows);
    const uint32_t occlusion = option(QualityOcclusionEffect) != 0 ? 1 : 0;
    const bool batching = !Flag(RenderFlagBatches);
    if (m_Effects != nullptr && m_Effects->GetOptions() != nullptr) {
        TwRw::IEffectOptions* options = m_Effects->GetOptions();
        const bool noShadowMap = !(shadowsWanted && option(QualityShadowMapSize) > 0);
        // The option is written only when it changes, and before CheckEffectOptions below looks at
        // the options.
        if (options->IsOptionSet("DoNotUseShadowMap") != noShadowMap) {
            options->SetOption("DoNotUseShadowMap", noShadowMap ? 1 : 0);
        }
    }
    // 5
    if (m_Effects != nullptr) {
        m_Effects->CheckEffectOptions();
        TwRw::ResetTextureStages(m_Effects);
    }
    // 6
    const uint32_t anisotropy = 1u << std::clamp(option(QualityAnisotropy), 0, 4);
    for (uint32_t sampler = 0; sampler < 8; ++sampler) {
        Kit::D3D9::SetSamplerState(sampler, Gfx::SAMP_MAXANISOTROPY, anisotropy);
    }
    // 7
    ApplyClipPlanes(camera);
    // Only H is used from this second calculation, as the near plane of the shadow pass.
    const SClipPlanes planes = ComputeClipPlanes(
        m_CameraPosition[2],
        m_Globals->Landscape != nullptr ? m_Globals->Landscape->GetSurfaceHeight(m_CameraPosition[0], m_CameraPosition[1])
                                        : 0.0f,
        settings != nullptr ? settings->m_FarClipMax : kDefaultFarClipMax, camera->GetFarClipPlane());
    // 8: the view matrix for the scattering step.
    Gfx::Matrix view{};
    // Fetched now because the shadow pass brings its own camera, after which the device no longer
    // holds this view. Without a device the matrix stays all zeros.
    if (Gfx::IDevice* device = Kit::Engine::GetDevice()) device->GetTransform(Gfx::TS_VIEW, &view);
    // 9
    if (m_Globals->VisibleClumps != nullptr) m_Globals->VisibleClumps->clear();
    m_UnitCount = 0;
    // 10
    Kit::RGBA clear{0, 0, 0, 1};
    if (m_Base.DisplayProps != nullptr) {
        const auto& colour = m_Base.DisplayProps->ClearColor;
        clear = {colour.R, colour.G, colour.B, colour.A};
    }
    camera->Clear(&clear, Kit::CAMERA_CLEAR_IMAGE | Kit::CAMERA_CLEAR_Z | Kit::CAMERA_CLEAR_STENCIL);
    // 11
    const bool secondMode = IsSecondMode();
    // 12
    if (!Flag(RenderFlagFogOfWar)) {
        Trace("FogOfWarTexture");
        if (m_Globals->LandscapeRegions != nullptr && m_Base.MainVisibleCells != nullptr)
            m_Globals->LandscapeRegions->UpdateFogOfWar(*m_Base.MainVisibleCells);
    }
    // 13
    if (camera->BeginUpdate() != nullptr) camera->EndUpdate();
    // 14
    m_FrameCamera = camera;
    ++m_GatheringStamp;
    UpdateShadowLightDirection();
    // Cleared first, so that a texture that has gone isn't bound from the frame before.
    m_ListServices.FogOfWarTexture = nullptr;
    if (m_Globals->Landscape != nullptr) {
        const Kit::Texture* texture = m_Globals->Landscape->GetFogOfWarTexture();
        if (texture != nullptr && texture->GetRaster() != nullptr)
            m_ListServices.FogOfWarTexture = texture->GetRaster()->GetD3DTexture();
    }
    SortScene(camera);
    Trace("Sort");
    m_FrameCamera = nullptr;
    Lap(11);
    // 15
    m_ShadowMapRendered = false;
    if (shadowsWanted && option(QualityShadowMapSize) != 0) {
        // Pulls the near plane out to the camera's height over the surface, between 100 and 1500,
        // while the shadow map is rendered. Step 18 sets it back to 100.
        camera->SetNearClipPlane(planes.H);
        Trace(batching ? "ShadowPass batches" : "ShadowPass");
        // Without a shadow map the frame goes on unshadowed.
        if (m_Base.ShadowMap != nullptr) {
            // A spread start's first frame clears the shadow map and draws
            // no casters into it: the shadow effects' programs wait for the
            // second frame, which casts the shadows.
            if (!ShadowPass(batching, !later)) {
                Trace("ShadowPassFailed");
                return;
            }
            m_ShadowMapRendered = true;
            // The shadow pass has left its own textures and stages on the device, so the stages
            // are reset before the next user.
            if (m_Effects != nullptr) TwRw::ResetTextureStages(m_Effects);
        }
    }
    // 16
    Trace("Scattering");
    if (m_Base.Scattering != nullptr) {
        const float intensity =
            m_Globals->Lighting != nullptr ? m_Globals->Lighting->GetSunLight().GetIntensity() : 1.0f;
        m_Base.Scattering->RenderScattering(m_Globals->Weather, intensity, view, camera->GetFarClipPlane());
        if (m_Effects != nullptr) TwRw::ResetTextureStages(m_Effects);
    }
    // 17
    if (!Flag(RenderFlagLandscape) && !Flag(RenderFlagTerrain)) {
        Trace("LandscapePrepass");
        if (m_Globals->LandscapeRegions != nullptr && m_Base.MainVisibleCells != nullptr)
            m_Globals->LandscapeRegions->RenderPrepass(*m_Base.MainVisibleCells);
    }
    // 18
    camera->SetNearClipPlane(100.0f);
    if (camera->BeginUpdate() == nullptr) {
        Trace("BeginUpdateFailed");
        return;
    }
    // 19
    SetState(Gfx::RS_MULTISAMPLEANTIALIAS, 1);
    // 20
    EnvironmentStep(camera, time);
    Lap(12);
    // 21
    // A spread start's first frame places no marker: no frame before it is
    // waited for, and its triangle (which draws nothing) would build the
    // driver's programs for one more effect before the map shows.  The
    // second frame finds no marker and waits for none.
    if (!later) {
        if (m_Base.Synchronizer != nullptr) m_Base.Synchronizer->Synchronize();
        Trace("Synchronize");
    }
    Lap(10);
    // 22
    SFrameCounters& counters = m_Statistics.Counters();
    counters.WorldSectors += camera->GetNumVisibleSectors();
    // The bounds mean nothing for an empty cell list, so such a frame adds nothing to them.
    if (const CVisibleCellSet* cells = m_Base.MainVisibleCells.get(); cells != nullptr && !cells->GetList().empty()) {
        counters.VisibleCells += static_cast<double>(cells->GetList().size());
        // Both bounds are inclusive: the columns 3 to 7 count as a width of 5.
        counters.BoxWidth += cells->MaxColumn() - cells->MinColumn() + 1;
        counters.BoxHeight += cells->MaxRow() - cells->MinRow() + 1;
    }
    counters.Units += m_UnitCount;
    const auto size = [&](ERenderList list) { return static_cast<double>(m_RenderLists[list].GetAtomicCount()); };
    counters.VisibleClumps += static_cast<double>(m_Sorter->GetVisibleClumps().size());
    counters.AlphaBlend += size(RenderListAlphaBlend);
    counters.AlphaTest += size(RenderListAlphaTest);
    counters.DecalAtomics += size(RenderListDecalAtomics);
    counters.Particles += size(RenderListParticlesA) + size(RenderListParticlesB);
    counters.EffectsAndOpaque += size(RenderListEffects) + size(RenderListOpaque);
    counters.ShadowCasters += size(RenderListShadowCasters);
    // The largest count of all frames so far. Unlike the counters above, it is assigned and not
    // summed.
    m_UnitMaximum = std::max(m_UnitMaximum, m_UnitCount);
    counters.UnitMaximum = m_UnitMaximum;
    // 23
    m_FrameElapsed = m_LastFrameTime > 0.0f ? std::max(time - m_LastFrameTime, 0.0f) : 0.0f;
    m_LastFrameTime = time;
    if (!Flag(RenderFlagUpdateParticles) && !Flag(RenderFlagParticles) && !secondMode) {
        Trace("ParticlesUpdate");
        m_RenderLists[RenderListParticlesA].UpdateParticleAtomics(m_FrameElapsed);
        m_RenderLists[RenderListParticlesB].UpdateParticleAtomics(m_FrameElapsed);
    }
    // 24
    GetDisplayAnimationClock().Tick(m_FrameElapsed, Flag(RenderFlagUpdateMorphAnim));
    Trace("UVAnimation");
    // 25: the opaque state.
    SetState(Gfx::RS_ALPHABLENDENABLE, 0);
    SetState(Gfx::RS_ALPHAFUNC, Gfx::CMP_GREATER);
    SetState(Gfx::RS_ALPHAREF, 0);
    SetState(Gfx::RS_ALPHATESTENABLE, 1);
    SetState(Gfx::RS_SRCBLEND, 5);
    SetState(Gfx::RS_DESTBLEND, 6);
    SetState(Gfx::RS_STENCILENABLE, 0);
    SetState(Gfx::RS_ZENABLE, 1);
    SetState(Gfx::RS_ZWRITEENABLE, 1);
    SetState(Gfx::RS_ZFUNC, Gfx::CMP_LESSEQUAL);
    SetState(Gfx::RS_COLORWRITEENABLE, 7);
    // 26
    if (!Flag(RenderFlagLandscape) && !Flag(RenderFlagTerrain)) {
        Trace("Landscape");
        if (m_Globals->LandscapeRegions != nullptr) m_Globals->LandscapeRegions->RenderTerrain();
    }
    // 27
    if (!Flag(RenderFlagSky) && m_Globals->Weather != nullptr && m_Globals->Weather->IsCloseUpSettings()) {
        Trace("Sky");
        if (m_Base.SkyDome != nullptr && m_Base.MainCamera != nullptr)
            m_Base.SkyDome->RenderSky(m_Base.MainCamera->GetKitCamera(), false);
    }
    // 28
    m_FrameCamera = camera;
    if (option(QualityClutter) > 0 && !Flag(RenderFlagClutter) && !later) {
        Trace("Clutter");
        if (m_Globals->ClutterRegions != nullptr && m_Base.MainVisibleCells != nullptr)
            m_Globals->ClutterRegions->Render(*m_Base.MainVisibleCells, camera, time);
    }
    // 29
    if (!Flag(RenderFlagDecals)) {
        SetState(Gfx::RS_ALPHABLENDENABLE, 1);
        // Decals are blended over the ground and write no depth, so they can overlap without
        // cutting into each other.
        SetState(Gfx::RS_ZWRITEENABLE, 0);
        const bool installed = InstallDecalProjection(camera);
        if (!Flag(RenderFlagRoads) && !later) {
            Trace("Roads");
            // The trails first, the roads over them.
            for (int kind : {1, 0}) {
                if (m_Globals->RoadRegions[kind] != nullptr) m_Globals->RoadRegions[kind]->Render();
            }
        }
        if (!Flag(RenderFlagDecalsAtomics)) {
            Trace("DecalAtomics");
            RenderList(RenderListDecalAtomics, kStencilMarksIgnored);
        }
        if (option(QualityTerrainQuality) != 0 && !Flag(RenderFlagDecalsDoodads)) {
            Trace("TerrainDecals");
            if (m_Globals->TerrainDecals != nullptr && m_Base.MainVisibleCells != nullptr)
                m_Globals->TerrainDecals->RenderDoodads(*m_Base.MainVisibleCells);
        }
        if (!Flag(RenderFlagDecalsSelections)) {
            Trace("TerrainSelections");
            if (m_Globals->LandscapeRegions != nullptr && m_Base.MainVisibleCells != nullptr)
                m_Globals->LandscapeRegions->RenderDecals(*m_Base.MainVisibleCells, TerrainDecalBuildAid);
        }
        // The planar shadow map lies over the terrain as a decal of its own.
        if (shadowsWanted && m_ShadowMapRendered && m_Base.ShadowMap != nullptr && m_Base.ShadowMap->IsPlanar()) {
            Trace("TerrainShadows");
            if (m_Globals->LandscapeRegions != nullptr && m_Base.MainVisibleCells != nullptr)
                m_Globals->LandscapeRegions->RenderTerrainForShadows(*m_Base.MainVisibleCells);
        }
        SetState(Gfx::RS_ALPHABLENDENABLE, 0);
        SetState(Gfx::RS_ZWRITEENABLE, 1);
        RestoreDecalProjection(installed);
    }
    // 30
    bool ornamentalUsable = false, batchingUsable = false;
    // Undoes the shadow pass, which left the trees facing the light. It must precede Objects,
    // which draws the fronds and leaves.
    if (m_Globals->Trees != nullptr) m_Globals->Trees->SetCamera(camera);
    Objects(occlusion, ornamentalUsable, batchingUsable);
    // 31
    if (m_PassMode == 0 && !Flag(RenderFlagDecals)) {
        SetState(Gfx::RS_ALPHABLENDENABLE, 1);
        SetState(Gfx::RS_ZWRITEENABLE, 0);
        const bool installed = InstallDecalProjection(camera);
        if (!Flag(RenderFlagDecalsSelections)) {
            Trace("SelectionDecals");
            if (m_Globals->LandscapeRegions != nullptr && m_Base.MainVisibleCells != nullptr)
                m_Globals->LandscapeRegions->RenderDecals(*m_Base.MainVisibleCells, TerrainDecalSelection);
        }
        SetState(Gfx::RS_ALPHABLENDENABLE, 0);
        SetState(Gfx::RS_ZWRITEENABLE, 1);
        RestoreDecalProjection(installed);
    }
    // 32
    if (!Flag(RenderFlagBorderPins) && !later) {
        Trace("BorderPins");
        if (m_Globals->Territories != nullptr) m_Globals->Territories->Render();
    }
    // 33: the water, then the frozen water while the weather makes ice.
    if (!Flag(RenderFlagWater) && !Flag(RenderFlagLandscape)) {
        Trace("Water");
        if (m_Globals->LandscapeRegions != nullptr && m_Base.MainVisibleCells != nullptr) {
            // The pointers carry no type, so the order of shadow casters, opaque objects and decal
            // atomics has to stay as RenderWater and RenderIce expect it.
            void* lists[3] = {&m_RenderLists[RenderListShadowCasters], &m_RenderLists[RenderListOpaque],
                              &m_RenderLists[RenderListDecalAtomics]};
            m_Globals->LandscapeRegions->RenderWater(*m_Base.MainVisibleCells, lists, batchingUsable, time);
            const IWeather* weather = m_Globals->Weather;
            if (weather != nullptr && weather->GetIceStrength() > 0.0f)
                counters.Ice += m_Globals->LandscapeRegions->RenderIce(*m_Base.MainVisibleCells, lists);
        }
    }
    // 34
    if (m_PassMode == 0) {
        Trace("Auras");
        if (m_Base.Auras != nullptr) m_Base.Auras->Render();
    }
    // 35
    if (!Flag(RenderFlagLandscape) && !Flag(RenderFlagFogOfWar)) {
        Trace("LandscapeFogOfWar");
        if (m_Globals->LandscapeRegions != nullptr && m_Base.MainVisibleCells != nullptr)
            m_Globals->LandscapeRegions->RenderFogOfWar(*m_Base.MainVisibleCells);
        m_RenderLists[RenderListFogOfWarEffect].RenderFoWPass();
    }
    // 36
    if (!Flag(RenderFlagSpeedTrees) && !secondMode) {
        Trace("TreeBranches");
        if (m_Globals->Trees != nullptr) {
            m_Globals->Trees->SetCamera(camera);
            m_Globals->Trees->RenderBranches(false);
        }
    }
    // 37
    AlphaObjects(ornamentalUsable, batchingUsable);
    // 38
    if (m_PassMode == 0) {
        // The setting picks one of two ways: 1 uses the occlusion effect's own renderer, 2 the
        // occlusion list. Objects has drawn in mode 0 for either.
        if (option(QualityOcclusionEffect) == 1 && m_Base.OcclusionEffect != nullptr) m_Base.OcclusionEffect->Render();
        if (option(QualityOcclusionEffect) == 2) m_RenderLists[RenderListOcclusion].RenderOcclusionPass();
        if (option(QualityOcclusionEffect) != 0) Trace("Occlusion");
        Trace("DiagnosticGrid");
        if (m_Base.DiagnosticGrid != nullptr) m_Base.DiagnosticGrid->Render(camera);
        if (m_Globals->PathVisualizer != nullptr) m_Globals->PathVisualizer->Render();
        Trace("PathVisualizer");
        if (!Flag(RenderFlagParticles) && !later) {
            // Particles are tested against the scene's depth but don't write their own, so they
            // don't cut each other off. A reference of 0 drops only fully transparent pixels.
            SetState(Gfx::RS_ALPHAFUNC, Gfx::CMP_GREATER);
            SetState(Gfx::RS_ALPHABLENDENABLE, 1);
            SetState(Gfx::RS_ALPHATESTENABLE, 1);
            SetState(Gfx::RS_ALPHAREF, 0);
            SetState(Gfx::RS_ZWRITEENABLE, 0);
            Trace("Particles");
            RenderList(RenderListParticlesB, kStencilMarksIgnored);
            RenderList(RenderListParticlesA, kStencilMarksIgnored);
            SetState(Gfx::RS_ZWRITEENABLE, 1);
        }
        if (!Flag(RenderFlagEffects) && !later) {
            Trace("Effects");
            if (CVisibleEffectManager* effects = GetVisibleEffectManager()) effects->Render();
            // The caller's effects are drawn between the visible effects and the effect list,
            // inside the camera's update.
            if (callbacks != nullptr) callbacks->RenderGlobalEffects(time);
            RenderList(RenderListEffects, kStencilMarksIgnored);
        }
    }
    // 39
    SetState(Gfx::RS_ALPHAFUNC, Gfx::CMP_GREATER);
    SetState(Gfx::RS_ALPHABLENDENABLE, 1);
    SetState(Gfx::RS_ALPHATESTENABLE, 1);
    SetState(Gfx::RS_ALPHAREF, 0);
    SetState(Gfx::RS_ZWRITEENABLE, 1);
    // 40
    camera->EndUpdate();
    // 41
    if (m_Effects != nullptr) TwRw::ResetSurfaceProperties(m_Effects);
    // Leaves the device in a known state for whatever draws next, such as the GUI. The surface
    // properties and stages that the effects changed are put back too.
    SetState(Gfx::RS_ALPHABLENDENABLE, 0);
    SetState(Gfx::RS_ALPHAFUNC, Gfx::CMP_GREATER);
    SetState(Gfx::RS_ALPHAREF, 0);
    SetState(Gfx::RS_ALPHATESTENABLE, 1);
    SetState(Gfx::RS_SRCBLEND, 5);
    SetState(Gfx::RS_DESTBLEND, 6);
    SetState(Gfx::RS_ZENABLE, 1);
    SetState(Gfx::RS_ZWRITEENABLE, 1);
    SetState(Gfx::RS_ZFUNC, Gfx::CMP_LESSEQUAL);
    for (uint32_t stage = 0; stage < m_TextureStages; ++stage) {
        // Each stage reads the texture coordinates with its own number again, and the next line
        // turns texture transforms off.
        Kit::D3D9::SetTextureStageState(stage, Gfx::TSS_TEXCOORDINDEX, stage);
        Kit::D3D9::SetTextureStageState(stage, Gfx::TSS_TEXTURETRANSFORMFLAGS, 0);
    }
    Kit::D3D9::ResetRenderStates();
    Trace("Final");
    // 42
    Lap(12);
    m_Profiling.Stop();
    m_Statistics.EndProfiling();
    // Reached only by complete frames. From here on DrawsLighterFirstFrame is false, and the next
    // frame draws all that the first one put off.
    ++m_FramesRendered;
}

}  // namespace ED
