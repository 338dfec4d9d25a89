// The camera manager: start-up fallback, blended and immediate switches,
// the input gate, reset, the zoom and listener answers, serialization and
// the display's view of it.

#include <memory>

#include "Camera/Behaviours/BehaviourCloseUp.h"
#include "Camera/Behaviours/BehaviourCutscene.h"
#include "Camera/Behaviours/BehaviourFreeView.h"
#include "Camera/Behaviours/BehaviourRTS.h"
#include "Camera/Display/DisplayCameraManager.h"
#include "Camera/Testing/CameraTestSupport.h"
#include "TwLib/Events/InputEvents.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using namespace ECamTest;

// Receiver for a signal without arguments. It lives on a test's stack while the signals outlive
// the test, so a test that connects one has to disconnect it before returning, or the signal would
// keep a pointer to a dead object.
struct SSwitchCounter {
    int count = 0;
    void OnSwitched() { ++count; }
};

class CameraManagerTest : public CameraTest {
protected:
    // The x the manager pushed to the render camera's frame. During a blend it differs from the
    // position of GetCurrentCamera(), which already follows the new behaviour.
    float FramePosX() { return m_Frame->GetMatrix()->pos.x; }
};

// The start-up index 6 names a slot without a behaviour, so the first Update has nothing to drive
// the camera and falls back to slot 0.
TEST_F(CameraManagerTest, FirstUpdateFallsBackToTheStrategyCameraWithoutABlend) {
    EXPECT_EQ(Manager().GetActiveBehaviour(), 6);
    Manager().Update(0, 1.0f, 1.0);
    EXPECT_EQ(Manager().GetActiveBehaviour(), 0);
    EXPECT_FALSE(Manager().IsBlending());
    const auto& s = ECam::GetStrategyCamera().State();
    const ECam::Vec3 eye = Manager().GetCurrentCamera().GetPosition();
    // The eye stands above the look-at point by the distance times the sine of the zoom angle,
    // which is kept in degrees: a distance of 1000 at 30 degrees gives 500.
    EXPECT_NEAR(eye.z, s.LookAt[2] + s.Distance * std::sin(s.ZoomAngle * 3.14159265f / 180), 1.0f);
    EXPECT_EQ(m_Frame->GetMatrix()->pos.z, eye.z);
}

// Time comes solely from the arguments of Update, so the test steps through the blend without
// waiting.
TEST_F(CameraManagerTest, BlendRunsOneSecondOfUpdateTimeAndBlocksInput) {
    auto& free = ECam::GetFreeViewCamera();
    Manager().Update(0, 1.0f, 1.0);
    const float rtsX = Manager().GetCurrentCamera().GetPosition().x;
    // A thousand units apart in x, the two views are far enough from each other for a half-way
    // frame to be told from either end.
    free.SetPosition(rtsX + 1000, 2800, 2290);
    SSwitchCounter switched;
    Tw::Connect(Manager().GetBehaviourSwitchedSignal(), &switched, &SSwitchCounter::OnSwitched);
    // The 0.3 merely asks for a blend and is not its length: the frame is still half-way at 1.5,
    // half a second after the switch.
    Manager().SwitchBehaviour(2, 0.3f);
    EXPECT_EQ(switched.count, 1);
    EXPECT_TRUE(Manager().IsBlending());
    const Tw::CKeyEvent key(Tw::EventKeyDown, 38);
    const float farBefore = m_Render->GetFarClipPlane();
    // The weight is the time elapsed before the frame: half a second in,
    // the frame is halfway between the views.
    Manager().Update(0, 1.0f, 1.0);
    // No time has passed since the last update, so the weight is 0 and the frame still shows the
    // old view.
    EXPECT_NEAR(FramePosX(), rtsX, 1e-2f);
    // The first update at 1.5 draws with weight 0 and then adds the half second; the second adds
    // no time and draws with the 0.5 gathered so far.
    Manager().Update(0, 1.5f, 1.5);
    Manager().Update(0, 1.5f, 1.5);
    const float freeX = Manager().GetCurrentCamera().GetPosition().x;
    EXPECT_GT(std::fabs(freeX - rtsX), 100.0f);
    EXPECT_NEAR(FramePosX(), 0.5f * (rtsX + freeX), 1.0f);
    EXPECT_FALSE(Manager().HandleInput(key));
    EXPECT_EQ(m_Render->GetFarClipPlane(), farBefore);  // only the frame is written
    // The update at 2.0 brings the elapsed time to one second and the one at 2.01 takes it past,
    // so the check does not depend on what happens at exactly one second.
    Manager().Update(0, 2.0f, 2.0);
    Manager().Update(0, 2.01f, 2.01);
    EXPECT_FALSE(Manager().IsBlending());
    Manager().Update(0, 2.02f, 2.02);
    EXPECT_NEAR(FramePosX(), Manager().GetCurrentCamera().GetPosition().x, 1e-2f);
    // The key refused in mid-blend is now taken, which shows that the blend was the reason for the
    // refusal.
    EXPECT_TRUE(Manager().HandleInput(key));
    Tw::DisconnectSlotsOf(Manager().GetBehaviourSwitchedSignal(), &switched);
}

TEST_F(CameraManagerTest, ZeroOrNegativeBlendSwitchesAtOnce) {
    Manager().Update(0, 1.0f, 1.0);
    for (float blend : {0.0f, -1.0f}) {
        // Without a blend the frame takes this x unchanged, so the check below can ask for
        // equality instead of a tolerance.
        ECam::GetCutsceneCamera().SetPosition(100, 200, 3000);
        Manager().SwitchBehaviour(3, blend);
        EXPECT_FALSE(Manager().IsBlending());
        Manager().Update(0, 2.0f, 2.0);
        EXPECT_EQ(FramePosX(), 100);
        // Back to the strategy camera, so that the second pass again switches from another slot.
        Manager().SwitchBehaviour(0, 0);
    }
}

// Slot 4 never gets a behaviour. Switching to it is accepted and reported until the next Update,
// which moves on to slot 0 and leaves the blend running.
TEST_F(CameraManagerTest, EmptySlotFallsBackToTheStrategyCameraWhileTheBlendGoesOn) {
    Manager().Update(0, 1.0f, 1.0);
    Manager().SwitchBehaviour(2, 0);
    Manager().Update(0, 1.1f, 1.1);
    Manager().SwitchBehaviour(4, 2.5f);
    EXPECT_EQ(Manager().GetActiveBehaviour(), 4);
    EXPECT_TRUE(Manager().IsBlending());
    // With an empty slot active, the questions passed on to the behaviour answer false.
    EXPECT_FALSE(Manager().IsMoving());
    EXPECT_FALSE(Manager().HandleInput(Tw::CKeyEvent(Tw::EventKeyDown, 38)));
    Manager().Update(0, 1.2f, 1.2);
    EXPECT_EQ(Manager().GetActiveBehaviour(), 0);
    // Falling back also attaches the strategy camera to the manager's current camera; a behaviour
    // that does not drive has none.
    EXPECT_EQ(ECam::GetStrategyCamera().GetCamera(), &Manager().GetCurrentCamera());
    EXPECT_TRUE(Manager().IsBlending());
    // 1.2 seconds after the switch the blend is over, although 2.5 was passed.
    Manager().Update(0, 2.3f, 2.3);
    EXPECT_FALSE(Manager().IsBlending());
}

TEST_F(CameraManagerTest, ResetAndTheZoomAndListenerAnswers) {
    auto& rts = ECam::GetStrategyCamera();
    Manager().Update(0, 1.0f, 1.0);
    // Gives Reset a restriction to clear; both the flag and the offset are checked afterwards.
    rts.SetRestriction(true, 300);
    Manager().SwitchBehaviour(1, 0);
    float f, lo, hi;
    // The close-up camera has no zoom range: the answer is false, but the three outputs are still
    // filled, with 0.5.
    EXPECT_FALSE(Manager().GetZoomFactorRange(f, lo, hi));
    EXPECT_EQ(f, 0.5f);
    EXPECT_EQ(lo, 0.5f);
    EXPECT_EQ(hi, 0.5f);
    float x, y, z;
    // Without a target of its own the behaviour yields false, and the output holds the camera's
    // position instead.
    EXPECT_FALSE(Manager().GetListenerTarget(x, y, z));
    EXPECT_EQ(x, Manager().GetCurrentCamera().GetPosition().x);
    Manager().Reset();
    EXPECT_EQ(Manager().GetActiveBehaviour(), 0);
    EXPECT_FALSE(rts.State().CameraRestrictionCircular);
    EXPECT_EQ(rts.State().CameraRestrictionOffset, 0);
    EXPECT_TRUE(Manager().GetZoomFactorRange(f, lo, hi));
    EXPECT_FLOAT_EQ(f, 0.7f);
    EXPECT_EQ(hi, 1.0f);
    // Flat ground at 77 shows that the listener's height comes from the terrain and not from the
    // look-at height.
    Fake.Terrain = [](float, float) { return 77.0f; };
    EXPECT_TRUE(Manager().GetListenerTarget(x, y, z));
    EXPECT_EQ(x, rts.State().LookAt[0]);
    EXPECT_EQ(z, 77.0f);
    Manager().SetZoomFactor(5);  // the manager does not clamp
    EXPECT_EQ(Manager().GetZoomFactor(), 5);
    rts.SetZoomFactor(5);  // the strategy camera does
    EXPECT_EQ(Manager().GetZoomFactor(), 1);
}

// Saves the one global manager into memory. The stream is rewound after the writer has finished,
// so that a reader starts at the first byte.
std::unique_ptr<Tw::CMemoryStream> Write(uint32_t mode) {
    auto stream = std::make_unique<Tw::CMemoryStream>();
    std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, stream.get(), false));
    writer->WriteObject(ECam::GetCameraManager(), "CameraManager", 0);
    writer->Finish();
    stream->SetPosition(0);
    return stream;
}

// Loads into the existing manager instead of creating one, under the same object name that Write
// uses. Refused data surfaces as a Tw::CException.
void Read(Tw::CMemoryStream& stream) {
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    reader->ReadIntoObject(ECam::GetCameraManager(), "CameraManager", 0);
}

// Gives each of the four written behaviours a value of its own, then takes the state through XML
// and binary in turn. The binary pass writes what the XML pass has read back.
TEST_F(CameraManagerTest, WrittenStateReadsBackAndTheThroneRoomIsNotWritten) {
    auto& rts = ECam::GetStrategyCamera();
    Manager().Update(0, 1.0f, 1.0);
    rts.State().Distance = 4321;
    rts.State().LookAt[0] = 1234;
    ECam::GetCloseUpCamera().State().Yaw = 33;
    ECam::GetFreeViewCamera().State().Position[2] = 999;
    ECam::GetCutsceneCamera().SetLookAt(7, 8, 9);
    Manager().SwitchBehaviour(2, 0);
    Manager().SetEnableControl(false);
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        auto stream = Write(mode);
        if (mode == Tw::SerializationModeXml) {
            const std::string xml(reinterpret_cast<const char*>(stream->GetData()), stream->GetSize());
            // A name that is not found yields npos, the largest size_t, which breaks the chain of
            // comparisons at that place; only the last one needs a test of its own.
            const size_t a = xml.find("EnableControl"), b = xml.find("ActiveBehaviour"), c = xml.find("BehaviourRTS"),
                         d = xml.find("BehaviourCloseUp"), e = xml.find("BehaviourFreeView"),
                         f = xml.find("BehaviourCutscene");
            EXPECT_TRUE(a < b && b < c && c < d && d < e && e < f && f != std::string::npos) << xml;
            EXPECT_EQ(xml.find("ThroneRoom"), std::string::npos);
            EXPECT_NE(xml.find("LookAtX"), std::string::npos);
        }
        // Defaults first, then an update that attaches the strategy camera: the read has to bring
        // back the values and also hand the camera over from slot 0 to slot 2.
        Manager().RestoreDefaults();
        Manager().Update(0, 1.0f, 1.0);
        Read(*stream);
        EXPECT_EQ(Manager().GetActiveBehaviour(), 2);
        EXPECT_FALSE(Manager().GetEnableControl());
        EXPECT_EQ(rts.State().Distance, 4321);
        EXPECT_EQ(rts.State().LookAt[0], 1234);
        EXPECT_EQ(rts.GetCamera(), nullptr);  // detached: slot 2 drives now
        EXPECT_EQ(ECam::GetCloseUpCamera().State().Yaw, 33);
        EXPECT_EQ(ECam::GetFreeViewCamera().State().Position[2], 999);
        EXPECT_EQ(ECam::GetCutsceneCamera().State().LookAt[2], 9);
        // Leaves slot 2 active and control off, the state the next pass writes and expects back.
        Manager().SetEnableControl(true);
        Manager().SwitchBehaviour(2, 0);
        Manager().SetEnableControl(false);
    }
}

// Both cases damage a copy of the same good XML in one place, so the exception can be put down to
// that change.
TEST_F(CameraManagerTest, ABlockOfAnotherClassOrANonFiniteValueIsRefused) {
    Manager().Update(0, 1.0f, 1.0);
    auto stream = Write(Tw::SerializationModeXml);
    std::string xml(reinterpret_cast<const char*>(stream->GetData()), stream->GetSize());
    // The close-up block names the free view's class.
    std::string changed = xml;
    const std::string closeUp = "classname=\"ECam::CCameraBehaviourCloseUp\"";
    const size_t at = changed.find(closeUp);
    ASSERT_NE(at, std::string::npos) << xml;
    changed.replace(at, closeUp.size(), "classname=\"ECam::CCameraBehaviourFreeView\"");
    Tw::CMemoryStream bad;
    bad.Write(changed.data(), static_cast<uint32_t>(changed.size()));
    bad.SetPosition(0);
    EXPECT_THROW(Read(bad), Tw::CException);
    // The active behaviour still drives the camera.
    EXPECT_EQ(ECam::GetStrategyCamera().GetCamera(), &Manager().GetCurrentCamera());

    std::string infinite = xml;
    const size_t d = infinite.find("<Distance>");
    ASSERT_NE(d, std::string::npos) << xml;
    const size_t end = infinite.find("</Distance>", d);
    // The tag "<Distance>" is 10 characters long, so with d at 200 the number starts at 210 and is
    // replaced up to the closing tag.
    infinite.replace(d + 10, end - d - 10, "inf");
    Tw::CMemoryStream inf;
    inf.Write(infinite.data(), static_cast<uint32_t>(infinite.size()));
    inf.SetPosition(0);
    EXPECT_THROW(Read(inf), Tw::CException);
}

TEST_F(CameraManagerTest, DisplayReadsTheDecalValuesAndTheCloseUpMode) {
    // Installs a global object; the last line takes it out again so that later tests do not meet
    // it.
    ECam::InstallDisplayCameraManager();
    ED::IDisplayCameraManager* display = ED::GetDisplayCameraManager();
    ASSERT_NE(display, nullptr);
    Manager().Update(0, 1.0f, 1.0);
    EXPECT_EQ(display->GetDecalBias(), Manager().GetDecalBias());
    EXPECT_EQ(display->GetDecalBiasOffset(), Manager().GetDecalBiasOffset());
    SSwitchCounter switched;
    Tw::Connect(display->GetCameraModeSignal(), &switched, &SSwitchCounter::OnSwitched);
    Fake.Entities[9] = SEntity{1000, 1000, 0, 90, 150};
    ECam::GetCloseUpCamera().SetEntity(9);
    Manager().SwitchBehaviour(1, 0);
    // The display reports the mode and fires its signal on the switch itself, before any update.
    EXPECT_TRUE(display->IsCloseUpCamera());
    EXPECT_EQ(switched.count, 1);
    Manager().Update(0, 2.0f, 2.0);
    // The decal bias is read from the current camera, so it is checked after an update in which
    // the close-up camera has driven it.
    EXPECT_EQ(display->GetDecalBias(), 0.25f);
    Tw::DisconnectSlotsOf(display->GetCameraModeSignal(), &switched);
    ED::SetDisplayCameraManager(nullptr);
}

}  // namespace
