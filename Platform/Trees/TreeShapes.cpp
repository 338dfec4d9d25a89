/*
 * Builds a complete tree model from the shape's numbers, with no input besides them, so one seed
 * gives the same tree each time. Trunk, frond cones and leaves are made in turn, each adding its
 * vertices or cards and the detail levels that use them; the cluster table follows, and the
 * bounding box comes last because it is measured from what was made. The random state is shared by
 * all the leaves, so the number and order of draws decide where each one lands.
 */
#include "Platform/Trees/TreeShapes.h"

#include <algorithm>
#include <cmath>

namespace Platform::Trees {

namespace {

constexpr float kTreeShapeTurn = 6.2831853f;

float TreeShapeRandom(uint32_t& state) {
    // Unsigned arithmetic wraps at 32 bits, which the sequence relies on.
    state = state * 1664525u + 1013904223u;
    // Keeps the top 24 bits and divides by 2 to the 24th, giving 0 up to but not including 1. A
    // float holds 24 bits exactly, so the largest value cannot round up to 1.
    return static_cast<float>(state >> 8) / 16777216.0f;
}

// Bands of a tube from ring to ring as one strip, every `step`th ring and
// side (the last of each always); bands are joined by repeating the last
// and the next first index.
std::vector<uint16_t> TreeShapeTubeStrip(uint32_t sides, uint32_t rings, uint32_t step) {
    // Needs count and step of at least 1. With step 2, a count of 4 gives 0, 2 and then the added
    // 3, while a count of 9 gives 0, 2, 4, 6, 8, where the last is already present.
    const auto pick = [step](uint32_t count) {
        std::vector<uint32_t> picked;
        for (uint32_t i = 0; i < count; i += step) picked.push_back(i);
        if (picked.back() != count - 1) picked.push_back(count - 1);
        return picked;
    };
    const std::vector<uint32_t> ringList = pick(rings), sideList = pick(sides + 1);
    // Each ring has one vertex more than it has sides, so ring r starts at index r * (sides + 1);
    // this must match the loop that makes the trunk.
    const uint32_t row = sides + 1;
    std::vector<uint16_t> strip;
    for (size_t r = 0; r + 1 < ringList.size(); ++r) {
        // The repeated indices make triangles of no area. Bands have an even length and the join
        // adds two, so each band starts at an even place and its triangles keep their facing. For
        // 8 sides and 4 rings, step 1 gives 3 * 18 + 2 * 2 = 58 indices and step 2 gives 2 * 10 +
        // 2 = 22.
        if (!strip.empty()) {
            strip.push_back(strip.back());
            strip.push_back(static_cast<uint16_t>(ringList[r + 1] * row));
        }
        for (uint32_t s : sideList) {
            strip.push_back(static_cast<uint16_t>(ringList[r + 1] * row + s));
            strip.push_back(static_cast<uint16_t>(ringList[r] * row + s));
        }
    }
    return strip;
}

void TreeShapeMaterial(STreeMaterial& material, const float colour[3]) {
    for (int i = 0; i < 3; ++i) {
        material.Values[i] = colour[i];
        // Ambient is 60 percent of the diffuse colour: a red of 0.45 gives 0.27.
        material.Values[3 + i] = colour[i] * 0.6f;
        material.Values[6 + i] = 0.1f;
        material.Values[9 + i] = 0.0f;
    }
    material.Values[12] = 5.0f;
}

}  // namespace

STreeModel MakeTreeShape(const STreeShape& shape) {
    STreeModel model;
    // Adding 1 keeps a seed of 0 from starting the state at 0.
    uint32_t random = shape.Seed * 2654435761u + 1u;
    model.BranchTexture = shape.BranchTexture;
    model.LeafTexture = shape.LeafTexture;
    TreeShapeMaterial(model.Materials[0], shape.Bark);
    TreeShapeMaterial(model.Materials[1], shape.Foliage);
    TreeShapeMaterial(model.Materials[2], shape.Foliage);

    // The trunk: rings from the ground to the crown's top, narrowing.
    if (shape.TrunkSides >= 3 && shape.TrunkRings >= 2) {
        // At least two rings are required above, so the division by TrunkRings - 1 is never by
        // zero.
        for (uint32_t r = 0; r < shape.TrunkRings; ++r) {
            const float t = static_cast<float>(r) / static_cast<float>(shape.TrunkRings - 1);
            // Narrows to a fifth at the top: 0.8 at the ground becomes 0.16.
            const float radius = shape.TrunkRadius * (1.0f - 0.8f * t);
            // Goes one past the last side: the closing vertex sits where the first does but has a
            // u of 1 instead of 0, so the texture does not run backwards across the seam. Eight
            // sides and four rings make 36 vertices.
            for (uint32_t s = 0; s <= shape.TrunkSides; ++s) {
                const float a = kTreeShapeTurn * static_cast<float>(s) / static_cast<float>(shape.TrunkSides);
                STreeVertex v;
                v.Position[0] = radius * std::cos(a);
                v.Position[1] = radius * std::sin(a);
                v.Position[2] = t * shape.Height * 0.85f;
                v.Normal[0] = std::cos(a), v.Normal[1] = std::sin(a), v.Normal[2] = 0.0f;
                v.TexCoord[0] = static_cast<float>(s) / static_cast<float>(shape.TrunkSides);
                v.TexCoord[1] = t * 4.0f;
                v.TexCoord2[0] = v.TexCoord[0], v.TexCoord2[1] = t;
                // Squaring keeps the foot still and the lower trunk stiff: four rings get 0, 0.11,
                // 0.44 and 1.
                v.WindWeight = t * t;
                v.WindMatrix = static_cast<uint8_t>(r % 4);
                model.Branches.Vertices.push_back(v);
            }
        }
        STreeStripLevel full;
        full.Strips.push_back(TreeShapeTubeStrip(shape.TrunkSides, shape.TrunkRings, 1));
        model.Branches.Levels.push_back(full);
        STreeStripLevel coarse;
        // Indexes the same vertices as the full level, only fewer of them, so no second vertex
        // list is needed.
        coarse.Strips.push_back(TreeShapeTubeStrip(shape.TrunkSides, shape.TrunkRings, 2));
        model.Branches.Levels.push_back(coarse);
    }

    // Fronds: open cones hanging from the trunk, one ring of tips each.
    if (shape.FrondLayers > 0 && shape.TrunkSides >= 3) {
        STreeStripLevel level;
        const uint32_t sides = shape.TrunkSides;
        for (uint32_t layer = 0; layer < shape.FrondLayers; ++layer) {
            const float t = static_cast<float>(layer) / static_cast<float>(shape.FrondLayers);
            // The cones stack without gaps: with a base of 10, a height of 28 and two layers, they
            // span 10 to 19 and 19 to 28, with radii 7 and 4.55.
            const float top = shape.CrownBase + (shape.Height - shape.CrownBase) * (t + 1.0f / float(shape.FrondLayers));
            const float bottom = shape.CrownBase + (shape.Height - shape.CrownBase) * t;
            const float radius = shape.CrownRadius * (1.0f - t * 0.7f);
            // All cones share one vertex list, so this cone's indices are offset by what is
            // already there.
            const auto first = static_cast<uint32_t>(model.Fronds.Vertices.size());
            std::vector<uint16_t> strip;
            for (uint32_t s = 0; s <= sides; ++s) {
                const float a = kTreeShapeTurn * static_cast<float>(s) / static_cast<float>(sides);
                STreeVertex tip, root;
                tip.Position[0] = radius * std::cos(a), tip.Position[1] = radius * std::sin(a), tip.Position[2] = bottom;
                // Only the height is set; the root stays on the trunk's axis with a wind weight of
                // 0, so the cone's apex holds while its tips move. It is repeated for each side to
                // carry its own u.
                root.Position[2] = top;
                tip.Normal[0] = std::cos(a) * 0.5f, tip.Normal[1] = std::sin(a) * 0.5f, tip.Normal[2] = 0.86f;
                root.Normal[2] = 1.0f;
                tip.TexCoord[0] = root.TexCoord[0] = static_cast<float>(s) / static_cast<float>(sides) * 4.0f;
                tip.TexCoord[1] = 1.0f;
                tip.WindWeight = 1.0f;
                tip.WindMatrix = root.WindMatrix = static_cast<uint8_t>(layer % 4);
                model.Fronds.Vertices.push_back(root);
                model.Fronds.Vertices.push_back(tip);
                strip.push_back(static_cast<uint16_t>(first + 2 * s));
                strip.push_back(static_cast<uint16_t>(first + 2 * s + 1));
            }
            if (!level.Strips.empty()) {
                // One strip for every cone.
                std::vector<uint16_t>& joined = level.Strips[0];
                // The same kind of join as between trunk bands; with 8 sides the second cone adds
                // 17 and 18 between the two runs.
                joined.push_back(joined.back());
                joined.push_back(strip.front());
                joined.insert(joined.end(), strip.begin(), strip.end());
            } else {
                level.Strips.push_back(strip);
            }
        }
        model.Fronds.Levels.push_back(level);
    }

    // Leaves: cards over the crown, in three cluster shapes.
    STreeLeafLevel full, half;
    // Taken as a scale on a card's sides, 1.4 gives 1.96 times the area, which nearly makes up for
    // half the cards.
    half.SizeAdjustment = 1.4f;
    for (uint32_t i = 0; i < shape.Leaves; ++i) {
        STreeLeaf leaf;
        const float a = kTreeShapeTurn * TreeShapeRandom(random);
        const float h = TreeShapeRandom(random);
        // The square root spreads leaves evenly over the disc's area; without it they would crowd
        // the middle. A draw of 0.25 lands at half the radius.
        float radius = shape.CrownRadius * std::sqrt(TreeShapeRandom(random));
        float z = shape.CrownBase + h * (shape.Height - shape.CrownBase);
        if (shape.Conical) {
            radius *= 1.0f - h;
        } else {
            // The sine is 0 at the crown's bottom and top and 1 halfway, so the radius factor runs
            // from 0.4 up to 1 and back.
            const float round = std::sin(h * 3.1415927f);
            radius *= 0.4f + 0.6f * round;
        }
        leaf.Centre[0] = radius * std::cos(a);
        leaf.Centre[1] = radius * std::sin(a);
        leaf.Centre[2] = z;
        leaf.Normal[0] = std::cos(a), leaf.Normal[1] = std::sin(a), leaf.Normal[2] = 0.5f;
        leaf.WindWeight = 0.3f + 0.7f * h;
        leaf.WindMatrix = static_cast<uint8_t>(i % 4);
        // Must stay below the number of clusters written to the table further down, which is
        // three.
        leaf.Cluster = i % 3;
        full.Leaves.push_back(leaf);
        // Takes the even leaves, rounding up: 10 leaves give 5 and a single leaf gives 1, so this
        // level is not empty unless the full one is.
        if (i % 2 == 0) half.Leaves.push_back(leaf);
    }
    if (!full.Leaves.empty()) {
        model.LeafLevels.push_back(full);
        model.LeafLevels.push_back(half);
    }
    // Per cluster four corners (x, y offsets in the card's plane, 0, 0).
    for (int cluster = 0; cluster < 3; ++cluster) {
        // Sizes are 0.8, 1.0 and 1.2 times LeafSize, each cluster turned 0.4 radians further, so
        // neighbouring cards do not look alike.
        const float size = shape.LeafSize * (0.8f + 0.2f * static_cast<float>(cluster));
        const float twist = 0.4f * static_cast<float>(cluster);
        // The order matches the default corner uvs of STreeLeaf: right is u 1, top is v 0.
        const float corners[4][2] = {{0.5f, 0.5f}, {-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
        for (const auto& corner : corners) {
            const float x = corner[0] * std::cos(twist) - corner[1] * std::sin(twist);
            const float y = corner[0] * std::sin(twist) + corner[1] * std::cos(twist);
            // Four values per corner make 16 per cluster, so cluster c starts at 16 * c and the
            // table holds 48.
            model.LeafClusterTable.insert(model.LeafClusterTable.end(), {x * size, y * size, 0.0f, 0.0f});
        }
    }

    // The box around every vertex and leaf (the leaves' cards included).
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    const auto widen = [&lo, &hi](const float* p, float pad) {
        for (int axis = 0; axis < 3; ++axis) {
            lo[axis] = std::min(lo[axis], p[axis] - pad);
            hi[axis] = std::max(hi[axis], p[axis] + pad);
        }
    };
    for (const STreeVertex& v : model.Branches.Vertices) widen(v.Position, 0.0f);
    for (const STreeVertex& v : model.Fronds.Vertices) widen(v.Position, 0.0f);
    // The largest card reaches 1.2 * 0.707, about 0.85 of LeafSize, from its centre, so this
    // padding covers it whichever way it faces. The half level repeats leaves of the full one and
    // adds nothing.
    for (const STreeLeaf& leaf : full.Leaves) widen(leaf.Centre, shape.LeafSize);
    // With nothing to enclose, the start values are still inside out, which ReadTreeModel would
    // refuse; a box of zeros is accepted. One axis is enough to tell, as widen sets all three.
    if (lo[0] > hi[0]) std::fill(lo, lo + 3, 0.0f), std::fill(hi, hi + 3, 0.0f);
    std::copy(lo, lo + 3, model.Bounds);
    std::copy(hi, hi + 3, model.Bounds + 3);
    return model;
}

}  // namespace Platform::Trees
