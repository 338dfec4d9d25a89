#pragma once
// What the picture tests hold their probes against: the picture spoilt
// three ways (mirrored left to right, all black, all of one colour), each
// of which the probes must fail, and the picture as a golden image.

#include <cstddef>
#include <cstdint>

#include "Platform/Gfx/Testing/GoldenTest.h"
#include "View/MapView.h"

namespace MapViewTest {

struct SSpoiltPictures {
    MapView::SPicture Mirrored, Black, Flat;
};

// Flat takes the colour of the picture's pixel at (flatX, flatY).
inline SSpoiltPictures SpoilPicture(const MapView::SPicture& picture, uint32_t flatX, uint32_t flatY) {
    SSpoiltPictures spoilt{picture, picture, picture};
    const size_t flat = (size_t(flatY) * picture.Width + flatX) * 4;
    for (uint32_t y = 0; y < picture.Height; ++y) {
        for (uint32_t x = 0; x < picture.Width; ++x) {
            const size_t to = (size_t(y) * picture.Width + x) * 4;
            const size_t from = (size_t(y) * picture.Width + (picture.Width - 1 - x)) * 4;
            for (int c = 0; c < 4; ++c) {
                spoilt.Mirrored.Rgba[to + c] = picture.Rgba[from + c];
                spoilt.Black.Rgba[to + c] = c == 3 ? 255 : 0;
                spoilt.Flat.Rgba[to + c] = c == 3 ? 255 : picture.Rgba[flat + c];
            }
        }
    }
    return spoilt;
}

inline Platform::Gfx::Image PictureImage(const MapView::SPicture& picture) {
    Platform::Gfx::Image image;
    image.width = picture.Width;
    image.height = picture.Height;
    image.pixels = picture.Rgba;
    return image;
}

}  // namespace MapViewTest
