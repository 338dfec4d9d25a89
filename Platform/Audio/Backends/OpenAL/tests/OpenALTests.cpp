#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Platform/Audio/Audio.h"
#include "Platform/Audio/StreamName.h"
#include "Platform/Audio/Testing/BehaviourSuite.h"
#include "Platform/Common/Clock.h"

namespace Platform::Audio {
namespace {

// OpenAL Soft must never try a real device here, whoever runs the program.
const bool g_NoDevice = [] {
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("ALSOFT_CONF", "/dev/null", 1);
    return true;
}();

constexpr uint32_t kRate = 48000;

struct LoopbackRig {
    Platform::ManualClock clock{1000};
    Platform::ScopedClock scoped{clock};
    std::unique_ptr<ISystem> system = CreateOpenALLoopback(kRate);
    Driver driver = system->OpenDigitalDriver(44100, 16, 16, 0);
    std::vector<float> buffer;

    LoopbackRig() { EXPECT_NE(driver, nullptr) << system->LastError(); }
    ISystem& System() { return *system; }
    Driver Drv() { return driver; }
    // Renders `ms` of output and returns it (interleaved left, right).
    const std::vector<float>& Advance(uint32_t ms, bool refillStreams = true) {
        const int frames = int(uint64_t(kRate) * ms / 1000);
        buffer.assign(size_t(frames) * 2, 0.0f);
        EXPECT_TRUE(RenderLoopback(*system, driver, buffer.data(), frames, refillStreams));
        clock.Advance(ms);
        return buffer;
    }
};

}  // namespace

namespace Testing {
INSTANTIATE_TYPED_TEST_SUITE_P(OpenALLoopback, AudioBehaviour, LoopbackRig);
}

namespace {

struct Levels {
    double left = 0, right = 0;
};

// Root-mean-square level of each channel.
Levels Measure(const std::vector<float>& frames) {
    Levels levels;
    const size_t count = frames.size() / 2;
    for (size_t i = 0; i < count; ++i) {
        levels.left += double(frames[2 * i]) * frames[2 * i];
        levels.right += double(frames[2 * i + 1]) * frames[2 * i + 1];
    }
    levels.left = std::sqrt(levels.left / double(count));
    levels.right = std::sqrt(levels.right / double(count));
    return levels;
}

// Strength of `hz` in the left plus right signal (one bin of a Fourier sum).
double ToneStrength(const std::vector<float>& frames, double hz) {
    double re = 0, im = 0;
    const size_t count = frames.size() / 2;
    for (size_t i = 0; i < count; ++i) {
        const double v = double(frames[2 * i]) + frames[2 * i + 1];
        re += v * std::cos(2 * M_PI * hz * double(i) / kRate);
        im += v * std::sin(2 * M_PI * hz * double(i) / kRate);
    }
    return std::sqrt(re * re + im * im) / double(count);
}

class Loopback : public ::testing::Test {
protected:
    LoopbackRig rig;
    const std::string tone = Testing::MakeToneWav(2000, 48000, 1, 1000.0, 0.5);

    Sample Play(float volume, float pan) {
        Sample sample = rig.system->AllocateSampleHandle(rig.driver);
        EXPECT_TRUE(rig.system->SetSampleFile(sample, tone.data(), tone.size()));
        rig.system->SetSampleVolumePan(sample, volume, pan);
        rig.system->StartSample(sample);
        rig.Advance(20);  // past the start
        return sample;
    }
    // Panned right, the sample is heard on the right; panned left, on the
    // left.
    void ExpectFollowsPan(Sample sample) {
        rig.system->SetSampleVolumePan(sample, 1.0f, 1.0f);
        rig.Advance(20);
        const Levels right = Measure(rig.Advance(200));
        EXPECT_GT(right.right, 3 * right.left);
        rig.system->SetSampleVolumePan(sample, 1.0f, 0.0f);
        rig.Advance(20);
        const Levels left = Measure(rig.Advance(200));
        EXPECT_GT(left.left, 3 * left.right);
    }
};

TEST_F(Loopback, RendersTheToneAtItsVolume) {
    const std::vector<float> silence = rig.Advance(100);
    EXPECT_LT(Measure(silence).left + Measure(silence).right, 1e-6);

    Sample sample = Play(1.0f, 0.5f);
    const std::vector<float> full = rig.Advance(200);
    EXPECT_GT(ToneStrength(full, 1000.0), 10 * ToneStrength(full, 1500.0));
    const Levels loud = Measure(full);
    EXPECT_GT(loud.left, 0.05);
    EXPECT_NEAR(loud.left, loud.right, 0.1 * loud.left);  // centred

    rig.system->SetSampleVolumePan(sample, 0.25f, 0.5f);
    rig.Advance(20);
    const Levels quiet = Measure(rig.Advance(200));
    EXPECT_NEAR(quiet.left / loud.left, 0.25, 0.03);
}

TEST_F(Loopback, PanMovesTheToneBetweenTheSides) { ExpectFollowsPan(Play(1.0f, 0.5f)); }

float HalfwayFalloff(Sample, float distance, float, float minDistance, float maxDistance) {
    return (maxDistance - distance) / (maxDistance - minDistance);
}

// The listener faces north (+z of the library's space) at the origin: a
// source to the east is heard on the right, and its gain follows the falloff
// function between the two distances.
TEST_F(Loopback, ThreeDSourcesPanByDirectionAndFallOffByDistance) {
    rig.system->SetListener3DOrientation(rig.driver, 0, 0, 1, 0, 1, 0);
    rig.system->SetListener3DPosition(rig.driver, 0, 0, 0);
    Sample sample = rig.system->AllocateSampleHandle(rig.driver);
    ASSERT_TRUE(rig.system->SetSampleFile(sample, tone.data(), tone.size()));
    rig.system->SetSampleVolumePan(sample, 1.0f, 0.5f);
    rig.system->SetSample3DPosition(sample, 5, 0, 0);
    rig.system->RegisterFalloffFunctionCallback(sample, HalfwayFalloff);
    rig.system->SetSample3DDistances(sample, 30, 10, 1);
    rig.system->StartSample(sample);
    rig.Advance(20);
    const Levels near = Measure(rig.Advance(200));  // inside the minimum distance: full gain
    EXPECT_GT(near.right, 3 * near.left);

    rig.system->SetSample3DPosition(sample, 20, 0, 0);  // halfway
    rig.Advance(20);
    const Levels half = Measure(rig.Advance(200));
    EXPECT_NEAR(half.right / near.right, 0.5, 0.05);

    rig.system->SetListener3DPosition(rig.driver, -10, 0, 0);  // the listener moves away: 30, the maximum
    rig.Advance(20);
    const Levels far = Measure(rig.Advance(200));
    EXPECT_LT(far.right + far.left, 1e-4);

    // In front of the listener: both sides alike.
    rig.system->SetListener3DPosition(rig.driver, 0, 0, 0);
    rig.system->SetSample3DPosition(sample, 0, 0, 5);
    rig.Advance(20);
    const Levels front = Measure(rig.Advance(200));
    EXPECT_NEAR(front.left, front.right, 0.1 * front.left);
}

// A stereo sound, sample or stream, follows its pan and its 3D place as a
// mono one does; at the centre of a 2D pan it keeps its two sides.
TEST_F(Loopback, StereoSoundsFollowPanAndPosition) {
    const std::string stereo = Testing::MakeToneWav(2000, 48000, 2, 1000.0, 0.5);
    Sample sample = rig.system->AllocateSampleHandle(rig.driver);
    ASSERT_TRUE(rig.system->SetSampleFile(sample, stereo.data(), stereo.size()));
    rig.system->StartSample(sample);
    ExpectFollowsPan(sample);
    rig.system->SetSampleVolumePan(sample, 1.0f, 0.5f);
    rig.Advance(20);
    const Levels centre = Measure(rig.Advance(200));
    EXPECT_GT(centre.left, 0.05);
    EXPECT_NEAR(centre.left, centre.right, 0.1 * centre.left);

    rig.system->SetListener3DOrientation(rig.driver, 0, 0, 1, 0, 1, 0);
    rig.system->SetSample3DPosition(sample, 5, 0, 0);  // east of the listener, who faces north
    rig.Advance(20);
    const Levels east = Measure(rig.Advance(200));
    EXPECT_GT(east.right, 3 * east.left);
    rig.system->ReleaseSampleHandle(sample);

    Testing::TempSoundFile file("", stereo);
    const std::string name = MakeStreamName(file.Fd(), int64_t(stereo.size()), 0, "a.wav");
    Stream stream = rig.system->OpenStream(rig.driver, name.c_str(), 0);
    ASSERT_NE(stream, nullptr) << rig.system->LastError();
    rig.system->StartStream(stream);
    ExpectFollowsPan(rig.system->StreamSampleHandle(stream));
    rig.system->CloseStream(stream);
}

// A stream whose frames stop for longer than the second it has queued runs
// dry and falls silent; the next time its status is asked it is refilled
// and plays on.
TEST_F(Loopback, AStreamThatRanDryPlaysOnWhenAskedAgain) {
    const std::string long_tone = Testing::MakeToneWav(4000, 48000, 1, 1000.0, 0.5);
    Testing::TempSoundFile file("", long_tone);
    const std::string name = MakeStreamName(file.Fd(), int64_t(long_tone.size()), 0, "a.wav");
    Stream stream = rig.system->OpenStream(rig.driver, name.c_str(), 0);
    ASSERT_NE(stream, nullptr) << rig.system->LastError();
    rig.system->SetStreamLoopCount(stream, 1);
    rig.system->StartStream(stream);
    EXPECT_GT(ToneStrength(rig.Advance(200, false), 1000.0), 0.05);
    rig.Advance(1000, false);  // past the queued second
    EXPECT_LT(ToneStrength(rig.Advance(200, false), 1000.0), 1e-4);
    EXPECT_EQ(rig.system->StreamStatus(stream), SMP_PLAYING);
    EXPECT_GT(ToneStrength(rig.Advance(200), 1000.0), 0.05);
    rig.system->CloseStream(stream);
}

// Handles the system never gave out are refused.
TEST(OpenAL, UnknownHandlesAreRefused) {
    std::unique_ptr<ISystem> system = CreateOpenALLoopback(kRate);
    EXPECT_EQ(system->AllocateSampleHandle(nullptr), nullptr);
    EXPECT_EQ(system->OpenStream(nullptr, "x", 0), nullptr);
    EXPECT_EQ(system->SampleStatus(nullptr), uint32_t(SMP_FREE));
    float data[4];
    EXPECT_FALSE(RenderLoopback(*system, nullptr, data, 2));
}

}  // namespace
}  // namespace Platform::Audio
