#pragma once
// The effect manager: loads effect files by name, lazily, through counted
// proxies; compiles every effect into one pool, so the parameters all
// effects share are set once through "Default"; chooses between the
// shader-model-2 effects and the pixel-shader-1.3 ones; tells every effect
// of device loss and reset; and keeps the shared parameters with the values
// last set (each setter sends a value only when it changed).
//
// The engine makes it once the device exists (TwRw::CreateEffects) and
// releases it at its shutdown.

#include <cstdint>
#include <string>

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/Fx/EffectInterfaces.h"
#include "TwLib/Strings/Str.h"
#include "TwRwExt/Effects/Effect.h"
#include "TwRwExt/Effects/EffectOptions.h"
#include "TwRwExt/Effects/EffectStateManager.h"
#include "TwRwExt/Resources/ResourceManager.h"

namespace Platform::Kit {
class Raster;
}

namespace TwRw {

class IEffects;

// What the effect pipeline of the model drawing needs of the pool set-up:
// the set-up deletes the pipeline and makes a new one at its end.  The part
// that draws models registers the maker; without it there is no pipeline.
class IEffectPipeline {
public:
    virtual ~IEffectPipeline() = default;
    // Draw every atomic with the effect begun by the caller / with its own.
    virtual void UseCurrentEffect() {}
    virtual void UseAtomicEffect() {}
};
using EffectPipelineMaker = IEffectPipeline* (*)(IEffects* effects);
void SetEffectPipelineMaker(EffectPipelineMaker maker);

// The process-wide switch the editor sets from its Shader setting.
void SetForcePS13(bool force);
bool GetForcePS13();

inline constexpr const char* kEffectFolder = "graphics\\effects\\";
inline constexpr const char* kEffectFolderPS13 = "graphics\\effects\\ps13\\";

// The effect framework's create flags.
inline constexpr uint32_t kEffectCompileFlags = 0x8000;
inline constexpr uint32_t kEffectCompileFlagsPS13 = 0x10020;
inline constexpr uint32_t kEffectCompileFlagsDebug = 5;

// The shared parameters, in lookup order.
enum ESharedParameter : uint32_t {
    Shared_FogEnd,
    Shared_FogStart,
    Shared_View,
    Shared_ViewInverse,
    Shared_Projection,
    Shared_ViewProjection,
    Shared_ShadowMapViewProjection,
    Shared_ShadowMap,
    Shared_SkyColor,
    Shared_GroundColor,
    Shared_ScatteringParameter,
    Shared_ScatteringTexture,
    Shared_ScatterTerms,
    Shared_ScatterLightDirection,
    Shared_WeatherValues,
    Shared_LightDiffuse0,
    Shared_LightDiffuse1,
    Shared_LightDir0,
    Shared_LightDir1,
    Shared_LightIntensity0,
    Shared_LightIntensity1,
    Shared_ShadowLightDirection,
    Shared_LightApproximation,
    Shared_SkywardColorDiffuse,
    Shared_SkywardColorGlobal,
    Shared_SkywardColorGlobalEx,
    SharedParameterCount
};

struct SFloat4 {
    float x, y, z, w;
    friend bool operator==(const SFloat4&, const SFloat4&) = default;
};

class IEffects : public Tw::TResourceManager<CEffect*> {
public:
    // Defaults only; CreateEffects does the rest.
    IEffects();
    ~IEffects() override;

    // The resource manager's load and unload.
    CEffect* LoadResource(const char* name) override { return LoadEffect(name); }
    void UnloadResource(CEffect* effect) override { UnloadEffect(effect); }

    virtual CEffect* LoadEffect(const char* name);
    virtual void UnloadEffect(CEffect* effect);
    virtual void Release();
    virtual void OnDeviceLost();
    virtual void OnDeviceRestored();

    // Construction steps 3 to 7 on the device.
    void Initialise(Platform::Gfx::IDevice* device);
    // Deletes the pipeline, makes a new pool, registers the static names and
    // their proxies, loads "Default" and sends it the stored shared values.
    void SetUpPool(bool keepPool = false);

    // Loads a known name again when its file exists (names that would leave
    // the effect folder are refused and logged).
    void ReloadEffect(const char* name);
    void ReloadAllEffects();
    void CheckEffectOptions();
    const char* GetEffectName(uint32_t id) const;
    IEffectOptions* GetOptions() const { return m_Options; }

    // Names the string property by which an effect names the effect that
    // draws it into the shadow map; effects loaded before take it too.
    void SetShadowEffectProperty(const char* name);

    // The loaded effect of a proxy entry, loading it now when needed.
    CEffect* ResolveEffect(uint32_t id) { return Tw::ResolveResourceProxy(GetResourceProxyByID(id)); }

    // ---- shared parameters
    void UpdateCameraMatrices();
    const Platform::Gfx::Matrix& GetViewProjection();
    void SetFog(float start, float end);
    void SetAmbientColors(const SFloat4& sky, const SFloat4& ground);
    void SetDirectionalLights(const SFloat4& color0, const float* direction0, float intensity0, const SFloat4& color1,
                              const float* direction1, float intensity1);
    void SetShadowLightDirection(const float* direction);
    void SetWeatherValues(float a, float b, float c, float d);
    void SetScatteringParameters(const float* beta1, const float* beta2, float g, const float* beta3, float scale,
                                 const float* lightDirection, Platform::Kit::Raster* raster, float parameter);
    bool SetTime(float time) { return SetEffectFloat(SharedEffect(), m_Time, time); }
    bool SetDepthBias(float value) { return SetEffectFloat(SharedEffect(), m_DepthBias, value); }
    bool SetDepthBiasEx(float value) { return SetEffectFloat(SharedEffect(), m_DepthBiasEx, value); }
    bool SetSlopeScaleDepthBias(float value) { return SetEffectFloat(SharedEffect(), m_SlopeScaleDepthBias, value); }
    bool SetSlopeScaleDepthBiasEx(float value) {
        return SetEffectFloat(SharedEffect(), m_SlopeScaleDepthBiasEx, value);
    }
    // mode > 0 sets, 0 clears, < 0 toggles; written only on change.
    void SetSharedBool(const char* name, int32_t mode);

    Fx::IEffect* SharedEffect() const { return m_SharedEffect.Get(); }

    // ---- fields
    Platform::ComPtr<Platform::Gfx::IDevice> m_Device;
    Platform::ComPtr<IEffectStateManager> m_StateManager;       // recording, the default
    Platform::ComPtr<IEffectStateManager> m_StateManager2;      // recording, EffectProperty_SaveStates2
    Platform::ComPtr<IEffectStateManager> m_StateManagerPlain;  // EffectProperty_DoNotSaveStates
    CEffectOptions* m_Options = nullptr;
    uint32_t m_OptionsCounterSeen = 0;
    Platform::ComPtr<Fx::IEffectPool> m_Pool;
    Platform::ComPtr<Fx::IEffect> m_SharedEffect;
    Fx::Handle m_SharedHandles[SharedParameterCount] = {};

    Platform::Gfx::Matrix m_View{};
    Platform::Gfx::Matrix m_ViewInverse{};
    Platform::Gfx::Matrix m_Projection{};
    Platform::Gfx::Matrix m_ViewProjection{};
    Platform::Gfx::Matrix m_ShadowMapViewProjection{};
    Platform::ComPtr<Platform::Gfx::IBaseTexture> m_ShadowMap;
    SFloat4 m_SkyColor{0.2f, 0.2f, 0.5f, 1.0f};
    SFloat4 m_GroundColor{0.1f, 0.3f, 0.1f, 1.0f};
    SFloat4 m_WeatherValues{0, 0, 0, 0};
    SFloat4 m_LightDiffuse[2] = {{0.5f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}};
    SFloat4 m_LightDir[2] = {{0, 0, -1, 1}, {0, 0, -1, 1}};
    SFloat4 m_LightIntensity[2] = {{1, 1, 1, 1}, {1, 1, 1, 1}};
    SFloat4 m_ShadowLightDirection{0, 0, -1, 1};
    SFloat4 m_LightApproximation{0, 0, 0, 0};
    SFloat4 m_SkywardColorDiffuse{0, 0, 0, 1};
    SFloat4 m_SkywardColorGlobal{0, 0, 0, 1};
    uint32_t m_SkywardColorGlobalEx = 0;
    SEffectFloat m_Time;
    SEffectFloat m_DepthBias;
    SEffectFloat m_DepthBiasEx;
    SEffectFloat m_SlopeScaleDepthBias;
    SEffectFloat m_SlopeScaleDepthBiasEx;
    bool m_SkywardDirty = true;
    bool m_ViewProjectionStale = false;
    bool m_AmbientQuantised = false;
    // How often the view-projection product was computed (kept for checks).
    uint32_t m_ViewProjectionComputations = 0;

    CEffect* m_EffectNop = nullptr;
    bool m_ForcePS13 = false;
    // Null until the shadow maps name their property.
    const char* m_ShadowEffectProperty = nullptr;
    Tw::CStr m_EffectFolder;
    uint32_t m_TextureStages = 4;
    IEffectPipeline* m_EffectPipeline = nullptr;
    // The compiler's messages for the last effect that failed (never
    // reported; kept for diagnosis).
    std::string m_LastErrors;

private:
    // True when the value changed (and was sent).
    bool SetSharedVector(ESharedParameter parameter, SFloat4& stored, const SFloat4& value, bool colour);
    void SendSharedVector(ESharedParameter parameter, const SFloat4& value);
    void SendSharedMatrix(ESharedParameter parameter, const Platform::Gfx::Matrix& value);
    void LookUpSharedHandles();
    void SendStoredSharedValues();
    void ComputeSkywardColors();
    void ComputeLightApproximation();
    void ReleasePool();
    void DeletePipeline();
    Fx::IEffect* Compile(const std::string& source, const std::string& path, uint32_t flags, Platform::Result* result);
};

// Makes the manager on the device and sets up its pool.
IEffects* CreateEffects(Platform::Gfx::IDevice* device);

// Quantises a colour component to 8 bits and back, as the stored sky and
// ground colours are kept.
float QuantiseColorComponent(float c);

namespace Testing {
// The force-ps13 switch off, the effect serial counter 0, the static effect
// IDs 0, no pipeline maker.
void ResetEffectGlobals();
}  // namespace Testing

}  // namespace TwRw
