/*
 * Renders the scene's shadow casters from the light into a texture that effects then sample,
 * either as a flat silhouette in a colour raster or as a depth texture. A constructor settles
 * option names and formats, then Recreate builds camera and rasters and switches the effect
 * options on. Per frame, BeginRender takes the casters' points, sets up the light's matrices and
 * leaves the camera open for drawing until EndRender. After that ApplyToEffect and the landscape
 * calls hand out the result. The proxy wraps one such map and builds a new one when the size
 * option changes.
 */
#include "EDisplay/Services/Shadows/ShadowMap.h"

#include <algorithm>

#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "EDisplay/Services/Shadows/LightSpace.h"
#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/World.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/System/Registry.h"
#include "TwRwExt/Effects/EffectIDs.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Engine/Multisampling.h"
#include "TwRwExt/Utils/DrawUtils.h"

namespace ED {

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

namespace {

const TwRw::CStaticEffectID g_EffectID_ShadowMapPlanarGenerate("ShadowMapPlanarGenerate");
// Both maps use the same landscape effect name but bind differently named parameters on it: the
// planar map sets g_TexShadowMap, the depth map sets ShadowMap and ShadowMapViewProjection.
const TwRw::CStaticEffectID g_EffectID_LandscapeShadowPlanarOfPlanar("LandscapeShadowPlanar");
const TwRw::CStaticEffectID g_EffectID_LandscapeShadowPlanarOfDepth("LandscapeShadowPlanar");

// Set by the force-colour development value; read by the depth map.
bool g_ShadowForceColorBuffer = false;

constexpr Kit::RGBA kShadowClearColour{255, 255, 255, 0};

// With row vectors a is applied first, then b. The product goes into a local, so a caller may
// assign it back to one of the inputs, as PlanarPreProjection does.
Gfx::Matrix ShadowMultiply(const Gfx::Matrix& a, const Gfx::Matrix& b) {
    Gfx::Matrix out;
    Gfx::MatrixMultiply(&out, &a, &b);
    return out;
}

Gfx::Matrix ShadowIdentity() {
    Gfx::Matrix m;
    Gfx::MatrixIdentity(&m);
    return m;
}

// Gives null for a missing effect manager, an unresolved proxy or an effect that cannot be drawn,
// so callers need one test. The proxy is resolved anew on every call; no effect pointer is kept
// between calls.
TwRw::CEffect* ShadowEffect(TwRw::IEffects* effects, const TwRw::CEffectProxyRef& proxy) {
    if (effects == nullptr) return nullptr;
    TwRw::CEffect* effect = Tw::ResolveResourceProxy(proxy);
    return effect != nullptr && effect->IsDrawable() ? effect : nullptr;
}

Gfx::IDevice* ShadowDevice() { return Kit::Engine::GetDevice(); }

// The kit's begin-update hook of the planar map: its shear goes before the
// camera's projection.
void PlanarPreProjection(Kit::Camera*, Gfx::Matrix* projection, void* data) {
    *projection = ShadowMultiply(*static_cast<const Gfx::Matrix*>(data), *projection);
}

// At is the direction the light travels. Without globals or lighting the light falls straight
// down, which gives the planar map no shear.
SLightFrame DefaultShadowLight() {
    const CGlobalsLogicEx* logic = GetGlobalsLogic();
    if (logic == nullptr || logic->Lighting == nullptr) {
        SLightFrame down;
        down.At = {0.0f, 0.0f, -1.0f};
        return down;
    }
    return logic->Lighting->GetShadowLight().GetLightFrame();
}

// May return null; the depth map then keeps the default view direction, position and near plane of
// SLightSpaceInputs.
Kit::Camera* DefaultMainCamera() {
    const CGlobalsBaseEx* base = GetGlobalsBase();
    return base != nullptr && base->MainCamera != nullptr ? base->MainCamera->GetKitCamera() : nullptr;
}

Gfx::Vec3 ShadowVec(const TwRw::CRwV3d& v) { return {v.x, v.y, v.z}; }

}  // namespace

// Each step doubles the side: option 1 gives 512, 2 gives 1024, and 6 or more gives 16384. Options
// below 1 give 256, though Recreate builds no map at all for option 0.
int32_t ShadowMapSideForOption(int32_t option) { return option < 1 ? 256 : 256 << std::min(option, 6); }

// Takes clip space to texture space: x from -1..1 to 0..1, and y flipped so that 1 becomes 0. The
// offsets stand in the last row because vectors are rows, so they scale with w and hold after the
// divide. A positive size adds half a texel, for 1024 about 0.000488; size 0 adds none and avoids
// the division.
Gfx::Matrix ShadowTextureBias(int32_t size) {
    Gfx::Matrix bias{};
    const float half = size > 0 ? 0.5f / static_cast<float>(size) : 0.0f;
    bias.m[0][0] = 0.5f;
    bias.m[1][1] = -0.5f;
    bias.m[2][2] = 1.0f;
    bias.m[3][0] = 0.5f + half;
    bias.m[3][1] = 0.5f + half;
    bias.m[3][3] = 1.0f;
    return bias;
}

// --- the common part ------------------------------------------------------------------

CShadowMapBase::CShadowMapBase(const SShadowMapContext& context) : m_Context(context) {
    // Missing callbacks are replaced here, so BeginRender can call Light and MainCamera without
    // testing them.
    if (!m_Context.Light) m_Context.Light = DefaultShadowLight;
    if (!m_Context.MainCamera) m_Context.MainCamera = DefaultMainCamera;
    for (Gfx::Matrix* m : {&m_PreProjection, &m_Spare, &m_LightView, &m_LightProjection, &m_TextureMatrix})
        *m = ShadowIdentity();
    // The base does not call Recreate itself, because the option names and techniques it depends
    // on are set by the derived constructors, which call it last.
    if (m_Context.Quality != nullptr)
        Tw::Connect(m_Context.Quality->m_Changed, this, &CShadowMapBase::OnQualityChanged);
}

// Also drops the device slots that the derived constructors connected. Resources are not released
// here; the derived destructors do that while their own members still exist.
CShadowMapBase::~CShadowMapBase() {
    if (m_Context.Quality != nullptr) Tw::DisconnectSlotsOf(m_Context.Quality->m_Changed, this);
    if (m_Context.DeviceLost != nullptr) Tw::DisconnectSlotsOf(*m_Context.DeviceLost, this);
    if (m_Context.DeviceRestored != nullptr) Tw::DisconnectSlotsOf(*m_Context.DeviceRestored, this);
}

// Without quality settings the option is 0, which means no map is built.
int32_t CShadowMapBase::SizeOption() const {
    return m_Context.Quality != nullptr ? m_Context.Quality->Get(QualityShadowMapSize) : 0;
}

bool CShadowMapBase::IsLowShaderSet() const { return m_Context.Effects != nullptr && m_Context.Effects->m_ForcePS13; }

TwRw::IEffectOptions* CShadowMapBase::Options() const {
    return m_Context.Effects != nullptr ? m_Context.Effects->GetOptions() : nullptr;
}

// Caps the side at what the card can hold: option 6 asks for 16384, but a card limited to 4096
// gets 4096. Without a device, or if the caps cannot be read, the uncapped side is returned.
int32_t CShadowMapBase::GetSize() const {
    int32_t side = ShadowMapSideForOption(SizeOption());
    if (Gfx::IDevice* device = ShadowDevice()) {
        Gfx::Caps caps{};
        if (Platform::Succeeded(device->GetDeviceCaps(&caps))) {
            side = std::min<int32_t>(side, static_cast<int32_t>(caps.MaxTextureWidth));
            side = std::min<int32_t>(side, static_cast<int32_t>(caps.MaxTextureHeight));
        }
    }
    return side;
}

// Starts from a full release, so it serves for the first build as well as for a change of size.
// With option 0 it stops there, with the effect options left at 0.
void CShadowMapBase::Recreate() {
    // 1 .. 4
    ReleaseResources();
    // Noted before anything is created, so after a failed creation OnQualityChanged does not try
    // again until the option takes another value.
    m_AppliedSize = SizeOption();
    if (m_AppliedSize == 0) return;
    if (!CreateResources()) {
        // A failed creation may leave a camera behind; this clears it and sets the options back to
        // 0.
        ReleaseResources();
        return;
    }
    if (!m_GenerateOption.empty() && Options() != nullptr) Options()->SetOption(m_GenerateOption.c_str(), 1);
    SetUseOption(true);
}

void CShadowMapBase::OnQualityChanged() {
    // The signal may report a change of some other quality option, so the map is rebuilt only if
    // its own size option differs from the one last applied.
    if (SizeOption() != m_AppliedSize) Recreate();
}

bool CShadowMapBase::CreateResources() {
    m_Camera = TwRw::CreateCameraWithFrame();
    if (m_Camera == nullptr) return false;
    if (m_Context.World != nullptr) m_Context.World->AddCamera(m_Camera);
    return true;
}

// Can be called repeatedly and on a map that was never built, since every pointer is tested and
// set to null afterwards. Recreate relies on this on its first run.
void CShadowMapBase::ReleaseResources() {
    m_Valid = false;
    if (TwRw::IEffectOptions* options = Options()) {
        if (!m_GenerateOption.empty()) options->SetOption(m_GenerateOption.c_str(), 0);
        if (!m_UseOption.empty()) options->SetOption(m_UseOption.c_str(), 0);
    }
    if (m_Camera != nullptr) {
        // The camera lets go of its rasters before they are destroyed, so it never points at a
        // dead one.
        m_Camera->SetRaster(nullptr);
        m_Camera->SetZRaster(nullptr);
    }
    if (m_ColorRaster != nullptr) Kit::Raster::Destroy(m_ColorRaster);
    if (m_ZRaster != nullptr) Kit::Raster::Destroy(m_ZRaster);
    m_ColorRaster = nullptr;
    m_ZRaster = nullptr;
    if (m_Camera != nullptr) {
        // The world has to forget the camera before the camera is destroyed.
        if (m_Context.World != nullptr) m_Context.World->RemoveCamera(m_Camera);
        TwRw::DestroyCameraWithFrame(m_Camera);
        m_Camera = nullptr;
    }
}

void CShadowMapBase::SetUseOption(bool use) {
    if (TwRw::IEffectOptions* options = Options(); options != nullptr && !m_UseOption.empty())
        options->SetOption(m_UseOption.c_str(), use ? 1 : 0);
}

Gfx::IBaseTexture* CShadowMapBase::GetColorTexture() const {
    return m_ColorRaster != nullptr ? m_ColorRaster->GetD3DTexture() : nullptr;
}

// Leaves effects without the shadow map flag untouched and sets only the parameters the effect has
// handles for. With the low shader set it stops after the texture, so matrix and texel size are
// not passed.
void CShadowMapBase::ApplyToEffect(TwRw::CEffect* effect) {
    if (effect == nullptr || (effect->GetFlags() & TwRw::EffectFlag_UsesShadowMap) == 0) return;
    Gfx::Fx::IEffect* fx = effect->GetD3DXEffect();
    if (fx == nullptr) return;
    if (Gfx::Fx::Handle texture = effect->m_Handles[TwRw::EffectHandle_ShadowMap]) fx->SetTexture(texture, GetShadowTexture());
    if (IsLowShaderSet()) return;
    if (Gfx::Fx::Handle matrix = effect->m_Handles[TwRw::EffectHandle_ShadowMapViewProjection])
        fx->SetMatrix(matrix, &m_TextureMatrix);
    if (Gfx::Fx::Handle texel = effect->m_Handles[TwRw::EffectHandle_ShadowMapTexelSize]) {
        // The maximum with 1 keeps the divisions valid. For a side of 512 the offsets are 0.8 /
        // 512 = 0.0015625 and 0.5 / 512, about 0.000977.
        const float n = static_cast<float>(std::max(GetSize(), 1));
        const Gfx::Vec4 offsets{0.8f / n, 0.8f / n, 0.5f / n, 0.5f / n};
        fx->SetVector(texel, &offsets);
    }
}

// --- the planar silhouette map ---------------------------------------------------------

CShadowMapPlanar::CShadowMapPlanar(const SShadowMapContext& context) : CShadowMapBase(context) {
    m_GenerateOption = "GenShadowMapPlanar";
    m_UseOption = "DoNotUseShadowMap";
    if (m_Context.Effects != nullptr) {
        m_GenerateEffect = m_Context.Effects->GetResourceProxyByID(g_EffectID_ShadowMapPlanarGenerate.GetID());
        m_LandscapeEffect = m_Context.Effects->GetResourceProxyByID(g_EffectID_LandscapeShadowPlanarOfPlanar.GetID());
    }
    if (m_Context.DeviceLost != nullptr) Tw::Connect(*m_Context.DeviceLost, this, &CShadowMapPlanar::OnDeviceLost);
    if (m_Context.DeviceRestored != nullptr)
        Tw::Connect(*m_Context.DeviceRestored, this, &CShadowMapPlanar::OnDeviceReset);
    // Comes last because it uses the option names and effect proxies set above.
    Recreate();
}

// Released here, not in the base destructor, because by then the planar override and the landscape
// effect proxy it needs would be gone.
CShadowMapPlanar::~CShadowMapPlanar() { ReleaseResources(); }

void CShadowMapPlanar::SetLandscapeShadowTexture(Gfx::IBaseTexture* texture) {
    if (TwRw::CEffect* effect = ShadowEffect(m_Context.Effects, m_LandscapeEffect))
        TwRw::SetEffectTextureByName(m_LandscapeTexture, effect, "g_TexShadowMap", texture);
}

bool CShadowMapPlanar::CreateResources() {
    if (!CShadowMapBase::CreateResources()) return false;
    const int32_t side = ShadowMapSideForOption(SizeOption());
    // The 8-bit format is tried first, and 16 bits only if that raster cannot be created.
    m_ColorRaster = Kit::Raster::Create(side, side, 8, Kit::RASTER_CAMERATEXTURE | Kit::RFMT_332);
    if (m_ColorRaster == nullptr) m_ColorRaster = Kit::Raster::Create(side, side, 16, Kit::RASTER_CAMERATEXTURE | Kit::RFMT_565);
    if (m_ColorRaster == nullptr) {
        if (m_Context.World != nullptr) m_Context.World->RemoveCamera(m_Camera);
        TwRw::DestroyCameraWithFrame(m_Camera);
        m_Camera = nullptr;
        return false;
    }
    m_Camera->SetRaster(m_ColorRaster);
    SetLandscapeShadowTexture(GetColorTexture());
    // A missing effect does not make the creation fail: the raster stays, and m_Valid tells
    // whether both effects could be drawn at this moment.
    m_Valid = ShadowEffect(m_Context.Effects, m_GenerateEffect) != nullptr &&
              ShadowEffect(m_Context.Effects, m_LandscapeEffect) != nullptr;
    return true;
}

void CShadowMapPlanar::ReleaseResources() {
    // The landscape effect must drop the texture before the base destroys the raster that owns it.
    SetLandscapeShadowTexture(nullptr);
    CShadowMapBase::ReleaseResources();
}

void CShadowMapPlanar::OnDeviceLost() { SetLandscapeShadowTexture(nullptr); }

bool CShadowMapPlanar::BeginRender(const std::vector<Gfx::Vec3>& points) {
    // 1
    TwRw::CEffect* generate = ShadowEffect(m_Context.Effects, m_GenerateEffect);
    if (m_Camera == nullptr || generate == nullptr) return false;
    // Resolved before anything is drawn, as the handle is used directly further down.
    if (m_GenerateHandles[0].Resolve(generate, "g_ShadowMapTexTrans") == nullptr) return false;
    // 2
    m_Camera->SetProjection(Kit::Projection::Parallel);
    const SLightFrame light = m_Context.Light();
    // Horizontal shift per unit of height. A light along (0.5, 0, -1) gives dx = -0.5, so a point
    // at x = 0 and height 1000 lands at 0 + 0.5 * 1000 = 500. A level light, with z = 0, would
    // divide by zero and is treated as vertical.
    const float dx = light.At.z != 0.0f ? light.At.x / light.At.z : 0.0f;
    const float dy = light.At.z != 0.0f ? light.At.y / light.At.z : 0.0f;
    // 3: a shear that throws each height along the light onto the ground.
    if (!points.empty()) {
        // Without points this block is skipped, and the shear, frame and window of the last call
        // that had points stay in force.
        m_PreProjection = ShadowIdentity();
        // The shear works on view depth, which is 8193 minus the height, and the last row cancels
        // it at height 0. With dx = -0.5, height 1000 has depth 7193 and shifts by -3596.5 +
        // 4096.5 = 500, the same as thrownX gives. The y terms have the opposite signs because the
        // camera's up is world -y. The 8193 here must equal the camera height set below.
        m_PreProjection.m[2][0] = dx;
        m_PreProjection.m[2][1] = -dy;
        m_PreProjection.m[3][0] = -8193.0f * dx;
        m_PreProjection.m[3][1] = 8193.0f * dy;
        // The window covers the points where the shear puts them (thrown
        // along the light onto height 0), so that a high caster's
        // silhouette is not cut off at the map's edge.
        const auto thrownX = [&](const Gfx::Vec3& p) { return p.x - dx * p.z; };
        const auto thrownY = [&](const Gfx::Vec3& p) { return p.y - dy * p.z; };
        float minX = thrownX(points[0]), minY = thrownY(points[0]), maxX = minX, maxY = minY;
        for (const Gfx::Vec3& p : points) {
            minX = std::min(minX, thrownX(p)), maxX = std::max(maxX, thrownX(p));
            minY = std::min(minY, thrownY(p)), maxY = std::max(maxY, thrownY(p));
        }
        // Besides leaving room around the casters, the margin keeps w and h at 2000 or more, so a
        // single point, or points in one line, cannot cause a division by zero below.
        minX -= 1000.0f, minY -= 1000.0f, maxX += 1000.0f, maxY += 1000.0f;
        const float w = maxX - minX, h = maxY - minY;
        Kit::Matrix* frame = m_Camera->GetFrame()->GetMatrix();
        frame->right = {-1.0f, 0.0f, 0.0f};
        frame->up = {0.0f, -1.0f, 0.0f};
        frame->at = {0.0f, 0.0f, -1.0f};
        frame->pos = {(minX + maxX) * 0.5f, (minY + maxY) * 0.5f, 8193.0f};
        m_Camera->GetFrame()->UpdateObjects();
        // The view window takes half extents, so the camera covers exactly minX..maxX and
        // minY..maxY around its centre.
        m_Camera->SetViewWindow({w * 0.5f, h * 0.5f});
        m_Camera->SetNearClipPlane(1.0f);
        // Looking down from 8193, clip distances 1 to 8193 cover heights from 8192 down to 0.
        m_Camera->SetFarClipPlane(8193.0f);
        // Maps the window onto 0..1 in x and y. With minX = -1000 and w = 4000, x = 1000 becomes
        // 0.25 + 0.25 = 0.5.
        m_TexTransform = ShadowIdentity();
        m_TexTransform.m[0][0] = 1.0f / w;
        m_TexTransform.m[1][1] = 1.0f / h;
        m_TexTransform.m[3][0] = -minX / w;
        m_TexTransform.m[3][1] = -minY / h;
        generate->GetD3DXEffect()->SetMatrix(m_GenerateHandles[0].m_Handle, &m_TexTransform);
    }
    // 4
    m_Camera->Clear(&kShadowClearColour, Kit::CAMERA_CLEAR_IMAGE | Kit::CAMERA_CLEAR_Z);
    // The hook belongs to the camera class, not to this camera, so it is set just around
    // BeginUpdate and removed even when that fails. Left in place it would shear the next camera's
    // projection too.
    Kit::Camera::SetBeginUpdateHook(&PlanarPreProjection, &m_PreProjection);
    Kit::Camera* begun = m_Camera->BeginUpdate();
    Kit::Camera::SetBeginUpdateHook(nullptr, nullptr);
    if (begun == nullptr) return false;
    // 5
    Gfx::IDevice* device = ShadowDevice();
    Gfx::Matrix view = ShadowIdentity(), projection = ShadowIdentity();
    // Read back after BeginUpdate, so that the projection already contains the shear applied by
    // the hook.
    device->GetTransform(Gfx::TS_VIEW, &view);
    device->GetTransform(Gfx::TS_PROJECTION, &projection);
    const Gfx::Matrix viewProjection = ShadowMultiply(view, projection);
    const Gfx::Matrix transform = ShadowMultiply(viewProjection, ShadowTextureBias(0));
    TwRw::CEffectParameterHandle viewProjectionHandle;
    TwRw::SetEffectMatrixByName(viewProjectionHandle, generate, "g_ShadowMapViewProjection", viewProjection);
    TwRw::SetEffectMatrixByName(m_GenerateHandles[1], generate, "g_ShadowMapTransform", transform);
    // The casters' drawing begins the effect for each of their buckets; here
    // it is only made sure that it can be begun.
    if (!generate->BeginFirstPass()) {
        // A false return must leave no camera open. On success the camera stays open, and the
        // caller draws and then calls EndRender.
        m_Camera->EndUpdate();
        return false;
    }
    generate->End();
    return true;
}

void CShadowMapPlanar::EndRender() {
    // Ends the camera only while it is the current one, so a call after a failed BeginRender does
    // not end somebody else's update. The null test matters because without any current camera
    // both pointers would be null and compare equal.
    if (m_Camera != nullptr && Kit::Camera::GetCurrentCamera() == m_Camera) m_Camera->EndUpdate();
}

bool CShadowMapPlanar::BeginLandscapeShadow() {
    TwRw::CEffect* effect = ShadowEffect(m_Context.Effects, m_LandscapeEffect);
    if (effect == nullptr) return false;
    // Bound again each time, since OnDeviceLost takes the texture off the effect.
    SetLandscapeShadowTexture(GetColorTexture());
    return effect->BeginFirstPass();
}

void CShadowMapPlanar::EndLandscapeShadow() {
    // Does not check that the effect was begun, so call it only after BeginLandscapeShadow
    // returned true.
    if (TwRw::CEffect* effect = ShadowEffect(m_Context.Effects, m_LandscapeEffect)) effect->End();
}

// --- the depth map -------------------------------------------------------------------------

CShadowMapNV::CShadowMapNV(const SShadowMapContext& context) : CShadowMapBase(context) {
    if (m_Context.Effects != nullptr)
        m_LandscapeEffect = m_Context.Effects->GetResourceProxyByID(g_EffectID_LandscapeShadowPlanarOfDepth.GetID());
    if (Gfx::IDevice* device = ShadowDevice()) {
        m_Null = Platform::Succeeded(device->CheckDeviceFormat(Gfx::USAGE_RENDERTARGET, Gfx::RTYPE_SURFACE, Gfx::FMT_NULL));
        m_DF24 = Platform::Succeeded(device->CheckDeviceFormat(Gfx::USAGE_DEPTHSTENCIL, Gfx::RTYPE_TEXTURE, Gfx::FMT_DF24));
        m_D16 = Platform::Succeeded(device->CheckDeviceFormat(Gfx::USAGE_DEPTHSTENCIL, Gfx::RTYPE_TEXTURE, Gfx::FMT_D16));
        // DF16 must also work together with an X8R8G8B8 colour target to be chosen.
        const bool df16 =
            Platform::Succeeded(device->CheckDeviceFormat(Gfx::USAGE_DEPTHSTENCIL, Gfx::RTYPE_TEXTURE, Gfx::FMT_DF16)) &&
            Platform::Succeeded(device->CheckDepthStencilMatch(Gfx::FMT_X8R8G8B8, Gfx::FMT_DF16));
        // D16 wins over DF24, and DF24 over DF16. GetDepthFormat and ApplyToEffect derive the same
        // choice from m_Technique and m_D16, so a change of order has to be made there as well.
        if (m_D16) {
            m_Technique = TechniqueDepthTexture;
            m_UseOption = "UseShadowMapNV";
            Tw::LogWrite("\nUsing NVidia PCF for shadowmap.\n\n");
        } else if (m_DF24) {
            m_Technique = TechniqueDepthTexture;
            m_UseOption = "UseShadowMapATIF4";
            Tw::LogWrite("\nUsing ATI Fetch4 for shadowmap.\n\n");
        } else if (df16) {
            m_Technique = TechniqueDF16;
            m_UseOption = "UseShadowMapATI";
            Tw::LogWrite("\nUsing DF16 for shadowmap.\n\n");
        }
    }
    // Has to be read before Recreate, because AllocatesColorBuffer depends on it. The flag is
    // shared by the depth maps and is not cleared again, so it also holds for those created later.
    uint32_t force = 0;
    if (Tw::ReadRegistryDword(Tw::RegistryScopeLocalMachine, Tw::GetEngineRegistryKey().c_str(), "Development",
                              "ForceColorBufferAlloc", force) &&
        force == 1) {
        g_ShadowForceColorBuffer = true;
    }
    if (m_Context.DeviceLost != nullptr) Tw::Connect(*m_Context.DeviceLost, this, &CShadowMapNV::OnDeviceLost);
    if (m_Context.DeviceRestored != nullptr) Tw::Connect(*m_Context.DeviceRestored, this, &CShadowMapNV::OnDeviceReset);
    Recreate();
}

CShadowMapNV::~CShadowMapNV() {
    // Takes the depth surface and any dummy colour texture off the rasters before ReleaseResources
    // destroys them.
    OnDeviceLost();
    ReleaseResources();
}

// Decides who owns the colour texture: the raster itself when true, m_DummyColor when false.
// Creation, OnDeviceLost and OnDeviceReset all ask it, so its answer must not change during the
// life of a raster.
bool CShadowMapNV::AllocatesColorBuffer() const {
    return g_ShadowForceColorBuffer || (m_Technique == TechniqueDepthTexture && !m_Null) || TwRw::CanCreateResourceQuery();
}

uint32_t CShadowMapNV::GetDepthFormat() const {
    if (m_Technique == TechniqueDepthTexture) return m_D16 ? Gfx::FMT_D16 : Gfx::FMT_DF24;
    if (m_Technique == TechniqueDF16) return Gfx::FMT_DF16;
    return Gfx::FMT_UNKNOWN;
}

Gfx::IBaseTexture* CShadowMapNV::GetShadowTexture() const { return m_DepthTexture.Get(); }

bool CShadowMapNV::CreateResources() {
    // Without a usable depth format nothing is built, and Recreate leaves the effect options at 0.
    if (m_Technique == TechniqueNone) return false;
    if (!CShadowMapBase::CreateResources()) return false;
    const int32_t n = GetSize();
    // Multisampling is off while the rasters are created, and every way out of this stretch has to
    // resume it.
    TwRw::SuspendMultisampling();
    // The raster is an empty shell without storage; OnDeviceReset puts the surface of the depth
    // texture into it.
    m_ZRaster = Kit::Raster::Create(n, n, 32, Kit::RASTER_ZBUFFER | Kit::RASTER_DONTALLOCATE);
    if (m_ZRaster == nullptr) {
        TwRw::ResumeMultisampling();
        Tw::LogPrintf("Error: %s\n", "Shadow z-raster creation failed.");
        return false;
    }
    const bool colour = AllocatesColorBuffer();
    m_ColorRaster = colour ? Kit::Raster::Create(n, n, 16, Kit::RASTER_CAMERATEXTURE | Kit::RFMT_565)
                           : Kit::Raster::Create(n, n, 16, Kit::RASTER_CAMERATEXTURE | Kit::RASTER_DONTALLOCATE);
    TwRw::ResumeMultisampling();
    m_ClearColor = colour && TwRw::CanCreateResourceQuery();
    if (m_ColorRaster == nullptr) {
        Tw::LogPrintf("Error: %s\n", "Shadow color raster creation failed.");
        // The camera is left to Recreate, which calls ReleaseResources when this returns false.
        Kit::Raster::Destroy(m_ZRaster);
        m_ZRaster = nullptr;
        return false;
    }
    m_Camera->SetRaster(m_ColorRaster);
    m_Camera->SetZRaster(m_ZRaster);
    // The first creation of the textures takes the same path as a device reset. If it fails this
    // still returns true, and m_Valid stays false.
    OnDeviceReset();
    return true;
}

void CShadowMapNV::OnDeviceLost() {
    m_Valid = false;
    // The rasters hold plain pointers, so they are cleared before the references below are
    // dropped. Direct3D 9 cannot reset a device while default-pool resources are still held.
    if (m_ZRaster != nullptr) m_ZRaster->SetD3DDepthSurface(nullptr);
    // A colour texture that the raster allocated itself is left alone; only the dummy is taken
    // off.
    if (m_ColorRaster != nullptr && !AllocatesColorBuffer()) m_ColorRaster->SetD3DTexture(nullptr);
    m_DepthSurface.Reset();
    m_DepthTexture.Reset();
    m_DummyColor.Reset();
}

void CShadowMapNV::OnDeviceReset() {
    // Drops what an earlier call made, so repeated calls do not pile up textures.
    OnDeviceLost();
    Gfx::IDevice* device = ShadowDevice();
    if (m_Camera == nullptr || device == nullptr) return;
    const uint32_t n = static_cast<uint32_t>(GetSize());
    if (!AllocatesColorBuffer() && m_ColorRaster != nullptr) {
        // A colour target the depth pass never writes: no storage where the
        // card allows it.  It is as large as the depth target, which the
        // viewport follows.
        Gfx::ITexture* dummy = nullptr;
        if (m_Null)
            device->CreateTexture(n, n, 1, Gfx::USAGE_RENDERTARGET, Gfx::FMT_NULL, Gfx::POOL_DEFAULT, &dummy);
        // Reached when the NULL format is unsupported and also when creating it failed.
        if (dummy == nullptr)
            device->CreateTexture(n, n, 1, Gfx::USAGE_RENDERTARGET, Gfx::FMT_R5G6B5, Gfx::POOL_DEFAULT, &dummy);
        if (dummy != nullptr) {
            m_DummyColor = Platform::ComPtr<Gfx::ITexture>::Adopt(dummy);
            m_ColorRaster->SetD3DTexture(m_DummyColor.Get());
        }
    }
    Gfx::ITexture* depth = nullptr;
    if (Platform::Succeeded(device->CreateTexture(n, n, 1, Gfx::USAGE_DEPTHSTENCIL, static_cast<Gfx::Format>(GetDepthFormat()),
                                                  Gfx::POOL_DEFAULT, &depth)) &&
        depth != nullptr) {
        m_DepthTexture = Platform::ComPtr<Gfx::ITexture>::Adopt(depth);
        Gfx::ISurface* surface = nullptr;
        if (Platform::Succeeded(m_DepthTexture->GetSurfaceLevel(0, &surface)) && surface != nullptr) {
            m_DepthSurface = Platform::ComPtr<Gfx::ISurface>::Adopt(surface);
            // The raster gets the plain pointer, while m_DepthSurface holds the reference and must
            // outlive its use there.
            if (m_ZRaster != nullptr) m_ZRaster->SetD3DDepthSurface(surface);
        }
    }
    m_Valid = m_DepthTexture.Get() != nullptr && m_DepthSurface.Get() != nullptr && m_ZRaster != nullptr &&
              m_ColorRaster != nullptr && m_ColorRaster->GetD3DTexture() != nullptr && m_Camera != nullptr;
}

bool CShadowMapNV::BeginRender(const std::vector<Gfx::Vec3>& points) {
    // 1
    if (m_Camera == nullptr) return false;
    Gfx::IDevice* device = ShadowDevice();
    if (device == nullptr) return false;
    if (!points.empty()) {
        *m_Camera->GetFrame()->GetMatrix() = Kit::MatrixIdentityKit();
        // The camera's own frame does not matter for the light; its matrices are replaced after
        // BeginUpdate.
        m_Camera->GetFrame()->UpdateObjects();
        // Stays true from here on, so a later call without points reuses the last light matrices.
        // Until the first call with points the map is drawn with the camera's own.
        m_MatricesValid = true;
        const SLightFrame light = m_Context.Light();
        SLightSpaceInputs in;
        in.LightDirection = ShadowVec(light.At);
        in.LightPosition = ShadowVec(light.Pos);
        in.LightUp = ShadowVec(light.Up);
        if (Kit::Camera* main = m_Context.MainCamera(); main != nullptr && main->GetFrame() != nullptr) {
            const Kit::Matrix* ltm = main->GetFrame()->GetLTM();
            in.ViewDirection = {ltm->at.x, ltm->at.y, ltm->at.z};
            in.ViewPosition = {ltm->pos.x, ltm->pos.y, ltm->pos.z};
            in.NearPlane = main->GetNearClipPlane();
        }
        // These are whatever the device holds at the time of the call, so the main view's matrices
        // must still be set when BeginRender is called.
        device->GetTransform(Gfx::TS_VIEW, &in.DeviceView);
        device->GetTransform(Gfx::TS_PROJECTION, &in.DeviceProjection);
        const SLightSpace space = ComputeLightSpace(in, points);
        m_LightView = space.View;
        m_LightProjection = space.Projection;
        m_Bounds = space.Bounds;
    }
    // 2
    m_PreProjection = ShadowIdentity();
    // Kept for EndRender, and so read before BeginUpdate replaces them.
    device->GetTransform(Gfx::TS_VIEW, &m_SavedView);
    device->GetTransform(Gfx::TS_PROJECTION, &m_SavedProjection);
    m_Camera->Clear(&kShadowClearColour, m_ClearColor ? Kit::CAMERA_CLEAR_IMAGE | Kit::CAMERA_CLEAR_Z : Kit::CAMERA_CLEAR_Z);
    if (m_Camera->BeginUpdate() == nullptr) return false;
    // 3
    if (m_MatricesValid) {
        device->EndScene();
        // BeginUpdate has just set the camera's own matrices, so the light's can only go in
        // afterwards.
        Kit::Detail::DriverSetCameraMatrices(m_LightView, m_LightProjection);
        device->BeginScene();
    }
    // 4: a border of one texel stays at the cleared depth.
    const int32_t n = GetSize();
    Kit::D3D9::SetRenderState(Gfx::RS_SCISSORTESTENABLE, 1);
    // The right and bottom edges are exclusive: for n = 1024 texels 1 to 1022 are drawn, while
    // rows and columns 0 and 1023 keep the cleared value.
    device->SetScissorRect(Gfx::Rect{1, 1, n - 1, n - 1});
    // 5
    Gfx::Matrix view, projection;
    // Read back from the device, so the texture matrix matches what the casters are drawn with,
    // whether or not the light matrices were set.
    device->GetTransform(Gfx::TS_VIEW, &view);
    device->GetTransform(Gfx::TS_PROJECTION, &projection);
    m_TextureMatrix = ShadowMultiply(ShadowMultiply(view, projection), ShadowTextureBias(n));
    // Only depth is wanted; colour writes stay off until EndRender.
    Kit::D3D9::SetRenderState(Gfx::RS_COLORWRITEENABLE, 0);
    return true;
}

void CShadowMapNV::EndRender() {
    Kit::D3D9::SetRenderState(Gfx::RS_COLORWRITEENABLE, 7);
    // The matrices saved by BeginRender go back before the camera is ended. The render states, in
    // contrast, are set to fixed values and not to what they were before.
    if (m_MatricesValid) Kit::Detail::DriverSetCameraMatrices(m_SavedView, m_SavedProjection);
    Kit::D3D9::SetRenderState(Gfx::RS_SCISSORTESTENABLE, 0);
    if (m_Camera != nullptr && Kit::Camera::GetCurrentCamera() == m_Camera) m_Camera->EndUpdate();
}

// The sampler state is set for the DF24 choice only, that is the depth texture technique without
// D16, and not with the low shader set.
void CShadowMapNV::ApplyToEffect(TwRw::CEffect* effect) {
    // Fetch4 reads four depths at once on the DF24 cards.
    if (m_Technique == TechniqueDepthTexture && !m_D16 && !IsLowShaderSet())
        Kit::D3D9::SetSamplerState(0, Gfx::SAMP_MIPMAPLODBIAS, Gfx::FourCC('G', 'E', 'T', '4'));
    CShadowMapBase::ApplyToEffect(effect);
}

bool CShadowMapNV::BeginLandscapeShadow() {
    TwRw::CEffect* effect = ShadowEffect(m_Context.Effects, m_LandscapeEffect);
    if (effect == nullptr) return false;
    TwRw::SetEffectTextureByName(m_LandscapeTexture, effect, "ShadowMap", m_DepthTexture.Get());
    // The matrix is the one from the last BeginRender, so the map has to be drawn before the
    // landscape; until then it is the identity.
    TwRw::SetEffectMatrixByName(m_LandscapeMatrix, effect, "ShadowMapViewProjection", m_TextureMatrix);
    return effect->BeginFirstPass();
}

void CShadowMapNV::EndLandscapeShadow() {
    if (TwRw::CEffect* effect = ShadowEffect(m_Context.Effects, m_LandscapeEffect)) effect->End();
}

// --- the factory and the proxy ----------------------------------------------------------

IShadowMap* CreateShadowMap(bool proxy, const SShadowMapContext& context) {
    // The proxy's constructor calls back with false, so the nesting ends after one level.
    if (proxy) return new CShadowMapProxy(context);
    const bool planar = context.Effects != nullptr && context.Effects->m_ForcePS13;
    // Set before the map is constructed, so the constructor's effect lookups run with the property
    // already in place.
    if (context.Effects != nullptr)
        context.Effects->SetShadowEffectProperty(planar ? "EffectProperty_PlanarShadowEffect"
                                                        : "EffectProperty_ShadowMapEffect");
    if (planar) return new CShadowMapPlanar(context);
    return new CShadowMapNV(context);
}

CShadowMapProxy::CShadowMapProxy(const SShadowMapContext& context) : m_Context(context) {
    m_Identity = ShadowIdentity();
    m_Map = CreateShadowMap(false, m_Context);
    m_Option = m_Context.Quality != nullptr ? m_Context.Quality->Get(QualityShadowMapSize) : 0;
    if (m_Context.Quality != nullptr)
        Tw::Connect(m_Context.Quality->m_Changed, this, &CShadowMapProxy::OnQualityChanged);
}

CShadowMapProxy::~CShadowMapProxy() {
    if (m_Context.Quality != nullptr) Tw::DisconnectSlotsOf(m_Context.Quality->m_Changed, this);
    if (m_Map != nullptr) m_Map->Release();
}

void CShadowMapProxy::OnQualityChanged() {
    // Quality needs no test here, because the slot is connected only when it exists.
    const int32_t option = m_Context.Quality->Get(QualityShadowMapSize);
    if (option == m_Option) return;
    m_Option = option;
    // The old map goes first. If the new one were built before, the old one's release would set
    // the effect options they share back to 0. Building through the factory also chooses the kind
    // of map afresh.
    if (m_Map != nullptr) m_Map->Release();
    m_Map = CreateShadowMap(false, m_Context);
}

// Null until the globals and their map exist, so callers have to test the result.
IShadowMap* GetDisplayShadowMap() {
    const CGlobalsBaseEx* base = GetGlobalsBase();
    return base != nullptr ? base->ShadowMap : nullptr;
}

}  // namespace ED
