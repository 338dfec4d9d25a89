/*
 * Keeps two lists of aura records and turns them into one triangle list for each Render. Render
 * counts the quads the masks ask for, sizes the vertex buffer from that count, fills it from
 * BuildVertices and issues a single draw. Count and vertices must therefore agree. The buffer is
 * reused until the quad count changes or the device-lost signal drops it.
 */
#include "EDisplay/Services/Feedback/Auras.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwRwExt/Effects/EffectIDs.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Pipeline/EffectPipeline.h"

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;

namespace ED {

namespace {

const TwRw::CStaticEffectID g_EffectID_Aura("Aura");

// Counts the set bits among the low four of each mask, so 0x5 gives two quads and 0x10 none.
// BuildVertices must apply the same rule, or Render's copy would not fit the buffer.
uint32_t AuraQuads(const std::vector<SAura>& auras) {
    uint32_t quads = 0;
    for (const SAura& aura : auras) quads += static_cast<uint32_t>(std::popcount(static_cast<uint32_t>(aura.Mask & 0xFu)));
    return quads;
}

}  // namespace

CAuras::CAuras(SAuraSettings settings) : m_Settings(std::move(settings)) {
    if (m_Settings.Effects != nullptr) m_Effect = m_Settings.Effects->GetResourceProxyByID(g_EffectID_Aura.GetID());
    if (m_Settings.DeviceLost != nullptr) Tw::Connect(*m_Settings.DeviceLost, this, &CAuras::OnDeviceLost);
}

CAuras::~CAuras() {
    if (m_Settings.DeviceLost != nullptr) Tw::DisconnectSlotsOf(*m_Settings.DeviceLost, this);
    if (m_Settings.Texture != nullptr) Kit::Texture::Destroy(m_Settings.Texture);
}

// Copies position, height and mask at the time of the call and keeps no pointer to the clump, so
// later movement shows only after the aura is added again. Without a frame x and y stay 0; without
// display data the mask stays 0 and the record yields no quad.
void CAuras::AddEntityAura(Kit::Clump* clump, float radius) {
    if (clump == nullptr) return;
    SAura aura;
    if (Kit::Frame* frame = clump->GetFrame()) {
        const Kit::Vec3& at = frame->GetLTM()->pos;
        aura.X = at.x;
        aura.Y = at.y;
    }
    if (const SClumpDisplayData* data = GetClumpDisplayData(clump)) {
        aura.Z = data->GroundHeight;
        aura.Mask = data->Aura;
    }
    aura.RadiusX = aura.RadiusY = radius;
    m_EntityAuras.push_back(aura);
}

void CAuras::AddAura(float x, float y, uint8_t mask, float radiusX, float radiusY, float angle) {
    SAura aura;
    aura.X = x;
    aura.Y = y;
    aura.Z = m_Settings.SurfaceHeight ? m_Settings.SurfaceHeight(x, y) : 0.0f;
    aura.Mask = mask;
    aura.RadiusX = radiusX;
    aura.RadiusY = radiusY;
    aura.Angle = angle;
    m_PositionAuras.push_back(aura);
}

void CAuras::MoveAura(uint32_t index, float x, float y, float angle) {
    if (index >= m_PositionAuras.size()) return;
    SAura& aura = m_PositionAuras[index];
    aura.X = x;
    aura.Y = y;
    aura.Angle = angle;
}

// Direct3D 9 cannot reset a device while default-pool resources exist, so the reference is dropped
// here; the next Render with something to draw makes a new buffer.
void CAuras::OnDeviceLost() {
    m_Buffer = Platform::ComPtr<Gfx::IVertexBuffer>();
    m_BufferBytes = 0;
}

std::vector<float> CAuras::BuildVertices() const {
    std::vector<float> out;
    // Columns form the outer loop, so column 0 of every aura precedes column 1 of any, and higher
    // columns are drawn after lower ones.
    for (uint32_t column = 0; column < 4; ++column) {
        const float u0 = static_cast<float>(column) / 4.0f, u1 = static_cast<float>(column + 1) / 4.0f;
        for (const std::vector<SAura>* list : {&m_EntityAuras, &m_PositionAuras}) {
            for (const SAura& aura : *list) {
                if ((aura.Mask & (1u << column)) == 0) continue;
                const float rx = aura.RadiusX > 0.0f ? aura.RadiusX : m_Settings.AuraRadius;
                const float ry = aura.RadiusY > 0.0f ? aura.RadiusY : m_Settings.AuraRadius;
                const float height = aura.Z + m_Settings.AuraHeight;
                const float c = std::cos(aura.Angle), s = std::sin(aura.Angle);
                // Left-bottom, right-bottom, left-top; left-top, right-bottom, right-top.
                const float corners[6][4] = {{-rx, -ry, u0, 0}, {rx, -ry, u1, 0}, {-rx, ry, u0, 1},
                                             {-rx, ry, u0, 1},  {rx, -ry, u1, 0}, {rx, ry, u1, 1}};
                for (const auto& corner : corners) {
                    const float dx = corner[0], dy = corner[1];
                    // Rotates the corner about the aura's centre: with radii 30 and 10 and a
                    // quarter turn, the right-bottom corner (30, -10) lands at (10, 30). Six
                    // floats per vertex match the stride of 24 bytes.
                    out.insert(out.end(), {aura.X + dx * c - dy * s, aura.Y + dx * s + dy * c, height, 0.0f, corner[2],
                                           corner[3]});
                }
            }
        }
    }
    return out;
}

void CAuras::Render() {
    const uint32_t quads = AuraQuads(m_EntityAuras) + AuraQuads(m_PositionAuras);
    TwRw::CEffect* effect = Tw::ResolveResourceProxy(m_Effect);
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    if (quads == 0 || m_Settings.Texture == nullptr || effect == nullptr || !effect->IsDrawable() || device == nullptr)
        return;
    Kit::D3D9::SetRenderState(Gfx::RS_ALPHATESTENABLE, 0);
    Kit::D3D9::SetRenderState(Gfx::RS_ALPHABLENDENABLE, 1);
    Kit::D3D9::SetRenderState(Gfx::RS_ZWRITEENABLE, 0);
    if (TwRw::BeginEffectScope(effect)) {
        const uint32_t bytes = quads * kAuraQuadBytes;
        // Any other size, smaller included, replaces the buffer. The byte count is set only on
        // success, so after a failure the next Render tries again.
        if (!m_Buffer || m_BufferBytes != bytes) {
            m_Buffer = Platform::ComPtr<Gfx::IVertexBuffer>();
            m_BufferBytes = 0;
            if (Platform::Succeeded(device->CreateVertexBuffer(bytes, Gfx::USAGE_DYNAMIC | Gfx::USAGE_WRITEONLY,
                                                               Gfx::FVF_XYZW | Gfx::FVF_TEX1, Gfx::POOL_DEFAULT,
                                                               m_Buffer.ReleaseAndGetAddressOf()))) {
                m_BufferBytes = bytes;
            } else {
                m_Buffer = Platform::ComPtr<Gfx::IVertexBuffer>();
            }
        }
        void* data = nullptr;
        if (m_Buffer && Platform::Succeeded(m_Buffer->Lock(0, 0, &data, Gfx::LOCK_DISCARD)) && data != nullptr) {
            Kit::Raster* raster = m_Settings.Texture->GetRaster();
            TwRw::Fx::IEffect* fx = effect->GetD3DXEffect();
            if (fx != nullptr && effect->m_Handles[TwRw::EffectHandle_Diffuse0] != nullptr) {
                fx->SetTexture(effect->m_Handles[TwRw::EffectHandle_Diffuse0],
                               raster != nullptr ? raster->GetD3DTexture() : nullptr);
            }
            const std::vector<float> vertices = BuildVertices();
            std::memcpy(data, vertices.data(), vertices.size() * sizeof(float));
            m_Buffer->Unlock();
            // D3DX passes parameters changed inside an active pass to the device only on this
            // call, so it must follow SetTexture and precede the draw.
            effect->CommitChanges();
            Kit::D3D9::SetFVF(Gfx::FVF_XYZW | Gfx::FVF_TEX1);
            Kit::D3D9::SetStreamSource(0, m_Buffer.Get(), 0, 24);
            // Two triangles a quad: three quads make 6 primitives from 18 vertices, 432 bytes.
            device->DrawPrimitive(Gfx::PT_TRIANGLELIST, 0, 2 * quads);
        }
        TwRw::EndEffectScope(effect);
    }
    // Stands outside the scope check, so depth writes return even when the effect or the buffer
    // failed.
    Kit::D3D9::SetRenderState(Gfx::RS_ZWRITEENABLE, 1);
}

}  // namespace ED
