#pragma once
// Brush folders for the tests: a folder of "mapeditor\brushes" in memory
// and synthesised bitmaps (8-bit palettised ones whose palette red differs
// from the pixel byte, and a 24-bit one without palette).

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Platform/Gfx/Image/Bmp.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/Streams/MemoryStream.h"

namespace BrushFixtures {

// The bitmap file of an image.
inline std::string BmpBytes(const Platform::Gfx::Image& image) {
    std::vector<uint8_t> bytes;
    std::string error;
    Platform::Gfx::EncodeBmp(image, &bytes, &error);
    return std::string(bytes.begin(), bytes.end());
}

// A palettised square whose pixel (column, row from the top) has the
// brightness of the function; entry i of the palette is the brightness
// 255 - i, so that the pixel byte is never the red.
template <typename Brightness>
Platform::Gfx::Image Palettised(uint32_t size, Brightness brightness) {
    Platform::Gfx::Image image;
    image.width = image.height = size;
    image.bitsPerPixel = 8;
    for (uint32_t i = 0; i < 256; ++i) {
        const uint8_t red = static_cast<uint8_t>(255 - i);
        image.palette.push_back({red, static_cast<uint8_t>(i), static_cast<uint8_t>(i), 255});
    }
    for (uint32_t row = 0; row < size; ++row) {
        for (uint32_t column = 0; column < size; ++column) {
            const long red = std::lround(255.0f * brightness(column, row));
            image.pixels.push_back(static_cast<uint8_t>(255 - red));
        }
    }
    return image;
}

inline Platform::Gfx::Image Uniform(uint32_t size, float brightness) {
    return Palettised(size, [brightness](uint32_t, uint32_t) { return brightness; });
}

// Brightness (column + row from the bottom) / (2 (size - 1)).
inline Platform::Gfx::Image Ramp(uint32_t size) {
    return Palettised(size, [size](uint32_t column, uint32_t row) {
        return static_cast<float>(column + (size - 1 - row)) / static_cast<float>(2 * (size - 1));
    });
}

inline Platform::Gfx::Image Rgb(uint32_t size) {
    Platform::Gfx::Image image = Platform::Gfx::Image::Rgba(size, size);
    for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    return image;
}

class CBrushFolder final : public Tw::IFileSystem {
public:
    static constexpr const char* kUnreadable = "unreadable";
    void Add(const std::string& name, const std::string& bytes) { m_Files[name] = bytes; }
    void AddBitmap(const std::string& name, const Platform::Gfx::Image& image) { Add(name, BmpBytes(image)); }

    void Enumerate(Tw::FileNameSet& names, const Tw::CStr& directory, uint32_t) override {
        if (Lower(directory.c_str()) != "mapeditor\\brushes") return;
        for (const auto& [name, bytes] : m_Files) names.insert(Tw::CStr(Lower(name).c_str()));
    }
    Tw::SFileInfo GetFileInfo(const Tw::CStr&, uint32_t, Tw::CStr*) override { return {}; }
    std::unique_ptr<Tw::IStream> OpenFile(const Tw::CStr&, uint32_t) override { return nullptr; }
    bool OpenRaw(const Tw::CStr&, Tw::RawFileHandle& handle, uint32_t& size) override {
        handle = Tw::kInvalidRawFileHandle;
        size = 0;
        return false;
    }
    bool ReadWholeFile(Tw::CMemoryStream& output, const Tw::CStr& path, uint32_t) override {
        for (const auto& [name, bytes] : m_Files) {
            if ("mapeditor\\brushes\\" + Lower(name) != Lower(path.c_str())) continue;
            // A file whose reading fails as a broken disk's does.
            if (bytes == kUnreadable) throw Tw::CException("read error", __FILE__, __LINE__);
            output.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
            output.SetPosition(0);
            return true;
        }
        return false;
    }

private:
    static std::string Lower(std::string text) {
        for (char& c : text) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        return text;
    }
    std::map<std::string, std::string> m_Files;
};

}  // namespace BrushFixtures
