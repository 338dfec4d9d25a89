/*
 * Creates a device texture from an image file in memory. CreateTextureFromFileInMemoryEx reads the
 * file's facts, settles size, level count and format, and then fills the levels in one of two
 * ways. A DDS file that already matches is copied level by level without decoding. Otherwise level
 * 0 is decoded, colour-keyed, resampled and encoded to the target format, and later levels come
 * from the file or from halving the level before, so the loop must run upwards. TextureWriteLevel
 * does the locking and copying for both ways.
 */
#include "Platform/Gfx/Image/TextureFromFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Formats.h"
#include "Platform/Gfx/Image/Dds.h"
#include "Platform/Gfx/Image/ImageFile.h"
#include "Platform/Gfx/Image/PixelConvert.h"

namespace Platform::Gfx {
namespace {

// Rounds up: 640 gives 1024, 512 stays 512, and 0 or 1 gives 1. The bound at 0x80000000 stops the
// shift from reaching 0, which would loop for ever.
uint32_t TextureNextPowerOfTwo(uint32_t v) {
    uint32_t p = 1;
    while (p < v && p < 0x80000000u) p <<= 1;
    return p;
}

// Turns a size argument into texels: for a file side of 100, DEFAULT gives 128, FROM_FILE gives
// 100, and an ordinary number is taken as asked. The device limit is applied by the caller.
uint32_t TextureResolveSize(uint32_t asked, uint32_t file) {
    if (asked == 0 || asked == DEFAULT) return TextureNextPowerOfTwo(file);
    if (asked == DEFAULT_NONPOW2 || asked == FROM_FILE) return file;
    return asked;
}

Result TextureFail(std::string* error, Result result, const std::string& message) {
    if (error != nullptr) *error = message;
    return result;
}

// Resamples RGBA: nearest texel for the point filters, bilinear otherwise.
Image TextureResample(const Image& source, uint32_t width, uint32_t height, uint32_t filter) {
    if (source.width == width && source.height == height) return source;
    Image out = Image::Rgba(width, height);
    // Just the low byte chooses the filter. Values other than NONE and POINT, including BOX and
    // TRIANGLE, take the bilinear path.
    const bool point = (filter & 0xFF) == FILTER_NONE || (filter & 0xFF) == FILTER_POINT;
    const auto texel = [&](int64_t x, int64_t y, int c) {
        // Bilinear sampling reaches one texel past the edges, so coordinates are clamped and the
        // border texel repeats. They are signed because -1 occurs.
        x = std::clamp<int64_t>(x, 0, source.width - 1);
        y = std::clamp<int64_t>(y, 0, source.height - 1);
        return static_cast<float>(source.pixels[(size_t(y) * source.width + size_t(x)) * 4 + size_t(c)]);
    };
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Maps texel centres, not corners. From 4 to 2 texels, x = 0 and 1 give 0.5 and 2.5,
            // halfway between texels 0 and 1 and between 2 and 3. From 2 to 4, x = 0 gives -0.25,
            // which the clamp in `texel` handles.
            const float sx = (static_cast<float>(x) + 0.5f) * static_cast<float>(source.width) / static_cast<float>(width) - 0.5f;
            const float sy = (static_cast<float>(y) + 0.5f) * static_cast<float>(source.height) / static_cast<float>(height) - 0.5f;
            uint8_t* p = &out.pixels[(size_t{y} * width + x) * 4];
            for (int c = 0; c < 4; ++c) {
                float v;
                if (point) {
                    // Adding 0.5 before the floor picks the nearest texel; a tie such as 0.5 goes
                    // to the higher one.
                    v = texel(static_cast<int64_t>(std::floor(sx + 0.5f)), static_cast<int64_t>(std::floor(sy + 0.5f)), c);
                } else {
                    const float fx = std::floor(sx), fy = std::floor(sy);
                    const float tx = sx - fx, ty = sy - fy;
                    const int64_t ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy);
                    // Blends along x in the two neighbouring rows, then along y between the
                    // results. The weights add up to 1, so v stays within the range of the four
                    // texels apart from rounding.
                    const float top = texel(ix, iy, c) * (1 - tx) + texel(ix + 1, iy, c) * tx;
                    const float bottom = texel(ix, iy + 1, c) * (1 - tx) + texel(ix + 1, iy + 1, c) * tx;
                    v = top * (1 - ty) + bottom * ty;
                }
                p[c] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
            }
        }
    }
    return out;
}

// The next level: each texel the mean of the 2 x 2 (or fewer at an odd
// edge) texels it covers.
Image TextureHalve(const Image& source) {
    // A side never drops below 1, so 4 x 1 becomes 2 x 1 and then 1 x 1.
    const uint32_t width = std::max(1u, source.width / 2), height = std::max(1u, source.height / 2);
    Image out = Image::Rgba(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // The clamp takes effect when a side is 1: both indices are then 0 and the same texel
            // counts twice, so the divisor can stay 4.
            const uint32_t x0 = std::min(2 * x, source.width - 1), x1 = std::min(2 * x + 1, source.width - 1);
            const uint32_t y0 = std::min(2 * y, source.height - 1), y1 = std::min(2 * y + 1, source.height - 1);
            for (int c = 0; c < 4; ++c) {
                const auto at = [&](uint32_t px, uint32_t py) {
                    return uint32_t{source.pixels[(size_t{py} * source.width + px) * 4 + size_t(c)]};
                };
                const uint32_t sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
                // Adding 2 rounds to nearest: a sum of 6 gives 2. The largest sum, 4 * 255 = 1020,
                // gives 255 and fits the byte.
                out.pixels[(size_t{y} * width + x) * 4 + size_t(c)] = static_cast<uint8_t>((sum + 2) / 4);
            }
        }
    }
    return out;
}

// Copies row by row because the locked surface may use a different pitch from the source; the
// shorter of the two limits the copy. For DXT data `rows` counts block rows, not texel rows.
Result TextureWriteLevel(ITexture* texture, uint32_t level, const uint8_t* bytes, uint32_t sourcePitch, uint32_t rows) {
    LockedRect locked{};
    const Result r = texture->LockRect(level, &locked, nullptr, 0);
    if (Failed(r)) return r;
    for (uint32_t y = 0; y < rows; ++y) {
        std::memcpy(static_cast<uint8_t*>(locked.Bits) + size_t{y} * static_cast<uint32_t>(locked.Pitch),
                    bytes + size_t{y} * sourcePitch, std::min<uint32_t>(sourcePitch, static_cast<uint32_t>(locked.Pitch)));
    }
    return texture->UnlockRect(level);
}

}  // namespace

Result CreateTextureFromFileInMemoryEx(IDevice* device, const void* data, uint32_t size, uint32_t width,
                                       uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool,
                                       uint32_t filter, uint32_t mipFilter, uint32_t colorKey, ImageInfo* sourceInfo,
                                       void* palette, ITexture** texture, std::string* error) {
    (void)palette;
    (void)mipFilter;
    if (device == nullptr || data == nullptr || texture == nullptr) return ERR_INVALIDCALL;
    *texture = nullptr;
    ImageInfo info{};
    const Result infoResult = GetImageInfoFromFileInMemory(data, size, &info, error);
    if (Failed(infoResult)) return infoResult;
    // Filled before the later checks, so the caller gets the file's facts even when creating the
    // texture fails.
    if (sourceInfo != nullptr) *sourceInfo = info;
    if (info.Format == FMT_DXT2 || info.Format == FMT_DXT4) {
        return TextureFail(error, ERR_NOTAVAILABLE,
                           FormatName(info.Format) + " textures (premultiplied alpha) are not supported");
    }
    Caps caps{};
    device->GetDeviceCaps(&caps);
    const uint32_t w = std::min(TextureResolveSize(width, info.Width), caps.MaxTextureWidth);
    const uint32_t h = std::min(TextureResolveSize(height, info.Height), caps.MaxTextureHeight);
    const uint32_t full = FullMipCount(w, h);
    // A FROM_FILE count describes the file's own size, and a resized texture may have a shorter
    // chain, so the clamp limits it to what w x h allows.
    uint32_t count = levels == 0 || levels == DEFAULT ? full : (levels == FROM_FILE ? info.MipLevels : levels);
    count = std::clamp(count, 1u, full);

    Format target = format == FMT_UNKNOWN || format == FMT_FROM_FILE ? info.Format : format;
    // An explicitly requested format goes through this test too and is replaced, not refused. The
    // file's format, not the requested one, decides whether the replacement keeps alpha.
    if (!IsDecodableFormat(target) || device->CheckDeviceFormat(usage, RTYPE_TEXTURE, target) != S_OK) {
        const FormatInfo* fileInfo = GetFormatInfo(info.Format);
        target = fileInfo != nullptr && fileInfo->hasAlpha ? FMT_A8R8G8B8 : FMT_X8R8G8B8;
    }
    // Copying needs the same format and size and enough stored levels. A colour key normally
    // forces decoding, but compressed blocks are copied regardless and the key has no effect on
    // them.
    const bool copyAsItIs = info.ImageFileFormat == IFF_DDS && target == info.Format && w == info.Width &&
                            h == info.Height && count <= info.MipLevels &&
                            (colorKey == 0 || IsCompressedFormat(target));
    // EncodeRgbaLevel cannot write DXT. This also catches a DXT file with one stored level when a
    // full chain of several levels is asked for.
    if (!copyAsItIs && IsCompressedFormat(target)) {
        return TextureFail(error, E_NOTIMPL,
                           "converting to " + FormatName(target) +
                               " is not supported; load the file at its own format, size and levels");
    }
    // Holds the texture during the fill, so an early return releases it and `*texture` stays null.
    ComPtr<ITexture> created;
    const Result createResult = device->CreateTexture(w, h, count, usage, target, pool, created.ReleaseAndGetAddressOf());
    if (Failed(createResult)) {
        return TextureFail(error, createResult,
                           "the device refused a " + std::to_string(w) + " x " + std::to_string(h) + " " +
                               FormatName(target) + " texture");
    }
    DdsFile dds;
    if (info.ImageFileFormat == IFF_DDS) ParseDds(data, size, &dds, nullptr);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    Image level;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t lw = LevelSize(w, i), lh = LevelSize(h, i);
        Result written;
        if (copyAsItIs) {
            const DdsFile::Level& l = dds.levelData[i];
            written = TextureWriteLevel(created.Get(), i, bytes + l.offset, RowPitch(target, lw), RowCount(target, lh));
        } else {
            // Stored levels are used when nothing changes the pixels. After a resize or with a
            // colour key, the lower levels must be derived from the altered level 0 instead.
            const bool fileHasLevel = info.ImageFileFormat == IFF_DDS && i < info.MipLevels && w == info.Width &&
                                      h == info.Height && colorKey == 0;
            if (i == 0 || fileHasLevel) {
                Image decoded;
                const Result decodedResult = info.ImageFileFormat == IFF_DDS
                                                 ? DecodeDds(data, size, fileHasLevel ? i : 0, &decoded, error)
                                                 : DecodeImageFile(data, size, &decoded, error);
                if (Failed(decodedResult)) return decodedResult;
                decoded = decoded.ToRgba();
                // Runs before resampling, since blended texels would no longer equal the key. The
                // comparison includes alpha: 0xFF00FF00 matches opaque green but not green with
                // alpha 0x80.
                if (colorKey != 0) {
                    const Rgba8 key = ArgbToRgba(colorKey);
                    for (size_t p = 0; p < decoded.pixels.size(); p += 4) {
                        if (std::memcmp(&decoded.pixels[p], &key, 4) == 0) std::memset(&decoded.pixels[p], 0, 4);
                    }
                }
                level = TextureResample(decoded, lw, lh, filter);
            } else {
                // `level` still holds the previous iteration's result, which is why it is declared
                // outside the loop.
                level = TextureHalve(level);
            }
            // The target is uncompressed here, as compressed ones have returned above, so a level
            // has lh rows of RowPitch bytes.
            std::vector<uint8_t> encoded(static_cast<size_t>(LevelBytes(target, lw, lh)));
            EncodeRgbaLevel(target, level.pixels.data(), lw, lh, encoded.data(), RowPitch(target, lw));
            written = TextureWriteLevel(created.Get(), i, encoded.data(), RowPitch(target, lw), lh);
        }
        if (Failed(written)) return TextureFail(error, written, "level " + std::to_string(i) + " could not be written");
    }
    *texture = created.Detach();
    // Detach has handed the reference to the caller, who must release it.
    return S_OK;
}

// Passes colour key 0, so no pixel is made transparent, and leaves out the error text: the caller
// gets just the result code.
Result CreateTextureFromFileInMemory(IDevice* device, const void* data, uint32_t size, ITexture** texture) {
    return CreateTextureFromFileInMemoryEx(device, data, size, DEFAULT, DEFAULT, DEFAULT, 0, FMT_UNKNOWN,
                                           POOL_MANAGED, FILTER_BOX, FILTER_BOX, 0, nullptr, nullptr, texture);
}

}  // namespace Platform::Gfx
