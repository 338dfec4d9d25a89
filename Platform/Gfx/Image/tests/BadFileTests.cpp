// Malformed image files: each fails with an error result and a message that
// says what is wrong, without reading out of bounds or taking memory the
// file cannot justify (checked under AddressSanitizer).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Gfx/Image/ImageFile.h"
#include "Platform/Gfx/Testing/ImageFiles.h"

namespace {

using namespace Platform;
using namespace Platform::Gfx;
using namespace Platform::Gfx::Testing;

struct BadFile {
    const char* name;
    std::vector<uint8_t> bytes;
    // Kept to a fragment, so the surrounding wording of a message can change without breaking the
    // table.
    const char* message;  // part of the error text
    bool goodHeader = false;  // the fault lies past the header: image information still reads
};

// Takes the bytes by value, so the caller's file stays whole for further cases. `keep` must be
// below the size, or resize would pad with zeros.
std::vector<uint8_t> BadTruncated(std::vector<uint8_t> bytes, size_t keep) {
    bytes.resize(keep);
    return bytes;
}

// The header states w x h in 8-bit RGBA, but the data is always the single row of a 1 x 1 image.
// With (1, 1) the file is therefore valid and serves as the base for damaged copies.
std::vector<uint8_t> BadPngWithIhdr(uint32_t w, uint32_t h) {
    return PngBytes(w, h, 8, 6, 0, PngFilterNone(std::vector<uint8_t>(4, 0), 4));
}

// The count in the header and the entries really stored are separate arguments, so they can
// disagree. The pixels are one row of 2 indices padded to 4 bytes.
std::vector<uint8_t> BadBmpPalettised(uint32_t colorsUsed, size_t paletteEntries) {
    BmpSpec s;
    s.width = 2;
    s.height = 1;
    s.bits = 8;
    s.colorsUsed = colorsUsed;
    s.palette.assign(paletteEntries * 4, 0x7F);
    s.pixels = {0, 1, 0, 0};
    return BmpBytes(s);
}

// Starts each group from a description that is valid and spoils one thing at a time, so the
// expected message can be tied to that fault.
std::vector<BadFile> BadFileTable() {
    const DdsSpec argb = DdsMaskSpec(4, 4, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    const std::vector<uint8_t> argbData(64, 0);
    std::vector<BadFile> t;
    // DDS
    t.push_back({"dds truncated header", BadTruncated(DdsBytes(argb, argbData), 100), "too short"});
    {
        std::vector<uint8_t> b = DdsBytes(argb, argbData);
        b[0] = 'X';
        t.push_back({"dds magic", b, "not an image file"});
    }
    {
        DdsSpec s = argb;
        s.headerSize = 100;
        t.push_back({"dds header size", DdsBytes(s, argbData), "header size"});
    }
    {
        DdsSpec s = argb;
        s.pfSize = 0;
        t.push_back({"dds pixel format size", DdsBytes(s, argbData), "pixel format size"});
    }
    {
        DdsSpec s = argb;
        s.width = 0;
        t.push_back({"dds zero width", DdsBytes(s, argbData), "not within"});
    }
    {
        DdsSpec s = argb;
        // One more than the largest side accepted; the 16384 used further down passes this check.
        s.height = 16385;
        t.push_back({"dds too tall", DdsBytes(s, argbData), "not within"});
    }
    // 4 x 4 texels of 4 bytes need 64 bytes; this file has 63.
    t.push_back({"dds data shorter than the header says", DdsBytes(argb, std::vector<uint8_t>(63, 0)), "truncated"});
    {
        DdsSpec s = argb;
        s.mipCount = 4;  // 4 x 4 has 3 levels
        t.push_back({"dds excess mips", DdsBytes(s, std::vector<uint8_t>(200, 0)), "at most 3"});
    }
    {
        DdsSpec s = DdsMaskSpec(4, 4, 3, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
        // The three levels need 64 + 16 + 4 bytes. The first two are complete, so the message must
        // name level 2.
        t.push_back({"dds mip data missing", DdsBytes(s, std::vector<uint8_t>(64 + 16, 0)), "truncated: level 2"});
    }
    t.push_back({"dds unknown FourCC", DdsBytes(DdsFourCCSpec(4, 4, 0, "ABCD"), std::vector<uint8_t>(16, 0)),
                 "unknown FourCC \"ABCD\""});
    t.push_back({"dds DX10 header", DdsBytes(DdsFourCCSpec(4, 4, 0, "DX10"), std::vector<uint8_t>(40, 0)), "DX10"});
    {
        DdsSpec s = argb;
        s.caps2 = 0x200;
        // 400 bytes would hold six faces of 64, so the refusal cannot be for lack of data.
        t.push_back({"dds cube map", DdsBytes(s, std::vector<uint8_t>(400, 0)), "cube maps"});
    }
    // Red and blue have changed places compared with the masks of `argb`, and there is no alpha.
    t.push_back({"dds unknown masks", DdsBytes(DdsMaskSpec(4, 4, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0), argbData),
                 "unsupported pixel format"});
    {
        DdsSpec s = DdsFourCCSpec(16384, 16384, 0, "DXT1");  // 128 MB promised, 8 bytes given
        t.push_back({"dds huge promise", DdsBytes(s, std::vector<uint8_t>(8, 0)), "truncated"});
    }
    // PNG
    const std::vector<uint8_t> png = BadPngWithIhdr(1, 1);
    t.push_back({"png signature", std::vector<uint8_t>(png.begin() + 1, png.end()), "not an image file"});
    // 8 bytes of signature, 4 of length, 4 of type and the width make 20, so the height is already
    // missing.
    t.push_back({"png truncated in IHDR", BadTruncated(png, 20), "truncated"});
    // The end chunk is 12 bytes long; cutting 16 also removes the checksum of the IDAT chunk. The
    // header before it is intact, hence goodHeader.
    t.push_back({"png truncated in IDAT", BadTruncated(png, png.size() - 16), "PNG:", true});
    {
        std::vector<uint8_t> b = png;
        // Offset 29 is 8 bytes of signature, 8 of length and type, and 13 of IHDR data.
        b[29] ^= 0xFF;  // the IHDR checksum
        t.push_back({"png checksum", b, "CRC"});
    }
    // This and the next case expect just the prefix, because libpng can reject the size in its own
    // words before PngOpen checks it.
    t.push_back({"png zero width", BadPngWithIhdr(0, 1), "PNG:"});
    t.push_back({"png too wide", BadPngWithIhdr(20000, 1), "PNG:"});
    // Both sides are within the limit, so this reaches the comparison of raw rows with the file
    // size.
    t.push_back({"png more pixels than the data can hold", BadPngWithIhdr(16000, 16000), "cannot be held"});
    {
        // Rows promised by the header but missing from the data.
        const std::vector<uint8_t> b = PngBytes(4, 64, 8, 6, 0, PngFilterNone(std::vector<uint8_t>(16, 0), 16));
        t.push_back({"png rows missing", b, "PNG:", true});
    }
    // Colour type 5 is not defined by the PNG format.
    t.push_back({"png bad colour type", PngBytes(1, 1, 8, 5, 0, PngFilterNone({0, 0}, 2)), "PNG:"});
    // BMP
    const std::vector<uint8_t> bmp = BadBmpPalettised(2, 2);
    // The file header and info header take 14 + 40 = 54 bytes.
    t.push_back({"bmp truncated headers", BadTruncated(bmp, 30), "too short"});
    {
        std::vector<uint8_t> b = bmp;
        b[1] = 'X';
        t.push_back({"bmp magic", b, "not an image file"});
    }
    t.push_back({"bmp truncated pixels", BadTruncated(bmp, bmp.size() - 1), "truncated"});
    {
        BmpSpec s;
        s.bits = 8;
        s.compression = 1;
        s.palette.assign(8, 0);
        s.colorsUsed = 2;
        s.pixels = {0, 1, 0, 1};
        t.push_back({"bmp RLE8", BmpBytes(s), "RLE"});
    }
    // An 8-bit image can have at most 256 palette entries.
    t.push_back({"bmp palette overflow", BadBmpPalettised(300, 2), "palette overflow"});
    // 200 is a legal count, but its 800 bytes would run over the pixels, as the file stores 2
    // entries.
    t.push_back({"bmp palette past the pixels", BadBmpPalettised(200, 2), "palette of 200 entries"});
    {
        BmpSpec s;
        s.width = 0;
        s.pixels = {0, 0, 0, 0};
        t.push_back({"bmp zero width", BmpBytes(s), "not within"});
    }
    {
        BmpSpec s;
        // A negative height means top-down rows, so the limit has to be applied to its magnitude.
        s.height = -20000;
        s.pixels = {0, 0, 0, 0};
        t.push_back({"bmp too tall", BmpBytes(s), "not within"});
    }
    {
        BmpSpec s;  // 16384 x 16384 at 24 bits: 768 MB promised
        s.width = 16384;
        s.height = 16384;
        s.pixels.assign(64, 0);
        t.push_back({"bmp width times height past the data", BmpBytes(s), "truncated"});
    }
    {
        BmpSpec s;
        s.bits = 16;
        s.pixels = {0, 0, 0, 0};
        t.push_back({"bmp 16 bits", BmpBytes(s), "16 bits a pixel"});
    }
    {
        BmpSpec s;
        s.pixels = {0, 0, 0, 0};
        s.pixelOffset = 4000;
        std::vector<uint8_t> b = BmpBytes(s);
        // Whatever length the builder gave, the file now ends at 200, well before the stated
        // offset of 4000.
        b.resize(200);
        t.push_back({"bmp pixel offset past the file", b, "outside the file"});
    }
    {
        BmpSpec s;
        // 12 is the size of the older core header, which lacks the fields of the info header.
        s.headerSize = 12;
        s.pixels = {0, 0, 0, 0};
        t.push_back({"bmp core header", BmpBytes(s), "info header"});
    }
    // An empty vector may return a null data pointer, so this also covers null with size 0.
    t.push_back({"nothing", {}, "not an image file"});
    t.push_back({"text", {'h', 'e', 'l', 'l', 'o'}, "not an image file"});
    return t;
}

// Sends each file through both entry points. Decoding must fail for the whole table, while reading
// the information succeeds exactly for the rows marked goodHeader.
TEST(GfxBadImageFiles, EachFailsWithAClearError) {
    for (const BadFile& f : BadFileTable()) {
        SCOPED_TRACE(f.name);
        Image image;
        std::string error;
        const Result decoded = DecodeImageFile(f.bytes.data(), f.bytes.size(), &image, &error);
        EXPECT_TRUE(Failed(decoded));
        EXPECT_NE(error.find(f.message), std::string::npos) << error;
        // A failed decode must leave the caller's image empty, not half filled.
        EXPECT_EQ(image.width, 0u);
        ImageInfo info{};
        std::string infoError;
        const Result infoResult =
            GetImageInfoFromFileInMemory(f.bytes.data(), static_cast<uint32_t>(f.bytes.size()), &info, &infoError);
        EXPECT_EQ(Failed(infoResult), !f.goodHeader);
        // The error text must agree with the result: empty on success, filled on failure.
        EXPECT_EQ(infoError.empty(), f.goodHeader);
    }
}

}  // namespace
