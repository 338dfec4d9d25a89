// The mouse support over a fake picker (a flat terrain at height 0 under a
// lake at 300 in the map's left half, the sky above the picture's top), and
// the tools' names and help from the string table.

#include <gtest/gtest.h>

#include <vector>

#include "MapEditor/Tools/SupportMouse.h"
#include "TwLib/Events/InputEvents.h"

namespace {

// The pixel (x, y) looks straight down at world (x * 10, y * 10) when y is
// not negative; a negative y looks at the sky.  Terrain at height 0, water
// at 300 where world x < 1000: a surface pick there is the water pick.
class CFakePicker final : public IMousePicker {
public:
    bool HasCamera() const override { return Camera; }
    bool Pick(int32_t sx, int32_t sy, uint32_t mask, float& x, float& y) const override {
        Masks.push_back(mask);
        // The ray meets z = h at a point shifted by h / 100 along x.
        const bool overLake = sx * 10.0f < 1000.0f;
        const float height = mask == kPickTerrain ? 0.0f : (overLake ? 300.0f : 0.0f);
        x = sx * 10.0f - height / 100.0f;
        y = sy * 10.0f;
        if (mask == kPickWater && !overLake) return false;
        return sy >= 0;
    }
    int32_t GetTerrainHeight(int32_t x, int32_t y) const override { return x >= 0 && y >= 0 ? 17 : -1; }
    int32_t GetWaterHeight(int32_t x, int32_t y) const override { return x >= 0 && y >= 0 ? 300 : -1; }
    bool Camera = true;
    mutable std::vector<uint32_t> Masks;
};

struct MouseSupportTest : ::testing::Test {
    void SetUp() override {
        MouseScreenPosition = {};
        TerrainPick = WaterPick = SurfacePick = {};
    }
    CFakePicker picker;
    CSupport_Mouse mouse{&picker};
    static Tw::CMouseEvent Move(int32_t x, int32_t y) { return Tw::CMouseEvent(Tw::EventMouseMove, 0, 0, x, y, 0); }
};

TEST_F(MouseSupportTest, AMovePicksTerrainWaterAndSurfaceInThatOrder) {
    EXPECT_FALSE(mouse.HandleInput(Move(30, 21)));  // never consumed
    EXPECT_EQ(MouseScreenPosition.X, 30);
    EXPECT_EQ(MouseScreenPosition.Y, 21);
    EXPECT_EQ(picker.Masks, (std::vector<uint32_t>{2, 4, 8}));
    EXPECT_TRUE(TerrainPick.Hit);
    EXPECT_FLOAT_EQ(TerrainPick.X, 300.0f);
    // Over the lake the water lies above the terrain; the surface is the water.
    EXPECT_TRUE(WaterPick.Hit);
    EXPECT_FLOAT_EQ(WaterPick.X, 297.0f);
    EXPECT_FLOAT_EQ(SurfacePick.X, WaterPick.X);
    EXPECT_FLOAT_EQ(SurfacePick.Y, WaterPick.Y);
    // Grid positions round half up: 210 / 100 -> 2, 297 / 100 -> 3, 210 / 400 -> 1.
    EXPECT_EQ(SurfacePick.HiResX, 3);
    EXPECT_EQ(SurfacePick.HiResY, 2);
    EXPECT_EQ(SurfacePick.LowResX, 1);
    EXPECT_EQ(SurfacePick.LowResY, 1);
    EXPECT_EQ(mouse.GetCursorTerrainHeight(), 17);
    EXPECT_EQ(mouse.GetCursorWaterHeight(), 300);
}

TEST_F(MouseSupportTest, GridPositionsRoundHalfUp) {
    struct SCase {
        int32_t pixelX;
        int32_t hiRes, lowRes;
    } cases[] = {{105, 11, 3}, {115, 12, 3}, {180, 18, 5}, {0, 0, 0}};
    for (const SCase& c : cases) {
        mouse.HandleInput(Move(c.pixelX, 0));
        EXPECT_EQ(TerrainPick.HiResX, c.hiRes) << c.pixelX;
        EXPECT_EQ(TerrainPick.LowResX, c.lowRes) << c.pixelX;
    }
    // Half up also below zero: -50 -> 0, -150 -> -1.
    mouse.HandleInput(Move(-5, 0));
    EXPECT_EQ(TerrainPick.HiResX, 0);
    mouse.HandleInput(Move(-15, 0));
    EXPECT_EQ(TerrainPick.HiResX, -1);
}

TEST_F(MouseSupportTest, TheSkyLeavesNoHitButWritesThePositions) {
    mouse.HandleInput(Move(150, -4));
    EXPECT_FALSE(TerrainPick.Hit);
    EXPECT_FALSE(WaterPick.Hit);
    EXPECT_FALSE(SurfacePick.Hit);
    EXPECT_FLOAT_EQ(TerrainPick.Y, -40.0f);
    EXPECT_EQ(mouse.GetCursorTerrainHeight(), -1);
    EXPECT_EQ(mouse.GetCursorWaterHeight(), -1);
}

TEST_F(MouseSupportTest, OtherEventsAndAMissingCameraChangeNothing) {
    mouse.HandleInput(Move(30, 21));
    const SMousePick before = SurfacePick;
    const Tw::CMouseEvent press(Tw::EventMouseButtonDown, Tw::kMouseButtonLeft, 1, 90, 90, 0);
    const Tw::CMouseEvent wheel(Tw::EventMouseWheel, 0, 0, 90, 90, 120);
    const Tw::CKeyEvent key(Tw::EventKeyDown, 0x41);
    for (const Tw::CInputEvent* event : {static_cast<const Tw::CInputEvent*>(&press), static_cast<const Tw::CInputEvent*>(&wheel),
                                         static_cast<const Tw::CInputEvent*>(&key)}) {
        EXPECT_FALSE(mouse.HandleInput(*event));
    }
    EXPECT_EQ(MouseScreenPosition.X, 30);
    EXPECT_EQ(picker.Masks.size(), 3u);
    // Without a camera the position is kept, the picks are not touched.
    picker.Camera = false;
    mouse.HandleInput(Move(120, 5));
    EXPECT_EQ(MouseScreenPosition.X, 120);
    EXPECT_FLOAT_EQ(SurfacePick.X, before.X);
    EXPECT_EQ(picker.Masks.size(), 3u);
}

TEST(DisplayMousePicker, WithoutADisplayThereIsNoCamera) {
    IMousePicker& picker = GetDisplayMousePicker();
    EXPECT_FALSE(picker.HasCamera());
    float x = 1.0f, y = 1.0f;
    EXPECT_FALSE(picker.Pick(10, 10, kPickSurface, x, y));
    EXPECT_EQ(picker.GetTerrainHeight(1, 1), -1);
    EXPECT_EQ(picker.GetWaterHeight(1, 1), -1);
}

}  // namespace
