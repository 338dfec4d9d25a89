/*
 * Reads single pixels as RGBA and expands a palettised image into a new RGBA one: ToRgba has Rgba
 * size the buffer, then fills it pixel by pixel through At.
 */
#include "Platform/Gfx/Image/Image.h"

namespace Platform::Gfx {

// Neither coordinate is checked, so the caller keeps both inside the image.
Rgba8 Image::At(uint32_t x, uint32_t y) const {
    if (IsPalettised()) {
        const uint8_t index = pixels[size_t{y} * width + x];
        // An index past a short or empty palette gives opaque black.
        return index < palette.size() ? palette[index] : Rgba8{0, 0, 0, 255};
    }
    const uint8_t* p = &pixels[(size_t{y} * width + x) * 4];
    return Rgba8{p[0], p[1], p[2], p[3]};
}

Image Image::ToRgba() const {
    if (!IsPalettised()) return *this;
    Image out = Rgba(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const Rgba8 c = At(x, y);
            uint8_t* p = &out.pixels[(size_t{y} * width + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    return out;
}

Image Image::Rgba(uint32_t width, uint32_t height) {
    Image image;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = 32;
    image.pixels.assign(size_t{width} * height * 4, 0);
    return image;
}

}  // namespace Platform::Gfx
