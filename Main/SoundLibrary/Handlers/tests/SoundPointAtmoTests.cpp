/*
 * Drives the handlers for sound points and atmosphere sets through whole sound system updates,
 * with the random values and the clock set by the test. A point or set is added, Update runs, and
 * the test reads the channel handle kept in the element, where 0 means nothing is playing. That
 * handle is then looked up to check volume, category, file and state. A point's repeat delay is
 * counted in updates, while the delay between an atmosphere set's random sounds is counted on the
 * clock.
 */
#include <gtest/gtest.h>

#include "HandlerFixture.h"

namespace {

class SoundPointTest : public SndHandlerTest {
protected:
    CSndHandlerFXSoundPoint& Points() { return System().soundPoint; }
    // The number must belong to a point that still exists, as the element is dereferenced at once.
    uint32_t ChannelOf(uint32_t number) { return Points().GetElement(number)->channel; }
    // Updates until the point has a channel again; how many it took.
    int UpdatesUntilStarted(uint32_t number, int limit = 100) {
        // Counting starts at 1, so a result of 1 means the very next update started the sound. The
        // clock is left alone here, so the result is a number of updates, not a time.
        for (int i = 1; i <= limit; ++i) {
            System().Update();
            if (ChannelOf(number) != 0) return i;
        }
        return -1;
    }
};

TEST_F(SoundPointTest, RepeatDelayIsRepeatMinToMaxTimesTheScale) {
    // RepeatMin 2, RepeatMax 5, time scale 10: r mod 4 picks 20, 30, 40 or 50.
    for (uint32_t r : {0u, 1u, 2u, 3u, 7u}) {
        // Set before Add, so the value is in place whenever the point draws its delay.
        random.Set({r});
        const uint32_t number = Points().Add("brook1", "BROOK", {10, 0, 0}, true);
        ASSERT_NE(number, 0u);
        EXPECT_EQ(ChannelOf(number), 0u);  // nothing starts before an update
        EXPECT_EQ(UpdatesUntilStarted(number), 1);
        clock.Advance(60);  // the 50 ms sound ends
        // This update drops the ended channel and is not part of the delay counted below.
        System().Update();
        ASSERT_EQ(ChannelOf(number), 0u);
        // For r = 7 the remainder is 3, so the sound starts again in update 20 + 10 x 3 = 50.
        EXPECT_EQ(UpdatesUntilStarted(number), int(20 + 10 * (r % 4))) << r;
        Points().StopAndRemove(number);
    }
    // RepeatMax 0: it starts again in the next update.
    const uint32_t drip = Points().Add("drip", "DRIP", {10, 0, 0}, true);
    EXPECT_EQ(UpdatesUntilStarted(drip), 1);
    clock.Advance(60);
    System().Update();
    EXPECT_EQ(UpdatesUntilStarted(drip), 1);

    // An unknown resource gives the number 0 and a log line; 0 is therefore never the number of a
    // real point.
    EXPECT_EQ(Points().Add("x", "NOPOINT", {0, 0, 0}, true), 0u);
    EXPECT_EQ(host.logs.back(), "CSndHandlerFXSoundPoint::Add: FX Res not found: NOPOINT");
}

TEST_F(SoundPointTest, RangeStopsPointsButResistantOnesPlayOn) {
    const uint32_t mill = Points().Add("mill", "MILL", {10, 0, 0}, true);
    const uint32_t bell = Points().Add("bell", "BELL", {10, 0, 0}, true);
    System().Update();
    // The handles are kept in locals because a stopped point resets its own to 0.
    const uint32_t millChannel = ChannelOf(mill), bellChannel = ChannelOf(bell);
    ASSERT_NE(millChannel, 0u);
    ASSERT_NE(bellChannel, 0u);
    EXPECT_EQ(Channel(millChannel)->GetLoopMode(), 1u);  // "Loopable"
    EXPECT_FLOAT_EQ(VolumeOf(millChannel), 0.5f);         // handler volume x 100 %
    // The listener moves to x = 200, which is 190 away along x from both points. The plain point
    // loses its channel in the next update, the resistant one keeps the same handle.
    MoveListener(200);
    System().Update();
    EXPECT_EQ(ChannelOf(mill), 0u);
    EXPECT_EQ(Channel(millChannel), nullptr);
    EXPECT_EQ(ChannelOf(bell), bellChannel);
    EXPECT_TRUE(Channel(bellChannel)->IsPlaying());
    // Out of range a plain point does not start; a resistant one does.
    const uint32_t far = Points().Add("far", "MILL", {0, 0, 0}, true);
    const uint32_t farBell = Points().Add("farbell", "BELL", {0, 0, 0}, true);
    System().Update();
    EXPECT_EQ(ChannelOf(far), 0u);
    EXPECT_NE(ChannelOf(farBell), 0u);
    // Muted, a point that comes into range starts, unheard.
    MoveListener(0);
    System().volumes.SetMute(true);
    System().Update();
    ASSERT_NE(ChannelOf(far), 0u);
    EXPECT_EQ(HeardOf(ChannelOf(far)), 0.0f);
}

// A stop request for a switched-off point is held back until the point is switched on again; only
// then does an update remove it.
TEST_F(SoundPointTest, SwitchedOffPointsStayUntilSwitchedOn) {
    const uint32_t number = Points().Add("Brook_7", "BROOK", {3, 4, 0}, true);
    System().Update();
    ASSERT_NE(ChannelOf(number), 0u);
    // Kept to show that switching off releases the channel itself and does not merely clear the
    // point's handle.
    const uint32_t handle = ChannelOf(number);
    EXPECT_TRUE(Points().SwitchOff(number));
    EXPECT_EQ(Channel(handle), nullptr);
    EXPECT_FALSE(Points().SwitchOff(number));  // no channel any more
    System().Update();
    EXPECT_EQ(ChannelOf(number), 0u);  // switched off: not started

    EXPECT_TRUE(Points().StopElement(number));
    // Several updates pass and the point is still found, here by its owner's name in another case.
    for (int i = 0; i < 3; ++i) System().Update();
    EXPECT_EQ(Points().FindByOwner("brook_7"), (std::vector<uint32_t>{number}));
    SSndVector position;
    // Starts at -1 so that the 0 checked below must have been written by the call.
    float inner = -1;
    ASSERT_TRUE(Points().GetPositionAndSize(number, &position, &inner));
    EXPECT_FLOAT_EQ(position.y, 4.0f);
    EXPECT_FLOAT_EQ(inner, 0.0f);
    // Switching on lets the pending stop through: the next update removes the point, and each
    // later call with its number fails.
    EXPECT_TRUE(Points().SwitchOn(number));
    System().Update();
    EXPECT_TRUE(Points().FindByOwner("brook_7").empty());
    EXPECT_FALSE(Points().GetPositionAndSize(number, &position, &inner));
    EXPECT_FALSE(Points().SwitchOn(number));
}

class AtmoTest : public SndHandlerTest {
protected:
    CSndHandlerFXAtmo& Atmo() { return System().atmo; }
    // The cast is unchecked; it relies on this handler holding atmosphere elements and on the
    // number still being in use.
    CSndFXElementFXAtmo& Element(uint32_t number) { return *static_cast<CSndFXElementFXAtmo*>(Atmo().GetElement(number)); }
};

TEST_F(AtmoTest, BackgroundLoopsInTheAmbientCategory) {
    // Unlike a sound point with an unknown resource, an unknown set fails without a log line.
    EXPECT_EQ(Atmo().AddAtmoSet("NOSET", {0, 0, 0}, "zone"), 0u);
    EXPECT_TRUE(host.logs.empty());
    const uint32_t number = Atmo().AddAtmoSet("FOREST", {0, 0, 0}, "zone");
    ASSERT_NE(number, 0u);
    // The background has its channel straight after the add, before any update.
    const uint32_t background = Element(number).channel;
    CSndChannelBase* channel = Channel(background);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->GetCategory(), uint32_t(SND_CAT_AMBIENT));
    EXPECT_EQ(channel->GetLoopMode(), 1u);
    EXPECT_EQ(audio->StateOf(channel->GetSample())->loopCount, 0);  // endless
    EXPECT_EQ(FileOf(background), "FOREST.WAV");
    EXPECT_TRUE(channel->IsPlaying());
    // 60 % x handler 0.5, camera-scaled at view factor 1 (100 %).
    EXPECT_FLOAT_EQ(VolumeOf(background), 0.3f);
    // At view factor 0 the camera scale is 0.2, so the volume falls from 0.3 to 0.06 in the next
    // update.
    System().listener.SetViewFactor(0.0f);
    System().Update();
    EXPECT_FLOAT_EQ(VolumeOf(background), 0.3f * 0.2f);
    clock.Advance(5000);
    System().Update();
    EXPECT_TRUE(Channel(background)->IsPlaying());

    Atmo().Clear();
    EXPECT_EQ(Atmo().GetElementCount(), 0u);
    EXPECT_EQ(Channel(background), nullptr);
}

TEST_F(AtmoTest, RandomSoundsStartAtOnceThenAfterTheirDelay) {
    random.Set({32767});  // the second sound; the highest volume
    MoveListener(7);
    const uint32_t number = Atmo().AddAtmoSet("FOREST", {0, 0, 0}, "zone");
    System().Update();
    const uint32_t first = Element(number).randomChannel;
    ASSERT_NE(first, 0u);  // the first update plays one
    EXPECT_EQ(FileOf(first), "BIRD.WAV");
    EXPECT_EQ(Element(number).randomVolume, 40);
    EXPECT_EQ(Channel(first)->GetCategory(), uint32_t(SND_CAT_AMBIENT));
    EXPECT_FLOAT_EQ(audio->StateOf(Channel(first)->GetSample())->position[0], 7.0f);  // at the listener
    EXPECT_FLOAT_EQ(VolumeOf(first), 0.5f * 0.4f);
    // If each update multiplied by the handler volume again, 0.2 would become 0.1 here.
    System().Update();
    EXPECT_FLOAT_EQ(VolumeOf(first), 0.5f * 0.4f);  // the handler volume counts once

    // Min 2 / Max 5 at scale 10: 20 + r mod 30 clock units after it ends.
    struct Case {
        uint32_t r;
        uint32_t delay;
    };
    // The remainder runs from 0 to 29, so 49 is the longest delay and 50 is not reached: 30 wraps
    // to 20, and 45 gives 20 + 15 = 35.
    for (const Case& c : {Case{0, 20}, Case{29, 49}, Case{30, 20}, Case{59, 49}, Case{45, 35}}) {
        // Must be set before the update that finds the sound ended, because that update draws the
        // delay.
        random.Set({c.r});
        clock.Advance(1000);  // the sound ends
        System().Update();
        ASSERT_EQ(Element(number).randomChannel, 0u);
        EXPECT_EQ(Element(number).nextRandomTime - Atmo().Now(), c.delay) << c.r;
        // One clock unit is 100 ms. This stops one unit short of the delay, for 20 units at 1900
        // ms, where nothing may start yet; the last 100 ms below bring the sound.
        clock.Advance(c.delay * 100 - 100);
        System().Update();
        EXPECT_EQ(Element(number).randomChannel, 0u) << c.r;
        clock.Advance(100);
        System().Update();
        EXPECT_NE(Element(number).randomChannel, 0u) << c.r;
    }
    // The first sound: VolumeMin + (VolumeMax - VolumeMin) x r / 32767.
    Atmo().StopAndRemove(number);  // room in the ambient pool
    random.Set({0});
    const uint32_t other = Atmo().AddAtmoSet("FOREST", {0, 0, 0}, "zone2");
    System().Update();
    EXPECT_EQ(FileOf(Element(other).randomChannel), "SHORT.WAV");
    EXPECT_EQ(Element(other).randomVolume, 10);
}

TEST_F(AtmoTest, DelayWithoutARangeIsTheMinimum) {
    for (const char* name : {"STILL", "BACKWARDS"}) {
        // With r = 12345 a range of 30 units would add 15, so a delay equal to the minimum shows
        // that the random value was left out.
        random.Set({12345});
        const uint32_t number = Atmo().AddAtmoSet(name, {0, 0, 0}, "zone");
        System().Update();
        ASSERT_NE(Element(number).randomChannel, 0u) << name;
        clock.Advance(1000);
        System().Update();
        const int32_t minimum = System().atmoSetManager.Find(name)->soundDelayMin;
        EXPECT_EQ(Element(number).nextRandomTime - Atmo().Now(), uint32_t(minimum * 10)) << name;
        Atmo().StopAndRemove(number);
    }
}

}  // namespace
