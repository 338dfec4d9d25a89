// The main loop and its idle frame: when OnIdle runs, the idle callback, the
// times the tools, camera and display get, the frame rate sample, the
// listener's 15 values and what happens without a document or a display.
// The display here records what the frame asks of it (the frame's order
// and arguments are what is tested; the display's own frame has its tests).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Camera/Manager/CameraManager.h"
#include "EDisplay/Services/Display/Display.h"
#include "MapEditor/Shell/GameLoop.h"
#include "MapEditor/Shell/tests/RecordingDisplay.h"
#include "Platform/Common/Clock.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/MessageQueue.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"

namespace {

namespace W = Platform::Win;
using namespace Platform::Win;

class CFakeTools final : public Editor::IEditorTools {
public:
    void Update(float seconds) override { Updates.push_back(seconds); }
    bool IsCutsceneEditorCurrent() const override { return CutsceneEditor; }
    std::vector<float> Updates;
    bool CutsceneEditor = false;
};

class CFakeSound final : public Editor::ISoundListener {
public:
    void UpdateListener(const float (&values)[15]) override { Listener.assign(values, values + 15); }
    void Update(int32_t flags, float seconds) override { Updates.push_back({flags, seconds}); }
    std::vector<float> Listener;
    std::vector<std::pair<int32_t, float>> Updates;
};

class GameLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ECam::GetCameraManager()->RestoreDefaults();
        Host.HasDocument = true;
        Host.Display = &Display;
        Host.Camera = ECam::GetCameraManager();
        Host.Tools = &Tools;
        Host.Sound = &Sound;
    }
    void TearDown() override { ECam::GetCameraManager()->RestoreDefaults(); }

    // Days after boot, just before the millisecond counters wrap.
    Platform::ManualClock Clock{0xFFFFFF00ull};
    Platform::ScopedClock ScopedClock{Clock};
    EditorTest::CRecordingDisplay Display;
    CFakeTools Tools;
    CFakeSound Sound;
    Editor::SEditorFrameHost Host;
    Editor::CEditorFrame Frame;
};

TEST_F(GameLoopTest, TheFirstPassHandsTheToolsNoTimeAndTheDisplayStartsAtZero) {
    Frame.OnIdle(Host);
    Clock.Advance(40);
    Frame.OnIdle(Host);
    Clock.Advance(300);  // across the counters' wrap
    Frame.OnIdle(Host);
    ASSERT_EQ(Tools.Updates.size(), 3u);
    EXPECT_EQ(Tools.Updates[0], 0.0f);
    EXPECT_FLOAT_EQ(Tools.Updates[1], 0.04f);
    EXPECT_FLOAT_EQ(Tools.Updates[2], 0.3f);
    EXPECT_DOUBLE_EQ(Frame.GetDisplaySeconds(), 0.34);
    EXPECT_EQ(Display.Calls.front(), "Update 0 0.000000 0.000000 1");
    EXPECT_EQ(Display.Calls.back(), "ShowFrame");
    EXPECT_EQ(Display.Calls[Display.Calls.size() - 2], "RenderMainView 0.340000");
    ASSERT_EQ(Sound.Updates.size(), 3u);
    EXPECT_FLOAT_EQ(Sound.Updates[2].second, 0.34f);
}

TEST_F(GameLoopTest, TheListenerGetsItsFifteenValuesInOrder) {
    ECam::CCameraManager& camera = *ECam::GetCameraManager();
    float target[3] = {};
    float zoom[3] = {};
    camera.GetListenerTarget(target[0], target[1], target[2]);
    camera.GetZoomFactorRange(zoom[0], zoom[1], zoom[2]);
    Frame.OnIdle(Host);
    const std::vector<float> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, target[0], target[1], target[2], 13, 14, zoom[0]};
    EXPECT_EQ(Sound.Listener, expected);
}

TEST_F(GameLoopTest, ThreeFramesInFiveHundredTenMillisecondsSampleTheRate) {
    Frame.RenderFrame(Host);  // opens the interval
    Clock.Advance(170);
    Frame.RenderFrame(Host);
    Clock.Advance(170);
    Frame.RenderFrame(Host);
    EXPECT_EQ(Frame.GetFramesPerSecond(), 0.0f);
    EXPECT_EQ(Frame.GetFrameCount(), 2u);
    Clock.Advance(170);
    Frame.RenderFrame(Host);
    EXPECT_NEAR(Frame.GetFramesPerSecond(), 5.88f, 0.005f);
    EXPECT_EQ(Frame.GetFrameCount(), 0u);
    EXPECT_EQ(Frame.GetAccumulatedMilliseconds(), 0u);
}

TEST_F(GameLoopTest, WithoutDisplayOrDocumentNothingIsDrawn) {
    Host.Display = nullptr;
    EXPECT_EQ(Frame.RenderFrame(Host), Editor::kNoDisplayResult);
    Frame.OnIdle(Host);
    EXPECT_EQ(Tools.Updates.size(), 1u);
    EXPECT_TRUE(Sound.Updates.empty());  // no display: no listener values

    Host.Display = &Display;
    Host.HasDocument = false;
    bool asked = false;
    Host.ShouldSleep = [&] { return asked = true; };
    const uint64_t before = Clock.Milliseconds();
    Frame.OnIdle(Host);
    EXPECT_TRUE(asked);
    EXPECT_EQ(Clock.Milliseconds() - before, Editor::kIdleSleepMilliseconds);
    EXPECT_TRUE(Display.Calls.empty());
    EXPECT_EQ(Tools.Updates.size(), 1u);
}

TEST_F(GameLoopTest, TheCutsceneEditorKeepsTheDisplayFromUpdating) {
    Tools.CutsceneEditor = true;
    Frame.RenderFrame(Host);
    EXPECT_EQ(Display.Calls, (std::vector<std::string>{"RenderMainView 0.000000", "ShowFrame"}));
}

// Input starts a burst (OnIdle once after it); mouse moves and paints do
// not; between them the idle callback runs on every empty turn.
class CCountingIdle final : public W::CIdleHandler {
public:
    BOOL OnIdle() override {
        ++Count;
        return FALSE;
    }
    int Count = 0;
};

TEST(GameLoopRunTest, OnlyInputReArmsOnIdle) {
    W::Drive::Session session;
    CCountingIdle idle;
    int turns = 0;
    std::vector<int> idleAtTurn;
    HWND window = W::CreateWindowEx(0, "TwWindow", u"", W::WS_POPUP, 0, 0, 10, 10, nullptr);
    ASSERT_NE(window, nullptr);
    Editor::CGameLoop loop([&] {
        ++turns;
        idleAtTurn.push_back(idle.Count);
        if (turns == 2) {
            W::PostMessage(window, W::WM_MOUSEMOVE, 0, 0);
            W::PostMessage(window, W::WM_PAINT, 0, 0);
            W::PostMessage(window, W::WM_MOUSEMOVE, 0, 0);
        } else if (turns == 4) {
            W::PostMessage(window, W::WM_KEYDOWN, 'A', 0);
        } else if (turns == 6) {
            W::PostQuitMessage(17);
        }
    });
    loop.AddIdleHandler(&idle);
    EXPECT_EQ(loop.Run(), 17);
    EXPECT_EQ(idleAtTurn, (std::vector<int>{1, 1, 1, 1, 2, 2}));
    W::DestroyWindow(window);
}

}  // namespace
