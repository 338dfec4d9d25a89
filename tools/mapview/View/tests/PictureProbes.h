#pragma once
// What the map view's picture tests share: pixels by screen position,
// counts of pixels that pass a test around a spot, and the check that the
// probes of a picture fail on its mirror image, on a black picture and on
// a picture of one colour (the ground's), so that they cannot pass on
// their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "View/MapView.h"

namespace MapViewTest {

inline const uint8_t* ProbePixel(const MapView::SPicture& picture, float sx, float sy) {
    const auto x = static_cast<uint32_t>(std::clamp(sx, 0.0f, float(picture.Width - 1)));
    const auto y = static_cast<uint32_t>(std::clamp(sy, 0.0f, float(picture.Height - 1)));
    return &picture.Rgba[(size_t(y) * picture.Width + x) * 4];
}

// The pixels within `radius` of (sx, sy) that pass the test.
template <class F>
int CountProbe(const MapView::SPicture& picture, float sx, float sy, int radius, F&& test) {
    int count = 0;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) count += test(ProbePixel(picture, sx + dx, sy + dy)) ? 1 : 0;
    }
    return count;
}

// The probes (the failures they list) fail on the picture's mirror image,
// on black and on the colour of the ground at (groundX, groundY).
inline void ExpectProbesRejectFakes(const MapView::SPicture& picture, float groundX, float groundY,
                                    const std::function<std::vector<std::string>(const MapView::SPicture&)>& probes) {
    MapView::SPicture mirrored = picture, black = picture, flat = picture;
    const uint8_t* ground = ProbePixel(picture, groundX, groundY);
    const uint8_t groundColour[4] = {ground[0], ground[1], ground[2], ground[3]};
    for (uint32_t y = 0; y < picture.Height; ++y) {
        for (uint32_t x = 0; x < picture.Width; ++x) {
            const size_t to = (size_t(y) * picture.Width + x) * 4;
            const size_t from = (size_t(y) * picture.Width + (picture.Width - 1 - x)) * 4;
            for (int c = 0; c < 4; ++c) {
                mirrored.Rgba[to + c] = picture.Rgba[from + c];
                black.Rgba[to + c] = c == 3 ? 255 : 0;
                flat.Rgba[to + c] = c == 3 ? 255 : groundColour[c];
            }
        }
    }
    EXPECT_FALSE(probes(mirrored).empty()) << "the probes pass on the mirrored picture";
    EXPECT_FALSE(probes(black).empty()) << "the probes pass on a black picture";
    EXPECT_FALSE(probes(flat).empty()) << "the probes pass on a picture of one colour";
}

}  // namespace MapViewTest
