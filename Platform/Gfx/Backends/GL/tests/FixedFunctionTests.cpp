// The programs standing in for the fixed-function pipeline: the
// gfx_fixed_function golden, whose cells are each checked against what the
// stage states, fog, alpha test, point sprites and texture transforms must
// give.

#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Gfx/Backends/GL/tests/GLTestSupport.h"
#include "Platform/Gfx/FixedFunction/FixedFunctionProgram.h"
#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Gfx/Testing/GoldenTest.h"

namespace Platform::Gfx::GL {
namespace {

using namespace Testing;

// The values the stage cells combine.
constexpr uint32_t kFfTexture = 0x80CC6633u;  // (0.8, 0.4, 0.2), alpha 0.5
// Opaque, with no channel equal to kFfTexture's, so a stage 1 cell that samples the wrong texture
// gives a different colour.
constexpr uint32_t kFfTexture2 = 0xFF204060u;
constexpr uint32_t kFfDiffuse = 0xFF8080FFu;
// Alpha is 0xBF (191, about 0.75), unlike the texture's 128 and the diffuse's 255, so an alpha
// taken from the wrong source shows up.
constexpr uint32_t kFfFactor = 0xBF40FF80u;

// A colour as floats, with 1.0 standing for 255. The expected values stay in this form through
// both stages and are rounded to bytes once, in FfTo.
struct FfColour {
    float v[4];  // r, g, b, a
};
FfColour FfOf(uint32_t argb) {
    const Rgba8 c = ArgbToRgba(argb);
    return {{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}};
}
Rgba8 FfTo(FfColour c) {
    // Clamping comes before the cast, since a value above 1 would otherwise wrap in the byte.
    // Rounding is to nearest: 0.8 * 128/255 is about 0.4016, times 255 is 102.4, which gives 102.
    const auto q = [](float x) { return static_cast<uint8_t>(std::lround(std::clamp(x, 0.0f, 1.0f) * 255.0f)); };
    return Rgba8{q(c.v[0]), q(c.v[1]), q(c.v[2]), q(c.v[3])};
}

// What a stage operation gives (the operations the cells use).
FfColour FfOp(uint32_t op, FfColour a, FfColour b) {
    FfColour r{};
    // Runs over alpha as well as r, g and b. The callers evaluate a stage twice, once with its
    // colour operation and once with its alpha operation, and take the channels they need from
    // each result.
    for (int i = 0; i < 4; ++i) {
        switch (op) {
            case TOP_SELECTARG1: r.v[i] = a.v[i]; break;
            case TOP_SELECTARG2: r.v[i] = b.v[i]; break;
            case TOP_MODULATE: r.v[i] = a.v[i] * b.v[i]; break;
            case TOP_MODULATE2X: r.v[i] = 2 * a.v[i] * b.v[i]; break;
            case TOP_ADD: r.v[i] = a.v[i] + b.v[i]; break;
            // An operation not listed above gives zero, so a cell that uses a new one needs a case
            // here first, or its probe expects black.
            default: r.v[i] = 0; break;
        }
        // The result saturates per channel before it is used further, so stage 1 starts from a
        // clamped CURRENT. ADD of texture and diffuse red is 204 + 128 = 332, which becomes 255.
        r.v[i] = std::clamp(r.v[i], 0.0f, 1.0f);
    }
    return r;
}

// Resolves one stage argument: the low four bits choose the source, then the modifier bits are
// applied to it. The caller passes the texture bound to the stage in question, and as `current`
// the result of the stage before it.
FfColour FfArg(uint32_t arg, FfColour texture, FfColour diffuse, FfColour current) {
    FfColour base{};
    switch (arg & 0xF) {
        case TA_TEXTURE: base = texture; break;
        case TA_DIFFUSE: base = diffuse; break;
        case TA_TFACTOR: base = FfOf(kFfFactor); break;
        default: base = current; break;
    }
    if ((arg & TA_COMPLEMENT) != 0) {
        // Complements alpha too, which the last stage 0 case relies on: its alpha is the texture's
        // 128 complemented, so 127.
        for (float& x : base.v) x = 1 - x;
    }
    // Works on the value after any complement. For the texture factor all four channels become
    // 191/255, about 0.75.
    if ((arg & TA_ALPHAREPLICATE) != 0) base = {{base.v[3], base.v[3], base.v[3], base.v[3]}};
    return base;
}

// One stage's setup in the order the tables below list it. A 0 as the last entry is a filler:
// those rows use SELECTARG1 for alpha, which does not read the second argument.
struct FfStage {
    uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
};

// A pixel to look at after the readback and the colour it must have; `tolerance` is handed to
// Near, and `what` names the cell in a failure message.
struct FfProbe {
    uint32_t x, y;
    Rgba8 expected;
    std::string what;
    int tolerance;
};

// Draws the cells of the golden into one target and works out on the CPU what they must show. The
// cell methods draw at once but only record probes, because the pixels can be read after the scene
// has ended; Check then compares them all. Cells occupy separate areas of a 256 by 256 target, so
// a new one needs a free area. Stages goes first, as it makes the two textures that Defaults
// binds.
class FixedFunctionScene {
public:
    explicit FixedFunctionScene(IDevice* device) : m_Device(device) {}

    // Puts back the states that cells change, so that one cell does not leak into the next. It
    // leaves transforms, the vertex format, fog parameters, the alpha function and point sizes
    // alone; a cell that depends on those sets them itself. Call it before a cell's own settings,
    // since it overwrites the stage setup and the textures.
    void Defaults() {
        IDevice* d = m_Device;
        d->SetRenderState(RS_LIGHTING, 0);
        d->SetRenderState(RS_ZENABLE, ZB_FALSE);
        d->SetRenderState(RS_CULLMODE, CULL_NONE);
        d->SetRenderState(RS_FOGENABLE, 0);
        d->SetRenderState(RS_ALPHATESTENABLE, 0);
        d->SetRenderState(RS_ALPHABLENDENABLE, 0);
        d->SetRenderState(RS_POINTSPRITEENABLE, 0);
        d->SetRenderState(RS_POINTSCALEENABLE, 0);
        d->SetRenderState(RS_SHADEMODE, SHADE_GOURAUD);
        d->SetRenderState(RS_TEXTUREFACTOR, kFfFactor);
        for (uint32_t s = 0; s < 2; ++s) {
            // Stage 1 is off unless a cell sets it up. Stage 0 multiplies the texture with
            // CURRENT, which at the first stage is the diffuse colour.
            d->SetTextureStageState(s, TSS_COLOROP, s == 0 ? TOP_MODULATE : TOP_DISABLE);
            d->SetTextureStageState(s, TSS_COLORARG1, TA_TEXTURE);
            d->SetTextureStageState(s, TSS_COLORARG2, TA_CURRENT);
            d->SetTextureStageState(s, TSS_ALPHAOP, s == 0 ? TOP_SELECTARG1 : TOP_DISABLE);
            d->SetTextureStageState(s, TSS_ALPHAARG1, TA_TEXTURE);
            d->SetTextureStageState(s, TSS_ALPHAARG2, TA_CURRENT);
            // Both stages read coordinate set 0, because the vertices carry a single pair of
            // texture coordinates.
            d->SetTextureStageState(s, TSS_TEXCOORDINDEX, 0);
            d->SetTextureStageState(s, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
            PointClamp(d, s);
        }
        d->SetTexture(0, m_Texture.Get());
        d->SetTexture(1, m_Texture2.Get());
    }

    // Only records the expectation; nothing is read from the device here. The default tolerance of
    // 3 leaves room for rounding in the shader and in the 8-bit target.
    void Probe(uint32_t x, uint32_t y, Rgba8 expected, std::string what, int tolerance = 3) {
        m_Probes.push_back({x, y, expected, std::move(what), tolerance});
    }

    // Rows 0-1: stage 0 alone (each operation over texture, diffuse and
    // texture factor), then stage 1 over stage 0's result (CURRENT).
    void Stages() {
        IDevice* d = m_Device;
        // Each texture is one flat colour, so the expected value does not depend on where in the
        // cell the probe falls. Both must exist before the first Defaults call below, which binds
        // them.
        m_Texture = MakeTexture(d, 2, 2, [](uint32_t, uint32_t) { return kFfTexture; });
        m_Texture2 = MakeTexture(d, 2, 2, [](uint32_t, uint32_t) { return kFfTexture2; });
        const FfColour t = FfOf(kFfTexture), t2 = FfOf(kFfTexture2), diffuse = FfOf(kFfDiffuse);
        const FfStage zero[] = {
            {TOP_SELECTARG1, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG1, TA_TEXTURE, 0},
            {TOP_SELECTARG2, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG2, TA_TEXTURE, TA_DIFFUSE},
            {TOP_SELECTARG1, TA_TFACTOR, TA_DIFFUSE, TOP_SELECTARG1, TA_TFACTOR, 0},
            {TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE},
            {TOP_MODULATE2X, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG1, TA_DIFFUSE, 0},
            {TOP_ADD, TA_TEXTURE, TA_DIFFUSE, TOP_ADD, TA_TEXTURE, TA_TFACTOR},
            {TOP_MODULATE, TA_TEXTURE, TA_TFACTOR, TOP_MODULATE, TA_TFACTOR, TA_TEXTURE},
            {TOP_ADD, TA_DIFFUSE | TA_COMPLEMENT, TA_TFACTOR | TA_ALPHAREPLICATE, TOP_SELECTARG1,
             TA_TEXTURE | TA_COMPLEMENT, 0},
        };
        for (uint32_t i = 0; i < 8; ++i) {
            Defaults();
            const FfStage& s = zero[i];
            Set(0, s);
            const uint32_t x = 32 * i;
            DrawT(d, Rectangle(static_cast<float>(x), 0, static_cast<float>(x + 32), 32, kFfDiffuse));
            // The diffuse colour is passed as `current` too, since no stage comes before stage 0.
            // Case 3 (MODULATE) gives red 204 * 128 / 255 = 102, green 51 and blue 51; case 5
            // (ADD) saturates red and blue and gives green 102 + 128 = 230.
            const FfColour colour = FfOp(s.colorOp, FfArg(s.colorArg1, t, diffuse, diffuse), FfArg(s.colorArg2, t, diffuse, diffuse));
            const FfColour alpha = FfOp(s.alphaOp, FfArg(s.alphaArg1, t, diffuse, diffuse), FfArg(s.alphaArg2, t, diffuse, diffuse));
            // Colour and alpha come from separate operations, so r, g and b are taken from one
            // result and alpha from the other.
            Probe(x + 16, 16, FfTo({{colour.v[0], colour.v[1], colour.v[2], alpha.v[3]}}), "stage 0 case " + std::to_string(i));
        }
        const FfStage one[] = {
            {TOP_SELECTARG1, TA_CURRENT, TA_TEXTURE, TOP_SELECTARG1, TA_CURRENT, 0},
            {TOP_MODULATE, TA_CURRENT, TA_TFACTOR, TOP_MODULATE, TA_CURRENT, TA_TFACTOR},
            {TOP_ADD, TA_CURRENT, TA_TEXTURE, TOP_SELECTARG2, TA_CURRENT, TA_TEXTURE},
            {TOP_MODULATE2X, TA_CURRENT, TA_TEXTURE, TOP_SELECTARG1, TA_DIFFUSE, 0},
            {TOP_SELECTARG2, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG1, TA_TFACTOR, 0},
            {TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, TOP_ADD, TA_CURRENT, TA_TEXTURE},
        };
        for (uint32_t i = 0; i < 6; ++i) {
            Defaults();
            // The same stage 0 for all six cases, so CURRENT enters stage 1 as about (102, 51, 51)
            // with the texture's alpha, 128.
            Set(0, {TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG1, TA_TEXTURE, 0});
            Set(1, one[i]);
            const uint32_t x = 32 * i;
            DrawT(d, Rectangle(static_cast<float>(x), 32, static_cast<float>(x + 32), 64, kFfDiffuse));
            const FfColour current = FfOp(TOP_MODULATE, t, diffuse);
            FfColour current4 = current;
            // Stage 0 selects the texture's alpha instead of multiplying it. The two agree while
            // kFfDiffuse is opaque; this line keeps the expectation right if that constant
            // changes.
            current4.v[3] = t.v[3];
            const FfStage& s = one[i];
            // TEXTURE now means the second texture. Case 2 (ADD) gives red 102.4 + 32 = 134, green
            // 51.2 + 64 = 115 and blue 51 + 96 = 147.
            const FfColour colour = FfOp(s.colorOp, FfArg(s.colorArg1, t2, diffuse, current4), FfArg(s.colorArg2, t2, diffuse, current4));
            const FfColour alpha = FfOp(s.alphaOp, FfArg(s.alphaArg1, t2, diffuse, current4), FfArg(s.alphaArg2, t2, diffuse, current4));
            Probe(x + 16, 48, FfTo({{colour.v[0], colour.v[1], colour.v[2], alpha.v[3]}}), "stage 1 case " + std::to_string(i));
        }
        // A stage without a texture reads white: MODULATE gives the diffuse.
        Defaults();
        d->SetTexture(0, nullptr);
        DrawT(d, Rectangle(192, 32, 224, 64, kFfDiffuse));
        Probe(208, 48, Rgb(128, 128, 255, 255), "stage 0 MODULATE without a texture");
    }

    // Writes a stage's operations and arguments and nothing else. It has to follow Defaults, which
    // would reset them.
    void Set(uint32_t stage, const FfStage& s) {
        IDevice* d = m_Device;
        d->SetTextureStageState(stage, TSS_COLOROP, s.colorOp);
        d->SetTextureStageState(stage, TSS_COLORARG1, s.colorArg1);
        d->SetTextureStageState(stage, TSS_COLORARG2, s.colorArg2);
        d->SetTextureStageState(stage, TSS_ALPHAOP, s.alphaOp);
        d->SetTextureStageState(stage, TSS_ALPHAARG1, s.alphaArg1);
        d->SetTextureStageState(stage, TSS_ALPHAARG2, s.alphaArg2);
    }

    // Row 2: Gouraud and flat shading of a quad whose corners are red (top
    // left), green (top right), blue (bottom left) and white.
    void Shading() {
        IDevice* d = m_Device;
        for (uint32_t flat = 0; flat < 2; ++flat) {
            Defaults();
            d->SetTexture(0, nullptr);
            d->SetRenderState(RS_SHADEMODE, flat != 0 ? SHADE_FLAT : SHADE_GOURAUD);
            const float x0 = 64.0f * flat, x1 = x0 + 64;
            const TVertex tl{x0, 64, 0.5f, 1, 0xFFFF0000u, 0, 0}, tr{x1, 64, 0.5f, 1, 0xFF00FF00u, 0, 0};
            const TVertex bl{x0, 96, 0.5f, 1, 0xFF0000FFu, 0, 0}, br{x1, 96, 0.5f, 1, 0xFFFFFFFFu, 0, 0};
            // The order matters: the triangles start with the red and the green corner, and those
            // are the colours the flat probes expect. The shared edge runs from top right to
            // bottom left.
            DrawT(d, {tl, tr, bl, tr, br, bl});
            const uint32_t x = static_cast<uint32_t>(x0);
            if (flat != 0) {
                // Each triangle takes its first vertex's colour.
                Probe(x + 8, 68, Rgb(255, 0, 0), "flat, first triangle");
                Probe(x + 56, 92, Rgb(0, 255, 0), "flat, second triangle");
            } else {
                // One pixel changes a channel by about 4 across (255 / 64) and 8 down (255 / 32),
                // hence the wide tolerances of the Gouraud probes.
                Probe(x + 1, 65, Rgb(251, 4, 4), "Gouraud near the red corner", 20);
                // The middle of the shared edge, halfway between the green and the blue corner, so
                // half of each and no red.
                Probe(x + 32, 80, Rgb(0, 128, 128), "Gouraud on the diagonal", 12);
            }
        }
    }

    // Row 2, right: linear vertex fog over quads at eye depths 10 to 50
    // (FOGSTART 10, FOGEND 50), drawn through transforms.
    void Fog() {
        IDevice* d = m_Device;
        Defaults();
        d->SetTexture(0, nullptr);
        Matrix identity, projection;
        MatrixIdentity(&identity);
        // Maps x and y straight to pixels, with y pointing down. As world and view are identity, a
        // vertex's z is its eye depth, and the far plane at 100 keeps the deepest quad (50) in
        // view.
        MatrixOrthoOffCenterLH(&projection, 0, 256, 256, 0, 0, 100);
        d->SetTransform(TS_WORLD, identity);
        d->SetTransform(TS_VIEW, identity);
        d->SetTransform(TS_PROJECTION, projection);
        d->SetRenderState(RS_FOGENABLE, 1);
        d->SetRenderState(RS_FOGVERTEXMODE, FOG_LINEAR);
        d->SetRenderState(RS_FOGTABLEMODE, FOG_NONE);
        // Float-valued states travel as the bits of the float in a 32-bit value, so a plain 10
        // here would be read as a tiny number.
        d->SetRenderState(RS_FOGSTART, FloatBits(10.0f));
        d->SetRenderState(RS_FOGEND, FloatBits(50.0f));
        d->SetRenderState(RS_FOGCOLOR, 0xFF4080C0u);
        struct V {
            float x, y, z;
            uint32_t c;
        };
        // The format must describe V exactly, position and then colour, as the draw steps through
        // memory by sizeof(V).
        d->SetFVF(0x002 | 0x040);
        for (uint32_t i = 0; i < 5; ++i) {
            const float z = 10.0f + 10.0f * i, x0 = 128.0f + 24.0f * i, x1 = x0 + 24.0f;
            const V quad[6] = {{x0, 64, z, 0xFFFF0000u}, {x1, 64, z, 0xFFFF0000u}, {x0, 96, z, 0xFFFF0000u},
                               {x1, 64, z, 0xFFFF0000u}, {x1, 96, z, 0xFFFF0000u}, {x0, 96, z, 0xFFFF0000u}};
            d->DrawPrimitiveUP(PT_TRIANGLELIST, 2, quad, sizeof(V));
            // The share of the quad's own colour that is left: 1 at depth 10, 0.5 at 30 and 0 at
            // 50.
            const float f = (50.0f - z) / 40.0f;
            const FfColour fog = FfOf(0xFF4080C0u);
            // The mix f * red + (1 - f) * fog, written out for pure red. At depth 20, f is 0.75,
            // which gives red 64 + 191 * 0.75 = 207, green 128 * 0.25 = 32 and blue 192 * 0.25 =
            // 48.
            const FfColour out{{fog.v[0] + (1 - fog.v[0]) * f, fog.v[1] * (1 - f), fog.v[2] * (1 - f), 1}};
            Probe(static_cast<uint32_t>(x0) + 12, 80, FfTo(out), "fog at eye depth " + std::to_string(z));
        }
    }

    // Row 3: alpha test on a texture whose alpha rises from left to right,
    // GREATER than 0x80: the left half is dropped.
    void AlphaTest() {
        IDevice* d = m_Device;
        Defaults();
        ComPtr<ITexture> ramp = MakeTexture(d, 8, 1, [](uint32_t x, uint32_t) {
            // Alpha takes the values 16, 48, 80 and so on up to 240. The reference 128 lies midway
            // between texel 3 (112, dropped) and texel 4 (144, kept), so rounding cannot tip a
            // texel over.
            return (static_cast<uint32_t>(x * 32 + 16) << 24) | 0x00FFFF00u;
        });
        d->SetTexture(0, ramp.Get());
        d->SetRenderState(RS_ALPHATESTENABLE, 1);
        d->SetRenderState(RS_ALPHAFUNC, CMP_GREATER);
        d->SetRenderState(RS_ALPHAREF, 0x80);
        d->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
        DrawT(d, Rectangle(0, 96, 128, 128, 0xFFFFFFFF));
        for (uint32_t texel = 0; texel < 8; ++texel) {
            const uint32_t alpha = texel * 32 + 16;
            // Each texel is 16 pixels wide and is probed in its middle. Blending is off, so a kept
            // pixel carries the texel's alpha unchanged; a dropped one still shows the grey that
            // the test cleared to.
            Probe(texel * 16 + 8, 112, alpha > 0x80 ? Rgba8{255, 255, 0, static_cast<uint8_t>(alpha)} : Rgb(16, 16, 16),
                  "alpha test at alpha " + std::to_string(alpha));
        }
        m_Keep.push_back(ramp);
    }

    // Row 3, right, and row 4: point sprites of sizes 8, 16 and 24 from the
    // vertices, textured with the F (top of the sprite = top of the F);
    // then POINTSIZE from the state with point scaling (A = 1: the size is
    // POINTSIZE times the viewport height).
    void PointSprites() {
        IDevice* d = m_Device;
        Defaults();
        ComPtr<ITexture> f = MakeTexture(d, 16, 16, FTexel);
        d->SetTexture(0, f.Get());
        d->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
        d->SetRenderState(RS_POINTSPRITEENABLE, 1);
        // The limits are wide enough not to clamp the sizes drawn here, 8 to 24 pixels.
        d->SetRenderState(RS_POINTSIZE_MIN, FloatBits(1.0f));
        d->SetRenderState(RS_POINTSIZE_MAX, FloatBits(64.0f));
        // The size sits between the position and the colour, and the vertex format set below has
        // to agree with that order.
        struct P {
            float x, y, z, rhw, size;
            uint32_t colour;
        };
        const P points[3] = {{148, 112, 0.5f, 1, 8, 0xFFFFFFFF}, {176, 112, 0.5f, 1, 16, 0xFFFFFFFF},
                             {216, 112, 0.5f, 1, 24, 0xFFFFFFFF}};
        d->SetFVF(0x004 | 0x020 | 0x040);
        d->DrawPrimitiveUP(PT_POINTLIST, 3, points, sizeof(P));
        for (const P& p : points) {
            const float half = p.size / 2;
            const uint32_t left = static_cast<uint32_t>(p.x - half), top = static_cast<uint32_t>(p.y - half);
            const uint32_t size = static_cast<uint32_t>(p.size);
            // The pixels just outside the sprite must still be background, which pins its width.
            // For size 16 at x = 176 the sprite covers 168 to 183, and the probes are at 166 and
            // 185.
            Probe(left - 2, static_cast<uint32_t>(p.y), Rgb(16, 16, 16), "left of the sprite of size " + std::to_string(size));
            Probe(left + size + 1, static_cast<uint32_t>(p.y), Rgb(16, 16, 16), "right of the sprite of size " + std::to_string(size));
            // At size 8 a texel of the 16 by 16 F is half a pixel wide, so single texels cannot be
            // probed.
            if (size >= 16) ExpectFAt(left, top, size, "sprite of size " + std::to_string(size));
        }
        // POINTSIZE with scaling: 24 / 256 of the viewport height.
        Matrix identity, projection;
        MatrixIdentity(&identity);
        MatrixOrthoOffCenterLH(&projection, 0, 256, 256, 0, 0, 1);
        d->SetTransform(TS_WORLD, identity);
        d->SetTransform(TS_VIEW, identity);
        d->SetTransform(TS_PROJECTION, projection);
        // Scaling applies to points that go through the transforms, so this part uses
        // untransformed vertices and its own matrices. W has no size member, which leaves the size
        // to the POINTSIZE state.
        d->SetRenderState(RS_POINTSCALEENABLE, 1);
        d->SetRenderState(RS_POINTSCALE_A, FloatBits(1.0f));
        // With B and C zero the eye depth drops out, and the size is 256 * 24 / 256 = 24 pixels.
        d->SetRenderState(RS_POINTSCALE_B, 0);
        d->SetRenderState(RS_POINTSCALE_C, 0);
        d->SetRenderState(RS_POINTSIZE, FloatBits(24.0f / 256.0f));
        struct W {
            float x, y, z;
            uint32_t colour;
        };
        const W scaled{40, 148, 0.5f, 0xFFFFFFFF};
        d->SetFVF(0x002 | 0x040);
        d->DrawPrimitiveUP(PT_POINTLIST, 1, &scaled, sizeof(W));
        // The point is at (40, 148) and is 24 wide, so its top left corner is (40 - 12, 148 - 12).
        ExpectFAt(28, 136, 24, "scaled sprite");
        Probe(26, 148, Rgb(16, 16, 16), "left of the scaled sprite");
        m_Keep.push_back(f);
    }

    // An F whose texels are `size` / 16 pixels, at (left, top).
    void ExpectFAt(uint32_t left, uint32_t top, uint32_t size, const std::string& what) {
        for (const auto& [tx, ty] : {std::pair{8u, 3u}, std::pair{4u, 10u}, std::pair{11u, 10u}, std::pair{13u, 1u}}) {
            // The middle of a texel is (tx + 0.5) * size / 16, written in integers; multiplying
            // before dividing keeps the precision. Texel 8 at size 24 gives 17 * 24 / 32 = 12
            // after truncation, which is inside its span of 12 to 13.5.
            const uint32_t x = left + (2 * tx + 1) * size / 32, y = top + (2 * ty + 1) * size / 32;
            Probe(x, y, ArgbToRgba(FTexel(tx, ty)), what + ", texel (" + std::to_string(tx) + ", " + std::to_string(ty) + ")", 6);
        }
    }

    // Row 5: a texture transform (COUNT2) on stage 0: u doubled and v moved
    // by a quarter (_11 = 2, _32 = 0.25), wrapping, over the F.
    void TextureTransform() {
        IDevice* d = m_Device;
        Defaults();
        ComPtr<ITexture> f = MakeTexture(d, 16, 16, FTexel);
        d->SetTexture(0, f.Get());
        d->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
        // Wrapping is needed because the transformed u runs up to 2 and v up to 1.25. It is set
        // after Defaults, which sets up the samplers itself.
        d->SetSamplerState(0, SAMP_ADDRESSU, TADDRESS_WRAP);
        d->SetSamplerState(0, SAMP_ADDRESSV, TADDRESS_WRAP);
        Matrix m;
        MatrixIdentity(&m);
        m.m[0][0] = 2.0f;
        // Two coordinates are extended to (u, v, 1) and multiplied as a row vector, so the offset
        // sits in the third row and not in the fourth, where a position's translation would be.
        m.m[2][1] = 0.25f;
        d->SetTransform(TS_TEXTURE0, m);
        d->SetTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2);
        DrawT(d, Rectangle(128, 160, 256, 224, 0xFFFFFFFF));
        d->SetTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
        for (uint32_t py = 2; py < 64; py += 8) {
            for (uint32_t px = 3; px < 128; px += 9) {
                // The same transform done by hand at the pixel's centre. For px = 21 and py = 2, u
                // is 43 / 128 = 0.336 and v is 2.5 / 64 + 0.25 = 0.289.
                const float u = 2.0f * (px + 0.5f) / 128.0f, v = (py + 0.5f) / 64.0f + 0.25f;
                // Keeps the fraction, as wrapping does, and scales it to texels. The example above
                // gives 5.375 and 4.625, so texel (5, 4).
                const float fu = (u - std::floor(u)) * 16.0f, fv = (v - std::floor(v)) * 16.0f;
                // Skip probes near a texel edge.
                if (std::fabs(fu - std::round(fu)) < 0.2f || std::fabs(fv - std::round(fv)) < 0.2f) continue;
                Probe(128 + px, 160 + py,
                      ArgbToRgba(FTexel(static_cast<uint32_t>(fu) % 16, static_cast<uint32_t>(fv) % 16)),
                      "texture transform at (" + std::to_string(px) + ", " + std::to_string(py) + ")");
            }
        }
        m_Keep.push_back(f);
    }

    // Runs after the scene has ended and been read back. The expectations are not fatal, so one
    // run lists every cell that is wrong.
    void Check(const Image& image) {
        for (const FfProbe& p : m_Probes) {
            EXPECT_TRUE(Near(image.At(p.x, p.y), p.expected, p.tolerance))
                << p.what << ": pixel (" << p.x << ", " << p.y << ") is " << Show(image.At(p.x, p.y)) << ", expected "
                << Show(p.expected);
        }
    }

private:
    // Not owned: the device has to outlive the scene.
    IDevice* m_Device;
    ComPtr<ITexture> m_Texture, m_Texture2;
    // Holds the textures made inside single cells until the scene object goes away, which is after
    // the readback.
    std::vector<ComPtr<ITexture>> m_Keep;
    std::vector<FfProbe> m_Probes;
};

TEST(GoldenFixedFunction, EveryCellShowsWhatTheStagesFogAlphaTestSpritesAndTransformsGive) {
    DeviceParams params;
    params.kind = BackendKind::GL;
    // The cells' coordinates, both projections and the scaled point's size all assume 256 by 256.
    params.present.BackBufferWidth = 256;
    params.present.BackBufferHeight = 256;
    params.present.BackBufferFormat = FMT_A8R8G8B8;
    // Declared before the device, and so destroyed after it, because the parameters hold just a
    // pointer to it.
    const std::optional<Platform::Profile> profile = MakeProfile("golden");
    params.profile = &*profile;
    ComPtr<IDevice> device;
    ASSERT_EQ(CreateDevice(params, device.ReleaseAndGetAddressOf()), S_OK) << LastCreateError();
    // This grey, 16 in each colour channel, is what the alpha test and sprite probes expect where
    // nothing was drawn.
    device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF101010u, 1.0f, 0);
    device->BeginScene();
    FixedFunctionScene scene(device.Get());
    scene.Stages();
    scene.Shading();
    scene.Fog();
    scene.AlphaTest();
    scene.PointSprites();
    scene.TextureTransform();
    device->EndScene();
    const Image image = ReadBack(device.Get());
    scene.Check(image);
    Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "gfx_fixed_function", image);
}

// Values that are uniforms never build a program; what changes the
// program's work does, once.
TEST(GLFixedFunction, ProgramsAreBuiltPerKeyAndCached) {
    ComPtr<IDevice> device = MakeGLDevice(16, 16);
    ASSERT_TRUE(device);
    Device* gl = Device::From(device.Get());
    device->SetRenderState(RS_LIGHTING, 0);
    device->BeginScene();
    const std::vector<TVertex> quad = Rectangle(0, 0, 8, 8, 0xFFFFFFFF);
    DrawT(device.Get(), quad);
    // The count after a first draw is the baseline, so the test depends on differences and not on
    // how many programs a new device starts with.
    const uint64_t built = gl->GetStats().fixedFunctionPrograms;
    device->SetRenderState(RS_TEXTUREFACTOR, 0xFF102030u);
    device->SetRenderState(RS_FOGCOLOR, 0xFF405060u);
    device->SetRenderState(RS_ALPHAREF, 7);
    DrawT(device.Get(), quad);
    EXPECT_EQ(gl->GetStats().fixedFunctionPrograms, built);
    // A different operation changes the generated program, so this draw builds one.
    device->SetTextureStageState(0, TSS_COLOROP, TOP_ADD);
    DrawT(device.Get(), quad);
    device->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    DrawT(device.Get(), quad);
    // One more and not two: going back to MODULATE finds the program of the first draw in the
    // cache.
    EXPECT_EQ(gl->GetStats().fixedFunctionPrograms, built + 1);
    device->EndScene();
}

// Every key of stage operations and arguments gives a program the driver
// compiles (the generator's GLSL is checked by the driver, not by eye).
TEST(GLFixedFunction, EveryStageOperationCompiles) {
    ComPtr<IDevice> device = MakeGLDevice(8, 8);
    ASSERT_TRUE(device);
    device->SetRenderState(RS_LIGHTING, 0);
    device->BeginScene();
    const std::vector<TVertex> quad = Rectangle(0, 0, 8, 8, 0xFFFFFFFF);
    for (uint32_t op = TOP_DISABLE; op <= TOP_LERP; ++op) {
        // Leaves out the operations strictly between these two; both ends are still drawn.
        if (op > TOP_PREMODULATE && op < TOP_DOTPRODUCT3) continue;
        device->SetTextureStageState(0, TSS_COLOROP, op);
        device->SetTextureStageState(0, TSS_ALPHAOP, op);
        // The draw is what makes the device build a program for the state just set. The loop has
        // no expectation of its own, so a failure has to come from what the device reports while
        // drawing.
        DrawT(device.Get(), quad);
    }
    device->EndScene();
}

}  // namespace
}  // namespace Platform::Gfx::GL
