// The build-aid decal: the ground decal it lays (kind 3, the target's
// texture, following the building), what each update draws into its
// target (the marked squares in red, then the building's quads from the
// last to the first, the approach point last and white), the colour the
// flags give the building area, and a lost device.  Real terrain decals
// over a 128-square map; effects from memory on the recording device.

#include <gtest/gtest.h>

#include <vector>

#include "EDisplay/Services/Overlays/BuildAidDecal.h"
#include "EDisplay/Services/Overlays/TerrainDecals.h"
#include "EDisplay/Services/Overlays/tests/OverlayTestSupport.h"

namespace {

ED::SBuildAidQuad BuildAidSquare(float x, float y, float half) {
    ED::SBuildAidQuad quad;
    quad.Corners = {{{x + half, y - half}, {x + half, y + half}, {x - half, y - half}, {x - half, y + half}}};
    return quad;
}

class BuildAidDecalTest : public OverlayTest::CRecordingEngineTest {
protected:
    void SetUp() override {
        AddEffect("BuildAid.fx", OverlayTest::TrivialEffect(""));
        AddEffect("BuildAidSimple.fx", OverlayTest::TrivialEffect(""));
        CRecordingEngineTest::SetUp();
        ED::STerrainDecalsParams params;
        params.MapWidth = params.MapHeight = 128;
        params.Effects = Effects();
        m_Decals = std::make_unique<ED::CTerrainDecals>(params);
    }
    void TearDown() override {
        m_Decals.reset();
        CRecordingEngineTest::TearDown();
    }
    std::unique_ptr<ED::CTerrainDecals> m_Decals;
};

TEST_F(BuildAidDecalTest, TheDecalLiesUnderTheBuildingAndFollowsIt) {
    ED::CBuildAidDecal aid(m_Decals.get(), Effects());
    aid.Place(2000, 2000, ED::kBuildAidDefaultSize);
    ED::CTerrainDecal* decal = aid.GetDecal();
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(decal->GetKind(), ED::TerrainDecalBuildAid);
    EXPECT_EQ(decal->GetTexture(), aid.GetTargetTexture());
    EXPECT_NE(aid.GetTargetTexture(), nullptr);
    EXPECT_FLOAT_EQ(decal->GetHalfWidth(), 750.0f);
    EXPECT_FALSE(m_Decals->GetCellParts(ED::TerrainDecalBuildAid, 0, 0).empty());
    aid.Update(8000, 8000);
    EXPECT_FLOAT_EQ(decal->GetCentreX(), 8000.0f);
    EXPECT_TRUE(m_Decals->GetCellParts(ED::TerrainDecalBuildAid, 0, 0).empty());
    EXPECT_FALSE(m_Decals->GetCellParts(ED::TerrainDecalBuildAid, 2, 2).empty());
}

TEST_F(BuildAidDecalTest, AnUpdateDrawsMarkedSquaresThenTheAreaBackToFront) {
    ED::CBuildAidDecal aid(m_Decals.get(), Effects());
    aid.Place(2000, 2000, 1000);
    const ED::TBuildAidQuads footprint = {BuildAidSquare(0, -300, 96), BuildAidSquare(0, 0, 200),
                                          BuildAidSquare(100, 0, 50)};
    const ED::TBuildAidQuads marked = {BuildAidSquare(400, 400, 50)};
    ED::SBuildAidFlags invalid;
    invalid.Flags[4] = true;
    aid.Update(2000, 2000, footprint, marked, invalid);
    const std::vector<ED::SBuildAidDraw>& draws = aid.GetLastDraws();
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0].Pass, ED::SBuildAidDraw::Simple);
    EXPECT_EQ(draws[0].Colour, ED::kBuildAidRed);
    EXPECT_TRUE(draws[0].ApproachTexture);
    EXPECT_FLOAT_EQ(draws[0].Quad.Corners[0][0], 0.45f);  // (400 + 50) / 1000
    EXPECT_EQ(draws[1].Colour, ED::kBuildAidRed);        // the last rectangle first
    EXPECT_FLOAT_EQ(draws[1].Quad.Corners[0][0], 0.15f);
    EXPECT_EQ(draws[2].Colour, ED::kBuildAidRed);
    EXPECT_EQ(draws[3].Colour, ED::kBuildAidWhite);      // the approach point
    EXPECT_TRUE(draws[3].ApproachTexture);
    EXPECT_FLOAT_EQ(draws[3].Quad.Corners[0][1], -0.396f);

    // A valid place: the area green (the tools give marked squares only
    // while the place is not valid).
    aid.Update(2000, 2000, footprint, marked, {});
    ASSERT_EQ(aid.GetLastDraws().size(), 4u);
    EXPECT_EQ(aid.GetLastDraws()[1].Colour, ED::kBuildAidGreen);
    // Without quads the marked pass draws nothing either.
    aid.Update(2000, 2000, {}, marked, invalid);
    EXPECT_TRUE(aid.GetLastDraws().empty());
}

TEST(BuildAidColours, TheFlagsChooseTheAreaColour) {
    struct {
        int Flag;  // 1 .. 5, 0 none
        uint32_t Colour;
    } const cases[] = {{0, ED::kBuildAidGreen},  {1, ED::kBuildAidDarkRed}, {2, ED::kBuildAidOrange},
                       {3, ED::kBuildAidYellow}, {4, ED::kBuildAidDarkRed}, {5, ED::kBuildAidRed}};
    for (const auto& c : cases) {
        ED::SBuildAidFlags flags;
        if (c.Flag > 0) flags.Flags[c.Flag - 1] = true;
        EXPECT_EQ(ED::BuildAidAreaColour(flags), c.Colour) << c.Flag;
    }
    ED::SBuildAidFlags both;
    both.Flags[1] = both.Flags[4] = true;  // orange wins over red
    EXPECT_EQ(ED::BuildAidAreaColour(both), ED::kBuildAidOrange);
}

TEST_F(BuildAidDecalTest, ALostDeviceDropsTheDecalUntilTheNextUpdate) {
    ED::CBuildAidDecal aid(m_Decals.get(), Effects());
    aid.Place(2000, 2000, ED::kBuildAidDefaultSize);
    Tw::InvokeSlots0(*DeviceLost());
    EXPECT_EQ(aid.GetDecal(), nullptr);
    EXPECT_EQ(aid.GetTargetTexture(), nullptr);
    aid.Update(3000, 2000, {BuildAidSquare(0, 0, 96)});
    ASSERT_NE(aid.GetDecal(), nullptr);
    EXPECT_FLOAT_EQ(aid.GetDecal()->GetCentreX(), 3000.0f);
    EXPECT_EQ(aid.GetLastDraws().size(), 1u);

    // Without terrain decals there is nothing to draw on.
    ED::CBuildAidDecal none(nullptr, Effects());
    none.Place(2000, 2000, ED::kBuildAidDefaultSize);
    none.Update(2000, 2000, {BuildAidSquare(0, 0, 96)});
    EXPECT_EQ(none.GetDecal(), nullptr);
    EXPECT_TRUE(none.GetLastDraws().empty());
}

}  // namespace
