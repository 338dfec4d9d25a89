#pragma once
// Sound files made in memory for tests and fuzz seeds: 16-bit PCM WAV images
// of a sine tone or silence.

#include <cmath>
#include <cstdint>
#include <string>

namespace Platform::Audio::Testing {

inline void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

// A WAV image of `ms` milliseconds: a sine of `hz` at `amplitude` (0..1) in
// every channel, or silence when hz is 0.
inline std::string MakeToneWav(uint32_t ms, int rate = 22050, int channels = 1, double hz = 440.0,
                               double amplitude = 0.5) {
    const uint32_t frames = uint32_t(uint64_t(rate) * ms / 1000);
    const uint32_t dataBytes = frames * uint32_t(channels) * 2;
    std::string wav = "RIFF";
    PutLe(wav, 36 + dataBytes, 4);
    wav += "WAVEfmt ";
    PutLe(wav, 16, 4);
    PutLe(wav, 1, 2);
    PutLe(wav, uint32_t(channels), 2);
    PutLe(wav, uint32_t(rate), 4);
    PutLe(wav, uint32_t(rate * channels * 2), 4);
    PutLe(wav, uint32_t(channels * 2), 2);
    PutLe(wav, 16, 2);
    wav += "data";
    PutLe(wav, dataBytes, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        const double value = hz > 0 ? amplitude * std::sin(2.0 * M_PI * hz * i / rate) : 0.0;
        const int16_t pcm = int16_t(std::lround(value * 32767.0));
        for (int c = 0; c < channels; ++c) PutLe(wav, uint16_t(pcm), 2);
    }
    return wav;
}

}  // namespace Platform::Audio::Testing
