/*
 * Exercises the sound manager, the volume settings and the shutdown of the whole library against a
 * test audio backend that records calls and can be told to fail. A test starts the system, makes
 * channels, moves the clock by hand and calls Update to step fades and remove channels. Time
 * passing has no effect on a channel's fade or its place in the list until Update runs, so the
 * pairs of Advance and Update matter. Tests that loop over configurations shut the system down at
 * the end of each pass.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SoundLibrary/Channels/SndRes.h"
#include "SoundLibrary/Manager/SndFade.h"
#include "SoundLibrary/Testing/SndTestRig.h"

namespace {

using Platform::Audio::SMP_PLAYING;

class SndManagerTest : public SndLibraryTest {
protected:
    // Makes a centred FX channel with loop mode 0 and no flags. The result is null when the
    // manager makes no channel, as when no driver is open. With play false the channel exists but
    // has not been started. Calls with the same file share one cached resource.
    CSndChannel2D* Fx(uint8_t priority, float volume, bool play = true, const char* file = "tone.wav") {
        CSndResBase* resource = Manager().GetResource(file, 0, false);
        CSndChannel2D* channel = Manager().Create2DChannel(resource, SND_CAT_FX, 0.5f, priority, volume, 0, 0);
        if (channel != nullptr && play) channel->Play(false, volume);
        return channel;
    }
};

TEST_F(SndManagerTest, StartsTheSystemAndOpensTheDriver) {
    Start();
    EXPECT_EQ(Manager().GetFadeOutTime(), 400u);
    EXPECT_NE(Manager().GetDriver(), nullptr);
    // The order counts: the redistributable directory is set before startup, and startup comes
    // before the driver is opened.
    EXPECT_EQ(std::vector<std::string>(audio->Calls().begin(), audio->Calls().begin() + 3),
              (std::vector<std::string>{"SetRedistDirectory(.)", "Startup()", "OpenDigitalDriver(44100,16,16,0)"}));
    EXPECT_EQ(Manager().GetSpeakerConfigName(), "Windows standard");
    EXPECT_EQ(Manager().GetSpeakerConfigNames().size(), 9u);
}

TEST_F(SndManagerTest, DriverFallsBackAndTheStoredCodeFollows) {
    struct Case {
        std::vector<int> failing;
        uint32_t code;
        bool open;
    };
    // Each case asks for code 96 and makes one more code fail. The stored code follows the one
    // that opened, 16 and then 2; when all three fail it stays at 96 and there is no driver.
    const Case cases[] = {{{}, 96, true}, {{96}, 16, true}, {{96, 16}, 2, true}, {{96, 16, 2}, 96, false}};
    Start();
    for (const Case& c : cases) {
        // Failures set by one case would otherwise carry over into the next.
        audio->ClearDriverFailures();
        for (int code : c.failing) audio->FailDriverFor(code);
        Manager().SetSpeakerConfig("5.1 discrete");
        EXPECT_EQ(Manager().GetSpeakerCode(), c.code) << c.failing.size();
        EXPECT_EQ(Manager().GetDriver() != nullptr, c.open) << c.failing.size();
    }
    // Without a driver nothing plays.
    EXPECT_EQ(Fx(5, 0.5f), nullptr);
    // The last case left the driver closed, so the handler has no channel to hand out and answers
    // with id 0.
    EXPECT_EQ(Handler().RequestChannel(SND_CAT_FX, SND_TYPE_2D_SAMPLE, 0, "tone.wav", 0.5f, 5, 0.5f, 0, 0), 0u);
}

TEST_F(SndManagerTest, InitSizesThePoolsByLevel) {
    struct Case {
        const char* config;
        uint32_t level, fx, speech, ambient, storedLevel;
    };
    const Case cases[] = {
        {"Audio.xml", 0, 4, 1, 1, 0},      {"Audio.xml", 1, 8, 2, 2, 1},      {"Audio.xml", 2, 24, 3, 4, 2},
        {"Empty.xml", 0, 24, 2, 2, 0},     {"Empty.xml", 1, 24, 2, 2, 1},     {"Empty.xml", 2, 28, 2, 3, 2},
        {"Empty.xml", 7, 28, 2, 3, 1},  // unsupported: level-2 counts, stored level kept
    };
    host.Put("Empty.xml", kEmptyAudioXml);
    for (const Case& c : cases) {
        Start(c.config);
        // Starting each case from level 1 makes the stored level meaningful: after the unsupported
        // level 7 it must still be 1, not the initial 2.
        Manager().Init(1);
        // Drops whatever was logged so far, so the comparison below sees only the message of the
        // second Init.
        host.logs.clear();
        Manager().Init(c.level);
        EXPECT_EQ(Manager().GetPoolSize(SND_CAT_FX), c.fx) << c.config << c.level;
        EXPECT_EQ(Manager().GetPoolSize(SND_CAT_SPEECH), c.speech);
        EXPECT_EQ(Manager().GetPoolSize(SND_CAT_AMBIENT), c.ambient);
        EXPECT_EQ(Manager().GetPoolSize(SND_CAT_MUSIC), 0u);
        EXPECT_EQ(Manager().GetPerformanceLevel(), c.storedLevel);
        if (c.level == 7) {
            EXPECT_EQ(host.logs, (std::vector<std::string>{"Snd: CSndManager::Init: ConfigUser.GetPerformanceLvl returns "
                                                           "unsupported value: 7. Taking values from HIGH."}));
        }
        // CreateSoundSystem does nothing while a root exists, so each case must shut down before
        // the next one can start with its own configuration.
        ShutdownSoundSystem();
    }
    Start("Empty.xml");
    EXPECT_EQ(Manager().GetFadeOutTime(), 1000u);
    EXPECT_EQ(Manager().GetPoolSize(SND_CAT_FX), 28u);  // before Init
    // The initial speech pool is 1, while Init at level 2 without configured counts gives 2, so
    // this value shows that Init has not run.
    EXPECT_EQ(Manager().GetPoolSize(SND_CAT_SPEECH), 1u);
}

// A pool of 24 full of priority-5 channels playing at 0.5.
TEST_F(SndManagerTest, PoolDisplacesTheWeakestOrRefuses) {
    struct Case {
        uint8_t priority;
        float volume;
        bool allowed;
        int displaced;  // index of the channel faded out, -1 none
    };
    // A higher priority displaces the first of the equally weak channels, and an equal priority
    // with a louder volume the last one. An equal priority with a quieter volume is refused, as is
    // a lower priority even at full volume.
    const Case cases[] = {{6, 0.5f, true, 0}, {5, 0.8f, true, 23}, {5, 0.4f, false, -1}, {4, 1.0f, false, -1}};
    for (const Case& c : cases) {
        Start();
        Manager().Init(2);
        std::vector<CSndChannel2D*> channels;
        // Level 2 of the test configuration gives 24 FX places, so these channels fill the pool
        // exactly and the next request must displace one or be refused.
        for (int i = 0; i < 24; ++i) channels.push_back(Fx(5, 0.5f));
        ASSERT_EQ(Manager().GetChannels().size(), 24u);
        EXPECT_EQ(Manager().CheckChannelPool(SND_CAT_FX, c.priority, c.volume), c.allowed) << int(c.priority);
        for (int i = 0; i < 24; ++i) {
            CSndFade* fade = channels[size_t(i)]->GetFade();
            EXPECT_EQ(fade != nullptr, i == c.displaced) << i;
            if (fade != nullptr) {
                // The displaced channel fades over the configured fade-out time, 400 ms here, down
                // to silence.
                EXPECT_EQ(fade->GetDuration(), 400u);
                EXPECT_EQ(fade->GetTarget(), 0.0f);
            }
        }
        // Other categories have pools of their own; music has none.
        EXPECT_TRUE(Manager().CheckChannelPool(SND_CAT_AMBIENT, 0, 0.1f));
        EXPECT_TRUE(Manager().CheckChannelPool(SND_CAT_MUSIC, 0, 0.1f));
        // Category 4 is refused even at priority 255 and full volume, unlike music, which passes
        // although its pool size is 0.
        EXPECT_FALSE(Manager().CheckChannelPool(4, 255, 1.0f));
        ShutdownSoundSystem();
    }
}

TEST_F(SndManagerTest, SilentAndFadingOutChannelsDoNotCount) {
    Start();
    Manager().Init(0);  // pool of 4
    std::vector<CSndChannel2D*> channels;
    for (int i = 0; i < 4; ++i) channels.push_back(Fx(5, 0.5f));
    // Priority 1 can't displace priority 5, so throughout this test the answer depends only on how
    // many channels count towards the pool of 4.
    EXPECT_FALSE(Manager().CheckChannelPool(SND_CAT_FX, 1, 0.5f));
    channels[0]->SetVolume(0.0f);  // playing at exactly 0
    EXPECT_TRUE(Manager().CheckChannelPool(SND_CAT_FX, 1, 0.5f));
    // This channel takes the place freed by the silent one, so four channels count again.
    EXPECT_NE(Fx(1, 0.5f), nullptr);
    // Fading to 0 takes the channel out of the count at once, while it is still audible; three are
    // left.
    Manager().FadeOutChannel(channels[1], 1000, 0.0f);
    EXPECT_TRUE(Manager().CheckChannelPool(SND_CAT_FX, 1, 0.5f));
    Manager().FadeOutChannel(channels[1], 1000, 0.2f);  // a fade to 0.2 counts
    EXPECT_FALSE(Manager().CheckChannelPool(SND_CAT_FX, 1, 0.5f));
    // A created but not yet started channel counts too.
    channels[0]->SetVolume(0.3f);
    EXPECT_FALSE(Manager().CheckChannelPool(SND_CAT_FX, 1, 0.5f));
}

TEST_F(SndManagerTest, FadesStepInWholePercentAndEndSilent) {
    Start();
    CSndChannel2D* channel = Fx(5, 1.0f);
    Manager().FadeOutChannel(channel, 1000, 0.0f);
    // Progress is cut to a whole percent of the 1000 ms. After 333 ms it is 33 percent, giving
    // 0.67; after 342 ms 34 percent, giving 0.66; after 842 ms 84 percent, giving 0.16.
    const std::pair<uint32_t, float> steps[] = {{0, 1.0f}, {333, 0.67f}, {9, 0.66f}, {500, 0.16f}};
    for (const auto& [advance, volume] : steps) {
        clock.Advance(advance);
        Manager().Update();
        EXPECT_NEAR(channel->GetVolume(), volume, 1e-6) << advance;
    }
    // A new fade-out restarts from the current volume.
    Manager().FadeOutChannel(channel, 100, 0.0f);
    EXPECT_FLOAT_EQ(channel->GetFade()->GetStart(), 0.16f);
    clock.Advance(50);
    Manager().Update();
    // Half of the new 100 ms fade has passed, so half of its start volume 0.16 is left.
    EXPECT_NEAR(channel->GetVolume(), 0.08f, 1e-6);
    clock.Advance(50);
    Manager().Update();  // the fade ends: volume 0, fade gone
    EXPECT_EQ(channel->GetFade(), nullptr);
    EXPECT_TRUE(Manager().HasChannel(channel));
    // Removal takes a second Update: the one that ends the fade leaves the channel silent, and the
    // next finds it silent and drops it. After this the pointer serves only as a key for the
    // lookup.
    Manager().Update();  // reaped
    EXPECT_FALSE(Manager().HasChannel(channel));
}

TEST_F(SndManagerTest, FadeInStartsSilentAndKeepsAFadeInProgress) {
    Start();
    // The channel is left unstarted because FadeInChannel starts it itself, from volume 0.
    CSndChannel2D* channel = Fx(5, 0.8f, false);
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(Manager().FadeInChannel(channel, 200, 0.8f));
    EXPECT_TRUE(channel->IsPlaying());
    EXPECT_FLOAT_EQ(channel->GetFade()->GetStart(), 0.0f);
    EXPECT_FALSE(Manager().FadeInChannel(channel, 50, 0.1f));  // already fading
    clock.Advance(100);
    Manager().Update();
    // Half of 200 ms towards 0.8 gives 0.4, which also shows that the refused 50 ms fade to 0.1
    // did not replace the first one.
    EXPECT_NEAR(channel->GetVolume(), 0.4f, 1e-6);
    clock.Advance(100);
    Manager().Update();  // over: volume 0 until the owner sets it again
    EXPECT_EQ(channel->GetFade(), nullptr);
    EXPECT_EQ(channel->GetVolume(), 0.0f);

    EXPECT_FALSE(Manager().FadeInChannel(nullptr, 100, 1.0f));
    EXPECT_FALSE(Manager().FadeOutChannel(nullptr, 100, 0.0f));
    // Null channels are reported through the host and the calls still return false. Comparing the
    // whole list also shows that nothing earlier in the test raised an assertion.
    EXPECT_EQ(host.asserts,
              (std::vector<std::string>{
                  ".\\SndManager\n[310]\n: Assertment failed!\nMessage: SndManager: FadeInChannel - Invalid Channel",
                  ".\\SndManager\n[334]\n: Assertment failed!\nMessage: SndManager: FadeOutChannel - Invalid Channel"}));
}

TEST_F(SndManagerTest, FinishedChannelsAreReapedAndKeepWhileSilentHolds) {
    Start();
    // This sound is still held after 20 ms but has ended by 60 ms, which is what the two Updates
    // below rely on.
    CSndChannel2D* once = Fx(5, 0.5f, true, "short.wav");
    CSndChannel2D* notStarted = Fx(5, 0.5f, false);
    CSndResBase* tone = Manager().GetResource("tone.wav", 0, false);
    // This channel and the next differ only in the flag, so the flag alone decides which of them
    // survives at volume 0.
    CSndChannelBase* silentKept = Manager().Create2DChannel(tone, SND_CAT_FX, 0.5f, 5, 0.0f, 1, SND_FLAG_KEEP_WHILE_SILENT);
    CSndChannelBase* silent = Manager().Create2DChannel(tone, SND_CAT_FX, 0.5f, 5, 0.0f, 1, 0);
    silentKept->Play(true, 0);
    silent->Play(true, 0);
    clock.Advance(20);
    Manager().Update();
    EXPECT_TRUE(Manager().HasChannel(once));
    EXPECT_FALSE(Manager().HasChannel(silent));  // playing at 0, not kept
    EXPECT_TRUE(Manager().HasChannel(silentKept));
    clock.Advance(40);
    Manager().Update();
    EXPECT_FALSE(Manager().HasChannel(once));
    // A channel that was never started is not a finished one, so Update leaves it alone.
    EXPECT_TRUE(Manager().HasChannel(notStarted));
    EXPECT_TRUE(Manager().HasChannel(silentKept));
}

TEST_F(SndManagerTest, ResourcesAreCachedByUpperCasedNameAndFailuresAreNot) {
    Start();
    CSndResBase* a = Manager().GetResource("tone.wav", 0, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetName(), "TONE.WAV");
    // Neither the different case nor the different user value leads to a second load; the
    // upper-cased name alone finds the entry.
    EXPECT_EQ(Manager().GetResource("Tone.WAV", 3, false), a);
    EXPECT_EQ(Manager().GetResource("later.wav", 0, false), nullptr);
    // The count stays at 1 after the failed load. Had the null been cached, the request made once
    // the file exists would still fail.
    EXPECT_EQ(Manager().GetResourceCount(), 1u);
    host.Put("later.wav", Platform::Audio::Testing::MakeToneWav(10));
    EXPECT_NE(Manager().GetResource("later.wav", 0, false), nullptr);
    CSndResBase* stream = Manager().GetResource("music.mp3", 0, true);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->IsStream());
    EXPECT_EQ(Manager().GetResourceCount(), 3u);
}

TEST_F(SndManagerTest, ReopeningTheDriverReloadsChannelsAndRestartsThePlayingOnes) {
    Start();
    CSndChannel2D* playing = Fx(5, 0.6f);
    CSndChannel2D* stopped = Fx(5, 0.6f);
    stopped->Stop();
    // A channel panned to the left, turned down and muted since it began.
    CSndChannel2D* panned = Manager().Create2DChannel(Manager().GetResource("tone.wav", 0, false), SND_CAT_FX, 0.2f, 5,
                                                      0.6f, 1, 0);
    panned->Play(true, 0);
    panned->SetVolume(0.3f);
    panned->SetMuted(true);
    CSndChannel3D* placed = Manager().Create3DChannel(Manager().GetResource("tone.wav", 0, false), SND_CAT_FX,
                                                      SSndVector{1, 2, 3}, 30, 10, 5, 0.6f, 1, 0);
    placed->Play(true, 0);
    const Platform::Audio::Sample before = playing->GetSample();
    // Clears the calls made during setup, so the StartSample count below covers only the
    // reopening.
    audio->ClearCalls();
    Manager().SetSpeakerConfig("Stereo speakers");
    EXPECT_EQ(Manager().GetSpeakerCode(), 2u);
    EXPECT_EQ(audio->LiveSamples(), 4u);  // the old handles are gone
    EXPECT_NE(playing->GetSample(), before);
    EXPECT_TRUE(playing->IsPlaying());
    EXPECT_FLOAT_EQ(playing->GetVolume(), 0.6f);
    EXPECT_FALSE(stopped->IsPlaying());
    EXPECT_TRUE(placed->IsPlaying());
    const auto* state = audio->StateOf(placed->GetSample());
    EXPECT_EQ(state->position[2], 3.0f);  // placed where it was
    EXPECT_EQ(state->maxDistance, 30.0f);
    // The three restarts are the playing, panned and placed channels. Being muted does not keep a
    // channel from restarting, but having been stopped does.
    EXPECT_EQ(audio->CallsStartingWith("StartSample").size(), 3u);
    // Pan, volume and mute as they were.
    const auto* left = audio->StateOf(panned->GetSample());
    EXPECT_FLOAT_EQ(left->pan, 0.2f);
    // The driver is given 0 while the channel keeps its own 0.3, which unmuting then sends to the
    // same sample.
    EXPECT_EQ(left->volume, 0.0f);
    panned->SetMuted(false);
    EXPECT_FLOAT_EQ(left->volume, 0.3f);
}

// A looping channel kept while silent, displaced from its pool, fades out
// and is gone once the fade has ended.
TEST_F(SndManagerTest, ADisplacedLoopingChannelFadesOutAndIsReaped) {
    Start();
    Manager().Init(0);  // a pool of 4
    CSndResBase* tone = Manager().GetResource("tone.wav", 0, false);
    std::vector<CSndChannelBase*> loops;
    for (int i = 0; i < 4; ++i) {
        loops.push_back(Manager().Create2DChannel(tone, SND_CAT_FX, 0.5f, 5, 0.5f, 1, SND_FLAG_KEEP_WHILE_SILENT));
        loops.back()->Play(true, 0);
    }
    // Priority 6 beats the four channels at priority 5, and the first of them is chosen.
    EXPECT_TRUE(Manager().CheckChannelPool(SND_CAT_FX, 6, 0.5f));
    CSndChannelBase* displaced = loops.front();
    ASSERT_NE(displaced->GetFade(), nullptr);
    clock.Advance(200);
    Manager().Update();
    // The fade lasts the configured 400 ms, so 200 ms is 50 percent and 0.5 falls to 0.25.
    EXPECT_FLOAT_EQ(displaced->GetVolume(), 0.25f);
    clock.Advance(200);
    Manager().Update();  // the fade ends: silent, no longer kept
    ASSERT_TRUE(Manager().HasChannel(displaced));
    EXPECT_EQ(displaced->GetVolume(), 0.0f);
    // With the flag still set, a looping channel would stay in the list at volume 0 indefinitely,
    // as silentKept does in an earlier test.
    EXPECT_EQ(displaced->GetFlags() & SND_FLAG_KEEP_WHILE_SILENT, 0);
    // The sample has not ended by itself; its silence is what lets the next Update remove it.
    EXPECT_TRUE(displaced->IsPlaying());
    Manager().Update();
    EXPECT_FALSE(Manager().HasChannel(displaced));
    EXPECT_EQ(Manager().GetChannels().size(), 3u);
}

// Six channels of one sound play one decode of it, which stays with the
// cache when they end and goes with the cache.
TEST_F(SndManagerTest, ASoundIsDecodedOnceForAllItsChannels) {
    Start();
    audio->ClearCalls();
    std::vector<CSndChannel2D*> channels;
    for (int i = 0; i < 6; ++i) channels.push_back(Fx(5, 0.5f));
    EXPECT_EQ(audio->CallsStartingWith("CreateBuffer").size(), 1u);
    EXPECT_TRUE(audio->CallsStartingWith("SetSampleFile").empty());
    // That is 4410 values, one per frame because the sound is mono.
    const size_t oneDecode = 22050 / 5;  // "tone.wav": 200 ms of 22,050 Hz mono
    EXPECT_EQ(audio->Decoded().ValuesHeld(), oneDecode);
    for (CSndChannel2D* channel : channels) EXPECT_TRUE(channel->IsPlaying());
    for (CSndChannel2D* channel : channels) Manager().DeleteChannel(channel);
    // Deleting every channel must not free the decode, since the cached resource still holds it;
    // the new channel below then plays without a second one.
    EXPECT_EQ(audio->Decoded().ValuesHeld(), oneDecode);
    Fx(5, 0.5f);
    EXPECT_EQ(audio->Decoded().Decodes(), 1u);
    ShutdownSoundSystem();
    EXPECT_EQ(audio->Decoded().ValuesHeld(), 0u);
    EXPECT_EQ(audio->LiveBuffers(), 0u);
}

// The sounds decoded at one time share a budget: a sound beyond it gets a
// channel that plays nothing, and is not decoded again for each channel.
TEST_F(SndManagerTest, DecodedSoundsShareOneBudget) {
    const size_t oneDecode = 22050 / 5;
    // The budget is 8920 values. Two sounds use 8820, and the 100 left are far too few for a third
    // of 4410.
    audio->SetDecodeBudget(2 * oneDecode + 100);
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) host.Put(name, Platform::Audio::Testing::MakeToneWav(200));
    Start();
    EXPECT_TRUE(Fx(5, 0.5f, true, "a.wav")->IsPlaying());
    EXPECT_TRUE(Fx(5, 0.5f, true, "b.wav")->IsPlaying());
    CSndChannel2D* third = Fx(5, 0.5f, true, "c.wav");
    ASSERT_NE(third, nullptr);
    EXPECT_FALSE(third->IsPlaying());
    EXPECT_FALSE(Fx(5, 0.5f, true, "c.wav")->IsPlaying());
    // One attempt for each file makes 3; a fourth would mean that the second channel of "c.wav"
    // had tried again.
    EXPECT_EQ(audio->Decoded().Decodes(), 3u);
    EXPECT_EQ(audio->Decoded().ValuesHeld(), 2 * oneDecode);
    // The channel was told to play but has nothing playing, so it counts as finished and is
    // removed.
    Manager().Update();
    EXPECT_FALSE(Manager().HasChannel(third));
}

TEST_F(SndManagerTest, VolumesByKindSpeechViewAndMute) {
    host.Put("Empty.xml", kEmptyAudioXml);
    Start("Empty.xml");
    CSndSystem& system = *GetSndSystem();
    struct Case {
        uint32_t kind;
        bool speech;
        float view;
        uint8_t priority;
        bool scaling;
        float expected;  // for a volume of 1.0
    };
    // With the default multipliers, music at view 0.5 gets 80 + 0.5 * 20 = 90 percent and scaled
    // ambient 20 + 0.5 * 80 = 60. Kind 7 is unknown and keeps its volume.
    const Case cases[] = {
        {SND_KIND_MUSIC, false, 1.0f, 0, false, 1.0f},     {SND_KIND_MUSIC, false, 0.5f, 0, false, 0.9f},
        {SND_KIND_MUSIC, false, 0.0f, 0, false, 0.8f},     {SND_KIND_MUSIC, true, 0.5f, 0, false, 0.2f},
        {SND_KIND_AMBIENT, false, 0.5f, 0, true, 0.6f},    {SND_KIND_AMBIENT, false, 0.5f, 0, false, 1.0f},
        {SND_KIND_AMBIENT, true, 0.5f, 0, true, 0.1f},     {SND_KIND_FX, false, 0.0f, 0, false, 1.0f},
        {SND_KIND_FX, true, 0.0f, 249, false, 0.2f},       {SND_KIND_FX, true, 0.0f, 250, false, 0.8f},
        {SND_KIND_SPEECH, true, 0.0f, 0, false, 1.0f},     {7, true, 0.0f, 0, false, 1.0f},
    };
    for (const Case& c : cases) {
        // The flag is set directly and no Update runs in the loop, so it holds for the whole case.
        system.speechActive = c.speech;
        system.listener.SetViewFactor(c.view);
        system.volumes.SetGlobalFactor(1.0f);
        EXPECT_NEAR(system.volumes.Compute(1.0f, c.kind, c.priority, c.scaling), c.expected, 1e-6) << c.kind;
        system.volumes.SetGlobalFactor(0.5f);
        // A volume of 0.8 times the global factor 0.5 is 0.4, which the multiplier then scales.
        EXPECT_NEAR(system.volumes.Compute(0.8f, c.kind, c.priority, c.scaling), 0.4f * c.expected, 1e-6) << c.kind;
        system.volumes.SetMute(true);
        EXPECT_EQ(system.volumes.Compute(1.0f, c.kind, c.priority, c.scaling), 0.0f);
        // Without this the next case would start muted and compute 0.
        system.volumes.SetMute(false);
    }
    ShutdownSoundSystem();
    Start();  // the test file's multipliers
    GetSndSystem()->listener.SetViewFactor(0.5f);
    // At view factor 0.5 the result is the mean of the low and high music multipliers, so those in
    // the test file average 75.
    EXPECT_NEAR(GetSndSystem()->volumes.Compute(1.0f, SND_KIND_MUSIC, 0, false), 0.75f, 1e-6);
    EXPECT_NEAR(GetSndSystem()->volumes.Compute(1.0f, SND_KIND_SPEECH, 0, false), 0.7f, 1e-6);
    GetSndSystem()->speechActive = true;
    EXPECT_NEAR(GetSndSystem()->volumes.Compute(1.0f, SND_KIND_FX, 200, false), 0.75f, 1e-6);
}

TEST_F(SndManagerTest, ShutdownReleasesEverythingAndClosesLast) {
    Start();
    Fx(5, 0.5f);
    // A stream is cached beside the sample, so the teardown covers both kinds of resource.
    Manager().GetResource("music.mp3", 0, true);
    audio->ClearCalls();
    ShutdownSoundSystem();
    EXPECT_EQ(CSndManager::Get(), nullptr);
    EXPECT_EQ(GetSndSystem(), nullptr);
    EXPECT_EQ(audio->LiveSamples(), 0u);
    EXPECT_EQ(audio->OpenDrivers(), 0u);
    // Calling back() on an empty list is undefined, so the test has to stop here if nothing was
    // recorded.
    ASSERT_FALSE(audio->Calls().empty());
    // Samples and drivers must be released before the audio system itself closes, so its shutdown
    // has to be the last call.
    EXPECT_EQ(audio->Calls().back(), "Shutdown()");
}

}  // namespace
