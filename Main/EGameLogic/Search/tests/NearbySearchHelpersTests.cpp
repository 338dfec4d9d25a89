// The region list of the nearby-entity searches and the small search
// helpers.

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "EGameLogic/Entities/EntityPredicate.h"
#include "EGameLogic/Search/NearbySearchHelpers.h"

namespace {

using RegionSet = std::set<std::pair<int32_t, int32_t>>;

RegionSet Regions(const EGL::NearbyRegionList& list) {
    RegionSet regions;
    for (int32_t i = 0; i < list.GetCount(); ++i) regions.insert({list.GetRegion(i).X, list.GetRegion(i).Y});
    EXPECT_EQ(list.GetRegion(list.GetCount()).X, -1);
    EXPECT_EQ(list.GetRegion(list.GetCount()).Y, -1);
    EXPECT_EQ(regions.size(), static_cast<size_t>(list.GetCount())) << "a region listed twice";
    return regions;
}

// A 256 x 256-square map has 8 x 8 regions.
constexpr int32_t kRegions = 8;

TEST(NearbyRegionList, KeepsToTheMapAtItsEdges) {
    EGL::NearbyRegionList list;
    list.Init(EGL::C2DVector(50.0f, 50.0f), 5000.0f, kRegions, kRegions);
    const RegionSet regions = Regions(list);
    EXPECT_FALSE(regions.empty());
    for (const auto& [x, y] : regions) {
        EXPECT_TRUE(x >= 0 && x <= 2 && y >= 0 && y <= 2) << x << "," << y;
    }
    EXPECT_TRUE(regions.count({1, 1}));

    // The far corner.
    list.Init(EGL::C2DVector(25550.0f, 25550.0f), 5000.0f, kRegions, kRegions);
    for (const auto& [x, y] : Regions(list)) EXPECT_TRUE(x >= 5 && x <= 7 && y >= 5 && y <= 7) << x << "," << y;

    // A map only two regions wide: nothing beyond its right edge either.
    list.Init(EGL::C2DVector(100.0f, 100.0f), 6000.0f, 2, 2);
    EXPECT_EQ(Regions(list), (RegionSet{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
}

TEST(NearbyRegionList, CentresOutsideTheMapListNoRegionOutsideIt) {
    EGL::NearbyRegionList list;
    // One region beyond the right edge: only the last column is near.
    list.Init(EGL::C2DVector(8.0f * 3200.0f + 50.0f, 1600.0f), 5000.0f, kRegions, kRegions);
    const RegionSet regions = Regions(list);
    EXPECT_FALSE(regions.empty());
    for (const auto& [x, y] : regions) EXPECT_TRUE(x < kRegions && y < kRegions) << x << "," << y;
    // Far away, or not a number at all: nothing.
    for (const EGL::C2DVector& far : {EGL::C2DVector(1e30f, 1e30f), EGL::C2DVector(-1e30f, 50.0f),
                                      EGL::C2DVector(NAN, NAN)}) {
        list.Init(far, 5000.0f, kRegions, kRegions);
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_EQ(list.GetRegion(0).X, -1);
    }
}

TEST(NearbyRegionList, RadiusDecidesByTheNearestSquareOfEachRegion) {
    EGL::NearbyRegionList list;
    // Radius 0 keeps the position's own region only.
    list.Init(EGL::C2DVector(3.0f * 3200.0f + 1000.0f, 3.0f * 3200.0f + 1000.0f), 0.0f, kRegions, kRegions);
    EXPECT_EQ(Regions(list), (RegionSet{{3, 3}}));

    // Ten columns into region (3, 3), in its middle row: the region to the
    // left is 11 squares (1100 units) away.  The square counts, not the
    // exact position: 10.9 columns in is still square 10.
    for (float inside : {1000.0f, 1090.0f}) {
        const EGL::C2DVector centre(3.0f * 3200.0f + inside, 3.0f * 3200.0f + 1600.0f);
        list.Init(centre, 1100.0f, kRegions, kRegions);
        EXPECT_EQ(Regions(list), (RegionSet{{2, 3}, {3, 3}})) << inside;
        list.Init(centre, 1099.9f, kRegions, kRegions);
        EXPECT_EQ(Regions(list), (RegionSet{{3, 3}})) << inside;
    }

    // On square 16 of its region the far columns of the 5 x 5 block are
    // 4900 units to the left and 4800 to the right; diagonally the corners
    // lie 6930, 6859 and 6788 units away.
    const EGL::C2DVector middle(10.0f * 3200.0f + 1650.0f, 10.0f * 3200.0f + 1650.0f);
    list.Init(middle, 6800.0f, 32, 32);
    EXPECT_EQ(list.GetCount(), 22);
    EXPECT_FALSE(Regions(list).count({8, 8}));
    EXPECT_TRUE(Regions(list).count({12, 12}));
    list.Init(middle, 7000.0f, 32, 32);
    EXPECT_EQ(list.GetCount(), 25);
    EXPECT_EQ(Regions(list).size(), 25u);
}

TEST(NearbyRegionList, BorderMaskMarksRegionsOutsideTheMap) {
    auto bit = [](int32_t dx, int32_t dy) { return 1u << (5 + 5 * (dy + 2) + (dx + 2)); };
    EXPECT_EQ(EGL::NearbyRegionList::GetRegionBorderMask(3, 3, kRegions, kRegions), 0u);
    const uint32_t corner = EGL::NearbyRegionList::GetRegionBorderMask(0, 1, kRegions, kRegions);
    for (int32_t dy = -2; dy <= 2; ++dy) {
        for (int32_t dx = -2; dx <= 2; ++dx) {
            const bool outside = dx < 0 || dy == -2;
            EXPECT_EQ((corner & bit(dx, dy)) != 0, outside) << dx << "," << dy;
        }
    }
    const uint32_t far = EGL::NearbyRegionList::GetRegionBorderMask(6, 7, kRegions, kRegions);
    EXPECT_NE(far & bit(2, 0), 0u);
    EXPECT_EQ(far & bit(1, 0), 0u);
    EXPECT_NE(far & bit(0, 1), 0u);
}

TEST(NearbySearchHelpers, CategoriesRadiusAndPlayers) {
    EXPECT_EQ(EGL::CountAccessCategories(0xFFFFFFFFu), 20);
    EXPECT_EQ(EGL::CountAccessCategories(0xFFF00000u), 0);
    EXPECT_EQ(EGL::CountAccessCategories(0x80001u), 2);
    EXPECT_EQ(EGL::CountAccessCategories(0), 0);
    EXPECT_FLOAT_EQ(EGL::GetMaxSearchRadius(), 6399.0f);

    class CPlayers final : public EGL::IEntityPredicate {
    public:
        CPlayers(int32_t answer, uint32_t set) : m_Answer(answer), m_Set(set) {}
        bool Test(EGL::CEntity*) const override { return true; }
        int32_t GetPlayerIDs(uint32_t& players) const override {
            players = m_Set;
            return m_Answer;
        }

    private:
        int32_t m_Answer;
        uint32_t m_Set;
    };
    const struct {
        int32_t answer;
        uint32_t set;
        int32_t expected;
        uint32_t expectedSet;
    } rows[] = {{2, 0x4, 1, 0x1FF}, {1, 0x6, 1, 0x6}, {0, 0x0, 0, 0x0}, {0, 0x8, 0, 0x8}};
    for (const auto& row : rows) {
        uint32_t players = 0xDEAD;
        EXPECT_EQ(EGL::GetPredicatePlayerIDs(CPlayers(row.answer, row.set), players), row.expected);
        EXPECT_EQ(players, row.expectedSet) << row.answer;
    }
}

}  // namespace
