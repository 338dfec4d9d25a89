/*
 * Makes and runs the effect manager: CreateEffects constructs it, Initialise picks the effect
 * folder and texture stage count from the device, and SetUpPool creates the pool, loads "Default"
 * and hands it the stored shared values. Compile passes m_Pool for each effect, so a value set
 * through m_SharedEffect reaches the others that share the parameter. Loaded effects sit behind
 * proxies with IDs from 1, which the device, option and shadow loops walk, skipping empty ones.
 * Tear-down runs the other way: pipeline first, then handles, shared effect and pool.
 */
#include "TwRwExt/Effects/Effects.h"

#include <cstring>

#include "Platform/Gfx/Caps.h"
#include "Platform/Gfx/Fx/Effect.h"
#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "TwLib/Log/LogWriter.h"
#include "TwRwExt/Effects/EffectIDs.h"
#include "TwRwExt/Effects/EffectNop.h"
#include "TwRwExt/Effects/IncludeManager.h"
#include "TwRwExt/Engine/Engine.h"

namespace TwRw {

namespace Gfx = Platform::Gfx;
namespace D3D9 = Platform::Kit::D3D9;
using Platform::Failed;
using Platform::Succeeded;

namespace {

// Read once, in the IEffects constructor; a manager that exists already keeps its own m_ForcePS13
// when this changes.
bool g_ForcePS13 = false;
EffectPipelineMaker g_PipelineMaker = nullptr;

}  // namespace

void SetEffectPipelineMaker(EffectPipelineMaker maker) { g_PipelineMaker = maker; }
void SetForcePS13(bool force) { g_ForcePS13 = force; }
bool GetForcePS13() { return g_ForcePS13; }

namespace Testing {
void ResetEffectGlobals() {
    g_ForcePS13 = false;
    g_PipelineMaker = nullptr;
    ResetEffectSerial();
    ResetStaticEffectIDs();
}
}  // namespace Testing

IEffects::IEffects() {
    // 2. Shared defaults (the members' initialisers), the dirty flag, the
    // switch.
    m_ForcePS13 = g_ForcePS13;
    // 5. State managers, options, identity matrices.
    m_StateManager = Platform::ComPtr<IEffectStateManager>::Adopt(CreateEffectStateManager(true));
    m_StateManager2 = Platform::ComPtr<IEffectStateManager>::Adopt(CreateEffectStateManager(true));
    m_StateManagerPlain = Platform::ComPtr<IEffectStateManager>::Adopt(CreateEffectStateManager(false));
    m_Options = new CEffectOptions();
    m_OptionsCounterSeen = m_Options->m_ChangeCounter;
    Gfx::MatrixIdentity(&m_View);
    Gfx::MatrixIdentity(&m_ViewInverse);
    Gfx::MatrixIdentity(&m_Projection);
    Gfx::MatrixIdentity(&m_ViewProjection);
    Gfx::MatrixIdentity(&m_ShadowMapViewProjection);
    // 6. The placeholder.
    m_EffectNop = new CEffect();
    m_EffectNop->SetName("EffectNop");
    m_EffectNop->SetStateManager(m_StateManagerPlain.Get());
    Platform::ComPtr<Fx::IEffect> nop = Platform::ComPtr<Fx::IEffect>::Adopt(new CD3DXEffectNop());
    m_EffectNop->SetEffect(nop.Get());
}

// Loaded effects were given m_Options as a raw pointer, so the options are deleted after them.
// Unloading from here, and not from the base destructor, lets virtual calls still reach this
// class's UnloadResource.
IEffects::~IEffects() {
    DeletePipeline();
    UnloadAllResources();
    delete m_EffectNop;
    ReleasePool();
    delete m_Options;
}

void IEffects::Release() { delete this; }

// Order matters: the shader choice decides the folder, and folder and m_TextureStages must be set
// before SetUpPool, which already loads "Default" with them. A null device or a failed caps query
// gives 4 texture stages and, unless ForcePS13 is set, the ps20 folder.
void IEffects::Initialise(Gfx::IDevice* device) {
    m_Device = Platform::ComPtr<Gfx::IDevice>(device);
    Gfx::Caps caps{};
    const bool haveCaps = device != nullptr && Succeeded(device->GetDeviceCaps(&caps));
    // 3. Which effects the device runs.
    if (m_ForcePS13) {
        Tw::LogWrite("Using ps13 effects, because ForcePS13 is set.\n");
    } else if (haveCaps && caps.PixelShaderVersion < Gfx::PixelShaderVersion(2, 0)) {
        // Only this manager's copy changes; GetForcePS13 still reports the process-wide switch. A
        // device reporting 1.4 lands here, one reporting 2.0 does not.
        m_ForcePS13 = true;
        Tw::LogWrite("Using ps13 effects, because graphics card is not able to handle ps20 effects.\n");
    } else {
        Tw::LogWrite("Using ps20 effects.\n");
    }
    // 4. The folder.
    m_EffectFolder = m_ForcePS13 ? kEffectFolderPS13 : kEffectFolder;
    // 6. Texture stages.
    m_TextureStages = haveCaps && caps.MaxSimultaneousTextures > 4 ? caps.MaxSimultaneousTextures : 4;
    // The placeholder was made before the caps were known; loaded effects copy the count in
    // LoadEffect. A device with 2 textures still gives 4, one with 8 gives 8.
    m_EffectNop->m_TextureStages = m_TextureStages;
    // 7.
    SetUpPool();
}

// Handles belong to the shared effect, so they are cleared before it is released. The float
// parameters lose only their handle here, not their value.
void IEffects::ReleasePool() {
    for (Fx::Handle& h : m_SharedHandles) h = nullptr;
    m_Time.m_Handle = m_DepthBias.m_Handle = m_DepthBiasEx.m_Handle = nullptr;
    m_SlopeScaleDepthBias.m_Handle = m_SlopeScaleDepthBiasEx.m_Handle = nullptr;
    m_SharedEffect = nullptr;
    m_Pool = nullptr;
}

void IEffects::DeletePipeline() {
    if (m_EffectPipeline != nullptr) {
        delete m_EffectPipeline;
        m_EffectPipeline = nullptr;
    }
}

void IEffects::SetUpPool(bool keepPool) {
    DeletePipeline();
    // This extra reference keeps the pool alive while ReleasePool clears m_Pool.
    Platform::ComPtr<Fx::IEffectPool> kept = keepPool ? m_Pool : nullptr;
    ReleasePool();
    // Static effect IDs get their numbers here, so g_EffectID_Default can be resolved below; then
    // each known ID gets a proxy. ID 0 stands for an unknown name and is skipped.
    Tw::ResolveNamedIDs(&GetStaticEffectIDList(), &GetIDManager(), Tw::ResolveNamedIDRegister);
    for (uint32_t id = 1; id < GetIDManager().GetNumberOfIDs(); ++id) EnsureProxy(id);
    if (kept != nullptr) {
        m_Pool = kept;
    } else {
        Fx::CreateEffectPool(m_Pool.ReleaseAndGetAddressOf());
    }
    // Loading "Default" compiles it into m_Pool, so the pool must exist by now. If loading fails,
    // m_SharedEffect stays null and the vector and matrix sends below return early.
    if (CEffect* shared = ResolveEffect(g_EffectID_Default.GetID())) {
        m_SharedEffect = Platform::ComPtr<Fx::IEffect>(shared->GetD3DXEffect());
    }
    // The kit's camera as it is now.
    m_View = D3D9::GetViewMatrix();
    m_Projection = D3D9::GetProjectionMatrix();
    Gfx::MatrixInverse(&m_ViewInverse, nullptr, &m_View);
    Gfx::MatrixMultiply(&m_ViewProjection, &m_View, &m_Projection);
    ++m_ViewProjectionComputations;
    D3D9::ClearViewProjectionDirty();
    LookUpSharedHandles();
    SendStoredSharedValues();
    // Comes last, so the maker receives a manager whose pool, handles and shared values are in
    // place.
    if (g_PipelineMaker != nullptr) m_EffectPipeline = g_PipelineMaker(this);
}

// Gives the caller one reference to the new effect, or null with the reason in *result.
// m_LastErrors is cleared per attempt, so LoadEffect's second try replaces the messages of its
// first.
Fx::IEffect* IEffects::Compile(const std::string& source, const std::string& path, uint32_t flags,
                               Platform::Result* result) {
    CIncludeManager include(m_EffectFolder);
    Fx::IEffect* effect = nullptr;
    m_LastErrors.clear();
    *result = Fx::CreateEffect(m_Device.Get(), source.data(), static_cast<uint32_t>(source.size()), nullptr, &include,
                               flags, m_Pool.Get(), &effect, &m_LastErrors, path);
    return Succeeded(*result) ? effect : nullptr;
}

// Returns a new CEffect that UnloadEffect later deletes, or null when there is no name or device,
// the file is missing or empty, or compiling fails. "Default" is read from
// graphics\effects\Default.fx, or from the ps13 folder below it.
CEffect* IEffects::LoadEffect(const char* name) {
    if (name == nullptr || *name == '\0' || m_Device == nullptr) return nullptr;
    const std::string path = std::string(m_EffectFolder.c_str()) + name + ".fx";
    std::string source;
    if (!ReadEffectFile(path, &source) || source.empty()) return nullptr;
    const uint32_t flags = m_ForcePS13 ? kEffectCompileFlagsPS13 : kEffectCompileFlags;
    CEngine* engine = GetEngine();
    Platform::Result r = Platform::E_FAIL;
    Fx::IEffect* compiled = nullptr;
    if (engine != nullptr && engine->m_DebugShaders) {
        compiled = Compile(source, path, flags | kEffectCompileFlagsDebug, &r);
        // Only E_FAIL leads to a second try without the debug flags; another error code is final.
        if (compiled == nullptr && r == Platform::E_FAIL) compiled = Compile(source, path, flags, &r);
    } else {
        compiled = Compile(source, path, flags, &r);
    }
    if (compiled == nullptr) return nullptr;
    Platform::ComPtr<Fx::IEffect> held = Platform::ComPtr<Fx::IEffect>::Adopt(compiled);

    auto* effect = new CEffect();
    effect->SetName(name);
    effect->SetOptions(m_Options);
    effect->m_TextureStages = m_TextureStages;
    effect->SetEffect(compiled);
    // SaveStates2 is tested first and wins when both flags are set; with neither, the plain
    // manager is used.
    IEffectStateManager* manager = (effect->m_Flags & EffectFlag_SaveStates2) != 0 ? m_StateManager2.Get()
                                   : (effect->m_Flags & EffectFlag_SaveStates) != 0 ? m_StateManager.Get()
                                                                                     : m_StateManagerPlain.Get();
    effect->SetStateManager(manager);
    if (m_ShadowEffectProperty != nullptr) {
        const char* shadow = effect->GetStringByName(m_ShadowEffectProperty);
        if (shadow != nullptr && *shadow != '\0') effect->m_ShadowEffect = GetProxyByName(shadow);
    }
    const char* fow = effect->GetStringByName("EffectProperty_FoWEffect");
    if (fow != nullptr && *fow != '\0') effect->m_FoWEffect = GetProxyByName(fow);
    return effect;
}

void IEffects::UnloadEffect(CEffect* effect) { delete effect; }

// The pointer is stored, not the text, and LoadEffect reads it later, so the string must stay
// alive as long as effects are loaded. A null name clears the shadow effect of each loaded effect.
void IEffects::SetShadowEffectProperty(const char* name) {
    m_ShadowEffectProperty = name;
    for (uint32_t id = 1; id < GetProxyCount(); ++id) {
        Tw::TResourceProxyBase<CEffect*>* proxy = GetResourceProxyByID(id).Get();
        CEffect* effect = proxy != nullptr ? proxy->m_Resource : nullptr;
        if (effect == nullptr) continue;
        const char* shadow = name != nullptr ? effect->GetStringByName(name) : nullptr;
        effect->m_ShadowEffect =
            shadow != nullptr && *shadow != '\0' ? GetProxyByName(shadow) : CEffectProxyRef();
    }
}

void IEffects::OnDeviceLost() {
    for (uint32_t id = 1; id < GetProxyCount(); ++id) {
        Tw::TResourceProxyBase<CEffect*>* proxy = GetResourceProxyByID(id).Get();
        if (proxy != nullptr && proxy->m_Resource != nullptr) proxy->m_Resource->OnDeviceLost();
    }
}

void IEffects::OnDeviceRestored() {
    for (uint32_t id = 1; id < GetProxyCount(); ++id) {
        Tw::TResourceProxyBase<CEffect*>* proxy = GetResourceProxyByID(id).Get();
        if (proxy != nullptr && proxy->m_Resource != nullptr) proxy->m_Resource->OnDeviceRestored();
    }
    // Set again once the device is back: no texture transform on stages 0 to 3, and stage n
    // reading coordinate set n, for example stage 5 set 5.
    for (uint32_t stage = 0; stage < 4; ++stage) D3D9::SetTextureStageState(stage, Gfx::TSS_TEXTURETRANSFORMFLAGS, 0);
    for (uint32_t stage = 0; stage < 8; ++stage) D3D9::SetTextureStageState(stage, Gfx::TSS_TEXCOORDINDEX, stage);
}

// The proxy gets the new effect only after it compiled: an unknown name, a missing file or a
// failed compile leaves the old one in place. Names with a separator are refused.
void IEffects::ReloadEffect(const char* name) {
    if (name == nullptr || *name == '\0') return;
    if (!IsNameInsideFolder(name, false)) {
        Tw::LogPrintf("Effect name \"%s\" refused: it would leave the effect folder.\n", name);
        return;
    }
    const uint32_t id = GetIDManager().GetIDByName(name);
    if (id == 0) return;
    const std::string path = std::string(m_EffectFolder.c_str()) + name + ".fx";
    std::string source;
    if (!ReadEffectFile(path, &source)) return;
    CEffect* effect = LoadEffect(name);
    if (effect == nullptr) return;
    Tw::TResourceProxyRef<CEffect*>& proxy = EnsureProxy(id);
    proxy.Get()->SetResource(effect);
}

void IEffects::ReloadAllEffects() {
    // The reloaded effects go into the pool the set-up below keeps, so that
    // they and the effects loaded later share one set of values.
    DeletePipeline();
    ReleasePool();
    Fx::CreateEffectPool(m_Pool.ReleaseAndGetAddressOf());
    const uint32_t count = GetIDManager().GetNumberOfIDs();
    for (uint32_t id = 1; id < count; ++id) ReloadEffect(GetIDManager().GetName(id).c_str());
    SetUpPool(true);
}

void IEffects::CheckEffectOptions() {
    // Effects are told once however far the counter moved: seen 3 and now 5 gives one pass.
    if (m_Options->m_ChangeCounter == m_OptionsCounterSeen) return;
    m_OptionsCounterSeen = m_Options->m_ChangeCounter;
    for (uint32_t id = 1; id < GetProxyCount(); ++id) {
        Tw::TResourceProxyBase<CEffect*>* proxy = GetResourceProxyByID(id).Get();
        if (proxy != nullptr && proxy->m_Resource != nullptr) proxy->m_Resource->CheckEffectOptions();
    }
}

const char* IEffects::GetEffectName(uint32_t id) const {
    if (id == 0 || id >= GetIDManager().GetNumberOfIDs()) return "";
    return GetIDManager().GetName(id).c_str();
}

IEffects* CreateEffects(Gfx::IDevice* device) {
    auto* effects = new IEffects();
    effects->Initialise(device);
    return effects;
}

}  // namespace TwRw
