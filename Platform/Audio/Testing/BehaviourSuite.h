/*
 * Drives a backend through ISystem alone, using generated tones and the rig's control over time.
 * The tests cover how status follows playing time, loops, stops and pauses, how settings read
 * back, and how bad data, shared buffers and file windows are handled. Status checks on sounds
 * that end keep at least 50 ms away from the computed end, so a backend need not be exact to the
 * millisecond.
 */
#pragma once
// Behaviour tests every sound system backend passes, as a typed GoogleTest
// suite.  A backend's test program defines a rig (System(), Drv(),
// Advance(ms): let that much playing time pass) and instantiates:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Virtual, AudioBehaviour, VirtualRig);

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Platform/Audio/Audio.h"
#include "Platform/Audio/StreamName.h"
#include "Platform/Audio/Testing/SoundFiles.h"

namespace Platform::Audio::Testing {

// An open file in a fresh temporary folder, holding `prefix` + `data`.
class TempSoundFile {
public:
    TempSoundFile(const std::string& prefix, const std::string& data) {
        // mkdtemp writes the folder's name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/tw-audio-XXXXXX";
        m_Folder = mkdtemp(pattern);
        m_Path = m_Folder + "/sound.bin";
        if (FILE* file = fopen(m_Path.c_str(), "wb")) {
            fwrite(prefix.data(), 1, prefix.size(), file);
            fwrite(data.data(), 1, data.size(), file);
            fclose(file);
        }
        // If the file could not be written, this open fails too and Fd() is negative.
        m_Fd = open(m_Path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    ~TempSoundFile() {
        if (m_Fd >= 0) close(m_Fd);
        // The error_code form of remove_all reports failure without throwing, which a destructor
        // must not do.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
    int Fd() const { return m_Fd; }

private:
    std::string m_Folder, m_Path;
    int m_Fd = -1;
};

// GoogleTest builds a new fixture for each test, so each one starts with its own rig and sound
// system.
template <class Rig>
class AudioBehaviour : public ::testing::Test {
protected:
    Rig rig;
    ISystem& Sys() { return rig.System(); }

    // Uses EXPECT because the ASSERT macros return without a value, which a function returning a
    // Sample cannot do.
    Sample LoadedSample(const std::string& image, int32_t loops = 1) {
        Sample sample = Sys().AllocateSampleHandle(rig.Drv());
        EXPECT_NE(sample, nullptr);
        EXPECT_TRUE(Sys().SetSampleFile(sample, image.data(), image.size())) << Sys().LastError();
        Sys().SetSampleLoopCount(sample, loops);
        return sample;
    }
};

TYPED_TEST_SUITE_P(AudioBehaviour);

TYPED_TEST_P(AudioBehaviour, SamplePlaysForItsLengthTimesItsLoops) {
    // The fixture's members are reached through this-> in these tests because the base class
    // depends on the type parameter.
    const std::string tone = MakeToneWav(200);
    Sample once = this->LoadedSample(tone, 1);
    Sample twice = this->LoadedSample(tone, 2);
    Sample endless = this->LoadedSample(tone, 0);
    EXPECT_EQ(this->Sys().SampleStatus(once), SMP_DONE);  // a fresh handle
    // All three start together, so the 200 ms tone should end at 200 ms, at 400 ms and not at all.
    for (Sample s : {once, twice, endless}) this->Sys().StartSample(s);
    EXPECT_EQ(this->Sys().SampleStatus(once), SMP_PLAYING);
    this->rig.Advance(100);
    EXPECT_EQ(this->Sys().SampleStatus(once), SMP_PLAYING);
    // Now 300 ms in: past the single play, but still inside the second loop of the other.
    this->rig.Advance(200);
    EXPECT_EQ(this->Sys().SampleStatus(once), SMP_DONE);
    EXPECT_EQ(this->Sys().SampleStatus(twice), SMP_PLAYING);
    this->rig.Advance(200);
    EXPECT_EQ(this->Sys().SampleStatus(twice), SMP_DONE);
    this->rig.Advance(1000);
    EXPECT_EQ(this->Sys().SampleStatus(endless), SMP_PLAYING);
    // Starting again plays from the start.
    this->Sys().StartSample(once);
    // A restart must forget the earlier run; if the old time still counted, the sample would
    // already be finished.
    this->rig.Advance(100);
    EXPECT_EQ(this->Sys().SampleStatus(once), SMP_PLAYING);
}

TYPED_TEST_P(AudioBehaviour, StopKeepsThePositionAndResumeContinues) {
    Sample sample = this->LoadedSample(MakeToneWav(200));
    this->Sys().StartSample(sample);
    this->rig.Advance(100);
    this->Sys().StopSample(sample);
    EXPECT_EQ(this->Sys().SampleStatus(sample), SMP_STOPPED);
    // Stopped time must not count. With 100 ms played before the stop, 50 more make 150 of 200 and
    // it still plays; another 100 pass the end.
    this->rig.Advance(500);
    EXPECT_EQ(this->Sys().SampleStatus(sample), SMP_STOPPED);
    this->Sys().ResumeSample(sample);
    EXPECT_EQ(this->Sys().SampleStatus(sample), SMP_PLAYING);
    this->rig.Advance(50);
    EXPECT_EQ(this->Sys().SampleStatus(sample), SMP_PLAYING);
    this->rig.Advance(100);
    EXPECT_EQ(this->Sys().SampleStatus(sample), SMP_DONE);
}

TYPED_TEST_P(AudioBehaviour, VolumePanAndRateReadBackAsSet) {
    Sample sample = this->LoadedSample(MakeToneWav(100, 22050));
    // Starting values that differ from the expected ones, so outputs left unwritten are noticed.
    float volume = -1, pan = -1;
    this->Sys().SetSampleVolumePan(sample, 0.25f, 0.75f);
    this->Sys().SampleVolumePan(sample, &volume, &pan);
    EXPECT_FLOAT_EQ(volume, 0.25f);
    EXPECT_FLOAT_EQ(pan, 0.75f);
    // Before it is set, the rate is the one the file was made with.
    EXPECT_EQ(this->Sys().SamplePlaybackRate(sample), 22050);
    this->Sys().SetSamplePlaybackRate(sample, 23050);
    EXPECT_EQ(this->Sys().SamplePlaybackRate(sample), 23050);
}

TYPED_TEST_P(AudioBehaviour, BrokenFilesAreRefusedAndPlayNothing) {
    const std::string good = MakeToneWav(100);
    const std::string cases[] = {
        "",
        "RIFF\xff\xff\xff\x7fWAVEfmt ",              // a header claiming far more than there is
        good.substr(0, 30),                          // cut inside the format chunk
        std::string(1000, '\0'),
        "ID3\x03\x00\x00\x00\x00\x00\x00 not an mp3",
    };
    for (const std::string& image : cases) {
        Sample sample = this->Sys().AllocateSampleHandle(this->rig.Drv());
        ASSERT_NE(sample, nullptr);
        // The image size is printed to show which case failed.
        EXPECT_FALSE(this->Sys().SetSampleFile(sample, image.data(), image.size())) << image.size();
        EXPECT_STRNE(this->Sys().LastError(), "");
        // Starting a sample whose file was refused must leave it finished, not playing.
        this->Sys().StartSample(sample);
        EXPECT_EQ(this->Sys().SampleStatus(sample), SMP_DONE);
        this->Sys().ReleaseSampleHandle(sample);
    }
}

// A buffer is decoded once and played by any number of samples, which keep
// it after it is let go.
TYPED_TEST_P(AudioBehaviour, OneBufferPlaysOnManySamples) {
    const std::string tone = MakeToneWav(200);
    Buffer buffer = this->Sys().CreateBuffer(tone.data(), tone.size());
    ASSERT_NE(buffer, nullptr) << this->Sys().LastError();
    Sample a = this->Sys().AllocateSampleHandle(this->rig.Drv());
    Sample b = this->Sys().AllocateSampleHandle(this->rig.Drv());
    EXPECT_TRUE(this->Sys().SetSampleBuffer(a, buffer));
    EXPECT_TRUE(this->Sys().SetSampleBuffer(b, buffer));
    // Let go before anything plays, so the samples must hold the data themselves.
    this->Sys().ReleaseBuffer(buffer);
    for (Sample s : {a, b}) this->Sys().SetSampleLoopCount(s, 1);
    this->Sys().StartSample(a);
    // The samples run 100 ms apart on the same data. At 250 ms the first has passed its 200 ms
    // while the second has played 150; at 350 ms the second is done too.
    this->rig.Advance(100);
    this->Sys().StartSample(b);
    this->rig.Advance(150);
    EXPECT_EQ(this->Sys().SampleStatus(a), SMP_DONE);
    EXPECT_EQ(this->Sys().SampleStatus(b), SMP_PLAYING);
    this->rig.Advance(100);
    EXPECT_EQ(this->Sys().SampleStatus(b), SMP_DONE);
    // A let-go buffer and broken data give nothing to play.
    Sample c = this->Sys().AllocateSampleHandle(this->rig.Drv());
    // A released handle must not find the old data, even though other samples still hold it.
    EXPECT_FALSE(this->Sys().SetSampleBuffer(c, buffer));
    EXPECT_EQ(this->Sys().CreateBuffer("RIFF", 4), nullptr);
    EXPECT_STRNE(this->Sys().LastError(), "");
    this->Sys().StartSample(c);
    EXPECT_EQ(this->Sys().SampleStatus(c), SMP_DONE);
    for (Sample s : {a, b, c}) this->Sys().ReleaseSampleHandle(s);
}

TYPED_TEST_P(AudioBehaviour, StreamReadsTheWindowItsNameGives) {
    // Puts the sound at a non-zero offset, so a backend that ignores the offset reads this text
    // instead and fails.
    const std::string prefix = "archive bytes before the entry";
    const std::string tone = MakeToneWav(300);
    TempSoundFile file(prefix, tone);
    ASSERT_GE(file.Fd(), 0);
    // Only the last four characters, \".wav\", go into the stream name.
    const std::string name = MakeStreamName(file.Fd(), int64_t(tone.size()), int64_t(prefix.size()), "music\\a.wav");
    Stream stream = this->Sys().OpenStream(this->rig.Drv(), name.c_str(), 0);
    ASSERT_NE(stream, nullptr) << this->Sys().LastError();
    Sample sample = this->Sys().StreamSampleHandle(stream);
    ASSERT_NE(sample, nullptr);
    this->Sys().SetStreamLoopCount(stream, 1);
    this->Sys().StartStream(stream);
    EXPECT_EQ(this->Sys().StreamStatus(stream), SMP_PLAYING);
    this->rig.Advance(150);
    // Paused with 150 ms of 300 played. The 1000 ms pause must not count: 50 more make 200 and it
    // still plays, then 250 more pass the end.
    this->Sys().PauseStream(stream, 1);
    this->rig.Advance(1000);
    EXPECT_EQ(this->Sys().StreamStatus(stream), SMP_STOPPED);
    this->Sys().PauseStream(stream, 0);
    this->rig.Advance(50);
    EXPECT_EQ(this->Sys().StreamStatus(stream), SMP_PLAYING);
    this->rig.Advance(250);
    EXPECT_EQ(this->Sys().StreamStatus(stream), SMP_DONE);
    // The stream and its sample must report the same state.
    EXPECT_EQ(this->Sys().SampleStatus(sample), SMP_DONE);
    this->Sys().CloseStream(stream);

    // A window that misses the file's start is not a sound.
    const std::string shifted = MakeStreamName(file.Fd(), int64_t(tone.size()), 3, "a.wav");
    EXPECT_EQ(this->Sys().OpenStream(this->rig.Drv(), shifted.c_str(), 0), nullptr);
    // The descriptor is not a number, so the name itself is refused.
    EXPECT_EQ(this->Sys().OpenStream(this->rig.Drv(), "\\\\\\\\x,1,2.MP3", 0), nullptr);
}

TYPED_TEST_P(AudioBehaviour, EndlessStreamLoops) {
    const std::string tone = MakeToneWav(300);
    TempSoundFile file("", tone);
    const std::string name = MakeStreamName(file.Fd(), int64_t(tone.size()), 0, "a.wav");
    Stream stream = this->Sys().OpenStream(this->rig.Drv(), name.c_str(), 0);
    ASSERT_NE(stream, nullptr) << this->Sys().LastError();
    this->Sys().SetStreamLoopCount(stream, 0);
    this->Sys().StartStream(stream);
    // Five times the tone's length, so a stream that played only once would have finished.
    this->rig.Advance(1500);
    EXPECT_EQ(this->Sys().StreamStatus(stream), SMP_PLAYING);
    // Closed while the file object is still alive, since the stream was opened on that object's
    // descriptor.
    this->Sys().CloseStream(stream);
}

// A test added to this suite must be listed here as well, or GoogleTest will not run it for the
// backends.
REGISTER_TYPED_TEST_SUITE_P(AudioBehaviour, SamplePlaysForItsLengthTimesItsLoops,
                            StopKeepsThePositionAndResumeContinues, VolumePanAndRateReadBackAsSet,
                            BrokenFilesAreRefusedAndPlayNothing, OneBufferPlaysOnManySamples,
                            StreamReadsTheWindowItsNameGives, EndlessStreamLoops);

}  // namespace Platform::Audio::Testing
