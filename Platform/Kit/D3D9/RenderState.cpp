/*
 * Turns the kit's generic render states into calls on the driver's cached setters and getters, so
 * a set equal to the cached value makes no device call. Both entry points need a device and report
 * an error without one. Flags are folded to 0 or 1, and enumerated values are range-checked before
 * they reach the driver. The raster for stage 0 is the one state kept here, because the driver
 * layer offers no way to read a bound texture back.
 */
#include "Platform/Kit/D3D9/RenderState.h"

#include "Platform/Gfx/Types.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/Core/Globals.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Raster.h"

namespace Platform::Kit {

// RenderStateSet hands blend values to the device untranslated, so a differing number would
// silently select another blend.
static_assert(BLEND_ZERO == Gfx::BLEND_ZERO && BLEND_ONE == Gfx::BLEND_ONE && BLEND_SRCALPHA == Gfx::BLEND_SRCALPHA &&
                  BLEND_INVSRCALPHA == Gfx::BLEND_INVSRCALPHA && BLEND_DESTALPHA == Gfx::BLEND_DESTALPHA &&
                  BLEND_INVDESTALPHA == Gfx::BLEND_INVDESTALPHA,
              "the kit's blend values are the device's");
static_assert(CULLMODE_NONE == Gfx::CULL_NONE && CULLMODE_BACK == Gfx::CULL_CW && CULLMODE_FRONT == Gfx::CULL_CCW,
              "kit cull modes map one to one");

namespace {
// Borrowed pointer: nothing here takes a reference or frees it.
Raster* g_KitTextureRaster = nullptr;
}  // namespace

namespace Detail {
// Forgets the raster without touching the device, unlike setting TextureRaster to 0, which also
// goes through SetRasterTexture.
void ResetRenderStateGlobals() { g_KitTextureRaster = nullptr; }
}  // namespace Detail

bool RenderStateSet(RS state, uintptr_t value) {
    if (Engine::GetDevice() == nullptr) return SetError(0, ERR_NO_DEVICE, "render states need a started engine");
    const uint32_t v = static_cast<uint32_t>(value);
    switch (state) {
        case RS::ZTestEnable: D3D9::SetRenderState(Gfx::RS_ZENABLE, v != 0 ? Gfx::ZB_TRUE : Gfx::ZB_FALSE); return true;
        case RS::ZWriteEnable: D3D9::SetRenderState(Gfx::RS_ZWRITEENABLE, v != 0 ? 1 : 0); return true;
        case RS::VertexAlphaEnable: D3D9::SetRenderState(Gfx::RS_ALPHABLENDENABLE, v != 0 ? 1 : 0); return true;
        case RS::SrcBlend:
        case RS::DestBlend:
            // Works as a range test because the blend values run unbroken from 1 to 11: 0 and 12
            // are refused, and the state keeps its earlier value.
            if (v < BLEND_ZERO || v > BLEND_SRCALPHASAT) {
                return SetError(0, ERR_INVALID_ARGUMENT, "unknown blend value " + std::to_string(v));
            }
            D3D9::SetRenderState(state == RS::SrcBlend ? Gfx::RS_SRCBLEND : Gfx::RS_DESTBLEND, v);
            return true;
        case RS::TextureRaster:
            // Uses the full value, not v: cutting it to 32 bits would ruin a 64-bit pointer.
            g_KitTextureRaster = reinterpret_cast<Raster*>(value);
            D3D9::SetRasterTexture(0, g_KitTextureRaster);
            return true;
        case RS::ShadeMode:
            if (v != SHADEMODE_FLAT && v != SHADEMODE_GOURAUD) return SetError(0, ERR_INVALID_ARGUMENT, "unknown shade mode");
            D3D9::SetRenderState(Gfx::RS_SHADEMODE, v);
            return true;
        case RS::CullMode:
            if (v < CULLMODE_NONE || v > CULLMODE_FRONT) return SetError(0, ERR_INVALID_ARGUMENT, "unknown cull mode");
            D3D9::SetRenderState(Gfx::RS_CULLMODE, v);
            return true;
        case RS::FogEnable: D3D9::SetRenderState(Gfx::RS_FOGENABLE, v != 0 ? 1 : 0); return true;
        case RS::FogColor: D3D9::SetRenderState(Gfx::RS_FOGCOLOR, v); return true;
    }
    return SetError(0, ERR_INVALID_ARGUMENT, "unknown render state");
}

// On failure *value is left as it was; a null pointer is refused without setting an error.
bool RenderStateGet(RS state, uintptr_t* value) {
    if (value == nullptr) return false;
    if (Engine::GetDevice() == nullptr) return SetError(0, ERR_NO_DEVICE, "render states need a started engine");
    uint32_t v = 0;
    switch (state) {
        // Direct3D also has a w-buffer setting, 2, which code may set through the driver; it reads
        // back as 1 here.
        case RS::ZTestEnable: D3D9::GetRenderState(Gfx::RS_ZENABLE, &v); v = v != 0 ? 1 : 0; break;
        case RS::ZWriteEnable: D3D9::GetRenderState(Gfx::RS_ZWRITEENABLE, &v); break;
        case RS::VertexAlphaEnable: D3D9::GetRenderState(Gfx::RS_ALPHABLENDENABLE, &v); break;
        case RS::SrcBlend: D3D9::GetRenderState(Gfx::RS_SRCBLEND, &v); break;
        case RS::DestBlend: D3D9::GetRenderState(Gfx::RS_DESTBLEND, &v); break;
        case RS::TextureRaster: *value = reinterpret_cast<uintptr_t>(g_KitTextureRaster); return true;
        case RS::ShadeMode: D3D9::GetRenderState(Gfx::RS_SHADEMODE, &v); break;
        case RS::CullMode: D3D9::GetRenderState(Gfx::RS_CULLMODE, &v); break;
        case RS::FogEnable: D3D9::GetRenderState(Gfx::RS_FOGENABLE, &v); break;
        case RS::FogColor: D3D9::GetRenderState(Gfx::RS_FOGCOLOR, &v); break;
    }
    *value = v;
    return true;
}

}  // namespace Platform::Kit
