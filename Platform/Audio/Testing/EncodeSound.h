#pragma once
// Sound files of other formats than WAV (MP3, Ogg Vorbis, ...) made in
// memory with libsndfile's own encoders, for tests and benchmarks.

#include <sndfile.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Platform::Audio::Testing {

// A file of libsndfile's `format` (SF_FORMAT_... codes) holding the
// interleaved 16-bit `frames`; empty when libsndfile cannot write that
// format here.
inline std::string EncodeSound(int format, int rate, int channels, const std::vector<int16_t>& frames) {
    struct Sink {
        std::string bytes;
        sf_count_t position = 0;
    } sink;
    SF_VIRTUAL_IO io = {
        [](void* u) -> sf_count_t { return sf_count_t(static_cast<Sink*>(u)->bytes.size()); },
        [](sf_count_t offset, int whence, void* u) -> sf_count_t {
            Sink* s = static_cast<Sink*>(u);
            s->position = whence == SEEK_SET ? offset : whence == SEEK_CUR ? s->position + offset
                                                                           : sf_count_t(s->bytes.size()) + offset;
            return s->position;
        },
        [](void*, sf_count_t, void*) -> sf_count_t { return 0; },
        [](const void* data, sf_count_t count, void* u) -> sf_count_t {
            Sink* s = static_cast<Sink*>(u);
            if (size_t(s->position + count) > s->bytes.size()) s->bytes.resize(size_t(s->position + count));
            memcpy(&s->bytes[size_t(s->position)], data, size_t(count));
            s->position += count;
            return count;
        },
        [](void* u) -> sf_count_t { return static_cast<Sink*>(u)->position; }};
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* out = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    if (out == nullptr) return {};
    sf_writef_short(out, frames.data(), sf_count_t(frames.size() / size_t(channels)));
    sf_close(out);
    return sink.bytes;
}

}  // namespace Platform::Audio::Testing
