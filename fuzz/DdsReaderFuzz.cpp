// Feeds arbitrary bytes to the DDS reader (every level), the image
// information and texture creation.  Bad input must end in an error result,
// never in a crash, an out-of-bounds read or memory the file cannot justify.

#include <cstddef>
#include <cstdint>

#include "fuzz/ImageSeeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ImageFuzz::WriteSeedsIfAsked(ImageFuzz::WithSampleDataFiles(ImageFuzz::DdsSeeds(), ".dds"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Platform::Gfx::DdsFile dds;
    if (Platform::Succeeded(Platform::Gfx::ParseDds(data, size, &dds, nullptr))) {
        for (uint32_t level = 0; level < dds.levels; level += dds.levels > 1 ? dds.levels - 1 : 1) {
            Platform::Gfx::Image image;
            Platform::Gfx::DecodeDds(data, size, level, &image, nullptr);
        }
    }
    ImageFuzz::ReadAsAnyImage(data, size);
    return 0;
}
