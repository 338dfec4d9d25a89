// Muting keeps every sound running at volume 0: the sound manager's channels
// are silenced, the handlers go on giving them their volumes, and unmuted
// they are heard as before.

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "HandlerFixture.h"

namespace {

using MuteTest = SndHandlerTest;

// A looping 2D effect, a looping 3D effect, a resistant looping sound point
// and an atmosphere background play on, unheard, past their lengths.
TEST_F(MuteTest, MutedSoundsPlayOnUnheardAndAreHeardAgainUnmuted) {
    CSndSystem& s = System();
    const uint32_t click = s.fx2D.Add("CLICK", 0.25f, 1, 0, "gui");
    const uint32_t step = s.fx.Add("STEP", {1, 0, 0}, 1, 0, "me");
    const uint32_t bell = s.soundPoint.Add("bell", "BELL", {10, 0, 0}, true);
    const uint32_t forest = s.atmo.AddAtmoSet("FOREST", {0, 0, 0}, "zone");
    s.Update();
    const uint32_t handles[] = {s.fx2D.GetElement(click)->channel, s.fx.GetElement(step)->channel,
                                s.soundPoint.GetElement(bell)->channel, s.atmo.GetElement(forest)->channel};
    std::vector<float> heard;
    for (uint32_t handle : handles) {
        ASSERT_NE(Channel(handle), nullptr);
        heard.push_back(HeardOf(handle));
        EXPECT_GT(heard.back(), 0.0f);
    }
    s.volumes.SetMute(true);
    for (int i = 0; i < 10; ++i) {
        clock.Advance(100);
        s.Update();
    }
    for (uint32_t handle : handles) {
        ASSERT_NE(Channel(handle), nullptr) << handle;
        EXPECT_TRUE(Channel(handle)->IsPlaying()) << handle;
        EXPECT_EQ(HeardOf(handle), 0.0f) << handle;
    }
    s.volumes.SetMute(false);
    s.Update();
    for (size_t i = 0; i < std::size(handles); ++i) EXPECT_FLOAT_EQ(HeardOf(handles[i]), heard[i]) << i;
}

// Started while muted, a speech line and an effect are silent from their
// first frame, run on, and are heard once unmuted.
TEST_F(MuteTest, SoundsStartedWhileMutedAreUnheardFromTheStart) {
    CSndSystem& s = System();
    s.volumes.SetMute(true);
    const uint32_t line = s.speech.PlaySpeech("HELLO", {0, 0, 0}, "narrator");
    const uint32_t click = s.fx2D.Add("CLICK", 0.5f, 1, 0, "gui");
    ASSERT_NE(line, 0u);
    ASSERT_NE(click, 0u);
    const uint32_t lineChannel = s.speech.GetElement(line)->channel;
    const uint32_t clickChannel = s.fx2D.GetElement(click)->channel;
    EXPECT_EQ(HeardOf(lineChannel), 0.0f);
    EXPECT_EQ(HeardOf(clickChannel), 0.0f);
    s.Update();
    clock.Advance(100);
    s.Update();
    EXPECT_EQ(HeardOf(lineChannel), 0.0f);
    ASSERT_NE(Channel(lineChannel), nullptr);
    ASSERT_NE(Channel(clickChannel), nullptr);
    EXPECT_TRUE(s.speech.IsActive());
    s.volumes.SetMute(false);
    s.Update();
    EXPECT_FLOAT_EQ(HeardOf(lineChannel), 0.5f);   // handler 0.5 x 100 %
    EXPECT_FLOAT_EQ(HeardOf(clickChannel), 0.3f);  // 60 % x handler 0.5
}

// A speech line is heard within its own outer circle (1000 here), at the
// volume it starts with, and ends when the listener leaves the circle.
TEST_F(MuteTest, ASpeechLinePlaysAtOneVolumeWithinItsOwnCircle) {
    CSndSystem& s = System();
    s.volumes.SetGlobalFactor(0.5f);
    MoveListener(150);
    const uint32_t line = s.speech.PlaySpeech("HELLO", {0, 0, 0}, "narrator");
    ASSERT_NE(line, 0u);
    const uint32_t handle = s.speech.GetElement(line)->channel;
    EXPECT_FLOAT_EQ(VolumeOf(handle), 0.25f);  // handler 0.5 x 100 % x global 0.5, from the start
    for (int i = 0; i < 2; ++i) {
        clock.Advance(100);
        s.Update();
        EXPECT_FLOAT_EQ(VolumeOf(handle), 0.25f);
        EXPECT_TRUE(s.speech.IsActive());
    }
    MoveListener(1500);
    s.Update();
    s.Update();
    EXPECT_EQ(s.speech.GetElementState(line), 0u);
    EXPECT_EQ(Channel(handle), nullptr);
}

}  // namespace
