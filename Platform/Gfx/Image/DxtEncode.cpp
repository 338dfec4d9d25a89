/*
 * Compresses RGBA images to DXT1, DXT3 and DXT5 by searching for the end points whose decoded
 * palette lies closest to each block's texels. EncodeDxtLevel cuts the image into 4 x 4 blocks and
 * passes each to the encoder of its format, which describes the colour work as a DeColourTask for
 * DeEncodeColour and, for DXT3 and DXT5, writes alpha separately. DeEncodeColour proposes
 * end-point pairs, and DeConsider scores each through DeAssign, keeping the one with the least
 * squared error. The scores hold only while the palette code here matches the arithmetic in
 * Dxt.cpp, so the two must change together.
 */
#include "Platform/Gfx/Image/DxtEncode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Gfx/Types.h"

namespace Platform::Gfx {
namespace {

// ------------------------------------------------------------------ colours

struct DeColour {
    float r, g, b;
};

// Has to give the same values as DxtExpand565, or errors would be measured against colours the
// decoder never shows.
Rgba8 DeExpand565(uint16_t c) {
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return Rgba8{static_cast<uint8_t>((r << 3) | (r >> 2)), static_cast<uint8_t>((g << 2) | (g >> 4)),
                 static_cast<uint8_t>((b << 3) | (b >> 2)), 255};
}

// The decoder's weighted mean, rounded the same way.
uint8_t DeMix(uint32_t a, uint32_t wa, uint32_t b, uint32_t wb) {
    const uint32_t total = wa + wb;
    return static_cast<uint8_t>((a * wa + b * wb + total / 2) / total);
}

int DeRoundChannel(float value, int max) {
    // The clamp matters for the least-squares end points, which can land outside 0..255 and would
    // otherwise spill into the neighbouring bit field. 128 with max 31 scales to 15.56 and rounds
    // to 16.
    const float scaled = std::clamp(value, 0.0f, 255.0f) * static_cast<float>(max) / 255.0f;
    return static_cast<int>(scaled + 0.5f);
}

uint16_t DeQuantise(const DeColour& c) {
    // Red takes the top five bits, green the middle six, blue the low five: (255, 128, 0) becomes
    // 31, 32, 0, which is 0xFC00.
    return static_cast<uint16_t>((DeRoundChannel(c.r, 31) << 11) | (DeRoundChannel(c.g, 63) << 5) |
                                 DeRoundChannel(c.b, 31));
}

DeColour DeToFloat(Rgba8 c) { return DeColour{float(c.r), float(c.g), float(c.b)}; }

// Squared RGB distance with equal weights; alpha plays no part. It is at most 3 * 255 * 255 =
// 195075, so neither the int arithmetic nor a sum over 16 texels overflows.
uint32_t DeDistance(Rgba8 a, Rgba8 b) {
    const int dr = int(a.r) - int(b.r), dg = int(a.g) - int(b.g), db = int(a.b) - int(b.b);
    return static_cast<uint32_t>(dr * dr + dg * dg + db * db);
}

// Alpha is left out on purpose of the comparison: texels that differ only in alpha count as one
// colour, since this half of the block stores none.
bool DeSameColour(Rgba8 a, Rgba8 b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// The palette the decoder builds: four colours when c0 > c1 (or always,
// outside DXT1), else three and transparent black.
void DePalette(uint16_t c0, uint16_t c1, bool fourColour, Rgba8 palette[4]) {
    const Rgba8 a = DeExpand565(c0), b = DeExpand565(c1);
    palette[0] = a;
    palette[1] = b;
    if (fourColour) {
        palette[2] = Rgba8{DeMix(a.r, 2, b.r, 1), DeMix(a.g, 2, b.g, 1), DeMix(a.b, 2, b.b, 1), 255};
        palette[3] = Rgba8{DeMix(a.r, 1, b.r, 2), DeMix(a.g, 1, b.g, 2), DeMix(a.b, 1, b.b, 2), 255};
    } else {
        palette[2] = Rgba8{DeMix(a.r, 1, b.r, 1), DeMix(a.g, 1, b.g, 1), DeMix(a.b, 1, b.b, 1), 255};
        palette[3] = Rgba8{0, 0, 0, 0};
    }
}

// One way of storing a block's colours.
struct DeColourFit {
    uint16_t c0 = 0;
    uint16_t c1 = 0;
    uint8_t index[16] = {};
    // All ones marks a fit that was never scored, so any real fit beats it.
    uint64_t error = ~uint64_t{0};
};

// What a colour block must hold: which texels count (opaque ones) and
// whether DXT1's transparent entry is needed.
struct DeColourTask {
    // Borrowed, not copied: the texels must outlive the task.
    const Rgba8* texels;
    // Texels left out neither steer the search nor add to the error.
    bool used[16];
    bool transparent;   // some texel must decode transparent (DXT1 only)
    bool allowThree;    // the three-colour mode may be chosen (DXT1 only)
};

// Stores the pair in the given mode, each texel at its nearest entry.
DeColourFit DeAssign(const DeColourTask& task, uint16_t p, uint16_t q, bool fourColour) {
    DeColourFit fit;
    if (fourColour) {
        // The decoder reads the mode from the order of c0 and c1, so the pair is sorted to suit
        // the mode asked for. Callers may therefore pass p and q in any order, and the indices are
        // chosen after the sort so that they match it.
        fit.c0 = std::max(p, q);
        fit.c1 = std::min(p, q);
        // Equal end points in DXT1 would switch the decoder to three colours.
        if (fit.c0 == fit.c1 && task.allowThree) return fit;
    } else {
        fit.c0 = std::min(p, q);
        fit.c1 = std::max(p, q);
    }
    Rgba8 palette[4];
    DePalette(fit.c0, fit.c1, fourColour, palette);
    // Entry 3 of the three-colour mode is transparent, so it is kept away from texels that must
    // stay opaque, even black ones.
    const uint32_t entries = fourColour ? 4 : 3;
    fit.error = 0;
    for (int i = 0; i < 16; ++i) {
        if (!task.used[i]) {
            // Entry 3 decodes as transparent because DeConsider scores such tasks in the
            // three-colour mode only.
            fit.index[i] = task.transparent ? 3 : 0;
            continue;
        }
        uint32_t best = 0, bestDistance = ~0u;
        for (uint32_t e = 0; e < entries; ++e) {
            const uint32_t d = DeDistance(task.texels[i], palette[e]);
            // Strictly less, so the lowest entry wins a tie.
            if (d < bestDistance) {
                best = e;
                bestDistance = d;
            }
        }
        fit.index[i] = static_cast<uint8_t>(best);
        fit.error += bestDistance;
    }
    return fit;
}

void DeConsider(const DeColourTask& task, uint16_t p, uint16_t q, DeColourFit* best) {
    // Transparent texels need the three-colour mode; opaque blocks may take
    // either in DXT1, only four colours elsewhere.
    if (!task.transparent) {
        const DeColourFit four = DeAssign(task, p, q, true);
        // `best` changes only on a strict gain, so on a tie the earlier candidate stays, and four
        // colours win over three for the same pair.
        if (four.error < best->error) *best = four;
    }
    if (task.allowThree) {
        const DeColourFit three = DeAssign(task, p, q, false);
        if (three.error < best->error) *best = three;
    }
}

// When both end points rounded to one 5:6:5 colour: moves the end point `p`
// (that of `hi`) one step in the channel where the texels differ most, so
// the two differ.
void DeSeparate(const DeColour& lo, const DeColour& hi, uint16_t* p) {
    const float spread[3] = {std::fabs(hi.r - lo.r), std::fabs(hi.g - lo.g), std::fabs(hi.b - lo.b)};
    int channel = 0;
    for (int c = 1; c < 3; ++c) {
        if (spread[c] > spread[channel]) channel = c;
    }
    const int shift = channel == 0 ? 11 : (channel == 1 ? 5 : 0);
    const uint32_t max = channel == 1 ? 63 : 31;
    const uint32_t value = (*p >> shift) & max;
    const float hiValue = channel == 0 ? hi.r : (channel == 1 ? hi.g : hi.b);
    const float loValue = channel == 0 ? lo.r : (channel == 1 ? lo.g : lo.b);
    // Move the end point of the larger texel up, or that of the smaller down.
    const bool up = (hiValue >= loValue) ? value < max : value == 0;
    // At the limit of the range the step goes the other way: 31 becomes 30 and 0 becomes 1. The
    // value thus always changes, yet never leaves its bit field.
    const uint32_t moved = up ? value + 1 : value - 1;
    *p = static_cast<uint16_t>((*p & ~(max << shift)) | (moved << shift));
}

// The end points that best explain the texels with the fit's indices, in
// the least-squares sense.
bool DeRefine(const DeColourTask& task, const DeColourFit& fit, bool fourColour, DeColour* a, DeColour* b) {
    // The share of the first end point in each palette entry, the second having the rest: entry 2
    // of four is 2/3 of c0 and 1/3 of c1. The last three-colour weight is only a filler, since no
    // counted texel gets the transparent entry.
    static const float kFour[4] = {1.0f, 0.0f, 2.0f / 3.0f, 1.0f / 3.0f};
    static const float kThree[4] = {1.0f, 0.0f, 0.5f, 0.0f};
    // Sums for the 2 x 2 normal equations. Each texel should equal wa * a + wb * b; aa, bb and ab
    // gather the products of the weights, ax and bx the texels times their weights, and one
    // solution serves all three channels.
    float aa = 0, bb = 0, ab = 0;
    DeColour ax{0, 0, 0}, bx{0, 0, 0};
    for (int i = 0; i < 16; ++i) {
        if (!task.used[i]) continue;
        const float wa = fourColour ? kFour[fit.index[i]] : kThree[fit.index[i]];
        const float wb = 1.0f - wa;
        const DeColour x = DeToFloat(task.texels[i]);
        aa += wa * wa;
        bb += wb * wb;
        ab += wa * wb;
        ax = DeColour{ax.r + wa * x.r, ax.g + wa * x.g, ax.b + wa * x.b};
        bx = DeColour{bx.r + wb * x.r, bx.g + wb * x.g, bx.b + wb * x.b};
    }
    const float det = aa * bb - ab * ab;
    // Two unknown end points need texels at two different weights. When all share one entry the
    // determinant vanishes, and the caller ends its refinement. With one texel at entry 0 and one
    // at entry 1, aa = bb = 1 and ab = 0, so the solution is the two texels themselves.
    if (std::fabs(det) < 1e-6f) return false;
    const float inv = 1.0f / det;
    *a = DeColour{(bb * ax.r - ab * bx.r) * inv, (bb * ax.g - ab * bx.g) * inv, (bb * ax.b - ab * bx.b) * inv};
    *b = DeColour{(aa * bx.r - ab * ax.r) * inv, (aa * bx.g - ab * ax.g) * inv, (aa * bx.b - ab * ax.b) * inv};
    return true;
}

// Writes the colour half of a block (8 bytes).
void DeEncodeColour(const DeColourTask& task, uint8_t out[8]) {
    // Three cases follow: no texel counts, all counted texels have one colour, or there is a real
    // spread to fit. `first` is the reference texel for the last two.
    int first = -1;
    bool constant = true;
    for (int i = 0; i < 16; ++i) {
        if (!task.used[i]) continue;
        if (first < 0) {
            first = i;
        } else if (!DeSameColour(task.texels[i], task.texels[first])) {
            constant = false;
        }
    }
    DeColourFit best;
    if (first < 0) {
        // Nothing opaque: every texel transparent (three-colour mode, 0 <= 0).
        best = DeAssign(task, 0, 0, false);
    } else if (constant) {
        // Both end points take the same colour. In DXT1 the equal pair is turned down for four
        // colours and stored in the three-colour mode, where entry 0 still gives that colour; DXT3
        // and DXT5 accept it as it is.
        const uint16_t c = DeQuantise(DeToFloat(task.texels[first]));
        DeConsider(task, c, c, &best);
        if (best.error == ~uint64_t{0}) best = DeAssign(task, c, c, false);
    } else {
        // The block's main axis: power iteration on the covariance, from the
        // per-channel ranges.
        DeColour mean{0, 0, 0}, minC{255, 255, 255}, maxC{0, 0, 0};
        float n = 0;
        for (int i = 0; i < 16; ++i) {
            if (!task.used[i]) continue;
            const DeColour x = DeToFloat(task.texels[i]);
            mean = DeColour{mean.r + x.r, mean.g + x.g, mean.b + x.b};
            minC = DeColour{std::min(minC.r, x.r), std::min(minC.g, x.g), std::min(minC.b, x.b)};
            maxC = DeColour{std::max(maxC.r, x.r), std::max(maxC.g, x.g), std::max(maxC.b, x.b)};
            n += 1;
        }
        mean = DeColour{mean.r / n, mean.g / n, mean.b / n};
        float cov[6] = {0, 0, 0, 0, 0, 0};  // rr rg rb gg gb bb
        for (int i = 0; i < 16; ++i) {
            if (!task.used[i]) continue;
            const DeColour x = DeToFloat(task.texels[i]);
            const float r = x.r - mean.r, g = x.g - mean.g, b = x.b - mean.b;
            cov[0] += r * r;
            cov[1] += r * g;
            cov[2] += r * b;
            cov[3] += g * g;
            cov[4] += g * b;
            cov[5] += b * b;
        }
        // The ranges are never negative, so this start can be at right angles to the true axis;
        // the check inside the loop deals with that.
        DeColour axis{maxC.r - minC.r, maxC.g - minC.g, maxC.b - minC.b};
        for (int step = 0; step < 8; ++step) {
            const DeColour next{cov[0] * axis.r + cov[1] * axis.g + cov[2] * axis.b,
                                cov[1] * axis.r + cov[3] * axis.g + cov[4] * axis.b,
                                cov[2] * axis.r + cov[4] * axis.g + cov[5] * axis.b};
            const float length = std::sqrt(next.r * next.r + next.g * next.g + next.b * next.b);
            // Stops before a division by almost zero and keeps the last axis. With eight texels
            // (200, 100, 50) and eight (100, 200, 50) the ranges are (100, 100, 0), red and green
            // cancel in the product, and `next` is 0.
            if (length < 1e-6f) break;
            axis = DeColour{next.r / length, next.g / length, next.b / length};
        }
        // The texels at both ends of the axis.
        int lo = first, hi = first;
        float loDot = 1e30f, hiDot = -1e30f;
        for (int i = 0; i < 16; ++i) {
            if (!task.used[i]) continue;
            const DeColour x = DeToFloat(task.texels[i]);
            const float d = x.r * axis.r + x.g * axis.g + x.b * axis.b;
            if (d < loDot) {
                loDot = d;
                lo = i;
            }
            if (d > hiDot) {
                hiDot = d;
                hi = i;
            }
        }
        // Happens when all texels project to the same value, as in the example above, where both
        // colours give 30000. Some texel of another colour exists, because the block is not
        // constant, and becomes the other end.
        if (lo == hi) {
            for (int i = 0; i < 16; ++i) {
                if (task.used[i] && !DeSameColour(task.texels[i], task.texels[lo])) hi = i;
            }
        }
        const DeColour loC = DeToFloat(task.texels[lo]), hiC = DeToFloat(task.texels[hi]);
        // Candidates: the end texels; the corners of the bounding box along
        // the axis; then least-squares refinements of the best so far.
        DeColour boxLo = minC, boxHi = maxC;
        // Where the axis falls in a channel, the high corner must take that channel's minimum. If
        // red rises while blue falls, the pair is (max red, min blue) and (min red, max blue).
        if (axis.r < 0) std::swap(boxLo.r, boxHi.r);
        if (axis.g < 0) std::swap(boxLo.g, boxHi.g);
        if (axis.b < 0) std::swap(boxLo.b, boxHi.b);
        const DeColour pairs[2][2] = {{hiC, loC}, {boxHi, boxLo}};
        for (const auto& pair : pairs) {
            uint16_t p = DeQuantise(pair[0]), q = DeQuantise(pair[1]);
            // Close colours can round to one value: red 100 and 101 both become 12 of 31. The
            // upper end then moves to 13, which gives the palette distinct entries to choose from.
            if (p == q) DeSeparate(pair[1], pair[0], &p);
            DeConsider(task, p, q, &best);
        }
        for (int round = 0; round < 2 && best.error > 0; ++round) {
            // The same test the decoder makes, needed because the weights in DeRefine depend on
            // the mode that the stored pair selects.
            const bool fourColour = best.c0 > best.c1 || !task.allowThree;
            DeColour a, b;
            if (!DeRefine(task, best, fourColour, &a, &b)) break;
            uint16_t p = DeQuantise(a), q = DeQuantise(b);
            if (p == q) DeSeparate(b, a, &p);
            const DeColourFit before = best;
            DeConsider(task, p, q, &best);
            // Without a gain the indices are unchanged, so another round would solve the same
            // equations again.
            if (best.error >= before.error) break;
        }
        // Then single 5:6:5 steps of either end point while they help.
        for (int round = 0; round < 4 && best.error > 0; ++round) {
            const DeColourFit before = best;
            // All steps of a round start from these saved end points, while `best` may change
            // during the round. Up to 12 neighbours are tried, two ends by three channels by two
            // directions, and the best one is the start of the next round.
            const uint16_t ends[2] = {before.c0, before.c1};
            for (int end = 0; end < 2; ++end) {
                for (int channel = 0; channel < 3; ++channel) {
                    const int shift = channel == 0 ? 11 : (channel == 1 ? 5 : 0);
                    const int max = channel == 1 ? 63 : 31;
                    const int value = (ends[end] >> shift) & max;
                    for (int step : {-1, 1}) {
                        // Keeps the channel inside its bits; a step beyond would carry into the
                        // neighbouring one.
                        if (value + step < 0 || value + step > max) continue;
                        const uint16_t moved = static_cast<uint16_t>((ends[end] & ~(max << shift)) |
                                                                     ((value + step) << shift));
                        const uint16_t other = ends[1 - end];
                        // Equal end points are skipped, so the pair that leaves this search still
                        // differs.
                        if (moved != other) DeConsider(task, moved, other, &best);
                    }
                }
            }
            if (best.error >= before.error) break;
        }
        // Texels that differ never decode to one colour: when the fit gave
        // them one entry, the texel that loses least moves to another entry
        // of a different colour (the end points differ, so there is one).
        bool oneEntry = true;
        for (int i = 0; i < 16; ++i) {
            if (task.used[i] && best.index[i] != best.index[first]) oneEntry = false;
        }
        if (oneEntry) {
            const bool fourColour = best.c0 > best.c1 || !task.allowThree;
            Rgba8 palette[4];
            DePalette(best.c0, best.c1, fourColour, palette);
            const Rgba8 common = palette[best.index[first]];
            int moveTexel = -1;
            uint8_t moveEntry = 0;
            int64_t moveCost = 0;
            for (int i = 0; i < 16; ++i) {
                if (!task.used[i]) continue;
                // The transparent entry stays out of reach in the three-colour mode, so the moved
                // texel remains opaque.
                for (uint8_t e = 0; e < (fourColour ? 4 : 3); ++e) {
                    // Different entries can hold the same colour when the end points are close,
                    // and moving there would separate nothing.
                    if (DeSameColour(palette[e], common)) continue;
                    const int64_t cost = int64_t{DeDistance(task.texels[i], palette[e])} -
                                         int64_t{DeDistance(task.texels[i], common)};
                    if (moveTexel < 0 || cost < moveCost) {
                        moveTexel = i;
                        moveEntry = e;
                        moveCost = cost;
                    }
                }
            }
            if (moveTexel >= 0) best.index[moveTexel] = moveEntry;
        }
    }
    // Both end points go low byte first, then the indices with texel 0 in the lowest two bits, so
    // each of the last four bytes is one row.
    out[0] = static_cast<uint8_t>(best.c0);
    out[1] = static_cast<uint8_t>(best.c0 >> 8);
    out[2] = static_cast<uint8_t>(best.c1);
    out[3] = static_cast<uint8_t>(best.c1 >> 8);
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) bits |= uint32_t{best.index[i]} << (2 * i);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(bits >> (8 * i));
}

// ------------------------------------------------------------------ alpha

// The eight alpha values the decoder builds from two end points.
void DeAlphaPalette(uint32_t a0, uint32_t a1, uint8_t alpha[8]) {
    alpha[0] = static_cast<uint8_t>(a0);
    alpha[1] = static_cast<uint8_t>(a1);
    if (a0 > a1) {
        for (uint32_t i = 1; i <= 6; ++i) alpha[1 + i] = DeMix(a0, 7 - i, a1, i);
    } else {
        for (uint32_t i = 1; i <= 4; ++i) alpha[1 + i] = DeMix(a0, 5 - i, a1, i);
        alpha[6] = 0;
        alpha[7] = 255;
    }
}

struct DeAlphaFit {
    uint8_t a0 = 0, a1 = 0;
    uint8_t index[16] = {};
    uint32_t error = ~0u;
};

// The order of a0 and a1 is kept as given, because it selects the mode: a0 > a1 gives eight
// interpolated values, otherwise six with fixed 0 and 255. The error, at most 16 * 255 * 255, fits
// 32 bits.
DeAlphaFit DeAlphaAssign(const Rgba8 texels[16], uint8_t a0, uint8_t a1) {
    DeAlphaFit fit;
    fit.a0 = a0;
    fit.a1 = a1;
    fit.error = 0;
    uint8_t alpha[8];
    DeAlphaPalette(a0, a1, alpha);
    for (int i = 0; i < 16; ++i) {
        uint32_t best = 0, bestDistance = ~0u;
        for (uint32_t e = 0; e < 8; ++e) {
            const int d = int(texels[i].a) - int(alpha[e]);
            const uint32_t squared = static_cast<uint32_t>(d * d);
            if (squared < bestDistance) {
                best = e;
                bestDistance = squared;
            }
        }
        fit.index[i] = static_cast<uint8_t>(best);
        fit.error += bestDistance;
    }
    return fit;
}

void DeEncodeAlpha(const Rgba8 texels[16], uint8_t out[8]) {
    // The inner range leaves out 0 and 255, which the six-value mode supplies for free. It stays
    // inverted when no other alpha occurs, and the test further down then skips that mode.
    uint8_t lo = 255, hi = 0, innerLo = 255, innerHi = 0;
    bool extremes = false;
    for (int i = 0; i < 16; ++i) {
        const uint8_t a = texels[i].a;
        lo = std::min(lo, a);
        hi = std::max(hi, a);
        if (a == 0 || a == 255) {
            extremes = true;
        } else {
            innerLo = std::min(innerLo, a);
            innerHi = std::max(innerHi, a);
        }
    }
    // Equal end points: the six-value mode with every texel at entry 0.
    DeAlphaFit best = DeAlphaAssign(texels, hi, lo);
    // Worth trying only if 0 or 255 occurs beside other values. For alphas 0, 100, 200 and 255 the
    // eight values from 255 to 0 store 100 as 109 and 200 as 182, while end points 100 and 200 hit
    // all four exactly.
    if (hi > lo && extremes && innerLo <= innerHi) {
        // Six values between the inner texels, with 0 and 255 exact.
        const DeAlphaFit six = DeAlphaAssign(texels, innerLo, innerHi);
        if (six.error < best.error) best = six;
    }
    out[0] = best.a0;
    out[1] = best.a1;
    uint64_t bits = 0;
    // Three bits a texel make 48 bits, gathered in one integer because codes cross byte borders.
    for (int i = 0; i < 16; ++i) bits |= uint64_t{best.index[i]} << (3 * i);
    for (int i = 0; i < 6; ++i) out[2 + i] = static_cast<uint8_t>(bits >> (8 * i));
}

// For DXT3 and DXT5 every texel counts, even one with alpha 0, as their alpha is stored apart.
// Three colours are ruled out because the decoder always builds four for these formats.
DeColourTask DeOpaqueTask(const Rgba8 texels[16]) {
    DeColourTask task{};
    task.texels = texels;
    for (bool& used : task.used) used = true;
    task.transparent = false;
    task.allowThree = false;
    return task;
}

}  // namespace

void EncodeDxt1Block(const Rgba8 texels[16], uint8_t out[8]) {
    DeColourTask task{};
    task.texels = texels;
    task.transparent = false;
    task.allowThree = true;
    for (int i = 0; i < 16; ++i) {
        // DXT1 has only opaque or transparent, split at the middle: 127 turns transparent and
        // loses its colour, 128 turns fully opaque. One transparent texel forces the whole block
        // into the three-colour mode.
        task.used[i] = texels[i].a >= 128;
        if (!task.used[i]) task.transparent = true;
    }
    DeEncodeColour(task, out);
}

void EncodeDxt3Block(const Rgba8 texels[16], uint8_t out[16]) {
    for (int i = 0; i < 8; ++i) {
        // Rounds to the nearest of 16 steps, which the decoder multiplies by 17: 128 gives 2047 /
        // 255 = 8 and reads back as 136. The even texel takes the low half of the byte.
        const uint32_t low = (uint32_t{texels[2 * i].a} * 15 + 127) / 255;
        const uint32_t high = (uint32_t{texels[2 * i + 1].a} * 15 + 127) / 255;
        out[i] = static_cast<uint8_t>(low | (high << 4));
    }
    DeEncodeColour(DeOpaqueTask(texels), out + 8);
}

void EncodeDxt5Block(const Rgba8 texels[16], uint8_t out[16]) {
    DeEncodeAlpha(texels, out);
    DeEncodeColour(DeOpaqueTask(texels), out + 8);
}

bool EncodeDxtLevel(uint32_t format, const uint8_t* rgba, uint32_t width, uint32_t height, std::vector<uint8_t>* out) {
    void (*encode)(const Rgba8*, uint8_t*) = nullptr;
    uint32_t blockBytes = 16;
    switch (format) {
        case FMT_DXT1:
            encode = &EncodeDxt1Block;
            blockBytes = 8;
            break;
        case FMT_DXT3: encode = &EncodeDxt3Block; break;
        case FMT_DXT5: encode = &EncodeDxt5Block; break;
        default: return false;
    }
    // Checked before `out` is touched; an extent of 0 would also make the clamps below wrap
    // around.
    if (out == nullptr || rgba == nullptr || width == 0 || height == 0) return false;
    const uint32_t blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    out->assign(size_t{blocksWide} * blocksHigh * blockBytes, 0);
    Rgba8 texels[16];
    for (uint32_t by = 0; by < blocksHigh; ++by) {
        for (uint32_t bx = 0; bx < blocksWide; ++bx) {
            for (uint32_t y = 0; y < 4; ++y) {
                // Texels past the edge repeat the last row or column, so padding adds no new
                // colours to the fit. In an image 5 wide the second block takes column 4 four
                // times. The decoder drops the padding again.
                const uint32_t py = std::min(by * 4 + y, height - 1);
                for (uint32_t x = 0; x < 4; ++x) {
                    const uint32_t px = std::min(bx * 4 + x, width - 1);
                    std::memcpy(&texels[y * 4 + x], rgba + (size_t{py} * width + px) * 4, 4);
                }
            }
            encode(texels, out->data() + (size_t{by} * blocksWide + bx) * blockBytes);
        }
    }
    return true;
}

}  // namespace Platform::Gfx
