/*
 * Draws a single alpha blended quad in pixel coordinates directly on the device, and looks up the
 * texture that shows a terrain type. The draw first reads the states it is about to change, then
 * sets its own, sends four vertices from the stack and writes the saved values back, so drawing
 * code that follows finds those states as they were. The lookup goes from the logic globals to the
 * display landscape's terrain textures and has the type's textures read before it fetches one.
 */
#include "MapEditor/Display/ScreenRect.h"

#include <iterator>

#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Landscape/DisplayLandscape.h"
#include "EDisplay/Services/Landscape/LandscapeResources.h"
#include "EDisplay/Services/Landscape/TerrainTextures.h"
#include "Platform/Common/Result.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/D3D9/RenderState.h"

namespace Editor {
namespace {

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

// The field order is fixed by kScreenRectFvf: position with reciprocal w, then diffuse colour,
// then one pair of texture coordinates. That makes 16 + 4 + 8 = 28 bytes, which is also the stride
// of the draw.
struct SScreenRectVertex {
    float X, Y, Z, Rhw;
    uint32_t Color;
    float U, V;
};
static_assert(sizeof(SScreenRectVertex) == 28);

constexpr uint32_t kScreenRectFvf = Gfx::FVF_XYZRHW | Gfx::FVF_DIFFUSE | Gfx::FVF_TEX1;

// The render states the rectangle sets, given back afterwards.
constexpr uint32_t kScreenRectStates[] = {Gfx::RS_ZENABLE,  Gfx::RS_ZWRITEENABLE, Gfx::RS_ALPHABLENDENABLE,
                                          Gfx::RS_SRCBLEND, Gfx::RS_DESTBLEND,    Gfx::RS_CULLMODE,
                                          Gfx::RS_LIGHTING, Gfx::RS_FOGENABLE};
// Matched by index with the stage array in DrawScreenRect, as kScreenRectStates is with wanted, so
// an entry added or moved here needs the same change there.
constexpr uint32_t kScreenRectStageStates[] = {Gfx::TSS_COLOROP, Gfx::TSS_COLORARG1, Gfx::TSS_COLORARG2,
                                               Gfx::TSS_ALPHAOP, Gfx::TSS_ALPHAARG1, Gfx::TSS_ALPHAARG2};

}  // namespace

bool DrawScreenRect(float left, float top, float right, float bottom, SScreenRectColor color, Kit::Texture* texture) {
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    // The negated comparisons also turn away NaN edges, which a plain left >= right would let
    // through.
    if (device == nullptr || !(right > left) || !(bottom > top)) return false;
    uint32_t savedStates[std::size(kScreenRectStates)] = {};
    uint32_t savedStage[std::size(kScreenRectStageStates)] = {};
    uintptr_t savedRaster = 0;
    for (size_t i = 0; i < std::size(kScreenRectStates); ++i) Kit::D3D9::GetRenderState(kScreenRectStates[i], &savedStates[i]);
    for (size_t i = 0; i < std::size(kScreenRectStageStates); ++i) {
        Kit::D3D9::GetTextureStageState(0, kScreenRectStageStates[i], &savedStage[i]);
    }
    Kit::RenderStateGet(Kit::RS::TextureRaster, &savedRaster);

    const uint32_t wanted[] = {Gfx::ZB_FALSE, 0, 1, Gfx::BLEND_SRCALPHA, Gfx::BLEND_INVSRCALPHA, Gfx::CULL_NONE, 0, 0};
    for (size_t i = 0; i < std::size(kScreenRectStates); ++i) Kit::D3D9::SetRenderState(kScreenRectStates[i], wanted[i]);
    // The texture tinted by the colour, or the colour alone.
    const uint32_t op = texture != nullptr ? Gfx::TOP_MODULATE : Gfx::TOP_SELECTARG2;
    // TOP_SELECTARG2 takes the second argument, the diffuse colour, so without a texture the
    // TA_TEXTURE argument has no effect.
    const uint32_t stage[] = {op, Gfx::TA_TEXTURE, Gfx::TA_DIFFUSE, op, Gfx::TA_TEXTURE, Gfx::TA_DIFFUSE};
    for (size_t i = 0; i < std::size(kScreenRectStageStates); ++i) {
        Kit::D3D9::SetTextureStageState(0, kScreenRectStageStates[i], stage[i]);
    }
    Kit::D3D9::SetTexture(0, texture);
    Kit::D3D9::SetVertexShader(nullptr);
    Kit::D3D9::SetPixelShader(nullptr);
    Kit::D3D9::SetFVF(kScreenRectFvf);
    // Pixel centres lie half a pixel in.
    const uint32_t argb = (static_cast<uint32_t>(color.A) << 24) | (static_cast<uint32_t>(color.R) << 16) |
                          (static_cast<uint32_t>(color.G) << 8) | color.B;
    // Edges 10 and 20 become 9.5 and 19.5, which covers the ten pixels 10 to 19 and keeps texels
    // aligned with pixels.
    const float x0 = left - 0.5f, y0 = top - 0.5f, x1 = right - 0.5f, y1 = bottom - 0.5f;
    const SScreenRectVertex vertices[4] = {{x0, y0, 0.0f, 1.0f, argb, 0.0f, 0.0f},
                                           {x1, y0, 0.0f, 1.0f, argb, 1.0f, 0.0f},
                                           {x0, y1, 0.0f, 1.0f, argb, 0.0f, 1.0f},
                                           {x1, y1, 0.0f, 1.0f, argb, 1.0f, 1.0f}};
    // The device lets go of stream 0 after a draw from user memory.
    Kit::D3D9::SetStreamSource(0, nullptr, 0, 0);
    const bool drawn =
        Platform::Succeeded(device->DrawPrimitiveUP(Gfx::PT_TRIANGLESTRIP, 2, vertices, sizeof(SScreenRectVertex)));

    // Reached after a failed draw too, since nothing returns between saving and restoring.
    for (size_t i = 0; i < std::size(kScreenRectStates); ++i) Kit::D3D9::SetRenderState(kScreenRectStates[i], savedStates[i]);
    for (size_t i = 0; i < std::size(kScreenRectStageStates); ++i) {
        Kit::D3D9::SetTextureStageState(0, kScreenRectStageStates[i], savedStage[i]);
    }
    Kit::RenderStateSet(Kit::RS::TextureRaster, savedRaster);
    return drawn;
}

Kit::Texture* GetTerrainTypeTexture(uint32_t type) {
    ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
    auto* landscape = logic != nullptr ? dynamic_cast<ED::CDisplayLandscape*>(logic->LandscapeParts.get()) : nullptr;
    if (landscape == nullptr || type == 0) return nullptr;
    ED::CTerrainTextures& textures = landscape->GetResources().GetTerrainTextures();
    // Checked before EnsureTextures and GetRecord, which both take the type as an index.
    if (type >= textures.GetRecordCount()) return nullptr;
    textures.EnsureTextures(type);
    return textures.GetTexture(textures.GetRecord(type).BaseTexture);
}

}  // namespace Editor
