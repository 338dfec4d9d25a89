/*
 * Checks the 3D and 2D effect handlers and the library's random generator against the descriptions
 * in HandlerFixture.h. The effect tests add elements, move the clock, listener or volumes, call
 * System().Update(), and then read element states and channel volumes. Changes to running sounds
 * show only after an Update, and removal can take two. Expected volumes are products of the
 * handler's volume, 0.5 by default, and the described percentage.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "HandlerFixture.h"

namespace {

using FxTest = SndHandlerTest;

TEST_F(FxTest, ThreeDEffectsAreHeardWithinTheirOuterCircle) {
    CSndHandlerFX& fx = System().fx;
    EXPECT_EQ(fx.Add("SWORD", {50, 0, 0}, 0, 0, "me"), 0u);  // beyond 40
    EXPECT_EQ(fx.GetElementCount(), 0u);
    // The description spells this name "Sword", yet the lookup needs "SWORD": loaded names are
    // held in upper case and the request is not converted.
    EXPECT_EQ(fx.Add("Sword", {1, 0, 0}, 0, 0, "me"), 0u);   // names are exact
    EXPECT_EQ(host.logs.back(), "CSndHandlerFX::Add: FX Res not found: Sword");
    EXPECT_EQ(fx.Add("MUTE", {1, 0, 0}, 0, 0, "me"), 0u);    // no file
    EXPECT_EQ(fx.GetElementCount(), 0u);

    const uint32_t number = fx.Add("SWORD", {30, 0, 0}, 0, 0, "me");
    ASSERT_NE(number, 0u);
    EXPECT_EQ(fx.GetElementState(number), uint32_t(SND_ELEMENT_PLAYING));
    const uint32_t handle = fx.GetElement(number)->channel;
    ASSERT_NE(handle, 0u);
    CSndChannelBase* channel = Channel(handle);
    EXPECT_EQ(channel->GetCategory(), uint32_t(SND_CAT_FX));
    // SWORD has no priority of its own. This 250, the volume of 80 and the circles of 5 and 40
    // come from its category, Weapons.
    EXPECT_EQ(channel->GetPriority(), 250);
    EXPECT_TRUE(channel->IsPlaying());
    EXPECT_FLOAT_EQ(channel->GetVolume(), 0.5f * 0.8f);  // handler volume x "Volume"
    const auto* state = audio->StateOf(channel->GetSample());
    EXPECT_FLOAT_EQ(state->position[0], 30.0f);
    EXPECT_FLOAT_EQ(state->minDistance, 5.0f);  // the circles' sizes
    EXPECT_FLOAT_EQ(state->maxDistance, 40.0f);

    // The volume follows the handler; out of range the effect stops.
    fx.SetVolume(1.0f);
    System().Update();
    EXPECT_FLOAT_EQ(VolumeOf(handle), 0.8f);
    MoveListener(100);
    System().Update();
    // The first Update out of range only marks the element; the second deletes it and frees the
    // channel.
    EXPECT_EQ(fx.GetElementState(number), uint32_t(SND_ELEMENT_REMOVE));
    System().Update();
    EXPECT_EQ(fx.GetElementState(number), 0u);
    EXPECT_EQ(Channel(handle), nullptr);

    // Finished effects go too; numbers only grow.
    MoveListener(0);
    const uint32_t next = fx.Add("STEP", {0, 0, 0}, 0, 0, "me");
    EXPECT_GT(next, number);
    // By now the sound has ended. Again one Update marks the element and the next deletes it.
    clock.Advance(250);
    System().Update();
    System().Update();
    EXPECT_EQ(fx.GetElementCount(), 0u);
    EXPECT_GT(fx.Add("STEP", {0, 0, 0}, 0, 0, "me"), next);
}

// SWORD has priority 250 and STEP has 10, so speech lowers the more important effect less: 0.4 x
// 0.8 = 0.32 against 0.25 x 0.2 = 0.05.
TEST_F(FxTest, ThreeDEffectsDuckUnderSpeechByPriority) {
    struct Case {
        const char* name;
        float volume;  // the effect's volume as handler volume x "Volume"
        float factor;  // while speech plays
    };
    const Case cases[] = {{"SWORD", 0.4f, 0.8f}, {"STEP", 0.25f, 0.2f}};
    ASSERT_NE(System().speech.PlaySpeech("HELLO", {0, 0, 0}, "narrator"), 0u);
    // Speech counts as active only after this Update, so it must come before the effects are
    // added.
    System().Update();
    ASSERT_TRUE(System().speechActive);
    for (const Case& c : cases) {
        const uint32_t number = System().fx.Add(c.name, {1, 0, 0}, 0, 0, "me");
        ASSERT_NE(number, 0u) << c.name;
        EXPECT_NEAR(VolumeOf(System().fx.GetElement(number)->channel), c.volume * c.factor, 1e-6) << c.name;
    }
    // Without speech the effects play at their volume again.
    clock.Advance(400);
    System().Update();
    System().Update();
    EXPECT_FALSE(System().speechActive);
    for (const Case& c : cases) {
        const uint32_t number = System().fx.Add(c.name, {1, 0, 0}, 0, 0, "me");
        EXPECT_NEAR(VolumeOf(System().fx.GetElement(number)->channel), c.volume, 1e-6) << c.name;
    }
}

TEST_F(FxTest, TwoDEffectsPickFilesAndFollowTheirHandlerOrSpeech) {
    CSndHandlerFX2D& fx2D = System().fx2D;
    System().speech.SetVolume(0.9f);
    EXPECT_EQ(fx2D.Add("NONE", 0.5f, 0, 0, "gui"), 0u);
    EXPECT_EQ(host.logs.back(), "CSndHandlerFX2D::Add: FX Res not found: NONE");
    EXPECT_EQ(fx2D.Add("ZERO", 0.5f, 0, 0, "gui"), 0u);  // "Volume" 0
    EXPECT_EQ(fx2D.GetElementCount(), 0u);

    // Two files: index = 2 x r / 32767, the last one when it reaches 2.
    struct Pick {
        uint32_t r;
        const char* file;
    };
    // These values sit on both sides of the border: 2 x 16383 / 32767 is just under 1 and gives
    // index 0, while 2 x 16384 / 32767 is just over 1 and gives index 1. 32767 gives exactly 2,
    // which is held to 1.
    for (const Pick& p : {Pick{0, "SHORT.WAV"}, Pick{16383, "SHORT.WAV"}, Pick{16384, "TONE.WAV"}, Pick{32767, "TONE.WAV"}}) {
        random.Set({p.r});
        const uint32_t number = fx2D.Add("CLICK", 0.25f, 0, 0, "gui");
        ASSERT_NE(number, 0u);
        const uint32_t handle = fx2D.GetElement(number)->channel;
        EXPECT_EQ(FileOf(handle), p.file) << p.r;
        // The result is 0.3; the 0.25 passed to Add plays no part in the volume.
        EXPECT_FLOAT_EQ(VolumeOf(handle), 0.6f * 0.5f);
        EXPECT_FALSE(Channel(handle)->IsStream());
    }

    // An .mp3 is streamed, kept while silent, and follows the speech volume.
    const uint32_t voice = fx2D.Add("VOICE", 0.5f, 0, 0, "feedback");
    ASSERT_NE(voice, 0u);
    const uint32_t handle = fx2D.GetElement(voice)->channel;
    ASSERT_NE(Channel(handle), nullptr);
    EXPECT_TRUE(Channel(handle)->IsStream());
    EXPECT_EQ(Channel(handle)->GetFlags() & SND_FLAG_KEEP_WHILE_SILENT, SND_FLAG_KEEP_WHILE_SILENT);
    EXPECT_FLOAT_EQ(VolumeOf(handle), 0.5f * 0.9f);
    System().speech.SetVolume(0.2f);
    // Raising the 2D handler's own volume must not matter to the streamed voice. The expected 0.05
    // comes from the described 50 %, the speech volume 0.2 and the global factor 0.5.
    fx2D.SetVolume(1.0f);
    System().volumes.SetGlobalFactor(0.5f);
    System().Update();
    EXPECT_FLOAT_EQ(VolumeOf(handle), 0.5f * 0.2f * 0.5f);
    System().volumes.SetMute(true);
    System().Update();
    // Muting changes what is heard but does not end the element.
    EXPECT_EQ(HeardOf(handle), 0.0f);
    EXPECT_EQ(fx2D.GetElementState(voice), uint32_t(SND_ELEMENT_PLAYING));
    EXPECT_TRUE(fx2D.SetPriority(voice, 77));
    EXPECT_EQ(Channel(handle)->GetPriority(), 77);
}

TEST_F(FxTest, ElementsByOwnerAndNumber) {
    CSndHandlerFX& fx = System().fx;
    const uint32_t a = fx.Add("STEP", {0, 0, 0}, 1, 0, "Knight");
    const uint32_t b = fx.Add("STEP", {0, 0, 0}, 1, 0, "knight");
    const uint32_t c = fx.Add("SWORD", {0, 0, 0}, 1, 0, "other");
    ASSERT_TRUE(a != 0 && b != 0 && c != 0);
    // Owners are compared without regard to case, so both spellings of the name are found.
    EXPECT_EQ(fx.FindByOwner("KNIGHT"), (std::vector<uint32_t>{a, b}));
    fx.SetVolumeByOwner("knight", 7.0f);
    // An element's volume is a percentage, unlike the handler's volume, which is held to 0..1.
    EXPECT_EQ(fx.GetElement(a)->volume, 7.0f);
    EXPECT_EQ(fx.GetElement(c)->volume, 80.0f);
    fx.StopByOwner("Knight");
    // StopByOwner stops the channel but leaves the element, marked for removal, until an Update.
    // That is why b can still be looked up on the next line. StopAndRemove below frees element and
    // channel at once.
    EXPECT_EQ(fx.GetElementState(a), uint32_t(SND_ELEMENT_REMOVE));
    EXPECT_FALSE(Channel(fx.GetElement(b)->channel)->IsPlaying());
    EXPECT_EQ(fx.GetElementState(c), uint32_t(SND_ELEMENT_PLAYING));
    const uint32_t handle = fx.GetElement(c)->channel;
    EXPECT_TRUE(fx.StopAndRemove(c));
    EXPECT_EQ(Channel(handle), nullptr);
    EXPECT_FALSE(fx.StopAndRemove(c));
    EXPECT_FALSE(fx.RemoveElement(999));
    EXPECT_EQ(fx.GetElementState(999), 0u);
    System().Update();
    EXPECT_EQ(fx.GetElementCount(), 0u);

    fx.SetVolume(3.0f);
    EXPECT_EQ(fx.GetVolume(), 1.0f);
    fx.SetVolume(-1.0f);
    EXPECT_EQ(fx.GetVolume(), 0.0f);

    // Files of an element's effect, picked at random (r mod count).
    fx.SetVolume(0.5f);
    const uint32_t sword = fx.Add("SWORD", {0, 0, 0}, 0, 0, "me");
    EXPECT_EQ(fx.GetFileCount(sword), 1u);
    EXPECT_EQ(fx.GetFileCount(999), 0u);
    std::string file;
    EXPECT_TRUE(fx.PickFile(sword, &file));
    // With one file, any draw modulo 1 gives index 0. The name keeps the description's spelling
    // here, whereas FileOf reports channel resources in upper case.
    EXPECT_EQ(file, "tone.wav");
    EXPECT_FALSE(fx.PickFile(999, &file));

    CSndFXElementFX one(nullptr, 0, {}, 0, "x"), two(nullptr, 0, {}, 0, "y");
    EXPECT_THROW(one = two, std::runtime_error);
}

TEST_F(FxTest, OwnThreeDKeepsTheSoundSystemsDistances) {
    ShutdownSoundSystem();
    // The restarted system begins without descriptions, so they are loaded again. References taken
    // from System() before the shutdown must not be used after it.
    Start("Audio.xml");  // use_own_3d set
    System().fxManager.LoadDescriptions("Sounds.xml");
    System().categoryManager.LoadDescriptions("Sounds.xml");
    EXPECT_TRUE(System().fx.UsesOwn3D());
    const uint32_t number = System().fx.Add("STEP", {1, 0, 0}, 0, 0, "me");
    ASSERT_NE(number, 0u);
    // In this mode the effect's circles are not handed to the sound system, in contrast to the 5
    // and 40 checked in the first test.
    EXPECT_TRUE(audio->CallsStartingWith("SetSample3DDistances").empty());
}

}  // namespace

namespace {

TEST(SndRandom, OwnGeneratorDrawsFifteenBits) {
    CSndRandom own;
    own.Seed(12345);
    uint32_t highest = 0;
    for (int i = 0; i < 5000; ++i) {
        const uint32_t r = own.Next();
        ASSERT_LE(r, kSndRandMax);
        highest = std::max(highest, r);
    }
    // The upper bound alone would also hold for a generator stuck at small values, so some draw
    // must pass 16383.
    EXPECT_GT(highest, kSndRandMax / 2);
    // Seeding repeats the sequence.
    CSndRandom a, b;
    a.Seed(7);
    b.Seed(7);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.Next(), b.Next());
}

}  // namespace
