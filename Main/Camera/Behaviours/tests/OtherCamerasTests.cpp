// The close-up, free-view, cutscene and throne-room cameras.

#include <cmath>

#include "Camera/Behaviours/BehaviourCloseUp.h"
#include "Camera/Behaviours/BehaviourCutscene.h"
#include "Camera/Behaviours/BehaviourFreeView.h"
#include "Camera/Behaviours/BehaviourThroneRoom.h"
#include "Camera/Testing/CameraTestSupport.h"
#include "Platform/Win/Drive/Drive.h"
#include "TwLib/Events/InputEvents.h"

namespace {

using namespace ECamTest;
constexpr float kPi = 3.14159265f;

class OtherCameras : public CameraTest {
protected:
    // Runs one manager frame at time 0, so each test switches behaviour on a manager that has
    // already been updated.
    void SetUp() override {
        CameraTest::SetUp();
        Manager().Update(0, 0.0f, 0.0);
    }
    // Hands the event straight to the behaviour, past the manager. The result tells whether the
    // behaviour took the event.
    bool Mouse(ECam::ICameraBehaviour& b, uint32_t id, int keyData, int x, int y, int delta = 0) {
        return b.HandleInput(Tw::CMouseEvent(id, keyData, 1, x, y, delta));
    }
};

TEST_F(OtherCameras, CloseUpWheelEntityAndClamps) {
    auto& c = ECam::GetCloseUpCamera();
    Manager().SwitchBehaviour(1, 0);
    c.State().Distance = 500;
    EXPECT_TRUE(Mouse(c, Tw::EventMouseWheel, 0, 0, 0, 120));
    EXPECT_EQ(c.State().Distance, 350);
    // The 150 units of the first turn would end at 5950, so the step here is larger and 6000 is
    // where it is cut off.
    c.State().Distance = 5800;
    EXPECT_TRUE(Mouse(c, Tw::EventMouseWheel, 0, 0, 0, -120));
    EXPECT_EQ(c.State().Distance, 6000);

    // The fourth value, 120, comes back as the yaw. The third and fifth add up to the height
    // looked at: 100 + 180 = 280.
    Fake.Entities[7] = SEntity{2000, 3000, 100, 120, 180};
    c.SetEntity(7);
    EXPECT_EQ(c.State().Yaw, 120);
    EXPECT_EQ(c.State().Pitch, 25);
    auto& camera = Manager().GetCurrentCamera();
    camera.SetFieldOfView(52);
    // Update brings the pitch into its range: 90 is cut to 69.99 and 10 is raised to 25.
    for (const float pitch : {90.0f, 10.0f}) {
        c.State().Pitch = pitch;
        c.Update(0, 1.0f, 1.0);
        EXPECT_FLOAT_EQ(c.State().Pitch, pitch > 45 ? 69.99f : 25.0f);
    }
    EXPECT_EQ(camera.GetLookAt().z, 280);
    EXPECT_EQ(camera.GetFarClip(), 7000);
    EXPECT_EQ(camera.GetDecalBias(), 0.25f);
    // Still the 52 set above, since the close-up update does not replace the field of view.
    EXPECT_EQ(camera.GetFieldOfView(), 52);
    // Entity gone: the view stays.
    Fake.Entities.clear();
    const ECam::Vec3 eye = camera.GetPosition();
    // With the entity present this yaw would swing the eye round, so an unchanged eye shows that
    // the update left the camera alone.
    c.State().Yaw = 10;
    c.Update(0, 2.0f, 2.0);
    EXPECT_EQ(camera.GetPosition().x, eye.x);
}

TEST_F(OtherCameras, CloseUpSwingsBehindTheEntityWithoutOvershootAcrossTheWrap) {
    auto& c = ECam::GetCloseUpCamera();
    Manager().SwitchBehaviour(1, 0);
    Fake.Entities[7] = SEntity{2000, 3000, 0, 170, 0};
    c.State().EntityID = 7;
    c.SetRevertBehindSettler(true);
    c.State().Yaw = -170;  // 20 degrees the short way round
    c.State().Pitch = 45;
    c.Update(0, 1.0f, 1.0);
    c.Update(0, 1.1f, 1.1);  // dt 0.1 * speed 2: a fifth of the difference
    // -170 is the same heading as 190. A fifth of the 20 degrees down to 170 is 4, giving 186, and
    // the pitch likewise goes from 45 to 41 on its way to 25. The first update contributes no
    // swing.
    EXPECT_NEAR(c.State().Yaw, 186, 1e-3f);
    EXPECT_NEAR(c.State().Pitch, 41, 1e-3f);
    // One second at speed 2 would be twice the difference; the step is limited to the whole of it,
    // so the view does not swing past.
    c.Update(0, 2.1f, 2.1);  // a step above the difference lands on it
    EXPECT_NEAR(c.State().Yaw, 170, 1e-3f);
    EXPECT_NEAR(c.State().Pitch, 25, 1e-3f);
}

TEST_F(OtherCameras, CloseUpMouseLookClipsCentresAndIgnoresItsOwnWarp) {
    auto& c = ECam::GetCloseUpCamera();
    Manager().SwitchBehaviour(1, 0);
    c.State().Yaw = 0;
    c.State().Pitch = 40;
    EXPECT_TRUE(Mouse(c, Tw::EventMouseButtonDown, Tw::kMouseButtonMiddle, 10, 10));
    const Win::RECT window = ClientOnScreen();
    ASSERT_TRUE(Win::GetCursorClip().has_value());
    // The cursor is confined to the client area less 5 pixels on each side, and is then put at the
    // centre, (400, 300).
    EXPECT_EQ(*Win::GetCursorClip(), (Win::RECT{window.left + 5, window.top + 5, window.right - 5, window.bottom - 5}));
    Win::POINT cursor{};
    Win::GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, window.left + 400);
    EXPECT_EQ(cursor.y, window.top + 300);
    EXPECT_EQ(Fake.Shown, (std::vector<bool>{false}));
    // Putting the cursor at the centre produces a move event of its own, which is taken but must
    // not turn the view.
    EXPECT_TRUE(Mouse(c, Tw::EventMouseMove, 0, 400, 300));  // the warp's own move
    EXPECT_EQ(c.State().Yaw, 0);
    // Ten pixels left and ten up of the centre give 2 degrees each, or 0.2 degrees a pixel.
    EXPECT_TRUE(Mouse(c, Tw::EventMouseMove, 0, 390, 290));
    EXPECT_FLOAT_EQ(c.State().Yaw, 2);
    EXPECT_FLOAT_EQ(c.State().Pitch, 42);
    EXPECT_TRUE(Mouse(c, Tw::EventMouseButtonUp, Tw::kMouseButtonMiddle, 390, 290));
    EXPECT_FALSE(Win::GetCursorClip().has_value());
    EXPECT_EQ(Fake.Shown, (std::vector<bool>{false, true}));
    // With the button up, moves are no longer taken.
    EXPECT_FALSE(Mouse(c, Tw::EventMouseMove, 0, 100, 100));
}

TEST_F(OtherCameras, FreeViewFlightStaysOnTheMapAndAboveTheGround) {
    auto& f = ECam::GetFreeViewCamera();
    Manager().SwitchBehaviour(2, 0);
    auto& camera = Manager().GetCurrentCamera();
    f.SetPosition(5000, 5000, 3000);
    // A positive pitch looks down, so forward flight would change the height if Ctrl did not hold
    // it level.
    f.State().Pitch = 0.5f;
    f.Update(0, 1.0f, 1.0);
    EXPECT_EQ(camera.GetFarClip(), Fake.FarHi);
    EXPECT_TRUE(f.HandleInput(Tw::CKeyEvent(Tw::EventKeyDown, 38 | Tw::kKeyDataCtrl)));
    EXPECT_TRUE(f.IsMoving());
    f.Update(0, 1.5f, 1.5);
    EXPECT_EQ(f.State().Position[2], 3000);  // Ctrl: horizontal flight
    EXPECT_NE(f.State().Position[1], 5000);
    EXPECT_TRUE(f.HandleInput(Tw::CKeyEvent(Tw::EventKeyDown, 38)));
    // The ground is now above the eye at 3000, so the update has to lift the eye to 4000.
    Fake.Terrain = [](float, float) { return 4000.0f; };
    f.Update(0, 1.6f, 1.6);
    EXPECT_EQ(f.State().Position[2], 4000);
    // The map shrinks and the key stays down for over 58 seconds, yet the eye must stay at least
    // one unit inside each edge.
    Fake.MapWidth = Fake.MapHeight = 6000;
    f.Update(0, 60.0f, 60.0);
    EXPECT_GE(f.State().Position[0], 1);
    EXPECT_LE(f.State().Position[0], 5999);
    EXPECT_GE(f.State().Position[1], 1);
    EXPECT_LE(f.State().Position[1], 5999);
    EXPECT_TRUE(f.HandleInput(Tw::CKeyEvent(Tw::EventKeyUp, 38)));
    EXPECT_FALSE(f.IsMoving());
}

TEST_F(OtherCameras, FreeViewLooksAtAPointAndTurnsWithTheMouse) {
    auto& f = ECam::GetFreeViewCamera();
    Manager().SwitchBehaviour(2, 0);
    f.SetPosition(5000, 5000, 3000);
    // The target is 100 units ahead along y and 100 below, so the yaw is 0 and the pitch is
    // atan(100 / 100), a quarter of pi.
    f.SetLookAt(5000, 5100, 2900);
    EXPECT_NEAR(f.State().Yaw, 0, 1e-6f);
    EXPECT_NEAR(f.State().Pitch, kPi / 4, 1e-6f);
    f.Update(0, 1.0f, 1.0);
    const auto& camera = Manager().GetCurrentCamera();
    const ECam::Vec3 d{camera.GetLookAt().x - 5000, camera.GetLookAt().y - 5000, camera.GetLookAt().z - 3000};
    EXPECT_NEAR(d.x, 0, 1e-4f);
    EXPECT_NEAR(d.y, -d.z, 1e-4f);
    EXPECT_GT(d.y, 0);
    // Shift keeps the view direction.
    f.HandleInput(Tw::CKeyEvent(Tw::EventKeyUp, 37 | Tw::kKeyDataShift));
    // Shift came in with a key-up event, which is enough to set it. The new yaw must not reach the
    // look-at point, so its x offset stays 0.
    f.State().Yaw = 1.0f;
    f.Update(0, 1.1f, 1.1);
    EXPECT_NEAR(camera.GetLookAt().x - camera.GetPosition().x, 0, 1e-4f);
    f.HandleInput(Tw::CKeyEvent(Tw::EventKeyUp, 37));
    // Written past the limit directly in the state; the update itself cuts it back.
    f.State().Pitch = 3;
    f.Update(0, 1.2f, 1.2);
    EXPECT_FLOAT_EQ(f.State().Pitch, ECam::CCameraBehaviourFreeView::kPitchLimit);
    f.State().Pitch = 0;
    EXPECT_TRUE(Mouse(f, Tw::EventMouseButtonDown, Tw::kMouseButtonMiddle, 100, 100));
    // Fifty pixels down add 0.5 radians, 0.01 a pixel. Once inverted, the next fifty take the same
    // amount off and return the pitch to 0.
    EXPECT_TRUE(Mouse(f, Tw::EventMouseMove, 0, 100, 150));
    EXPECT_FLOAT_EQ(f.State().Pitch, 0.5f);
    f.SetInverted(true);
    EXPECT_TRUE(Mouse(f, Tw::EventMouseMove, 0, 100, 200));
    EXPECT_FLOAT_EQ(f.State().Pitch, 0.0f);
    EXPECT_TRUE(Mouse(f, Tw::EventMouseButtonUp, Tw::kMouseButtonMiddle, 100, 200));
    EXPECT_EQ(Fake.Captures, (std::vector<bool>{true, false}));
}

TEST_F(OtherCameras, CutsceneDecalBias) {
    auto& c = ECam::GetCutsceneCamera();
    Manager().SwitchBehaviour(3, 0);
    Fake.Terrain = [](float, float) { return 500.0f; };
    struct Case {
        float height, override_, bias;
    };
    // An override of -1 means none, so the bias follows the height above the ground: 0.25 at 2000
    // and 0.4 at 5000. The 0.6 in the last case replaces the 0.25 that its height would give.
    for (const Case k : {Case{2000, -1, 0.25f}, Case{5000, -1, 0.4f}, Case{2000, 0.6f, 0.6f}}) {
        // The ground lies at 500, so adding it makes k.height the height above ground.
        c.SetPosition(100, 100, 500 + k.height);
        c.SetDecalBiasOverride(k.override_);
        c.Update(0, 1.0f, 1.0);
        EXPECT_FLOAT_EQ(Manager().GetDecalBias(), k.bias) << k.height;
    }
    EXPECT_EQ(Manager().GetCurrentCamera().GetFarClip(), 30000);
    EXPECT_EQ(Manager().GetFieldOfView(), 40);
}

TEST_F(OtherCameras, ThroneRoomStoresOnlyWhileActive) {
    auto& t = ECam::GetThroneRoomCamera();
    // The behaviour is not attached yet, so both calls are dropped and x keeps its default of
    // 3480.
    t.SetPosition(1, 2, 3);
    t.SetLookAt(4, 5, 6);
    float x, y;
    t.GetPosition(x, y);
    EXPECT_EQ(x, 3480);
    const ECam::Vec3 before = Manager().GetCurrentCamera().GetPosition();
    Manager().SwitchBehaviour(5, 0);
    Manager().Update(0, 1.0f, 1.0);
    // Switching to this behaviour and running a frame does not move the camera; only SetPosition
    // does.
    EXPECT_EQ(Manager().GetCurrentCamera().GetPosition().x, before.x);
    // Set before the position because SetPosition is what passes the field of view on.
    t.SetFieldOfView(70);
    t.SetPosition(1, 2, 3);
    t.GetPosition(x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(Manager().GetCurrentCamera().GetPosition().y, 2);
    EXPECT_EQ(Manager().GetFieldOfView(), 70);
    t.SetPitchAndYaw(90, 180);
    EXPECT_FLOAT_EQ(t.State().Pitch, kPi / 2);
    EXPECT_FLOAT_EQ(t.State().Yaw, kPi);
}

}  // namespace
