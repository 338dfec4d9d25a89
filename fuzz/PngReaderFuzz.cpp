// Feeds arbitrary bytes to the PNG reader (through libpng), the image
// information and texture creation.  Bad input must end in an error result,
// never in a crash, a leak on libpng's error path or memory the file cannot
// justify.

#include <cstddef>
#include <cstdint>

#include "fuzz/ImageSeeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ImageFuzz::WriteSeedsIfAsked(ImageFuzz::WithSampleDataFiles(ImageFuzz::PngSeeds(), ".png"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Platform::Gfx::PngHeader header{};
    if (Platform::Succeeded(Platform::Gfx::ReadPngHeader(data, size, &header, nullptr)) &&
        uint64_t{header.width} * header.height <= ImageFuzz::kImageFuzzTexturePixels) {
        Platform::Gfx::Image image;
        if (Platform::Succeeded(Platform::Gfx::DecodePng(data, size, &image, nullptr))) {
            std::vector<uint8_t> again;
            Platform::Gfx::EncodePng(image, &again, nullptr);
        }
    }
    ImageFuzz::ReadAsAnyImage(data, size);
    return 0;
}
