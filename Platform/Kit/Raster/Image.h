#pragma once
// Images: pixels in memory, 32 bits (R, G, B, A bytes) or 8 bits (indices
// into a palette of 256 entries R, G, B, A), rows top first.
//
// Read and Write pick the format by the file's extension among the
// registered image formats (RegisterImageFormat, e.g. "png" with PNGRead and
// PNGWrite); files go through the kit's default file system.  Readers apply
// the image gamma (SetGamma) to the colours when it is not 1: each of R, G
// and B becomes 255 * (c / 255)^(1 / gamma).  SetFromRaster reads a raster
// back (camera rasters from the device's target).  Resample scales with a
// box filter: each destination pixel is the area-weighted mean of the
// source pixels it covers.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Gfx/Image/Image.h"

namespace Platform::Kit {

class Raster;

class Image {
public:
    // depth 8 or 32.
    static Image* Create(int width, int height, int depth);
    static bool Destroy(Image* image);
    Image* AllocatePixels();
    Image* FreePixels();

    uint8_t* GetPixels() { return m_Pixels.empty() ? nullptr : m_Pixels.data(); }
    const uint8_t* GetPixels() const { return m_Pixels.empty() ? nullptr : m_Pixels.data(); }
    int GetStride() const { return m_Width * (m_Depth / 8); }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetDepth() const { return m_Depth; }
    // 256 entries of R, G, B, A (8-bit images; null otherwise).
    uint8_t* GetPalette() { return m_Palette.empty() ? nullptr : m_Palette.data(); }
    const uint8_t* GetPalette() const { return m_Palette.empty() ? nullptr : m_Palette.data(); }

    // Needs a 32-bit image of the raster's size with pixels.
    Image* SetFromRaster(Raster* raster);

    static Image* Read(const char* path);
    Image* Write(const char* path);
    // Both 32 bits with pixels; `src` may also be 8 bits.  Answers `dst`.
    static Image* Resample(Image* dst, const Image* src);

    static void SetPath(const char* searchPath);
    static const char* GetPath();
    // The path's folders, each ending with a separator ("" when no path).
    static std::vector<std::string> PathFolders();
    static float GetGamma();
    static void SetGamma(float gamma);

    using Reader = Image* (*)(const char* path);
    using Writer = Image* (*)(Image* image, const char* path);
    // A format may have neither reader nor writer (it is then known but
    // cannot be read or written here).  Registering an extension again
    // replaces its functions.  Fail points "kit.image.registerformat" (any
    // extension) and "kit.image.registerformat.<extension>".
    static bool RegisterImageFormat(const char* extension, Reader reader, Writer writer);
    // Extensions in registration order.
    static std::vector<std::string> RegisteredFormats();
    static Reader FindReader(const char* extension);
    static Writer FindWriter(const char* extension);

    static Image* PNGRead(const char* path);
    static Image* PNGWrite(Image* image, const char* path);
    static Image* BMPRead(const char* path);
    static Image* BMPWrite(Image* image, const char* path);

    // Conversions to and from the codecs' images.
    Gfx::Image ToGfx() const;
    static Image* FromGfx(const Gfx::Image& image);
    // Applies the image gamma (nothing when it is 1).
    Image* ApplyGamma();

private:
    Image() = default;

    int m_Width = 0, m_Height = 0, m_Depth = 32;
    std::vector<uint8_t> m_Pixels;
    std::vector<uint8_t> m_Palette;
};

}  // namespace Platform::Kit
