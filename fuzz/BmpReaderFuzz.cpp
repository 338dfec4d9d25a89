// Feeds arbitrary bytes to the BMP reader, the image information and texture
// creation, and writes what it read.  Bad input must end in an error result,
// never in a crash, an out-of-bounds read or memory the file cannot justify.

#include <cstddef>
#include <cstdint>

#include "fuzz/ImageSeeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ImageFuzz::WriteSeedsIfAsked(ImageFuzz::WithSampleDataFiles(ImageFuzz::BmpSeeds(), ".bmp"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Platform::Gfx::Image image;
    if (Platform::Succeeded(Platform::Gfx::DecodeBmp(data, size, &image, nullptr))) {
        std::vector<uint8_t> again;
        Platform::Gfx::EncodeBmp(image, &again, nullptr);
    }
    ImageFuzz::ReadAsAnyImage(data, size);
    return 0;
}
