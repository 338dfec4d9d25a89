// The three builders of shore-wave meshes.  Each appends its vertices and
// triangles to the mesh of one (shore-wave ID, level); a line's first
// vertex is the mesh's vertex count before the call.  Counts and lengths
// from the shore-wave record are held to what makes sense (no negative
// skipping, no random part of 0, waves of at least two points), and no
// builder lets a mesh grow beyond kShoreWaveMeshVertexLimit.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "EDisplay/Props/WaterDisplayProps.h"
#include "EDisplay/Services/Water/ShoreWaveGeometry.h"
#include "EDisplay/Services/Water/WaterGrids.h"

namespace ED {

namespace Gfx = Platform::Gfx;

namespace {

Gfx::Vec3 SwsUnit2D(float x, float y) {
    const float length = std::sqrt(x * x + y * y);
    // A zero vector comes back as zero instead of being divided by 0; SwsFlowValue then sees a dot
    // product of 0 and returns the negated length.
    return length > 0.0f ? Gfx::Vec3{x / length, y / length, 0.0f} : Gfx::Vec3{0.0f, 0.0f, 0.0f};
}

Gfx::Vec3 SwsUnit(const Gfx::Vec3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? Gfx::Vec3{v.x / length, v.y / length, v.z / length} : Gfx::Vec3{0.0f, 0.0f, 0.0f};
}

void SwsSetPosition(SShoreWaveVertex& vertex, const Gfx::Vec3& p) {
    vertex.Position[0] = p.x, vertex.Position[1] = p.y, vertex.Position[2] = p.z;
}
Gfx::Vec3 SwsPosition(const SShoreWaveVertex& vertex) {
    return {vertex.Position[0], vertex.Position[1], vertex.Position[2]};
}

// A draw of the 15-bit generator modulo `n`; 0 when n is not positive (no
// random part).
int64_t SwsRandomBelow(Platform::Rand15* random, int64_t n) {
    if (random == nullptr) return 0;
    // The number is drawn before n is looked at, so a record with no random part still uses up one
    // number per call; only a missing generator draws nothing.
    const int64_t value = random->Next();
    return n > 0 ? value % n : 0;
}

// How many vertices the mesh can still take.
size_t SwsRoom(const SShoreWaveMesh& mesh) {
    // The comparison comes first because the subtraction is unsigned: on an overfull mesh it would
    // wrap round to a huge room.
    return mesh.Vertices.size() < kShoreWaveMeshVertexLimit ? kShoreWaveMeshVertexLimit - mesh.Vertices.size() : 0;
}

// The flow's 2D length, negated when it points along (or across) the
// direction.
float SwsFlowValue(float fx, float fy, const Gfx::Vec3& direction) {
    const float length = std::sqrt(fx * fx + fy * fy);
    // Flow (3, 4) has length 5: for direction (1, 0) the dot product is 3 and the result -5, for
    // (-1, 0) it is -3 and the result 5.
    return fx * direction.x + fy * direction.y >= 0.0f ? -length : length;
}

// The cast to 16 bits loses nothing as long as the builders respect SwsRoom: a full mesh of 16384
// vertices has 16383 as its highest index.
void SwsAddIndex(SShoreWaveMesh& mesh, size_t index) { mesh.Indices.Indices.push_back(static_cast<uint16_t>(index)); }

}  // namespace

// Puts an inner vertex on each coast point and an outer one MeshScale away across the line,
// smooths the outer edge, then drops the pairs outside the region. All of this happens in a local
// vector; the mesh is changed only by the last two loops.
void BuildCoastStrip(const SResampledLine& line, const CShoreWave& record, SShoreWaveMesh& mesh,
                     const SShoreWaveBuildContext& context) {
    // Each point costs two vertices, so a line too long for the remaining room is cut at its end:
    // with 100 vertices left, only the first 50 points are used.
    const size_t pairs = std::min(line.Points.size(), SwsRoom(mesh) / 2);
    if (pairs < 2) return;
    std::vector<SShoreWaveVertex> v(2 * pairs);
    for (size_t k = 0; k < pairs; ++k) {
        const Gfx::Vec3& c = line.Points[k];
        const Gfx::Vec3& n = line.Directions[k];
        // Both vertices of a pair share u, so the texture runs along the coast by path length and
        // from v = 0 to 1 across it. With F1 = 1, a length of 300 and a TexScale of 200 give u =
        // 1.5.
        const float u = line.F1 * line.Lengths[k] / record.TexScale;
        const float u2 = line.F2 * line.Lengths[k] / record.TexScale2;
        SShoreWaveVertex& inner = v[2 * k];
        SShoreWaveVertex& outer = v[2 * k + 1];
        SwsSetPosition(inner, c);
        SwsSetPosition(outer, c + n * record.MeshScale);
        inner.UV0[0] = outer.UV0[0] = u;
        inner.UV0[1] = 0.0f;
        outer.UV0[1] = 1.0f;
        inner.UV1[0] = outer.UV1[0] = u2;
    }
    const auto inner = [&v](size_t j) -> SShoreWaveVertex& { return v[2 * j]; };
    const auto outer = [&v](size_t j) -> SShoreWaveVertex& { return v[2 * j + 1]; };

    // Smooth the outer edge where it folds: runs of pairs whose outer
    // edge turns the wrong way get the mean of their outer vertices.
    for (int pass = 0; pass < 10; ++pass) {
        bool opened = false, open = false;
        size_t start = 0;
        for (size_t j = 0; j + 1 < pairs; ++j) {
            const Gfx::Vec3 a = SwsUnit(SwsPosition(outer(j)) - SwsPosition(inner(j)));
            const Gfx::Vec3 b = SwsUnit(SwsPosition(outer(j + 1)) - SwsPosition(inner(j)));
            // The sine of the turn, seen from above, from this outer vertex to the next one as
            // viewed from the inner vertex. For a = (0, 1) and b = (0.6, 0.8) it is -0.6, a strip
            // that advances properly; values above -0.1 mean the outer edge stalls or runs back.
            const float t = a.x * b.y - a.y * b.x;
            if (!open && t > -0.1f) {
                open = opened = true;
                start = j;
            } else if (open && t <= -0.1f) {
                open = false;
                float mean[3] = {0, 0, 0}, uv[2] = {0, 0}, u2 = 0.0f;
                // The pair that closes the run belongs to it: a run opened at 3 and closed at 5
                // averages the three pairs 3, 4 and 5.
                const float count = static_cast<float>(j - start + 1);
                for (size_t i = start; i <= j; ++i) {
                    for (int c = 0; c < 3; ++c) mean[c] += outer(i).Position[c] / count;
                    for (int c = 0; c < 2; ++c) uv[c] += outer(i).UV0[c] / count;
                    u2 += outer(i).UV1[0] / count;
                }
                // The outer vertices of the run collapse into one point, texture coordinates
                // included, so its triangles become a fan round that point instead of crossing
                // each other. The inner vertices stay on the coast.
                for (size_t i = start; i <= j; ++i) {
                    for (int c = 0; c < 3; ++c) outer(i).Position[c] = mean[c];
                    for (int c = 0; c < 2; ++c) outer(i).UV0[c] = uv[c];
                    outer(i).UV1[0] = u2;
                }
            }
        }
        // A collapsed run gives t = 0 in the next pass, as both directions lead to the same point,
        // so it opens again and can take in more pairs. The early exit is for a line where no pair
        // opened a run.
        if (!opened) break;
    }

    // What lies outside the region goes, but for a pair just beyond it next
    // to one inside (the strip reaches the region's edge).
    const SRegionRect& rect = context.Rect;
    // Only the inner vertex, the one on the coast, decides; the outer one may reach over the
    // border.
    const auto in = [&](size_t j) { return rect.Inside(inner(j).Position[0], inner(j).Position[1]); };
    std::vector<uint8_t> keep(pairs, 0);
    for (size_t j = 0; j < pairs; ++j) {
        const float x = inner(j).Position[0], y = inner(j).Position[1];
        // Pairs on the low side are dropped even next to one inside, which settles who draws a
        // segment across a border. With X1 = 3200 and points at x = 3180 and 3210, this region
        // keeps both; a neighbour whose X0 is 3200 keeps 3210 but drops 3180, so it does not draw
        // the segment again.
        keep[j] = in(j) || (rect.Beyond(x, y) && ((j + 1 < pairs && in(j + 1)) || (j > 0 && in(j - 1))));
    }

    // The flow under each pair.
    for (size_t j = 0; j < pairs; ++j) {
        if (keep[j] == 0) continue;
        if (j + 1 < pairs) {
            float value = 0.0f;
            if (keep[j + 1] == 0) {
                // With the next pair gone there is no segment to measure, so the value of the pair
                // before is reused. If that one was dropped too, its value is still the initial 0.
                value = j > 0 ? inner(j - 1).UV1[1] : 0.0f;
            } else {
                float fx = 0.0f, fy = 0.0f;
                if (context.Grids != nullptr) {
                    // The flow is read halfway between the coast and the outer edge, then signed
                    // against the direction to the next coast point.
                    context.Grids->FlowAtPosition((inner(j).Position[0] + outer(j).Position[0]) / 2.0f,
                                                  (inner(j).Position[1] + outer(j).Position[1]) / 2.0f, fx, fy);
                }
                const Gfx::Vec3 along = SwsUnit2D(inner(j + 1).Position[0] - inner(j).Position[0],
                                                  inner(j + 1).Position[1] - inner(j).Position[1]);
                value = SwsFlowValue(fx, fy, along);
            }
            inner(j).UV1[1] = outer(j).UV1[1] = value;
        } else if (j > 0) {
            for (int c = 0; c < 2; ++c) inner(j).UV1[c] = outer(j).UV1[c] = inner(j - 1).UV1[c];
        }
    }

    // The pairs that stay, two triangles between each two that follow.
    std::vector<size_t> index(pairs, 0);
    for (size_t j = 0; j < pairs; ++j) {
        if (keep[j] == 0) continue;
        // Indices count from the start of the mesh, which may already hold other lines. A dropped
        // pair keeps 0 here, which the next loop does not read because it tests keep first.
        index[j] = mesh.Vertices.size();
        mesh.Vertices.push_back(inner(j));
        mesh.Vertices.push_back(outer(j));
    }
    for (size_t j = 0; j + 1 < pairs; ++j) {
        if (keep[j] == 0 || keep[j + 1] == 0) continue;
        const size_t i0 = index[j], o0 = index[j] + 1, i1 = index[j + 1], o1 = index[j + 1] + 1;
        // Both triangles wind the same way. Pairs stored at 10 and 12 give 11, 10, 12 and 13, 11,
        // 12.
        for (size_t i : {o0, i0, i1, o1, o0, i1}) SwsAddIndex(mesh, i);
    }
}

// Slides along the line and spans quads from point j to point j + 3, each with a random depth,
// offset and shift. The quads are collected first; a second loop then adds the flow values and
// copies as many as the mesh can take.
void BuildWaveQuads(const SResampledLine& line, const CShoreWave& record, SShoreWaveMesh& mesh,
                    const SShoreWaveBuildContext& context) {
    const size_t count = line.Points.size();
    if (count < 4) return;
    Platform::Rand15* random = context.Random;
    const int64_t ignore = std::max<int64_t>(record.IgnoreCount, 0);
    const float scale = record.MeshScale;
    // A line makes no more quads than a mesh can hold, kept or not.
    size_t budget = kShoreWaveMeshVertexLimit / 4;
    std::vector<SShoreWaveVertex> quads;
    for (size_t j = 0; j + 3 < count && budget > 0; ++j) {
        // An IgnoreCount of 4 leaves out about one position in four, 1 leaves out every position,
        // and 0 or less skips none and draws no number.
        if (ignore != 0 && SwsRandomBelow(random, ignore) == 0) continue;
        // A NumberOfRects of 2 gives 2 or 3 quads at this position; a negative sum is held to 0.
        const int64_t n = std::max<int64_t>(static_cast<int64_t>(record.NumberOfRects) + SwsRandomBelow(random, 2), 0);
        const Gfx::Vec3& p0 = line.Points[j];
        const Gfx::Vec3& p3 = line.Points[j + 3];
        const Gfx::Vec3& n0 = line.Directions[j];
        const Gfx::Vec3& n3 = line.Directions[j + 3];
        const float along = (line.Lengths[j + 3] - line.Lengths[j]) / record.TexScale;
        for (int64_t q = 0; q < n && budget > 0; ++q, --budget) {
            // The depth factor w varies more towards the end of each group of eight positions: at
            // j % 8 = 0 depthA is 0 and w is 0.5, at 7 the product reaches 7 * 19 = 133 and w
            // 1.83.
            const int64_t depthA = SwsRandomBelow(random, static_cast<int64_t>(j % 8) + 1);
            const int64_t depthB = SwsRandomBelow(random, 20);
            const float w = static_cast<float>(depthA * depthB) * 0.01f + 0.5f;
            // With a RectYOffsetScale of 50, a draw of 40 gives h = 0.4 * 50 * 0.01 = 0.2, so the
            // quad moves across the coast by a fifth of MeshScale.
            const float h = record.RectYOffsetScale != 0.0f
                                ? static_cast<float>(SwsRandomBelow(random, 100)) * 0.01f * record.RectYOffsetScale * 0.01f
                                : 0.0f;
            const float t = static_cast<float>(SwsRandomBelow(random, 10)) * 0.01f;
            const float o = static_cast<float>(SwsRandomBelow(random, 100)) * 0.01f;
            const Gfx::Vec3 d = p3 - p0;
            const float f = w * scale;
            // Both ends shift back by the same part of the chord, at most 9 percent, so quads from
            // the same points do not all start at one place.
            const Gfx::Vec3 a = p0 + n0 * (scale * h) - d * t;
            const Gfx::Vec3 c = p3 + n3 * (scale * h) - d * t;
            // What lies below the region, or wholly beyond it, goes.
            if (context.Rect.Below(a.x, a.y) || context.Rect.Below(c.x, c.y) ||
                (context.Rect.Beyond(a.x, a.y) && context.Rect.Beyond(c.x, c.y)))
                continue;
            SShoreWaveVertex corners[4];
            // The order is near and far at the start, then near and far at the end; the corner
            // numbers k / 2 and k % 2 and the index pattern below depend on it.
            const Gfx::Vec3 positions[4] = {a, a + n0 * f, c, c + n3 * f};
            const float u[4] = {0.0f, 0.0f, along, along}, v[4] = {0.0f, f / record.TexScale, 0.0f, f / record.TexScale};
            for (int k = 0; k < 4; ++k) {
                SwsSetPosition(corners[k], positions[k]);
                corners[k].Corner[0] = static_cast<float>(k / 2);
                corners[k].Corner[1] = static_cast<float>(k % 2);
                corners[k].UV0[0] = u[k];
                corners[k].UV0[1] = v[k];
                corners[k].UV1[0] = o;
                quads.push_back(corners[k]);
            }
        }
    }
    // The flow under each quad (at its second vertex, else its fourth,
    // else the quad before's).
    float fx = 0.0f, fy = 0.0f;
    // Only whole quads are counted, and those that do not fit are left off the end of the line.
    const size_t room = SwsRoom(mesh) / 4;
    for (size_t q = 0; q < quads.size() / 4 && q < room; ++q) {
        SShoreWaveVertex* quad = &quads[4 * q];
        const Gfx::Vec3 direction = [&] {
            const Gfx::Vec3 d = SwsPosition(quad[2]) - SwsPosition(quad[0]);
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            // A degenerate quad keeps its tiny vector undivided, which does no harm because
            // SwsFlowValue uses only the sign of the dot product.
            return length > 1e-6f ? d * (1.0f / length) : d;
        }();
        if (context.Grids != nullptr) {
            float x = 0.0f, y = 0.0f;
            context.Grids->FlowAtPosition(quad[1].Position[0], quad[1].Position[1], x, y);
            if (x == 0.0f && y == 0.0f) context.Grids->FlowAtPosition(quad[3].Position[0], quad[3].Position[1], x, y);
            // fx and fy live outside the loop so that a quad over still water inherits the last
            // flow found on this line; they are 0 until one is found.
            if (x != 0.0f || y != 0.0f) fx = x, fy = y;
        }
        const float value = SwsFlowValue(fx, fy, direction);
        const size_t v = mesh.Vertices.size();
        for (int k = 0; k < 4; ++k) {
            quad[k].UV1[1] = value;
            mesh.Vertices.push_back(quad[k]);
        }
        for (size_t i : {v + 1, v, v + 2, v + 3, v + 1, v + 2}) SwsAddIndex(mesh, i);
    }
}

// Works in two stages: the first loop places waves along the line, testing length, room, free
// phase and sharp bends, and stores them in `strips`; the second drops those outside the region
// and copies the rest. Waves may overlap along the line, which is why each reserves an animation
// phase over its points.
void BuildWaveStrips(const SResampledLine& line, const CShoreWave& record, SShoreWaveMesh& mesh,
                     const SShoreWaveBuildContext& context) {
    const int64_t count = static_cast<int64_t>(line.Points.size());
    if (count < 2) return;
    Platform::Rand15* random = context.Random;
    std::vector<PhaseList> ownPhases;
    std::vector<PhaseList>& phases = context.Phases != nullptr ? *context.Phases : ownPhases;
    // There is one list per point, emptied for each line, so phases taken by an earlier line do
    // not block this one.
    phases.assign(static_cast<size_t>(count), PhaseList{});
    const int64_t minimum = record.WaveMinLength;
    const int64_t additional = std::max<int64_t>(record.WaveRandomAdditionalLength, 0);
    const int64_t maxLength = minimum + additional;
    const int64_t ignore = std::max<int64_t>(record.IgnoreCount, 0);
    const int64_t randomIgnore = std::max<int64_t>(record.WaveRandomIgnoreCount, 0);

    struct SWave {
        size_t First;  // its first vertex in `strips`
        int64_t Length;
    };
    std::vector<SWave> waves;
    std::vector<SShoreWaveVertex> strips;
    size_t room = SwsRoom(mesh);
    std::vector<Gfx::Vec3> smoothed;
    std::vector<float> lengths;
    for (int64_t start = 0; start < count;) {
        // The random part stays below its bound: a minimum of 4 and an additional length of 3 give
        // 4, 5 or 6 points, so maxLength itself is reached only when the additional length is 0.
        const int64_t length = minimum + SwsRandomBelow(random, additional);
        const int64_t end = start + length;
        // The length test must come first: the casts to unsigned types after it would turn a
        // negative length into a huge one. The wave must also end before the last point of the
        // line.
        if (length >= 2 && end < count && static_cast<size_t>(2 * length) <= room &&
            TestFreePhase(phases, static_cast<uint32_t>(start), static_cast<uint32_t>(length))) {
            // With a WaveRandomScaleFactor of 0.4, a draw of 50 gives 0.6 + 0.5 * 0.4 = 0.8 of the
            // full depth.
            const float s = (1.0f - record.WaveRandomScaleFactor) +
                            static_cast<float>(SwsRandomBelow(random, 100)) * 0.01f * record.WaveRandomScaleFactor;
            Gfx::Vec3 sum{0.0f, 0.0f, 0.0f};
            for (int64_t k = start; k < end; ++k) sum = sum + line.Directions[static_cast<size_t>(k)];
            const Gfx::Vec3 direction = SwsUnit(sum);
            // One averaged direction serves the whole wave, so its points move 100 units to the
            // other side of the coast without the wave being distorted.
            const Gfx::Vec3 offset = direction * -100.0f;
            smoothed.clear();
            lengths.clear();
            bool sharp = false;
            Gfx::Vec3 previousStep{0.0f, 0.0f, 0.0f};
            for (int64_t k = 0; k < length && !sharp; ++k) {
                // Clamping to the wave repeats its end points, so the first smoothed point is (2 *
                // p0 + p1) / 3 before the offset.
                const auto at = [&](int64_t i) { return line.Points[static_cast<size_t>(start + std::clamp<int64_t>(i, 0, length - 1))]; };
                const Gfx::Vec3 p = (at(k - 1) + at(k) + at(k + 1)) * (1.0f / 3.0f) + offset;
                if (!smoothed.empty()) {
                    const Gfx::Vec3 step = p - smoothed.back();
                    lengths.push_back(lengths.back() + std::sqrt(step.x * step.x + step.y * step.y + step.z * step.z));
                    const Gfx::Vec3 unit = SwsUnit(step);
                    // A dot product below 0.6 is a turn of more than about 53 degrees, and such a
                    // wave is given up. The test waits for k = 2 because two steps are needed to
                    // compare.
                    if (k >= 2 && unit.x * previousStep.x + unit.y * previousStep.y + unit.z * previousStep.z < 0.6f)
                        sharp = true;
                    previousStep = unit;
                } else {
                    lengths.push_back(0.0f);
                }
                smoothed.push_back(p);
            }
            if (!sharp) {
                // The phase is taken only after the bend test, so a rejected wave reserves nothing
                // on its points.
                const int32_t phase = AssignFreePhase(phases, static_cast<uint32_t>(start), static_cast<uint32_t>(length));
                const Gfx::Vec3 reach = direction * (record.MeshScale * s);
                // The outer edge is a straight line between the two reached ends, divided evenly,
                // while the inner edge follows the smoothed coast.
                const Gfx::Vec3 from = smoothed.front() + reach, to = smoothed.back() + reach;
                const float total = lengths.back();
                // Shorter waves are fainter: 6 points of a maxLength of 8 give 6 * 255 / 8 = 191,
                // and the multiplication copies that byte into all four channels as 0xBFBFBFBF.
                const int64_t shade = maxLength > 0 ? std::clamp<int64_t>(length * 255 / maxLength, 0, 255) : 255;
                const uint32_t colour = static_cast<uint32_t>(shade) * 0x01010101u;
                // An offset is stored, not a pointer, because `strips` may move its memory while
                // it grows.
                waves.push_back({strips.size(), length});
                for (int64_t k = 0; k < length; ++k) {
                    const float along = static_cast<float>(k) / static_cast<float>(length - 1);
                    const float u = total > 0.0f ? lengths[static_cast<size_t>(k)] / total : 0.0f;
                    SShoreWaveVertex inner, outer;
                    SwsSetPosition(inner, smoothed[static_cast<size_t>(k)]);
                    SwsSetPosition(outer, from + (to - from) * along);
                    for (SShoreWaveVertex* vertex : {&inner, &outer}) {
                        vertex->Color = colour;
                        vertex->UV0[0] = u;
                        vertex->UV1[0] = static_cast<float>(phase) * 0.01f;
                        vertex->UV1[1] = lengths[static_cast<size_t>(k)] / record.TexScale;
                    }
                    outer.UV0[1] = 1.0f;
                    strips.push_back(inner);
                    strips.push_back(outer);
                }
                // Room is charged for every wave placed, including those the region test drops
                // later, so the copies below cannot pass the limit.
                room -= static_cast<size_t>(2 * length);
            }
        }
        // The step is at least 1 because both parts were held to 0 or more, which guarantees that
        // the loop ends. It does not depend on the wave's length, so the next wave may start
        // inside this one.
        start += 1 + SwsRandomBelow(random, randomIgnore) + ignore;
    }

    for (const SWave& wave : waves) {
        SShoreWaveVertex* v = &strips[wave.First];
        const size_t n = static_cast<size_t>(wave.Length);
        int beyond = 0;
        bool below = false;
        for (size_t k = 0; k < n; ++k) {
            below = below || context.Rect.Below(v[2 * k].Position[0], v[2 * k].Position[1]);
            beyond += context.Rect.Beyond(v[2 * k].Position[0], v[2 * k].Position[1]) ? 1 : 0;
        }
        // A wave is kept or dropped whole, judged by its inner points: a single one below the
        // region removes it, while up to three beyond the far side are allowed.
        if (below || beyond >= 4) continue;
        // Each side's vertices point to their next one; the last point
        // copies the point before.
        for (size_t k = 0; k + 1 < n; ++k) {
            for (size_t side = 0; side < 2; ++side) {
                const Gfx::Vec3 to = SwsUnit(SwsPosition(v[2 * (k + 1) + side]) - SwsPosition(v[2 * k + side]));
                // Here Corner holds a unit direction along the wave, not the corner numbers that
                // BuildWaveQuads stores in it.
                v[2 * k + side].Corner[0] = to.x, v[2 * k + side].Corner[1] = to.y, v[2 * k + side].Corner[2] = to.z;
            }
        }
        // Reading point n - 2 is valid because no wave shorter than two points was accepted.
        for (size_t side = 0; side < 2; ++side)
            for (int c = 0; c < 3; ++c) v[2 * (n - 1) + side].Corner[c] = v[2 * (n - 2) + side].Corner[c];
        const size_t base = mesh.Vertices.size();
        mesh.Vertices.insert(mesh.Vertices.end(), v, v + 2 * n);
        for (size_t k = 0; k + 1 < n; ++k) {
            const size_t e = base + 2 * k + 1;
            for (size_t i : {e, e - 1, e + 1, e + 2, e, e + 1}) SwsAddIndex(mesh, i);
        }
    }
}

}  // namespace ED
