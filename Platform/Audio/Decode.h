#pragma once
// Decoding of sound files (libsndfile: WAV, MP3, Ogg Vorbis, FLAC, ...; the
// format is recognised by content, never by name) to 16-bit PCM, mono or
// stereo.  Files are outside input: anything that does not decode, has
// another channel count or would decode to more than kMaxSamples values (or
// the limit the caller gives) is refused with a reason.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Audio/StreamName.h"

namespace Platform::Audio {

constexpr size_t kMaxSamples = size_t(48000) * 2 * 60 * 10;  // ten minutes of 48 kHz stereo

struct Pcm {
    std::vector<int16_t> samples;  // interleaved
    int channels = 0;
    int rate = 0;
    int64_t Frames() const { return channels > 0 ? int64_t(samples.size()) / channels : 0; }
    // Whole milliseconds, rounded up, at the native rate.
    uint32_t DurationMs() const;
};

// Decodes a whole file image, into at most `maxSamples` values.
bool DecodeImage(const void* data, size_t size, Pcm* out, std::string* error, size_t maxSamples = kMaxSamples);

// Mixes `frames` interleaved stereo frames down to mono, into the first
// `frames` values.
void DownmixToMono(int16_t* samples, size_t frames);

// Reads a window of an open file piece by piece.
class StreamDecoder {
public:
    static std::unique_ptr<StreamDecoder> Open(const StreamWindow& window, std::string* error);
    ~StreamDecoder();

    int Channels() const { return m_Channels; }
    int Rate() const { return m_Rate; }
    int64_t Frames() const { return m_Frames; }  // 0 when the format does not say
    // Up to `frames` frames into `out` (frames × channels values); 0 at the end.
    size_t Read(int16_t* out, size_t frames);
    bool Rewind();

    struct Source;

private:
    StreamDecoder() = default;
    std::unique_ptr<Source> m_Source;
    void* m_File = nullptr;
    int m_Channels = 0;
    int m_Rate = 0;
    int64_t m_Frames = 0;
};

}  // namespace Platform::Audio
