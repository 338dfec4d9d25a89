// Render and sampler states on the GL device: the gfx_states golden, a grid
// of cells each showing one state, and the probes that check every cell
// against what the state must give (computed here from how the cell is
// drawn).

#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Gfx/Backends/GL/tests/GLTestSupport.h"
#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Gfx/Testing/GoldenTest.h"

namespace Platform::Gfx::GL {
namespace {

using namespace Testing;

// Colours of the blend cells: destination drawn first, then the source.
constexpr uint32_t kStDest = 0xC83C78B4u;    // a 200, r 60, g 120, b 180
// Both colours have four different channel values, so a blend that mixes up channels gives a
// different result. The alphas, 96 and 200, lie away from 0 and 255, so the alpha factors and
// their inverses give partial weights.
constexpr uint32_t kStSource = 0x60C86428u;  // a 96, r 200, g 100, b 40
constexpr uint32_t kStFactor = 0x80402010u;  // the BLENDFACTOR of its cells
constexpr uint32_t kStGrey = 0xFF303030u;

// Channels are floats where 1.0 stands for 255. Results of StBlend may leave the range 0 to 1, and
// they stay that way until StToRgba clamps them.
struct StColour {
    float r, g, b, a;
};
StColour StFromArgb(uint32_t argb) {
    const Rgba8 c = ArgbToRgba(argb);
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}
// Clamps before rounding, as a render target with 8 bits a channel does. Without the clamp, ONE
// plus ONE on alpha gives 96 + 200 = 296, which the cast to uint8_t would wrap to 40 instead of
// holding at 255.
Rgba8 StToRgba(StColour c) {
    const auto q = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return Rgba8{q(c.r), q(c.g), q(c.b), q(c.a)};
}

// The factor of a blend mode for source s over destination d.
StColour StFactor(uint32_t mode, StColour s, StColour d) {
    const StColour f = StFromArgb(kStFactor);
    switch (mode) {
        case BLEND_ZERO: return {0, 0, 0, 0};
        case BLEND_ONE: return {1, 1, 1, 1};
        // The colour modes return alpha in the fourth channel, so the alpha channel is scaled by
        // alpha and not by a colour.
        case BLEND_SRCCOLOR: return s;
        case BLEND_INVSRCCOLOR: return {1 - s.r, 1 - s.g, 1 - s.b, 1 - s.a};
        case BLEND_SRCALPHA: return {s.a, s.a, s.a, s.a};
        case BLEND_INVSRCALPHA: return {1 - s.a, 1 - s.a, 1 - s.a, 1 - s.a};
        case BLEND_DESTALPHA: return {d.a, d.a, d.a, d.a};
        case BLEND_INVDESTALPHA: return {1 - d.a, 1 - d.a, 1 - d.a, 1 - d.a};
        case BLEND_DESTCOLOR: return d;
        case BLEND_INVDESTCOLOR: return {1 - d.r, 1 - d.g, 1 - d.b, 1 - d.a};
        case BLEND_BLENDFACTOR: return f;
        case BLEND_INVBLENDFACTOR: return {1 - f.r, 1 - f.g, 1 - f.b, 1 - f.a};
        // The two BOTH modes have no case of their own and land here. Blending replaces both
        // factors for them afterwards, so the ones returned here do not reach the expected colour.
        default: return {1, 1, 1, 1};
    }
}

// Combines source and destination as the blend unit does, without clamping. With both factors ONE,
// SUBTRACT gives red 200 - 60 = 140 and alpha 96 - 200 = -104, which StToRgba later turns into 0.
// REVSUBTRACT swaps the operands, so there red becomes 0 and alpha 104.
StColour StBlend(uint32_t op, StColour s, StColour fs, StColour d, StColour fd) {
    const auto one = [op](float a, float b) {
        switch (op) {
            case BLENDOP_SUBTRACT: return a - b;
            case BLENDOP_REVSUBTRACT: return b - a;
            default: return a + b;
        }
    };
    // MIN and MAX compare the raw colours and ignore the factors, so they return before fs and fd
    // are used. MIN of the two blend colours is r 60, g 100, b 40, a 96.
    if (op == BLENDOP_MIN) return {std::min(s.r, d.r), std::min(s.g, d.g), std::min(s.b, d.b), std::min(s.a, d.a)};
    if (op == BLENDOP_MAX) return {std::max(s.r, d.r), std::max(s.g, d.g), std::max(s.b, d.b), std::max(s.a, d.a)};
    return {one(s.r * fs.r, d.r * fd.r), one(s.g * fs.g, d.g * fd.g), one(s.b * fs.b, d.b * fd.b),
            one(s.a * fs.a, d.a * fd.a)};
}

// The grid: 16 x 16 cells of 16 pixels.
Rect StCell(uint32_t column, uint32_t row, uint32_t columns = 1) {
    // Right and bottom are exclusive. StCell(10, 3, 2) gives left 160, top 48, right 192, bottom
    // 64. The extra width goes to the right only, and the height stays 16 pixels, so a caller that
    // needs a taller area builds its own rectangle.
    return Rect{static_cast<int32_t>(column * 16), static_cast<int32_t>(row * 16),
                static_cast<int32_t>((column + columns) * 16), static_cast<int32_t>(row * 16 + 16)};
}

// Draws a flat quad over the rectangle, shrunk by inset on each side. The default of 1 leaves a
// one-pixel rim of whatever was drawn before, so both layers of a cell stay visible in the golden.
// Pass 0 to cover the cell fully, as the background layers do.
void StFill(IDevice* device, const Rect& r, uint32_t colour, float z = 0.5f, int inset = 1) {
    DrawT(device, Rectangle(static_cast<float>(r.left + inset), static_cast<float>(r.top + inset),
                            static_cast<float>(r.right - inset), static_cast<float>(r.bottom - inset), colour, z));
}

// One pixel to look at once the whole scene has been drawn. Coordinates are pixels of the back
// buffer, and tolerance is handed to Near in Check to leave room for rounding.
struct Probe {
    uint32_t x, y;
    Rgba8 expected;
    std::string what;
    int tolerance = 3;
    bool alphaOnly = false;
};

// Each section draws its cells and adds the probes of what they must show.
class StatesScene {
public:
    // The device is borrowed and no reference is taken, so it must outlive the scene.
    explicit StatesScene(IDevice* device) : m_Device(device) {}

    // Called before each cell is drawn, so that a cell does not inherit what the one before it
    // switched on. It does not cover everything: the blend factors, stencil functions and
    // operations, two-sided stencil, sampler states, transforms and the bound depth surface keep
    // their last values. A cell that depends on one of those must set it, and one that changes it
    // may have to put it back.
    void Defaults() {
        IDevice* d = m_Device;
        d->SetRenderState(RS_ALPHABLENDENABLE, 0);
        d->SetRenderState(RS_SEPARATEALPHABLENDENABLE, 0);
        d->SetRenderState(RS_BLENDOP, BLENDOP_ADD);
        d->SetRenderState(RS_ALPHATESTENABLE, 0);
        // With depth testing off, the z passed to StFill has no effect and the depth buffer is
        // left alone. Cells that test depth turn it on themselves.
        d->SetRenderState(RS_ZENABLE, ZB_FALSE);
        d->SetRenderState(RS_ZWRITEENABLE, 1);
        d->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
        d->SetRenderState(RS_STENCILENABLE, 0);
        d->SetRenderState(RS_COLORWRITEENABLE, 0xF);
        d->SetRenderState(RS_SCISSORTESTENABLE, 0);
        d->SetRenderState(RS_CLIPPLANEENABLE, 0);
        d->SetRenderState(RS_DEPTHBIAS, 0);
        d->SetRenderState(RS_SLOPESCALEDEPTHBIAS, 0);
        // Both windings must be drawn, because one of the two-sided stencil cells reverses its
        // triangles.
        d->SetRenderState(RS_CULLMODE, CULL_NONE);
        // Colour and alpha from the vertices unless a cell textures.
        d->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
        d->SetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
        d->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
        d->SetTextureStageState(0, TSS_ALPHAARG1, TA_DIFFUSE);
        d->SetTexture(0, nullptr);
    }

    // Probes the centre of the rectangle: StCell(10, 1) spans x 160 to 176 and y 16 to 32, so the
    // pixel is (168, 24). The centre stays clear of the rims that inset fills leave. A rectangle
    // whose halves differ needs one call for each half, or AddAt.
    void Add(const Rect& r, Rgba8 expected, std::string what, int tolerance = 3) {
        m_Probes.push_back({static_cast<uint32_t>((r.left + r.right) / 2), static_cast<uint32_t>((r.top + r.bottom) / 2),
                            expected, std::move(what), tolerance});
    }
    void AddAt(uint32_t x, uint32_t y, Rgba8 expected, std::string what, int tolerance = 3) {
        m_Probes.push_back({x, y, expected, std::move(what), tolerance});
    }

    // Row 0: each source factor over DESTBLEND ZERO, then each destination
    // factor under SRCBLEND ZERO.  Row 1: blend operations, colour factors,
    // BLENDFACTOR, the BOTH modes and a separate alpha blend.
    void Blending() {
        IDevice* d = m_Device;
        const StColour s = StFromArgb(kStSource), dst = StFromArgb(kStDest);
        const uint32_t factors[] = {BLEND_ZERO,     BLEND_ONE,       BLEND_SRCCOLOR, BLEND_INVSRCCOLOR,
                                    BLEND_SRCALPHA, BLEND_INVSRCALPHA, BLEND_DESTALPHA, BLEND_INVDESTALPHA};
        // Set once for the whole section, since Defaults does not touch it.
        d->SetRenderState(RS_BLENDFACTOR, kStFactor);
        // Draws one blend cell and predicts its colour from the same operation and factors. The
        // destination goes down while blending is still off, so its colour and its alpha of 200
        // are stored unchanged. Only then is blending enabled and the source drawn over it.
        const auto cell = [&](const Rect& r, uint32_t op, uint32_t src, uint32_t dest, const std::string& what) {
            Defaults();
            StFill(d, r, kStDest, 0.5f, 0);
            d->SetRenderState(RS_ALPHABLENDENABLE, 1);
            d->SetRenderState(RS_BLENDOP, op);
            d->SetRenderState(RS_SRCBLEND, src);
            d->SetRenderState(RS_DESTBLEND, dest);
            StFill(d, r, kStSource);
            StColour fs = StFactor(src, s, dst), fd = StFactor(dest, s, dst);
            // The BOTH modes given as SRCBLEND fix both factors, and the DESTBLEND ZERO passed for
            // these cells must be ignored. For BOTHSRCALPHA red is 200 * 96/255 + 60 * 159/255,
            // about 113. Had DESTBLEND been honoured it would be 75.
            if (src == BLEND_BOTHSRCALPHA) fd = StFactor(BLEND_INVSRCALPHA, s, dst), fs = StFactor(BLEND_SRCALPHA, s, dst);
            if (src == BLEND_BOTHINVSRCALPHA) fd = StFactor(BLEND_SRCALPHA, s, dst), fs = StFactor(BLEND_INVSRCALPHA, s, dst);
            Add(r, StToRgba(StBlend(op, s, fs, dst, fd)), what);
        };
        // Eight source cells and eight destination cells fill the 16 columns. With the other side
        // at ZERO, one product remains: for SRCALPHA, the source cell has red 200 * 96/255 = 75
        // and the destination cell 60 * 96/255 = 23.
        for (uint32_t i = 0; i < 8; ++i) {
            cell(StCell(i, 0), BLENDOP_ADD, factors[i], BLEND_ZERO, "SRCBLEND " + std::to_string(factors[i]));
            cell(StCell(8 + i, 0), BLENDOP_ADD, BLEND_ZERO, factors[i], "DESTBLEND " + std::to_string(factors[i]));
        }
        const uint32_t ops[] = {BLENDOP_ADD, BLENDOP_SUBTRACT, BLENDOP_REVSUBTRACT, BLENDOP_MIN, BLENDOP_MAX};
        for (uint32_t i = 0; i < 5; ++i) {
            cell(StCell(i, 1), ops[i], BLEND_ONE, BLEND_ONE, "BLENDOP " + std::to_string(ops[i]));
        }
        cell(StCell(5, 1), BLENDOP_ADD, BLEND_DESTCOLOR, BLEND_ZERO, "SRCBLEND DESTCOLOR");
        // DESTBLEND is ONE here, so the destination is added in full: red is 200 * 195/255 + 60,
        // about 213.
        cell(StCell(6, 1), BLENDOP_ADD, BLEND_INVDESTCOLOR, BLEND_ONE, "SRCBLEND INVDESTCOLOR");
        // Weights the two colours by the constant factor and its inverse, each channel with its
        // own weight. The factor's red is 64, so red is 200 * 64/255 + 60 * 191/255, about 95.
        cell(StCell(7, 1), BLENDOP_ADD, BLEND_BLENDFACTOR, BLEND_INVBLENDFACTOR, "BLENDFACTOR");
        cell(StCell(8, 1), BLENDOP_ADD, BLEND_BOTHSRCALPHA, BLEND_ZERO, "BOTHSRCALPHA");
        cell(StCell(9, 1), BLENDOP_ADD, BLEND_BOTHINVSRCALPHA, BLEND_ZERO, "BOTHINVSRCALPHA");
        // Separate alpha: colour SRCALPHA / INVSRCALPHA, alpha ONE / ZERO.
        {
            const Rect r = StCell(10, 1);
            Defaults();
            StFill(d, r, kStDest, 0.5f, 0);
            d->SetRenderState(RS_ALPHABLENDENABLE, 1);
            d->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
            d->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
            d->SetRenderState(RS_SEPARATEALPHABLENDENABLE, 1);
            d->SetRenderState(RS_SRCBLENDALPHA, BLEND_ONE);
            d->SetRenderState(RS_DESTBLENDALPHA, BLEND_ZERO);
            StFill(d, r, kStSource);
            StColour out = StBlend(BLENDOP_ADD, s, StFactor(BLEND_SRCALPHA, s, dst), dst,
                                   StFactor(BLEND_INVSRCALPHA, s, dst));
            // StBlend applied the colour factors to alpha too, which gives about 161. With the
            // separate blend of ONE and ZERO the source alpha of 96 is stored as it is, so that
            // channel is overwritten here.
            out.a = s.a;
            Add(r, StToRgba(out), "separate alpha blend");
        }
    }

    // Row 2: the alpha-test functions, each cell's left half drawn with
    // alpha 0x60 and its right half with 0xA0 against ALPHAREF 0x80.
    void AlphaTest() {
        IDevice* d = m_Device;
        for (uint32_t f = CMP_NEVER; f <= CMP_ALWAYS; ++f) {
            // Relies on the comparison functions being numbered from 1 without gaps. Eight
            // functions at two cells each then fill columns 0 to 15.
            const Rect r = StCell(2 * (f - 1), 2, 2);
            Defaults();
            StFill(d, r, kStGrey, 0.5f, 0);
            d->SetRenderState(RS_ALPHATESTENABLE, 1);
            d->SetRenderState(RS_ALPHAFUNC, f);
            d->SetRenderState(RS_ALPHAREF, 0x80);
            const Rect left{r.left, r.top, r.left + 16, r.bottom}, right{r.left + 16, r.top, r.right, r.bottom};
            StFill(d, left, 0x60FF0000u);
            StFill(d, right, 0xA000FF00u);
            // The reference result, worked out on integer alphas. GREATER, for instance, rejects
            // 0x60 and leaves the grey on the left, while 0xA0 passes and turns the right half
            // green. EQUAL leaves both halves grey and NOTEQUAL draws both.
            const auto passes = [f](int a) {
                switch (f) {
                    case CMP_NEVER: return false;
                    case CMP_LESS: return a < 0x80;
                    case CMP_EQUAL: return a == 0x80;
                    case CMP_LESSEQUAL: return a <= 0x80;
                    case CMP_GREATER: return a > 0x80;
                    case CMP_NOTEQUAL: return a != 0x80;
                    case CMP_GREATEREQUAL: return a >= 0x80;
                    default: return true;
                }
            };
            const Rgba8 grey = ArgbToRgba(kStGrey);
            Add(left, passes(0x60) ? Rgb(255, 0, 0, 0x60) : grey, "ALPHAFUNC " + std::to_string(f) + " at alpha 0x60");
            Add(right, passes(0xA0) ? Rgb(0, 255, 0, 0xA0) : grey, "ALPHAFUNC " + std::to_string(f) + " at alpha 0xA0");
        }
    }

    // Row 3: ZFUNC, each over a grey quad at depth 0.5, drawn in three
    // strips at 0.25, 0.5 and 0.75.  Row 4, first cells: ZWRITEENABLE.
    void Depth() {
        IDevice* d = m_Device;
        for (uint32_t f = CMP_NEVER; f <= CMP_ALWAYS; ++f) {
            const Rect r = StCell(2 * (f - 1), 3, 2);
            Defaults();
            d->SetRenderState(RS_ZENABLE, ZB_TRUE);
            // ALWAYS makes the grey quad store depth 0.5 whatever the buffer held, which gives the
            // strips a known value to be compared with.
            d->SetRenderState(RS_ZFUNC, CMP_ALWAYS);
            StFill(d, r, kStGrey, 0.5f, 0);
            d->SetRenderState(RS_ZFUNC, f);
            const float zs[3] = {0.25f, 0.5f, 0.75f};
            for (int i = 0; i < 3; ++i) {
                // The strips start 1, 11 and 21 pixels into the 32-pixel cell and are 10 wide.
                // They do not overlap, so the depth that one strip writes cannot change the
                // outcome of the next.
                const Rect strip{r.left + 1 + 10 * i, r.top, r.left + 11 + 10 * i, r.bottom};
                StFill(d, strip, 0xFFFFC000u, zs[i], 0);
                // Index 0 is nearer than the grey quad, 1 is at the same depth and 2 is farther.
                // NEVER matches none of the terms, so all three strips stay grey. EQUAL works
                // because strip 1 is drawn with the same z of 0.5 as the quad below it.
                const bool pass = f == CMP_ALWAYS || (f == CMP_LESS && i == 0) || (f == CMP_EQUAL && i == 1) ||
                                  (f == CMP_LESSEQUAL && i <= 1) || (f == CMP_GREATER && i == 2) ||
                                  (f == CMP_NOTEQUAL && i != 1) || (f == CMP_GREATEREQUAL && i >= 1);
                Add(strip, pass ? Rgb(255, 192, 0) : ArgbToRgba(kStGrey),
                    "ZFUNC " + std::to_string(f) + " at depth " + std::to_string(zs[i]));
            }
        }
        // ZWRITEENABLE 0: a near quad that does not write depth does not hide
        // a farther one drawn after it; with writes on it does.
        for (uint32_t write = 0; write < 2; ++write) {
            const Rect r = StCell(write, 4);
            Defaults();
            d->SetRenderState(RS_ZENABLE, ZB_TRUE);
            d->SetRenderState(RS_ZFUNC, CMP_ALWAYS);
            StFill(d, r, kStGrey, 1.0f, 0);
            d->SetRenderState(RS_ZFUNC, CMP_LESS);
            // The blue quad at 0.25 passes LESS against 1.0 in both cells, and they differ in what
            // it leaves in the buffer. With writes off the buffer still holds 1.0, so the cyan
            // quad at 0.5 passes. With writes on it holds 0.25, and cyan is rejected.
            d->SetRenderState(RS_ZWRITEENABLE, write);
            StFill(d, r, 0xFF0000FFu, 0.25f);
            d->SetRenderState(RS_ZWRITEENABLE, 1);
            StFill(d, r, 0xFF00FFFFu, 0.5f, 3);
            Add(r, write != 0 ? Rgb(0, 0, 255) : Rgb(0, 255, 255), "ZWRITEENABLE " + std::to_string(write));
        }
    }

    // Row 4 from column 2: each stencil operation on a known start value,
    // shown green where the stencil then holds the value the operation must
    // leave (red otherwise), and the stencil read back.  Then the fail and
    // z-fail paths, and two-sided stencil on both windings.
    void Stencil() {
        IDevice* d = m_Device;
        struct Op {
            uint32_t op;
            uint32_t start;
            uint32_t result;
        };
        // The results assume 8 stencil bits. INVERT turns 5 (00000101) into 250 (11111010), INCR
        // wraps from 255 to 0 and DECR from 0 to 255, while the SAT forms stop at the ends. The 9
        // of REPLACE is the reference value set in the loop below.
        const Op ops[] = {{STENCILOP_KEEP, 5, 5},     {STENCILOP_ZERO, 5, 0},    {STENCILOP_REPLACE, 5, 9},
                          {STENCILOP_INCRSAT, 255, 255}, {STENCILOP_DECRSAT, 0, 0}, {STENCILOP_INVERT, 5, 250},
                          {STENCILOP_INCR, 255, 0},   {STENCILOP_DECR, 0, 255}};
        // Writes a start value into the stencil by drawing with REPLACE and colour writes off, so
        // the cell's colour does not change. It leaves the stencil test enabled with function
        // ALWAYS, and the cells build on that. The depth test must pass or be off, because the
        // value is written by the pass operation.
        const auto setValue = [&](const Rect& r, uint32_t value) {
            d->SetRenderState(RS_STENCILENABLE, 1);
            d->SetRenderState(RS_STENCILFUNC, CMP_ALWAYS);
            d->SetRenderState(RS_STENCILPASS, STENCILOP_REPLACE);
            d->SetRenderState(RS_STENCILREF, value);
            d->SetRenderState(RS_COLORWRITEENABLE, 0);
            StFill(d, r, 0xFFFFFFFFu, 0.5f, 0);
            d->SetRenderState(RS_COLORWRITEENABLE, 0xF);
        };
        // Makes the stencil value visible: green is drawn only where the stencil equals the
        // expected value. It has to run after the operation under test, and it also clears the
        // operations that the cell has set.
        const auto show = [&](const Rect& r, uint32_t value) {
            d->SetRenderState(RS_STENCILENABLE, 0);
            StFill(d, r, 0xFFFF0000u, 0.5f, 0);
            d->SetRenderState(RS_STENCILENABLE, 1);
            d->SetRenderState(RS_STENCILFUNC, CMP_EQUAL);
            d->SetRenderState(RS_STENCILREF, value);
            d->SetRenderState(RS_STENCILPASS, STENCILOP_KEEP);
            // KEEP on each path means that showing the value does not alter it. CheckStencil reads
            // the buffer after the whole scene and must still find what the tested operation left.
            // It also stops the fail and z-fail operations of one cell from reaching the next, as
            // Defaults does not reset them.
            d->SetRenderState(RS_STENCILFAIL, STENCILOP_KEEP);
            d->SetRenderState(RS_STENCILZFAIL, STENCILOP_KEEP);
            // The z-fail cell arrives here with ZFUNC NEVER, which would reject the green quad
            // even where the stencil matches.
            d->SetRenderState(RS_ZENABLE, ZB_FALSE);
            StFill(d, r, 0xFF00FF00u, 0.5f, 0);
        };
        for (uint32_t i = 0; i < 8; ++i) {
            const Rect r = StCell(2 + i, 4);
            Defaults();
            setValue(r, ops[i].start);
            // Differs from the start values, so REPLACE leaves a value that KEEP would not. The
            // other operations ignore the reference, and the function is still ALWAYS from
            // setValue, so the pass operation is the one that runs.
            d->SetRenderState(RS_STENCILREF, 9);
            d->SetRenderState(RS_STENCILPASS, ops[i].op);
            d->SetRenderState(RS_COLORWRITEENABLE, 0);
            StFill(d, r, 0xFFFFFFFFu, 0.5f, 0);
            d->SetRenderState(RS_COLORWRITEENABLE, 0xF);
            // The same result is checked in two ways: as a number read from the stencil buffer and
            // as the green colour that show draws.
            m_Stencil.push_back({static_cast<uint32_t>(r.left + 8), static_cast<uint32_t>(r.top + 8), ops[i].result,
                                 "stencil op " + std::to_string(ops[i].op)});
            show(r, ops[i].result);
            Add(r, Rgb(0, 255, 0), "stencil op " + std::to_string(ops[i].op));
        }
        // STENCILFAIL: the test fails (NEVER) and the fail op increments;
        // STENCILZFAIL: the depth test fails and the z-fail op replaces.
        {
            const Rect r = StCell(10, 4);
            Defaults();
            setValue(r, 3);
            // The three possible outcomes differ: the fail operation takes 3 to 4, the pass
            // operation would give 0, and an untouched stencil would stay at 3.
            d->SetRenderState(RS_STENCILFUNC, CMP_NEVER);
            d->SetRenderState(RS_STENCILFAIL, STENCILOP_INCR);
            d->SetRenderState(RS_STENCILPASS, STENCILOP_ZERO);
            StFill(d, r, 0xFFFFFFFFu, 0.5f, 0);
            m_Stencil.push_back({static_cast<uint32_t>(r.left + 8), static_cast<uint32_t>(r.top + 8), 4, "STENCILFAIL"});
            show(r, 4);
            Add(r, Rgb(0, 255, 0), "STENCILFAIL");
        }
        {
            const Rect r = StCell(11, 4);
            Defaults();
            d->SetRenderState(RS_ZENABLE, ZB_TRUE);
            // Depth testing is on in this cell, so ZFUNC has to let setValue through. If its quad
            // failed the depth test, the pass operation would not run and the start value of 3
            // would be missing.
            d->SetRenderState(RS_ZFUNC, CMP_ALWAYS);
            setValue(r, 3);
            // From here the stencil test passes but the depth test fails, which selects the z-fail
            // operation. It writes the reference 7, while the pass operation would leave 0.
            d->SetRenderState(RS_ZFUNC, CMP_NEVER);
            d->SetRenderState(RS_STENCILFUNC, CMP_ALWAYS);
            d->SetRenderState(RS_STENCILREF, 7);
            d->SetRenderState(RS_STENCILZFAIL, STENCILOP_REPLACE);
            d->SetRenderState(RS_STENCILPASS, STENCILOP_ZERO);
            StFill(d, r, 0xFFFFFFFFu, 0.5f, 0);
            m_Stencil.push_back({static_cast<uint32_t>(r.left + 8), static_cast<uint32_t>(r.top + 8), 7, "STENCILZFAIL"});
            show(r, 7);
            Add(r, Rgb(0, 255, 0), "STENCILZFAIL");
        }
        // Two-sided: a clockwise triangle takes the STENCIL* ops, a
        // counter-clockwise one the CCW_* ops.
        for (uint32_t ccw = 0; ccw < 2; ++ccw) {
            const Rect r = StCell(12 + ccw, 4);
            Defaults();
            setValue(r, 2);
            // Starting from 2, the clockwise cell must end at 3 and the counter-clockwise one at
            // 1, so taking the wrong set of operations gives the other cell's number. The CCW
            // function is set as well because setValue sets only the STENCIL* one.
            d->SetRenderState(RS_TWOSIDEDSTENCILMODE, 1);
            d->SetRenderState(RS_STENCILPASS, STENCILOP_INCR);
            d->SetRenderState(RS_CCW_STENCILFUNC, CMP_ALWAYS);
            d->SetRenderState(RS_CCW_STENCILPASS, STENCILOP_DECR);
            d->SetRenderState(RS_COLORWRITEENABLE, 0);
            std::vector<TVertex> quad = Rectangle(static_cast<float>(r.left), static_cast<float>(r.top),
                                                  static_cast<float>(r.right), static_cast<float>(r.bottom), 0xFFFFFFFFu);
            if (ccw != 0) {
                // Swapping the last two vertices of each triangle reverses its winding and leaves
                // the covered area as it was. It depends on Rectangle returning six vertices,
                // three for each of two triangles.
                std::swap(quad[1], quad[2]);
                std::swap(quad[4], quad[5]);
            }
            DrawT(d, quad);
            d->SetRenderState(RS_COLORWRITEENABLE, 0xF);
            // Defaults does not reset this mode. Left on, it would make the CCW_* states apply to
            // counter-clockwise triangles in show and in later cells.
            d->SetRenderState(RS_TWOSIDEDSTENCILMODE, 0);
            const uint32_t expected = ccw != 0 ? 1 : 3;
            m_Stencil.push_back({static_cast<uint32_t>(r.left + 8), static_cast<uint32_t>(r.top + 8), expected,
                                 ccw != 0 ? "two-sided, counter-clockwise" : "two-sided, clockwise"});
            show(r, expected);
            Add(r, Rgb(0, 255, 0), ccw != 0 ? "two-sided, counter-clockwise" : "two-sided, clockwise");
        }
        Defaults();
    }

    // Row 5: COLORWRITEENABLE masks (white over the blend destination), a
    // scissor rectangle over the left half of its cell, a user clip plane
    // keeping the right half of its cell.
    void MasksScissorClip() {
        IDevice* d = m_Device;
        const uint32_t masks[] = {COLORWRITEENABLE_RED, COLORWRITEENABLE_GREEN, COLORWRITEENABLE_BLUE,
                                  COLORWRITEENABLE_ALPHA, COLORWRITEENABLE_RED | COLORWRITEENABLE_BLUE, 0};
        const Rgba8 dest = ArgbToRgba(kStDest);
        for (uint32_t i = 0; i < 6; ++i) {
            const Rect r = StCell(i, 5);
            Defaults();
            StFill(d, r, kStDest, 0.5f, 0);
            d->SetRenderState(RS_COLORWRITEENABLE, masks[i]);
            StFill(d, r, 0x00FFFFFFu | 0xFF000000u);
            const uint32_t m = masks[i];
            // Channels whose bit is set take 255 from the white quad and the others keep the
            // destination: bit 1 is red, 2 green, 4 blue and 8 alpha. Red with blue is mask 5 and
            // gives r 255, g 120, b 255, a 200. Mask 0 leaves the destination as it was.
            const Rgba8 expected{(m & 1) != 0 ? uint8_t{255} : dest.r, (m & 2) != 0 ? uint8_t{255} : dest.g,
                                 (m & 4) != 0 ? uint8_t{255} : dest.b, (m & 8) != 0 ? uint8_t{255} : dest.a};
            Add(r, expected, "COLORWRITEENABLE " + std::to_string(m));
        }
        {
            const Rect r = StCell(6, 5, 2);
            Defaults();
            StFill(d, r, kStGrey, 0.5f, 0);
            // Covers the left 16 of the cell's 32 pixels, so the probes at 8 and 24 pixels from
            // the left edge fall in the middle of either half.
            d->SetScissorRect(Rect{r.left, r.top, r.left + 16, r.bottom});
            d->SetRenderState(RS_SCISSORTESTENABLE, 1);
            StFill(d, r, 0xFFFF00FFu, 0.5f, 0);
            d->SetRenderState(RS_SCISSORTESTENABLE, 0);
            AddAt(r.left + 8, r.top + 8, Rgb(255, 0, 255), "inside the scissor rectangle");
            AddAt(r.left + 24, r.top + 8, ArgbToRgba(kStGrey), "outside the scissor rectangle");
        }
        {
            // World x >= cell centre survives: plane (1, 0, 0, -centre), drawn
            // through transforms whose world units are pixels.
            const Rect r = StCell(8, 5, 2);
            Defaults();
            StFill(d, r, kStGrey, 0.5f, 0);
            Matrix identity, projection;
            MatrixIdentity(&identity);
            // Left 0, right 256, bottom 256 and top 0 map world x and y straight onto the pixels
            // of the 256 x 256 target, with y growing downwards. The cell's pixel rectangle can
            // then be used as world positions.
            MatrixOrthoOffCenterLH(&projection, 0, 256, 256, 0, 0, 1);
            d->SetTransform(TS_WORLD, identity);
            d->SetTransform(TS_VIEW, identity);
            d->SetTransform(TS_PROJECTION, projection);
            const float centre = static_cast<float>(r.left + 16);
            // A point is kept where x - centre is at least 0. The cell starts at x 128, so the
            // centre is 144: the probe at 136 gives about -8 and shows grey, the one at 152 gives
            // about 8 and shows cyan.
            const float plane[4] = {1, 0, 0, -centre};
            d->SetClipPlane(0, plane);
            d->SetRenderState(RS_CLIPPLANEENABLE, CLIPPLANE0);
            struct V {
                float x, y, z;
                uint32_t c;
            };
            const float l = static_cast<float>(r.left), t = static_cast<float>(r.top);
            const float rr = static_cast<float>(r.right), b = static_cast<float>(r.bottom);
            const V quad[6] = {{l, t, 0.5f, 0xFF00FFFF}, {rr, t, 0.5f, 0xFF00FFFF}, {l, b, 0.5f, 0xFF00FFFF},
                               {rr, t, 0.5f, 0xFF00FFFF}, {rr, b, 0.5f, 0xFF00FFFF}, {l, b, 0.5f, 0xFF00FFFF}};
            // The format code has to agree with the layout of V, a position followed by a packed
            // colour, since the draw steps through the array by sizeof(V). These vertices go
            // through the transforms set above.
            d->SetFVF(0x002 | 0x040);
            d->DrawPrimitiveUP(PT_TRIANGLELIST, 2, quad, sizeof(V));
            d->SetRenderState(RS_CLIPPLANEENABLE, 0);
            AddAt(r.left + 8, r.top + 8, ArgbToRgba(kStGrey), "behind the clip plane");
            AddAt(r.left + 24, r.top + 8, Rgb(0, 255, 255), "in front of the clip plane");
        }
    }

    // Rows 6-7: DEPTHBIAS with a D16 and a D24 depth surface.  A blue quad
    // at depth 0.5, then a yellow one 4 D16 steps behind it with ZFUNC LESS
    // and a bias of -8 steps (yellow wins) or -2 steps (blue stays): the same
    // bias means the same depth offset whatever the format.  Then
    // SLOPESCALEDEPTHBIAS on a slanted quad drawn twice.
    void DepthBias(ISurface* d16, ISurface* d24, ISurface* original) {
        IDevice* d = m_Device;
        const float step = 1.0f / 65536.0f;
        struct Case {
            ISurface* depth;
            float bias;
            bool yellow;
            const char* what;
        };
        // The yellow quad lies 4 steps behind the blue one. A bias of -8 puts it 4 steps in front,
        // so it passes LESS. With -2 it is still 2 steps behind and fails.
        const Case cases[] = {{d16, -8 * step, true, "D16, bias -8 steps"},
                              {d16, -2 * step, false, "D16, bias -2 steps"},
                              {d24, -8 * step, true, "D24, bias -8 steps"},
                              {d24, -2 * step, false, "D24, bias -2 steps"}};
        for (uint32_t i = 0; i < 4; ++i) {
            const Rect r = StCell(2 * i, 6, 2);
            Defaults();
            d->SetDepthStencilSurface(cases[i].depth);
            // The two extra depth surfaces have not been cleared by the test, so each cell first
            // sets its own rectangle to the far depth. The clear is limited to that rectangle and
            // to depth, which leaves the colours of other cells alone.
            d->Clear(1, &r, CLEAR_ZBUFFER, 0, 1.0f, 0);
            d->SetRenderState(RS_ZENABLE, ZB_TRUE);
            d->SetRenderState(RS_ZFUNC, CMP_LESS);
            StFill(d, r, 0xFF0000FFu, 0.5f, 0);
            // Render states carry 32-bit integers, so the float bias is passed as its bit pattern
            // and not converted to an integer.
            d->SetRenderState(RS_DEPTHBIAS, FloatBits(cases[i].bias));
            StFill(d, r, 0xFFFFFF00u, 0.5f + 4 * step, 2);
            d->SetRenderState(RS_DEPTHBIAS, 0);
            Add(r, cases[i].yellow ? Rgb(255, 255, 0) : Rgb(0, 0, 255), cases[i].what);
        }
        for (uint32_t slope = 0; slope < 2; ++slope) {
            const Rect r = StCell(8 + 2 * slope, 6, 2);
            Defaults();
            d->SetDepthStencilSurface(d16);
            d->Clear(1, &r, CLEAR_ZBUFFER, 0, 1.0f, 0);
            d->SetRenderState(RS_ZENABLE, ZB_TRUE);
            d->SetRenderState(RS_ZFUNC, CMP_LESS);
            const float l = static_cast<float>(r.left), t = static_cast<float>(r.top);
            const float rr = static_cast<float>(r.right), b = static_cast<float>(r.bottom);
            // Depth runs from 0.2 on the left to 0.8 on the right, a slope of 0.6 / 32 = 0.01875 a
            // pixel. Both passes use the same vertices and so produce equal depths: without bias
            // LESS rejects the second pass and blue stays. A slope bias of -2 brings it about
            // 0.0375 nearer, and yellow wins.
            const auto slanted = [&](uint32_t colour) {
                const TVertex tl{l, t, 0.2f, 1, colour, 0, 0}, tr{rr, t, 0.8f, 1, colour, 0, 0};
                const TVertex bl{l, b, 0.2f, 1, colour, 0, 0}, br{rr, b, 0.8f, 1, colour, 0, 0};
                DrawT(d, {tl, tr, bl, tr, br, bl});
            };
            slanted(0xFF0000FFu);
            d->SetRenderState(RS_SLOPESCALEDEPTHBIAS, FloatBits(slope != 0 ? -2.0f : 0.0f));
            slanted(0xFFFFFF00u);
            d->SetRenderState(RS_SLOPESCALEDEPTHBIAS, 0);
            Add(r, slope != 0 ? Rgb(255, 255, 0) : Rgb(0, 0, 255),
                slope != 0 ? "SLOPESCALEDEPTHBIAS -2" : "no slope bias");
        }
        // Puts back the caller's surface, so that later drawing does not use one of the two test
        // surfaces. The stencil values drawn earlier live in the original.
        d->SetDepthStencilSurface(original);
    }

    // Rows 8-9: address modes on a 2 x 2 texture (red, green / blue, white)
    // drawn with u and v from -1 to 2; magnification with POINT and LINEAR;
    // mip filters; anisotropy 1 and 16 on a strongly squeezed quad.
    void Sampling() {
        IDevice* d = m_Device;
        const uint32_t checker[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
        ComPtr<ITexture> small = MakeTexture(d, 2, 2, [&](uint32_t x, uint32_t y) { return checker[y * 2 + x]; });
        const uint32_t modes[] = {TADDRESS_WRAP, TADDRESS_MIRROR, TADDRESS_CLAMP, TADDRESS_BORDER, TADDRESS_MIRRORONCE};
        const uint32_t border = 0xFFFF00FFu;
        for (uint32_t i = 0; i < 5; ++i) {
            const Rect r = StCell(3 * i, 8, 2);
            // StCell is one row high, so the 32 x 32 square is built by hand and also takes up row
            // 9.
            const Rect square{r.left, r.top, r.left + 32, r.top + 32};
            Defaults();
            d->SetTexture(0, small.Get());
            d->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
            d->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
            PointClamp(d);
            // Set after PointClamp, so that the mode under test is the last address mode set
            // before the draw.
            d->SetSamplerState(0, SAMP_ADDRESSU, modes[i]);
            d->SetSamplerState(0, SAMP_ADDRESSV, modes[i]);
            d->SetSamplerState(0, SAMP_BORDERCOLOR, border);
            DrawT(d, Rectangle(static_cast<float>(square.left), static_cast<float>(square.top),
                               static_cast<float>(square.right), static_cast<float>(square.bottom), 0xFFFFFFFF, 0.5f,
                               -1, -1, 2, 2));
            // Probe pixels whose coordinate lies well inside a texel.
            for (uint32_t py : {2u, 9u, 17u, 29u}) {
                for (uint32_t px : {1u, 6u, 14u, 22u, 30u}) {
                    // Maps the pixel centre to a texture coordinate, with 3 units spread over 32
                    // pixels. Pixel 6 gives -1 + 3 * 6.5 / 32, about -0.39. WRAP folds that to
                    // 0.61, the second texel. MIRROR and MIRRORONCE give 0.39 and CLAMP gives 0,
                    // all in the first texel, and BORDER shows the border colour.
                    const float u = -1.0f + 3.0f * (px + 0.5f) / 32.0f, v = -1.0f + 3.0f * (py + 0.5f) / 32.0f;
                    const auto fold = [&](float c, bool* outside) {
                        switch (modes[i]) {
                            case TADDRESS_WRAP: return c - std::floor(c);
                            case TADDRESS_MIRROR: {
                                // Reduces the coordinate to one period of length 2, then reflects
                                // the upper half: -0.39 becomes 1.61 and then 0.39.
                                const float m = c - 2.0f * std::floor(c / 2.0f);
                                return m <= 1.0f ? m : 2.0f - m;
                            }
                            // The upper limit is just below 1, so that doubling it gives 1.998 and
                            // selects texel 1, the last one.
                            case TADDRESS_CLAMP: return std::clamp(c, 0.0f, 0.999f);
                            case TADDRESS_MIRRORONCE: return std::clamp(std::fabs(c), 0.0f, 0.999f);
                            default:
                                *outside = *outside || c < 0.0f || c >= 1.0f;
                                return std::clamp(c, 0.0f, 0.999f);
                        }
                    };
                    bool outside = false;
                    const float fu = fold(u, &outside), fv = fold(v, &outside);
                    // MIRROR can return exactly 1, which would select texel 2 of a texture that
                    // has two. The limit keeps the index at 1.
                    const uint32_t tx = std::min(static_cast<uint32_t>(fu * 2.0f), 1u);
                    const uint32_t ty = std::min(static_cast<uint32_t>(fv * 2.0f), 1u);
                    const Rgba8 expected = ArgbToRgba(outside ? border : checker[ty * 2 + tx]);
                    AddAt(static_cast<uint32_t>(square.left) + px, static_cast<uint32_t>(square.top) + py, expected,
                          "address mode " + std::to_string(modes[i]) + " at (" + std::to_string(px) + ", " +
                              std::to_string(py) + ")");
                }
            }
        }
        // Magnification of a black | white texture over 32 pixels.
        ComPtr<ITexture> pair = MakeTexture(d, 2, 1, [](uint32_t x, uint32_t) { return x == 0 ? 0xFF000000u : 0xFFFFFFFFu; });
        for (uint32_t linear = 0; linear < 2; ++linear) {
            const Rect r = StCell(2 * linear, 10, 2);
            Defaults();
            d->SetTexture(0, pair.Get());
            d->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
            PointClamp(d);
            d->SetSamplerState(0, SAMP_MAGFILTER, linear != 0 ? TEXF_LINEAR : TEXF_POINT);
            // Without an inset the quad spans the full 32 pixels, which the coordinate computed
            // below takes for granted.
            StFill(d, r, 0xFFFFFFFFu, 0.5f, 0);
            for (uint32_t px : {4u, 12u, 20u, 28u}) {
                const float u = (px + 0.5f) / 32.0f;
                float value = u < 0.5f ? 0.0f : 1.0f;
                // The two texel centres lie at u 0.25 and 0.75, and the value rises linearly
                // between them: (u - 0.25) / 0.5, which is 2u - 0.5. Outside the centres, clamping
                // holds it at black or white. Pixel 12 has u about 0.39, so the value is 0.28 and
                // the grey is 72.
                if (linear != 0) value = std::clamp(u * 2.0f - 0.5f, 0.0f, 1.0f);
                const uint8_t g = static_cast<uint8_t>(std::lround(value * 255.0f));
                AddAt(static_cast<uint32_t>(r.left) + px, static_cast<uint32_t>(r.top) + 8, Rgb(g, g, g),
                      linear != 0 ? "LINEAR magnification" : "POINT magnification", 5);
            }
        }
        // Mip filters: an 8 x 8 texture whose levels are red, green, blue,
        // white, drawn 4 texels a pixel (level 2).
        static const uint32_t kLevels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
        ComPtr<ITexture> mipped;
        d->CreateTexture(8, 8, 4, 0, FMT_A8R8G8B8, POOL_MANAGED, mipped.ReleaseAndGetAddressOf());
        for (uint32_t level = 0; level < 4; ++level) {
            LockedRect locked{};
            mipped->LockRect(level, &locked, nullptr, 0);
            const uint32_t n = 8 >> level;
            for (uint32_t y = 0; y < n; ++y) {
                for (uint32_t x = 0; x < n; ++x) {
                    // Pitch is in bytes and may be larger than the row of n pixels, so rows are
                    // stepped by Pitch / 4 and not by n.
                    static_cast<uint32_t*>(locked.Bits)[y * (static_cast<uint32_t>(locked.Pitch) / 4) + x] = kLevels[level];
                }
            }
            mipped->UnlockRect(level);
        }
        const uint32_t mipFilters[] = {TEXF_NONE, TEXF_POINT};
        for (uint32_t i = 0; i < 2; ++i) {
            const Rect r = StCell(5 + i, 10);
            Defaults();
            d->SetTexture(0, mipped.Get());
            d->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
            PointClamp(d);
            d->SetSamplerState(0, SAMP_ADDRESSU, TADDRESS_WRAP);
            d->SetSamplerState(0, SAMP_ADDRESSV, TADDRESS_WRAP);
            d->SetSamplerState(0, SAMP_MIPFILTER, mipFilters[i]);
            // Coordinates 0 to 8 repeat the 8-texel texture eight times over 16 pixels: 64 texels
            // over 16 pixels is 4 a pixel, and log2 of 4 picks level 2, blue. With MIPFILTER NONE
            // level 0 is read, and the cell is red. WRAP is needed because the coordinates go past
            // 1.
            DrawT(d, Rectangle(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
                               static_cast<float>(r.bottom), 0xFFFFFFFF, 0.5f, 0, 0, 8, 8));
            Add(r, ArgbToRgba(i == 0 ? kLevels[0] : kLevels[2]), i == 0 ? "MIPFILTER NONE" : "MIPFILTER POINT");
        }
        // Anisotropy: a 64 x 64 texture with levels coloured by level over a
        // quad 64 pixels wide and 8 tall with v from 0 to 8 (64 texels per
        // pixel down, 1 across).  Isotropic filtering takes a small level;
        // anisotropic filtering at 16 a level at least 4 finer.
        static const uint32_t kAniso[7] = {0xFFFF0000u, 0xFFFF8000u, 0xFFFFFF00u, 0xFF00FF00u,
                                           0xFF00FFFFu, 0xFF0000FFu, 0xFFFF00FFu};
        ComPtr<ITexture> aniso;
        d->CreateTexture(64, 64, 7, 0, FMT_A8R8G8B8, POOL_MANAGED, aniso.ReleaseAndGetAddressOf());
        for (uint32_t level = 0; level < 7; ++level) {
            LockedRect locked{};
            aniso->LockRect(level, &locked, nullptr, 0);
            const uint32_t n = 64 >> level;
            for (uint32_t y = 0; y < n; ++y) {
                for (uint32_t x = 0; x < n; ++x) {
                    static_cast<uint32_t*>(locked.Bits)[y * (static_cast<uint32_t>(locked.Pitch) / 4) + x] = kAniso[level];
                }
            }
            aniso->UnlockRect(level);
        }
        for (uint32_t i = 0; i < 2; ++i) {
            // Built by hand because the quad is 64 pixels wide and only 8 tall. The two lie side
            // by side in row 10, at x 128 and x 192.
            const Rect r{128 + 64 * static_cast<int32_t>(i), 160, 128 + 64 * static_cast<int32_t>(i) + 64, 168};
            Defaults();
            d->SetTexture(0, aniso.Get());
            d->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
            d->SetSamplerState(0, SAMP_ADDRESSU, TADDRESS_WRAP);
            d->SetSamplerState(0, SAMP_ADDRESSV, TADDRESS_WRAP);
            d->SetSamplerState(0, SAMP_MAGFILTER, TEXF_LINEAR);
            d->SetSamplerState(0, SAMP_MINFILTER, i == 0 ? TEXF_LINEAR : TEXF_ANISOTROPIC);
            d->SetSamplerState(0, SAMP_MIPFILTER, TEXF_POINT);
            // Set for both quads, but it takes effect only with the ANISOTROPIC minification
            // filter of the second. The test's profile has to allow 16, or the level read would be
            // coarser.
            d->SetSamplerState(0, SAMP_MAXANISOTROPY, 16);
            DrawT(d, Rectangle(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
                               static_cast<float>(r.bottom), 0xFFFFFFFF, 0.5f, 0, 0, 1, 8));
            // The centre of each quad, kept apart from the ordinary probes because the anisotropic
            // result is judged as a range of colours and not as one colour.
            m_AnisoAt[i] = {static_cast<uint32_t>(r.left + 32), static_cast<uint32_t>(r.top + 4)};
        }
        // Check compares the isotropic quad with entry 1, the colour of level 6.
        for (const uint32_t level : {0u, 6u}) m_AnisoLevels[level == 0 ? 0 : 1] = ArgbToRgba(kAniso[level]);
        Defaults();
        m_Textures = {small, pair, mipped, aniso};
    }

    // Must run on an image read back after the sections have drawn. Sampling has to be among them,
    // since the anisotropy positions and colours are filled in there. Failures are reported
    // without stopping, so one wrong cell does not hide the others.
    void Check(const Image& image) {
        for (const Probe& p : m_Probes) {
            const Rgba8 at = image.At(p.x, p.y);
            EXPECT_TRUE(Near(at, p.expected, p.tolerance))
                << p.what << ": pixel (" << p.x << ", " << p.y << ") is " << Show(at) << ", expected " << Show(p.expected);
        }
        // Isotropic filtering of the squeezed quad reads level 6 (64 texels
        // a pixel); anisotropic filtering at 16 takes its samples along the
        // long axis and reads a level of at most 2 (red, orange or yellow:
        // full red, no blue).
        const Rgba8 iso = image.At(m_AnisoAt[0].first, m_AnisoAt[0].second);
        const Rgba8 an = image.At(m_AnisoAt[1].first, m_AnisoAt[1].second);
        EXPECT_TRUE(Near(iso, m_AnisoLevels[1], 8)) << "isotropic: " << Show(iso);
        // Levels 0 to 2 have red 255 and blue 0. Levels 3 to 5 have no red, and level 6 has full
        // red but also full blue, so both conditions are needed to rule out the coarse levels.
        EXPECT_TRUE(an.r >= 247 && an.b <= 8) << "MAXANISOTROPY 16: " << Show(an);
    }

    // Compares the recorded values with the stencil buffer itself. The surface passed in must be
    // the one that was bound while Stencil drew. A failed read ends this method only, and the
    // calling test goes on.
    void CheckStencil(Device* gl, ISurface* depth) {
        std::vector<uint8_t> stencil;
        ASSERT_EQ(gl->ReadStencil(depth, &stencil), S_OK);
        for (const auto& s : m_Stencil) {
            // The buffer is taken as one byte a pixel in rows of 256, which ties this index to the
            // width of the target created in the test.
            EXPECT_EQ(stencil[size_t{s.y} * 256 + s.x], s.value) << s.what;
        }
    }

private:
    struct StencilProbe {
        uint32_t x, y, value;
        std::string what;
    };
    IDevice* m_Device;
    std::vector<Probe> m_Probes;
    std::vector<StencilProbe> m_Stencil;
    // Entry 0 is the isotropic quad and entry 1 the anisotropic one.
    std::pair<uint32_t, uint32_t> m_AnisoAt[2];
    Rgba8 m_AnisoLevels[2]{};
    std::vector<ComPtr<ITexture>> m_Textures;
};

TEST(GoldenStates, EveryCellShowsWhatItsStateMustGive) {
    // An A8R8G8B8 back buffer, so destination alpha is stored; anisotropy
    // allowed up to 16.
    std::optional<Platform::Profile> profile = MakeProfile("golden");
    profile->SetNumber(ProfileKey::MaxAnisotropy, 16);
    DeviceParams params;
    params.kind = BackendKind::GL;
    params.present.BackBufferWidth = 256;
    params.present.BackBufferHeight = 256;
    params.present.BackBufferFormat = FMT_A8R8G8B8;
    // Its 8 stencil bits are what the wrapping and inverting stencil cells count on.
    params.present.AutoDepthStencilFormat = FMT_D24S8;
    // params keeps a pointer to the profile, so the profile has to be alive when the device is
    // created. Declared first, it also outlives the device.
    params.profile = &*profile;
    ComPtr<IDevice> device;
    ASSERT_EQ(CreateDevice(params, device.ReleaseAndGetAddressOf()), S_OK) << LastCreateError();
    Device* gl = Device::From(device.Get());
    ComPtr<ISurface> d16, d24, original;
    // Both extra surfaces have the size of the back buffer, so that cells keep the same pixel
    // rectangles when DepthBias binds them.
    ASSERT_EQ(device->CreateDepthStencilSurface(256, 256, FMT_D16, 0, 0, d16.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(device->CreateDepthStencilSurface(256, 256, FMT_D24X8, 0, 0, d24.ReleaseAndGetAddressOf()), S_OK);
    // Fetched before any section runs, because DepthBias changes the binding and needs this
    // surface to put back. CheckStencil reads the same one.
    device->GetDepthStencilSurface(original.ReleaseAndGetAddressOf());

    // The quad of the clip-plane cell has colours but no normals, and with lighting off its vertex
    // colours are used as they are.
    device->SetRenderState(RS_LIGHTING, 0);
    device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, 0xFF101010u, 1.0f, 0);
    device->BeginScene();
    StatesScene scene(device.Get());
    scene.Blending();
    scene.AlphaTest();
    scene.Depth();
    scene.Stencil();
    scene.MasksScissorClip();
    scene.DepthBias(d16.Get(), d24.Get(), original.Get());
    scene.Sampling();
    device->EndScene();
    const Image image = ReadBack(device.Get());
    scene.Check(image);
    scene.CheckStencil(gl, original.Get());
    Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "gfx_states", image);
}

// Unchanged states cost nothing at a draw; one changed state costs its group.
TEST(GLStateTracking, DrawsApplyOnlyTheGroupsThatChanged) {
    ComPtr<IDevice> device = MakeGLDevice(32, 32);
    ASSERT_TRUE(device);
    Device* gl = Device::From(device.Get());
    device->SetRenderState(RS_LIGHTING, 0);
    device->BeginScene();
    const std::vector<TVertex> quad = Rectangle(0, 0, 8, 8, 0xFFFFFFFF);
    // The first draw applies the states still pending from device creation. The counters are read
    // after it, so that the differences below cover the repeated draws alone.
    DrawT(device.Get(), quad);
    const uint64_t before = gl->GetStats().stateGroupApplications;
    const uint64_t uploads = gl->GetStats().uniformUploads;
    for (int i = 0; i < 10; ++i) DrawT(device.Get(), quad);
    // Only the vertex input is pointed again (each user-pointer draw copies
    // its vertices to a new place).
    EXPECT_EQ(gl->GetStats().stateGroupApplications - before, 10u);
    EXPECT_EQ(gl->GetStats().uniformUploads, uploads);
    device->SetRenderState(RS_ZFUNC, CMP_GREATER);
    // Changes are marked when a state is set and not compared with the GL value at the draw, so
    // returning to the old value still costs one application. Setting the state twice before a
    // draw does not cost two.
    device->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);  // back to what GL has: still one group
    DrawT(device.Get(), quad);
    // Ten from the loop, one for the vertex input of this draw, and one for the group that holds
    // ZFUNC.
    EXPECT_EQ(gl->GetStats().stateGroupApplications - before, 12u);
    device->SetRenderState(RS_TEXTUREFACTOR, 0xFF00FF00u);
    DrawT(device.Get(), quad);
    // The texture factor reaches the shader as a uniform, so changing it must cause an upload. The
    // test asks for an increase and leaves the exact number open.
    EXPECT_GT(gl->GetStats().uniformUploads, uploads);
    device->EndScene();
}

}  // namespace
}  // namespace Platform::Gfx::GL
