/*
 * Shrinks an image by averaging blocks of source pixels and stacks the results into a chain. Each
 * level is made from the rounded level before it, not from the original, so the levels have to be
 * built in order. An image with a zero side gives an empty image or an empty chain.
 */
#include "Platform/Gfx/Image/MipChain.h"

#include "Platform/Gfx/Formats.h"

namespace Platform::Gfx {

Image DownsampleBox(const Image& image) {
    if (image.width == 0 || image.height == 0) return Image{};
    const Image source = image.ToRgba();
    const uint32_t w = source.width > 1 ? source.width / 2 : 1;
    const uint32_t h = source.height > 1 ? source.height / 2 : 1;
    Image out = Image::Rgba(w, h);
    for (uint32_t y = 0; y < h; ++y) {
        // Rows y0 .. y1 - 1 of the source; the last pixel takes an odd row.
        const uint32_t y0 = y * source.height / h, y1 = (y + 1) * source.height / h;
        for (uint32_t x = 0; x < w; ++x) {
            // For a source 5 wide, w is 2: x = 0 covers columns 0 and 1, x = 1 covers columns 2 to
            // 4.
            const uint32_t x0 = x * source.width / w, x1 = (x + 1) * source.width / w;
            uint32_t sum[4] = {0, 0, 0, 0};
            for (uint32_t sy = y0; sy < y1; ++sy) {
                const uint8_t* row = source.pixels.data() + size_t{sy} * source.Stride();
                for (uint32_t sx = x0; sx < x1; ++sx) {
                    for (int c = 0; c < 4; ++c) sum[c] += row[4 * sx + c];
                }
            }
            const uint32_t count = (y1 - y0) * (x1 - x0);
            uint8_t* dst = out.pixels.data() + (size_t{y} * w + x) * 4;
            // Half the count is added to round to nearest: a sum of 10 over 4 pixels gives 12 / 4
            // = 3.
            for (int c = 0; c < 4; ++c) dst[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
        }
    }
    return out;
}

std::vector<Image> BuildMipChain(const Image& image, uint32_t levels) {
    std::vector<Image> chain;
    if (image.width == 0 || image.height == 0) return chain;
    const uint32_t full = FullMipCount(image.width, image.height);
    const uint32_t count = levels == 0 || levels > full ? full : levels;
    chain.reserve(count);
    chain.push_back(image.ToRgba());
    while (chain.size() < count) chain.push_back(DownsampleBox(chain.back()));
    return chain;
}

}  // namespace Platform::Gfx
