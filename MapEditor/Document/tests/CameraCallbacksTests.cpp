// The editor's camera callbacks: entity camera information from the
// display entity or the logic, the zoom curve by camera type, the mouse
// capture of the view and the display's far-clip range.

#include <gtest/gtest.h>

#include <map>

#include "EDisplay/Services/Settings/RenderSettings.h"
#include "MapEditor/Document/CameraCallbacks.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"

namespace {

namespace W = Platform::Win;

// One entity as the fake source knows it. The tests fill it by position, so the order of the
// fields matters: Displayed, the five numbers, then the three flags. Angle is in radians.
struct SEntity {
    bool Displayed = false;
    float X = 0, Y = 0, Z = 0, Angle = 0, Height = 0;
    bool LowEye = false, TurnedFirst = false, TurnedSecond = false;
};

class CFakeSource final : public Editor::IEntityCameraSource {
public:
    // An entity that exists but is not displayed fails here and leaves the outputs untouched,
    // which sends the callbacks on to GetLogicPlacement.
    bool GetDisplayEntity(uint32_t id, float& x, float& y, float& z, float& angle, float& height) override {
        auto it = Entities.find(id);
        if (it == Entities.end() || !it->second.Displayed) return false;
        x = it->second.X, y = it->second.Y, z = it->second.Z, angle = it->second.Angle, height = it->second.Height;
        return true;
    }
    // Gives neither z nor height, so for such an entity the ground height has to come from
    // GetTerrainHeight.
    bool GetLogicPlacement(uint32_t id, float& x, float& y, float& angle) override {
        auto it = Entities.find(id);
        if (it == Entities.end()) return false;
        x = it->second.X, y = it->second.Y, angle = it->second.Angle;
        return true;
    }
    // Indexing the map adds a default entry for an unknown id, and GetLogicPlacement would then
    // find that id.
    bool HasLowEye(uint32_t id) override { return Entities[id].LowEye; }
    bool IsTurnedFirst(uint32_t id) override { return Entities[id].TurnedFirst; }
    bool IsTurnedSecond(uint32_t id) override { return Entities[id].TurnedSecond; }
    void GetMapExtent(float& width, float& height) override { width = 6400, height = 3200; }
    // Depends on both coordinates, so a test notices when either is wrong or they are not passed
    // on.
    float GetTerrainHeight(float x, float y) override { return x + y; }
    bool PickGround(float, float, float& x, float& y, float& z) override {
        x = 1, y = 2, z = 3;
        return true;
    }
    bool PickRay(float, float, float, float, float, float, float&, float&, float&) override { return false; }
    std::map<uint32_t, SEntity> Entities;
};

TEST(CameraCallbacksTest, EntityInformationFromTheDisplayOrTheLogic) {
    CFakeSource source;
    // Entity 1 is displayed and plain, entity 2 is displayed with a low eye and the second turn,
    // and entity 3 is known to the logic alone and has the first turn.
    source.Entities[1] = {true, 100, 200, 30, 1.5707964f, 200, false, false, false};
    source.Entities[2] = {true, 100, 200, 30, 0.0f, 200, true, false, true};
    source.Entities[3] = {false, 40, 60, 0, 3.1415927f, 0, false, true, false};
    Editor::CCameraCallbacks callbacks;
    callbacks.SetSource(&source);
    float x, y, z, orientation, height, second, eye;
    ASSERT_TRUE(callbacks.GetEntityCameraInfo(1, x, y, z, orientation, height, second, eye));
    // A quarter turn of 1.5707964 radians comes out as 90 degrees, with no turn flag to shift it.
    EXPECT_FLOAT_EQ(orientation, 90.0f);
    EXPECT_FLOAT_EQ(height, 200.0f);
    EXPECT_FLOAT_EQ(second, 200.0f);
    EXPECT_FLOAT_EQ(eye, 140.0f);  // 0.7 of the height
    ASSERT_TRUE(callbacks.GetEntityCameraInfo(2, x, y, z, orientation, height, second, eye));
    EXPECT_FLOAT_EQ(eye, 70.0f);  // the low eye: 0.35
    // The angle is 0, so the whole -90 comes from the TurnedSecond flag.
    EXPECT_FLOAT_EQ(orientation, -90.0f);
    ASSERT_TRUE(callbacks.GetEntityCameraInfo(3, x, y, z, orientation, height, second, eye));  // logic only
    EXPECT_FLOAT_EQ(z, 100.0f);  // the terrain at (40, 60)
    // Half a turn is 180 degrees, and TurnedFirst takes 90 off as well.
    EXPECT_FLOAT_EQ(orientation, 180.0f - 90.0f);
    // Id 4 is in neither the display nor the logic.
    EXPECT_FALSE(callbacks.GetEntityCameraInfo(4, x, y, z, orientation, height, second, eye));
    callbacks.SetSource(nullptr);
    // Entity 1 was answered above, so only the removed source can make this fail.
    EXPECT_FALSE(callbacks.GetEntityCameraInfo(1, x, y, z, orientation, height, second, eye));
}

TEST(CameraCallbacksTest, ZoomCurveCaptureAndFarClip) {
    Editor::CCameraCallbacks callbacks;
    for (int32_t type : {0, 2}) {
        callbacks.SetCameraType(type);
        EXPECT_TRUE(callbacks.IsZoomCurveDisabled()) << type;
    }
    callbacks.SetCameraType(1);
    EXPECT_FALSE(callbacks.IsZoomCurveDisabled());
    // With the curve enabled and no display, the third argument comes back unchanged.
    EXPECT_FLOAT_EQ(callbacks.AdjustCloseUpHeight(1, 2, 3), 3.0f);

    W::Drive::Session session;
    const W::HWND view = W::CreateWindowEx(0, "TwWindow", u"view", W::WS_POPUP | W::WS_VISIBLE, 0, 0, 50, 50, nullptr);
    const W::HWND other = W::CreateWindowEx(0, "TwWindow", u"other", W::WS_POPUP | W::WS_VISIBLE, 0, 0, 50, 50, nullptr);
    callbacks.SetView(view);
    EXPECT_EQ(callbacks.GetWindow(), view);
    // Another window holds the capture first, so the view has to take it over rather than find it
    // free.
    W::SetCapture(other);
    callbacks.CaptureMouse(true);
    EXPECT_EQ(W::GetCapture(), view);
    callbacks.CaptureMouse(false);
    EXPECT_EQ(W::GetCapture(), nullptr);
    W::SetCapture(other);
    callbacks.CaptureMouse(false);  // not the view's: left alone
    EXPECT_EQ(W::GetCapture(), other);
    // The other window still holds the capture, so it is given up before the windows are
    // destroyed.
    W::ReleaseCapture();
    W::DestroyWindow(view);
    W::DestroyWindow(other);

    // Starting at -1, which is neither expected result, shows that the call really writes both
    // values.
    float smallest = -1, largest = -1;
    callbacks.GetFarClipRange(smallest, largest);  // no display: the defaults
    EXPECT_EQ(smallest, 0.0f);
    EXPECT_EQ(largest, ED::kDefaultFarClipMax);
    EXPECT_EQ(callbacks.GetRenderCamera(), nullptr);
}

}  // namespace
