#pragma once
// An effect object: one compiled effect with the parameter handles the
// render code sets, the properties it read from the effect, the technique
// it chose for the current effect options and device, and begin, pass and
// end for the code that draws with it.
//
// The calling pattern of every drawing part: keep a proxy reference, resolve
// it when drawing and skip when it gives null or the effect cannot be drawn
// (EffectFlag_Valid clear); set the effect's parameters (cached handles or
// the fixed handles); BeginFirstPass, SetPass for further passes,
// CommitChanges after changing parameters within a pass; End.

#include <cstdint>
#include <string>

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Fx/EffectInterfaces.h"
#include "TwRwExt/Effects/EffectStateManager.h"
#include "TwRwExt/Resources/ResourceManager.h"

namespace TwRw {

class CEffect;
class IEffectOptions;
using CEffectProxyRef = Tw::TResourceProxyRef<CEffect*>;

enum EEffectFlags : uint32_t {
    EffectFlag_SaveStates = 0x1,
    EffectFlag_SaveShaderState = 0x2,
    EffectFlag_Valid = 0x4,
    EffectFlag_SelectPending = 0x8,
    EffectFlag_SaveStates2 = 0x10,
    EffectFlag_IsUnit = 0x20,
    EffectFlag_OcclusionReceiver = 0x40,
    EffectFlag_OcclusionCaster = 0x80,
    EffectFlag_DeviceLost = 0x100,
    EffectFlag_RequiresTangents = 0x200,
    EffectFlag_PostEffect = 0x400,
    EffectFlag_Decal = 0x800,
    EffectFlag_UsesScatteringTexture = 0x1000,
    EffectFlag_UsesWorld = 0x2000,
    EffectFlag_UsesWorldView = 0x4000,
    EffectFlag_UsesWorldViewProjection = 0x8000,
    EffectFlag_UsesTextureTransform0 = 0x10000,
    EffectFlag_UsesDiffuse0 = 0x20000,
    EffectFlag_UsesDiffuse1 = 0x40000,
    EffectFlag_UsesLuminance = 0x80000,
    EffectFlag_UsesMaterialDiffuseAmbient = 0x100000,
    EffectFlag_UsesBones = 0x200000,
    EffectFlag_UsesPlayerColor = 0x400000,
    EffectFlag_UsesWorldEx = 0x800000,
    EffectFlag_UsesFogOfWar = 0x1000000,
    EffectFlag_UsesShadowMap = 0x2000000,
    EffectFlag_UsesDiffuse2 = 0x4000000,
    EffectFlag_UsesDiffuse3 = 0x8000000,
    EffectFlag_UsesObjectSpaceLightDirection = 0x10000000,
    EffectFlag_UsesObjectSpaceEyePosition = 0x20000000,
    EffectFlag_UsesBoundingSphere = 0x40000000,
    EffectFlag_UsesTextureCoordinateMultiplyer = 0x80000000,
};
// The bits a technique choice keeps: the properties and the device loss.
inline constexpr uint32_t kEffectPropertyFlags = 0xFF3;
inline constexpr uint32_t kEffectUsageFlags = 0xFFFFF000;

// The fixed parameter handles, in lookup order.
enum EEffectHandle : uint32_t {
    EffectHandle_World,
    EffectHandle_WorldView,
    EffectHandle_WorldViewProjection,
    EffectHandle_TextureTransform0,
    EffectHandle_FogOfWarTextureTransform,
    EffectHandle_VisibleInFoW,
    EffectHandle_Diffuse0,
    EffectHandle_Diffuse1,
    EffectHandle_Diffuse2,
    EffectHandle_Diffuse3,
    EffectHandle_MaterialDiffuseAmbient,
    EffectHandle_MaterialEmissive,
    EffectHandle_Bones,
    EffectHandle_PlayerColor,
    EffectHandle_MultiplyColor,
    EffectHandle_HygieneValues,
    EffectHandle_WorldEx,
    EffectHandle_ObjectSpaceLightDirection,
    EffectHandle_ObjectSpaceEyePosition,
    EffectHandle_BoundingSphere,
    EffectHandle_BoneLodOffset,
    EffectHandle_TextureCoordinateMultiplyer,
    EffectHandle_ShadowTransparency,
    EffectHandle_FogOfWarTextureTransform2,
    EffectHandle_ShadowMapViewProjection,
    EffectHandle_ShadowMap,
    EffectHandle_ShadowMapTexelSize,
    EffectHandle_ScatteringTexture,
    EffectHandle_TexFogOfWar,
    EffectHandle_TexFogOfWarCloud,
    EffectHandle_TexPlayerLogo,
    EffectHandle_TexPlayerPattern,
    EffectHandle_MapMetrics,
    EffectHandle_InstanceData,
    EffectHandleCount
};

// A float parameter with the value last set: set again only when the value
// differs.
struct SEffectFloat {
    Fx::Handle m_Handle = nullptr;
    float m_Value = 0.0f;
};
// Stores `value` and sets it when the handle exists; true when it was set.
bool StoreEffectFloat(Fx::IEffect* effect, SEffectFloat& pair, float value);
// Stores `value` when it differs and sets it when the handle exists; true
// when it was set.  An unchanged value (most frames) costs one comparison.
inline bool SetEffectFloat(Fx::IEffect* effect, SEffectFloat& pair, float value) {
    return pair.m_Value != value && StoreEffectFloat(effect, pair, value);
}
// Looks the handle up (by semantic or name) and sets the stored value.
void BindEffectFloat(Fx::IEffect* effect, SEffectFloat& pair, const char* name, bool bySemantic);

// A handle looked up by name for one effect serial number.
class CEffectParameterHandle {
public:
    // The handle for `effect`, looked up again when the effect's serial
    // number changed; cleared (null) without an effect.
    Fx::Handle Resolve(CEffect* effect, const char* name);

    Fx::Handle m_Handle = nullptr;
    uint32_t m_Serial = 0;
};

class CEffect {
public:
    CEffect();
    CEffect(const CEffect&) = delete;
    CEffect& operator=(const CEffect&) = delete;
    virtual ~CEffect();

    void SetName(const char* name) { m_Name = name != nullptr ? name : ""; }
    const char* GetName() const { return m_Name.c_str(); }
    void SetOptions(IEffectOptions* options) { m_Options = options; }
    // Takes the compiled effect (a new reference), reads its handles and
    // properties, computes the option mask and chooses a technique.
    void SetEffect(Fx::IEffect* effect);
    // Keeps the manager (a new reference) and gives it to the compiled effect.
    void SetStateManager(IEffectStateManager* manager);
    Fx::IEffect* GetD3DXEffect() const { return m_Effect.Get(); }

    // Chooses the first technique that agrees with the options and
    // validates.  `reset`: the compiled effect is told of a device reset
    // first.
    void SelectTechnique(bool reset);
    // Chooses again when the options this effect names changed so that an
    // earlier technique qualifies or the current one no longer does.
    void CheckEffectOptions();
    bool TechniqueQualifies(Fx::Handle technique);

    // Begins the chosen technique.  When the programs are built on Begin
    // (Fx::SetProgramsBuiltOnBegin) and the chosen technique's fail to
    // build, the choice goes on to the next technique that agrees with the
    // options and validates, as validation would have made it, and that one
    // is begun.
    bool Begin();
    bool BeginFirstPass();
    bool SetPass(uint32_t pass);
    void End();
    bool CommitChanges();

    void OnDeviceLost();
    void OnDeviceRestored();

    bool GetBoolByName(const char* name, bool defaultValue);
    const char* GetStringByName(const char* name);
    bool SetVisibleInFoW(bool visible);
    bool SetLuminance(float value) { return SetEffectFloat(m_Effect.Get(), m_Luminance, value); }

    bool IsDrawable() const { return (m_Flags & EffectFlag_Valid) != 0; }
    uint32_t GetFlags() const { return m_Flags; }

    Platform::ComPtr<IEffectStateManager> m_StateManager;
    IEffectOptions* m_Options = nullptr;
    uint32_t m_OptionMask = 0;
    uint32_t m_OptionState = 0;
    Platform::ComPtr<Fx::IEffect> m_Effect;
    uint32_t m_Serial = 0;
    Fx::Handle m_Handles[EffectHandleCount] = {};
    SEffectFloat m_Luminance{nullptr, 1.0f};
    uint32_t m_Flags = 0;
    uint32_t m_TextureStages = 4;
    uint32_t m_PassCount = 0;
    int32_t m_CurrentPass = -1;
    std::string m_Name;
    std::string m_PS13Effect;      // empty: none
    std::string m_FallbackEffect;  // empty: none
    int32_t m_Priority = 0;  // the sort key of the display's effect buckets
    // The display's effect bucket for this frame: its index and the render
    // list stamp it was given at.
    uint32_t m_BucketIndex = 0;
    uint32_t m_BucketStamp = 0;
    CEffectProxyRef m_ShadowEffect;
    CEffectProxyRef m_FoWEffect;
    // The chosen technique (-1: none).
    int32_t m_Technique = -1;

private:
    void LookUpHandles();
    void ReadProperties();
    void ComputeOptionMask();
    void ComputeUsage(Fx::Handle technique);
    // The walk of SelectTechnique from technique `first` on.
    void ChooseTechniqueFrom(uint32_t first);
    bool m_Begun = false;
};

// Cached-handle setters: true when the value was set.
bool SetEffectBoolByName(CEffectParameterHandle& handle, CEffect* effect, const char* name, bool value);
bool SetEffectTextureByName(CEffectParameterHandle& handle, CEffect* effect, const char* name,
                            Platform::Gfx::IBaseTexture* texture);
bool SetEffectMatrixByName(CEffectParameterHandle& handle, CEffect* effect, const char* name,
                           const Platform::Gfx::Matrix& matrix);
bool SetEffectVectorByName(CEffectParameterHandle& handle, CEffect* effect, const char* name, const float* vector4);
bool SetEffectVectorArrayByName(CEffectParameterHandle& handle, CEffect* effect, const char* name,
                                const Platform::Gfx::Vec4* vectors, uint32_t count);

// No shaders; each of the first `stages` stages without texture, with its
// own coordinate index and no texture transform.
void ClearShadersAndStages(uint32_t stages);

// Puts the device into the state every technique choice starts from: no
// shaders; each of the first `stages` stages without texture, with its own
// coordinate index and no texture transform; stage 0 passing the diffuse
// colour and alpha, stage 1 off; no depth bias, lighting, fog or colour
// vertex; then the kit's state cache is flushed.
void PutDeviceInKnownState(uint32_t stages);

// The process-wide serial counter.
uint32_t NextEffectSerial();

namespace Testing {
void ResetEffectSerial();
}

}  // namespace TwRw
