/*
 * Draws a unit square twice into a small off-screen raster through a private camera, then hands
 * the raster's texture to the effects flagged to take it. RenderScattering turns the weather's
 * values into five vectors, uploads them and draws; BindScatteringTexture comes after it if an
 * effect is to see the current frame. The device handlers make and drop the raster, run by the
 * signals or called directly by the constructor and destructor. A null m_Camera is the off switch:
 * rendering and later resets then return at once.
 */
#include "EDisplay/Services/Sky/Scattering.h"

#include <cstring>

#include "EDisplay/Services/Environment/IWeather.h"
#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwRwExt/Effects/EffectIDs.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Engine/Multisampling.h"

namespace ED {

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

namespace {

const TwRw::CStaticEffectID g_EffectID_Scattering("Scattering");

// Two triangles of the unit square.
constexpr float kScatteringQuad[6][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

Gfx::Vec3 ScatteringVector(const TwRw::CRwV3d& v) { return {v.x, v.y, v.z}; }

}  // namespace

// Works channel by channel. With particle haze 2e-4, air haze 4e-5, distance factor 2 and far
// distance 10000, the length is 1000 and the extinction 2.4e-4, so the first term is 0.24; a sun
// of 6 gives 25000 in the second. An asymmetry of -0.8 gives g2 = 0.64 and a last term of (1.64,
// -1.6, 0, 0).
std::array<Gfx::Vec4, 5> ComputeScatterTerms(const SScatteringInputs& in) {
    const float g = in.PhaseAsymmetry, g2 = g * g;
    const float length = in.DistanceFactor * 0.05f * in.FarDistance;
    std::array<Gfx::Vec4, 5> terms{};
    const float particle[3] = {in.ParticleHaze.x, in.ParticleHaze.y, in.ParticleHaze.z};
    const float air[3] = {in.AirHaze.x, in.AirHaze.y, in.AirHaze.z};
    const float sun[3] = {in.Sun.x, in.Sun.y, in.Sun.z};
    // Each pointer starts at x and is indexed up to 2, which relies on x, y and z lying side by
    // side in Vec4. The loop leaves w at 0.
    float* t[5] = {&terms[0].x, &terms[1].x, &terms[2].x, &terms[3].x, &terms[4].x};
    for (int c = 0; c < 3; ++c) {
        const float extinction = particle[c] + air[c];
        t[0][c] = extinction * length;
        t[1][c] = extinction != 0.0f ? sun[c] / extinction : 0.0f;
        t[2][c] = particle[c] * 3.0f * 0.019894367f;
        t[3][c] = air[c] * (1.0f - g2 * g2) * 0.07957747f;
    }
    terms[4] = {1.0f + g2, 2.0f * g, 0.0f, 0.0f};
    return terms;
}

SScatteringInputs ReadScatteringInputs(IWeather* weather, float sunIntensity, float farDistance) {
    SScatteringInputs in;
    // Set before the null test, so the far distance comes back even without a weather.
    in.FarDistance = farDistance;
    if (weather == nullptr) return in;
    in.ParticleHaze = ScatteringVector(weather->GetParticleHazeCoefficient());
    in.AirHaze = ScatteringVector(weather->GetAirHazeCoefficient());
    in.Sun = ScatteringVector(weather->GetSunColor(sunIntensity));
    in.PhaseAsymmetry = weather->GetPhaseAsymmetry();
    in.DistanceFactor = weather->GetDistanceFactor();
    return in;
}

CScattering::CScattering(TwRw::IEffects* effects, Tw::CSignal0* deviceLost, Tw::CSignal0* deviceReset)
    : m_Effects(effects), m_DeviceLost(deviceLost), m_DeviceReset(deviceReset) {
    if (Gfx::IDevice* device = Kit::Engine::GetDevice()) {
        const Gfx::VertexElement elements[] = {
            {0, 0, Gfx::DECLTYPE_FLOAT3, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_POSITION, 0},
            Gfx::DeclEnd(),
        };
        Gfx::IVertexDeclaration* declaration = nullptr;
        if (Platform::Succeeded(device->CreateVertexDeclaration(elements, &declaration)))
            m_Declaration = Platform::ComPtr<Gfx::IVertexDeclaration>::Adopt(declaration);
        Gfx::IVertexBuffer* buffer = nullptr;
        // The managed pool keeps the buffer across a device reset, so the device handlers only
        // deal with the raster.
        if (Platform::Succeeded(device->CreateVertexBuffer(sizeof kScatteringQuad, 0, 0, Gfx::POOL_MANAGED, &buffer))) {
            m_Quad = Platform::ComPtr<Gfx::IVertexBuffer>::Adopt(buffer);
            // A buffer that does not lock keeps whatever it holds.
            void* data = nullptr;
            if (Platform::Succeeded(m_Quad->Lock(0, 0, &data, 0)) && data != nullptr) {
                std::memcpy(data, kScatteringQuad, sizeof kScatteringQuad);
                m_Quad->Unlock();
            }
        }
    }
    m_Camera = Kit::Camera::Create();
    // Runs before the camera has a frame and may destroy the camera when no raster can be made,
    // hence the fresh null test on the next line.
    OnDeviceReset();
    if (m_Camera != nullptr) m_Camera->SetFrame(Kit::Frame::Create());
    if (m_DeviceLost != nullptr) Tw::Connect(*m_DeviceLost, this, &CScattering::OnDeviceLost);
    if (m_DeviceReset != nullptr) Tw::Connect(*m_DeviceReset, this, &CScattering::OnDeviceReset);
}

CScattering::~CScattering() {
    m_Declaration.Reset();
    m_Quad.Reset();
    // The raster goes while the camera still exists, because it has to be detached from it first.
    OnDeviceLost();
    if (m_Camera != nullptr) {
        Kit::Frame* frame = m_Camera->GetFrame();
        m_Camera->SetFrame(nullptr);
        if (frame != nullptr) Kit::Frame::Destroy(frame);
        Kit::Camera::Destroy(m_Camera);
    }
    // Both signals are used again here, so they must outlive this object; without the disconnect
    // they would call a deleted one.
    if (m_DeviceLost != nullptr) Tw::DisconnectSlotsOf(*m_DeviceLost, this);
    if (m_DeviceReset != nullptr) Tw::DisconnectSlotsOf(*m_DeviceReset, this);
}

// Harmless to repeat: a null raster returns at once. The camera lets go of the raster before it is
// destroyed and so keeps no dangling pointer.
void CScattering::OnDeviceLost() {
    if (m_Raster == nullptr) return;
    if (m_Camera != nullptr) m_Camera->SetRaster(nullptr);
    Kit::Raster::Destroy(m_Raster);
    m_Raster = nullptr;
}

void CScattering::OnDeviceReset() {
    // Drops an old raster first, so a reset that no loss preceded does not leak it.
    OnDeviceLost();
    if (m_Camera == nullptr) return;
    TwRw::SuspendMultisampling();
    m_Raster = Kit::Raster::Create(kScatteringWidth, kScatteringHeight, 32, Kit::RASTER_CAMERATEXTURE | Kit::RFMT_8888);
    // Resumed before the result is looked at, so that suspend and resume stay paired when the
    // creation fails too.
    TwRw::ResumeMultisampling();
    if (m_Raster != nullptr) {
        m_Camera->SetRaster(m_Raster);
        return;
    }
    // Without its texture the scattering gives up for good.
    Kit::Frame* frame = m_Camera->GetFrame();
    // The frame was fetched before this detaches it, since no member here holds it. It is null
    // when the constructor's own call fails.
    m_Camera->SetFrame(nullptr);
    if (frame != nullptr) Kit::Frame::Destroy(frame);
    Kit::Camera::Destroy(m_Camera);
    m_Camera = nullptr;
}

void CScattering::RenderScattering(IWeather* weather, float sunIntensity, const Gfx::Matrix& view, float farDistance) {
    // 1
    if (m_Camera == nullptr) return;
    // Updated even if the effect turns out to be missing below. A far distance of 4000 gives
    // 0.00025, and 0 gives 1 instead of a division by zero.
    m_InverseFarDistance = farDistance != 0.0f ? 1.0f / farDistance : 1.0f;
    // 2
    TwRw::CEffect* effect = m_Effects != nullptr ? m_Effects->ResolveEffect(g_EffectID_Scattering.GetID()) : nullptr;
    Gfx::Fx::IEffect* fx = effect != nullptr ? effect->GetD3DXEffect() : nullptr;
    if (fx == nullptr) return;
    const Gfx::Fx::Handle terms = fx->GetParameterByName(nullptr, "ScatterTerms");
    const Gfx::Fx::Handle viewInverse = fx->GetParameterByName(nullptr, "MatViewInverse");
    const Gfx::Fx::Handle outScaling = fx->GetParameterByName(nullptr, "OutScaling");
    const Gfx::Fx::Handle lengthFactor = fx->GetParameterByName(nullptr, "ScatterLengthFactor");
    Gfx::Fx::Handle technique = nullptr;
    // Searching from null finds the effect's first valid technique; without one nothing is
    // uploaded or drawn.
    if (Platform::Failed(fx->FindNextValidTechnique(nullptr, &technique)) || technique == nullptr) return;
    // 3
    m_LastTerms = ComputeScatterTerms(ReadScatteringInputs(weather, sunIntensity, farDistance));
    if (terms != nullptr) fx->SetVectorArray(terms, m_LastTerms.data(), 5);
    if (lengthFactor != nullptr) fx->SetFloat(lengthFactor, farDistance);
    // 4
    if (m_Camera->BeginUpdate() == nullptr) return;
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    // 5
    device->SetRenderState(Gfx::RS_ALPHABLENDENABLE, 0);
    device->SetRenderState(Gfx::RS_ALPHATESTENABLE, 0);
    device->SetRenderState(Gfx::RS_ZWRITEENABLE, 0);
    device->SetRenderState(Gfx::RS_ZFUNC, Gfx::CMP_ALWAYS);
    // With culling off and the depth test always passing, neither the square's winding nor old
    // depth values can reject it.
    device->SetRenderState(Gfx::RS_CULLMODE, Gfx::CULL_NONE);
    // 6
    device->SetVertexDeclaration(m_Declaration.Get());
    device->SetStreamSource(0, m_Quad.Get(), 0, 12);
    Gfx::Matrix inverse;
    // A view matrix that cannot be inverted is replaced by the identity.
    if (Gfx::MatrixInverse(&inverse, nullptr, &view) == nullptr) Gfx::MatrixIdentity(&inverse);
    if (viewInverse != nullptr) fx->SetMatrix(viewInverse, &inverse);
    // 7, 8: each pass writes one half of the texture.
    const Gfx::Vec4 scaling[2] = {{1.0f, 0.5f, 0.0f, 0.0f}, {1.0f, 0.5f, 0.0f, 0.5f}};
    if (outScaling != nullptr) fx->SetVector(outScaling, &scaling[0]);
    fx->CommitChanges();
    // Begin starts the technique that is current, so it is chosen first.
    fx->SetTechnique(technique);
    uint32_t passes = 0;
    if (Platform::Succeeded(fx->Begin(&passes, 0))) {
        // Bounded by 2 because scaling has two entries, and by passes because the technique may
        // have fewer.
        for (uint32_t pass = 0; pass < 2 && pass < passes; ++pass) {
            if (outScaling != nullptr) fx->SetVector(outScaling, &scaling[pass]);
            fx->CommitChanges();
            // A pass that did not begin must not be ended; the break still leads to End and
            // EndUpdate.
            if (Platform::Failed(fx->BeginPass(pass))) break;
            device->DrawPrimitive(Gfx::PT_TRIANGLELIST, 0, 2);
            fx->EndPass();
        }
        fx->End();
    }
    m_Camera->EndUpdate();
}

void CScattering::BindScatteringTexture(TwRw::CEffect* effect) {
    if (effect == nullptr || (effect->GetFlags() & TwRw::EffectFlag_UsesScatteringTexture) == 0) return;
    Gfx::Fx::IEffect* fx = effect->GetD3DXEffect();
    const Gfx::Fx::Handle handle = effect->m_Handles[TwRw::EffectHandle_ScatteringTexture];
    if (fx == nullptr || handle == nullptr) return;
    // Without a raster the parameter is set to null, so the effect does not stay on a texture from
    // before a device loss.
    fx->SetTexture(handle, m_Raster != nullptr ? m_Raster->GetD3DTexture() : nullptr);
}

}  // namespace ED
