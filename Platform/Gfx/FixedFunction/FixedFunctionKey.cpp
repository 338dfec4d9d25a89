/*
 * Condenses the vertex elements, texture-stage states and render states of a draw into a small key
 * of bytes, and hashes such keys. The elements are read first, because the stages need the sizes
 * of the texture coordinate sets, and fog and specular need to know what the vertex carries.
 * Settings that have no effect are folded to one value, so that states differing only in them give
 * equal keys.
 */
#include "Platform/Gfx/FixedFunction/FixedFunctionKey.h"

namespace Platform::Gfx::FixedFunction {
namespace {

// Returns the number of components, not bytes: FLOAT2 gives 2 although it takes 8 bytes. Types not
// listed count as 4.
uint8_t FfkElementSize(uint32_t type) {
    switch (type) {
        case DECLTYPE_FLOAT1: return 1;
        case DECLTYPE_FLOAT2:
        case DECLTYPE_SHORT2:
        case DECLTYPE_SHORT2N:
        case DECLTYPE_USHORT2N:
        case DECLTYPE_FLOAT16_2: return 2;
        case DECLTYPE_FLOAT3:
        case DECLTYPE_UDEC3:
        case DECLTYPE_DEC3N: return 3;
        default: return 4;
    }
}

}  // namespace

size_t FixedFunctionKeyHash::operator()(const FixedFunctionKey& key) const {
    // FNV-1a over the fields (the key is plain bytes without padding holes
    // that could differ: every field is a byte).
    static_assert(sizeof(StageKey) == 14);
    // The 14 checked above is one byte for each of the eight op and argument entries and the six
    // coordinate, transform and texture fields. A field added to StageKey trips the check.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&key);
    size_t h = 1469598103934665603ull;
    for (size_t i = 0; i < sizeof(FixedFunctionKey); ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

// Both in.renderStates and in.elements are dereferenced unchecked, so they must not be null.
FixedFunctionKey MakeFixedFunctionKey(const FixedFunctionInputs& in) {
    FixedFunctionKey key{};
    const RenderStateArray& rs = *in.renderStates;
    for (const VertexElement& e : *in.elements) {
        switch (e.Usage) {
            case DECLUSAGE_POSITIONT: key.pretransformed = 1; break;
            case DECLUSAGE_COLOR:
                if (e.UsageIndex == 0) key.hasDiffuse = 1;
                if (e.UsageIndex == 1) key.hasSpecular = 1;
                break;
            case DECLUSAGE_PSIZE: key.hasPointSize = 1; break;
            case DECLUSAGE_TEXCOORD:
                if (e.UsageIndex < 8) {
                    key.texSetSize[e.UsageIndex] = FfkElementSize(e.Type);
                    // This is the highest set index plus one, not a count: a declaration with sets
                    // 0 and 2 gives texSets 3 and leaves texSetSize[1] at 0.
                    if (e.UsageIndex + 1u > key.texSets) key.texSets = static_cast<uint8_t>(e.UsageIndex + 1);
                }
                break;
            default: break;
        }
    }
    for (uint32_t s = 0; s < kStages; ++s) {
        const StageStateArray& t = in.stages[s];
        StageKey& k = key.stages[s];
        k.colorOp = static_cast<uint8_t>(t[TSS_COLOROP]);
        // The first disabled stage ends the chain, and op 0 counts as disabled. If stage 1 is
        // disabled and stage 2 still says MODULATE, stage 2 is recorded as disabled too, so
        // leftovers behind the end do not make a new key.
        if (k.colorOp == TOP_DISABLE || k.colorOp == 0) {
            k = StageKey{};
            k.colorOp = TOP_DISABLE;
            for (uint32_t rest = s + 1; rest < kStages; ++rest) {
                key.stages[rest] = StageKey{};
                key.stages[rest].colorOp = TOP_DISABLE;
            }
            break;
        }
        k.colorArg[0] = static_cast<uint8_t>(t[TSS_COLORARG1]);
        k.colorArg[1] = static_cast<uint8_t>(t[TSS_COLORARG2]);
        k.colorArg[2] = static_cast<uint8_t>(t[TSS_COLORARG0]);
        k.alphaOp = static_cast<uint8_t>(t[TSS_ALPHAOP]);
        k.alphaArg[0] = static_cast<uint8_t>(t[TSS_ALPHAARG1]);
        k.alphaArg[1] = static_cast<uint8_t>(t[TSS_ALPHAARG2]);
        k.alphaArg[2] = static_cast<uint8_t>(t[TSS_ALPHAARG0]);
        k.texCoordSet = static_cast<uint8_t>(t[TSS_TEXCOORDINDEX] & 7u);
        // A size of 0 marks a set the declaration does not supply, whether it lies past the last
        // set or in a gap.
        k.texCoordSize = k.texCoordSet < key.texSets ? key.texSetSize[k.texCoordSet] : 0;
        const uint32_t flags = t[TSS_TEXTURETRANSFORMFLAGS];
        // The low byte is the component count and PROJECTED is a separate bit above it. COUNT3
        // with PROJECTED gives 3 and projected 1; PROJECTED alone gives 0 and 0, since a
        // projection needs a coordinate besides its divisor.
        k.transformCount = static_cast<uint8_t>(flags & 0xFFu) <= TTFF_COUNT4 ? static_cast<uint8_t>(flags & 0xFFu) : 0;
        k.projected = (flags & TTFF_PROJECTED) != 0 && k.transformCount >= 2 ? 1 : 0;
        k.textured = in.textured[s] ? 1 : 0;
        k.depthTexture = in.textured[s] && in.depthTexture[s] ? 1 : 0;
    }
    if (rs[RS_FOGENABLE] != 0) {
        // Table fog wins over vertex fog when both are set.
        const uint32_t mode = rs[RS_FOGTABLEMODE] != FOG_NONE ? rs[RS_FOGTABLEMODE] : rs[RS_FOGVERTEXMODE];
        switch (mode) {
            case FOG_LINEAR: key.fog = FogMode::Linear; break;
            case FOG_EXP: key.fog = FogMode::Exp; break;
            case FOG_EXP2: key.fog = FogMode::Exp2; break;
            default: key.fog = FogMode::None; break;
        }
        // Pre-transformed vertices carry their vertex fog in the specular
        // alpha; table fog still works from depth.
        if (key.pretransformed && rs[RS_FOGTABLEMODE] == FOG_NONE) {
            // Replaces the mode chosen above, even none: with fog enabled and both modes none, a
            // pre-transformed vertex with specular still gets SpecularAlpha.
            key.fog = key.hasSpecular ? FogMode::SpecularAlpha : FogMode::None;
        }
        // Must follow the fog choice, so that the range flag is dropped when no fog remains.
        key.rangeFog = key.fog != FogMode::None && rs[RS_RANGEFOGENABLE] != 0 ? 1 : 0;
    }
    key.alphaTest = rs[RS_ALPHATESTENABLE] != 0 ? 1 : 0;
    key.specularAdd = rs[RS_SPECULARENABLE] != 0 && key.hasSpecular ? 1 : 0;
    key.flat = rs[RS_SHADEMODE] == SHADE_FLAT ? 1 : 0;
    key.points = in.points ? 1 : 0;
    // Point states count only for point draws, so a triangle draw keeps its key when they change.
    // Scaling also needs an untransformed position, because it depends on the distance from the
    // eye.
    key.pointSprite = in.points && rs[RS_POINTSPRITEENABLE] != 0 ? 1 : 0;
    key.pointScale = in.points && rs[RS_POINTSCALEENABLE] != 0 && !key.pretransformed ? 1 : 0;
    return key;
}

}  // namespace Platform::Gfx::FixedFunction
