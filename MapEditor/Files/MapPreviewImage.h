#pragma once
// The map's preview: a 256 x 256 RGBA picture of the landscape, shaded by
// its slopes, coloured by the terrain types' map colours, with water and
// blocked land marked, in a circle and turned by a quarter of a right angle
// (north up on the map becomes a diamond); and the composed preview, the
// picture shrunk to 130 x 130 and pasted into the editor's template
// "MapEditor\DefaultMap.png" at (32, 25).

#include <cstdint>
#include <vector>

#include "Platform/Gfx/Image/Image.h"
#include "TwLib/Strings/Str.h"

namespace EGL {
class CLandscape;
}

// The map colour of a terrain type (the display's terrain record).
class ITerrainMapColours {
public:
    virtual ~ITerrainMapColours() = default;
    // False when the type has no record (the picture uses 0.5 grey then).
    virtual bool GetMapColour(uint32_t terrainType, uint8_t (&rgb)[3]) const = 0;
};

constexpr const char* kDefaultMapImagePath = "MapEditor\\DefaultMap.png";
constexpr const char* kMapPreviewFileName = "MapPreview.png";

class MapPreviewImage {
public:
    static constexpr uint32_t kPictureSize = 256;
    static constexpr uint32_t kComposedPictureSize = 130;
    static constexpr uint32_t kComposedOffsetX = 32;
    static constexpr uint32_t kComposedOffsetY = 25;

    // The picture of the landscape (colours null: every type grey).  A
    // landscape without grids gives a picture of zeros.
    void Compute(const EGL::CLandscape& landscape, const ITerrainMapColours* colours);
    const Platform::Gfx::Image& GetPicture() const { return m_Picture; }

    // The picture shrunk to 130 x 130 and every pixel of it that is not
    // zero copied into a copy of the template at (32, 25) (what falls
    // outside the template is left out).
    void Compose(const Platform::Gfx::Image& defaultMap);
    // The template read through the file system; false (and no composed
    // preview) when it is missing or no readable image.
    bool ComposeFromFile(const Tw::CStr& path = Tw::CStr(kDefaultMapImagePath));
    // Empty (0 x 0) until composed.
    const Platform::Gfx::Image& GetComposed() const { return m_Composed; }

private:
    Platform::Gfx::Image m_Picture = Platform::Gfx::Image::Rgba(kPictureSize, kPictureSize);
    Platform::Gfx::Image m_Composed;
};

// The image as PNG bytes; throws Tw::CException when it cannot be encoded.
std::vector<uint8_t> EncodeMapPreviewPng(const Platform::Gfx::Image& image);
