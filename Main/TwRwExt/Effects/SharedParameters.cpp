// The shared parameters of the effect manager: found in "Default", kept
// with their last values, and sent only when a value changes.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Raster.h"
#include "TwRwExt/Effects/Effects.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace TwRw {

namespace Gfx = Platform::Gfx;
namespace D3D9 = Platform::Kit::D3D9;
using Platform::Succeeded;

namespace {

// The table index is the ESharedParameter value: LookUpSharedHandles stores entry i in
// m_SharedHandles[i], so an entry moved without its enumerator would send values to the wrong
// parameter. bySemantic picks a search by semantic instead of by parameter name.
struct SSharedLookup {
    const char* name;
    bool bySemantic;
};

// In ESharedParameter order.
constexpr SSharedLookup kSharedLookups[SharedParameterCount] = {
    {"FogEnd", true},
    {"FogStart", true},
    {"View", true},
    {"ViewInverse", true},
    {"Projection", true},
    {"ViewProjection", true},
    {"ShadowMapViewProjection", true},
    {"ShadowMap", true},
    {"g_SkyColor", false},
    {"g_GroundColor", false},
    {"g_ScatteringParameter", false},
    {"ScatteringTexture", true},
    {"g_ScatterTerms", false},
    {"g_ScatterLightDirection", false},
    {"g_WeatherValues", false},
    {"LIGHT_DIRECT_DIFFUSE_0", true},
    {"LIGHT_DIRECT_DIFFUSE_1", true},
    {"LIGHT_DIRECT_DIR_0", true},
    {"LIGHT_DIRECT_DIR_1", true},
    {"LIGHT_DIRECT_INTENSITY_0", true},
    {"LIGHT_DIRECT_INTENSITY_1", true},
    {"g_ShadowLightDirection", false},
    {"g_LightApproximation", false},
    {"g_SkywardColorDiffuse", false},
    {"g_SkywardColorGlobal", false},
    {"g_SkywardColorGlobalEx", false},
};

// Nonzero when a value held differs from the one given (as !(a == b): NaN
// differs, 0 and -0 do not), the four compared at once: most frames change
// no shared value, and the setters' unchanged path is these compares.  The
// values given are built in registers (a vector loaded from four separate
// stores would wait for them).
#if defined(__SSE__)
using Float4Reg = __m128;
// _mm_set_ps takes the highest lane first, so the arguments are reversed to put x in lane 0, as it
// lies in SFloat4.
inline Float4Reg Float4Of(float x, float y, float z, float w) { return _mm_set_ps(w, z, y, x); }
inline Float4Reg Float4Of(const SFloat4& v) { return _mm_loadu_ps(&v.x); }
// One bit per component: only z different gives 4, all equal gives 0.
inline int Float4Differs(const SFloat4& held, Float4Reg given) {
    return _mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(&held.x), given));
}
#else
using Float4Reg = SFloat4;
inline Float4Reg Float4Of(float x, float y, float z, float w) { return SFloat4{x, y, z, w}; }
inline Float4Reg Float4Of(const SFloat4& v) { return v; }
inline int Float4Differs(const SFloat4& held, const Float4Reg& given) { return held == given ? 0 : 1; }
#endif

Gfx::Vec4 ToVec4(const SFloat4& v) { return Gfx::Vec4{v.x, v.y, v.z, v.w}; }

// NaN passes through both comparisons unchanged; ColorByte later turns it into 0.
float Clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// A component times 255, truncated, as one byte (modulo 256).  Values
// outside what an integer holds (and NaN) are brought into range first, so
// the conversion is always defined.
uint32_t ColorByte(double scaled) {
    if (!std::isfinite(scaled)) return 0;
    scaled = std::min(std::max(scaled, -2147483648.0), 2147483647.0);
    // Going through a signed 64-bit integer lets negatives wrap as well: 300 gives 44 and -1 gives
    // 255.
    return static_cast<uint32_t>(static_cast<int64_t>(scaled)) & 0xFFu;
}

}  // namespace

// Adding 0.5 rounds to the nearest step: 0.5 becomes 128 and is returned as 128/255, about 0.502.
// Quantising that again gives 128 once more, so repeated calls do not drift.
float QuantiseColorComponent(float c) {
    return static_cast<float>(ColorByte(static_cast<double>(c) * 255.0 + 0.5)) / 255.0f;
}

// Handles from an earlier pool are dropped even when "Default" is absent. A parameter that
// "Default" lacks keeps a null handle, which the senders test before use.
void IEffects::LookUpSharedHandles() {
    for (Fx::Handle& h : m_SharedHandles) h = nullptr;
    Fx::IEffect* shared = SharedEffect();
    if (shared == nullptr) return;
    for (uint32_t i = 0; i < SharedParameterCount; ++i) {
        const SSharedLookup& l = kSharedLookups[i];
        m_SharedHandles[i] = l.bySemantic ? shared->GetParameterBySemantic(nullptr, l.name)
                                          : shared->GetParameterByName(nullptr, l.name);
    }
}

void IEffects::SendSharedVector(ESharedParameter parameter, const SFloat4& value) {
    Fx::IEffect* shared = SharedEffect();
    if (shared == nullptr || m_SharedHandles[parameter] == nullptr) return;
    const Gfx::Vec4 v = ToVec4(value);
    shared->SetVector(m_SharedHandles[parameter], &v);
}

void IEffects::SendSharedMatrix(ESharedParameter parameter, const Gfx::Matrix& value) {
    Fx::IEffect* shared = SharedEffect();
    if (shared == nullptr || m_SharedHandles[parameter] == nullptr) return;
    shared->SetMatrix(m_SharedHandles[parameter], &value);
}

// Stores the value before sending it, so one set while "Default" is missing is not lost:
// SendStoredSharedValues sends it at the next pool set-up. With colour true the skyward colours
// are only marked; the caller recomputes them once, after its last change.
bool IEffects::SetSharedVector(ESharedParameter parameter, SFloat4& stored, const SFloat4& value, bool colour) {
    if (Float4Differs(stored, Float4Of(value)) == 0) return false;
    stored = value;
    SendSharedVector(parameter, value);
    if (colour) m_SkywardDirty = true;
    return true;
}

// Sends without comparing, because a new pool knows none of the stored values; LookUpSharedHandles
// must have run first. Fog and scattering values are not kept by the manager, so they reach a new
// pool with the next SetFog and SetScatteringParameters.
void IEffects::SendStoredSharedValues() {
    SendSharedMatrix(Shared_View, m_View);
    SendSharedMatrix(Shared_ViewInverse, m_ViewInverse);
    SendSharedMatrix(Shared_Projection, m_Projection);
    SendSharedMatrix(Shared_ViewProjection, m_ViewProjection);
    SendSharedMatrix(Shared_ShadowMapViewProjection, m_ShadowMapViewProjection);
    if (Fx::IEffect* shared = SharedEffect(); shared != nullptr && m_SharedHandles[Shared_ShadowMap] != nullptr) {
        shared->SetTexture(m_SharedHandles[Shared_ShadowMap], m_ShadowMap.Get());
    }
    SendSharedVector(Shared_SkyColor, m_SkyColor);
    SendSharedVector(Shared_GroundColor, m_GroundColor);
    for (int n = 0; n < 2; ++n) {
        // Adding n relies on the enumerators of the two lights being neighbours: Shared_LightDir0
        // + 1 is Shared_LightDir1.
        SendSharedVector(static_cast<ESharedParameter>(Shared_LightDiffuse0 + n), m_LightDiffuse[n]);
        SendSharedVector(static_cast<ESharedParameter>(Shared_LightDir0 + n), m_LightDir[n]);
        SendSharedVector(static_cast<ESharedParameter>(Shared_LightIntensity0 + n), m_LightIntensity[n]);
    }
    SendSharedVector(Shared_ShadowLightDirection, m_ShadowLightDirection);
    SendSharedVector(Shared_LightApproximation, m_LightApproximation);
    SendSharedVector(Shared_WeatherValues, m_WeatherValues);
    ComputeSkywardColors();
    Fx::IEffect* shared = SharedEffect();
    BindEffectFloat(shared, m_Time, "Time", true);
    BindEffectFloat(shared, m_DepthBias, "g_DepthBias", false);
    BindEffectFloat(shared, m_DepthBiasEx, "g_DepthBiasEx", false);
    BindEffectFloat(shared, m_SlopeScaleDepthBias, "g_SlopeScaleDepthBias", false);
    BindEffectFloat(shared, m_SlopeScaleDepthBiasEx, "g_SlopeScaleDepthBiasEx", false);
}

// Takes the kit's camera into the shared parameters, sending a matrix only when its bytes differ.
// The compare is bitwise, so 0 against -0 counts as a change and an identical NaN does not.
void IEffects::UpdateCameraMatrices() {
    if (SharedEffect() == nullptr) return;
    const Gfx::Matrix& view = D3D9::GetViewMatrix();
    const Gfx::Matrix& projection = D3D9::GetProjectionMatrix();
    bool changed = false;
    if (std::memcmp(&view, &m_View, sizeof(Gfx::Matrix)) != 0) {
        m_View = view;
        SendSharedMatrix(Shared_View, m_View);
        Gfx::MatrixInverse(&m_ViewInverse, nullptr, &m_View);
        SendSharedMatrix(Shared_ViewInverse, m_ViewInverse);
        changed = true;
    }
    if (std::memcmp(&projection, &m_Projection, sizeof(Gfx::Matrix)) != 0) {
        m_Projection = projection;
        SendSharedMatrix(Shared_Projection, m_Projection);
        changed = true;
    }
    if (changed) {
        // The kit's dirty flag may have been cleared already, so this one forces the product to be
        // computed whatever that flag says.
        m_ViewProjectionStale = true;
        SendSharedMatrix(Shared_ViewProjection, GetViewProjection());
    }
}

// Multiplies only when this class or the kit marks the product out of date. It reads the kit's
// matrices, not m_View and m_Projection, and sends nothing, so the result can be ahead of what the
// effects last received.
const Gfx::Matrix& IEffects::GetViewProjection() {
    if (m_ViewProjectionStale || D3D9::ViewProjectionDirty()) {
        Gfx::MatrixMultiply(&m_ViewProjection, &D3D9::GetViewMatrix(), &D3D9::GetProjectionMatrix());
        ++m_ViewProjectionComputations;
        m_ViewProjectionStale = false;
        D3D9::ClearViewProjectionDirty();
    }
    return m_ViewProjection;
}

void IEffects::SetFog(float start, float end) {
    Fx::IEffect* shared = SharedEffect();
    if (shared == nullptr) return;
    if (m_SharedHandles[Shared_FogStart] != nullptr) shared->SetFloat(m_SharedHandles[Shared_FogStart], start);
    if (m_SharedHandles[Shared_FogEnd] != nullptr) shared->SetFloat(m_SharedHandles[Shared_FogEnd], end);
}

// The order is fixed: the colours are sent as given, the skyward colours are computed from those,
// and only then are the stored copies quantised for ComputeLightApproximation. A sky x of 0.5 is
// sent as 0.5 and kept as 128/255. The next call compares with the kept value, so whole 255ths
// with a w of 1 take the unchanged path.
void IEffects::SetAmbientColors(const SFloat4& sky, const SFloat4& ground) {
    bool changed = SetSharedVector(Shared_SkyColor, m_SkyColor, sky, true);
    changed |= SetSharedVector(Shared_GroundColor, m_GroundColor, ground, true);
    if (m_SkywardDirty) ComputeSkywardColors();
    // Unchanged colours are quantised already, and what follows from them
    // is what it was.
    if (!changed && m_AmbientQuantised) return;
    // False until the first call, which therefore quantises the defaults even when they are passed
    // in unchanged: ground x 0.1 becomes 26/255.
    m_AmbientQuantised = true;
    for (SFloat4* c : {&m_SkyColor, &m_GroundColor}) {
        c->x = QuantiseColorComponent(c->x);
        c->y = QuantiseColorComponent(c->y);
        c->z = QuantiseColorComponent(c->z);
        c->w = 1.0f;
    }
    ComputeLightApproximation();
}

// Light 0's colour is stored and sent multiplied by its intensity, light 1's as given. All six
// values are compared up front; past that, SetSharedVector compares each again and sends only
// those that differ.
void IEffects::SetDirectionalLights(const SFloat4& color0, const float* direction0, float intensity0,
                                    const SFloat4& color1, const float* direction1, float intensity1) {
    SFloat4 lit0{color0.x * intensity0, color0.y * intensity0, color0.z * intensity0, color0.w};
    // With the ps13 effects the product stops at 1: colour 0.8 at intensity 1.5 gives 1.2, kept as
    // 1.
    if (m_ForcePS13) {
        lit0.x = std::min(lit0.x, 1.0f);
        lit0.y = std::min(lit0.y, 1.0f);
        lit0.z = std::min(lit0.z, 1.0f);
    }
    // Most frames change no light: then nothing is sent or computed.  (No
    // direction keeps the stored one.)
    const auto directionDiffers = [](const SFloat4& stored, const float* d) {
        // A given direction is compared with w 0, as the loop below stores it; the defaults have w
        // 1, so the first direction given counts as changed.
        return d == nullptr ? 0 : Float4Differs(stored, Float4Of(d[0], d[1], d[2], 0.0f));
    };
    const int differs = Float4Differs(m_LightDiffuse[0], Float4Of(lit0.x, lit0.y, lit0.z, lit0.w)) |
                        Float4Differs(m_LightDiffuse[1], Float4Of(color1)) |
                        directionDiffers(m_LightDir[0], direction0) | directionDiffers(m_LightDir[1], direction1) |
                        Float4Differs(m_LightIntensity[0], Float4Of(intensity0, intensity0, intensity0, 1.0f)) |
                        Float4Differs(m_LightIntensity[1], Float4Of(intensity1, intensity1, intensity1, 1.0f));
    if (differs == 0) {
        if (m_SkywardDirty) ComputeSkywardColors();
        return;
    }
    const SFloat4 colours[2] = {lit0, color1};
    const float* directions[2] = {direction0, direction1};
    const float intensities[2] = {intensity0, intensity1};
    bool light0Changed = false;
    for (int n = 0; n < 2; ++n) {
        bool changed =
            SetSharedVector(static_cast<ESharedParameter>(Shared_LightDiffuse0 + n), m_LightDiffuse[n], colours[n], true);
        if (directions[n] != nullptr) {
            // Light 0's direction decides the skyward colours as much as its
            // colour does.
            const SFloat4 d{directions[n][0], directions[n][1], directions[n][2], 0.0f};
            changed |= SetSharedVector(static_cast<ESharedParameter>(Shared_LightDir0 + n), m_LightDir[n], d, n == 0);
        }
        const float i = intensities[n];
        changed |= SetSharedVector(static_cast<ESharedParameter>(Shared_LightIntensity0 + n), m_LightIntensity[n],
                                   SFloat4{i, i, i, 1.0f}, false);
        // Taken in the first pass, before changed starts over for light 1.
        if (n == 0) light0Changed = changed;
    }
    if (m_SkywardDirty) ComputeSkywardColors();
    // The approximation follows light 0 and the sky colour only.
    if (light0Changed) ComputeLightApproximation();
}

// e is how far light 0 points down: 1 for a direction z of -1, 0 for a level or rising light. With
// sky (0.2, 0.2, 0.5) and light colour 0.5, e = 1 gives a diffuse of 0.5 per channel and a global
// colour of (0.7, 0.7, 1.0). The results are sent on each call, without a compare.
void IEffects::ComputeSkywardColors() {
    m_SkywardDirty = false;
    const SFloat4& d0 = m_LightDiffuse[0];
    const float e = std::max(-m_LightDir[0].z, 0.0f);
    m_SkywardColorDiffuse = SFloat4{d0.x * e, d0.y * e, d0.z * e, 1.0f};
    m_SkywardColorGlobal = SFloat4{Clamp01(m_SkyColor.x + d0.x * e), Clamp01(m_SkyColor.y + d0.y * e),
                                   Clamp01(m_SkyColor.z + d0.z * e), 1.0f};
    const SFloat4& g = m_SkywardColorGlobal;
    // Packed from the high byte down as w, x, y, z and truncated, not rounded: 0.7 gives 178, so
    // (0.7, 0.7, 1.0) with w 1 becomes 0xFFB2B2FF.
    m_SkywardColorGlobalEx = ColorByte(g.w * 255.0) << 24 | ColorByte(g.x * 255.0) << 16 |
                             ColorByte(g.y * 255.0) << 8 | ColorByte(g.z * 255.0);
    SendSharedVector(Shared_SkywardColorDiffuse, m_SkywardColorDiffuse);
    SendSharedVector(Shared_SkywardColorGlobal, m_SkywardColorGlobal);
    Fx::IEffect* shared = SharedEffect();
    if (shared != nullptr && m_SharedHandles[Shared_SkywardColorGlobalEx] != nullptr) {
        shared->SetValue(m_SharedHandles[Shared_SkywardColorGlobalEx], &m_SkywardColorGlobalEx, 4);
    }
}

// Sky plus light 0's downward part, each channel held at or below the light's intensity: sky 0.2,
// colour 0.5, intensity 1 and z -1 give 0.7. w is a weighted sky brightness; for (0.2, 0.2, 0.5)
// it is (0.1 + 0.04 + 0.15) * 0.8 = 0.232. It has to run again after the stored sky colour or
// light 0 changes.
void IEffects::ComputeLightApproximation() {
    const SFloat4& i0 = m_LightIntensity[0];
    const SFloat4& d0 = m_LightDiffuse[0];
    const SFloat4& s = m_SkyColor;
    const float z0 = m_LightDir[0].z;
    const SFloat4 approximation{std::min(i0.x, s.x + i0.x * d0.x * -z0), std::min(i0.y, s.y + i0.y * d0.y * -z0),
                                std::min(i0.z, s.z + i0.z * d0.z * -z0), (s.y * 0.5f + s.x * 0.2f + s.z * 0.3f) * 0.8f};
    // Like every shared value, sent only when it changed (the pool set-up
    // sends the stored one).
    SetSharedVector(Shared_LightApproximation, m_LightApproximation, approximation, false);
}

void IEffects::SetShadowLightDirection(const float* direction) {
    if (direction == nullptr) return;
    SetSharedVector(Shared_ShadowLightDirection, m_ShadowLightDirection,
                    SFloat4{direction[0], direction[1], direction[2], 0.0f}, false);
}

void IEffects::SetWeatherValues(float a, float b, float c, float d) {
    SetSharedVector(Shared_WeatherValues, m_WeatherValues, SFloat4{a, b, c, d}, false);
}

// Keeps nothing and sends on each call. One null among the four arrays ends it before anything is
// sent; a null raster is allowed and clears the texture.
void IEffects::SetScatteringParameters(const float* beta1, const float* beta2, float g, const float* beta3,
                                       float scale, const float* light, Platform::Kit::Raster* raster,
                                       float parameter) {
    if (beta1 == nullptr || beta2 == nullptr || beta3 == nullptr || light == nullptr) return;
    Fx::IEffect* shared = SharedEffect();
    if (shared == nullptr) return;
    const float sum[3] = {beta1[0] + beta2[0], beta1[1] + beta2[1], beta1[2] + beta2[2]};
    SendSharedVector(Shared_ScatteringParameter, SFloat4{parameter, light[0], light[1], light[2]});
    if (m_SharedHandles[Shared_ScatteringTexture] != nullptr) {
        shared->SetTexture(m_SharedHandles[Shared_ScatteringTexture],
                           raster != nullptr ? raster->GetD3DTexture() : nullptr);
    }
    if (m_SharedHandles[Shared_ScatterTerms] == nullptr) return;
    const float g2 = g * g;
    // beta3 is divided by beta1 + beta2 per channel, so no channel of that sum may be zero. For g
    // = 0.5, g2 is 0.25, the factor 1 - g2 * g2 in the fourth vector is 0.9375 and the last vector
    // is (1.25, 1, 0, 0).
    const Gfx::Vec4 terms[5] = {
        {sum[0] * scale * 0.05f, sum[1] * scale * 0.05f, sum[2] * scale * 0.05f, 0.0f},
        {beta3[0] / sum[0], beta3[1] / sum[1], beta3[2] / sum[2], 0.0f},
        {3.0f * beta1[0] * 0.019894367f, 3.0f * beta1[1] * 0.019894367f, 3.0f * beta1[2] * 0.019894367f, 0.0f},
        {beta2[0] * (1.0f - g2 * g2) * 0.07957747f, beta2[1] * (1.0f - g2 * g2) * 0.07957747f,
         beta2[2] * (1.0f - g2 * g2) * 0.07957747f, 0.0f},
        {1.0f + g2, 2.0f * g, 0.0f, 0.0f},
    };
    shared->SetVectorArray(m_SharedHandles[Shared_ScatterTerms], terms, 5);
    if (m_SharedHandles[Shared_ScatterLightDirection] != nullptr) {
        const Gfx::Vec4 l{light[0], light[1], light[2], 0.0f};
        shared->SetVector(m_SharedHandles[Shared_ScatterLightDirection], &l);
    }
}

// Reads the current value from the effect and keeps no copy or handle, so it works on whichever
// pool is in place. A name that "Default" lacks, or one that cannot be read as a bool, changes
// nothing.
void IEffects::SetSharedBool(const char* name, int32_t mode) {
    Fx::IEffect* shared = SharedEffect();
    if (shared == nullptr || name == nullptr) return;
    Fx::Handle h = shared->GetParameterByName(nullptr, name);
    bool current = false;
    if (h == nullptr || !Succeeded(shared->GetBool(h, &current))) return;
    const bool wanted = mode > 0 ? true : mode == 0 ? false : !current;
    if (wanted != current) shared->SetBool(h, wanted);
}

}  // namespace TwRw
