// The clutter tool on the sample map: its dialog's density and the clutter
// types of the map's climate, and strokes that place and remove clutter
// over the brush's square, one undo a stroke.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Landscape/ClutterRegions.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "MapEditor/Tools/Clutter/ClutterTypeNames.h"
#include "MapEditor/Tools/Clutter/ToolClutter.h"
#include "MapEditor/Tools/Editing/EditingForwards.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/Editing/MapSurfaceData.h"
#include "MapEditor/Tools/SupportTerrainBrush.h"
#include "MapEditor/Tools/tests/SurfaceToolFixture.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Window.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Strings/Utf.h"

namespace {

namespace W = Platform::Win;

// ClimateCode answers two letters or an empty string, and IsOfferedIn compares them with the start
// of the type's name. Nordic and Generic both have the empty code yet are opposites: Generic takes
// the prefixed and the plain name, Nordic refuses, so the empty code alone cannot decide.
TEST(ClutterTypes, AreOfferedByTheirClimatesCode) {
    const struct {
        const char* Climate;
        const char* Code;
    } codes[] = {{"SouthEurope", "SE"}, {"MiddleEurope", "ME"}, {"NorthEurope", "NE"},
                 {"NorthAfrica", "NA"}, {"Asia", "AS"},         {"Nordic", ""}, {"Generic", ""}};
    for (const auto& c : codes) EXPECT_EQ(CTool_ClutterDialog::ClimateCode(c.Climate), c.Code) << c.Climate;
    EXPECT_TRUE(CTool_ClutterDialog::IsOfferedIn("NE_Moss", "NorthEurope"));
    EXPECT_FALSE(CTool_ClutterDialog::IsOfferedIn("ME_Moss", "NorthEurope"));
    EXPECT_FALSE(CTool_ClutterDialog::IsOfferedIn("ne_Moss", "NorthEurope"));  // the case counts
    EXPECT_TRUE(CTool_ClutterDialog::IsOfferedIn("ME_Moss", "Generic"));
    EXPECT_TRUE(CTool_ClutterDialog::IsOfferedIn("Grass", "Generic"));
    EXPECT_FALSE(CTool_ClutterDialog::IsOfferedIn("NE_Moss", "Nordic"));  // no code, no types
    // A name shorter than the two-letter code must be refused, not matched on the one letter it
    // has.
    EXPECT_FALSE(CTool_ClutterDialog::IsOfferedIn("A", "Asia"));
}

class ClutterTool : public SurfaceToolTest::CSurfaceToolWithDialog<CTool_Clutter> {
protected:
    void SetUp() override {
        // The source reads m_Climate at each call, so a test changes the map's climate by
        // assigning the member. During the base's SetUp it still answers 0; the generic zone's
        // number is fetched after that.
        SetMapClimateSource([this] { return m_Climate; });
        CSurfaceToolWithDialog::SetUp();
        m_Climate = GetGenericClimateZoneID();
        // Types of two climates beside the data's.
        Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kClutterIDManagerKey);
        ASSERT_NE(types, nullptr);
        for (const char* name : {"ME_TestFern", "AS_TestBamboo"}) {
            // GetIDByName answers 0 for an unknown name. The manager is found through a global key
            // and may already know the name, which then keeps its number.
            if (types->GetIDByName(name) == 0) types->RegisterID(name);
        }
    }
    void TearDown() override {
        CSurfaceToolWithDialog::TearDown();
        // The source captured this fixture, so it has to be taken away before the fixture is
        // destroyed.
        SetMapClimateSource(nullptr);
    }
    std::vector<std::u16string> ListedTypes() const {
        // Reads the combo box itself, in its own order, so the tests see what the user sees and
        // can take the first entry as the first by name.
        const W::CComboBox list(Control(CTool_ClutterDialog::kTypeControl).window);
        std::vector<std::u16string> names;
        for (int i = 0; i < list.GetCount(); ++i) names.push_back(list.GetLBText(i));
        return names;
    }
    // The clutter items within the world rectangle.
    static size_t Items(float minX, float minY, float maxX, float maxY) {
        // The collected regions may reach beyond the rectangle, so the items are tested one by one
        // below, with the edges counted as inside.
        std::vector<EGL::CClutterRegion> regions;
        CollectClutterRegions(EGL::C2DVector(minX, minY), EGL::C2DVector(maxX, maxY), regions);
        size_t count = 0;
        for (const EGL::CClutterRegion& region : regions) {
            for (const auto& [type, items] : region.GetInfoMap()) {
                for (const EGL::SClutterItem& item : items) {
                    // Items are stored relative to their region's lower corner: with a corner at X
                    // 1000, an item at 600 stands at world X 1600.
                    const float x = region.GetMinCorner().X + item.X;
                    const float y = region.GetMinCorner().Y + item.Y;
                    count += x >= minX && x <= maxX && y >= minY && y <= maxY ? 1 : 0;
                }
            }
        }
        return count;
    }

    uint32_t m_Climate = 0;
};

// The result counts the names read and not the ones newly registered, which is why the second
// reading answers 6 again. Stable numbers matter because placed clutter refers to its type by
// number.
TEST_F(ClutterTool, TheSampleDataNamesClutterTypesOfEveryClimate) {
    MountDataAndScripts();
    EXPECT_EQ(LoadClutterTypeNames(*Tw::GetFileSystemMgr()), 6u);
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kClutterIDManagerKey);
    const uint32_t grass = types->GetIDByName("ME_Grass");
    EXPECT_NE(grass, 0u);
    for (const char* name : {"ME_Flowers", "NE_Heather", "SE_DryGrass", "NA_Shrub", "AS_Bamboo"}) {
        EXPECT_NE(types->GetIDByName(name), 0u) << name;
    }
    // Read again, every name keeps its number.
    EXPECT_EQ(LoadClutterTypeNames(*Tw::GetFileSystemMgr()), 6u);
    EXPECT_EQ(types->GetIDByName("ME_Grass"), grass);
}

TEST_F(ClutterTool, TheDensityRunsFromAHundredthToOne) {
    CTool_ClutterDialog& dialog = m_Tool->GetClutterDialog();
    // The values fit 0.01 + 0.99 * position / 100: the middle position 50 gives 0.505, position 0
    // gives 0.01 and 100 gives 1.0. The density therefore never reaches zero, even at the left
    // end.
    EXPECT_FLOAT_EQ(dialog.GetDensity(), 0.505f);
    W::Drive::SetTrackbar(Control(CTool_ClutterDialog::kDensityControl), 0);
    EXPECT_FLOAT_EQ(dialog.GetDensity(), 0.01f);
    W::Drive::SetTrackbar(Control(CTool_ClutterDialog::kDensityControl), 100);
    EXPECT_FLOAT_EQ(dialog.GetDensity(), 1.0f);
    // Shift + Ctrl + a notch forwards from 50: 40.
    W::Drive::SetTrackbar(Control(CTool_ClutterDialog::kDensityControl), 50);
    // A positive wheel delta lowers the position by ten. The answer true means the tool consumed
    // the event; with Shift alone it answers false and leaves the event to others.
    EXPECT_TRUE(Send(*m_Tool, Tw::EventMouseWheel, Tw::kKeyDataShift | Tw::kKeyDataCtrl, 120));
    EXPECT_EQ(W::CTrackBarCtrl(Control(CTool_ClutterDialog::kDensityControl).window).GetPos(), 40);
    // Held within 1..100; Shift alone is the brush's.
    dialog.SetDensity(0.0f);
    EXPECT_EQ(W::CTrackBarCtrl(Control(CTool_ClutterDialog::kDensityControl).window).GetPos(), 1);
    dialog.SetDensity(7.0f);
    EXPECT_EQ(W::CTrackBarCtrl(Control(CTool_ClutterDialog::kDensityControl).window).GetPos(), 100);
    EXPECT_FALSE(Send(*m_Tool, Tw::EventMouseWheel, Tw::kKeyDataShift, 120));
}

TEST_F(ClutterTool, TheListFollowsTheMapsClimate) {
    CTool_ClutterDialog& dialog = m_Tool->GetClutterDialog();
    // The list is filled on activation, so a change of m_Climate shows only after the next
    // OnToolActivated.
    dialog.OnToolActivated();
    std::vector<std::u16string> names = ListedTypes();
    EXPECT_NE(std::find(names.begin(), names.end(), u"ME_TestFern"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), u"AS_TestBamboo"), names.end());
    EXPECT_NE(dialog.GetClutterType(), 0u);  // the first chosen
    const Tw::CIDManager* zones = Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey);
    ASSERT_NE(zones, nullptr);
    // Every climate change in this test needs the zone's number, not its name, since the climate
    // source answers numbers.
    m_Climate = zones->GetIDByName("Asia");
    dialog.OnToolActivated();
    names = ListedTypes();
    EXPECT_NE(std::find(names.begin(), names.end(), u"AS_TestBamboo"), names.end());
    for (const std::u16string& name : names) EXPECT_EQ(name.substr(0, 3), u"AS_") << Tw::Utf16ToUtf8(name);
    // The first (by name) chosen.
    EXPECT_EQ(dialog.GetClutterType(),
              Tw::GetIDManagerByKey(EGL::kClutterIDManagerKey)->GetIDByName(Tw::Utf16ToUtf8(names.front()).c_str()));
    m_Climate = zones->GetIDByName("Nordic");
    dialog.OnToolActivated();
    EXPECT_TRUE(ListedTypes().empty());
    // With nothing to offer, the choice falls back to 0 and does not keep the Asian type chosen
    // before.
    EXPECT_EQ(dialog.GetClutterType(), 0u);
}

TEST_F(ClutterTool, StrokesPlaceAndRemoveClutterAndUndoWhole) {
    // Taken before any stroke, as the state that the last undo has to restore file by file.
    const UndoMapTest::SSavedMap before = Save();
    m_Brush.SetSize(10);  // a box of 1000 x 1000 round the mouse
    W::Drive::SetTrackbar(Control(CTool_ClutterDialog::kDensityControl), 100);
    // No type (the list not filled yet): nothing placed, the map not marked.
    OverPoint(2000.0f, 2000.0f);
    // The press is answered false with and without a chosen type; it is the move and the release
    // of a real stroke that answer true.
    EXPECT_FALSE(Send(*m_Tool, Tw::EventMouseButtonDown, kLeft));  // the press goes on down the chain
    Send(*m_Tool, Tw::EventMouseButtonUp, kLeft);
    EXPECT_EQ(m_Modified, 0);
    EXPECT_EQ(Items(1500.0f, 1500.0f, 2500.0f, 2500.0f), 0u);

    m_Tool->GetClutterDialog().OnToolActivated();
    ASSERT_NE(m_Tool->GetClutterDialog().GetClutterType(), 0u);
    // The box reaches 500 to each side, so the drag from X 2000 to 2300 covers X 1500 to 2800 and
    // Y 1500 to 2500, the rectangle counted below.
    OverPoint(2000.0f, 2000.0f);
    EXPECT_FALSE(Send(*m_Tool, Tw::EventMouseButtonDown, kLeft));
    OverPoint(2300.0f, 2000.0f);
    EXPECT_TRUE(Send(*m_Tool, Tw::EventMouseMove, kLeft));
    EXPECT_TRUE(Send(*m_Tool, Tw::EventMouseButtonUp, kLeft));
    EXPECT_EQ(m_Tool->GetMode(), CTool_Clutter::ModeIdle);
    const size_t placed = Items(1500.0f, 1500.0f, 2800.0f, 2500.0f);
    EXPECT_GT(placed, 0u);
    // Clutter far from the stroke would mean that the placing ignored the brush's box.
    EXPECT_EQ(Items(4000.0f, 4000.0f, 5000.0f, 5000.0f), 0u);
    EXPECT_GT(m_Modified, 0);
    const UndoMapTest::SSavedMap placedMap = Save();

    // A right drag takes it away again, over the box of each step.
    OverPoint(2000.0f, 2000.0f);
    // The right button follows the same path as the left one, so the removal covers the same two
    // boxes and must leave their union empty.
    Send(*m_Tool, Tw::EventMouseButtonDown, kRight);
    OverPoint(2300.0f, 2000.0f);
    Send(*m_Tool, Tw::EventMouseMove, kRight);
    Send(*m_Tool, Tw::EventMouseButtonUp, kRight);
    EXPECT_EQ(Items(1500.0f, 1500.0f, 2800.0f, 2500.0f), 0u);
    EXPECT_EQ(Groups(), 3u);  // the stroke without a type, the placing, the removing

    UndoActionGroup();
    EXPECT_EQ(Items(1500.0f, 1500.0f, 2800.0f, 2500.0f), placed);
    EXPECT_EQ(Save(), placedMap) << UndoMapTest::DifferingFiles(Save(), placedMap);
    // Two undos are enough although three groups exist: the oldest one belongs to the stroke
    // without a type, which changed nothing.
    UndoActionGroup();
    EXPECT_EQ(Save(), before) << UndoMapTest::DifferingFiles(Save(), before);
}

}  // namespace
