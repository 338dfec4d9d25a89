/*
 * Draws a small texture whose 36 columns hold the ordered pairs of up to six season colours, and
 * hands out the coordinate at which a pair's column begins. GetColorCoordinate lists the sets as
 * they are asked for and Render reads the same list, so a set first asked for after a Render has
 * its colour in the texture only from the next one. The vertex and index buffers are made once in
 * the constructor, while the render target comes and goes with the device signals.
 */
#include "EDisplay/Services/Landscape/TerrainDynamicColors.h"

#include <algorithm>

#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/D3D9/Driver.h"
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

const TwRw::CStaticEffectID g_EffectID_LandscapeTerrainDynamicColors("LandscapeTerrainDynamicColors");
// Six sets give 6 * 6 ordered pairs, one quad to each; the number has to agree with
// kDynamicColorSets and with the divisors in GetColorCoordinate.
constexpr uint32_t kQuads = 36;

}  // namespace

CTerrainDynamicColors::CTerrainDynamicColors(TwRw::IEffects* effects, Tw::CSignal0* deviceLost,
                                             Tw::CSignal0* deviceRestored)
    : m_Effects(effects), m_DeviceLost(deviceLost), m_DeviceRestored(deviceRestored) {
    m_Sets.reserve(kDynamicColorSets);
    if (Gfx::IDevice* device = Kit::Engine::GetDevice()) {
        const Gfx::VertexElement elements[] = {
            {0, 0, Gfx::DECLTYPE_FLOAT3, 0, Gfx::DECLUSAGE_POSITION, 0},
            Gfx::DeclEnd(),
        };
        device->CreateVertexDeclaration(elements, m_Declaration.ReleaseAndGetAddressOf());
        void* data = nullptr;
        if (device->CreateVertexBuffer(kQuads * 4 * 12, 0, 0, Gfx::POOL_MANAGED, m_Vertices.ReleaseAndGetAddressOf()) ==
                Platform::S_OK &&
            m_Vertices && m_Vertices->Lock(0, kQuads * 4 * 12, &data, 0) == Platform::S_OK && data != nullptr) {
            float* out = static_cast<float*>(data);
            float u = 0.0f;
            // Quad k stands for the pair (k / 6, k % 6): its left corners carry the first set's
            // index as third value, its right corners the second's. Quad 15 spans x from 15/36 to
            // 16/36 and runs from index 2 to index 3.
            for (uint32_t k = 0; k < kQuads; ++k, u += 0.027777778f) {
                const float g = static_cast<float>(k / 6), h = static_cast<float>(k % 6);
                const float corners[4][3] = {{u, 0, g}, {u + 1.0f / 36, 0, h}, {u, 1, g}, {u + 1.0f / 36, 1, h}};
                for (const auto& corner : corners) out = std::copy(std::begin(corner), std::end(corner), out);
            }
            m_Vertices->Unlock();
        }
        if (device->CreateIndexBuffer(kQuads * 6 * 2, Gfx::USAGE_WRITEONLY, Gfx::FMT_INDEX16, Gfx::POOL_MANAGED,
                                      m_Indices.ReleaseAndGetAddressOf()) == Platform::S_OK &&
            m_Indices && m_Indices->Lock(0, kQuads * 6 * 2, &data, 0) == Platform::S_OK && data != nullptr) {
            uint16_t* out = static_cast<uint16_t*>(data);
            for (uint32_t k = 0; k < kQuads; ++k) {
                // Four vertices to a quad make 144 in all, so the indices fit 16 bits.
                const uint16_t b = static_cast<uint16_t>(4 * k);
                for (uint16_t i : {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3), uint16_t(b + 2)})
                    *out++ = i;
            }
            m_Indices->Unlock();
        }
    }
    m_Camera = Kit::Camera::Create();
    m_Frame = Kit::Frame::Create();
    if (m_Camera != nullptr) {
        if (m_Frame != nullptr) m_Camera->SetFrame(m_Frame);
        m_Camera->SetProjection(Kit::Projection::Parallel);
    }
    // The first raster is made by the same path as after a device loss; the signals are connected
    // only afterwards.
    OnDeviceRestored();
    if (m_DeviceLost != nullptr) Tw::Connect(*m_DeviceLost, this, &CTerrainDynamicColors::OnDeviceLost);
    if (m_DeviceRestored != nullptr) Tw::Connect(*m_DeviceRestored, this, &CTerrainDynamicColors::OnDeviceRestored);
}

CTerrainDynamicColors::~CTerrainDynamicColors() {
    if (m_DeviceLost != nullptr) Tw::DisconnectSlotsOf(*m_DeviceLost, this);
    if (m_DeviceRestored != nullptr) Tw::DisconnectSlotsOf(*m_DeviceRestored, this);
    // The slots are gone by now, and the raster is freed while the camera still exists to let go
    // of it.
    OnDeviceLost();
    if (m_Camera != nullptr) {
        m_Camera->SetFrame(nullptr);
        Kit::Camera::Destroy(m_Camera);
    }
    if (m_Frame != nullptr) Kit::Frame::Destroy(m_Frame);
}

void CTerrainDynamicColors::OnDeviceLost() {
    // The camera drops the raster before it is destroyed, so it is not left pointing at a dead
    // one.
    if (m_Camera != nullptr) m_Camera->SetRaster(nullptr);
    if (m_Raster != nullptr) Kit::Raster::Destroy(m_Raster);
    m_Raster = nullptr;
}

void CTerrainDynamicColors::OnDeviceRestored() {
    // A raster that is still there is kept, so a restore without a loss before it does not leak
    // one.
    if (m_Raster != nullptr) return;
    TwRw::SuspendMultisampling();
    m_Raster = Kit::Raster::Create(kDynamicColorTextureWidth, kDynamicColorTextureHeight, 32,
                                   Kit::RASTER_CAMERATEXTURE | Kit::RFMT_8888);
    TwRw::ResumeMultisampling();
    if (m_Camera != nullptr) m_Camera->SetRaster(m_Raster);
}

int32_t CTerrainDynamicColors::IndexOf(uint32_t set) {
    const auto it = std::find(m_Sets.begin(), m_Sets.end(), set);
    if (it != m_Sets.end()) return static_cast<int32_t>(it - m_Sets.begin());
    // With six sets listed, a seventh shares index 0 and so the first set's colour. Sets are only
    // ever appended, which keeps coordinates handed out earlier valid.
    if (m_Sets.size() >= kDynamicColorSets) return 0;
    m_Sets.push_back(set);
    return static_cast<int32_t>(m_Sets.size()) - 1;
}

float CTerrainDynamicColors::GetColorCoordinate(uint32_t a, uint32_t b) {
    const int32_t ia = IndexOf(a);
    const int32_t ib = IndexOf(b);
    // This is (6 * ia + ib) / 36, the left edge of the pair's quad: indices 2 and 3 give 15/36,
    // about 0.4167.
    return static_cast<float>(ia) / 6.0f + static_cast<float>(ib) / 36.0f;
}

void CTerrainDynamicColors::Render(const FColorSource& source) {
    TwRw::CEffect* effect =
        m_Effects != nullptr ? m_Effects->ResolveEffect(g_EffectID_LandscapeTerrainDynamicColors.GetID()) : nullptr;
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    if (effect == nullptr || device == nullptr || m_Camera == nullptr || m_Raster == nullptr) return;
    m_Camera->SetRaster(m_Raster);
    if (m_Camera->BeginUpdate() == nullptr) return;
    // The camera update has already begun here, so it must be ended on this way out too.
    if (!effect->BeginFirstPass()) {
        m_Camera->EndUpdate();
        return;
    }
    Kit::D3D9::SetRenderState(Gfx::RS_COLORWRITEENABLE, 0xF);
    Kit::D3D9::SetRenderState(Gfx::RS_ZWRITEENABLE, 0);
    Kit::D3D9::SetRenderState(Gfx::RS_ZFUNC, Gfx::CMP_ALWAYS);
    Kit::D3D9::SetRenderState(Gfx::RS_CULLMODE, Gfx::CULL_NONE);
    Kit::D3D9::SetVertexDeclaration(m_Declaration.Get());
    Kit::D3D9::SetStreamSource(0, m_Vertices.Get(), 0, 12);
    Kit::D3D9::SetIndices(m_Indices.Get());
    const float transform[4] = {2.0f, -2.0f, -1.0f, 1.0f};
    device->SetVertexShaderConstantF(15, transform, 1);
    // Slots without a listed set, or without a source, get a default SColor4, so all six registers
    // are written each time.
    for (int32_t i = 0; i < kDynamicColorSets; ++i) {
        SColor4 colour;
        if (i < static_cast<int32_t>(m_Sets.size()) && source) colour = source(m_Sets[static_cast<size_t>(i)]);
        m_LastColors[i][0] = colour.R;
        m_LastColors[i][1] = colour.G;
        m_LastColors[i][2] = colour.B;
        m_LastColors[i][3] = colour.A;
    }
    // Each row of the array is four floats, one register, so the sets fill registers 16 to 21.
    device->SetVertexShaderConstantF(16, &m_LastColors[0][0], kDynamicColorSets);
    effect->CommitChanges();
    device->DrawIndexedPrimitive(Gfx::PT_TRIANGLELIST, 0, 0, kQuads * 4, 0, kQuads * 2);
    m_Camera->EndUpdate();
    effect->End();
}

}  // namespace ED
