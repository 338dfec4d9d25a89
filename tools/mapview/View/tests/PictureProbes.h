#pragma once
// Probes of the goldens' pictures: a world spot projected onto the picture,
// the pixels around it that pass a colour test, the number of colours, and
// the pictures that a golden's probes must refuse (mirrored left to right,
// black, and one colour: the ground's at a spot).

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "View/MapView.h"

namespace MapViewTest {

struct SPictureSpot {
    float X, Y, Z;  // Z above the ground
    float Sx = 0, Sy = 0;
};

inline const uint8_t* PicturePixel(const MapView::SPicture& picture, float sx, float sy) {
    const auto x = static_cast<uint32_t>(std::clamp(sx, 0.0f, float(picture.Width - 1)));
    const auto y = static_cast<uint32_t>(std::clamp(sy, 0.0f, float(picture.Height - 1)));
    return &picture.Rgba[(size_t(y) * picture.Width + x) * 4];
}

template <class F>
int CountNear(const MapView::SPicture& picture, const SPictureSpot& spot, int radius, F&& test) {
    int count = 0;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) count += test(PicturePixel(picture, spot.Sx + dx, spot.Sy + dy)) ? 1 : 0;
    }
    return count;
}

inline size_t CountColours(const MapView::SPicture& picture) {
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < picture.Rgba.size(); i += 4) {
        colours.insert(picture.Rgba[i] | picture.Rgba[i + 1] << 8 | picture.Rgba[i + 2] << 16);
    }
    return colours.size();
}

// The mirrored, the black and the one-coloured picture.
inline std::vector<MapView::SPicture> RefusedPictures(const MapView::SPicture& picture, const SPictureSpot& ground) {
    MapView::SPicture mirrored = picture, black = picture, flat = picture;
    const uint8_t* colour = PicturePixel(picture, ground.Sx, ground.Sy);
    for (uint32_t y = 0; y < picture.Height; ++y) {
        for (uint32_t x = 0; x < picture.Width; ++x) {
            const size_t to = (size_t(y) * picture.Width + x) * 4;
            const size_t from = (size_t(y) * picture.Width + (picture.Width - 1 - x)) * 4;
            for (int c = 0; c < 4; ++c) {
                mirrored.Rgba[to + c] = picture.Rgba[from + c];
                black.Rgba[to + c] = c == 3 ? 255 : 0;
                flat.Rgba[to + c] = c == 3 ? 255 : colour[c];
            }
        }
    }
    return {mirrored, black, flat};
}

}  // namespace MapViewTest
