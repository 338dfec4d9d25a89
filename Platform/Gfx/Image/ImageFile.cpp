/*
 * Tells DDS, PNG and BMP files apart by their leading bytes and hands them to the matching codec,
 * either for the facts about a file or for its pixels. Both entry points go through
 * DetectImageFileFormat, so they accept the same kinds, and a codec's failure code is returned as
 * it stands. The info record is built in a local and copied out only at the end, so a failed call
 * leaves the caller's record untouched.
 */
#include "Platform/Gfx/Image/ImageFile.h"

#include <cstring>

#include "Platform/Gfx/Image/Bmp.h"
#include "Platform/Gfx/Image/Dds.h"
#include "Platform/Gfx/Image/Png.h"

namespace Platform::Gfx {

ImageFileFormat DetectImageFileFormat(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // A null buffer counts as an unknown kind, so both callers below report invalid data instead
    // of handing it to a codec.
    if (p == nullptr) return IFF_UNKNOWN;
    if (size >= 4 && std::memcmp(p, "DDS ", 4) == 0) return IFF_DDS;
    if (size >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0) return IFF_PNG;
    if (size >= 2 && p[0] == 'B' && p[1] == 'M') return IFF_BMP;
    return IFF_UNKNOWN;
}

Result GetImageInfoFromFileInMemory(const void* data, uint32_t size, ImageInfo* info, std::string* error) {
    if (info == nullptr) return E_INVALIDARG;
    ImageInfo result{};
    result.Depth = 1;
    result.MipLevels = 1;
    result.ResourceType = RTYPE_TEXTURE;
    result.ImageFileFormat = DetectImageFileFormat(data, size);
    switch (result.ImageFileFormat) {
        case IFF_DDS: {
            DdsFile dds;
            const Result r = ParseDds(data, size, &dds, error);
            if (Failed(r)) return r;
            result.Width = dds.width;
            result.Height = dds.height;
            result.MipLevels = dds.levels;
            result.Format = dds.format;
            break;
        }
        case IFF_PNG: {
            PngHeader png;
            const Result r = ReadPngHeader(data, size, &png, error);
            if (Failed(r)) return r;
            result.Width = png.width;
            result.Height = png.height;
            result.Format = png.hasAlpha ? FMT_A8R8G8B8 : FMT_X8R8G8B8;
            break;
        }
        case IFF_BMP: {
            Image bmp;
            // The whole file is decoded, not just its header, because the alpha test below needs
            // the pixels.
            const Result r = DecodeBmp(data, size, &bmp, error);
            if (Failed(r)) return r;
            result.Width = bmp.width;
            result.Height = bmp.height;
            BmpHeader header{};
            ReadBmpHeader(data, size, &header, nullptr);
            if (header.bitsPerPixel == 8) {
                result.Format = FMT_P8;
            } else if (header.bitsPerPixel == 24) {
                result.Format = FMT_R8G8B8;
            } else {
                bool alpha = false;
                // Starts at the first alpha byte and steps by whole pixels. The first alpha other
                // than 255 ends the scan and selects A8R8G8B8.
                for (size_t i = 3; i < bmp.pixels.size() && !alpha; i += 4) alpha = bmp.pixels[i] != 255;
                result.Format = alpha ? FMT_A8R8G8B8 : FMT_X8R8G8B8;
            }
            break;
        }
        default:
            if (error != nullptr) *error = "not an image file of a supported kind (DDS, PNG, BMP)";
            return ERR_INVALIDDATA;
    }
    *info = result;
    return S_OK;
}

Result DecodeImageFile(const void* data, size_t size, Image* out, std::string* error) {
    switch (DetectImageFileFormat(data, size)) {
        case IFF_DDS: return DecodeDds(data, size, 0, out, error);
        case IFF_PNG: return DecodePng(data, size, out, error);
        case IFF_BMP: return DecodeBmp(data, size, out, error);
        default:
            if (error != nullptr) *error = "not an image file of a supported kind (DDS, PNG, BMP)";
            return ERR_INVALIDDATA;
    }
}

}  // namespace Platform::Gfx
