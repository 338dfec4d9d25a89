/*
 * Drives channels mostly through the handler, with a fake audio system, file host and clock that
 * record calls and let time pass on demand. Most tests request a channel, act on its handle and
 * then compare the recorded calls or handle state. Finished channels disappear only when the
 * manager's Update runs, so tests that expect reaping advance the clock or play a broken sound and
 * then call it. Falloff and file name rules are tested as plain functions with tables of cases.
 */
#include <gtest/gtest.h>

#include "Platform/Audio/StreamName.h"
#include "Platform/Common/FailPoints.h"
#include "SoundLibrary/Channels/SndRes.h"
#include "SoundLibrary/Testing/SndTestRig.h"

namespace {

using Platform::Audio::SMP_DONE;

// Starts the sound library before each test. The two helpers fix priority 5 and volume 0.5, so the
// expectations below can rely on them.
class SndChannelTest : public SndLibraryTest {
protected:
    void SetUp() override {
        SndLibraryTest::SetUp();
        Start();
    }
    // Pan is 0.25 rather than the default 0.5, so a lost pan would show.
    uint32_t Request2D(const char* file = "tone.wav", uint32_t loopMode = 0, uint32_t type = SND_TYPE_2D_SAMPLE) {
        return Handler().RequestChannel(SND_CAT_FX, type, 0, file, 0.25f, 5, 0.5f, loopMode, 0);
    }
    uint32_t Request3D(float a, float b, uint32_t type = SND_TYPE_3D_SAMPLE, const char* file = "tone.wav") {
        return Handler().RequestChannel(SND_CAT_FX, type, 0, file, SSndVector{100, 20, 300}, a, b, 5, 0.5f, 0, 0);
    }
};

TEST_F(SndChannelTest, HandlesStartAtOneAndAreNeverReused) {
    EXPECT_EQ(Request2D(), 1u);
    EXPECT_EQ(Request2D(), 2u);
    EXPECT_EQ(Request2D("short.wav"), 3u);
    EXPECT_TRUE(Handler().ReleaseChannel(1));
    // The first release erased the entry, so the same handle is unknown now.
    EXPECT_FALSE(Handler().ReleaseChannel(1));
    ASSERT_TRUE(Handler().PlayChannel(3, false, 0.5f));
    // Long enough for the short sound to end; Update then deletes its channel.
    clock.Advance(60);
    Manager().Update();  // the short one is finished and reaped
    EXPECT_EQ(Request2D(), 4u);
    // Handles 2 and 4 are left: 1 was released and 3 reaped.
    EXPECT_EQ(Manager().GetChannels().size(), 2u);

    // A stale or unknown handle answers with defaults and does nothing.
    for (uint32_t stale : {0u, 1u, 3u, 99u}) {
        // 0 is no handle, 1 was released, 3 was reaped and 99 was not given out.
        EXPECT_EQ(Handler().GetChannel(stale), nullptr) << stale;
        EXPECT_TRUE(Handler().IsChannelFinished(stale));
        EXPECT_FALSE(Handler().IsChannelPlaying(stale));
        EXPECT_FALSE(Handler().IsChannelFading(stale));
        EXPECT_FALSE(Handler().PlayChannel(stale, true));
        EXPECT_FALSE(Handler().StopChannel(stale));
        EXPECT_FALSE(Handler().FadeOut(stale, 100, 0));
        EXPECT_FALSE(Handler().SetChannelVolume(stale, 1));
        EXPECT_EQ(Handler().GetChannelPriority(stale), 0);
    }
    EXPECT_EQ(Handler().GetEntryCount(), 2u);  // stale entries are forgotten
}

TEST_F(SndChannelTest, OperationsByHandle) {
    const uint32_t handle = Request2D("tone.wav", 1);
    CSndChannelBase* channel = Handler().GetChannel(handle);
    ASSERT_NE(channel, nullptr);
    float volume = 0, pan = 0;
    audio->SampleVolumePan(channel->GetSample(), &volume, &pan);
    EXPECT_FLOAT_EQ(volume, 0.5f);
    EXPECT_FLOAT_EQ(pan, 0.25f);
    // Loop mode 1 becomes loop count 0.
    EXPECT_EQ(audio->StateOf(channel->GetSample())->loopCount, 0);  // endless
    EXPECT_FALSE(Handler().IsChannelFinished(handle));              // not started yet
    EXPECT_TRUE(Handler().PlayChannel(handle, true));
    EXPECT_TRUE(Handler().IsChannelPlaying(handle));
    EXPECT_TRUE(Handler().SetChannelPriority(handle, 9));
    EXPECT_EQ(Handler().GetChannelPriority(handle), 9);
    EXPECT_TRUE(Handler().SetChannelVolume(handle, 1.5f));  // clamped, pan kept
    audio->SampleVolumePan(channel->GetSample(), &volume, &pan);
    EXPECT_FLOAT_EQ(volume, 1.0f);
    EXPECT_FLOAT_EQ(pan, 0.25f);
    channel->VolumeDown();
    // 1 / 1.05 is about 0.952. The first VolumeUp below brings it back to 1, and the second would
    // reach 1.05 but is held at 1.
    EXPECT_NEAR(channel->GetVolume(), 1.0f / 1.05f, 1e-6);
    channel->VolumeUp();
    channel->VolumeUp();
    EXPECT_FLOAT_EQ(channel->GetVolume(), 1.0f);
    channel->RaiseRate();
    // One step up from 22050; the two steps down that follow end at 21050.
    EXPECT_EQ(audio->SamplePlaybackRate(channel->GetSample()), 23050);
    channel->LowerRate();
    channel->LowerRate();
    EXPECT_EQ(audio->SamplePlaybackRate(channel->GetSample()), 21050);
    // Muted, it is heard at 0 and keeps its volume for when it is unmuted.
    channel->SetMuted(true);
    EXPECT_EQ(channel->GetFlags() & SND_FLAG_MUTED, SND_FLAG_MUTED);
    // Set while muted: the sample must stay at 0 while the channel remembers 0.7.
    channel->SetVolume(0.7f);
    audio->SampleVolumePan(channel->GetSample(), &volume, &pan);
    EXPECT_EQ(volume, 0.0f);
    EXPECT_FLOAT_EQ(pan, 0.25f);
    EXPECT_FLOAT_EQ(channel->GetVolume(), 0.7f);
    channel->SetMuted(false);
    audio->SampleVolumePan(channel->GetSample(), &volume, &pan);
    EXPECT_FLOAT_EQ(volume, 0.7f);

    // PauseAll marks what played and resumes only that.
    channel->SetFlags(SND_FLAG_STARTED);
    // Requested but not played, so PauseAll(true) must leave it unmarked and PauseAll(false) must
    // not start it.
    const uint32_t idle = Request2D();
    Handler().PauseAll(true);
    EXPECT_FALSE(Handler().IsChannelPlaying(handle));
    Handler().PauseAll(false);
    EXPECT_TRUE(Handler().IsChannelPlaying(handle));
    EXPECT_FALSE(Handler().IsChannelPlaying(idle));
    EXPECT_TRUE(Handler().FadeOut(handle, 100, 0));
    // Neither the clock nor Update has moved since FadeOut, so the fade is still attached.
    EXPECT_TRUE(Handler().IsChannelFading(handle));
}

TEST_F(SndChannelTest, ThreeDChannelsSetPositionFalloffAndDistances) {
    struct Case {
        float a, b;
        bool distances;
        float maxDistance, minDistance;
    };
    // The first two cases swap A and B and must give the same distances. In the third B is 0, so
    // no distances may be set.
    const Case cases[] = {{30, 10, true, 30, 10}, {10, 30, true, 30, 10}, {30, 0, false, 0, 0}};
    for (const Case& c : cases) {
        // Drops the calls of the previous case, so the single expected position call is this
        // one's.
        audio->ClearCalls();
        const uint32_t handle = Request3D(c.a, c.b);
        ASSERT_NE(handle, 0u);
        const auto* state = audio->StateOf(Handler().GetChannel(handle)->GetSample());
        EXPECT_EQ(state->falloff, &SndFalloff);
        EXPECT_EQ(audio->CallsStartingWith("SetSample3DPosition"),
                  (std::vector<std::string>{"SetSample3DPosition(100,20,300)"}));
        const auto calls = audio->CallsStartingWith("SetSample3DDistances");
        if (c.distances) {
            EXPECT_EQ(calls, (std::vector<std::string>{"SetSample3DDistances(" + std::to_string(int(c.maxDistance)) +
                                                       "," + std::to_string(int(c.minDistance)) + ",1)"}));
        } else {
            EXPECT_TRUE(calls.empty());
        }
        const SSndVector position = Handler().GetChannelPosition(handle);
        EXPECT_EQ(position.x, 100.0f);
        EXPECT_EQ(position.z, 300.0f);
    }
    // A 2D channel has no position, so the answer is the zero vector.
    const SSndVector flat = Handler().GetChannelPosition(Request2D());
    EXPECT_EQ(flat.x, 0.0f);
}

TEST(SndFalloff, GainBetweenTheDistances) {
    struct Case {
        float distance, minDistance, maxDistance, gain;
    };
    // At 20 the gain is (30 - 20) / (30 - 10) = 0.5. Beyond the maximum it goes negative: at 40 it
    // is -10 / 20 = -0.5.
    const Case cases[] = {{20, 10, 30, 0.5f}, {10, 10, 30, 0.0f}, {30, 10, 30, 0.0f}, {5, 10, 30, 0.0f},
                          {25, 10, 30, 0.25f}, {20, 20, 20, 0.0f}, {40, 10, 30, -0.5f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SndFalloff(nullptr, c.distance, 1.0f, c.minDistance, c.maxDistance), c.gain) << c.distance;
}

TEST(SndRes, IsStreamFileOnlyForMp3) {
    // Only the last extension counts, a bare "mp3" has none, and a dot in the directory is
    // ignored.
    const std::pair<const char*, bool> cases[] = {
        {"music\\theme.mp3", true}, {"THEME.MP3", true}, {"a.Mp3", true},     {"theme.wav", false},
        {"theme.mp3.wav", false},   {"mp3", false},      {"dir.mp3\\x", false}, {"", false},
        {"theme.mp", false},        {"theme.mp33", false}};
    for (const auto& [name, stream] : cases) EXPECT_EQ(IsStreamFile(name), stream) << name;
}

TEST_F(SndChannelTest, StreamsOpenTheFileWindowAndCloseItAgain) {
    host.Put("music.mp3", Platform::Audio::Testing::MakeToneWav(300));  // decodes by content
    host.Put("placeholder.mp3", "ID3 not really an mp3");
    const uint32_t handle = Request2D("music.mp3", 0, SND_TYPE_2D_STREAM);
    ASSERT_NE(handle, 0u);
    const auto opens = audio->CallsStartingWith("OpenStream");
    ASSERT_EQ(opens.size(), 1u);
    Platform::Audio::StreamWindow window;
    // Cuts the call's opening text and its last three characters, ",0)", which leaves the stream
    // name alone.
    const std::string name = opens[0].substr(strlen("OpenStream("), opens[0].size() - strlen("OpenStream(") - 3);
    ASSERT_TRUE(Platform::Audio::ParseStreamName(name, &window)) << name;
    // The window starts where the opened file stood, not at the start of the file.
    EXPECT_EQ(window.offset, 10);
    // The host is asked for the upper-cased name because the resource stores it that way.
    EXPECT_EQ(window.length, int64_t(host.files["MUSIC.MP3"].size()));
    EXPECT_EQ(window.extension, ".MP3");
    EXPECT_EQ(host.openFiles.size(), 1u);
    ASSERT_TRUE(Handler().PlayChannel(handle, true));
    clock.Advance(150);
    EXPECT_TRUE(Handler().PauseChannel(handle));
    // Time spent paused must not count: 150 before and 200 after the pause pass the tone's 300,
    // the 1000 between do not.
    clock.Advance(1000);
    EXPECT_FALSE(Handler().IsChannelFinished(handle));
    EXPECT_TRUE(Handler().ResumeChannel(handle));
    clock.Advance(200);
    Manager().Update();
    EXPECT_TRUE(Handler().IsChannelFinished(handle));  // reaped: the file is closed
    EXPECT_TRUE(host.openFiles.empty());

    // Undecodable data or a missing file give no channel, and no open file.
    EXPECT_EQ(Request2D("placeholder.mp3", 0, SND_TYPE_2D_STREAM), 0u);
    EXPECT_EQ(Request3D(30, 10, SND_TYPE_3D_STREAM, "missing.mp3"), 0u);
    EXPECT_TRUE(host.openFiles.empty());
    // One close is for the stream that played and one for the placeholder, which opened but gave
    // no stream.
    EXPECT_EQ(host.closes, 2);
}

TEST_F(SndChannelTest, RefusedRequestsLogWhy) {
    // Type 2 is a 3D sample given to the 2D request; the next line gives the 3D request type 1, a
    // 2D stream.
    EXPECT_EQ(Request2D("tone.wav", 0, 2), 0u);
    EXPECT_EQ(Request3D(1, 1, 1), 0u);
    EXPECT_EQ(Request2D("missing.wav"), 0u);
    EXPECT_EQ(Request3D(1, 1, SND_TYPE_3D_SAMPLE, "missing.wav"), 0u);
    // The messages show the file name as the caller wrote it, not upper-cased.
    EXPECT_EQ(host.logs, (std::vector<std::string>{
                             "CSndChannelHandler::RequestChannel(2D): Unsupported type: 2",
                             "CSndChannelHandler::RequestChannel(3D): Unsupported type: 1",
                             "CSndChannelHandler::RequestChannel(2D): Cannot load/access resource from file: missing.wav",
                             "CSndChannelHandler::RequestChannel(3D): Cannot load/access resource from file: missing.wav"}));
    // A broken sample gets a channel that plays nothing and is reaped.
    host.Put("broken.wav", "RIFF....WAVEfmt ");
    // The sample handle was allocated although nothing decoded, so the channel is valid and gets a
    // handle.
    const uint32_t broken = Request2D("broken.wav");
    ASSERT_NE(broken, 0u);
    // Play sets the started flag, without which IsFinished would stay false and Update would keep
    // the channel.
    Handler().PlayChannel(broken, true);
    EXPECT_FALSE(Handler().IsChannelPlaying(broken));
    Manager().Update();
    EXPECT_EQ(Handler().GetChannel(broken), nullptr);
    // A failed sample handle gives no channel.
    Platform::FailPoints::Scoped fail("audio.AllocateSampleHandle");
    // Without a sample handle the channel is not valid, and the manager must not keep it either.
    EXPECT_EQ(Request2D(), 0u);
    EXPECT_EQ(Manager().GetChannels().size(), 0u);
}

TEST_F(SndChannelTest, ListenerStartsAtTheOriginAndFollowsTheCamera) {
    CSndCameraMiles& listener = GetSndSystem()->listener;
    EXPECT_EQ(listener.GetPosition().x, 0.0f);
    EXPECT_EQ(listener.GetViewFactor(), 1.0f);
    // Exactly one call is expected before any camera is set, which shows the origin was sent at
    // start.
    EXPECT_EQ(audio->CallsStartingWith("SetListener3DPosition"),
              (std::vector<std::string>{"SetListener3DPosition(0,0,0)"}));
    listener.SetCamera(SSndVector{1, 2, 3}, SSndVector{0, 0, 1}, SSndVector{0, 1, 0}, 0.25f);
    const auto* state = audio->ListenerOf(Manager().GetDriver());
    // Each check picks a component that is not zero, so mixed-up vectors would show.
    EXPECT_EQ(state->position[1], 2.0f);
    EXPECT_EQ(state->face[2], 1.0f);
    EXPECT_EQ(state->up[1], 1.0f);
    EXPECT_EQ(listener.GetViewFactor(), 0.25f);
    // Values outside 0..1 are held to the nearer end: -0.5 gives 0 and 3 gives 1.
    const std::pair<float, float> clamps[] = {{-0.5f, 0.0f}, {0.0f, 0.0f}, {0.4f, 0.4f}, {1.0f, 1.0f}, {3.0f, 1.0f}};
    for (const auto& [value, clamped] : clamps) {
        listener.SetViewFactor(value);
        EXPECT_EQ(listener.GetViewFactor(), clamped) << value;
    }
    // Without a driver the listener is not set.
    audio->FailDriverFor(16);
    audio->FailDriverFor(2);
    // Opening again while both driver settings fail leaves the manager without a driver.
    Manager().OpenDriver();
    // Cleared so that only calls made by the next SetCamera could appear in the record.
    audio->ClearCalls();
    listener.SetCamera(SSndVector{}, SSndVector{}, SSndVector{}, 1.0f);
    EXPECT_TRUE(audio->CallsStartingWith("SetListener3D").empty());
}

}  // namespace
