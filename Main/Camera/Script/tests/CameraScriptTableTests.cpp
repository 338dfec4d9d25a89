// The "Camera" script table run from Lua against the real manager, the five
// cameras and the cutscene manager.

#include <cmath>
#include <filesystem>
#include <stdlib.h>
#include <set>
#include <string>

#include "Camera/Behaviours/BehaviourCloseUp.h"
#include "Camera/Behaviours/BehaviourCutscene.h"
#include "Camera/Behaviours/BehaviourFreeView.h"
#include "Camera/Behaviours/BehaviourRTS.h"
#include "Camera/Behaviours/BehaviourThroneRoom.h"
#include "Camera/Cutscene/CutsceneManager.h"
#include "Camera/Script/CameraScriptTable.h"
#include "Camera/Script/ScriptState.h"
#include "Camera/Testing/CameraTestSupport.h"
#include "Script/Lua/LuaApi.h"
#include "Script/Lua/LuaState.h"

namespace {

using namespace ECamTest;
using ECam::CCameraBehaviourRTS;

// Gives each test a fresh Lua state attached to the camera, with the strategy camera already
// active. Scripts go in through Run, and results come back through Global or straight from the
// cameras' state.
class CameraScriptTable : public CameraTest {
protected:
    void SetUp() override {
        CameraTest::SetUp();
        Manager().Update(0, 0.0f, 0.0);  // attach the strategy camera
        m_Lua = EScr::CreateLuaState(nullptr, 0);
        ASSERT_NE(m_Lua, nullptr);
        ECam::SetScriptState(m_Lua);
    }
    void TearDown() override {
        // Detach before the state is closed: the camera keeps a pointer to it and a function
        // reference into it, and both would dangle otherwise. The base fixture comes last, because
        // it takes away the host callbacks.
        ECam::SetScriptState(nullptr);
        ECam::GetCutsceneManager()->Clear();
        if (m_Lua != nullptr) EScr::CloseLuaState(m_Lua);
        CameraTest::TearDown();
    }
    bool Run(const std::string& chunk) { return m_Lua->RunString(chunk.c_str()); }
    // lua_tonumber gives 0 for nil and for booleans, so a global that was never set looks like 0.
    // Scripts here turn booleans into 1 or 0 before they are read this way.
    double Global(const char* name) {
        lua_State* L = m_Lua->GetLua();
        lua_getglobal(L, name);
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }
    // Returns the live state by reference, so tests can plant values in it before a script runs
    // and read them afterwards.
    static CCameraBehaviourRTS::SState& Rts() { return ECam::GetStrategyCamera().State(); }
    EScr::CLuaState* m_Lua = nullptr;
};

TEST_F(CameraScriptTable, TheTableHoldsItsSixtySevenFunctionsAndTheLogicsTwoDebugEntries) {
    std::set<std::string> names;
    for (const EScr::SScriptBindingNode* n = ECam::GetCameraScriptBindingList(); n != nullptr; n = n->m_Next) {
        EXPECT_STREQ(n->m_TableName, "Camera");
        // A set drops repeated names, so the count below is of distinct functions and not of list
        // nodes.
        names.insert(n->m_FunctionName);
    }
    EXPECT_EQ(names.size(), 67u);
    // Counts again from inside Lua, which shows that the nodes were really registered as callable
    // functions and not merely listed.
    ASSERT_TRUE(Run("n = 0 for k, v in pairs(Camera) do assert(type(v) == 'function') n = n + 1 end"));
    EXPECT_EQ(Global("n"), 67);
    for (const char* name : {"StartCutscene", "RTS_SetRenderParams", "ThroneRoom_SetFOV", "StopCameraFlight"}) {
        EXPECT_EQ(names.count(name), 1u) << name;
    }
    auto holds = [](EScr::TScriptBindingList list, const char* name) {
        for (const EScr::SScriptBindingNode* n = list; n != nullptr; n = n->m_Next) {
            if (std::string(n->m_FunctionName) == name) return true;
        }
        return false;
    };
    // The two debug entries are looked for in the general registries, as they are no part of the
    // "Camera" list counted above.
    EXPECT_TRUE(holds(EScr::GetGlobalStateScriptTableRegistry(), "DebugLeakMemory"));
    EXPECT_TRUE(holds(EScr::GetScriptTableRegistry(), "ForceDesync"));
    // The flights and the do-nothing entries take any arguments quietly.
    EXPECT_TRUE(Run("Camera.FlyToLookAt(1, 2, 3) Camera.ZoomSetAngleFlight('a', {}) Camera.InitCameraFlight()"));
    // Only attached states get the table.
    EScr::CLuaState* other = EScr::CreateLuaState(nullptr, 0);
    // This state was created but never passed to SetScriptState, so the global must be missing
    // from it.
    EXPECT_TRUE(other->RunString("assert(Camera == nil)"));
    EScr::CloseLuaState(other);
}

TEST_F(CameraScriptTable, StrategySettersResetTheInputStateAndGettersAnswer) {
    struct Case {
        const char* call;
        // A member pointer cannot name one element of the LookAt array, so null stands for
        // LookAt[2] in the check below.
        float CCameraBehaviourRTS::SState::*field;
        float expected;
        // Whether the call also resets the input state, which the loop detects through
        // KeyboardMoving.
        bool resets;
    };
    using S = CCameraBehaviourRTS::SState;
    const Case cases[] = {
        {"Camera.RTS_SetScrollSpeed(1500)", &S::ScrollSpeed, 1500, true},
        {"Camera.RTS_SetZoomSpeed(3.5)", &S::ZoomStateSpeed, 3.5f, true},
        {"Camera.RTS_SetZoomWheelSpeed(7)", &S::ZoomStateWheelSpeed, 7, true},
        {"Camera.RTS_SetZoomFactor(5)", &S::ZoomFactor, 5, true},  // not clamped
        {"Camera.RTS_SetZoomFactorMax(0.9)", &S::ZoomFactorMax, 0.9f, true},
        {"Camera.RTS_SetZoomFactorMin(0.1)", &S::ZoomFactorMin, 0.1f, true},
        {"Camera.RTS_SetZoomAngle(95)", &S::ZoomAngle, 89.9f, false},
        {"Camera.RTS_SetZoomAngle(-3)", &S::ZoomAngle, 0.1f, false},
        {"Camera.RTS_SetZoomDistance(4000)", &S::Distance, 4000, true},
        {"Camera.RTS_SetRotationSpeed(60)", &S::RotationSpeedKeyboard, 60, true},
        {"Camera.RTS_SetRotationAngle(400)", &S::RotationAngle, 400, true},  // not wrapped
        {"Camera.RTS_SetFOV(50)", &S::FOV, 50, true},
        {"Camera.RTS_SetMapModeZoomAngle(70)", &S::MapModeZoomAngle, 70, true},
        {"Camera.RTS_SetMapModeZoomDistance(20000)", &S::MapModeZoomDistance, 20000, true},
        {"Camera.RTS_SetMapModeFOV(25)", &S::MapModeFOV, 25, true},
        {"Camera.RTS_SetLookAtZ(321)", nullptr, 321, true},
        {"Camera.RTS_SetRestriction(250)", &S::CameraRestrictionOffset, 250, false},
        // A wrong or missing argument reads as 0.
        {"Camera.RTS_SetScrollSpeed('fast')", &S::ScrollSpeed, 0, true},
        {"Camera.RTS_SetZoomDistance()", &S::Distance, 0, true},
    };
    for (const Case& c : cases) {
        // Planted as a marker before each call: a setter that resets the input state clears it,
        // the others leave it set. RTS_SetZoomAngle(95), for example, must store 89.9 and leave
        // the marker true.
        Rts().KeyboardMoving = true;
        ASSERT_TRUE(Run(c.call)) << c.call;
        const float value = c.field != nullptr ? Rts().*c.field : Rts().LookAt[2];
        EXPECT_NEAR(value, c.expected, 1e-4f) << c.call;
        EXPECT_EQ(Rts().KeyboardMoving, !c.resets) << c.call;
    }
    // RTS_SetRestriction is given only an offset, yet the circular flag has to be on once it has
    // run.
    EXPECT_TRUE(Rts().CameraRestrictionCircular);

    ASSERT_TRUE(Run("Camera.RTS_SetLookAtPosition(1200, 3400) Camera.RTS_SetBorderScrollSize(12.9)"
                    " Camera.RTS_SetUpdateZMode(0) Camera.RTS_FollowEntity(77) Camera.RTS_SetOverwriteSurfaceHeight(true)"
                    " Camera.RTS_SetRenderParams(0.1, 0.2, 3, 4, 6000)"));
    EXPECT_EQ(Rts().LookAt[0], 1200);
    EXPECT_EQ(Rts().LookAt[1], 3400);
    // The size was given as 12.9, so the fraction is cut off and not rounded up to 13.
    EXPECT_EQ(Rts().ScrollBorderSize, 12);
    EXPECT_EQ(Rts().UpdateZMode, 0);
    EXPECT_EQ(Rts().EntityID, 77u);
    EXPECT_TRUE(Rts().OverwriteSurfaceHeight);
    EXPECT_FLOAT_EQ(Rts().BiasNearGround, 0.1f);
    EXPECT_FLOAT_EQ(Rts().HeightRange, 6000);
    // A negative entity number becomes 0 and does not wrap round to a huge unsigned id.
    ASSERT_TRUE(Run("Camera.RTS_FollowEntity(-5)"));
    EXPECT_EQ(Rts().EntityID, 0u);

    // Written straight into the state, so the getters are tested without relying on the setters.
    // The fractions 0.25, 0.125 and 0.75 are exact in binary, which allows the plain equality
    // checks below.
    Rts().ScrollSpeed = 1750;
    Rts().ZoomStateWheelSpeed = 11;
    Rts().ZoomFactor = 0.25f;
    Rts().ZoomFactorMin = 0.125f;
    Rts().ZoomFactorMax = 0.75f;
    Rts().Distance = 2222;
    Rts().RotationAngle = -30;
    ASSERT_TRUE(Run("x, y = Camera.RTS_GetLookAtPosition() s = Camera.RTS_GetScrollSpeed()"
                    " b = Camera.RTS_GetBorderScrollSize() w = Camera.RTS_GetZoomWheelSpeed()"
                    " f = Camera.RTS_GetZoomFactor() lo = Camera.RTS_GetZoomFactorMin() hi = Camera.RTS_GetZoomFactorMax()"
                    " d = Camera.RTS_GetZoomDistance() r = Camera.RTS_GetRotationAngle()"));
    // The position and the border size of 12 still come from the setter calls above; the other
    // values were planted directly.
    EXPECT_EQ(Global("x"), 1200);
    EXPECT_EQ(Global("y"), 3400);
    EXPECT_EQ(Global("s"), 1750);
    EXPECT_EQ(Global("b"), 12);
    EXPECT_EQ(Global("w"), 11);
    EXPECT_EQ(Global("f"), 0.25);
    EXPECT_EQ(Global("lo"), 0.125);
    EXPECT_EQ(Global("hi"), 0.75);
    EXPECT_EQ(Global("d"), 2222);
    EXPECT_EQ(Global("r"), -30);
}

TEST_F(CameraScriptTable, MapModeMovementAndDragging) {
    // Enabling has to give true and the toggle after it false. The last two statements turn both
    // answers into numbers for Global.
    ASSERT_TRUE(Run("Camera.RTS_EnableMapMode(true) a = Camera.RTS_IsTopViewActive()"
                    " Camera.RTS_ToggleMapMode() b = Camera.RTS_IsTopViewActive()"
                    " a = a and 1 or 0 b = b and 1 or 0"));
    EXPECT_EQ(Global("a"), 1);
    EXPECT_EQ(Global("b"), 0);

    Rts().KeyboardMoving = true;
    // Sets all four directions to 1, so one that the reset misses keeps its 1 and shows up in the
    // sum below.
    Rts().ScrollDirX = Rts().ScrollDirY = Rts().RotationDir = Rts().ZoomStateDir = 1;
    Rts().Dragging = true;
    ASSERT_TRUE(Run("Camera.RTS_ResetKeyboardMovement() Camera.RTS_StopScrolling()"));
    EXPECT_FALSE(Rts().KeyboardMoving);
    EXPECT_EQ(Rts().ScrollDirX + Rts().ScrollDirY + Rts().RotationDir + Rts().ZoomStateDir, 0);
    EXPECT_FALSE(Rts().Dragging);
    // The fake host records each CaptureMouse argument. A last entry of false means that ending
    // the drag also released the mouse.
    ASSERT_FALSE(Fake.Captures.empty());
    EXPECT_FALSE(Fake.Captures.back());
}

TEST_F(CameraScriptTable, BehavioursAndScreenPoints) {
    ASSERT_TRUE(Run("Camera.SwitchCameraBehaviour(2) n = Camera.GetCameraBehaviour()"));
    EXPECT_EQ(Global("n"), 2);
    // Without a second argument the switch is immediate; the call below passes 1 as the blend time
    // and must leave the manager blending.
    EXPECT_FALSE(Manager().IsBlending());
    ASSERT_TRUE(Run("Camera.SwitchCameraBehaviour(0, 1)"));
    EXPECT_EQ(Manager().GetActiveBehaviour(), 0);
    EXPECT_TRUE(Manager().IsBlending());

    Rts().LookAt[0] = 3000;
    Rts().LookAt[1] = 3000;
    Rts().LookAt[2] = 0;
    // Replaces the blend started above with an immediate switch, and the update then brings the
    // current camera to the new look-at point before anything is projected.
    Manager().SwitchBehaviour(0, 0);
    Manager().Update(0, 1.0f, 1.0);
    float sx = 0, sy = 0;
    // The manager's own projection serves as the expected value, so the test needs no fixed pixel
    // numbers and checks only that the script gets the same point.
    ASSERT_TRUE(Manager().WorldToScreen(3000, 3000, 0, sx, sy));
    ASSERT_TRUE(Run("sx, sy = Camera.GetScreenCoord(3000, 3000, 0) bx, by = Camera.GetScreenCoord(3000, 3000, 1e9)"));
    EXPECT_NEAR(Global("sx"), sx, 1e-3);
    EXPECT_NEAR(Global("sy"), sy, 1e-3);
    EXPECT_GT(Global("sx"), 0);
    EXPECT_EQ(Global("bx"), 0);  // behind the eye
    EXPECT_EQ(Global("by"), 0);
}

TEST_F(CameraScriptTable, TheOtherFourCameras) {
    // The distance is set far above the maximum that follows. It must still read 99999 afterwards,
    // so neither call clamps it to the range of 300 to 900.
    ASSERT_TRUE(Run("Camera.CloseUp_SetDistance(99999) Camera.CloseUp_SetDistanceMinMax(300, 900)"
                    " Camera.CloseUp_SetRevertBehindSettler(true) Camera.CloseUp_SetEntityID(12)"));
    auto& closeUp = ECam::GetCloseUpCamera().State();
    EXPECT_EQ(closeUp.Distance, 99999);
    EXPECT_EQ(closeUp.DistanceMin, 300);
    EXPECT_EQ(closeUp.DistanceMax, 900);
    EXPECT_TRUE(closeUp.RevertBehindSettler);
    ASSERT_TRUE(Run("cx, cy = Camera.CloseUp_GetLastLookAtPosition()"));
    float lx = -1, ly = -1;
    // The expected values are asked of the camera itself, since this test never sets a last
    // look-at point.
    ECam::GetCloseUpCamera().GetLastLookAt(lx, ly);
    EXPECT_EQ(Global("cx"), lx);
    EXPECT_EQ(Global("cy"), ly);

    ASSERT_TRUE(Run("Camera.FreeView_SetInverted(true) Camera.FreeView_SetPosition(1500, 2500)"
                    " fx, fy = Camera.FreeView_GetPosition()"));
    EXPECT_TRUE(ECam::GetFreeViewCamera().State().Inverted);
    EXPECT_EQ(Global("fx"), 1500);
    EXPECT_EQ(Global("fy"), 2500);

    auto& throne = ECam::GetThroneRoomCamera().State();
    ASSERT_TRUE(Run("Camera.ThroneRoom_SetInverted(1) Camera.ThroneRoom_SetPitchAndYaw(90, -180)"
                    " Camera.ThroneRoom_SetFOV(40) Camera.ThroneRoom_SetPosition(1, 2, 3)"));
    EXPECT_TRUE(throne.Inverted);
    // Scripts pass degrees and the state holds radians: 90 becomes pi / 2 and -180 becomes -pi.
    EXPECT_NEAR(throne.Pitch, M_PI / 2, 1e-5);
    EXPECT_NEAR(throne.Yaw, -M_PI, 1e-5);
    EXPECT_EQ(throne.FieldOfView, 40);
    EXPECT_NE(throne.Position[0], 1);  // not active: the position stays
    // Makes the throne room camera the active one, so the same position call that had no effect
    // above now has to take hold.
    Manager().SwitchBehaviour(ECam::SlotThroneRoom, 0);
    ASSERT_TRUE(Run("Camera.ThroneRoom_SetPosition(10, 20, 30) Camera.ThroneRoom_SetLookAt(10, 90, 30)"
                    " tx, ty = Camera.ThroneRoom_GetPosition()"));
    EXPECT_EQ(Global("tx"), 10);
    EXPECT_EQ(Global("ty"), 20);
    // The 40 was stored while another camera was active; it must show in the current camera once
    // this one has taken over.
    EXPECT_EQ(Manager().GetCurrentCamera().GetFieldOfView(), 40);

    ASSERT_TRUE(Run("Camera.Cutscene_SetFarClipPlane(12345) Camera.Cutscene_OverwriteDecalBias(-1)"));
    EXPECT_EQ(ECam::GetCutsceneCamera().State().FarClipPlane, 12345);
    // A negative bias is stored as given, neither clamped nor refused.
    EXPECT_EQ(ECam::GetCutsceneCamera().State().DecalBiasOverride, -1);
}

TEST_F(CameraScriptTable, Cutscenes) {
    ECam::CCutsceneManager& cutscenes = *ECam::GetCutsceneManager();
    ASSERT_TRUE(cutscenes.CreateCutscene(Tw::CStr("Intro")));
    ASSERT_TRUE(cutscenes.CreateCutscene(Tw::CStr("Outro")));
    // The lower-case 'intro' must find the cutscene created as Intro, so the lookup ignores case.
    // Empty text, an unknown name and a number all answer false.
    ASSERT_TRUE(Run("started = 0 function GameCallback_OnCutsceneStarted() started = started + 1 end"
                    " a = Camera.IsValidCutscene('intro') and 1 or 0 b = Camera.IsValidCutscene('') and 1 or 0"
                    " c = Camera.IsValidCutscene('Nope') and 1 or 0 d = Camera.IsValidCutscene(5) and 1 or 0"));
    EXPECT_EQ(Global("a"), 1);
    EXPECT_EQ(Global("b") + Global("c") + Global("d"), 0);

    // Only texts start cutscenes, in argument order.
    ASSERT_TRUE(Run("Camera.StartCutscene('Outro', 7, nil, 'Intro')"));
    // The number and the nil are passed over without ending the list, so Intro after them is still
    // queued: two entries, with Outro in front.
    ASSERT_EQ(cutscenes.GetQueue().size(), 2u);
    EXPECT_EQ(cutscenes.GetQueue().front(), Tw::CStr("Outro"));
    // No update has run since the call, so the script's callback is called as each cutscene is
    // started and not when it comes to play.
    EXPECT_EQ(Global("started"), 2);

    ASSERT_TRUE(Run("Camera.CancelCutscene()"));
    EXPECT_TRUE(cutscenes.IsPlaying());  // the cancel ends it at the next update
    // Empty folders do nothing.
    EXPECT_TRUE(Run("Camera.SaveAutoRecordCutscene('') Camera.LoadAndPlayAutoRecordCutscene()"));
    cutscenes.Clear();
    ASSERT_TRUE(Run("Camera.CancelCutscene()"));  // nothing plays: nothing to cancel
    EXPECT_FALSE(cutscenes.IsPlaying());
}

// Numbers that are no finite float (NaN, infinities, beyond the float range)
// change no camera: every camera then still looks from and at finite points.
TEST_F(CameraScriptTable, NumbersThatAreNotFiniteChangeNoCamera) {
    // The $ in each call marks the argument under test. The other arguments are ordinary numbers,
    // so a change could come only from the bad one.
    const char* const calls[] = {
        "Camera.RTS_SetLookAtPosition($, 10)", "Camera.RTS_SetLookAtZ($)", "Camera.RTS_SetScrollSpeed($)",
        "Camera.RTS_SetZoomFactor($)", "Camera.RTS_SetZoomDistance($)", "Camera.RTS_SetRotationAngle($)",
        "Camera.RTS_SetFOV($)", "Camera.RTS_SetZoomAngle($)", "Camera.RTS_SetRotationSpeed($)",
        "Camera.RTS_SetRenderParams(1, 2, 3, 4, $)", "Camera.RTS_SetRestriction($)",
        "Camera.SwitchCameraBehaviour(0, $)", "Camera.FreeView_SetPosition($, 1)",
        "Camera.ThroneRoom_SetPitchAndYaw(0, $)", "Camera.ThroneRoom_SetFOV($)", "Camera.CloseUp_SetDistance($)",
        "Camera.CloseUp_SetDistanceMinMax(1, $)", "Camera.Cutscene_SetFarClipPlane($)",
        "sx, sy = Camera.GetScreenCoord($, 0, 0)",
    };
    // A full copy taken before the calls, as the tests below compare fields with whatever the
    // fixture started from.
    const CCameraBehaviourRTS::SState before = Rts();
    // In Lua 0/0 gives NaN and 1/0 infinity. 1e300 is a finite double but lies far beyond the
    // largest float, about 3.4e38, so a check made on the double alone would let it through.
    for (const char* value : {"0/0", "1/0", "-1/0", "1e300"}) {
        for (std::string call : calls) {
            call.replace(call.find('$'), 1, value);
            // A bad number must not raise a script error either: the call is ignored and the chunk
            // runs on.
            ASSERT_TRUE(Run(call)) << call;
        }
        // The last call in the list stores its answer in sx, so a point that is not finite has to
        // give the screen coordinate 0.
        EXPECT_EQ(Global("sx"), 0) << value;
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Rts().LookAt[i], before.LookAt[i]) << i;
    EXPECT_EQ(Rts().ScrollSpeed, before.ScrollSpeed);
    EXPECT_EQ(Rts().ZoomFactor, before.ZoomFactor);
    EXPECT_EQ(Rts().RotationAngle, before.RotationAngle);
    EXPECT_EQ(Rts().FOV, before.FOV);
    double time = 1.0;
    for (int32_t slot : {ECam::SlotStrategy, ECam::SlotCloseUp, ECam::SlotFreeView, ECam::SlotThroneRoom}) {
        Manager().SwitchBehaviour(slot, 0);
        // The clock runs on across the cameras and never jumps back: twelve updates in all, from
        // 1.0 to about 2.1. Three frames per camera let a bad value that was stored earlier reach
        // the computed position.
        for (int frame = 0; frame < 3; ++frame, time += 0.1) Manager().Update(0, static_cast<float>(time), time);
        const ECam::CCamera& camera = Manager().GetCurrentCamera();
        for (const ECam::Vec3& point : {camera.GetPosition(), camera.GetLookAt()}) {
            EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z)) << slot;
        }
    }
}

// A script reads a recording from the data (a relative folder, through the
// file system) or from below its map's folder, never from elsewhere on the
// disk.
TEST_F(CameraScriptTable, AScriptReadsARecordingOnlyFromTheDataOrItsMapFolder) {
    namespace fs = std::filesystem;
    ECam::CCutsceneManager& cutscenes = *ECam::GetCutsceneManager();
    std::string pattern = (fs::temp_directory_path() / "camera-script-XXXXXX").string();
    // mkdtemp replaces the X characters in place and creates the folder, so the pattern must be a
    // writable string. The unique name keeps parallel runs apart.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    for (const char* folder : {"map", "map/sub", "elsewhere", "mapsibling"}) {
        fs::create_directories(root / folder);
        // Every folder gets a real recording, so a read that finds nothing was refused because of
        // its folder and not for want of a file.
        ASSERT_TRUE(ECam::CCutscene().Save((root / folder / ECam::kAutoRecordName).c_str()));
    }
    ECam::SetScriptMapFolder((root / "map").c_str());
    const struct {
        std::string folder;
        bool read;
    } cases[] = {
        {(root / "map").string(), true},
        {(root / "map" / "sub").string() + "/", true},
        {(root / "elsewhere").string(), false},
        {(root / "mapsibling").string(), false},
        {(root / "map" / ".." / "elsewhere").string(), false},
        {"/", false},
    };
    for (const auto& c : cases) {
        // Removes what the previous case loaded; otherwise a refused folder would seem to have
        // been read.
        cutscenes.Clear();
        // Long brackets keep Lua from treating backslashes in the path as escapes. Run succeeds
        // for refused folders too, so only the lookup below tells the cases apart.
        ASSERT_TRUE(Run("Camera.LoadAndPlayAutoRecordCutscene([[" + c.folder + "]])")) << c.folder;
        EXPECT_EQ(cutscenes.FindCutscene(ECam::kAutoRecordName) != nullptr, c.read) << c.folder;
    }
    // Without a map folder no disk path is read.
    ECam::SetScriptMapFolder(Tw::CStr());
    cutscenes.Clear();
    ASSERT_TRUE(Run("Camera.LoadAndPlayAutoRecordCutscene([[" + (root / "map").string() + "]])"));
    EXPECT_EQ(cutscenes.FindCutscene(ECam::kAutoRecordName), nullptr);
    cutscenes.Clear();
    fs::remove_all(root);
}

// One call that starts cutscenes by the thousand, each running a callback
// that takes its time, ends at the call's deadline.
TEST_F(CameraScriptTable, StartingCutscenesEndsAtTheCallsDeadline) {
    ECam::CCutsceneManager& cutscenes = *ECam::GetCutsceneManager();
    ASSERT_TRUE(cutscenes.CreateCutscene(Tw::CStr("Intro")));
    // Starts from the state's present limits and changes just the time, so the others stay in
    // force.
    EScr::SScriptLimits limits = m_Lua->GetScriptLimits();
    limits.m_TimeLimitMs = 200;
    m_Lua->SetScriptLimits(limits);
    // Each callback turns an empty loop 200,000 times. All 7000 starts would make 1.4 billion
    // turns, far more than fits into 200 ms.
    ASSERT_TRUE(Run("started = 0 function GameCallback_OnCutsceneStarted() started = started + 1"
                    " for i = 1, 2e5 do end end"
                    " names = {} for i = 1, 7000 do names[i] = 'Intro' end"));
    EXPECT_FALSE(Run("Camera.StartCutscene(unpack(names))"));  // stopped
    // More than 0 shows that the call really began its work, and fewer than 7000 that the deadline
    // cut it short instead of being noticed only at the end.
    EXPECT_GT(Global("started"), 0);
    EXPECT_LT(Global("started"), 7000);
    EXPECT_LT(cutscenes.GetQueue().size(), 7000u);
    cutscenes.Clear();
}

TEST_F(CameraScriptTable, AScriptSavesTheRecordingOnlyBelowTheWorkingFolder) {
    namespace fs = std::filesystem;
    ECam::CCutsceneManager& cutscenes = *ECam::GetCutsceneManager();
    // Turned on so that there is a recording to save; without one, an empty folder would prove
    // nothing about the path check.
    cutscenes.ActivateAutoRecord();
    std::string pattern = (fs::temp_directory_path() / "camera-script-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    const fs::path outside = root / "outside";
    const fs::path work = root / "work";
    fs::create_directories(outside);
    // The one folder a script may save into. It also gives "a/../../outside" an existing first
    // part from which to climb out.
    fs::create_directories(work / "a");
    // Relative folders are taken from the working folder, so run from one
    // whose parent holds the folder a script must not reach.
    const fs::path previous = fs::current_path();
    fs::current_path(work);
    // Five ways to leave the working folder: an absolute path, a direct climb, a climb hidden
    // behind a valid folder, backslashes as separators and a drive prefix.
    for (const std::string folder : {outside.string(), std::string("../outside"), std::string("a/../../outside"),
                                     std::string("..\\outside"), std::string("c:outside")}) {
        // A refused save is silent, so Run returns true here as well; what counts is what is found
        // on the disk afterwards.
        EXPECT_TRUE(Run("Camera.SaveAutoRecordCutscene([[" + folder + "]])")) << folder;
    }
    // A folder below the working folder is fine.
    EXPECT_TRUE(Run("Camera.SaveAutoRecordCutscene('a')"));
    // The current folder belongs to the whole process, so it is put back before the checks and
    // before the tree is deleted.
    fs::current_path(previous);
    EXPECT_TRUE(fs::is_empty(outside));
    size_t entries = 0;
    for (const auto& entry : fs::recursive_directory_iterator(work)) {
        (void)entry;
        ++entries;
    }
    // Counting every entry also catches a refused name taken literally: where a backslash is an
    // ordinary character, "..\outside" could appear as an odd entry inside work itself.
    EXPECT_EQ(entries, 2u) << "only a and the recording inside it";
    EXPECT_FALSE(fs::is_empty(work / "a"));
    fs::remove_all(root);
}

}  // namespace
