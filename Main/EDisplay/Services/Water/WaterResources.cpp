/*
 * Owns what the water passes share: the texture list and its animations, the effects, the vertex
 * pool, and the refraction and reflection targets. For a water level, RenderLevelRefraction first
 * fills those targets. BeginWaterEffect then binds them to a water effect together with the sun
 * and camera, and EndWaterEffect closes the pass. What differs between water types goes in
 * separately: PrepareType selects the animation and loads the second normal layer,
 * BindTypeTextures hands them to the effect, and SetWaterTypeParameters sets the numbers and
 * colours. A monsoon factor, asked for anew at each use, shifts colours and transparency away from
 * the type's own values.
 */
#include "EDisplay/Services/Water/WaterResources.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Props/WaterDisplayProps.h"
#include "EDisplay/Services/Culling/MirrorCamera.h"
#include "EDisplay/Services/Landscape/LandscapeRegions.h"
#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "EDisplay/Services/Utils/ClipPlanes.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Types.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Resources/RasterUtils.h"

namespace ED {

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

// The constructor looks up these three fixed effects by ID; the water types' effects are found by
// the names in their records instead.
const TwRw::CStaticEffectID g_EffectID_LandscapeIce("LandscapeIce");
const TwRw::CStaticEffectID g_EffectID_LandscapeWaterFoW("LandscapeWaterFoW");
const TwRw::CStaticEffectID g_EffectID_LandscapeTerrainRefraction("LandscapeTerrainRefraction");

namespace {

// An animation no frame count beyond this (its frames are named with four
// digits).
constexpr uint32_t kWresMaxAnimationFrames = 10000;
// What remains in the refraction target wherever neither terrain, objects nor roads are drawn.
constexpr Kit::RGBA kWresRefractionClear{10, 10, 40, 0};

// A missing raster becomes a null texture, so callers can pass on a target that was not created
// without testing it themselves.
Gfx::IBaseTexture* WresRasterTexture(Kit::Raster* raster) { return raster != nullptr ? raster->GetD3DTexture() : nullptr; }
Gfx::IBaseTexture* WresKitTexture(Kit::Texture* texture) {
    return texture != nullptr ? WresRasterTexture(texture->GetRaster()) : nullptr;
}

// A name that does not resolve is skipped and gives false, so an effect need not declare every
// parameter set here. The effect itself must not be null.
bool WresSetFloat(TwRw::CEffectParameterHandle& handle, TwRw::CEffect* effect, const char* name, float value) {
    Gfx::Fx::Handle h = handle.Resolve(effect, name);
    return h != nullptr && Platform::Succeeded(effect->GetD3DXEffect()->SetFloat(h, value));
}

// Uses the effect's own handle table rather than a name. A null texture is still set, which
// replaces whatever was bound before.
void WresSetTexture(TwRw::CEffect* effect, TwRw::EEffectHandle handle, Gfx::IBaseTexture* texture) {
    if (effect != nullptr && effect->GetD3DXEffect() != nullptr && effect->m_Handles[handle] != nullptr)
        effect->GetD3DXEffect()->SetTexture(effect->m_Handles[handle], texture);
}

// One channel blended from `own` towards `monsoon` by m, truncated.
uint8_t WresBlendByte(uint8_t own, uint8_t monsoon, float m) {
    // For example own 10, monsoon 21 and m 0.5 give 15.5, stored as 15. The factor is not limited
    // here, so the clamp keeps the conversion to a byte defined when m lies outside 0..1.
    const float value = static_cast<float>(own) + (static_cast<float>(monsoon) - static_cast<float>(own)) * m;
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

}  // namespace

// One handle per parameter use. The name g_WaterColor has two, WaterColor for the water effects
// and RefractionColor for the refraction effect, so the two effects do not share a handle.
struct CWaterResources::SHandles {
    TwRw::CEffectParameterHandle LightDirection, CameraPos, SkyReflection, WaterShadow, Environment;
    TwRw::CEffectParameterHandle TransparencyFactor, TransparencyOffset, TransparencyMin, TransparencyMax;
    TwRw::CEffectParameterHandle NormalFactor, SmallNormalFactor, DeepWaterColor, WaterColor, BumpBig;
    TwRw::CEffectParameterHandle IceReflections, IceShadowMap, IceBase;
    TwRw::CEffectParameterHandle TextureSize, Refraction;
    // The refraction effect's own.
    TwRw::CEffectParameterHandle RefractionHeight, RefractionColor;
};

// Reader, properties, effects, device and quality options may each be null; the part that depends
// on one is then skipped or gets a default. The texture list has to be made before the animation
// set, which is built on it.
CWaterResources::CWaterResources(const SWaterResourcesParams& params)
    : m_Params(params), m_Handles(std::make_unique<SHandles>()) {
    // Written back into m_Params so that the texture list and the environment texture below use
    // the same reader.
    if (m_Params.Reader == nullptr) m_Params.Reader = &Kit::Texture::D3D9DDSRead;
    m_Textures = std::make_unique<CTextureListByID>(m_Params.TextureNames);
    m_Textures->SetReader(m_Params.Reader);
    // The water animations: one per animation record, its frame count held
    // to what four-digit frame names can hold.
    std::vector<STextureAnimationEntry> table;
    if (m_Params.Props != nullptr) {
        for (const CWaterAnimProps& record : m_Params.Props->GetAnimProps()) {
            STextureAnimationEntry entry;
            entry.Name = record.BumpTexName;
            // Clamped as a signed 64-bit value before the cast: -3 becomes 0 instead of wrapping
            // to about four billion, and 12000 becomes 10000.
            entry.FrameCount = static_cast<uint32_t>(std::clamp<int64_t>(record.BumpTexNum, 0, kWresMaxAnimationFrames));
            entry.Period = record.AnimDuration;
            table.push_back(entry);
        }
    }
    m_Animations = std::make_unique<CAnimatedTextureSet>(*m_Textures, table);
    if (m_Params.Frames != nullptr) m_Animations->SetFrameLoader(m_Params.Frames);
    // Read directly and not through the texture list, so this class holds it and the destructor
    // must destroy it.
    if (m_Params.DisplayProps != nullptr && !m_Params.DisplayProps->EnvironmentTexture.IsEmpty())
        m_Environment = m_Params.Reader(m_Params.DisplayProps->EnvironmentTexture.c_str(), nullptr);

    if (TwRw::IEffects* effects = m_Params.Effects) {
        m_Ice = effects->GetResourceProxyByID(g_EffectID_LandscapeIce.GetID());
        m_WaterFoW = effects->GetResourceProxyByID(g_EffectID_LandscapeWaterFoW.GetID());
        m_RefractionEffect = effects->GetResourceProxyByID(g_EffectID_LandscapeTerrainRefraction.GetID());
        // Every type's effect, loaded now and kept.
        if (m_Params.Props != nullptr) {
            const auto& types = m_Params.Props->GetWaterTypes();
            m_TypeEffects.resize(types.size());
            m_TypeEffectIDs.resize(types.size(), 0);
            // Type 0 is passed over. Its slot, like that of a type with an empty effect name,
            // keeps ID 0, which ResolveEffect treats as no effect.
            for (size_t type = 1; type < types.size(); ++type) {
                const Tw::CStr& name = types[type].EffectName;
                if (name.IsEmpty()) continue;
                m_TypeEffects[type] = effects->GetProxyByName(name.c_str());
                m_TypeEffectIDs[type] = effects->GetIDManager().GetIDByName(name.c_str());
                Tw::ResolveResourceProxy(m_TypeEffects[type]);
            }
        }
    }

    if (m_Params.Device != nullptr) {
        TwRw::SVBPoolDesc pool;
        pool.Device = m_Params.Device;
        pool.VerticesPerBucket = kWaterVerticesPerBucket;
        // A start value of zero or less falls back to 8 buckets; casting a negative one would ask
        // for a huge count.
        pool.Buckets = m_Params.EngineStartValue2 > 0 ? static_cast<uint32_t>(m_Params.EngineStartValue2) : 8u;
        pool.Stride = 0;  // from the format
        // Must equal kWaterFVF and describe SWaterVertex: position 12 bytes, colour 4 and two
        // coordinate pairs 16, together 32.
        pool.FVF = 578;
        m_Pool = new TwRw::CVBPool(pool);
    }
    // The refraction target, unless the pixel-shader 1.3 effects draw.
    if (!TwRw::GetForcePS13() && m_Params.Device != nullptr) {
        m_Refraction = std::make_unique<CRenderTarget>(kRefractionSize, Gfx::FMT_A8R8G8B8);
        // A target without a camera is dropped at once, so elsewhere a non-null m_Refraction also
        // means its camera exists.
        if (m_Refraction->GetCamera() == nullptr) m_Refraction.reset();
    }
    // Called directly for the first setup; later changes arrive through the signal connected next.
    CreateReflectionTargets();
    if (m_Params.Quality != nullptr) Tw::Connect(m_Params.Quality->m_Changed, this, &CWaterResources::OnQualityChanged);
}

// The slot is disconnected first so that a quality change cannot recreate targets during teardown.
// The animations go before the texture list they were built on.
CWaterResources::~CWaterResources() {
    if (m_Params.Quality != nullptr) Tw::DisconnectSlotsOf(m_Params.Quality->m_Changed, this);
    m_Reflection.Destroy();
    m_Refraction.reset();
    if (m_Pool != nullptr) m_Pool->Release();
    if (m_Environment != nullptr) Kit::Texture::Destroy(m_Environment);
    m_Animations.reset();
    m_Textures.reset();
}

void CWaterResources::CreateReflectionTargets() {
    // Without quality options the reflections run at level 2.
    const int32_t level = m_Params.Quality != nullptr ? m_Params.Quality->Get(QualityReflections) : 2;
    const bool ps13 = TwRw::GetForcePS13();
    // When neither the level nor the shader flag differs, the existing targets still fit and are
    // kept. The flag is compared only when this method runs, so changing it alone rebuilds nothing
    // until the next call.
    if (level == m_ReflectionLevel && ps13 == m_ReflectionPS13) return;
    m_ReflectionLevel = level;
    m_ReflectionPS13 = ps13;
    m_Reflection.Destroy();
    if (m_Params.Device != nullptr) m_Reflection.Create(level, ps13);
}

void CWaterResources::OnQualityChanged() { CreateReflectionTargets(); }

// ID 0 is what GetTypeEffectID returns for an unknown type or one without an effect; it ends here
// as null, and BeginWaterEffect then returns false.
TwRw::CEffect* CWaterResources::ResolveEffect(uint32_t id) const {
    return m_Params.Effects != nullptr && id != 0 ? m_Params.Effects->ResolveEffect(id) : nullptr;
}
TwRw::CEffect* CWaterResources::GetIceEffect() const { return Tw::ResolveResourceProxy(m_Ice); }
TwRw::CEffect* CWaterResources::GetWaterFoWEffect() const { return Tw::ResolveResourceProxy(m_WaterFoW); }
TwRw::CEffect* CWaterResources::GetRefractionEffect() const { return Tw::ResolveResourceProxy(m_RefractionEffect); }

uint32_t CWaterResources::GetTypeEffectID(uint32_t type) const {
    return type < m_TypeEffectIDs.size() ? m_TypeEffectIDs[type] : 0;
}

Gfx::IBaseTexture* CWaterResources::TextureOf(uint32_t id) const { return WresKitTexture(m_Textures->Get(id)); }

// Call this before BindTypeTextures for the same type, which only looks up the layer loaded here
// and the current frame of the animation selected here.
void CWaterResources::PrepareType(const CWaterTypeProps& type) {
    m_Animations->Select(type.WaterAnimId);
    m_Textures->Load(type.WaterNormalLayer2);
}

void CWaterResources::BindTypeTextures(TwRw::CEffect* effect, const CWaterTypeProps& type) {
    if (effect == nullptr) return;
    // The large bump texture is set only when it is there; otherwise the effect keeps the one
    // bound earlier. The animation frame below is set in either case.
    if (Gfx::IBaseTexture* big = TextureOf(type.WaterNormalLayer2))
        TwRw::SetEffectTextureByName(m_Handles->BumpBig, effect, "g_TexBumpBig", big);
    WresSetTexture(effect, TwRw::EffectHandle_Diffuse0, WresRasterTexture(m_Animations->GetFrame(type.WaterAnimId)));
}

void CWaterResources::SetWaterEffectParameters(TwRw::CEffect* effect) {
    if (effect == nullptr || effect->GetD3DXEffect() == nullptr) return;
    SHandles& h = *m_Handles;
    if (TwRw::IEffects* effects = m_Params.Effects) {
        // The sun's direction laid almost flat.
        const TwRw::SFloat4& sun = effects->m_LightDir[0];
        // Only the sun's x and y are used. With x 0.6 and y 0 the result is about (0.999, 0,
        // 0.033). The fixed z also keeps the length above zero when the sun stands straight
        // overhead, which gives (0, 0, 1).
        float x = sun.x, y = sun.y, z = 0.02f;
        const float length = std::sqrt(x * x + y * y + z * z);
        x /= length, y /= length, z /= length;
        const float flattened[4] = {x, y, z, 1.0f};
        TwRw::SetEffectVectorByName(h.LightDirection, effect, "g_FlattenedLightDirection", flattened);
        // The last row of the inverse view matrix is the camera's world position. It is right only
        // while the effects' matrices belong to the viewing camera, which is why
        // RenderLevelRefraction refreshes them after drawing into its targets.
        const Gfx::Matrix& inverse = effects->m_ViewInverse;
        const float camera[4] = {inverse.m[3][0], inverse.m[3][1], inverse.m[3][2], 1.0f};
        TwRw::SetEffectVectorByName(h.CameraPos, effect, "g_CameraPos", camera);
    }
    TwRw::SetEffectTextureByName(h.SkyReflection, effect, "g_TexSkyReflection",
                                 WresRasterTexture(m_Reflection.GetSky() != nullptr ? m_Reflection.GetSky()->GetRaster() : nullptr));
    TwRw::SetEffectTextureByName(
        h.WaterShadow, effect, "g_TexWaterShadow",
        WresRasterTexture(m_Reflection.GetShadow() != nullptr ? m_Reflection.GetShadow()->GetRaster() : nullptr));
    WresSetTexture(effect, TwRw::EffectHandle_Diffuse1,
                   WresRasterTexture(m_Reflection.GetMain() != nullptr ? m_Reflection.GetMain()->GetRaster() : nullptr));
    TwRw::SetEffectTextureByName(h.Environment, effect, "g_TexEnvironmentMap", WresKitTexture(m_Environment));
    BindRefraction(effect);
}

// Without a callback the factor is 0, which leaves each type's own colours unchanged.
float CWaterResources::GetMonsunWater() const { return m_Params.MonsunWater ? m_Params.MonsunWater() : 0.0f; }

void CWaterResources::SetWaterTypeParameters(TwRw::CEffect* effect, const CWaterTypeProps& type) {
    if (effect == nullptr || effect->GetD3DXEffect() == nullptr) return;
    SHandles& h = *m_Handles;
    WresSetFloat(h.TransparencyFactor, effect, "g_TransparencyFactor", type.TransparencyFactor);
    WresSetFloat(h.TransparencyOffset, effect, "g_TransparencyOffset", type.TransparencyOffset);
    WresSetFloat(h.TransparencyMin, effect, "g_TransparencyMin", type.TransparencyMin);
    WresSetFloat(h.TransparencyMax, effect, "g_TransparencyMax", type.TransparencyMax);
    WresSetFloat(h.NormalFactor, effect, "g_NormalFactor", type.BumpFactor);
    // The small waves follow the type's bump factor at 15 percent: 2.0 gives 0.3.
    WresSetFloat(h.SmallNormalFactor, effect, "g_SmallNormalFactor", type.BumpFactor * 0.15f);
    const float m = GetMonsunWater();
    const TwRw::CRwRGBA deep = m_Params.DisplayProps != nullptr ? m_Params.DisplayProps->MonsunDeepWaterColor
                                                                : TwRw::CRwRGBA{0, 0, 0, 255};
    const float monsoon[3] = {deep.R / 255.0f, deep.G / 255.0f, deep.B / 255.0f};
    const auto blend = [&](const Tw::CARGB& own, float out[4]) {
        const float channels[3] = {own.Red / 255.0f, own.Green / 255.0f, own.Blue / 255.0f};
        // Linear blend on 0..1 channels: own 0.2, monsoon 0.6 and m 0.5 give 0.4. Unlike
        // WresBlendByte, the result is not clamped.
        for (int c = 0; c < 3; ++c) out[c] = channels[c] + (monsoon[c] - channels[c]) * m;
        out[3] = 1.0f;
    };
    float deepColor[4], color[4];
    blend(type.DeepColor, deepColor);
    blend(type.Color, color);
    TwRw::SetEffectVectorByName(h.DeepWaterColor, effect, "g_DeepWaterColor", deepColor);
    TwRw::SetEffectVectorByName(h.WaterColor, effect, "g_WaterColor", color);
}

// Returns false before opening a pass if the ID resolves to nothing or the effect is not drawable.
// The shared parameters are set ahead of BeginFirstPass because D3DX applies changes made inside
// an open pass only after a commit.
bool CWaterResources::BeginWaterEffect(uint32_t effectID) {
    TwRw::CEffect* effect = ResolveEffect(effectID);
    if (effect == nullptr || !effect->IsDrawable()) return false;
    SetWaterEffectParameters(effect);
    return effect->BeginFirstPass();
}

void CWaterResources::EndWaterEffect(uint32_t effectID) {
    if (TwRw::CEffect* effect = ResolveEffect(effectID)) effect->End();
}

bool CWaterResources::BeginIceEffect(Gfx::IBaseTexture* shadowMap) {
    TwRw::CEffect* effect = GetIceEffect();
    if (effect == nullptr || !effect->IsDrawable()) return false;
    SHandles& h = *m_Handles;
    TwRw::SetEffectTextureByName(
        h.IceReflections, effect, "g_TexReflections",
        WresRasterTexture(m_Reflection.GetMain() != nullptr ? m_Reflection.GetMain()->GetRaster() : nullptr));
    TwRw::SetEffectTextureByName(h.IceShadowMap, effect, "g_TexShadowMap", shadowMap);
    // The ice has no texture setting of its own here: it uses the animation set's default texture,
    // loaded first so that the lookup can find it.
    const uint32_t base = m_Animations->GetDefaultTextureID();
    m_Textures->Load(base);
    TwRw::SetEffectTextureByName(h.IceBase, effect, "g_TexBase", TextureOf(base));
    return effect->BeginFirstPass();
}

void CWaterResources::EndIceEffect() {
    if (TwRw::CEffect* effect = GetIceEffect()) effect->End();
}

void CWaterResources::BindRefraction(TwRw::CEffect* effect) {
    if (m_Refraction == nullptr || m_Refraction->GetRaster() == nullptr || effect == nullptr) return;
    // Despite the parameter's name, x and y carry the size of one texel, the reciprocal of the
    // target's edge length.
    const float size[4] = {1.0f / static_cast<float>(kRefractionSize), 1.0f / static_cast<float>(kRefractionSize), 0.0f,
                           0.0f};
    TwRw::SetEffectVectorByName(m_Handles->TextureSize, effect, "g_TerrainZTextureSize", size);
    TwRw::SetEffectTextureByName(m_Handles->Refraction, effect, "g_TexTerrainRefraction",
                                 WresRasterTexture(m_Refraction->GetRaster()));
}

void CWaterResources::UpdateAnimations(float time) { m_Animations->Update(time); }

// Writes the colour in blue, green, red, alpha order. Alpha stays the type's own; the transparency
// is blended separately and not clamped, so 0.8 towards 0.4 at m 0.5 gives 0.6. Without display
// properties the monsoon side is black with transparency 0.
void CWaterResources::BlendMonsoon(const CWaterTypeProps& type, uint8_t color[4], float& transparency) const {
    const float m = GetMonsunWater();
    const TwRw::CRwRGBA monsoon =
        m_Params.DisplayProps != nullptr ? m_Params.DisplayProps->MonsunWaterColor : TwRw::CRwRGBA{0, 0, 0, 255};
    const float monsoonTransparency =
        m_Params.DisplayProps != nullptr ? m_Params.DisplayProps->MonsunWaterTransparency : 0.0f;
    // The type's colour is stored blue, green, red, alpha.
    color[0] = WresBlendByte(type.Color.Blue, monsoon.B, m);
    color[1] = WresBlendByte(type.Color.Green, monsoon.G, m);
    color[2] = WresBlendByte(type.Color.Red, monsoon.R, m);
    color[3] = type.Color.Alpha;
    transparency = type.TransparencyFactor + (monsoonTransparency - type.TransparencyFactor) * m;
}

// The margin above the water grows with the camera's vertical distance, on either side of the
// surface. Level 100 seen from z 600 gives 100 + 2 + 10 = 112.
float CWaterResources::RefractionClipHeight(float level, float cameraZ) {
    return level + std::fabs(cameraZ - level) / 250.0f + 10.0f;
}

// Run this before the level's water is drawn, since BeginWaterEffect binds the targets filled
// here. With `skip` set or pixel shader 1.3 forced, only the colour is updated. If firstType is 0
// or out of range, the colour of the previous call stays in use.
void CWaterResources::RenderLevelRefraction(float level, uint32_t firstType, bool skip,
                                            const SWaterLevelPassParts& parts) {
    // 1, 2: the level's colour, blended towards the monsoon's (the type's
    // own record is left as it is).
    if (m_Params.Props != nullptr && firstType != 0 && firstType < m_Params.Props->GetWaterTypes().size()) {
        uint8_t color[4];
        float transparency = 0.0f;
        BlendMonsoon(m_Params.Props->GetWaterTypes()[firstType], color, transparency);
        // The indices run backwards because BlendMonsoon delivers blue first. The fourth component
        // carries the transparency, not the colour's alpha.
        m_RefractionColor = {color[2] / 255.0f, color[1] / 255.0f, color[0] / 255.0f, transparency};
    }
    // 3
    if (skip || TwRw::GetForcePS13()) return;
    Kit::Camera* camera = parts.Camera != nullptr ? parts.Camera : Kit::Camera::GetCurrentCamera();
    // 4: the refraction.
    TwRw::CEffect* effect = GetRefractionEffect();
    if (effect != nullptr && m_Refraction != nullptr && camera != nullptr && camera->GetFrame() != nullptr) {
        m_RefractionLevel = static_cast<int32_t>(level);
        // The target's camera takes over the view before its update begins; the effects' matrices
        // are then refreshed so that the terrain effect draws with that camera.
        CopyCameraView(m_Refraction->GetCamera(), camera);
        m_Refraction->BeginUpdate(Kit::CAMERA_CLEAR_IMAGE | Kit::CAMERA_CLEAR_Z, kWresRefractionClear, camera);
        if (m_Params.Effects != nullptr) m_Params.Effects->UpdateCameraMatrices();
        const float height = RefractionClipHeight(level, camera->GetFrame()->GetLTM()->pos.z);
        // The normal points down, so the plane keeps what lies below the height and cuts what
        // rises above it.
        const Gfx::Plane plane = PlaneFromPointNormal({0.0f, 0.0f, height}, {0.0f, 0.0f, -1.0f});
        WresSetFloat(m_Handles->RefractionHeight, effect, "g_WaterHeight", level);
        TwRw::SetEffectVectorByName(m_Handles->RefractionColor, effect, "g_WaterColor", &m_RefractionColor.x);
        // Starts inverted, with the maximum below the minimum, which stands for an empty box. The
        // terrain callback receives it first and the objects callback afterwards, so that order
        // has to stay.
        SRegionBounds box;
        box.BoxMin[0] = box.BoxMin[1] = box.BoxMin[2] = 0.0f;
        box.BoxMax[0] = box.BoxMax[1] = box.BoxMax[2] = -1.0f;
        if (parts.RenderTerrain) parts.RenderTerrain(box, effect, level);
        // Set only after the terrain has been drawn, so the plane cuts objects and roads but not
        // the terrain.
        SetClipPlane(0, plane);
        Kit::D3D9::SetRenderState(Gfx::RS_CLIPPLANEENABLE, Gfx::CLIPPLANE0);
        if (parts.RenderObjects) {
            // The maximum corner comes first in this box type.
            const Kit::BBox waterBox{{box.BoxMax[0], box.BoxMax[1], box.BoxMax[2]},
                                     {box.BoxMin[0], box.BoxMin[1], box.BoxMin[2]}};
            parts.RenderObjects(waterBox, level, m_RefractionColor);
        }
        if (!parts.RoadsOff && parts.RenderRoads) {
            // Roads are laid over the picture without testing or writing depth, while the clip
            // plane still applies. Both states are then set to 1, not to what they were before, so
            // this pass leaves depth testing and writing on.
            Kit::D3D9::SetRenderState(Gfx::RS_ZENABLE, 0);
            Kit::D3D9::SetRenderState(Gfx::RS_ZWRITEENABLE, 0);
            parts.RenderRoads();
            Kit::D3D9::SetRenderState(Gfx::RS_ZENABLE, 1);
            Kit::D3D9::SetRenderState(Gfx::RS_ZWRITEENABLE, 1);
        }
        // Left enabled, the plane would go on cutting whatever is drawn after this pass.
        Kit::D3D9::SetRenderState(Gfx::RS_CLIPPLANEENABLE, 0);
        m_Refraction->EndUpdate();
        // Matches the refresh after BeginUpdate: the effects would otherwise keep the matrices of
        // the refraction camera.
        if (m_Params.Effects != nullptr) m_Params.Effects->UpdateCameraMatrices();
    }
    // 5: the reflection.
    if (camera != nullptr && parts.Cells != nullptr) {
        // Does not depend on the refraction above, so reflections are still drawn when that effect
        // or target is absent. The view must be set before rendering, and the matrices are
        // refreshed afterwards for the water pass that follows.
        m_Reflection.SetViewFrom(camera);
        m_Reflection.RenderReflection(level, parts.Regions, *parts.Cells, parts.Reflection, parts.Batches);
        if (m_Params.Effects != nullptr) m_Params.Effects->UpdateCameraMatrices();
    }
}

}  // namespace ED
