/*
 * Translates the state and value names of effect files into device numbers. A caller first looks
 * up a state name, through FindPassState for passes or FindSamplerState for sampler blocks, and
 * gets back a StateInfo with the kind of state, its number and the ValueSet its values come from.
 * It then passes that set to FindEnumerator to turn a value name into a number, and asks IsFlagSet
 * whether several names may be joined. The state tables are built once from the device's own name
 * functions, while the value names are a fixed list here. Each lookup ignores case, and a failed
 * one returns false and leaves the output untouched.
 */
#include "Platform/Gfx/Fx/StateTables.h"

#include <string>
#include <utility>
#include <vector>

#include "Platform/Gfx/Fx/FxText.h"
#include "Platform/Gfx/Names.h"
#include "Platform/Gfx/Types.h"

namespace Platform::Gfx::Fx {
namespace {

// One value name within one set. The set is part of the key because the same name can mean
// different numbers in different sets.
struct StEnumerator {
    ValueSet set;
    const char* name;
    uint32_t value;
};

// Names need to be unique only within their set: "None" appears under Cull, Fog and Filter, "Add"
// under BlendOp and TextureOp, and "Linear" under Fog and Filter. Number and Float have no rows,
// so a name looked up in either is never found. ZEnable lists True and False itself because it
// also has a third value, UseW.
constexpr StEnumerator kStEnumerators[] = {
    {ValueSet::ZEnable, "False", ZB_FALSE}, {ValueSet::ZEnable, "True", ZB_TRUE}, {ValueSet::ZEnable, "UseW", ZB_USEW},
    {ValueSet::Fill, "Point", FILL_POINT}, {ValueSet::Fill, "Wireframe", FILL_WIREFRAME}, {ValueSet::Fill, "Solid", FILL_SOLID},
    {ValueSet::Shade, "Flat", SHADE_FLAT}, {ValueSet::Shade, "Gouraud", SHADE_GOURAUD}, {ValueSet::Shade, "Phong", SHADE_PHONG},
    {ValueSet::Blend, "Zero", BLEND_ZERO}, {ValueSet::Blend, "One", BLEND_ONE},
    {ValueSet::Blend, "SrcColor", BLEND_SRCCOLOR}, {ValueSet::Blend, "InvSrcColor", BLEND_INVSRCCOLOR},
    {ValueSet::Blend, "SrcAlpha", BLEND_SRCALPHA}, {ValueSet::Blend, "InvSrcAlpha", BLEND_INVSRCALPHA},
    {ValueSet::Blend, "DestAlpha", BLEND_DESTALPHA}, {ValueSet::Blend, "InvDestAlpha", BLEND_INVDESTALPHA},
    {ValueSet::Blend, "DestColor", BLEND_DESTCOLOR}, {ValueSet::Blend, "InvDestColor", BLEND_INVDESTCOLOR},
    {ValueSet::Blend, "SrcAlphaSat", BLEND_SRCALPHASAT}, {ValueSet::Blend, "BothSrcAlpha", BLEND_BOTHSRCALPHA},
    {ValueSet::Blend, "BothInvSrcAlpha", BLEND_BOTHINVSRCALPHA}, {ValueSet::Blend, "BlendFactor", BLEND_BLENDFACTOR},
    {ValueSet::Blend, "InvBlendFactor", BLEND_INVBLENDFACTOR},
    {ValueSet::BlendOp, "Add", BLENDOP_ADD}, {ValueSet::BlendOp, "Subtract", BLENDOP_SUBTRACT},
    {ValueSet::BlendOp, "RevSubtract", BLENDOP_REVSUBTRACT}, {ValueSet::BlendOp, "Min", BLENDOP_MIN},
    {ValueSet::BlendOp, "Max", BLENDOP_MAX},
    {ValueSet::Compare, "Never", CMP_NEVER}, {ValueSet::Compare, "Less", CMP_LESS}, {ValueSet::Compare, "Equal", CMP_EQUAL},
    {ValueSet::Compare, "LessEqual", CMP_LESSEQUAL}, {ValueSet::Compare, "Greater", CMP_GREATER},
    {ValueSet::Compare, "NotEqual", CMP_NOTEQUAL}, {ValueSet::Compare, "GreaterEqual", CMP_GREATEREQUAL},
    {ValueSet::Compare, "Always", CMP_ALWAYS},
    {ValueSet::Cull, "None", CULL_NONE}, {ValueSet::Cull, "CW", CULL_CW}, {ValueSet::Cull, "CCW", CULL_CCW},
    {ValueSet::StencilOp, "Keep", STENCILOP_KEEP}, {ValueSet::StencilOp, "Zero", STENCILOP_ZERO},
    {ValueSet::StencilOp, "Replace", STENCILOP_REPLACE}, {ValueSet::StencilOp, "IncrSat", STENCILOP_INCRSAT},
    {ValueSet::StencilOp, "DecrSat", STENCILOP_DECRSAT}, {ValueSet::StencilOp, "Invert", STENCILOP_INVERT},
    {ValueSet::StencilOp, "Incr", STENCILOP_INCR}, {ValueSet::StencilOp, "Decr", STENCILOP_DECR},
    {ValueSet::Fog, "None", FOG_NONE}, {ValueSet::Fog, "Exp", FOG_EXP}, {ValueSet::Fog, "Exp2", FOG_EXP2},
    {ValueSet::Fog, "Linear", FOG_LINEAR},
    {ValueSet::MaterialSource, "Material", MCS_MATERIAL}, {ValueSet::MaterialSource, "Color1", MCS_COLOR1},
    {ValueSet::MaterialSource, "Color2", MCS_COLOR2},
    {ValueSet::ColorWrite, "Red", COLORWRITEENABLE_RED}, {ValueSet::ColorWrite, "Green", COLORWRITEENABLE_GREEN},
    {ValueSet::ColorWrite, "Blue", COLORWRITEENABLE_BLUE}, {ValueSet::ColorWrite, "Alpha", COLORWRITEENABLE_ALPHA},
    {ValueSet::Address, "Wrap", TADDRESS_WRAP}, {ValueSet::Address, "Mirror", TADDRESS_MIRROR},
    {ValueSet::Address, "Clamp", TADDRESS_CLAMP}, {ValueSet::Address, "Border", TADDRESS_BORDER},
    {ValueSet::Address, "MirrorOnce", TADDRESS_MIRRORONCE},
    {ValueSet::Filter, "None", TEXF_NONE}, {ValueSet::Filter, "Point", TEXF_POINT}, {ValueSet::Filter, "Linear", TEXF_LINEAR},
    {ValueSet::Filter, "Anisotropic", TEXF_ANISOTROPIC},
    {ValueSet::TextureOp, "Disable", TOP_DISABLE}, {ValueSet::TextureOp, "SelectArg1", TOP_SELECTARG1},
    {ValueSet::TextureOp, "SelectArg2", TOP_SELECTARG2}, {ValueSet::TextureOp, "Modulate", TOP_MODULATE},
    {ValueSet::TextureOp, "Modulate2x", TOP_MODULATE2X}, {ValueSet::TextureOp, "Modulate4x", TOP_MODULATE4X},
    {ValueSet::TextureOp, "Add", TOP_ADD}, {ValueSet::TextureOp, "AddSigned", TOP_ADDSIGNED},
    {ValueSet::TextureOp, "AddSigned2x", TOP_ADDSIGNED2X}, {ValueSet::TextureOp, "Subtract", TOP_SUBTRACT},
    {ValueSet::TextureOp, "AddSmooth", TOP_ADDSMOOTH}, {ValueSet::TextureOp, "BlendDiffuseAlpha", TOP_BLENDDIFFUSEALPHA},
    {ValueSet::TextureOp, "BlendTextureAlpha", TOP_BLENDTEXTUREALPHA},
    {ValueSet::TextureOp, "BlendFactorAlpha", TOP_BLENDFACTORALPHA},
    {ValueSet::TextureOp, "BlendTextureAlphaPM", TOP_BLENDTEXTUREALPHAPM},
    {ValueSet::TextureOp, "BlendCurrentAlpha", TOP_BLENDCURRENTALPHA}, {ValueSet::TextureOp, "PreModulate", TOP_PREMODULATE},
    {ValueSet::TextureOp, "DotProduct3", TOP_DOTPRODUCT3}, {ValueSet::TextureOp, "MultiplyAdd", TOP_MULTIPLYADD},
    {ValueSet::TextureOp, "Lerp", TOP_LERP},
    {ValueSet::TextureArg, "Diffuse", TA_DIFFUSE}, {ValueSet::TextureArg, "Current", TA_CURRENT},
    {ValueSet::TextureArg, "Texture", TA_TEXTURE}, {ValueSet::TextureArg, "TFactor", TA_TFACTOR},
    {ValueSet::TextureArg, "Specular", TA_SPECULAR}, {ValueSet::TextureArg, "Temp", TA_TEMP},
    {ValueSet::TextureArg, "Constant", TA_CONSTANT}, {ValueSet::TextureArg, "Complement", TA_COMPLEMENT},
    {ValueSet::TextureArg, "AlphaReplicate", TA_ALPHAREPLICATE},
    {ValueSet::TransformFlags, "Disable", TTFF_DISABLE}, {ValueSet::TransformFlags, "Count1", TTFF_COUNT1},
    {ValueSet::TransformFlags, "Count2", TTFF_COUNT2}, {ValueSet::TransformFlags, "Count3", TTFF_COUNT3},
    {ValueSet::TransformFlags, "Count4", TTFF_COUNT4}, {ValueSet::TransformFlags, "Projected", TTFF_PROJECTED},
};

// Tells which values a render state accepts. The answer decides both the names that are valid and
// how a literal is stored, so a state that takes names or a float must be listed here; any other
// falls to Number.
ValueSet StRenderValues(uint32_t state) {
    switch (state) {
        case RS_ZENABLE: return ValueSet::ZEnable;
        case RS_FILLMODE: return ValueSet::Fill;
        case RS_SHADEMODE: return ValueSet::Shade;
        // The colour and the separate alpha factors take the same names, so they share one set, as
        // the two blend operations below do.
        case RS_SRCBLEND: case RS_DESTBLEND: case RS_SRCBLENDALPHA: case RS_DESTBLENDALPHA: return ValueSet::Blend;
        case RS_BLENDOP: case RS_BLENDOPALPHA: return ValueSet::BlendOp;
        case RS_ZFUNC: case RS_ALPHAFUNC: case RS_STENCILFUNC: case RS_CCW_STENCILFUNC: return ValueSet::Compare;
        case RS_CULLMODE: return ValueSet::Cull;
        case RS_STENCILFAIL: case RS_STENCILZFAIL: case RS_STENCILPASS: case RS_CCW_STENCILFAIL:
        case RS_CCW_STENCILZFAIL: case RS_CCW_STENCILPASS: return ValueSet::StencilOp;
        case RS_FOGTABLEMODE: case RS_FOGVERTEXMODE: return ValueSet::Fog;
        case RS_DIFFUSEMATERIALSOURCE: case RS_SPECULARMATERIALSOURCE: case RS_AMBIENTMATERIALSOURCE:
        case RS_EMISSIVEMATERIALSOURCE: return ValueSet::MaterialSource;
        // The four write masks are flag sets, so "Red | Green | Alpha" is accepted for each of
        // them.
        case RS_COLORWRITEENABLE: case RS_COLORWRITEENABLE1: case RS_COLORWRITEENABLE2: case RS_COLORWRITEENABLE3:
            return ValueSet::ColorWrite;
        // These states carry a float's bit pattern in their 32-bit value. FogStart = 10 must
        // therefore reach the device as the bits of 10.0f and not as the integer 10; moving a
        // state from here to the default would change what is stored.
        case RS_FOGSTART: case RS_FOGEND: case RS_FOGDENSITY: case RS_POINTSIZE: case RS_POINTSIZE_MIN:
        case RS_POINTSIZE_MAX: case RS_POINTSCALE_A: case RS_POINTSCALE_B: case RS_POINTSCALE_C:
        case RS_SLOPESCALEDEPTHBIAS: case RS_DEPTHBIAS: case RS_TWEENFACTOR: case RS_MINTESSELLATIONLEVEL:
        // The three states numbered directly after RS_ADAPTIVETESS_X belong to the same group and
        // are reached by offset.
        case RS_MAXTESSELLATIONLEVEL: case RS_ADAPTIVETESS_X: case RS_ADAPTIVETESS_X + 1: case RS_ADAPTIVETESS_X + 2:
        case RS_ADAPTIVETESS_X + 3: return ValueSet::Float;
        // Plain whole numbers, such as StencilRef or AlphaRef, and on/off states such as
        // AlphaBlendEnable end here.
        default: return ValueSet::Number;
    }
}

// Does for texture stage states what StRenderValues does for render states, with the same fall
// back to Number.
ValueSet StStageValues(uint32_t type) {
    switch (type) {
        case TSS_COLOROP: case TSS_ALPHAOP: return ValueSet::TextureOp;
        // Arguments are a flag set, since a source can be joined with a modifier, as in "Texture |
        // Complement". The result argument draws on the same names.
        case TSS_COLORARG0: case TSS_COLORARG1: case TSS_COLORARG2: case TSS_ALPHAARG0: case TSS_ALPHAARG1:
        case TSS_ALPHAARG2: case TSS_RESULTARG: return ValueSet::TextureArg;
        // Also a flag set: a count can be combined with Projected, as in "Count3 | Projected".
        case TSS_TEXTURETRANSFORMFLAGS: return ValueSet::TransformFlags;
        // The bump matrix entries, scale and offset are floats passed as bit patterns, like the
        // fog distances among the render states.
        case TSS_BUMPENVMAT00: case TSS_BUMPENVMAT01: case TSS_BUMPENVMAT10: case TSS_BUMPENVMAT11:
        case TSS_BUMPENVLSCALE: case TSS_BUMPENVLOFFSET: return ValueSet::Float;
        default: return ValueSet::Number;
    }
}

// The same choice for sampler states. The mip level bias is the one float among them, and states
// that are not listed take plain numbers.
ValueSet StSamplerValues(uint32_t type) {
    switch (type) {
        case SAMP_ADDRESSU: case SAMP_ADDRESSV: case SAMP_ADDRESSW: return ValueSet::Address;
        case SAMP_MAGFILTER: case SAMP_MINFILTER: case SAMP_MIPFILTER: return ValueSet::Filter;
        case SAMP_MIPMAPLODBIAS: return ValueSet::Float;
        default: return ValueSet::Number;
    }
}

}  // namespace

bool FindPassState(std::string_view name, StateInfo* info) {
    // A texture binding is neither a render state nor a stage state, so it is answered before the
    // table is searched. Its number 0 and value set are fillers; the kind alone tells the caller
    // what to do.
    if (Text::SameNoCase(name, "Texture")) {
        *info = StateInfo{StateKind::Texture, 0, ValueSet::Number};
        return true;
    }
    // The names once, upper case: a lookup then costs no formatting.
    static const std::vector<std::pair<std::string, StateInfo>> table = [] {
        // The table is filled by the first call that gets this far and is only read afterwards.
        // C++ guarantees that the initialisation of a local static runs once even when threads
        // arrive together.
        std::vector<std::pair<std::string, StateInfo>> t;
        // Render states go in first, and the search below stops at the first match, so a name
        // known to both groups would resolve to the render state.
        for (uint32_t state = 0; state < kRenderStateCount; ++state) {
            t.emplace_back(RenderStateName(state), StateInfo{StateKind::Render, state, StRenderValues(state)});
        }
        // Stage state numbers start at 1 here, so number 0 gets no entry and cannot be matched by
        // name.
        for (uint32_t type = 1; type < kStageStateCount; ++type) {
            t.emplace_back(StageStateName(type), StateInfo{StateKind::Stage, type, StStageValues(type)});
        }
        return t;
    }();
    // A linear search that ignores case, so "destblend" and "DestBlend" find the same entry. The
    // index of a name such as ColorOp[0] must be taken off before the call, because the whole name
    // is compared.
    for (const auto& [known, found] : table) {
        if (Text::SameNoCase(name, known)) {
            *info = found;
            return true;
        }
    }
    // The caller's info is left as it was, so it must not be read after a false answer.
    return false;
}

// Works like FindPassState but over sampler states only. A pass state name such as "ZFunc" is
// therefore unknown inside a sampler block, and "MinFilter" is unknown in a pass.
bool FindSamplerState(std::string_view name, StateInfo* info) {
    static const std::vector<std::pair<std::string, StateInfo>> table = [] {
        std::vector<std::pair<std::string, StateInfo>> t;
        // Numbering starts at 1 as for stage states. The value set is stored with each entry, so
        // the switch in StSamplerValues runs only while the table is being built.
        for (uint32_t type = 1; type < kSamplerStateCount; ++type) {
            t.emplace_back(SamplerStateName(type), StateInfo{StateKind::Sampler, type, StSamplerValues(type)});
        }
        return t;
    }();
    for (const auto& [known, found] : table) {
        if (Text::SameNoCase(name, known)) {
            *info = found;
            return true;
        }
    }
    return false;
}

// Finds one value name in one set; for flags the caller looks up each name by itself and joins the
// numbers.
bool FindEnumerator(ValueSet set, std::string_view name, uint32_t* value) {
    for (const StEnumerator& e : kStEnumerators) {
        // The set has to match as well as the name. This is what makes "CullMode = SrcAlpha" an
        // error although SrcAlpha is a valid blend factor.
        if (e.set == set && Text::SameNoCase(name, e.name)) {
            *value = e.value;
            return true;
        }
    }
    return false;
}

// In these sets the values are meant to be joined by a bitwise or. The other sets pick exactly one
// value, so joining two of their names has no meaning.
bool IsFlagSet(ValueSet set) {
    return set == ValueSet::ColorWrite || set == ValueSet::TextureArg || set == ValueSet::TransformFlags;
}

}  // namespace Platform::Gfx::Fx
