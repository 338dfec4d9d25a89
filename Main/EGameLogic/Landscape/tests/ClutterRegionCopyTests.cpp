// Copying clutter between regions: collecting the regions of a rectangle,
// moving and turning them by quarter turns, pasting them around a circle,
// and the brush's copy of a template region.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "EGameLogic/Landscape/ClutterRegions.h"
#include "TwLib/System/Random16.h"

namespace {

using EGL::C2DVector;
using EGL::CClutterRegion;
using EGL::CClutterRegionArray;

struct SWorldItem {
    uint32_t Type;
    C2DVector At;
    uint8_t Red;
};

// Every item of the regions with its world position.
std::vector<SWorldItem> WorldItemsOf(const std::vector<const CClutterRegion*>& regions) {
    std::vector<SWorldItem> items;
    for (const CClutterRegion* region : regions) {
        for (const auto& [type, list] : region->GetInfoMap()) {
            for (const EGL::SClutterItem& item : list) {
                items.push_back({type, C2DVector(region->GetMinCorner().X + item.X, region->GetMinCorner().Y + item.Y),
                                 item.Red});
            }
        }
    }
    return items;
}

std::vector<const CClutterRegion*> AllRegions(const CClutterRegionArray& array) {
    std::vector<const CClutterRegion*> regions;
    for (uint32_t i = 0; i < array.GetRegionCount(); ++i) regions.push_back(array.GetRegion(i));
    return regions;
}

// Quarter turns about the pivot, counter-clockwise.
C2DVector QuarterTurned(const C2DVector& p, const C2DVector& pivot, int32_t quarters) {
    C2DVector d = p - pivot;
    for (int32_t i = 0; i < quarters; ++i) d = C2DVector(-d.Y, d.X);
    return pivot + d;
}

// Offsets are truncated after the turn, so an item may move by one unit.
bool SamePlace(const C2DVector& a, const C2DVector& b) {
    return std::fabs(a.X - b.X) <= 1.0f && std::fabs(a.Y - b.Y) <= 1.0f;
}

// Regions 0, 1, 4 and 5 of a 4 x 4 map (the square 0..6400) filled with
// two types of clutter.
void FillCorner(CClutterRegionArray& array) {
    Tw::CRandom16 random;
    for (uint32_t index : {0u, 1u, 4u, 5u}) {
        array.GetRegion(index)->AddClutter(1, C2DVector(3200, 3200), 100000, 0.6f, 0xFF010000, random);
        array.GetRegion(index)->AddClutter(2, C2DVector(3200, 3200), 100000, 0.3f, 0xFF020000, random);
    }
}

TEST(ClutterRegionCopyTest, CollectingTakesCopiesOfTheRegionsMeetingTheRectangle) {
    CClutterRegionArray array(129, 97);  // 4 x 3 regions, 12800 x 9600
    struct SCase {
        C2DVector minimum;
        C2DVector maximum;
        std::vector<uint32_t> indices;
    };
    const SCase cases[] = {
        {{100, 100}, {200, 200}, {0}},
        {{3200, 3200}, {3200, 3200}, {0, 1, 4, 5}},  // edges are inclusive
        {{3300, 100}, {6300, 6300}, {1, 5}},
        {{-5000, -5000}, {50000, 50000}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},  // over every edge
        {{12700, 9500}, {90000, 90000}, {11}},
        {{12801, 0}, {20000, 100}, {}},  // beyond the map
    };
    for (const SCase& c : cases) {
        std::vector<CClutterRegion> regions;
        array.CollectRegionsInRect(c.minimum, c.maximum, regions);
        ASSERT_EQ(regions.size(), c.indices.size()) << c.minimum.X << "," << c.minimum.Y;
        for (size_t i = 0; i < regions.size(); ++i) {
            EXPECT_EQ(regions[i].GetMinCorner(), array.GetRegion(c.indices[i])->GetMinCorner());
        }
    }

    // Copies: changing one leaves the map alone; appending keeps what the
    // list held.
    Tw::CRandom16 random;
    array.GetRegion(0)->AddClutter(1, C2DVector(1600, 1600), 5000, 0.5f, 0, random);
    std::vector<CClutterRegion> regions(1);
    array.CollectRegionsInRect(C2DVector(0, 0), C2DVector(10, 10), regions);
    ASSERT_EQ(regions.size(), 2u);
    const size_t items = array.GetRegion(0)->GetItems(1)->size();
    regions[1].RemoveInsideCircle(C2DVector(1600, 1600), 5000);
    EXPECT_EQ(array.GetRegion(0)->GetItems(1)->size(), items);

    CClutterRegionArray none;
    regions.clear();
    none.CollectRegionsInRect(C2DVector(-1, -1), C2DVector(1, 1), regions);
    EXPECT_TRUE(regions.empty());
}

TEST(ClutterRegionCopyTest, TurningARegionByEachQuarterTurn) {
    CClutterRegionArray array(65, 65);
    Tw::CRandom16 random;
    array.GetRegion(0)->AddClutter(1, C2DVector(1600, 1600), 5000, 0.5f, 0xFF030000, random);
    const CClutterRegion original = *array.GetRegion(0);
    const std::vector<SWorldItem> before = WorldItemsOf({&original});
    ASSERT_EQ(before.size(), 50u);
    const C2DVector pivot(3200, 3200);

    for (int32_t quarters = 0; quarters < 4; ++quarters) {
        CClutterRegion turned = original;
        turned.Rotate(pivot, quarters * 90);
        // The rectangle: the turned corners ordered again, so the minimum
        // stays the minimum.
        const C2DVector a = QuarterTurned(C2DVector(0, 0), pivot, quarters);
        const C2DVector b = QuarterTurned(C2DVector(3200, 3200), pivot, quarters);
        EXPECT_NEAR(turned.GetMinCorner().X, std::fmin(a.X, b.X), 0.01f) << quarters;
        EXPECT_NEAR(turned.GetMinCorner().Y, std::fmin(a.Y, b.Y), 0.01f) << quarters;
        EXPECT_NEAR(turned.GetMaxCorner().X, std::fmax(a.X, b.X), 0.01f) << quarters;
        EXPECT_NEAR(turned.GetMaxCorner().Y, std::fmax(a.Y, b.Y), 0.01f) << quarters;
        const C2DVector centre = QuarterTurned(C2DVector(1600, 1600), pivot, quarters);
        EXPECT_NEAR(turned.GetCenter().X, centre.X, 0.01f);
        EXPECT_NEAR(turned.GetCenter().Y, centre.Y, 0.01f);
        EXPECT_GT(turned.GetChangeCounter(), original.GetChangeCounter());

        // Every item sits where the turn about the pivot puts it.
        const std::vector<SWorldItem> after = WorldItemsOf({&turned});
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            const C2DVector expected = QuarterTurned(before[i].At, pivot, quarters);
            EXPECT_TRUE(SamePlace(after[i].At, expected))
                << quarters << ": (" << after[i].At.X << "," << after[i].At.Y << ") for (" << expected.X << ","
                << expected.Y << ")";
            EXPECT_EQ(after[i].Red, 3);
        }
        if (quarters == 0) {
            EXPECT_EQ(turned.GetInfoMap(), original.GetInfoMap());
        }
    }

    // Moving keeps the offsets and moves the rectangle.
    CClutterRegion moved = original;
    moved.Translate(C2DVector(-3200, 6400));
    EXPECT_EQ(moved.GetMinCorner(), C2DVector(-3200, 6400));
    EXPECT_EQ(moved.GetMaxCorner(), C2DVector(0, 9600));
    EXPECT_EQ(moved.GetCenter(), C2DVector(-1600, 8000));
    EXPECT_EQ(moved.GetInfoMap(), original.GetInfoMap());
}

// What the copy buffer does with a square of the map: collect it, move its
// corner to the origin, turn it about the square's centre, move it to the
// destination and paste it within the circle around the destination square.
TEST(ClutterRegionCopyTest, PastingTurnedRegionsPutsEveryItemWhereTheTurnTakesIt) {
    for (int32_t quarters = 0; quarters < 4; ++quarters) {
        CClutterRegionArray array(129, 129);  // 4 x 4 regions, 12800 x 12800
        FillCorner(array);
        const std::vector<SWorldItem> source =
            WorldItemsOf({array.GetRegion(0), array.GetRegion(1), array.GetRegion(4), array.GetRegion(5)});

        std::vector<CClutterRegion> buffer;
        array.CollectRegionsInRect(C2DVector(100, 100), C2DVector(6300, 6300), buffer);
        ASSERT_EQ(buffer.size(), 4u);
        const C2DVector destination(6400, 6400);
        for (CClutterRegion& region : buffer) {
            region.Rotate(C2DVector(3200, 3200), quarters * 90);
            region.Translate(destination);
        }
        const C2DVector centre(9600, 9600);
        const float radius = 2500;  // leaves the square's corners out
        array.BeginUndoStep();
        array.PasteRegions(centre, radius, buffer);

        // Expected: each source item turned and moved, when strictly within
        // the radius.
        std::vector<C2DVector> expected;
        for (const SWorldItem& item : source) {
            const C2DVector at = QuarterTurned(item.At, C2DVector(3200, 3200), quarters) + destination;
            const float dx = at.X - centre.X;
            const float dy = at.Y - centre.Y;
            if (dx * dx + dy * dy < radius * radius - 2 * radius) expected.push_back(at);  // clear of the rim
        }
        ASSERT_GT(expected.size(), 20u);
        const std::vector<SWorldItem> pasted =
            WorldItemsOf({array.GetRegion(10), array.GetRegion(11), array.GetRegion(14), array.GetRegion(15)});
        EXPECT_GE(pasted.size(), expected.size());
        EXPECT_LE(pasted.size(), source.size());
        for (const C2DVector& at : expected) {
            bool found = false;
            for (const SWorldItem& item : pasted) found = found || SamePlace(item.At, at);
            EXPECT_TRUE(found) << quarters << ": nothing pasted at (" << at.X << "," << at.Y << ")";
        }
        for (const SWorldItem& item : pasted) {
            const float dx = item.At.X - centre.X;
            const float dy = item.At.Y - centre.Y;
            EXPECT_LT(std::sqrt(dx * dx + dy * dy), radius + 2) << quarters;
        }
        // The source corner and the regions away from the circle are untouched.
        EXPECT_EQ(WorldItemsOf({array.GetRegion(0), array.GetRegion(1), array.GetRegion(4), array.GetRegion(5)}).size(),
                  source.size());
        EXPECT_TRUE(array.GetRegion(3)->Empty());
        EXPECT_TRUE(array.GetRegion(12)->Empty());
        EXPECT_GT(array.GetRegion(15)->GetChangeCounter(), 0u);

        // One undo takes the paste back.
        array.UndoLastStep();
        for (uint32_t index : {10u, 11u, 14u, 15u}) {
            EXPECT_TRUE(WorldItemsOf({array.GetRegion(index)}).empty()) << index;
        }
    }
}

TEST(ClutterRegionCopyTest, APasteOverTheMapsEdgeKeepsWhatFallsInsideTheMap) {
    CClutterRegionArray array(129, 129);
    FillCorner(array);
    const std::vector<SWorldItem> source = WorldItemsOf(AllRegions(array));
    std::vector<CClutterRegion> buffer;
    array.CollectRegionsInRect(C2DVector(1, 1), C2DVector(6399, 6399), buffer);
    // Half of the square beyond the right and lower edges.
    const C2DVector shift(9600, 9600);
    for (CClutterRegion& region : buffer) region.Translate(shift);
    array.PasteRegions(C2DVector(12800, 12800), 1e6f, buffer);

    size_t inside = 0;
    for (const SWorldItem& item : source) {
        if (item.At.X + shift.X < 12800 && item.At.Y + shift.Y < 12800) ++inside;
    }
    ASSERT_GT(inside, 0u);
    ASSERT_LT(inside, source.size());
    const std::vector<SWorldItem> pasted = WorldItemsOf({array.GetRegion(15)});
    EXPECT_EQ(pasted.size(), inside);
    for (const SWorldItem& item : pasted) {
        EXPECT_LT(item.At.X, 12800.0f);
        EXPECT_LT(item.At.Y, 12800.0f);
        EXPECT_GE(item.At.X, 9600.0f);
    }
    EXPECT_EQ(WorldItemsOf(AllRegions(array)).size(), source.size() + inside);

    // A region left of the map pastes into the regions of its right half
    // only, each item into the region that holds it (edges to the lower
    // side).
    CClutterRegionArray small(65, 65);
    Tw::CRandom16 random;
    CClutterRegion straddling = *small.GetRegion(0);
    straddling.AddClutter(1, C2DVector(0, 0), 100000, 1.0f, 0, random);
    straddling.Translate(C2DVector(-1600, 1600));
    small.PasteRegion(C2DVector(0, 0), 1e6f, straddling);
    for (const SWorldItem& item : WorldItemsOf(AllRegions(small))) {
        EXPECT_GE(item.At.X, 0.0f);
        EXPECT_LT(item.At.X, 1600.0f);
    }
    for (uint32_t index = 0; index < small.GetRegionCount(); ++index) {
        const CClutterRegion& region = *small.GetRegion(index);
        for (const SWorldItem& item : WorldItemsOf({&region})) {
            EXPECT_GE(item.At.Y, region.GetMinCorner().Y);
            EXPECT_LT(item.At.Y, region.GetMaxCorner().Y);
        }
    }
}

TEST(ClutterRegionCopyTest, BadRadiiAndSourcesFarAwayPasteNothing) {
    CClutterRegionArray array(129, 129);
    FillCorner(array);
    std::vector<CClutterRegion> buffer;
    array.CollectRegionsInRect(C2DVector(0, 0), C2DVector(100, 100), buffer);
    ASSERT_EQ(buffer.size(), 1u);
    const size_t before = WorldItemsOf(AllRegions(array)).size();
    const uint32_t counter = array.GetRegion(0)->GetChangeCounter();
    for (const float radius : {-5000.0f, std::numeric_limits<float>::quiet_NaN()}) {
        array.PasteRegions(C2DVector(1600, 1600), radius, buffer);
        array.PasteRegion(C2DVector(1600, 1600), radius, buffer[0]);
    }
    // The source lies far from the circle.
    array.PasteRegions(C2DVector(12000, 12000), 100, buffer);
    array.PasteRegions(C2DVector(1600, 1600), 1000, {});
    EXPECT_EQ(WorldItemsOf(AllRegions(array)).size(), before);
    EXPECT_EQ(array.GetRegion(0)->GetChangeCounter(), counter);

    CClutterRegion target = *array.GetRegion(1);
    EXPECT_FALSE(target.CopyWithinCircle(C2DVector(4800, 1600), -1.0f, buffer[0]));
    EXPECT_FALSE(target.CopyWithinCircle(C2DVector(4800, 1600), std::numeric_limits<float>::quiet_NaN(), buffer[0]));
}

TEST(ClutterRegionCopyTest, TheBrushCopyTakesItemsWithinTheRadiusEdgeIncluded) {
    CClutterRegionArray array(129, 129);
    FillCorner(array);
    const CClutterRegion& pattern = *array.GetRegion(0);
    const EGL::SClutterItem first = (*pattern.GetItems(1))[0];
    // The target region 10 (at 6400, 6400); the circle's rim runs through
    // the first item exactly (a 3-4-5 triangle).
    CClutterRegion& target = *array.GetRegion(10);
    const C2DVector centre(6400.0f + first.X + 3, 6400.0f + first.Y + 4);
    ASSERT_TRUE(target.CopyWithinCircle(centre, 5, pattern));
    bool hasFirst = false;
    for (const auto& [type, items] : target.GetInfoMap()) {
        for (const EGL::SClutterItem& item : items) {
            const float dx = 6400.0f + item.X - centre.X;
            const float dy = 6400.0f + item.Y - centre.Y;
            EXPECT_LE(dx * dx + dy * dy, 25.0f);
            hasFirst = hasFirst || (type == 1 && item.X == first.X && item.Y == first.Y);
        }
    }
    EXPECT_TRUE(hasFirst);
    EXPECT_EQ(target.GetChangeCounter(), 1u);

    // A circle over the whole region copies every item of every type,
    // appended to what the region holds.
    const auto count = [&](uint32_t type) { return target.GetItems(type) != nullptr ? target.GetItems(type)->size() : 0; };
    const size_t held[3] = {0, count(1), count(2)};
    ASSERT_TRUE(target.CopyWithinCircle(C2DVector(8000, 8000), 3000, pattern));
    for (const uint32_t type : {1u, 2u}) EXPECT_EQ(count(type), held[type] + pattern.GetItems(type)->size()) << type;
    // Nothing within the circle: nothing changes.
    EXPECT_FALSE(target.CopyWithinCircle(C2DVector(-9000, -9000), 10, pattern));
    EXPECT_EQ(target.GetChangeCounter(), 2u);
}

}  // namespace
