#pragma once
// Probes of the goldens' pictures: pixels by screen position or by a world
// spot projected onto the picture, the pixels around a spot that pass a
// colour test, the number of colours, and the pictures that a golden's
// probes must refuse (mirrored left to right, black, and one colour: the
// ground's at a spot), so that they cannot pass on their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/DisplayEntities/Entity.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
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

inline const uint8_t* ProbePixel(const MapView::SPicture& picture, float sx, float sy) {
    return PicturePixel(picture, sx, sy);
}

// The pixels within `radius` of (sx, sy) that pass the test.
template <class F>
int CountProbe(const MapView::SPicture& picture, float sx, float sy, int radius, F&& test) {
    SPictureSpot spot{0, 0, 0};
    spot.Sx = sx;
    spot.Sy = sy;
    return CountNear(picture, spot, radius, std::forward<F>(test));
}

// The probes (the failures they list) fail on the picture's mirror image,
// on black and on the colour of the ground at (groundX, groundY).
inline void ExpectProbesRejectFakes(const MapView::SPicture& picture, float groundX, float groundY,
                                    const std::function<std::vector<std::string>(const MapView::SPicture&)>& probes) {
    SPictureSpot ground{0, 0, 0};
    ground.Sx = groundX;
    ground.Sy = groundY;
    const std::vector<MapView::SPicture> fakes = RefusedPictures(picture, ground);
    EXPECT_FALSE(probes(fakes[0]).empty()) << "the probes pass on the mirrored picture";
    EXPECT_FALSE(probes(fakes[1]).empty()) << "the probes pass on a black picture";
    EXPECT_FALSE(probes(fakes[2]).empty()) << "the probes pass on a picture of one colour";
}

// The refused pictures by name; Flat takes the colour of the picture's
// pixel at (flatX, flatY).
struct SSpoiltPictures {
    MapView::SPicture Mirrored, Black, Flat;
};

inline SSpoiltPictures SpoilPicture(const MapView::SPicture& picture, uint32_t flatX, uint32_t flatY) {
    SPictureSpot ground{0, 0, 0};
    ground.Sx = float(flatX);
    ground.Sy = float(flatY);
    std::vector<MapView::SPicture> refused = RefusedPictures(picture, ground);
    return {std::move(refused[0]), std::move(refused[1]), std::move(refused[2])};
}

// The entity's first display behaviour of the class (null: none, or no
// entity).
template <class Behaviour>
Behaviour* FindBehaviour(ED::CEntity* entity) {
    if (entity == nullptr) return nullptr;
    for (ED::IBehavior* behaviour : entity->GetBehaviours()) {
        if (auto* found = dynamic_cast<Behaviour*>(behaviour)) return found;
    }
    return nullptr;
}

// The picture as a golden image.
inline Platform::Gfx::Image PictureImage(const MapView::SPicture& picture) {
    Platform::Gfx::Image image;
    image.width = picture.Width;
    image.height = picture.Height;
    image.pixels = picture.Rgba;
    return image;
}

// The pixels within a 5 x 5 box around the spot that differ from the
// reference picture by more than 12 in a channel.
inline int CountDifferingNear(const MapView::SPicture& picture, const MapView::SPicture& reference,
                              const SPictureSpot& spot) {
    int count = 0;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const uint8_t* a = PicturePixel(picture, spot.Sx + float(dx), spot.Sy + float(dy));
            const uint8_t* b = PicturePixel(reference, spot.Sx + float(dx), spot.Sy + float(dy));
            bool differs = false;
            for (int c = 0; c < 3; ++c) differs |= std::abs(int(a[c]) - int(b[c])) > 12;
            count += differs ? 1 : 0;
        }
    }
    return count;
}

// Things drawn over a bare picture of the same view: at least `shownTenths`
// tenths of the `drawn` spots (of which there must be `minDrawn`) differ from
// the bare picture in 3 pixels or more, 9 tenths of the `empty` spots (at
// least 12) in none, and the picture has more than 64 colours.
inline std::vector<std::string> DrawnOverBareFailures(const MapView::SPicture& picture, const MapView::SPicture& bare,
                                                      const std::vector<SPictureSpot>& drawn, size_t minDrawn,
                                                      size_t shownTenths, const std::string& drawnName,
                                                      const std::vector<SPictureSpot>& empty,
                                                      const std::string& emptyName) {
    std::vector<std::string> failed;
    const auto shown = std::count_if(drawn.begin(), drawn.end(), [&](const SPictureSpot& s) {
        return CountDifferingNear(picture, bare, s) >= 3;
    });
    if (drawn.size() < minDrawn || size_t(shown) * 10 < drawn.size() * shownTenths)
        failed.emplace_back(drawnName + " (" + std::to_string(shown) + " of " + std::to_string(drawn.size()) + ")");
    const auto clear = std::count_if(empty.begin(), empty.end(), [&](const SPictureSpot& s) {
        return CountDifferingNear(picture, bare, s) == 0;
    });
    if (empty.size() < 12 || size_t(clear) * 10 < empty.size() * 9)
        failed.emplace_back(emptyName + " (" + std::to_string(clear) + " of " + std::to_string(empty.size()) + ")");
    if (CountColours(picture) <= 64) failed.emplace_back("more than one colour");
    return failed;
}

// The camera closest in over (x, y), north up.
inline void PlaceCloseCamera(MapView::CMapSession& session, float x, float y) {
    MapView::SStrategyView view;
    view.LookAtX = x;
    view.LookAtY = y;
    view.Zoom = 0.0f;
    view.Rotation = 0.0f;
    session.PlaceStrategyCamera(view);
}

// The sample map in pictures of `size`, the camera closest in over (x, y),
// with the swaying grass and the shadows left out, so that only what a
// test animates moves between frames.
inline ::testing::AssertionResult OpenStillSampleView(MapView::CMapSession& session, float x, float y, uint32_t size) {
    MapView::SError error;
    if (!session.Open(TW_SAMPLE_MAP, size, error)) return ::testing::AssertionFailure() << error.File << ": " << error.Reason;
    PlaceCloseCamera(session, x, y);
    ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
    if (base == nullptr || base->RenderSettings == nullptr) return ::testing::AssertionFailure() << "no render settings";
    base->RenderSettings->SetFlag(ED::RenderFlagClutter, true);
    base->RenderSettings->SetFlag(ED::RenderFlagShadows, true);
    return ::testing::AssertionSuccess();
}

}  // namespace MapViewTest
