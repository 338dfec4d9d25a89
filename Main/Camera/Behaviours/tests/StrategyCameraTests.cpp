// The strategy camera: zoom curve, steps, keys, wheel, border scroll,
// dragging, the script callbacks, far clip, decal values and the eye.

#include <cmath>

#include "Camera/Behaviours/BehaviourRTS.h"
#include "Camera/Script/ScriptState.h"
#include "Camera/Testing/CameraTestSupport.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Events/InputEvents.h"

namespace {

using namespace ECamTest;
using ECam::CCameraBehaviourRTS;

class StrategyCamera : public CameraTest {
protected:
    void SetUp() override {
        CameraTest::SetUp();
        Manager().Update(0, 0.0f, 0.0);  // attach the strategy camera
    }
    // The cameras let go of the script state before it is closed, so they are not left with a
    // pointer to a closed state.
    void TearDown() override {
        ECam::SetScriptState(nullptr);
        if (m_Lua != nullptr) EScr::CloseLuaState(m_Lua);
        CameraTest::TearDown();
    }
    CCameraBehaviourRTS& Rts() { return ECam::GetStrategyCamera(); }
    CCameraBehaviourRTS::SState& S() { return Rts().State(); }
    // Updates the behaviour directly, not through the manager, with epoch 0 and one time given as
    // both float and double.
    void Frame(double t) { Rts().Update(0, static_cast<float>(t), t); }
    bool Key(uint32_t id, int code) { return Rts().HandleInput(Tw::CKeyEvent(id, code)); }
    bool Mouse(uint32_t id, int keyData, int x, int y, int delta = 0) {
        return Rts().HandleInput(Tw::CMouseEvent(id, keyData, 1, x, y, delta));
    }
    // A script state with the border-scroll callback answering `result`.
    void AttachScript(const char* chunk) {
        m_Lua = EScr::CreateLuaState(nullptr, 0);
        // A failed ASSERT returns from this helper only; the calling test would go on.
        ASSERT_NE(m_Lua, nullptr);
        ASSERT_TRUE(m_Lua->RunString(chunk));
        ECam::SetScriptState(m_Lua);
    }
    // Owned by the fixture: TearDown closes it, and a test that attaches a second script must
    // close the first itself.
    EScr::CLuaState* m_Lua = nullptr;
};

// The callback answers 'x', which is no number, so the built-in curve has to supply the distance,
// angle and field of view. The list of calls shows which factor was passed.
TEST_F(StrategyCamera, ZoomCurveAndItsScriptCallback) {
    AttachScript("calls = {} function GameCallback_Camera_CalculateZoom(f) calls[#calls + 1] = f return 'x' end");
    struct Case {
        float factor, distance, angle, fov;
    };
    for (const Case c : {Case{0.7f, 15912, 67.16f, 46.4f}, Case{1.0f, 30600, 110, 47}}) {
        S().ZoomFactor = c.factor;
        Frame(1.0);
        Frame(1.01);
        EXPECT_NEAR(S().Distance, c.distance, 0.5f);
        EXPECT_NEAR(S().ZoomAngle, c.angle, 1e-3f);
        EXPECT_NEAR(S().FOV, c.fov, 1e-4f);
        // The next case starts at 1.0 again, earlier than the 1.01 just used. Clearing the last
        // time keeps the clock from running backwards.
        S().LastTime = 0;
    }
    ASSERT_TRUE(m_Lua->RunString("assert(#calls >= 2 and calls[#calls] == 1)"));
    // With the curve disabled, the three values written by hand must survive the frames, while the
    // callback is still called.
    Fake.ZoomCurveDisabled = true;
    S().Distance = 1234;
    S().ZoomAngle = 50;
    S().FOV = 33;
    ASSERT_TRUE(m_Lua->RunString("calls = {}"));
    Frame(2.0);
    Frame(2.1);
    EXPECT_EQ(S().Distance, 1234);
    EXPECT_EQ(S().ZoomAngle, 50);
    EXPECT_EQ(S().FOV, 33);
    ASSERT_TRUE(m_Lua->RunString("assert(#calls >= 1)"));
    // Another name: the default function is no longer called.
    ECam::SetZoomCallbackName("Other");
    // Other records the negated factor, so one negative entry proves that it ran and that the
    // default function, which records positive ones, did not.
    ASSERT_TRUE(m_Lua->RunString("calls = {} function Other(f) calls[#calls + 1] = -f end"));
    Frame(2.2);
    ASSERT_TRUE(m_Lua->RunString("assert(#calls == 1 and calls[1] < 0)"));
}

TEST_F(StrategyCamera, LongFramesAdvanceAtMostAStepAndNothingSteersOutsideTheWindow) {
    AttachScript("function GameCallback_Camera_GetBorderscrollFactor(n) return n end");
    S().RotationDir = 1;
    S().ScrollDirY = 1;
    S().ZoomStateDir = -1;
    S().ZoomFactor = 0.5f;
    Frame(1.0);
    const float rotation = S().RotationAngle, zoom = S().ZoomFactor;
    const float lookY = S().LookAt[1];
    Frame(1.4);
    // The frame lasts 0.4 seconds but counts as 0.15: 100 degrees a second gives 15 degrees
    // instead of 40, and the zoom factor drops by 0.3 instead of 0.8.
    EXPECT_NEAR(S().RotationAngle - rotation, 100 * 0.15f, 1e-3f);
    EXPECT_NEAR(zoom - S().ZoomFactor, 2.0f * 0.15f, 1e-4f);
    EXPECT_GT(std::fabs(S().LookAt[1] - lookY), 1.0f);
    // Outside: no steering, far clip or field of view, but the entity is
    // still followed and the eye still placed.
    CursorOutside();
    auto& camera = Manager().GetCurrentCamera();
    // Marker values: if the frame still set the far clip or the field of view, 1 and 12 would be
    // overwritten.
    camera.SetFarClip(1);
    camera.SetFieldOfView(12);
    Fake.Entities[4] = SEntity{9000, 8000, 50, 0, 0};
    S().EntityID = 4;
    const float r2 = S().RotationAngle, z2 = S().ZoomFactor;
    Frame(1.5);
    EXPECT_EQ(S().RotationAngle, r2);
    EXPECT_EQ(S().ZoomFactor, z2);
    EXPECT_EQ(camera.GetFarClip(), 1);
    EXPECT_EQ(camera.GetFieldOfView(), 12);
    EXPECT_EQ(S().LookAt[0], 9000);
    EXPECT_EQ(camera.GetLookAt().x, 9000);
}

TEST_F(StrategyCamera, ZoomStopsAtTheMaximumWithAPauseAndMapModeKeepsItsView) {
    S().ZoomFactor = 0.95f;
    Frame(1.0);
    ASSERT_TRUE(Mouse(Tw::EventMouseWheel, 0, 400, 300, -120));  // zoom out
    EXPECT_EQ(S().ZoomStateDir, 1);
    Frame(1.1);
    // The step ends exactly on the maximum, and reaching it starts a pause of 0.4 seconds.
    EXPECT_EQ(S().ZoomFactor, 1.0f);
    EXPECT_NEAR(S().ZoomPause, 0.4f, 1e-6f);
    Key(Tw::EventKeyDown, 34);  // Page Down at the maximum
    // Only 0.2 seconds have gone by, so the pause still runs and the frame clears the direction
    // that Page Down set.
    Frame(1.3);
    EXPECT_EQ(S().ZoomStateDir, 0);  // blocked by the pause
    EXPECT_EQ(S().ZoomFactor, 1.0f);
    Frame(1.6);
    Key(Tw::EventKeyDown, 34);
    Frame(1.7);
    EXPECT_EQ(S().ZoomFactor, 1.0f);
    // The pause has run out by now, and pressing on at the maximum neither passes 1 nor starts a
    // new one.
    EXPECT_EQ(S().ZoomPause, 0);

    Rts().EnableMapMode(true);
    // Both this factor and the zoom-in key have to lose against map mode. The next frame puts the
    // factor back to 1, starts a pause of 0.3 seconds and sets the fixed angle, distance and field
    // of view.
    S().ZoomFactor = 0.5f;
    Key(Tw::EventKeyDown, 33);  // zoom in
    Frame(1.8);
    EXPECT_EQ(S().ZoomFactor, 1.0f);
    EXPECT_NEAR(S().ZoomPause, 0.3f, 1e-6f);
    EXPECT_TRUE(S().IsMapModeActive);
    EXPECT_EQ(S().ZoomAngle, 80);
    EXPECT_EQ(S().Distance, 35000);
    EXPECT_EQ(S().FOV, 30);
}

TEST_F(StrategyCamera, SettersClampAndWrap) {
    // The angle is kept strictly between 0 and 90, at 0.1 to 89.9, so the view is never quite
    // level or straight down.
    Rts().SetZoomAngle(90);
    EXPECT_FLOAT_EQ(S().ZoomAngle, 89.9f);
    Rts().SetZoomAngle(0);
    EXPECT_FLOAT_EQ(S().ZoomAngle, 0.1f);
    // 540 leaves a remainder of 180, which is still in range and stays. -190 is below -180, so 360
    // is added to give 170.
    Rts().SetRotationAngle(540);
    EXPECT_EQ(S().RotationAngle, 180);
    Rts().SetRotationAngle(-190);
    EXPECT_EQ(S().RotationAngle, 170);
    S().RotationAngle = 30;
    // Space turns the view back to -45 at once. It is not a held movement, so IsMoving stays
    // false.
    EXPECT_TRUE(Key(Tw::EventKeyDown, 32));
    EXPECT_EQ(S().RotationAngle, -45);
    EXPECT_FALSE(Rts().IsMoving());
}

TEST_F(StrategyCamera, KeyTable) {
    struct Case {
        int key;
        // A pointer to the state member that the key drives, so one loop can check scrolling,
        // turning and zooming.
        float CCameraBehaviourRTS::SState::*field;
        float down;
    };
    using St = CCameraBehaviourRTS::SState;
    // Codes are Windows virtual keys. Left and up scroll with +1, right and down with -1; Insert
    // (45) turns with -1 and Delete (46) with +1; Page Up (33) zooms in with -1 and Page Down (34)
    // out with +1. Releasing the key puts the direction back to 0.
    for (const Case c : {Case{37, &St::ScrollDirX, 1}, Case{39, &St::ScrollDirX, -1}, Case{38, &St::ScrollDirY, 1},
                         Case{40, &St::ScrollDirY, -1}, Case{45, &St::RotationDir, -1},
                         Case{46, &St::RotationDir, 1}, Case{33, &St::ZoomStateDir, -1},
                         Case{34, &St::ZoomStateDir, 1}}) {
        EXPECT_TRUE(Key(Tw::EventKeyDown, c.key)) << c.key;
        EXPECT_EQ(S().*c.field, c.down) << c.key;
        EXPECT_TRUE(Rts().IsMoving()) << c.key;
        EXPECT_TRUE(Key(Tw::EventKeyUp, c.key)) << c.key;
        EXPECT_EQ(S().*c.field, 0) << c.key;
        EXPECT_FALSE(Rts().IsMoving()) << c.key;
    }
    EXPECT_TRUE(Key(Tw::EventKeyDown, 17));
    EXPECT_TRUE(Rts().IsMoving());
    EXPECT_TRUE(Key(Tw::EventKeyUp, 17));
    // Ctrl (17) sets cursor 24 while held and -1 on release. The list is compared whole, so the
    // eight keys before it must not have touched the cursor.
    EXPECT_EQ(Fake.Cursors, (std::vector<int>{24, -1}));
    EXPECT_FALSE(Key(Tw::EventKeyDown, 65));
    EXPECT_FALSE(Key(Tw::EventKeyUp, 65));
    // Releasing one key clears moving while another is still held.
    Key(Tw::EventKeyDown, 37);
    Key(Tw::EventKeyDown, 38);
    Key(Tw::EventKeyUp, 37);
    EXPECT_FALSE(Rts().IsMoving());
    EXPECT_EQ(S().ScrollDirY, 1);
}

TEST_F(StrategyCamera, WheelStopEventAndDisabledInput) {
    // Ctrl makes the wheel turn the view instead of zooming. Either way one notch sets a direction
    // and 0.15 seconds for it to act; the sign of the notch gives the direction.
    EXPECT_TRUE(Mouse(Tw::EventMouseWheel, Tw::kKeyDataCtrl, 0, 0, 120));
    EXPECT_FLOAT_EQ(S().RotationWheelTime, 0.15f);
    EXPECT_EQ(S().RotationDir, -1);
    EXPECT_TRUE(Mouse(Tw::EventMouseWheel, Tw::kKeyDataCtrl, 0, 0, -120));
    EXPECT_EQ(S().RotationDir, 1);
    EXPECT_TRUE(Mouse(Tw::EventMouseWheel, 0, 0, 0, 120));
    EXPECT_FLOAT_EQ(S().ZoomStateWheelTime, 0.15f);
    EXPECT_EQ(S().ZoomStateDir, -1);
    S().ScrollDirX = S().ScrollDirY = 1;
    // Clears both scroll directions, yet answers false, so the event counts as not handled.
    EXPECT_FALSE(Rts().HandleInput(Tw::CEvent(0x50002)));
    EXPECT_EQ(S().ScrollDirX, 0);
    EXPECT_EQ(S().ScrollDirY, 0);
    Key(Tw::EventKeyDown, 37);
    Mouse(Tw::EventMouseButtonDown, Tw::kMouseButtonMiddle, 400, 300);
    // Disabling input does nothing by itself here; it is the next event that is refused and clears
    // whatever was still active, including the drag and its mouse capture.
    Fake.InputEnabled = false;
    EXPECT_FALSE(Key(Tw::EventKeyDown, 38));
    EXPECT_EQ(S().ScrollDirX, 0);
    EXPECT_EQ(S().ScrollDirY, 0);
    EXPECT_EQ(S().RotationDir, 0);
    EXPECT_EQ(S().ZoomStateDir, 0);
    EXPECT_EQ(S().RotationWheelTime, 0);
    EXPECT_FALSE(Rts().IsMoving());
    EXPECT_EQ(Fake.Captures.back(), false);
}

TEST_F(StrategyCamera, BorderScroll) {
    struct Case {
        int x, y;
        float dirX, dirY;
        bool handled;
    };
    // Positions lie 2 pixels from an edge of the 800 by 600 client area. The left and top edges
    // scroll with +1, the right and bottom with -1, and a corner does both. In the middle both
    // directions return to 0 and the move is not taken.
    for (const Case c : {Case{2, 300, 1, 0, true}, Case{798, 300, -1, 0, true}, Case{400, 2, 0, 1, true},
                         Case{400, 598, 0, -1, true}, Case{400, 300, 0, 0, false}, Case{2, 2, 1, 1, true}}) {
        EXPECT_EQ(Mouse(Tw::EventMouseMove, 0, c.x, c.y), c.handled) << c.x << "," << c.y;
        EXPECT_EQ(S().ScrollDirX, c.dirX) << c.x << "," << c.y;
        EXPECT_EQ(S().ScrollDirY, c.dirY) << c.x << "," << c.y;
    }
    // A border of 0 turns border scrolling off. The 1 left by the corner case stays because the
    // directions are not even reset.
    S().ScrollBorderSize = 0;
    EXPECT_FALSE(Mouse(Tw::EventMouseMove, 0, 0, 0));
    EXPECT_EQ(S().ScrollDirX, 1);  // left alone
}

TEST_F(StrategyCamera, DraggingKeepsTheGroundPointUnderTheCursor) {
    S().RotationAngle = 0;
    Manager().Update(0, 1.0f, 1.0);
    Manager().Update(0, 1.01f, 1.01);
    // The ground point under pixel (500, 400) on the flat ground z = 0.
    auto groundUnder = [&](float x, float y) {
        Kit::Line ray{};
        m_Render->CalcPixelRay(&ray, {x, y});
        // The share of the ray at which z reaches 0: a ray from z 100 to z -300 gives 100 / 400 =
        // 0.25. It needs a ray that is not level.
        const float t = ray.start.z / (ray.start.z - ray.end.z);
        return ECam::Vec3{ray.start.x + (ray.end.x - ray.start.x) * t, ray.start.y + (ray.end.y - ray.start.y) * t,
                          0};
    };
    const ECam::Vec3 grabbed = groundUnder(500, 400);
    // The height grabbed is the z = 0 plane that groundUnder uses, so the two points can be
    // compared.
    Fake.PickZ = 0;
    EXPECT_TRUE(Mouse(Tw::EventMouseButtonDown, Tw::kMouseButtonMiddle, 500, 400));
    EXPECT_EQ(Fake.Cursors.back(), 30);
    EXPECT_TRUE(Rts().IsMoving());
    EXPECT_TRUE(Mouse(Tw::EventMouseMove, 0, 450, 300));
    Manager().Update(0, 1.02f, 1.02);
    const ECam::Vec3 now = groundUnder(450, 300);
    // The point grabbed at (500, 400) must now lie under (450, 300), to within 25 units.
    EXPECT_NEAR(now.x, grabbed.x, 25.0f);
    EXPECT_NEAR(now.y, grabbed.y, 25.0f);
    // A drag plane above the whole ray changes nothing.
    S().DragHeight = 1e6f;
    const float x = S().LookAt[0];
    EXPECT_FALSE(Mouse(Tw::EventMouseMove, 0, 300, 200));
    EXPECT_EQ(S().LookAt[0], x);
    EXPECT_TRUE(Mouse(Tw::EventMouseButtonUp, Tw::kMouseButtonMiddle, 300, 200));
    EXPECT_FALSE(Rts().IsMoving());
    EXPECT_EQ(Fake.Captures, (std::vector<bool>{true, false}));
}

TEST_F(StrategyCamera, BorderFactorFromTheScript) {
    struct Case {
        const char* chunk;
        bool moves;
    };
    // A number moves the view, and so does the string '2', which converts to one. A missing
    // function, an error, a table and an infinite result all leave it still.
    for (const Case c : {Case{"function GameCallback_Camera_GetBorderscrollFactor(n) return n end", true},
                         Case{"function GameCallback_Camera_GetBorderscrollFactor(n) return '2' end", true},
                         Case{"x = 1", false},
                         Case{"function GameCallback_Camera_GetBorderscrollFactor(n) error('no') end", false},
                         Case{"function GameCallback_Camera_GetBorderscrollFactor(n) return {} end", false},
                         Case{"function GameCallback_Camera_GetBorderscrollFactor(n) return 1/0 end", false}}) {
        // Detached first, then closed, so the camera does not hold the old state while the next
        // one is made.
        ECam::SetScriptState(nullptr);
        if (m_Lua != nullptr) EScr::CloseLuaState(m_Lua);
        AttachScript(c.chunk);
        S().ScrollDirX = 1;
        S().LastTime = 0;
        Frame(1.0);
        const float x = S().LookAt[0];
        Frame(1.1);
        EXPECT_EQ(S().LookAt[0] != x, c.moves) << c.chunk;
    }
    // Without a state nothing scrolls either.
    ECam::SetScriptState(nullptr);
    const float x = S().LookAt[0];
    Frame(1.2);
    EXPECT_EQ(S().LookAt[0], x);
}

TEST_F(StrategyCamera, EndlessCallbacksAreStoppedByTheScriptLimits) {
    AttachScript(
        "zoomCalls = 0 "
        "function GameCallback_Camera_GetBorderscrollFactor(n) while true do end end "
        "function GameCallback_Camera_CalculateZoom(f) zoomCalls = zoomCalls + 1 while true do end end");
    EScr::SScriptLimits limits;
    // A loop without end is bound to use this up, while the short chunks run further down fit well
    // within it.
    limits.m_InstructionBudget = 100000;
    limits.m_TimeLimitMs = 0;
    limits.m_TurnBudgetMs = 0;
    m_Lua->SetScriptLimits(limits);
    S().ScrollDirX = 1;
    S().ZoomFactor = 0.7f;
    Frame(1.0);
    const float x = S().LookAt[0];
    Frame(1.1);
    // The stopped border callback counts as 0; the zoom curve goes on.  The
    // zoom callback, a callback of the camera type, is switched off once it
    // was stopped, until the camera gets a state again.
    EXPECT_EQ(S().LookAt[0], x);
    // The same distance that the zoom curve test expects for factor 0.7, so stopping the callbacks
    // did not disturb the curve.
    EXPECT_NEAR(S().Distance, 15912, 0.5f);
    EXPECT_TRUE(m_Lua->RunString("assert(zoomCalls == 1)"));
    // The state stays usable.
    EXPECT_TRUE(m_Lua->RunString("function GameCallback_Camera_GetBorderscrollFactor(n) return n end"));
    Frame(1.2);
    EXPECT_NE(S().LookAt[0], x);
}

TEST_F(StrategyCamera, FarClipDecalValuesAndEye) {
    S().ZoomFactor = 0.5f;  // distance 9000, angle 47, fov 46
    Manager().GetCurrentCamera().SetFieldOfView(46);
    // Limits this wide leave the computed far clip uncut.
    Fake.FarLo = 0;
    Fake.FarHi = 1e9f;
    Frame(1.0);
    Frame(1.01);
    // The angle from the vertical is 43 degrees, and half the field of view adds 23, giving 66,
    // below the cap of 82.5. The far clip is then 9500 / cos 66 + 500, about 23857, where 9500 is
    // the distance plus 500.
    const float a = std::max(std::fabs(90.0f - 47.0f), 20.0f), b = std::min(a + 23.0f, 82.5f);
    EXPECT_NEAR(Manager().GetCurrentCamera().GetFarClip(), 9500.0f / std::cos(b * 3.14159265f / 180) + 500, 1.0f);
    // Now the upper limit cuts the computed value to 5000, and further down the lower limit raises
    // it to 90000.
    Fake.FarHi = 5000;
    Frame(1.02);
    EXPECT_EQ(Manager().GetCurrentCamera().GetFarClip(), 5000);
    Fake.FarLo = 90000;
    Fake.FarHi = 100000;
    Frame(1.03);
    EXPECT_EQ(Manager().GetCurrentCamera().GetFarClip(), 90000);
    // Eye and decal values over flat ground at height 0.
    S().RotationAngle = 30;
    S().LookAt[2] = 0;
    Frame(1.04);
    const ECam::Vec3 eye = Manager().GetCurrentCamera().GetPosition();
    const float d = S().Distance, za = S().ZoomAngle * 3.14159265f / 180, ra = 30 * 3.14159265f / 180;
    // The eye lies behind the look-at point: at 30 degrees it is shifted towards positive x and
    // negative y, as in OrbitEye.
    EXPECT_NEAR(eye.x - S().LookAt[0], d * std::cos(za) * std::sin(ra), 0.5f);
    EXPECT_NEAR(eye.y - S().LookAt[1], -d * std::cos(za) * std::cos(ra), 0.5f);
    EXPECT_NEAR(eye.z, d * std::sin(za), 0.5f);
    EXPECT_FLOAT_EQ(Manager().GetDecalBias(), 0.7f);  // above the 5000 range
    Rts().SetRenderParams(0.2f, 0.6f, 3.0f, 1.0f, 20000);
    Frame(1.05);
    // The eye is about 6582 up, so g is about 0.33. The bias rises from 0.2 at the ground to 0.6
    // at 20000, here about 0.33; the offset rises from 1 to 3, here about 1.66.
    const float g = eye.z / 20000;
    EXPECT_NEAR(Manager().GetDecalBias(), 0.2f + 0.4f * g, 1e-4f);
    EXPECT_NEAR(Manager().GetDecalBiasOffset(), 3.0f + (1.0f - 3.0f) * (1 - g), 1e-4f);
}

// The far clip takes the field of view the camera held before this
// frame's update gives it the strategy camera's.
TEST_F(StrategyCamera, TheFarClipUsesTheFieldOfViewFromBeforeTheFrame) {
    S().ZoomFactor = 0.5f;  // distance 9000, angle 47, fov 46
    Fake.FarLo = 0;
    Fake.FarHi = 1e9f;
    Frame(1.0);
    Manager().GetCurrentCamera().SetFieldOfView(20);
    Frame(1.01);
    // Half of the old 20 degrees is 10, so the angle is 53 and the far clip about 16286. Using the
    // new 46 would give about 23857.
    const float a = std::max(std::fabs(90.0f - 47.0f), 20.0f), b = std::min(a + 10.0f, 82.5f);
    EXPECT_NEAR(Manager().GetCurrentCamera().GetFarClip(), 9500.0f / std::cos(b * 3.14159265f / 180) + 500, 1.0f);
    EXPECT_FLOAT_EQ(Manager().GetCurrentCamera().GetFieldOfView(), 46);
}

// A wheel turn rotates while its time lasts and stops its direction once a
// further step would take the time below 0 (equal to 0 still turns).
TEST_F(StrategyCamera, TheWheelRotationStopsWhenItsTimeRunsOut) {
    S().RotationAngle = 0;
    S().RotationWheelSpeed = 2500;
    // At this speed a step would turn 6.25 degrees, so the values expected below can only come
    // from the wheel speed.
    S().RotationSpeedKeyboard = 100;
    Frame(1.0);
    S().RotationWheelTime = 0.125f;
    S().RotationDir = 1;
    const struct {
        double Time;
        float Turned;  // degrees in this step
        float Dir;     // afterwards
    } steps[] = {{1.0625, 0.125f * 2500 * 0.0625f, 1}, {1.125, 0.0625f * 2500 * 0.0625f, 0}, {1.1875, 0, 0}};
    for (const auto& step : steps) {
        const float before = S().RotationAngle;
        Frame(step.Time);
        EXPECT_NEAR(S().RotationAngle - before, step.Turned, 1e-3f) << step.Time;
        EXPECT_EQ(S().RotationDir, step.Dir) << step.Time;
    }
}

// Moving the look-at ends keyboard moving and dragging, unless the zoom
// curve is disabled.
TEST_F(StrategyCamera, ResetInputStateKeepsTheInputWhileTheZoomCurveIsDisabled) {
    for (const bool disabled : {false, true}) {
        Fake.ZoomCurveDisabled = disabled;
        Key(Tw::EventKeyDown, 38);
        Mouse(Tw::EventMouseButtonDown, Tw::kMouseButtonMiddle, 400, 300);
        Rts().SetPosition(1000, 2000, 0);
        EXPECT_EQ(S().KeyboardMoving, disabled) << disabled;
        EXPECT_EQ(S().Dragging, disabled) << disabled;
        EXPECT_EQ(S().LookAt[0], 1000) << disabled;
        // In the disabled pass the drag and the key are still active here and have to be ended by
        // hand.
        Rts().StopDrag();
        Key(Tw::EventKeyUp, 38);
    }
}

// Scrolling forwards moves the look-at ScrollSpeed units a second along the
// view's flat forward direction (north, unturned).
TEST_F(StrategyCamera, TheForwardScrollRunsAtItsSpeedPerSecond) {
    AttachScript("function GameCallback_Camera_GetBorderscrollFactor(n) return 1 end");
    S().RotationAngle = 0;
    S().ScrollSpeed = 2000;
    // These two frames start the clock, so the frame at 1.11 measures 0.1 seconds, below the 0.15
    // limit on a step: 2000 * 0.1 = 200 units.
    Frame(1.0);
    Frame(1.01);
    S().ScrollDirY = 1;
    const float x = S().LookAt[0], y = S().LookAt[1];
    Frame(1.11);
    EXPECT_NEAR(S().LookAt[1] - y, 2000 * 0.1f, 0.5f);
    EXPECT_NEAR(S().LookAt[0], x, 0.01f);
}

TEST_F(StrategyCamera, EpochGroundModeViewRadiusAndFollowing) {
    Frame(1.0);
    const int resets = Fake.SmoothingResets;
    // The epoch changes from 0 to 1, which resets the smoothing once. The next update with the
    // same epoch must not do it again.
    Rts().Update(1, 1.1f, 1.1);
    EXPECT_EQ(Fake.SmoothingResets, resets + 1);
    Rts().Update(1, 1.2f, 1.2);
    EXPECT_EQ(Fake.SmoothingResets, resets + 1);
    Fake.Terrain = [](float x, float) { return x / 10; };
    // In this mode the look-at height is taken from the ground below it, here a slope of x / 10.
    // OverwriteSurfaceHeight then replaces it with a fixed 2000.
    S().UpdateZMode = 0;
    Frame(1.3);
    EXPECT_FLOAT_EQ(S().LookAt[2], S().LookAt[0] / 10);
    S().OverwriteSurfaceHeight = true;
    Frame(1.4);
    EXPECT_EQ(S().LookAt[2], 2000);
    S().FOV = 40;
    S().ZoomAngle = 5;  // a would be below 0.1
    S().Distance = 1000;
    // Three quarters of half the field of view is 15 degrees. The zoom angle of 5 degrees is about
    // 0.087 radians and is raised to 0.1, which keeps the divisor away from 0; the radius is about
    // 2592.
    const float b = 0.75f * 20 * 3.14159265f / 180;
    EXPECT_NEAR(Rts().GetViewRadius(), 1000 * std::fabs(std::sin(b) / std::sin(0.1f)), 0.5f);
}

}  // namespace
