// Feeds arbitrary bytes to the terrain brush's shape reader as a file of the
// brushes folder, and samples every shape it accepts across its whole box.
// A bitmap that is no 8-bit palettised one must be refused, never read
// through a palette it does not have.

#include <cstddef>
#include <cstdint>

#include "MapEditor/Tools/SupportTerrainBrush.h"
#include "fuzz/ImageSeeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ImageFuzz::WriteSeedsIfAsked(ImageFuzz::WithSampleDataFiles(ImageFuzz::BmpSeeds(), ".bmp"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    BrushShape shape;
    if (!CSupport_TerrainBrush::LoadBrushShape(u"mapeditor\\brushes\\fuzz.bmp", 0, data, size, shape)) return 0;
    if (shape.Values.size() != static_cast<size_t>(shape.Width) * static_cast<size_t>(shape.Height)) __builtin_trap();
    for (int j = 0; j <= 16; ++j) {
        for (int i = 0; i <= 16; ++i) {
            const float weight = shape.GetWeight(static_cast<float>(i) / 16.0f, static_cast<float>(j) / 16.0f);
            if (!(weight >= -1e-6f && weight <= 1.0f + 1e-6f)) __builtin_trap();
        }
    }
    return 0;
}
