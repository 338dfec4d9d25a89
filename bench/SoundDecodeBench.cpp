// Starting one 2D effect on every channel of the effect pool against one
// decode of its sound, in the same run.  The sound library decodes a
// sample's file once, for every channel that plays it, so starting it on
// all 28 channels of the pool costs about one decode (a library that
// decoded it again for each channel would take the pool's size in decodes).
//
// The sound is ten seconds of 44.1 kHz stereo Ogg Vorbis, made in memory
// with libsndfile; the library runs on the virtual sound system, which
// decodes as the OpenAL one does and plays nothing.  Each round starts the
// library, starts the effect on every channel of the pool and shuts the
// library down (so the decode is not kept from one round to the next), and
// decodes the file once with the sound system's decoder.
//
// Counters (medians of the rounds' ratios): "x_one_decode" is the time of
// all the channels divided by the time of one decode (goal: below 1.5; one
// decode a channel would be about 28); "channels" the channels started.

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

#include "PairedRounds.h"
#include "RunBudget.h"
#include "Platform/Audio/Audio.h"
#include "Platform/Audio/Decode.h"
#include "Platform/Audio/Testing/EncodeSound.h"
#include "Platform/Common/Clock.h"
#include "SoundLibrary/Manager/SndManager.h"
#include "SoundLibrary/Manager/SndSystem.h"
#include "SoundLibrary/Testing/SndTestHost.h"

namespace {

// An Ogg Vorbis file of `seconds` of a chord with a little noise in it, so
// that the encoder has something to encode.
std::string MakeOgg(int seconds) {
    const int rate = 44100;
    std::vector<int16_t> frames(size_t(rate) * size_t(seconds) * 2);
    uint32_t noise = 1;
    for (size_t i = 0; i < frames.size() / 2; ++i) {
        const double t = double(i) / rate;
        noise = noise * 1664525u + 1013904223u;
        const double v = 0.3 * std::sin(2 * M_PI * 220 * t) + 0.2 * std::sin(2 * M_PI * 330 * t) +
                         0.02 * (double(noise >> 16) / 65536.0 - 0.5);
        frames[2 * i] = int16_t(v * 32767);
        frames[2 * i + 1] = int16_t(v * 30000);
    }
    return Platform::Audio::Testing::EncodeSound(SF_FORMAT_OGG | SF_FORMAT_VORBIS, rate, 2, frames);
}

// The channels the effect was started on.
int StartOnEveryChannel() {
    CreateSoundSystem("Audio.xml", ".", 10);
    CSndSystem& system = *GetSndSystem();
    system.fx2DManager.LoadDescriptions("Fx2d.xml");
    const uint32_t pool = CSndManager::Get()->GetPoolSize(SND_CAT_FX);
    int started = 0;
    for (uint32_t i = 0; i < pool; ++i) {
        const uint32_t number = system.fx2D.Add("LONG", 0.5f, 1, 0, "bench");
        const CSndFXElementBase* element = system.fx2D.GetElement(number);
        if (element != nullptr && system.channelHandler.IsChannelPlaying(element->channel)) ++started;
    }
    ShutdownSoundSystem();
    return started;
}

void BM_SameEffectOnEveryChannel(benchmark::State& state) {
    static const std::string ogg = MakeOgg(10);
    if (ogg.empty()) {
        state.SkipWithError("libsndfile cannot write Ogg Vorbis here");
        return;
    }
    Platform::ManualClock clock(1000);
    Platform::ScopedClock scopedClock(clock);
    Platform::Audio::ScopedSystem audio(Platform::Audio::CreateVirtual(&clock));
    CSndTestHost host;
    host.Put("Audio.xml", "<Audio/>");
    host.Put("Fx2d.xml", "<Sounds><FX2D><Name>Long</Name><Volume>100</Volume><FileName>long.ogg</FileName></FX2D></Sounds>");
    host.Put("long.ogg", ogg);
    const auto decodeOnce = [] {
        Platform::Audio::Pcm pcm;
        std::string error;
        if (!Platform::Audio::DecodeImage(ogg.data(), ogg.size(), &pcm, &error)) return false;
        benchmark::DoNotOptimize(pcm.samples.data());
        return true;
    };
    int channels = StartOnEveryChannel();
    if (channels == 0 || !decodeOnce()) {
        state.SkipWithError("the effect did not start");
        return;
    }
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) {
        state.SetIterationTime(rounds.Round([&](size_t side) {
            if (side == 0) channels = StartOnEveryChannel();
            else decodeOnce();
        }));
    }
    state.counters["channels"] = channels;
    state.counters["x_one_decode"] = rounds.TimeOver(1);
    state.counters["decode_ms"] = rounds.MedianTime(1) * 1000.0;
    TwBench::NameAnchors(state, "x_one_decode: one decode of the sound's file by the sound system's decoder");
}
BENCHMARK(BM_SameEffectOnEveryChannel)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(TwBench::MinTime(1.0));

}  // namespace
