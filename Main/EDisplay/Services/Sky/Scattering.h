#pragma once
// Outdoor light scattering: once a frame, after the shadow map and before
// the scene, the effect "Scattering" renders a lookup texture of 512 x 8
// texels from five scattering terms (in two passes, one for each half of
// the texture), and the effects whose technique takes "ScatteringTexture"
// get it bound.  The terms come from the weather's haze coefficients, the
// sun's colour and the far distance.  When the texture cannot be made
// (at the start or after a device reset) the scattering stays without
// camera and texture for the rest of its life.

#include <array>

#include "EDisplay/Services/Display/DisplayNeighbours.h"
#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Math/MathTypes.h"
#include "TwLib/Events/Signal.h"

namespace Platform::Gfx {
class IVertexBuffer;
class IVertexDeclaration;
}  // namespace Platform::Gfx
namespace Platform::Kit {
class Camera;
class Raster;
}  // namespace Platform::Kit
namespace TwRw {
class IEffects;
}

namespace ED {

inline constexpr int kScatteringWidth = 512;
inline constexpr int kScatteringHeight = 8;

// The coefficients the terms are made of, per colour channel.
struct SScatteringInputs {
    Platform::Gfx::Vec3 ParticleHaze{};  // beta_P
    Platform::Gfx::Vec3 AirHaze{};       // beta_A
    Platform::Gfx::Vec3 Sun{};           // S
    float PhaseAsymmetry = 0.0f;         // g
    float DistanceFactor = 0.0f;         // D
    float FarDistance = 0.0f;            // F
};
// The five float4 terms (w 0): E (D 0.05 F), S / E, 3 beta_P / (16 pi),
// beta_A (1 - g^4) / (4 pi), (1 + g^2, 2 g); E = beta_P + beta_A.  A
// channel without extinction gives 0 in the second term.
std::array<Platform::Gfx::Vec4, 5> ComputeScatterTerms(const SScatteringInputs& inputs);
// What the weather gives for a sun intensity and far distance (zeros
// without a weather).
SScatteringInputs ReadScatteringInputs(IWeather* weather, float sunIntensity, float farDistance);

class CScattering final : public IScattering {
public:
    // The signals are the engine's device signals (null: none).
    CScattering(TwRw::IEffects* effects, Tw::CSignal0* deviceLost, Tw::CSignal0* deviceReset);
    ~CScattering() override;
    CScattering(const CScattering&) = delete;
    CScattering& operator=(const CScattering&) = delete;

    void Release() override { delete this; }
    void RenderScattering(IWeather* weather, float sunIntensity, const Platform::Gfx::Matrix& view,
                          float farDistance) override;
    void BindScatteringTexture(TwRw::CEffect* effect) override;

    Platform::Kit::Raster* GetRaster() const { return m_Raster; }
    Platform::Kit::Camera* GetCamera() const { return m_Camera; }
    float GetInverseFarDistance() const { return m_InverseFarDistance; }
    // The terms of the last render.
    const std::array<Platform::Gfx::Vec4, 5>& GetLastTerms() const { return m_LastTerms; }

    void OnDeviceLost();
    void OnDeviceReset();

private:
    TwRw::IEffects* m_Effects;
    Platform::ComPtr<Platform::Gfx::IVertexDeclaration> m_Declaration;
    Platform::ComPtr<Platform::Gfx::IVertexBuffer> m_Quad;
    Platform::Kit::Camera* m_Camera = nullptr;
    Platform::Kit::Raster* m_Raster = nullptr;
    float m_InverseFarDistance = 1.0f;
    std::array<Platform::Gfx::Vec4, 5> m_LastTerms{};
    Tw::CSignal0* m_DeviceLost;
    Tw::CSignal0* m_DeviceReset;
};

}  // namespace ED
