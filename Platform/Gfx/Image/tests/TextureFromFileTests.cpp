// Textures made from image files on the recording device.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Common/FailPoints.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Gfx/Image/TextureFromFile.h"
#include "Platform/Gfx/Testing/ImageFiles.h"

namespace {

using namespace Platform;
using namespace Platform::Gfx;
using namespace Platform::Gfx::Testing;

// The tests share one path: Load runs the in-memory loader against a device made anew for each
// test, and the checks then read what that device holds, through Desc for a level's description
// and through device->Texels for its bytes. A count of live textures therefore covers the running
// test alone.
class TextureFromFile : public ::testing::Test {
protected:
    void SetUp() override { device = Recording::Device::Create(); }

    // Only the size, levels, format and colour key vary between tests; pool and both filters are
    // fixed. The image information is thrown away. ReleaseAndGetAddressOf drops the texture of an
    // earlier load, so one ComPtr can serve several loads in a test.
    Result Load(const std::vector<uint8_t>& file, uint32_t width, uint32_t height, uint32_t levels, Format format,
                ComPtr<ITexture>& texture, std::string* error = nullptr, uint32_t colorKey = 0) {
        ImageInfo info{};
        return CreateTextureFromFileInMemoryEx(device.Get(), file.data(), static_cast<uint32_t>(file.size()), width,
                                               height, levels, 0, format, POOL_MANAGED, FILTER_BOX, FILTER_BOX, colorKey,
                                               &info, nullptr, texture.ReleaseAndGetAddressOf(), error);
    }

    SurfaceDesc Desc(ITexture* texture, uint32_t level) {
        SurfaceDesc desc{};
        texture->GetLevelDesc(level, &desc);
        return desc;
    }

    ComPtr<Recording::Device> device;
};

TEST_F(TextureFromFile, ADdsAtItsOwnFormatSizeAndLevelsIsCopiedAsItIs) {
    // DXT1 8 x 8 with levels 8, 4, 2, 1: four blocks, then one block a level.
    std::vector<uint8_t> data;
    // Seven blocks are 4 + 1 + 1 + 1, since the levels of 4, 2 and 1 texels each still take a
    // whole 8-byte block. The first and last bytes carry the block's number, which makes each
    // block recognisable.
    for (int i = 0; i < 7; ++i) {
        const std::vector<uint8_t> block = {uint8_t(i), 0xF8, 0x1F, 0x00, 0x11, 0x22, 0x33, uint8_t(0x40 + i)};
        PutBytes(data, block);
    }
    const std::vector<uint8_t> file = DdsBytes(DdsFourCCSpec(8, 8, 4, "DXT1"), data);
    ImageInfo info{};
    ASSERT_EQ(GetImageInfoFromFileInMemory(file.data(), static_cast<uint32_t>(file.size()), &info), S_OK);
    ComPtr<ITexture> texture;
    std::string error;
    // The file's own size, level count and format go back in as the request, so nothing has to be
    // resized, filtered or converted.
    ASSERT_EQ(Load(file, info.Width, info.Height, info.MipLevels, info.Format, texture, &error), S_OK) << error;
    ASSERT_EQ(texture->GetLevelCount(), 4u);
    EXPECT_EQ(Desc(texture.Get(), 0).Format, FMT_DXT1);
    const std::span<const uint8_t> top = device->Texels(texture.Get(), 0);
    ASSERT_EQ(top.size(), 32u);
    EXPECT_TRUE(std::equal(top.begin(), top.end(), data.begin()));
    const std::span<const uint8_t> last = device->Texels(texture.Get(), 3);
    ASSERT_EQ(last.size(), 8u);
    // Level 3 is the seventh block, number 6, hence 0x40 + 6. A wrong level offset would show
    // another number.
    EXPECT_EQ(last[7], 0x46);

    // FROM_FILE everywhere gives the same texture.
    ASSERT_EQ(Load(file, FROM_FILE, FROM_FILE, FROM_FILE, FMT_FROM_FILE, texture), S_OK);
    EXPECT_EQ(texture->GetLevelCount(), 4u);
    EXPECT_EQ(device->Texels(texture.Get(), 3)[7], 0x46);
}

TEST_F(TextureFromFile, DecodedImagesAreResizedConvertedAndFiltered) {
    // PNG 3 x 2: DEFAULT rounds up to 4 x 2 with a full chain (4x2, 2x1, 1x1).
    std::vector<uint8_t> rows;
    // Six equal pixels: resizing and box filtering cannot change the colour, so exact values can
    // be expected at every level.
    for (int i = 0; i < 6; ++i) {
        const std::vector<uint8_t> pixel = {200, 100, 0, 255};
        PutBytes(rows, pixel);
    }
    // Colour type 6 is RGBA, so a row of three pixels takes 12 bytes.
    const std::vector<uint8_t> png = PngBytes(3, 2, 8, 6, 0, PngFilterNone(rows, 12));
    ComPtr<ITexture> texture;
    std::string error;
    ASSERT_EQ(Load(png, DEFAULT, DEFAULT, DEFAULT, FMT_UNKNOWN, texture, &error), S_OK) << error;
    EXPECT_EQ(Desc(texture.Get(), 0).Width, 4u);
    EXPECT_EQ(Desc(texture.Get(), 0).Format, FMT_A8R8G8B8);
    ASSERT_EQ(texture->GetLevelCount(), 3u);
    // A8R8G8B8 lies in memory as blue, green, red, alpha, the reverse of the order in the PNG.
    const std::span<const uint8_t> last = device->Texels(texture.Get(), 2);
    EXPECT_EQ(last[0], 0);    // blue
    EXPECT_EQ(last[1], 100);  // green
    EXPECT_EQ(last[2], 200);  // red

    // The same at its own size in R5G6B5.
    ASSERT_EQ(Load(png, DEFAULT_NONPOW2, DEFAULT_NONPOW2, 1, FMT_R5G6B5, texture, &error), S_OK) << error;
    EXPECT_EQ(Desc(texture.Get(), 0).Width, 3u);
    const std::span<const uint8_t> packed = device->Texels(texture.Get(), 0);
    const uint16_t word = static_cast<uint16_t>(packed[0] | (packed[1] << 8));
    // Adding 127 before dividing by 255 rounds to nearest: red 200 gives 6327 / 255 = 24, green
    // 100 gives 6427 / 255 = 25.
    EXPECT_EQ(word >> 11, (200u * 31 + 127) / 255);
    EXPECT_EQ((word >> 5) & 63, (100u * 63 + 127) / 255);

    // An 8-bit BMP (P8) becomes X8R8G8B8; the colour key turns palette
    // entry 1 (magenta) into transparent black.
    BmpSpec bmp;
    bmp.width = 2;
    bmp.height = 1;
    bmp.bits = 8;
    bmp.colorsUsed = 2;
    // Entries are blue, green, red and a spare byte: entry 0 is green, entry 1 magenta.
    bmp.palette = {0, 255, 0, 0, 255, 0, 255, 0};
    // Two indices, then two bytes that pad the row to a multiple of four.
    bmp.pixels = {0, 1, 0, 0};
    ASSERT_EQ(Load(BmpBytes(bmp), FROM_FILE, FROM_FILE, 1, FMT_FROM_FILE, texture, &error), S_OK) << error;
    EXPECT_EQ(Desc(texture.Get(), 0).Format, FMT_X8R8G8B8);
    // The key is opaque magenta in ARGB order. The request names a format with alpha, because
    // X8R8G8B8 could not hold the transparency.
    ASSERT_EQ(Load(BmpBytes(bmp), FROM_FILE, FROM_FILE, 1, FMT_A8R8G8B8, texture, &error, 0xFFFF00FF), S_OK) << error;
    const std::span<const uint8_t> keyed = device->Texels(texture.Get(), 0);
    EXPECT_EQ(keyed[1], 255);  // green kept, opaque
    EXPECT_EQ(keyed[3], 255);
    // A sum of unsigned bytes is zero only when all four are, so this covers colour and alpha at
    // once.
    EXPECT_EQ(keyed[4] + keyed[5] + keyed[6] + keyed[7], 0);
}

TEST_F(TextureFromFile, RefusalsExplainThemselves) {
    std::string error;
    ComPtr<ITexture> texture;
    // One 4 x 4 DXT2 block is 16 bytes, so the data is complete and the format is what gets
    // refused.
    const std::vector<uint8_t> dxt2 = DdsBytes(DdsFourCCSpec(4, 4, 0, "DXT2"), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(Load(dxt2, FROM_FILE, FROM_FILE, FROM_FILE, FMT_FROM_FILE, texture, &error), ERR_NOTAVAILABLE);
    EXPECT_NE(error.find("DXT2"), std::string::npos) << error;
    EXPECT_EQ(texture.Get(), nullptr);

    const std::vector<uint8_t> png = PngBytes(4, 4, 8, 2, 0, PngFilterNone(std::vector<uint8_t>(48, 9), 12));
    EXPECT_EQ(Load(png, FROM_FILE, FROM_FILE, 1, FMT_DXT1, texture, &error), E_NOTIMPL);
    EXPECT_NE(error.find("DXT1"), std::string::npos) << error;

    // Thirty bytes keep the 8-byte signature but end inside the header chunk, which runs to byte
    // 33. The file is still recognisable as a PNG, and the message has to say so.
    const std::vector<uint8_t> broken(png.begin(), png.begin() + 30);
    EXPECT_TRUE(Failed(Load(broken, FROM_FILE, FROM_FILE, 1, FMT_UNKNOWN, texture, &error)));
    EXPECT_NE(error.find("PNG"), std::string::npos) << error;

    {
        // The same PNG with an ordinary request, so the failure comes from the device's texture
        // creation. The inner block limits the fail point to this one load.
        FailPoints::Scoped refuse("gfx.CreateTexture");
        EXPECT_EQ(Load(png, FROM_FILE, FROM_FILE, 1, FMT_UNKNOWN, texture, &error), ERR_OUTOFVIDEOMEMORY);
        EXPECT_NE(error.find("refused"), std::string::npos) << error;
    }
    EXPECT_EQ(device->LiveCount(POOL_MANAGED), 0u);  // nothing left behind
}

}  // namespace
