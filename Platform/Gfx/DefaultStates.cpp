/*
 * Builds the starting values for the three groups of state a device keeps: render states, sampler
 * states and texture-stage states. Each function zero-fills its array first, so a slot it does not
 * assign reads 0, and returns the array by value. No state is shared between calls, so the
 * functions can be called in any order.
 */
#include "Platform/Gfx/DefaultStates.h"

namespace Platform::Gfx {

RenderStateArray DefaultRenderStates(const Caps& caps, bool autoDepth) {
    RenderStateArray rs{};
    // Every slot is a 32-bit word, so a float state holds the float's bit pattern: 1.0f is stored
    // as 0x3F800000, not as the integer 1.
    const uint32_t one = FloatBits(1.0f);
    rs[RS_ZENABLE] = autoDepth ? ZB_TRUE : ZB_FALSE;
    rs[RS_FILLMODE] = FILL_SOLID;
    rs[RS_SHADEMODE] = SHADE_GOURAUD;
    rs[RS_ZWRITEENABLE] = 1;
    rs[RS_LASTPIXEL] = 1;
    rs[RS_SRCBLEND] = BLEND_ONE;
    rs[RS_DESTBLEND] = BLEND_ZERO;
    rs[RS_CULLMODE] = CULL_CCW;
    rs[RS_ZFUNC] = CMP_LESSEQUAL;
    rs[RS_ALPHAFUNC] = CMP_ALWAYS;
    rs[RS_FOGEND] = one;
    rs[RS_FOGDENSITY] = one;
    rs[RS_STENCILFAIL] = rs[RS_STENCILZFAIL] = rs[RS_STENCILPASS] = STENCILOP_KEEP;
    rs[RS_STENCILFUNC] = CMP_ALWAYS;
    rs[RS_STENCILMASK] = rs[RS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    rs[RS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[RS_CLIPPING] = 1;
    rs[RS_LIGHTING] = 1;
    rs[RS_COLORVERTEX] = 1;
    rs[RS_LOCALVIEWER] = 1;
    rs[RS_DIFFUSEMATERIALSOURCE] = MCS_COLOR1;
    rs[RS_SPECULARMATERIALSOURCE] = MCS_COLOR2;
    rs[RS_POINTSIZE] = one;
    rs[RS_POINTSIZE_MIN] = one;
    rs[RS_POINTSCALE_A] = one;
    rs[RS_MULTISAMPLEANTIALIAS] = 1;
    rs[RS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
    // The one value here that depends on the device, so two profiles with different MaxPointSize
    // start with different arrays.
    rs[RS_POINTSIZE_MAX] = FloatBits(caps.MaxPointSize);
    rs[RS_COLORWRITEENABLE] = rs[RS_COLORWRITEENABLE1] = rs[RS_COLORWRITEENABLE2] = rs[RS_COLORWRITEENABLE3] = 0xF;
    rs[RS_BLENDOP] = rs[RS_BLENDOPALPHA] = BLENDOP_ADD;
    rs[RS_POSITIONDEGREE] = 3;
    rs[RS_NORMALDEGREE] = 1;
    rs[RS_MINTESSELLATIONLEVEL] = rs[RS_MAXTESSELLATIONLEVEL] = one;
    // In Direct3D 9 the X, Y, Z and W states have consecutive numbers, so + 2 is Z and the default
    // vector is (0, 0, 1, 0).
    rs[RS_ADAPTIVETESS_X + 2] = one;
    rs[RS_CCW_STENCILFAIL] = rs[RS_CCW_STENCILZFAIL] = rs[RS_CCW_STENCILPASS] = STENCILOP_KEEP;
    rs[RS_CCW_STENCILFUNC] = CMP_ALWAYS;
    rs[RS_BLENDFACTOR] = 0xFFFFFFFFu;
    rs[RS_SRCBLENDALPHA] = BLEND_ONE;
    rs[RS_DESTBLENDALPHA] = BLEND_ZERO;
    return rs;
}

SamplerStateArray DefaultSamplerStates() {
    SamplerStateArray sampler{};
    sampler[SAMP_ADDRESSU] = sampler[SAMP_ADDRESSV] = sampler[SAMP_ADDRESSW] = TADDRESS_WRAP;
    sampler[SAMP_MAGFILTER] = sampler[SAMP_MINFILTER] = TEXF_POINT;
    sampler[SAMP_MIPFILTER] = TEXF_NONE;
    sampler[SAMP_MAXANISOTROPY] = 1;
    return sampler;
}

// Only stage 0 starts enabled. Each stage reads the texture coordinate set of its own number, so
// stage 3 starts with set 3 even though it is disabled.
StageStateArray DefaultStageStates(uint32_t stage) {
    StageStateArray t{};
    t[TSS_COLOROP] = stage == 0 ? TOP_MODULATE : TOP_DISABLE;
    t[TSS_COLORARG1] = TA_TEXTURE;
    t[TSS_COLORARG2] = TA_CURRENT;
    t[TSS_ALPHAOP] = stage == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
    t[TSS_ALPHAARG1] = TA_TEXTURE;
    t[TSS_ALPHAARG2] = TA_CURRENT;
    t[TSS_TEXCOORDINDEX] = stage;
    t[TSS_COLORARG0] = t[TSS_ALPHAARG0] = t[TSS_RESULTARG] = TA_CURRENT;
    return t;
}

}  // namespace Platform::Gfx
