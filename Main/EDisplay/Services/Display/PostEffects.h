#pragma once
// Two small full-screen passes: ED::CPostEffects blurs a raster into
// another in two passes of the effect "TwoPassBlur"; ED::COcclusionEffect
// tints hidden objects with the viewing player's colour through the effect
// "OcclusionEffect".

#include <cstdint>

#include "TwRwExt/Effects/Effect.h"

namespace Platform::Kit {
class Camera;
class Raster;
}  // namespace Platform::Kit
namespace TwRw {
class IEffects;
}

namespace ED {

class IPostEffects {
public:
    virtual ~IPostEffects() = default;
    virtual void Release() { delete this; }
    virtual void Blur(Platform::Kit::Raster* source, Platform::Kit::Raster* temporary,
                      Platform::Kit::Raster* destination) = 0;
};

class CPostEffects final : public IPostEffects {
public:
    explicit CPostEffects(TwRw::IEffects* effects);
    ~CPostEffects() override;
    CPostEffects(const CPostEffects&) = delete;
    CPostEffects& operator=(const CPostEffects&) = delete;

    // Pass 0 into the temporary; only when that camera update began, pass 1
    // into the destination.
    void Blur(Platform::Kit::Raster* source, Platform::Kit::Raster* temporary,
              Platform::Kit::Raster* destination) override;
    Platform::Kit::Camera* GetCamera() const { return m_Camera; }

private:
    TwRw::IEffects* m_Effects;
    Platform::Kit::Camera* m_Camera = nullptr;
    TwRw::CEffectParameterHandle m_TexelSize;
};

class IOcclusionEffect {
public:
    virtual ~IOcclusionEffect() = default;
    virtual void Release() { delete this; }
    virtual void Render() = 0;
};

// The player colours (red, green, blue, alpha per player 0 .. 8).
using TPlayerColorTable = const float (*)[4];

class COcclusionEffect final : public IOcclusionEffect {
public:
    // colours: nine entries, or null (black).
    COcclusionEffect(TwRw::IEffects* effects, TPlayerColorTable colours);
    void Render() override;
    // The colour the last Render set.
    const float* GetLastColour() const { return m_LastColour; }

private:
    TwRw::IEffects* m_Effects;
    TPlayerColorTable m_Colours;
    TwRw::CEffectParameterHandle m_Color;
    float m_LastColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace ED
