// The get-distance tool: two releases of the left button measure, the
// result is shown and put on the clipboard, with the grid alignment as a
// blocking-area fragment of the span.

#include <gtest/gtest.h>

#include <string>

#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Tools/GetDistance/ToolGetDistance.h"
#include "MapEditor/Tools/tests/ObjectToolFixture.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Messages.h"

namespace {

namespace W = Platform::Win;
// Feeds mouse events to CTool_GetDistance and reads the answer from the message box and the
// clipboard. The first left release places the start; the second ends the span, shows the box and
// clears the start for the next measurement. Each box is announced before the release that opens
// it, since it is answered inside that call.
constexpr int32_t kDistanceLeft = Tw::kMouseButtonLeft;

// Takes half the span on each axis, as the area lies centred on the origin: 600 by 400 is
// Fragment(300, 200), from (-300, -200) to (300, 200). The text is plain ASCII, so copying it
// character by character gives valid UTF-16.
std::u16string Fragment(int x, int y) {
    const std::string text = "<BlockingAreas> \n  <BlockingArea> \n    <Blocked1> \n      <X>" + std::to_string(-x) +
                             "</X> \n      <Y>" + std::to_string(-y) +
                             "</Y> \n    </Blocked1> \n    <Blocked2> \n      <X>" + std::to_string(x) +
                             "</X> \n      <Y>" + std::to_string(y) +
                             "</Y> \n    </Blocked2> \n  </BlockingArea> \n</BlockingAreas>";
    return std::u16string(text.begin(), text.end());
}

class GetDistanceTool : public ObjectToolFixture::CObjectToolTest {
protected:
    void SetUp() override {
        CObjectToolTest::SetUp();
        // The configuration is shared by the process, so the value is kept here and put back in
        // TearDown().
        m_SavedAlign = GetConfigManager().Get(ConfigAlignToGrid);
        m_Tool.Activate();
    }
    void TearDown() override {
        GetConfigManager().Set(ConfigAlignToGrid, m_SavedAlign);
        CObjectToolTest::TearDown();
    }
    bool Release(float x, float y) {
        Over(x, y);
        return Mouse(m_Tool, Tw::EventMouseButtonUp, kDistanceLeft);
    }

    W::Drive::Session m_Session;
    CTool_GetDistance m_Tool;

private:
    uint32_t m_SavedAlign = 0;
};

TEST_F(GetDistanceTool, AlignedPointsGiveTheSpanAsABlockingArea) {
    GetConfigManager().Set(ConfigAlignToGrid, 1);
    // Snapped to (1000, 2000) and (1600, 2400): 600 by 400.
    EXPECT_TRUE(Release(1049.0f, 1950.0f));
    EXPECT_TRUE(m_Tool.IsStartPlaced());
    W::Drive::ExpectMessageBox(u"Distance: 721.110", W::IDOK);
    EXPECT_TRUE(Release(1550.0f, 2420.0f));
    EXPECT_FALSE(m_Tool.IsStartPlaced());
    EXPECT_FLOAT_EQ(m_Tool.GetEnd().X, 1600.0f);
    EXPECT_EQ(W::Drive::ClipboardText(), u"(1000, 2000)-(1600, 2400)  721.11\n\n" + Fragment(300, 200));

    struct SCase {
        float X1, Y1, X2, Y2;
        std::u16string Expected;
    };
    // A span of no length still gives a fragment, all zeros. Measuring leftwards from 1000 to 500
    // gives the half extent as 250, not -250.
    const SCase cases[] = {
        {1000.0f, 1000.0f, 1000.0f, 1000.0f, u"(1000, 1000)-(1000, 1000)  0.00\n\n" + Fragment(0, 0)},
        {1000.0f, 1000.0f, 500.0f, 1000.0f, u"(1000, 1000)-(500, 1000)  500.00\n\n" + Fragment(250, 0)},
    };
    for (const SCase& c : cases) {
        Release(c.X1, c.Y1);
        W::Drive::ExpectMessageBox(u"Distance: ", W::IDOK);
        Release(c.X2, c.Y2);
        EXPECT_EQ(W::Drive::ClipboardText(), c.Expected);
    }
}

TEST_F(GetDistanceTool, UnalignedPointsAreTakenAsTheyAreAndOnlyAReleaseCounts) {
    // Without alignment the coordinates keep two decimals, no fragment follows, and the distance
    // is the plain difference: 1310.5 - 1010 = 300.5.
    GetConfigManager().Set(ConfigAlignToGrid, 0);
    Over(1010.0f, 2040.0f);
    // Presses, moves and the right button are reported as unhandled and place no start.
    EXPECT_FALSE(Mouse(m_Tool, Tw::EventMouseButtonDown, kDistanceLeft));
    EXPECT_FALSE(Mouse(m_Tool, Tw::EventMouseMove, kDistanceLeft));
    EXPECT_FALSE(Mouse(m_Tool, Tw::EventMouseButtonUp, Tw::kMouseButtonRight));
    EXPECT_FALSE(m_Tool.IsStartPlaced());
    EXPECT_TRUE(Mouse(m_Tool, Tw::EventMouseButtonUp, kDistanceLeft));
    // Pressed here, released further on: the release point is measured.
    Over(1100.0f, 2040.0f);
    EXPECT_FALSE(Mouse(m_Tool, Tw::EventMouseButtonDown, kDistanceLeft));
    W::Drive::ExpectMessageBox(u"Distance: 300.500000\n(all data is copied to clipboard)", W::IDOK);
    EXPECT_TRUE(Release(1310.5f, 2040.0f));
    EXPECT_EQ(W::Drive::ClipboardText(), u"(1010.00, 2040.00)-(1310.50, 2040.00)  300.50");
}

}  // namespace
