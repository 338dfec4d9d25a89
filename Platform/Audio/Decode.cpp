/*
 * Turns sound data into 16-bit PCM through libsndfile, which reads its bytes by way of the
 * callbacks in g_Io. Each callback gets a Source, a seekable byte range over memory or over part
 * of a file. OpenSource opens that range and refuses unsupported formats for both users:
 * DecodeImage, which reads everything into a Pcm, and StreamDecoder, which stays open and is read
 * in pieces. libsndfile keeps the Source pointer, so a Source must stay in place until its file is
 * closed.
 */
#include "Platform/Audio/Decode.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace Platform::Audio {

// Where libsndfile's virtual I/O reads from: a memory image or a window of
// an open file (read with pread, so the descriptor's own position is left
// alone).
struct StreamDecoder::Source {
    // When set, bytes come from memory; otherwise they come from fd.
    const uint8_t* data = nullptr;
    int fd = -1;
    // Where the window starts in the file. The position is counted from here and stays between 0
    // and length.
    int64_t base = 0;
    int64_t length = 0;
    int64_t position = 0;
};

namespace {
using Source = StreamDecoder::Source;

sf_count_t GetLength(void* user) { return static_cast<Source*>(user)->length; }

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    Source* source = static_cast<Source*>(user);
    int64_t target = offset;
    if (whence == SEEK_CUR) target = source->position + offset;
    else if (whence == SEEK_END) target = source->length + offset;
    // Seeking exactly to the end is allowed. A refused seek leaves the position as it was.
    if (target < 0 || target > source->length) return -1;
    source->position = target;
    return target;
}

sf_count_t Read(void* out, sf_count_t count, void* user) {
    Source* source = static_cast<Source*>(user);
    if (count <= 0) return 0;
    // Clips the read to the window so that neighbouring file data is not returned: at position 90
    // of 100, a request for 64 bytes gives 10.
    const int64_t wanted = std::min<int64_t>(count, source->length - source->position);
    if (wanted <= 0) return 0;
    if (source->data != nullptr) {
        memcpy(out, source->data + source->position, size_t(wanted));
        source->position += wanted;
        return wanted;
    }
    int64_t done = 0;
    // pread may return less than asked, so it is repeated. An error or the file's end stops it
    // with a short count.
    while (done < wanted) {
        const ssize_t got = pread(source->fd, static_cast<uint8_t*>(out) + done, size_t(wanted - done),
                                  off_t(source->base + source->position + done));
        if (got <= 0) break;
        done += got;
    }
    source->position += done;
    return done;
}

// Files are opened for reading only; this just fills the slot in the table.
sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
sf_count_t Tell(void* user) { return static_cast<Source*>(user)->position; }

SF_VIRTUAL_IO g_Io = {GetLength, Seek, Read, Write, Tell};

SNDFILE* OpenSource(Source* source, SF_INFO* info, std::string* error) {
    memset(info, 0, sizeof(*info));
    SNDFILE* file = sf_open_virtual(&g_Io, SFM_READ, info, source);
    if (file == nullptr) {
        *error = std::string("not a sound file: ") + sf_strerror(nullptr);
        return nullptr;
    }
    if (info->channels != 1 && info->channels != 2) {
        *error = "unsupported channel count " + std::to_string(info->channels);
    } else if (info->samplerate < 1000 || info->samplerate > 192000) {
        *error = "unsupported sample rate " + std::to_string(info->samplerate);
    } else {
        return file;
    }
    // Reached when the file opened but its format was refused, so the handle must be closed here.
    sf_close(file);
    return nullptr;
}
}  // namespace

uint32_t Pcm::DurationMs() const {
    if (rate <= 0) return 0;
    // Adding rate - 1 rounds up, so a single frame at 48000 Hz counts as 1 ms.
    return static_cast<uint32_t>((Frames() * 1000 + rate - 1) / rate);
}

bool DecodeImage(const void* data, size_t size, Pcm* out, std::string* error, size_t maxSamples) {
    Source source;
    source.data = static_cast<const uint8_t*>(data);
    // Null data becomes an empty range, so Read returns before it touches memory or the
    // descriptor.
    source.length = data != nullptr ? int64_t(size) : 0;
    SF_INFO info;
    SNDFILE* file = OpenSource(&source, &info, error);
    if (file == nullptr) return false;
    out->channels = info.channels;
    out->rate = info.samplerate;
    out->samples.clear();
    const size_t chunkFrames = 4096;
    std::vector<int16_t> chunk(chunkFrames * size_t(info.channels));
    bool ok = true;
    for (;;) {
        const sf_count_t got = sf_readf_short(file, chunk.data(), sf_count_t(chunkFrames));
        if (got <= 0) break;
        const size_t values = size_t(got) * size_t(info.channels);
        // Checked before the chunk is added, so the output does not pass the limit. The limit
        // counts values, not frames: 4096 stereo frames are 8192 values.
        if (out->samples.size() + values > std::min(maxSamples, kMaxSamples)) {
            *error = "sound too long";
            ok = false;
            break;
        }
        out->samples.insert(out->samples.end(), chunk.begin(), chunk.begin() + ptrdiff_t(values));
    }
    // A read that returns nothing may be the end or an error, and only sf_error tells them apart.
    if (ok && sf_error(file) != SF_ERR_NO_ERROR) {
        *error = std::string("broken sound data: ") + sf_strerror(file);
        ok = false;
    }
    if (ok && out->samples.empty()) {
        *error = "sound without samples";
        ok = false;
    }
    sf_close(file);
    // A refused sound leaves no partly decoded samples behind.
    if (!ok) out->samples.clear();
    return ok;
}

// Works in place because value i is written after values 2i and 2i + 1 are read. The 32-bit sum
// keeps 30000 + 30000 from overflowing before it is halved.
void DownmixToMono(int16_t* samples, size_t frames) {
    for (size_t i = 0; i < frames; ++i)
        samples[i] = int16_t((int32_t(samples[2 * i]) + int32_t(samples[2 * i + 1])) / 2);
}

std::unique_ptr<StreamDecoder> StreamDecoder::Open(const StreamWindow& window, std::string* error) {
    if (window.fd < 0 || window.length <= 0) {
        *error = "no stream data";
        return nullptr;
    }
    // The constructor is private, so make_unique cannot be used.
    std::unique_ptr<StreamDecoder> decoder(new StreamDecoder);
    decoder->m_Source = std::make_unique<Source>();
    decoder->m_Source->fd = window.fd;
    decoder->m_Source->base = window.offset;
    decoder->m_Source->length = window.length;
    SF_INFO info;
    SNDFILE* file = OpenSource(decoder->m_Source.get(), &info, error);
    if (file == nullptr) return nullptr;
    decoder->m_File = file;
    decoder->m_Channels = info.channels;
    decoder->m_Rate = info.samplerate;
    // A count that is not positive or is absurdly large becomes 0, meaning unknown.
    decoder->m_Frames = info.frames > 0 && info.frames < INT64_MAX / 2 ? info.frames : 0;
    return decoder;
}

StreamDecoder::~StreamDecoder() {
    // Runs before the members are destroyed, so the Source still exists while libsndfile closes.
    if (m_File != nullptr) sf_close(static_cast<SNDFILE*>(m_File));
}

size_t StreamDecoder::Read(int16_t* out, size_t frames) {
    const sf_count_t got = sf_readf_short(static_cast<SNDFILE*>(m_File), out, sf_count_t(frames));
    return got > 0 ? size_t(got) : 0;
}

bool StreamDecoder::Rewind() { return sf_seek(static_cast<SNDFILE*>(m_File), 0, SEEK_SET) == 0; }

}  // namespace Platform::Audio
