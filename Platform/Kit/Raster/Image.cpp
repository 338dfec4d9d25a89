#include "Platform/Kit/Raster/Image.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "Platform/Gfx/Image/Bmp.h"
#include "Platform/Gfx/Image/PixelConvert.h"
#include "Platform/Gfx/Image/Png.h"
#include "Platform/Common/FailPoints.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/Core/Globals.h"
#include "Platform/Kit/FS/FileSystem.h"
#include "Platform/Kit/Raster/Raster.h"

namespace Platform::Kit {

namespace {

constexpr uint64_t kImageFileLimit = 64ull << 20;

struct ImageFormatEntry {
    std::string extension;
    Image::Reader reader;
    Image::Writer writer;
};

struct ImageGlobals {
    std::string path;
    float gamma = 1.0f;
    std::vector<ImageFormatEntry> formats;
};

ImageGlobals& KitImages() {
    static ImageGlobals globals;
    return globals;
}

std::string ImageLower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string ImageExtension(const char* path) {
    const std::string p = path != nullptr ? path : "";
    const size_t dot = p.find_last_of('.');
    const size_t slash = p.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return ImageLower(p.substr(dot + 1));
}

Image* ImageDecoded(const char* path, Result (*decode)(const void*, size_t, Gfx::Image*, std::string*),
                    const char* kind) {
    std::vector<uint8_t> bytes;
    if (!FS::ReadWholeFile(path, &bytes, kImageFileLimit)) return nullptr;
    Gfx::Image decoded;
    std::string error;
    if (Failed(decode(bytes.data(), bytes.size(), &decoded, &error))) {
        SetError(0, ERR_BAD_DATA, std::string(kind) + " \"" + path + "\": " + error);
        return nullptr;
    }
    Image* image = Image::FromGfx(decoded);
    return image != nullptr ? image->ApplyGamma() : nullptr;
}

Image* ImageEncoded(Image* image, const char* path,
                    Result (*encode)(const Gfx::Image&, std::vector<uint8_t>*, std::string*), const char* kind) {
    if (image == nullptr || image->GetPixels() == nullptr) {
        SetError(0, ERR_INVALID_ARGUMENT, "an image without pixels cannot be written");
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (Failed(encode(image->ToGfx(), &bytes, &error))) {
        SetError(0, ERR_FAILED, std::string(kind) + " \"" + path + "\": " + error);
        return nullptr;
    }
    return FS::WriteWholeFile(path, bytes.data(), bytes.size()) ? image : nullptr;
}

}  // namespace

Image* Image::Create(int width, int height, int depth) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || (depth != 8 && depth != 32)) {
        SetError(0, ERR_INVALID_ARGUMENT, "images are 1 to 16384 pixels a side, 8 or 32 bits deep");
        return nullptr;
    }
    auto* image = new Image;
    image->m_Width = width;
    image->m_Height = height;
    image->m_Depth = depth;
    return image;
}

bool Image::Destroy(Image* image) {
    delete image;
    return image != nullptr;
}

Image* Image::AllocatePixels() {
    m_Pixels.assign(static_cast<size_t>(GetStride()) * static_cast<size_t>(m_Height), 0);
    if (m_Depth == 8) m_Palette.assign(256 * 4, 0);
    return this;
}

Image* Image::FreePixels() {
    m_Pixels.clear();
    m_Pixels.shrink_to_fit();
    m_Palette.clear();
    return this;
}

Gfx::Image Image::ToGfx() const {
    Gfx::Image out;
    out.width = static_cast<uint32_t>(m_Width);
    out.height = static_cast<uint32_t>(m_Height);
    out.bitsPerPixel = static_cast<uint32_t>(m_Depth);
    out.pixels = m_Pixels;
    if (m_Depth == 8) {
        out.palette.resize(256);
        for (size_t i = 0; i < 256 && i * 4 + 3 < m_Palette.size(); ++i) {
            out.palette[i] = Gfx::Rgba8{m_Palette[i * 4], m_Palette[i * 4 + 1], m_Palette[i * 4 + 2], m_Palette[i * 4 + 3]};
        }
    }
    return out;
}

Image* Image::FromGfx(const Gfx::Image& source) {
    const bool palettised = source.IsPalettised();
    Image* image = Create(static_cast<int>(source.width), static_cast<int>(source.height), palettised ? 8 : 32);
    if (image == nullptr) return nullptr;
    image->AllocatePixels();
    if (source.pixels.size() >= image->m_Pixels.size()) {
        std::memcpy(image->m_Pixels.data(), source.pixels.data(), image->m_Pixels.size());
    }
    if (palettised) {
        for (size_t i = 0; i < source.palette.size() && i < 256; ++i) {
            image->m_Palette[i * 4] = source.palette[i].r;
            image->m_Palette[i * 4 + 1] = source.palette[i].g;
            image->m_Palette[i * 4 + 2] = source.palette[i].b;
            image->m_Palette[i * 4 + 3] = source.palette[i].a;
        }
    }
    return image;
}

Image* Image::ApplyGamma() {
    const float gamma = GetGamma();
    if (gamma == 1.0f || !(gamma > 0.0f)) return this;
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) {
        table[i] = static_cast<uint8_t>(std::lround(255.0 * std::pow(i / 255.0, 1.0 / gamma)));
    }
    std::vector<uint8_t>& colours = m_Depth == 8 ? m_Palette : m_Pixels;
    for (size_t i = 0; i + 3 < colours.size(); i += 4) {
        colours[i] = table[colours[i]];
        colours[i + 1] = table[colours[i + 1]];
        colours[i + 2] = table[colours[i + 2]];
    }
    return this;
}

Image* Image::SetFromRaster(Raster* raster) {
    if (raster == nullptr || m_Depth != 32 || m_Pixels.empty() || raster->GetWidth() != m_Width ||
        raster->GetHeight() != m_Height) {
        SetError(0, ERR_INVALID_ARGUMENT, "SetFromRaster needs a 32-bit image of the raster's size");
        return nullptr;
    }
    const uint8_t* bits = raster->Lock(0, RASTER_LOCK_READ);
    if (bits == nullptr) return nullptr;
    const Gfx::Format format = raster->GetD3DFormat();
    const uint32_t pitch = static_cast<uint32_t>(raster->GetStride());
    const bool ok = Gfx::DecodeLevelToRgba(format, bits, size_t{pitch} * static_cast<size_t>(m_Height), pitch,
                                           static_cast<uint32_t>(m_Width), static_cast<uint32_t>(m_Height),
                                           m_Pixels.data());
    raster->Unlock();
    if (!ok) {
        SetError(0, ERR_INVALID_ARGUMENT, "the raster's format cannot be read back");
        return nullptr;
    }
    return this;
}

Image* Image::Read(const char* path) {
    const std::string extension = ImageExtension(path);
    const Reader reader = FindReader(extension.c_str());
    if (reader == nullptr) {
        SetError(0, ERR_NOT_FOUND, "no reader for images of the extension \"" + extension + "\"");
        return nullptr;
    }
    return reader(path);
}

Image* Image::Write(const char* path) {
    const std::string extension = ImageExtension(path);
    for (const ImageFormatEntry& e : KitImages().formats) {
        if (e.extension == extension && e.writer != nullptr) return e.writer(this, path);
    }
    SetError(0, ERR_NOT_FOUND, "no writer for images of the extension \"" + extension + "\"");
    return nullptr;
}

Image* Image::Resample(Image* dst, const Image* src) {
    if (dst == nullptr || src == nullptr || dst->m_Depth != 32 || dst->m_Pixels.empty() || src->m_Pixels.empty()) {
        SetError(0, ERR_INVALID_ARGUMENT, "Resample needs a 32-bit destination and a source with pixels");
        return nullptr;
    }
    const Gfx::Image source = src->ToGfx();
    const double sx = static_cast<double>(src->m_Width) / dst->m_Width;
    const double sy = static_cast<double>(src->m_Height) / dst->m_Height;
    for (int y = 0; y < dst->m_Height; ++y) {
        const double y0 = y * sy, y1 = (y + 1) * sy;
        for (int x = 0; x < dst->m_Width; ++x) {
            const double x0 = x * sx, x1 = (x + 1) * sx;
            double sum[4] = {0, 0, 0, 0}, area = 0;
            for (int v = static_cast<int>(y0); v < src->m_Height && v < y1; ++v) {
                const double wy = std::min<double>(v + 1, y1) - std::max<double>(v, y0);
                if (wy <= 0) continue;
                for (int u = static_cast<int>(x0); u < src->m_Width && u < x1; ++u) {
                    const double wx = std::min<double>(u + 1, x1) - std::max<double>(u, x0);
                    if (wx <= 0) continue;
                    const Gfx::Rgba8 c = source.At(static_cast<uint32_t>(u), static_cast<uint32_t>(v));
                    const double w = wx * wy;
                    sum[0] += c.r * w;
                    sum[1] += c.g * w;
                    sum[2] += c.b * w;
                    sum[3] += c.a * w;
                    area += w;
                }
            }
            uint8_t* out = &dst->m_Pixels[(static_cast<size_t>(y) * dst->m_Width + x) * 4];
            for (int k = 0; k < 4; ++k) {
                out[k] = area > 0 ? static_cast<uint8_t>(std::clamp(std::lround(sum[k] / area), 0L, 255L)) : 0;
            }
        }
    }
    return dst;
}

void Image::SetPath(const char* searchPath) { KitImages().path = searchPath != nullptr ? searchPath : ""; }
const char* Image::GetPath() { return KitImages().path.c_str(); }

std::vector<std::string> Image::PathFolders() {
    std::vector<std::string> folders;
    const std::string& path = KitImages().path;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = path.find(';', start);
        std::string folder = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty()) {
            if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
            folders.push_back(folder);
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (folders.empty()) folders.emplace_back();
    return folders;
}

float Image::GetGamma() { return KitImages().gamma; }
void Image::SetGamma(float gamma) { KitImages().gamma = gamma > 0.0f ? gamma : 1.0f; }

bool Image::RegisterImageFormat(const char* extension, Reader reader, Writer writer) {
    if (extension == nullptr || extension[0] == '\0') {
        return SetError(0, ERR_INVALID_ARGUMENT, "an image format needs an extension");
    }
    if (FailPoints::Hit("kit.image.registerformat") ||
        FailPoints::Hit(std::string("kit.image.registerformat.") + ImageLower(extension))) {
        return SetError(0, ERR_FAILED, std::string("the image format \"") + extension + "\" could not be registered");
    }
    const std::string ext = ImageLower(extension);
    for (ImageFormatEntry& e : KitImages().formats) {
        if (e.extension == ext) {
            e.reader = reader;
            e.writer = writer;
            return true;
        }
    }
    KitImages().formats.push_back(ImageFormatEntry{ext, reader, writer});
    return true;
}

std::vector<std::string> Image::RegisteredFormats() {
    std::vector<std::string> names;
    for (const ImageFormatEntry& e : KitImages().formats) names.push_back(e.extension);
    return names;
}

Image::Reader Image::FindReader(const char* extension) {
    const std::string ext = ImageLower(extension != nullptr ? extension : "");
    for (const ImageFormatEntry& e : KitImages().formats) {
        if (e.extension == ext) return e.reader;
    }
    return nullptr;
}

Image::Writer Image::FindWriter(const char* extension) {
    const std::string ext = ImageLower(extension != nullptr ? extension : "");
    for (const ImageFormatEntry& e : KitImages().formats) {
        if (e.extension == ext) return e.writer;
    }
    return nullptr;
}

Image* Image::PNGRead(const char* path) { return ImageDecoded(path, &Gfx::DecodePng, "PNG"); }
Image* Image::PNGWrite(Image* image, const char* path) { return ImageEncoded(image, path, &Gfx::EncodePng, "PNG"); }
Image* Image::BMPRead(const char* path) { return ImageDecoded(path, &Gfx::DecodeBmp, "BMP"); }
Image* Image::BMPWrite(Image* image, const char* path) { return ImageEncoded(image, path, &Gfx::EncodeBmp, "BMP"); }

namespace Detail {
void ResetImageGlobals() { KitImages() = ImageGlobals{}; }
}  // namespace Detail

}  // namespace Platform::Kit
