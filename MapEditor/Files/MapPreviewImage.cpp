/*
 * Draws a small picture of a landscape, lays it over a template image and encodes pictures as PNG.
 * Compute samples the terrain into m_Picture, shading by slope, colouring a circular area and
 * turning the result by 45 degrees. Compose, called directly or through ComposeFromFile, scales
 * that picture into m_Composed, so Compute has to come first. Fully zero pixels mean "nothing
 * here" to both steps, which lets the template show through around the circle.
 */
#include "MapEditor/Files/MapPreviewImage.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Grid/Grid.h"
#include "Platform/Gfx/Image/Png.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Streams/OpenFlags.h"

namespace {

// A preview template larger than this is no template.
constexpr uint32_t kMaxTemplateBytes = 16u << 20;

// The upper bound never drops below 0, even for size 0, because std::clamp requires its low bound
// not to exceed the high one.
int32_t ClampIndex(int32_t value, int32_t size) { return std::clamp(value, 0, size > 0 ? size - 1 : 0); }

struct SPreviewColour {
    float R, G, B, A;
};

}  // namespace

void MapPreviewImage::Compute(const EGL::CLandscape& landscape, const ITerrainMapColours* colours) {
    m_Picture = Platform::Gfx::Image::Rgba(kPictureSize, kPictureSize);
    const EGL::CTerrainHiRes* hiRes = landscape.GetTerrainHiRes();
    const EGL::CTerrainLowRes* lowRes = landscape.GetTerrainLowRes();
    // Without both terrain grids, or with an empty one, the picture stays as newly made; the size
    // test also keeps the sampling below off empty grids.
    if (hiRes == nullptr || lowRes == nullptr) return;
    const int32_t width = hiRes->GetSizeX();
    const int32_t height = hiRes->GetSizeY();
    const int32_t lowWidth = lowRes->GetSizeX();
    const int32_t lowHeight = lowRes->GetSizeY();
    if (width <= 0 || height <= 0 || lowWidth <= 0 || lowHeight <= 0) return;
    const EPath::CGrid& blocking = landscape.GetGrid();
    const float halfLowWidth = static_cast<float>(lowWidth) * 0.5f;
    const float lowCentreX = static_cast<float>(lowWidth) * 0.5f;
    const float lowCentreY = static_cast<float>(lowHeight) * 0.5f;
    const double quarter = std::cos(M_PI / 4.0);  // cos(pi/4) = sin(pi/4)
    const int32_t side = static_cast<int32_t>(kPictureSize);

    for (int32_t i = 0; i < side; ++i) {
        for (int32_t j = 0; j < side; ++j) {
            // 1. Shade from the slope: the cell and its right, lower and
            // lower-right neighbours, kept inside the grid.
            const int32_t cx = static_cast<int32_t>(static_cast<int64_t>(j) * width / side);
            // The product is formed in 64 bits so that a large grid cannot overflow it. With a
            // height of 512 and a side of 256, row 100 reads cell 200.
            const int32_t cy = static_cast<int32_t>(static_cast<int64_t>(i) * height / side);
            const float cell = hiRes->GetHeight(cx, cy);
            float right = 0.0f, lower = 0.0f, lowerRight = 0.0f;
            if (cx > 1 && cy > 1) {
                const int32_t nx = ClampIndex(cx + 1, width);
                const int32_t ny = ClampIndex(cy + 1, height);
                right = hiRes->GetHeight(nx, cy);
                lower = hiRes->GetHeight(cx, ny);
                lowerRight = hiRes->GetHeight(nx, ny);
            }
            // When the lower-right cell is 120 higher than the other three, the slope is -360 / 3
            // * 0.005 = -0.6 and the shade 0.4. A slope above zero is clamped back to 1, so
            // shading only ever darkens.
            const float slope = ((lower - lowerRight) + (cell - lowerRight) + (right - lowerRight)) / 3.0f * 0.005f;
            const float shade = std::clamp(1.0f + slope, 0.0f, 1.0f);

            // 2. Colour: the terrain type's map colour inside the circle.
            const float px = static_cast<float>(j) * static_cast<float>(lowWidth) / static_cast<float>(side);
            const float py = static_cast<float>(i) * static_cast<float>(lowHeight) / static_cast<float>(side);
            SPreviewColour colour{0.0f, 0.0f, 0.0f, 0.0f};
            // The radius is half the low-resolution width. Outside the circle all four values stay
            // 0; inside, alpha is 1 and the shading leaves it alone, so alpha tells the two apart.
            if (std::hypot(px - lowCentreX, py - lowCentreY) <= halfLowWidth) {
                // The added 1 can step past the last column, hence the clamp: with 64 columns and
                // a side of 256, j = 255 gives 63.75, then 64, and reads 63.
                const int32_t lx = ClampIndex(static_cast<int32_t>(px) + 1, lowWidth);
                const int32_t ly = ClampIndex(static_cast<int32_t>(py) + 1, lowHeight);
                uint8_t rgb[3];
                if (colours != nullptr && colours->GetMapColour(lowRes->GetTerrainType(lx, ly), rgb)) {
                    colour = {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f};
                } else {
                    colour = {0.5f, 0.5f, 0.5f, 1.0f};
                }
                if (blocking.IsInside(cx, cy)) {
                    const uint32_t bits = blocking.GetCell(cx, cy);
                    // These colours replace the terrain's own. The bridge is tested first, so a
                    // cell with both bits is drawn as a bridge.
                    if ((bits & EPath::CellBridge) != 0) {
                        colour = {0.2f, 0.3f, 0.5f, 1.0f};
                    } else if ((bits & EPath::CellDeepWater) != 0) {
                        colour = {0.0f, 0.5f, 0.8f, 1.0f};
                    }
                }
            }
            // 3. Shaded.
            colour.R *= shade;
            colour.G *= shade;
            colour.B *= shade;

            // 4. Plotted turned by pi/4, as a 3 x 3 block.
            const double dx = j - 127.5;
            // The row is flipped before the turn. 127.5 is the middle of the indices 0 to 255, so
            // these constants fit a side of 256 and have to change with it. For example, j = 255
            // and i = 128 give dx = 127.5 and dy = -0.5, which lands on x = 217, y = 37.
            const double dy = (255 - i) - 127.5;
            const int32_t x = static_cast<int32_t>(127.5 + quarter * dx + quarter * dy + 0.5);
            const int32_t y = static_cast<int32_t>(127.5 + quarter * dy - quarter * dx + 0.5);
            const uint8_t bytes[4] = {static_cast<uint8_t>(colour.R * 255.0f), static_cast<uint8_t>(colour.G * 255.0f),
                                      static_cast<uint8_t>(colour.B * 255.0f), static_cast<uint8_t>(colour.A * 255.0f)};
            // Rounding turned positions to whole pixels leaves gaps, which the block fills. Blocks
            // overlap, and the later one wins. Parts outside the picture are skipped, as turned
            // corners fall beyond its edges.
            for (int32_t oy = y - 1; oy <= y + 1; ++oy) {
                for (int32_t ox = x - 1; ox <= x + 1; ++ox) {
                    if (ox < 0 || oy < 0 || ox >= side || oy >= side) continue;
                    uint8_t* pixel = &m_Picture.pixels[(static_cast<size_t>(oy) * kPictureSize + ox) * 4];
                    std::copy(bytes, bytes + 4, pixel);
                }
            }
        }
    }
}

void MapPreviewImage::Compose(const Platform::Gfx::Image& defaultMap) {
    m_Composed = defaultMap.ToRgba();
    const uint32_t side = kComposedPictureSize;
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            // Nearest-pixel scaling: the integer division maps 0 to side - 1 onto valid source
            // indices without any clamping.
            const uint32_t sx = x * kPictureSize / side;
            const uint32_t sy = y * kPictureSize / side;
            const uint8_t* source = &m_Picture.pixels[(static_cast<size_t>(sy) * kPictureSize + sx) * 4];
            // A pixel shaded to black inside the circle still has alpha 255, so it is copied; only
            // untouched or outside pixels are passed over.
            if (source[0] == 0 && source[1] == 0 && source[2] == 0 && source[3] == 0) continue;
            const uint32_t tx = x + kComposedOffsetX;
            const uint32_t ty = y + kComposedOffsetY;
            // A template too small for the picture cuts it off at the right and bottom instead of
            // being written out of bounds.
            if (tx >= m_Composed.width || ty >= m_Composed.height) continue;
            std::copy(source, source + 4, &m_Composed.pixels[(static_cast<size_t>(ty) * m_Composed.width + tx) * 4]);
        }
    }
}

bool MapPreviewImage::ComposeFromFile(const Tw::CStr& path) {
    // Emptied first, so that a false result leaves no composition from an earlier call behind. The
    // size limit is applied before the decoder sees the bytes.
    m_Composed = Platform::Gfx::Image();
    Tw::CMemoryStream bytes;
    if (!Tw::GetFileSystemMgr()->ReadWholeFile(bytes, path, Tw::kOpenFlagsReadQuiet)) return false;
    if (bytes.GetSize() > kMaxTemplateBytes) return false;
    Platform::Gfx::Image image;
    std::string error;
    if (Platform::Gfx::DecodePng(bytes.GetData(), bytes.GetSize(), &image, &error) != Platform::S_OK) return false;
    Compose(image);
    return true;
}

std::vector<uint8_t> EncodeMapPreviewPng(const Platform::Gfx::Image& image) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (Platform::Gfx::EncodePng(image, &bytes, &error) != Platform::S_OK) {
        Tw::ThrowFormattedError("The map preview cannot be written: %s", error.c_str());
    }
    return bytes;
}
