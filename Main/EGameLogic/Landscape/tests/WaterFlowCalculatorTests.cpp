// The water-flow calculator: regions by 8-neighbour flood fill from a new
// arrow, the distance-weighted flow, and the arrows' file.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "EGameLogic/Landscape/WaterFlowCalculator.h"
#include "EGameLogic/Landscape/tests/LandscapeTestSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/TestSupport.h"

namespace EGLTest {
namespace {

class WaterFlowCalculatorTest : public CLandscapeTest {
protected:
    void SetUp() override {
        CLandscapeTest::SetUp();
        PaintLakes();
    }
    void PaintLakes() {
        // Lake A (deep and shallow water) at (4..7, 4..6); lake B touches
        // it only diagonally at (8, 7); pond C stands apart.
        Paint(4, 4, {"~~~~.....",
                     "~ss~.....",
                     "~~~~.....",
                     "....~~...",
                     ".........",
                     ".......~~"});
    }
    EGL::CWaterFlowCalculator& Calc() { return *m_Landscape->GetWaterFlowCalculator(); }
    EGL::CTerrainWaterFlow::SFlow Flow(int32_t x, int32_t y) { return *m_Landscape->GetWaterFlowAt(x, y); }
    static uint32_t State(uint32_t cell) { return cell & 3; }
    static uint32_t Region(uint32_t cell) { return cell >> 2; }
};

TEST_F(WaterFlowCalculatorTest, ArrowsFormRegionsOfConnectedWaterAndAreRefusedElsewhere) {
    EGL::CWaterFlowCalculator& calc = Calc();
    ASSERT_EQ(calc.GetSide(), m_Landscape->GetGrid().GetSide());

    // Dry land, outside the grid: refused, no region.
    EXPECT_FALSE(calc.AddDirection(2, 2, EGL::C2DVector(1, 0)));
    EXPECT_FALSE(calc.AddDirection(-1, 5, EGL::C2DVector(1, 0)));
    EXPECT_FALSE(calc.AddDirection(calc.GetSide(), 5, EGL::C2DVector(1, 0)));
    EXPECT_TRUE(calc.GetRegions().empty());

    ASSERT_TRUE(calc.AddDirection(5, 5, EGL::C2DVector(1, 0)));
    ASSERT_EQ(calc.GetRegions().size(), 1u);
    const auto& region = calc.GetRegions()[0];
    // Lake A and, through the diagonal, lake B: one region.
    EXPECT_EQ(region.MinX, 4);
    EXPECT_EQ(region.MinY, 4);
    EXPECT_EQ(region.MaxX, 9);
    EXPECT_EQ(region.MaxY, 7);
    EXPECT_EQ(State(calc.GetCell(9, 7)), 1u);
    EXPECT_EQ(State(calc.GetCell(5, 5)), 2u);
    EXPECT_EQ(State(calc.GetCell(11, 9)), 0u);

    // A second arrow on the same square is refused; one elsewhere in the
    // lake joins the region without a new fill.
    EXPECT_FALSE(calc.AddDirection(5, 5, EGL::C2DVector(0, 1)));
    EXPECT_TRUE(calc.AddDirection(8, 7, EGL::C2DVector(0, 1)));
    EXPECT_EQ(calc.GetRegions().size(), 1u);
    EXPECT_EQ(calc.GetRegions()[0].Directions.size(), 2u);

    // The pond apart gets a region of its own.
    EXPECT_TRUE(calc.AddDirection(11, 9, EGL::C2DVector(-1, 0)));
    EXPECT_EQ(calc.GetRegions().size(), 2u);
    EXPECT_EQ(Region(calc.GetCell(12, 9)), 1u);
}

TEST_F(WaterFlowCalculatorTest, RemovingAnArrowKeepsTheRegionForTheNextOne) {
    EGL::CWaterFlowCalculator& calc = Calc();
    ASSERT_TRUE(calc.AddDirection(5, 5, EGL::C2DVector(2, 3)));
    EGL::C2DVector removed;
    EXPECT_FALSE(calc.RemoveDirection(6, 5, &removed));  // no arrow there
    EXPECT_FALSE(calc.RemoveDirection(-3, 5, &removed));
    ASSERT_TRUE(calc.RemoveDirection(5, 5, &removed));
    EXPECT_EQ(removed, EGL::C2DVector(2, 3));
    EXPECT_FALSE(calc.RemoveDirection(5, 5, nullptr));
    EXPECT_EQ(State(calc.GetCell(5, 5)), 1u);
    ASSERT_TRUE(calc.AddDirection(5, 5, EGL::C2DVector(1, 0)));
    EXPECT_EQ(calc.GetRegions().size(), 1u);
    EXPECT_EQ(calc.GetRegions()[0].Directions.size(), 1u);
}

// An arrow removed and put back at its place leaves its region's list as it
// was; a place beyond the end appends.
TEST_F(WaterFlowCalculatorTest, AnArrowPutBackTakesItsPlace) {
    EGL::CWaterFlowCalculator& calc = Calc();
    ASSERT_TRUE(calc.AddDirection(4, 4, EGL::C2DVector(1, 0)));
    ASSERT_TRUE(calc.AddDirection(5, 4, EGL::C2DVector(0, 1)));
    ASSERT_TRUE(calc.AddDirection(6, 4, EGL::C2DVector(1, 1)));
    const auto positions = [&] {
        std::string text;
        for (const auto& d : calc.GetRegions()[0].Directions) text += std::to_string(d.PosX) + " ";
        return text;
    };
    size_t place = 99;
    EGL::C2DVector removed;
    ASSERT_TRUE(calc.RemoveDirection(5, 4, &removed, &place));
    EXPECT_EQ(place, 1u);
    ASSERT_TRUE(calc.AddDirection(5, 4, removed, place));
    EXPECT_EQ(positions(), "4 5 6 ");
    ASSERT_TRUE(calc.RemoveDirection(4, 4, &removed, &place));
    EXPECT_EQ(place, 0u);
    ASSERT_TRUE(calc.AddDirection(4, 4, removed, 7));
    EXPECT_EQ(positions(), "5 6 4 ");
}

TEST_F(WaterFlowCalculatorTest, FlowIsTheNormalisedWeightedSumAndStillWhereArrowsCancel) {
    EGL::CWaterFlowCalculator& calc = Calc();
    ASSERT_TRUE(calc.AddDirection(4, 5, EGL::C2DVector(3, 0)));
    calc.RecomputeAll();
    EXPECT_FLOAT_EQ(Flow(7, 6).X, 1.0f);
    EXPECT_FLOAT_EQ(Flow(7, 6).Y, 0.0f);
    EXPECT_FLOAT_EQ(Flow(9, 7).X, 1.0f);
    EXPECT_FLOAT_EQ(Flow(2, 2).X, 0.0f);  // dry land stays

    // Opposite arrows at (4, 5) and (6, 5): at (5, 5) they cancel, which
    // leaves the square still (no NaN); at (7, 5) the nearer one wins.
    ASSERT_TRUE(calc.AddDirection(6, 5, EGL::C2DVector(-3, 0)));
    calc.RecomputeAll();
    EXPECT_EQ(Flow(5, 5).X, 0.0f);
    EXPECT_EQ(Flow(5, 5).Y, 0.0f);
    EXPECT_FLOAT_EQ(Flow(7, 5).X, -1.0f);
    // (5, 4): (3 / 2 - 3 / 2, 0) cancels too; (4, 4): 3 / 1 - 3 / 5 > 0.
    EXPECT_EQ(Flow(5, 4).X, 0.0f);
    EXPECT_FLOAT_EQ(Flow(4, 4).X, 1.0f);
    EXPECT_FALSE(calc.GetRegions()[0].Dirty);

    // A region whose arrows are all removed flows no more.
    ASSERT_TRUE(calc.RemoveDirection(4, 5, nullptr));
    ASSERT_TRUE(calc.RemoveDirection(6, 5, nullptr));
    calc.RecomputeAll();
    EXPECT_EQ(Flow(7, 6).X, 0.0f);
}

TEST_F(WaterFlowCalculatorTest, TheFileReproducesTheArrowsAndTheFlowAndDropsArrowsOnLand) {
    EGL::CWaterFlowCalculator& calc = Calc();
    ASSERT_TRUE(calc.AddDirection(11, 9, EGL::C2DVector(0, -1)));
    ASSERT_TRUE(calc.AddDirection(5, 5, EGL::C2DVector(1, 1)));
    ASSERT_TRUE(calc.AddDirection(8, 7, EGL::C2DVector(0.25f, -2)));
    calc.RecomputeAll();
    const auto flowBefore = m_Landscape->GetWaterFlow()->GetRecords();

    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(
            Tw::CreateSerializationWriter(Tw::SerializationModeXml, &stream, false));
        calc.Serialize(writer.get());
        writer->Finish();
    }
    const std::string text = Tw::Testing::StreamText(stream);
    EXPECT_NE(text.find("<WaterFlowCalculator>\r\n <Directions>\r\n  <Direction>\r\n   <PosX>11</PosX>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<DirX>0.25</DirX>"), std::string::npos) << text;

    // A fresh landscape with the same water reads it back; the file's order
    // numbers the regions anew.
    MakeLandscape(64);
    PaintLakes();
    stream.SetPosition(0);
    {
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        Calc().Serialize(reader.get());
    }
    ASSERT_EQ(Calc().GetRegions().size(), 2u);
    EXPECT_EQ(Calc().GetRegions()[0].Directions[0].PosX, 11);
    EXPECT_EQ(Calc().GetRegions()[1].Directions.size(), 2u);
    const auto& flowAfter = m_Landscape->GetWaterFlow()->GetRecords();
    ASSERT_EQ(flowAfter.size(), flowBefore.size());
    for (size_t i = 0; i < flowAfter.size(); ++i) {
        EXPECT_EQ(flowAfter[i].X, flowBefore[i].X) << i;
        EXPECT_EQ(flowAfter[i].Y, flowBefore[i].Y) << i;
    }

    // Reading a file whose arrow lies on land drops it, and an earlier
    // flow is reset first.
    const std::string onLand =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<WaterFlowCalculator><Directions>"
        "<Direction><PosX>2</PosX><PosY>2</PosY><DirX>1</DirX><DirY>0</DirY></Direction>"
        "</Directions></WaterFlowCalculator>";
    auto landStream = Tw::Testing::StreamWith(onLand);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(*landStream, false));
    Calc().Serialize(reader.get());
    EXPECT_TRUE(Calc().GetRegions().empty());
    EXPECT_EQ(Flow(5, 5).X, 0.0f);

    // A collection that claims more records than it holds throws.
    const std::string broken =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<WaterFlowCalculator><Directions>"
        "<Direction><PosX>2</PosX><PosY>2</PosY><DirX>x</DirX><DirY>0</DirY></Direction>"
        "</Directions></WaterFlowCalculator>";
    auto brokenStream = Tw::Testing::StreamWith(broken);
    std::unique_ptr<Tw::ISerializationReader> brokenReader(
        Tw::CreateSerializationReaderFromStream(*brokenStream, false));
    EXPECT_THROW(Calc().Serialize(brokenReader.get()), Tw::CException);
}

}  // namespace
}  // namespace EGLTest
