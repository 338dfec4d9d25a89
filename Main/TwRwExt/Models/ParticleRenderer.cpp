/*
 * Draws the particles of a tank through the Direct3D 9 device with whatever effect is current.
 * UseParticleRenderer installs RenderParticleTank on an atomic's tanks; that function works out
 * the vertex format, gives the current effect its matrices and colour, sets the texture stages and
 * blending, and draws in runs. The shared state is g_ParticleEffect, which receives the texture
 * and need not be the current effect.
 */
#include "TwRwExt/Models/ParticleRenderer.h"

#include <algorithm>
#include <cstring>

#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "TwRwExt/Effects/Effect.h"
#include "TwRwExt/Pipeline/EffectPipeline.h"

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;
namespace D3D9 = Platform::Kit::D3D9;
using Platform::Succeeded;

namespace TwRw {

namespace {

CEffect* g_ParticleEffect = nullptr;

// Float render states travel as 32-bit integers holding the float's bit pattern, so 0.5f is passed
// as 0x3F000000 and not as a converted number.
uint32_t FloatBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// A number parameter found by semantic, whatever its type.
void SetScalarBySemantic(Fx::IEffect* fx, const char* semantic, float value) {
    const Fx::Handle h = fx->GetParameterBySemantic(nullptr, semantic);
    if (h == nullptr) return;
    // The setters are tried in turn until one accepts the parameter's type. An effect may thus
    // declare an enable switch as float, bool or int.
    if (Succeeded(fx->SetFloat(h, value))) return;
    if (Succeeded(fx->SetBool(h, value != 0.0f))) return;
    fx->SetInt(h, static_cast<int32_t>(value));
}

// The two enable switches are always opposite, so an effect takes its colour from one source only.
// CommitChanges is needed because the pass may already have begun, and values set inside a pass
// reach the device only then.
void SetConstantColour(Fx::IEffect* fx, const Gfx::Vec4& colour, bool constantOn) {
    if (const Fx::Handle h = fx->GetParameterBySemantic(nullptr, "PrtConstantColor")) fx->SetVector(h, &colour);
    SetScalarBySemantic(fx, "PrtConstantColorEnable", constantOn ? 1.0f : 0.0f);
    SetScalarBySemantic(fx, "PrtVertexColorEnable", constantOn ? 0.0f : 1.0f);
    fx->CommitChanges();
}

// Particles live in world space: the effect's object matrices are the
// camera's alone.
void SetWorldSpaceMatrices(CEffect* effect) {
    Fx::IEffect* fx = effect != nullptr ? effect->GetD3DXEffect() : nullptr;
    if (fx == nullptr) return;
    const Gfx::Matrix& view = D3D9::GetViewMatrix();
    if (const Fx::Handle h = effect->m_Handles[EffectHandle_WorldView]) fx->SetMatrix(h, &view);
    if (const Fx::Handle h = effect->m_Handles[EffectHandle_WorldViewProjection]) {
        Gfx::Matrix viewProjection;
        // Row-vector order: view first, then projection. No world matrix enters the product
        // because the vertices are already in world space.
        Gfx::MatrixMultiply(&viewProjection, &view, &D3D9::GetProjectionMatrix());
        fx->SetMatrix(h, &viewProjection);
    }
    const Gfx::Matrix identity = Kit::ToGfx(Kit::MatrixIdentityKit());
    if (const Fx::Handle h = effect->m_Handles[EffectHandle_World]) fx->SetMatrix(h, &identity);
}

}  // namespace

// The size and the format bits grow together, in the order Direct3D lays out a vertex. The normal
// case replaces the whole value, so it must come before the additions. A tank with colours and
// texture coordinates gets 12 + 4 + 8 = 24 bytes and format 0x2 | 0x40 | 0x100 = 0x142.
SParticleVertexFormat GetParticleVertexFormat(const Kit::PTank* tank) {
    SParticleVertexFormat f{12, Gfx::FVF_XYZ};
    const uint32_t data = tank->VertexDataFlags();
    if ((data & Kit::PTANK_DATA_NORMAL) != 0) f = {24, Gfx::FVF_XYZ | Gfx::FVF_NORMAL};
    if ((data & Kit::PTANK_DATA_COLOR) != 0) f = {f.Size + 4, f.Fvf | Gfx::FVF_DIFFUSE};
    if ((data & (Kit::PTANK_DATA_UV | Kit::PTANK_DATA_CONSTANT_UV)) != 0) f = {f.Size + 8, f.Fvf | Gfx::FVF_TEX1};
    if (tank->DrawsPointSprites() && (tank->PlatformFlags() & Kit::PTANK_POINTSIZE) != 0)
        f = {f.Size + 4, f.Fvf | Gfx::FVF_PSIZE};
    return f;
}

// Returns true only when the buffers were ready and the draw calls were issued. The effect set-up
// and stage states come first, and the saved states are put back on both outcomes of the buffer
// check.
bool RenderParticleTank(Kit::PTank* tank, void*) {
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    if (tank == nullptr || device == nullptr) return false;
    const SParticleVertexFormat format = GetParticleVertexFormat(tank);
    uint32_t shadeMode = Gfx::SHADE_GOURAUD;
    D3D9::GetRenderState(Gfx::RS_SHADEMODE, &shadeMode);
    D3D9::SetRenderState(Gfx::RS_NORMALIZENORMALS, 0);

    const bool vertexColours = (tank->VertexDataFlags() & Kit::PTANK_DATA_COLOR) != 0;
    CEffect* current = GetCurrentEffect();
    Fx::IEffect* fx = current != nullptr ? current->GetD3DXEffect() : nullptr;
    SetWorldSpaceMatrices(current);
    if (vertexColours) {
        if (fx != nullptr) SetConstantColour(fx, Gfx::Vec4{0, 0, 0, 0}, false);
        if ((tank->Flags() & 0x40040u) == 0) D3D9::SetRenderState(Gfx::RS_SHADEMODE, Gfx::SHADE_FLAT);
    } else {
        const Kit::RGBA c = tank->GetConstantColour();
        // Packed as alpha, red, green, blue from the top byte down: alpha 255, red 128, green 64,
        // blue 0 gives 0xFF804000.
        D3D9::SetRenderState(Gfx::RS_TEXTUREFACTOR, (uint32_t{c.alpha} << 24) | (uint32_t{c.red} << 16) |
                                                        (uint32_t{c.green} << 8) | c.blue);
        if (fx != nullptr) SetConstantColour(fx, Gfx::Vec4{c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, 1.0f}, true);
        D3D9::SetRenderState(Gfx::RS_SHADEMODE, Gfx::SHADE_FLAT);
    }

    Kit::Texture* texture = tank->GetTexture();
    // Without a texture the stage passes its second argument through, so the particle shows its
    // plain colour instead of being multiplied by an unbound texture.
    const uint32_t op = texture != nullptr ? Gfx::TOP_MODULATE : Gfx::TOP_SELECTARG2;
    const uint32_t colourArg = vertexColours ? Gfx::TA_DIFFUSE : Gfx::TA_TFACTOR;
    D3D9::SetTexture(0, texture);
    D3D9::SetTextureStageState(0, Gfx::TSS_COLOROP, op);
    D3D9::SetTextureStageState(0, Gfx::TSS_COLORARG1, Gfx::TA_TEXTURE);
    D3D9::SetTextureStageState(0, Gfx::TSS_COLORARG2, colourArg);
    D3D9::SetTextureStageState(0, Gfx::TSS_ALPHAOP, op);
    D3D9::SetTextureStageState(0, Gfx::TSS_ALPHAARG1, Gfx::TA_TEXTURE);
    D3D9::SetTextureStageState(0, Gfx::TSS_ALPHAARG2, colourArg);

    const bool ownBlend = (tank->Flags() & Kit::PTANK_BLENDSET) != 0;
    uint32_t savedSource = 0, savedDestination = 0;
    // The old factors are read before the tank's own are set, and they are written back at the end
    // under the same condition.
    if (ownBlend) {
        D3D9::GetRenderState(Gfx::RS_SRCBLEND, &savedSource);
        D3D9::GetRenderState(Gfx::RS_DESTBLEND, &savedDestination);
        uint8_t source = 0, destination = 0;
        tank->GetBlend(&source, &destination);
        D3D9::SetRenderState(Gfx::RS_SRCBLEND, source);
        D3D9::SetRenderState(Gfx::RS_DESTBLEND, destination);
        D3D9::SetRenderState(Gfx::RS_ALPHABLENDENABLE, 1);
    } else {
        D3D9::SetRenderState(Gfx::RS_ALPHABLENDENABLE, 0);
    }

    // Particle quads show from both sides, whatever culling the atomic's
    // set-up left.
    uint32_t cullMode = Gfx::CULL_NONE;
    D3D9::GetRenderState(Gfx::RS_CULLMODE, &cullMode);
    D3D9::SetRenderState(Gfx::RS_CULLMODE, Gfx::CULL_NONE);
    // The stride must equal the size worked out above. Otherwise the device would step through the
    // buffer at the wrong distance, so nothing is drawn and the result is false.
    const bool drawn = tank->UpdateDeviceBuffers() && tank->VertexStride() == format.Size;
    if (drawn) {
        D3D9::SetFVF(format.Fvf);
        D3D9::SetStreamSource(0, tank->VertexBuffer(), 0, format.Size);
        if (g_ParticleEffect != nullptr && g_ParticleEffect->GetD3DXEffect() != nullptr) {
            Gfx::IBaseTexture* d3d = texture != nullptr && texture->GetRaster() != nullptr
                                         ? texture->GetRaster()->GetD3DTexture()
                                         : nullptr;
            g_ParticleEffect->GetD3DXEffect()->SetTexture(g_ParticleEffect->m_Handles[EffectHandle_Diffuse0], d3d);
            g_ParticleEffect->CommitChanges();
        }
        const uint32_t particles = static_cast<uint32_t>(tank->GetActiveCount());
        if (tank->DrawsPointSprites()) {
            D3D9::SetRenderState(Gfx::RS_POINTSPRITEENABLE, 1);
            D3D9::SetRenderState(Gfx::RS_POINTSCALEENABLE, 1);
            D3D9::SetRenderState(Gfx::RS_POINTSIZE, FloatBits(tank->GetPointSize()));
            D3D9::SetRenderState(Gfx::RS_POINTSIZE_MIN, FloatBits(0.0f));
            D3D9::SetRenderState(Gfx::RS_POINTSIZE_MAX, FloatBits(tank->GetMaxPointSize()));
            // With A and B zero, only the squared-distance term is left in Direct3D's point
            // scaling, so a sprite twice as far away is drawn half as large.
            D3D9::SetRenderState(Gfx::RS_POINTSCALE_A, FloatBits(0.0f));
            D3D9::SetRenderState(Gfx::RS_POINTSCALE_B, FloatBits(0.0f));
            D3D9::SetRenderState(Gfx::RS_POINTSCALE_C, FloatBits(0.5f));
            // A tank of 70000 sprites is drawn as 65535 and then 4465. With no particles the loop
            // does not run.
            for (uint32_t start = 0; start < particles; start += kMaxPointSpriteRun)
                device->DrawPrimitive(Gfx::PT_POINTLIST, start, std::min(kMaxPointSpriteRun, particles - start));
            D3D9::SetRenderState(Gfx::RS_POINTSPRITEENABLE, 0);
            D3D9::SetRenderState(Gfx::RS_POINTSCALEENABLE, 0);
        } else {
            D3D9::SetIndices(tank->IndexBuffer());
            const uint32_t vertices = particles * 4;
            // The run length is a multiple of four, so no quad is split between draws. The start
            // goes in as the base vertex, which lets each run use the same indices from 0. For
            // 20000 particles the 80000 vertices are drawn as 65532 and 14468; run / 2 gives 32766
            // and 7234 triangles, two a quad.
            for (uint32_t start = 0; start < vertices; start += kMaxQuadVertexRun) {
                const uint32_t run = std::min(kMaxQuadVertexRun, vertices - start);
                device->DrawIndexedPrimitive(Gfx::PT_TRIANGLELIST, static_cast<int32_t>(start), 0, run, 0, run / 2);
            }
        }
    }

    if (ownBlend) {
        D3D9::SetRenderState(Gfx::RS_SRCBLEND, savedSource);
        D3D9::SetRenderState(Gfx::RS_DESTBLEND, savedDestination);
    }
    D3D9::SetRenderState(Gfx::RS_SHADEMODE, shadeMode);
    D3D9::SetRenderState(Gfx::RS_CULLMODE, cullMode);
    return drawn;
}

// An atomic without particle data is returned untouched, and emitters that have no tank yet are
// skipped, so this has to run after the tanks exist.
Kit::Atomic* UseParticleRenderer(Kit::Atomic* atomic, void*) {
    Kit::ParticleData* particles = atomic != nullptr ? atomic->GetParticleData() : nullptr;
    if (particles == nullptr) return atomic;
    for (const auto& emitter : particles->emitters) {
        if (Kit::PTank* tank = emitter->GetTank()) tank->SetRenderCallBack(&RenderParticleTank, nullptr);
    }
    return atomic;
}

// Only the pointer is kept and no reference is taken. Replace it or pass null before the effect is
// destroyed.
void SetParticleEffect(CEffect* effect) { g_ParticleEffect = effect; }

}  // namespace TwRw
