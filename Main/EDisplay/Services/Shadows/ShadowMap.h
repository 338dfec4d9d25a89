#pragma once
// The sun's shadow map, one per display, in three forms behind
// ED::IShadowMap: a planar silhouette map for cards that run the
// pixel-shader 1.3 effects (CShadowMapPlanar), a depth map sampled with
// hardware filtering (CShadowMapNV) and the proxy the display keeps
// (CShadowMapProxy), which makes a new map whenever the user's shadow-map
// size changes.  A map's resources follow the quality option
// "ShadowMapSize" (0: none, no shadows) and the device; its effect options
// ("GenShadowMapPlanar" and the use option) are on exactly while its
// resources exist.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "EDisplay/Services/Display/DisplayNeighbours.h"
#include "EDisplay/Services/Environment/Lighting.h"
#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Math/MathTypes.h"
#include "TwLib/Events/Signal.h"
#include "TwRwExt/Effects/Effect.h"

namespace Platform::Gfx {
class ISurface;
class ITexture;
}  // namespace Platform::Gfx
namespace Platform::Kit {
class Camera;
class Raster;
class World;
}  // namespace Platform::Kit
namespace TwRw {
class IEffects;
}

namespace ED {

class CRenderQualityOptions;

// What a shadow map works with.  Light and MainCamera default to the
// display globals' shadow light and main kit camera.
struct SShadowMapContext {
    TwRw::IEffects* Effects = nullptr;
    CRenderQualityOptions* Quality = nullptr;
    Tw::CSignal0* DeviceLost = nullptr;
    Tw::CSignal0* DeviceRestored = nullptr;
    Platform::Kit::World* World = nullptr;  // the shadow camera goes into it
    std::function<SLightFrame()> Light;
    std::function<Platform::Kit::Camera*()> MainCamera;
};

// The edge of the map in texels for a size option: 256 below 1, else 256
// shifted left by the option.
int32_t ShadowMapSideForOption(int32_t option);

// The bias that takes clip space to texture space, with the offset of half
// a texel for a map of `size` texels (0: none).
Platform::Gfx::Matrix ShadowTextureBias(int32_t size);

class CShadowMapBase : public IShadowMap {
public:
    explicit CShadowMapBase(const SShadowMapContext& context);
    ~CShadowMapBase() override;
    CShadowMapBase(const CShadowMapBase&) = delete;
    CShadowMapBase& operator=(const CShadowMapBase&) = delete;

    void Release() override { delete this; }
    bool IsValid() const override { return m_Valid; }
    bool QueryShadowFlag() const override { return false; }
    void ShadowHook() override {}
    void SetUseOption(bool use) override;
    void ApplyToEffect(TwRw::CEffect* effect) override;
    bool IsPlanar() const override { return false; }
    const float* GetLightBounds() const override { return m_Bounds.data(); }
    const Platform::Gfx::Matrix& GetTextureMatrix() const override { return m_TextureMatrix; }
    Platform::Gfx::IBaseTexture* GetColorTexture() const override;
    int32_t GetSize() const override;
    bool CreateResources() override;
    void ReleaseResources() override;

    Platform::Kit::Camera* GetCamera() const { return m_Camera; }
    const std::string& GetUseOptionName() const { return m_UseOption; }
    const std::string& GetGenerateOptionName() const { return m_GenerateOption; }
    bool AreMatricesValid() const { return m_MatricesValid; }
    const Platform::Gfx::Matrix& GetLightView() const { return m_LightView; }
    const Platform::Gfx::Matrix& GetLightProjection() const { return m_LightProjection; }

protected:
    // Releases, then makes the resources for the current size option and
    // switches the map's options on (nothing more for option 0).
    void Recreate();
    int32_t SizeOption() const;
    bool IsLowShaderSet() const;
    TwRw::IEffectOptions* Options() const;

    SShadowMapContext m_Context;
    Platform::Kit::Raster* m_ZRaster = nullptr;
    Platform::Kit::Camera* m_Camera = nullptr;
    Platform::Gfx::Matrix m_PreProjection{};
    Platform::Gfx::Matrix m_Spare{};
    Platform::Gfx::Matrix m_LightView{};        // V
    Platform::Gfx::Matrix m_LightProjection{};  // P
    Platform::Gfx::Matrix m_SavedView{};
    Platform::Gfx::Matrix m_SavedProjection{};
    TwRw::CEffectProxyRef m_GenerateEffect;
    TwRw::CEffectParameterHandle m_GenerateHandles[2];
    std::array<float, 6> m_Bounds{};
    bool m_MatricesValid = false;
    int32_t m_AppliedSize = -1;
    Platform::Kit::Raster* m_ColorRaster = nullptr;
    Platform::Gfx::Matrix m_TextureMatrix{};
    bool m_Valid = false;
    std::string m_GenerateOption;
    std::string m_UseOption;
    bool m_ClearColor = true;

private:
    void OnQualityChanged();
};

class CShadowMapPlanar final : public CShadowMapBase {
public:
    explicit CShadowMapPlanar(const SShadowMapContext& context);
    ~CShadowMapPlanar() override;

    bool BeginRender(const std::vector<Platform::Gfx::Vec3>& points) override;
    void EndRender() override;
    bool BeginLandscapeShadow() override;
    void EndLandscapeShadow() override;
    bool IsPlanar() const override { return true; }
    Platform::Gfx::IBaseTexture* GetShadowTexture() const override { return GetColorTexture(); }
    // Not limited by the device: the option's side.
    bool CreateResources() override;
    void ReleaseResources() override;
    void OnDeviceReset() override {}
    void OnDeviceLost() override;

    // The matrix `g_ShadowMapTexTrans` took in the last BeginRender.
    const Platform::Gfx::Matrix& GetTexTransform() const { return m_TexTransform; }

private:
    void SetLandscapeShadowTexture(Platform::Gfx::IBaseTexture* texture);

    TwRw::CEffectProxyRef m_LandscapeEffect;
    TwRw::CEffectParameterHandle m_LandscapeTexture;
    Platform::Gfx::Matrix m_TexTransform{};
};

class CShadowMapNV final : public CShadowMapBase {
public:
    enum ETechnique { TechniqueNone = 0, TechniqueDepthTexture = 1, TechniqueDF16 = 2 };

    explicit CShadowMapNV(const SShadowMapContext& context);
    ~CShadowMapNV() override;

    bool BeginRender(const std::vector<Platform::Gfx::Vec3>& points) override;
    void EndRender() override;
    bool BeginLandscapeShadow() override;
    void EndLandscapeShadow() override;
    void ApplyToEffect(TwRw::CEffect* effect) override;
    Platform::Gfx::IBaseTexture* GetShadowTexture() const override;
    bool CreateResources() override;
    void OnDeviceReset() override;
    void OnDeviceLost() override;

    ETechnique GetTechnique() const { return m_Technique; }
    bool UsesD16() const { return m_D16; }
    bool AllocatesColorBuffer() const;
    // The depth texture's format (FMT_UNKNOWN for technique 0).
    uint32_t GetDepthFormat() const;

private:
    TwRw::CEffectProxyRef m_LandscapeEffect;
    TwRw::CEffectParameterHandle m_LandscapeTexture, m_LandscapeMatrix;
    Platform::ComPtr<Platform::Gfx::ITexture> m_DepthTexture;
    Platform::ComPtr<Platform::Gfx::ISurface> m_DepthSurface;
    Platform::ComPtr<Platform::Gfx::ITexture> m_DummyColor;
    ETechnique m_Technique = TechniqueNone;
    bool m_Null = false;
    bool m_DF24 = false;
    bool m_D16 = false;
};

// Makes the display's shadow map: the proxy, or the planar map for the
// pixel-shader 1.3 effects, else the depth map.  Also names the effects'
// shadow-caster property after the map's kind.
IShadowMap* CreateShadowMap(bool proxy, const SShadowMapContext& context);

class CShadowMapProxy final : public IShadowMap {
public:
    explicit CShadowMapProxy(const SShadowMapContext& context);
    ~CShadowMapProxy() override;
    CShadowMapProxy(const CShadowMapProxy&) = delete;
    CShadowMapProxy& operator=(const CShadowMapProxy&) = delete;

    void Release() override { delete this; }
    bool IsValid() const override { return m_Map != nullptr && m_Map->IsValid(); }
    bool BeginRender(const std::vector<Platform::Gfx::Vec3>& points) override {
        return m_Map != nullptr && m_Map->BeginRender(points);
    }
    void EndRender() override {
        if (m_Map != nullptr) m_Map->EndRender();
    }
    bool BeginLandscapeShadow() override { return m_Map != nullptr && m_Map->BeginLandscapeShadow(); }
    void EndLandscapeShadow() override {
        if (m_Map != nullptr) m_Map->EndLandscapeShadow();
    }
    bool QueryShadowFlag() const override { return m_Map != nullptr && m_Map->QueryShadowFlag(); }
    void ShadowHook() override {
        if (m_Map != nullptr) m_Map->ShadowHook();
    }
    void SetUseOption(bool use) override {
        if (m_Map != nullptr) m_Map->SetUseOption(use);
    }
    void ApplyToEffect(TwRw::CEffect* effect) override {
        if (m_Map != nullptr) m_Map->ApplyToEffect(effect);
    }
    bool IsPlanar() const override { return m_Map != nullptr && m_Map->IsPlanar(); }
    const float* GetLightBounds() const override { return m_Map != nullptr ? m_Map->GetLightBounds() : nullptr; }
    Platform::Gfx::IBaseTexture* GetShadowTexture() const override {
        return m_Map != nullptr ? m_Map->GetShadowTexture() : nullptr;
    }
    const Platform::Gfx::Matrix& GetTextureMatrix() const override {
        return m_Map != nullptr ? m_Map->GetTextureMatrix() : m_Identity;
    }
    Platform::Gfx::IBaseTexture* GetColorTexture() const override {
        return m_Map != nullptr ? m_Map->GetColorTexture() : nullptr;
    }
    int32_t GetSize() const override { return m_Map != nullptr ? m_Map->GetSize() : 0; }
    bool CreateResources() override { return m_Map != nullptr && m_Map->CreateResources(); }
    void ReleaseResources() override {
        if (m_Map != nullptr) m_Map->ReleaseResources();
    }
    void OnDeviceReset() override {
        if (m_Map != nullptr) m_Map->OnDeviceReset();
    }
    void OnDeviceLost() override {
        if (m_Map != nullptr) m_Map->OnDeviceLost();
    }

    IShadowMap* GetMap() const { return m_Map; }

private:
    void OnQualityChanged();

    SShadowMapContext m_Context;
    IShadowMap* m_Map = nullptr;
    int32_t m_Option = 0;
    Platform::Gfx::Matrix m_Identity{};
};

// The display's shadow map (base globals item 13) as the script functions
// and the landscape reach it; null without one.
IShadowMap* GetDisplayShadowMap();

}  // namespace ED
