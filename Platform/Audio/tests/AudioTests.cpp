/*
 * Checks stream names, decoding, the store of decoded sounds and the virtual sound system on
 * inputs built in memory, so no sound files on disk are needed. Expected values follow from the
 * sizes passed to MakeToneWav or EncodeSound. Tests that depend on time move a ManualClock by hand
 * and then ask the system for its state. The shared AudioBehaviour suite is run here too, reaching
 * the virtual system through a small rig.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>

#include "Platform/Audio/Backends/Virtual/VirtualSystem.h"
#include "Platform/Audio/Decode.h"
#include "Platform/Audio/DecodedSounds.h"
#include "Platform/Audio/StreamName.h"
#include "Platform/Audio/Testing/BehaviourSuite.h"
#include "Platform/Audio/Testing/EncodeSound.h"
#include "Platform/Common/Clock.h"

namespace Platform::Audio {
namespace {

// Member order matters: the system takes the clock's address and the driver is opened from the
// system, so each must be initialised after the one it uses. Destruction then runs the other way
// round.
struct VirtualRig {
    Platform::ManualClock clock{5000};
    VirtualSystem system{&clock};
    Driver driver = system.OpenDigitalDriver(44100, 16, 16, 0);
    ISystem& System() { return system; }
    Driver Drv() { return driver; }
    void Advance(uint32_t ms) { clock.Advance(ms); }
};

}  // namespace

namespace Testing {
// Every test of the typed suite runs against VirtualRig, using its System, Drv and Advance.
INSTANTIATE_TYPED_TEST_SUITE_P(Virtual, AudioBehaviour, VirtualRig);
}

namespace {

TEST(StreamName, RoundTripsAndRefusesOtherShapes) {
    const std::string name = MakeStreamName(7, 5120, 300, "Sounds\\Music\\Theme.mp3");
    // Four backslashes lead the name, and only the extension of the given path survives in it.
    EXPECT_EQ(name, "\\\\\\\\7,5120,300.mp3");
    StreamWindow window;
    ASSERT_TRUE(ParseStreamName(name, &window));
    EXPECT_EQ(window.fd, 7);
    EXPECT_EQ(window.length, 5120);
    EXPECT_EQ(window.offset, 300);
    EXPECT_EQ(window.extension, ".mp3");
    // Each string breaks one rule: empty, prefix alone, three backslashes, a missing or empty
    // field, a negative number, a stray letter, a first number beyond 32 bits, a length whose sum
    // with the offset 9 passes the 64-bit maximum, and an offset too large for 64 bits.
    for (const char* bad : {"", "\\\\\\\\", "\\\\\\7,1,2.mp3", "\\\\\\\\7,1.mp3", "\\\\\\\\7,,2.mp3",
                            "\\\\\\\\-7,1,2.mp3", "\\\\\\\\7,1,2x.mp3", "\\\\\\\\99999999999,1,2.mp3",
                            "\\\\\\\\7,9223372036854775807,9.mp3", "\\\\\\\\7,1,99999999999999999999.mp3"}) {
        EXPECT_FALSE(ParseStreamName(bad, &window)) << bad;
    }
}

TEST(Decode, WavGivesItsSamplesAndLength) {
    const std::string wav = Testing::MakeToneWav(250, 8000, 2);
    Pcm pcm;
    std::string error;
    ASSERT_TRUE(DecodeImage(wav.data(), wav.size(), &pcm, &error)) << error;
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_EQ(pcm.rate, 8000);
    // Frames counts one value per channel as one frame: 8000 * 250 / 1000 = 2000, although the
    // image holds 4000 values.
    EXPECT_EQ(pcm.Frames(), 2000);
    EXPECT_EQ(pcm.DurationMs(), 250u);
}

// An MP3 made with libsndfile's own encoder decodes by content, whatever the
// name, to about its length.
TEST(Decode, Mp3DecodesByContent) {
    // Half a second of mono sound: 22050 values at 44100 Hz.
    std::vector<int16_t> tone(44100 / 2);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(8000 * std::sin(i * 0.06));
    const std::string mp3 = Testing::EncodeSound(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 1, tone);
    if (mp3.empty()) GTEST_SKIP() << "libsndfile cannot write MP3 here: " << sf_strerror(nullptr);

    Pcm pcm;
    std::string error;
    ASSERT_TRUE(DecodeImage(mp3.data(), mp3.size(), &pcm, &error)) << error;
    EXPECT_EQ(pcm.rate, 44100);
    // MP3 stores whole frames of 1152 samples, about 26 ms each at this rate, and encoders add
    // padding, so the length can only be checked roughly.
    EXPECT_NEAR(double(pcm.DurationMs()), 500.0, 80.0);
}

// Every decode still held counts against one budget: a sound that would
// pass what is left is refused until another is let go, also after the
// store itself is gone.
TEST(DecodedSounds, HeldDecodesShareOneBudget) {
    const std::string tone = Testing::MakeToneWav(100, 8000);  // 800 values
    // The budget is counted in sample values: two tones take 1600 of the 2000, and a third would
    // need 2400.
    auto sounds = std::make_unique<DecodedSounds>(2000);
    std::string error;
    std::shared_ptr<const Pcm> a = sounds->Decode(tone.data(), tone.size(), &error);
    std::shared_ptr<const Pcm> b = sounds->Decode(tone.data(), tone.size(), &error);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(sounds->ValuesHeld(), 1600u);
    EXPECT_EQ(sounds->Decode(tone.data(), tone.size(), &error), nullptr);
    EXPECT_EQ(error, "sound too long for the memory left to sounds");
    // Dropping the last reference to a decode gives its 800 values back, which makes room for the
    // next one.
    a.reset();
    EXPECT_EQ(sounds->ValuesHeld(), 800u);
    std::shared_ptr<const Pcm> c = sounds->Decode(tone.data(), tone.size(), &error);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->samples.size(), 800u);
    // The refused third attempt counts as well: a, b, the refusal and c make four.
    EXPECT_EQ(sounds->Decodes(), 4u);
    EXPECT_EQ(sounds->Decode("RIFF", 4, &error), nullptr);
    EXPECT_NE(error.find("not a sound file"), std::string::npos) << error;
    // The store goes first on purpose, so b and c are released when only they can still keep the
    // budget's bookkeeping alive.
    sounds.reset();
    b.reset();
    c.reset();
}

TEST(Decode, StereoMixesDownToMono) {
    // The pairs cover a plain mean (200), a sum of -65536 that needs more than 16 bits, and two
    // halves rounded toward zero: -1 / 2 gives 0 and 15 / 2 gives 7. The mix is done in place, so
    // the first four values hold the result.
    int16_t frames[] = {100, 300, -32768, -32768, 32767, -32768, 7, 8};
    DownmixToMono(frames, 4);
    EXPECT_EQ(std::vector<int16_t>(frames, frames + 4), (std::vector<int16_t>{200, -32768, 0, 7}));
}

TEST(VirtualSystem, DriverFailsForChosenSpeakerCodes) {
    Platform::ManualClock clock;
    VirtualSystem system(&clock);
    system.FailDriverFor(96);
    EXPECT_EQ(system.OpenDigitalDriver(44100, 16, 96, 0), nullptr);
    EXPECT_STRNE(system.LastError(), "");
    Driver driver = system.OpenDigitalDriver(44100, 16, 16, 0);
    ASSERT_NE(driver, nullptr);
    // A successful open clears the error left by the failed one, while the call log keeps both
    // attempts.
    EXPECT_STREQ(system.LastError(), "");
    EXPECT_EQ(system.ListenerOf(driver)->speakerCode, 16);
    EXPECT_EQ(system.CallsStartingWith("OpenDigitalDriver"),
              (std::vector<std::string>{"OpenDigitalDriver(44100,16,96,0)", "OpenDigitalDriver(44100,16,16,0)"}));
}

TEST(VirtualSystem, MsCountFollowsTheClockAndWraps) {
    // Starts 16 ms before the 32-bit millisecond count wraps; 50 ms later the count is 50 - 16 =
    // 34, or 0x22. The 100 ms sample must still be playing then and be done only after the full
    // 100 ms.
    Platform::ManualClock clock(0xFFFFFFF0ull);
    VirtualSystem system(&clock);
    Driver driver = system.OpenDigitalDriver(44100, 16, 2, 0);
    const std::string tone = Testing::MakeToneWav(100);
    Sample sample = system.AllocateSampleHandle(driver);
    ASSERT_TRUE(system.SetSampleFile(sample, tone.data(), tone.size()));
    EXPECT_EQ(system.MsCount(), 0xFFFFFFF0u);
    system.StartSample(sample);
    clock.Advance(50);  // past the wrap
    EXPECT_EQ(system.MsCount(), 0x22u);
    EXPECT_EQ(system.SampleStatus(sample), SMP_PLAYING);
    clock.Advance(50);
    EXPECT_EQ(system.SampleStatus(sample), SMP_DONE);
}

}  // namespace
}  // namespace Platform::Audio
