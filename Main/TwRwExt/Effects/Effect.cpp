/*
 * Wraps an effect object for drawing: it looks up parameter handles, reads the effect's
 * properties, picks the first technique that fits the current options and validates on the device,
 * and runs its passes. SetEffect does all the preparation, CheckEffectOptions repeats the choice
 * when a relevant option changes, and a lost device postpones it until OnDeviceRestored. Drawing
 * goes through Begin, SetPass and End in that order. The methods share m_Flags, which holds
 * property, usage and state bits, and a serial number by which cached parameter handles notice a
 * new effect.
 */
#include "TwRwExt/Effects/Effect.h"

#include <strings.h>

#include "Platform/Gfx/Fx/Effect.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "TwRwExt/Effects/EffectOptions.h"

namespace TwRw {

namespace Gfx = Platform::Gfx;
namespace D3D9 = Platform::Kit::D3D9;
using Platform::Failed;
using Platform::S_OK;
using Platform::Succeeded;

namespace {

// The last serial given out. Serials start at 1, which leaves 0 free to mean "nothing resolved" in
// CEffectParameterHandle.
uint32_t g_Serial = 0;

// One row of the table that LookUpHandles indexes by EEffectHandle value. A new enum value needs
// its row at the same position: a missing row would still compile, shift the rows behind it and
// leave a null name at the end.
struct SHandleLookup {
    const char* name;
    bool bySemantic;
};

// In EEffectHandle order.
constexpr SHandleLookup kHandleLookups[EffectHandleCount] = {
    {"World", true},
    {"WorldView", true},
    {"WorldViewProjection", true},
    {"TextureTransform0", true},
    {"FogOfWarTextureTransform", true},
    {"g_VisibleInFoW", false},
    {"Diffuse0", true},
    {"Diffuse1", true},
    {"Diffuse2", true},
    {"Diffuse3", true},
    {"MaterialDiffuseAmbient", true},
    {"MaterialEmissive", true},
    {"Bones", true},
    {"PlayerColor", true},
    {"MultiplyColor", true},
    {"HygieneValues", true},
    {"WorldEx", true},
    {"ObjectSpaceLightDirection", true},
    {"ObjectSpaceEyePosition", true},
    {"BoundingSphere", true},
    {"BoneLodOffset", true},
    {"TextureCoordinateMultiplyer", true},
    {"g_ShadowTransparency", false},
    {"FogOfWarTextureTransform", true},
    {"ShadowMapViewProjection", true},
    {"ShadowMap", true},
    {"ShadowMapTexelSize", true},
    {"ScatteringTexture", true},
    {"TexFogOfWar", true},
    {"TexFogOfWarCloud", true},
    {"TexPlayerLogo", true},
    {"TexPlayerPattern", true},
    {"MapMetrics", true},
    {"g_InstanceData", false},
};

// Ties a handle to the flag ComputeUsage sets when the chosen technique uses that parameter.
// Luminance and fog of war are not in the table because one keeps its handle elsewhere and the
// other depends on two handles.
struct SUsageBit {
    EEffectHandle handle;
    uint32_t bit;
};

constexpr SUsageBit kUsageBits[] = {
    {EffectHandle_ScatteringTexture, EffectFlag_UsesScatteringTexture},
    {EffectHandle_World, EffectFlag_UsesWorld},
    {EffectHandle_WorldView, EffectFlag_UsesWorldView},
    {EffectHandle_WorldViewProjection, EffectFlag_UsesWorldViewProjection},
    {EffectHandle_TextureTransform0, EffectFlag_UsesTextureTransform0},
    {EffectHandle_Diffuse0, EffectFlag_UsesDiffuse0},
    {EffectHandle_Diffuse1, EffectFlag_UsesDiffuse1},
    {EffectHandle_MaterialDiffuseAmbient, EffectFlag_UsesMaterialDiffuseAmbient},
    {EffectHandle_Bones, EffectFlag_UsesBones},
    {EffectHandle_PlayerColor, EffectFlag_UsesPlayerColor},
    {EffectHandle_WorldEx, EffectFlag_UsesWorldEx},
    {EffectHandle_ShadowMap, EffectFlag_UsesShadowMap},
    {EffectHandle_Diffuse2, EffectFlag_UsesDiffuse2},
    {EffectHandle_Diffuse3, EffectFlag_UsesDiffuse3},
    {EffectHandle_ObjectSpaceLightDirection, EffectFlag_UsesObjectSpaceLightDirection},
    {EffectHandle_ObjectSpaceEyePosition, EffectFlag_UsesObjectSpaceEyePosition},
    {EffectHandle_BoundingSphere, EffectFlag_UsesBoundingSphere},
    {EffectHandle_TextureCoordinateMultiplyer, EffectFlag_UsesTextureCoordinateMultiplyer},
};

// A boolean effect parameter and the flag it sets. The state saving properties are read separately
// in ReadProperties because they depend on one another.
struct SBoolProperty {
    const char* name;
    uint32_t bit;
};

constexpr SBoolProperty kBoolProperties[] = {
    {"EffectProperty_IsUnit", EffectFlag_IsUnit},
    {"EffectProperty_SaveShaderState", EffectFlag_SaveShaderState},
    {"EffectProperty_OcclusionReceiver", EffectFlag_OcclusionReceiver},
    {"EffectProperty_OcclusionCaster", EffectFlag_OcclusionCaster},
    {"EffectProperty_RequiresTangents", EffectFlag_RequiresTangents},
    {"EffectProperty_PostEffect", EffectFlag_PostEffect},
    {"EffectProperty_Decal", EffectFlag_Decal},
};

// The option an annotation names ("-name", "+name" or "name"), or null when
// the annotation is no string.
const char* AnnotationOption(Fx::IEffect* effect, Fx::Handle annotation, bool* wantsOn) {
    const char* text = nullptr;
    // On null, *wantsOn keeps its old value; the callers skip such an annotation without looking
    // at it.
    if (Failed(effect->GetString(annotation, &text)) || text == nullptr) return nullptr;
    *wantsOn = *text != '-';
    // Steps past the sign inside the effect's own string, without a copy: "-Glow" gives "Glow"
    // with *wantsOn false, while "+Glow" and "Glow" both give "Glow" with true.
    if (*text == '-' || *text == '+') ++text;
    return text;
}

}  // namespace

uint32_t NextEffectSerial() { return ++g_Serial; }

namespace Testing {
// The next serial is 1 again, so a CEffectParameterHandle resolved earlier could take a later
// effect for its old one. Don't carry such handles across a reset.
void ResetEffectSerial() { g_Serial = 0; }
}  // namespace Testing

// The value is stored even when there is no effect or handle to take it, so that BindEffectFloat
// can send it once a parameter is found. The result tells whether the effect accepted it now.
bool StoreEffectFloat(Fx::IEffect* effect, SEffectFloat& pair, float value) {
    pair.m_Value = value;
    return effect != nullptr && pair.m_Handle != nullptr && Succeeded(effect->SetFloat(pair.m_Handle, value));
}

void BindEffectFloat(Fx::IEffect* effect, SEffectFloat& pair, const char* name, bool bySemantic) {
    // Cleared before the null check, so a handle of the previous effect can't outlive it in the
    // pair.
    pair.m_Handle = nullptr;
    if (effect == nullptr) return;
    pair.m_Handle = bySemantic ? effect->GetParameterBySemantic(nullptr, name) : effect->GetParameterByName(nullptr, name);
    if (pair.m_Handle != nullptr) effect->SetFloat(pair.m_Handle, pair.m_Value);
}

// Looks the name up once per serial. CEffect takes a new serial in SetEffect, so the same CEffect
// with another effect inside is noticed too. A failed lookup is remembered like a found one and
// not repeated. The name is not part of the check, so use each handle object with one name only.
Fx::Handle CEffectParameterHandle::Resolve(CEffect* effect, const char* name) {
    if (effect == nullptr || effect->m_Effect == nullptr) {
        m_Handle = nullptr;
        // No effect has serial 0, so the next call with a usable effect does a fresh lookup.
        m_Serial = 0;
        return nullptr;
    }
    if (m_Serial != effect->m_Serial) {
        m_Handle = effect->m_Effect->GetParameterByName(nullptr, name);
        m_Serial = effect->m_Serial;
    }
    return m_Handle;
}

bool SetEffectBoolByName(CEffectParameterHandle& handle, CEffect* effect, const char* name, bool value) {
    Fx::Handle h = handle.Resolve(effect, name);
    // A non-null handle from Resolve implies that effect and its m_Effect are set, which is why
    // neither is checked again here or in the setters below.
    return h != nullptr && Succeeded(effect->m_Effect->SetBool(h, value));
}

bool SetEffectTextureByName(CEffectParameterHandle& handle, CEffect* effect, const char* name,
                            Gfx::IBaseTexture* texture) {
    Fx::Handle h = handle.Resolve(effect, name);
    return h != nullptr && Succeeded(effect->m_Effect->SetTexture(h, texture));
}

bool SetEffectMatrixByName(CEffectParameterHandle& handle, CEffect* effect, const char* name,
                           const Gfx::Matrix& matrix) {
    Fx::Handle h = handle.Resolve(effect, name);
    return h != nullptr && Succeeded(effect->m_Effect->SetMatrix(h, &matrix));
}

bool SetEffectVectorByName(CEffectParameterHandle& handle, CEffect* effect, const char* name, const float* vector4) {
    Fx::Handle h = handle.Resolve(effect, name);
    if (h == nullptr || vector4 == nullptr) return false;
    // Reads four floats, so vector4 must point to at least that many.
    const Gfx::Vec4 v{vector4[0], vector4[1], vector4[2], vector4[3]};
    return Succeeded(effect->m_Effect->SetVector(h, &v));
}

// The count goes to the effect unchecked; vectors must hold at least that many elements.
bool SetEffectVectorArrayByName(CEffectParameterHandle& handle, CEffect* effect, const char* name,
                                const Gfx::Vec4* vectors, uint32_t count) {
    Fx::Handle h = handle.Resolve(effect, name);
    return h != nullptr && vectors != nullptr && Succeeded(effect->m_Effect->SetVectorArray(h, vectors, count));
}

void ClearShadersAndStages(uint32_t stages) {
    D3D9::SetVertexShader(nullptr);
    D3D9::SetPixelShader(nullptr);
    for (uint32_t stage = 0; stage < stages; ++stage) {
        D3D9::SetD3DTexture(stage, nullptr);
        // Gives each stage the texture coordinate set of its own number, and the next call turns
        // texture transforms off, so no mapping from earlier drawing remains.
        D3D9::SetTextureStageState(stage, Gfx::TSS_TEXCOORDINDEX, stage);
        D3D9::SetTextureStageState(stage, Gfx::TSS_TEXTURETRANSFORMFLAGS, 0);
    }
}

// Called before techniques are validated, so that the verdict doesn't depend on what was drawn
// before. Stage 0 passes the diffuse colour and alpha through as its second argument, and
// disabling stage 1 ends the fixed-function cascade there. The flush follows once the states are
// set.
void PutDeviceInKnownState(uint32_t stages) {
    ClearShadersAndStages(stages);
    D3D9::SetTextureStageState(0, Gfx::TSS_COLOROP, Gfx::TOP_SELECTARG2);
    D3D9::SetTextureStageState(0, Gfx::TSS_COLORARG2, Gfx::TA_DIFFUSE);
    D3D9::SetTextureStageState(0, Gfx::TSS_ALPHAOP, Gfx::TOP_SELECTARG2);
    D3D9::SetTextureStageState(0, Gfx::TSS_ALPHAARG2, Gfx::TA_DIFFUSE);
    D3D9::SetTextureStageState(1, Gfx::TSS_COLOROP, Gfx::TOP_DISABLE);
    D3D9::SetTextureStageState(1, Gfx::TSS_ALPHAOP, Gfx::TOP_DISABLE);
    D3D9::SetRenderState(Gfx::RS_DEPTHBIAS, 0);
    D3D9::SetRenderState(Gfx::RS_SLOPESCALEDEPTHBIAS, 0);
    D3D9::SetRenderState(Gfx::RS_LIGHTING, 0);
    D3D9::SetRenderState(Gfx::RS_FOGENABLE, 0);
    D3D9::SetRenderState(Gfx::RS_COLORVERTEX, 0);
    D3D9::RenderStateFlushCache();
}

CEffect::CEffect() : m_Serial(NextEffectSerial()) {}

CEffect::~CEffect() {
    // Closes a Begin left open, so that the state manager's OnBegin still gets its OnEnd.
    if (m_Begun) End();
}

// Resets what came from the old effect before touching the new one; a null effect stops after that
// reset. The state manager and the options are kept and apply to the new effect. Call it outside a
// Begin/End pair, since the pass state is left as it is.
void CEffect::SetEffect(Fx::IEffect* effect) {
    // 1. Everything the previous effect gave.
    for (Fx::Handle& h : m_Handles) h = nullptr;
    m_Flags = 0;
    m_Luminance = SEffectFloat{nullptr, 1.0f};
    m_Priority = 0;
    m_Effect = nullptr;
    m_PS13Effect.clear();
    m_FallbackEffect.clear();
    // Makes each CEffectParameterHandle that was resolved against the old effect look its name up
    // again.
    m_Serial = NextEffectSerial();
    m_OptionMask = 0;
    m_OptionState = 0;
    m_Technique = -1;
    // 2. The new effect, its state manager and handles.
    m_Effect = Platform::ComPtr<Fx::IEffect>(effect);
    if (m_Effect == nullptr) return;
    if (m_StateManager != nullptr) m_Effect->SetStateManager(m_StateManager.Get());
    // Must come before SelectTechnique, because ComputeUsage asks the effect about these handles.
    LookUpHandles();
    // 3. Properties; 4. options and technique.
    ReadProperties();
    ComputeOptionMask();
    SelectTechnique(true);
}

// The manager is kept for effects set later as well as handed to the present one. Null is passed
// on too, which detaches the old manager from the effect.
void CEffect::SetStateManager(IEffectStateManager* manager) {
    m_StateManager = Platform::ComPtr<IEffectStateManager>(manager);
    if (m_Effect != nullptr) m_Effect->SetStateManager(manager);
}

void CEffect::LookUpHandles() {
    for (uint32_t i = 0; i < EffectHandleCount; ++i) {
        const SHandleLookup& l = kHandleLookups[i];
        m_Handles[i] = l.bySemantic ? m_Effect->GetParameterBySemantic(nullptr, l.name)
                                    : m_Effect->GetParameterByName(nullptr, l.name);
    }
    // An effect that has no "Diffuse0" semantic may give its first texture under plain "Diffuse";
    // both end up in the same handle.
    if (m_Handles[EffectHandle_Diffuse0] == nullptr) {
        m_Handles[EffectHandle_Diffuse0] = m_Effect->GetParameterBySemantic(nullptr, "Diffuse");
    }
    m_Luminance.m_Handle = m_Effect->GetParameterBySemantic(nullptr, "Luminance");
}

void CEffect::ReadProperties() {
    // At most one of the two saving flags gets set. SaveStates2 wins, and DoNotSaveStates is then
    // not even read. An effect with neither property gets EffectFlag_SaveStates, so saving is the
    // default.
    if (GetBoolByName("EffectProperty_SaveStates2", false)) {
        m_Flags |= EffectFlag_SaveStates2;
    } else if (!GetBoolByName("EffectProperty_DoNotSaveStates", false)) {
        m_Flags |= EffectFlag_SaveStates;
    }
    for (const SBoolProperty& p : kBoolProperties) {
        if (GetBoolByName(p.name, false)) {
            m_Flags |= p.bit;
        } else {
            m_Flags &= ~p.bit;
        }
    }
    if (const char* ps13 = GetStringByName("EffectProperty_PS13Effect")) m_PS13Effect = ps13;
    if (const char* fallback = GetStringByName("EffectProperty_FallbackEffect")) m_FallbackEffect = fallback;
    int32_t priority = 0;
    Fx::Handle h = m_Effect->GetParameterByName(nullptr, "EffectProperty_Priority");
    // A missing or unreadable priority leaves the 0 that SetEffect stored.
    if (h != nullptr && Succeeded(m_Effect->GetInt(h, &priority))) m_Priority = priority;
}

// Collects a bit for each option that some technique names, whether it wants it on or off. If
// "Glow" has ID 3, both "Glow" and "-Glow" add 1 << 3 = 8. CheckEffectOptions uses the mask to
// ignore changes this effect doesn't care about.
void CEffect::ComputeOptionMask() {
    m_OptionMask = 0;
    if (m_Options == nullptr) return;
    for (uint32_t t = 0;; ++t) {
        Fx::Handle technique = m_Effect->GetTechnique(t);
        // A null handle marks the end of the list, for techniques and for annotations alike.
        if (technique == nullptr) break;
        for (uint32_t a = 0;; ++a) {
            Fx::Handle annotation = m_Effect->GetAnnotation(technique, a);
            if (annotation == nullptr) break;
            bool on = true;
            const char* option = AnnotationOption(m_Effect.Get(), annotation, &on);
            if (option == nullptr) continue;
            const uint32_t id = m_Options->GetOptionID(option);
            // The mask has 32 bits and a shift by 32 or more would be undefined, so larger IDs are
            // left out; ID 0 counts as no option.
            if (id != 0 && id < 32) m_OptionMask |= 1u << id;
        }
    }
}

// The string annotations must all agree with the current options, and one mismatch refuses the
// technique. Reaching the end of the list without one qualifies it, so a technique without
// annotations fits any options. Without an options object, each existing technique qualifies.
bool CEffect::TechniqueQualifies(Fx::Handle technique) {
    if (m_Options == nullptr || technique == nullptr) return technique != nullptr;
    for (uint32_t a = 0;; ++a) {
        Fx::Handle annotation = m_Effect->GetAnnotation(technique, a);
        if (annotation == nullptr) return true;
        bool wantsOn = true;
        const char* option = AnnotationOption(m_Effect.Get(), annotation, &wantsOn);
        if (option == nullptr) continue;
        // Names beyond the options' room have no switch: they ask nothing.
        const uint32_t id = m_Options->GetOptionID(option);
        if (id == 0 || id >= 32) continue;
        // With m_Mask 8 and an option of ID 3, on is true: an annotation "Glow" agrees, while
        // "-Glow" refuses the technique.
        const bool on = (m_Options->m_Mask & (1u << id)) != 0;
        if (on != wantsOn) return false;
    }
}

void CEffect::ComputeUsage(Fx::Handle technique) {
    // The usage bits describe one technique, so those of the previous choice have to go first. A
    // parameter can exist in the effect and still be unused by this technique, hence the two
    // conditions in the lambda.
    m_Flags &= ~kEffectUsageFlags;
    auto used = [&](EEffectHandle h) {
        return m_Handles[h] != nullptr && m_Effect->IsParameterUsed(m_Handles[h], technique);
    };
    for (const SUsageBit& u : kUsageBits) {
        if (used(u.handle)) m_Flags |= u.bit;
    }
    if (m_Luminance.m_Handle != nullptr && m_Effect->IsParameterUsed(m_Luminance.m_Handle, technique)) {
        m_Flags |= EffectFlag_UsesLuminance;
    }
    if (used(EffectHandle_FogOfWarTextureTransform2) || used(EffectHandle_TexFogOfWarCloud)) {
        m_Flags |= EffectFlag_UsesFogOfWar;
    }
}

// Keeps the property bits only and starts the choice anew. EffectFlag_DeviceLost is tested after
// that masking, so it has to be part of kEffectPropertyFlags to be seen here.
void CEffect::SelectTechnique(bool reset) {
    m_Flags &= kEffectPropertyFlags;
    m_Technique = -1;
    // Records the options this choice is based on; CheckEffectOptions compares later masks with
    // it.
    m_OptionState = m_Options != nullptr ? m_Options->m_Mask : 0;
    if ((m_Flags & EffectFlag_DeviceLost) != 0) {
        // Nothing can be validated on a lost device, so the choice is left to OnDeviceRestored,
        // which looks for this flag.
        m_Flags |= EffectFlag_SelectPending;
        return;
    }
    if (m_Effect == nullptr) return;
    // Takes the effect through a lost and reset cycle before validation. OnDeviceRestored passes
    // false because it has just called OnResetDevice itself.
    if (reset) {
        m_Effect->OnLostDevice();
        m_Effect->OnResetDevice();
    }
    PutDeviceInKnownState(m_TextureStages);
    ChooseTechniqueFrom(0);
}

// Walks the techniques in the effect's order and takes the first that qualifies and validates, so
// that order is the order of preference. If none is found, the Valid flag and m_Technique stay as
// the caller left them, which is why both callers clear them first.
void CEffect::ChooseTechniqueFrom(uint32_t first) {
    for (uint32_t t = first;; ++t) {
        Fx::Handle technique = m_Effect->GetTechnique(t);
        if (technique == nullptr) return;
        Fx::TechniqueDesc desc{};
        // A technique named "nop", in any letter case, ends the search without a choice; those
        // behind it are not tried.
        if (Succeeded(m_Effect->GetTechniqueDesc(technique, &desc)) && desc.Name != nullptr &&
            strcasecmp(desc.Name, "nop") == 0) {
            return;
        }
        if (!TechniqueQualifies(technique)) continue;
        const Platform::Result r = m_Effect->ValidateTechnique(technique);
        // Exactly S_OK is required. Other codes, even ones that count as success, move on to the
        // next technique.
        if (r == S_OK) {
            m_Effect->SetTechnique(technique);
            ComputeUsage(technique);
            m_Flags |= EffectFlag_Valid;
            m_Technique = static_cast<int32_t>(t);
            return;
        }
        // The verdict says nothing about the technique when the device is gone, so the search
        // stops and is repeated from the start after the device returns.
        if (r == Platform::ERR_DEVICELOST) {
            m_Flags |= EffectFlag_SelectPending;
            return;
        }
    }
}

void CEffect::CheckEffectOptions() {
    if (m_Options == nullptr || m_Effect == nullptr) return;
    // The XOR leaves the options that changed and the AND those the techniques name. Going from
    // mask 6 to 2 changes bit 4; if m_OptionMask is 2, the result is 0 and the current choice
    // stands.
    if (((m_Options->m_Mask ^ m_OptionState) & m_OptionMask) == 0) return;
    bool again = m_Technique < 0;
    // With m_Technique 2, techniques 0 and 1 must still not qualify and 2 must still do so;
    // otherwise the choice is made again. Later techniques don't matter because the first match
    // wins. An earlier one that qualifies but failed validation before also leads to a new choice.
    for (int32_t t = 0; !again && t <= m_Technique; ++t) {
        const bool qualifies = TechniqueQualifies(m_Effect->GetTechnique(static_cast<uint32_t>(t)));
        again = t < m_Technique ? qualifies : !qualifies;
    }
    if (again) {
        SelectTechnique(true);
    } else {
        // The same technique still fits, so remembering the new mask saves this walk on the next
        // call.
        m_OptionState = m_Options->m_Mask;
    }
}

// Each turn of the loop tries one technique. A failure moves the search to a higher index, so the
// loop ends when a technique begins or when none is left and the Valid flag stays clear.
bool CEffect::Begin() {
    for (;;) {
        if ((m_Flags & EffectFlag_Valid) == 0 || m_Effect == nullptr) return false;
        if (m_StateManager != nullptr) m_StateManager->OnBegin();
        m_CurrentPass = -1;
        D3D9::SetVertexShader(nullptr);
        D3D9::SetPixelShader(nullptr);
        uint32_t flags = Fx::FX_DONOTSAVESTATE;
        // The effect never saves the other device states by itself; shader state is saved only
        // when the effect asks for it through its property.
        if ((m_Flags & EffectFlag_SaveShaderState) == 0) flags |= Fx::FX_DONOTSAVESHADERSTATE;
        uint32_t passes = 0;
        const Platform::Result begun = m_Effect->Begin(&passes, flags);
        if (Succeeded(begun)) {
            m_PassCount = passes;
            m_Begun = true;
            return true;
        }
        m_PassCount = 0;
        m_CurrentPass = -1;
        // Balances the OnBegin above, since End does nothing after a failed Begin.
        if (m_StateManager != nullptr) m_StateManager->OnEnd();
        // Programs built on Begin: the technique whose programs failed is
        // passed over as a failed validation would have been.
        if (begun != Platform::E_FAIL || !Fx::ProgramsBuiltOnBegin()) return false;
        // Must be read before m_Technique is reset: if technique 1 failed, the search goes on at 2
        // and doesn't return to 0.
        const uint32_t next = static_cast<uint32_t>(m_Technique) + 1;
        m_Flags &= kEffectPropertyFlags;
        m_Technique = -1;
        ChooseTechniqueFrom(next);
    }
}

// True means that Begin succeeded and End is due. The result of SetPass is not passed on.
bool CEffect::BeginFirstPass() {
    if (!Begin()) return false;
    SetPass(0);
    return true;
}

// False covers three cases: no Begin, a pass that is already current, and a failed BeginPass. It
// is therefore not a plain error sign.
bool CEffect::SetPass(uint32_t pass) {
    if (!m_Begun || static_cast<int32_t>(pass) == m_CurrentPass) return false;
    if (m_CurrentPass >= 0) m_Effect->EndPass();
    // Reset before BeginPass, so that after a failure End doesn't call EndPass for a pass that
    // never began.
    m_CurrentPass = -1;
    if (Failed(m_Effect->BeginPass(pass))) return false;
    m_CurrentPass = static_cast<int32_t>(pass);
    D3D9::RenderStateFlushCache();
    return true;
}

// Does nothing without a successful Begin, so a second call is harmless. The open pass is closed
// before the effect, and the state manager hears of the end last.
void CEffect::End() {
    if (!m_Begun) return;
    if (m_CurrentPass >= 0) m_Effect->EndPass();
    m_Effect->End();
    m_Begun = false;
    m_PassCount = 0;
    m_CurrentPass = -1;
    if (m_StateManager != nullptr) m_StateManager->OnEnd();
}

bool CEffect::CommitChanges() { return m_Effect != nullptr && Succeeded(m_Effect->CommitChanges()); }

void CEffect::OnDeviceLost() {
    m_Flags |= EffectFlag_DeviceLost;
    if (m_Effect != nullptr) m_Effect->OnLostDevice();
}

void CEffect::OnDeviceRestored() {
    // Has to be cleared before SelectTechnique, which would otherwise postpone the choice again.
    // If no choice is pending, the technique chosen before the loss is kept.
    m_Flags &= ~EffectFlag_DeviceLost;
    if (m_Effect != nullptr) m_Effect->OnResetDevice();
    if ((m_Flags & EffectFlag_SelectPending) != 0) SelectTechnique(false);
}

bool CEffect::GetBoolByName(const char* name, bool defaultValue) {
    if (m_Effect == nullptr) return defaultValue;
    Fx::Handle h = m_Effect->GetParameterByName(nullptr, name);
    bool value = defaultValue;
    if (h == nullptr || Failed(m_Effect->GetBool(h, &value))) return defaultValue;
    return value;
}

// The pointer comes from the effect and is not copied here, so store the text itself if it must
// outlast the effect. Null stands for a missing parameter as well as for a failed read.
const char* CEffect::GetStringByName(const char* name) {
    if (m_Effect == nullptr) return nullptr;
    Fx::Handle h = m_Effect->GetParameterByName(nullptr, name);
    const char* value = nullptr;
    if (h == nullptr || Failed(m_Effect->GetString(h, &value))) return nullptr;
    return value;
}

bool CEffect::SetVisibleInFoW(bool visible) {
    Fx::Handle h = m_Handles[EffectHandle_VisibleInFoW];
    if (m_Effect == nullptr || h == nullptr) return false;
    // The parameter is set as a vector, not as a bool: visible gives (1, 0, 0, 0) and hidden gives
    // four zeros.
    const Gfx::Vec4 v{visible ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f};
    return Succeeded(m_Effect->SetVector(h, &v));
}

}  // namespace TwRw
