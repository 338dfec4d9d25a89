// Feeds arbitrary bytes to the sound decoder as a sample's file image and as
// a stream's window of an open file, and to the stream name parser.  Bad
// input must end in a refusal, never a crash, an out-of-bounds read or
// memory the file cannot justify.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Audio/Decode.h"
#include "Platform/Audio/StreamName.h"
#include "Platform/Audio/Testing/SoundFiles.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = TwFuzz::SeedFolder()) {
        namespace T = Platform::Audio::Testing;
        TwFuzz::WriteSeed(folder, "mono.wav", T::MakeToneWav(20, 8000, 1));
        TwFuzz::WriteSeed(folder, "stereo.wav", T::MakeToneWav(20, 11025, 2));
        TwFuzz::WriteSeed(folder, "name.txt", Platform::Audio::MakeStreamName(3, 100, 7, "a.mp3"));
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::string error;
    Platform::Audio::Pcm pcm;
    Platform::Audio::DecodeImage(data, size, &pcm, &error);

    Platform::Audio::StreamWindow window;
    Platform::Audio::ParseStreamName(std::string_view(reinterpret_cast<const char*>(data), size), &window);

    // The same bytes behind a prefix in a file, read as a stream.
    static const int fd = memfd_create("sound-fuzz", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
    const char prefix[7] = "prefix";
    if (pwrite(fd, prefix, sizeof(prefix), 0) != ssize_t(sizeof(prefix))) return 0;
    if (size > 0 && pwrite(fd, data, size, sizeof(prefix)) != ssize_t(size)) return 0;
    window = {fd, int64_t(size), int64_t(sizeof(prefix)), ".MP3"};
    if (auto decoder = Platform::Audio::StreamDecoder::Open(window, &error)) {
        int16_t chunk[4096];
        size_t total = 0;
        while (size_t got = decoder->Read(chunk, 4096 / size_t(decoder->Channels()))) {
            total += got;
            if (total > Platform::Audio::kMaxSamples) break;
        }
        decoder->Rewind();
    }
    return 0;
}
