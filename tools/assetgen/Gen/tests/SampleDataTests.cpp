// The binary sample data of the build (TW_DATA_ROOT): textures, images,
// brushes and archives, each read back through the readers the engine uses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Gen/Manifest.h"
#include "Gen/Output.h"
#include "Gen/Paint.h"
#include "Platform/Gfx/Formats.h"
#include "Platform/Gfx/Image/Dds.h"
#include "Platform/Gfx/Image/ImageFile.h"
#include "TwLib/Archive/ArchiveFile.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/DataFolders/Language.h"
#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace {

namespace fs = std::filesystem;
using namespace AssetGen;
using namespace Platform;
using namespace Platform::Gfx;

// Reads the variable at each call. The null test has to come first, because building a path from a
// null pointer is undefined. With the variable unset the root is empty, and names joined to it
// resolve against the working directory.
fs::path DataRoot() {
    const char* root = std::getenv("TW_DATA_ROOT");
    return root != nullptr ? fs::path(root) : fs::path();
}

std::vector<uint8_t> DataFile(const std::string& path) { return ReadWholeFile(DataRoot() / path); }

// Parses the manifest and keeps the entries whose origin is Generated, in manifest order. The
// parse is checked with EXPECT because the ASSERT macros return without a value and so compile
// only in functions returning void.
std::vector<SManifestEntry> Generated() {
    const std::vector<uint8_t> bytes = DataFile(kManifestName);
    std::vector<SManifestEntry> entries, generated;
    std::string error;
    EXPECT_TRUE(ReadManifest(std::string(bytes.begin(), bytes.end()), &entries, &error)) << error;
    for (const SManifestEntry& e : entries) {
        if (e.Origin == EOrigin::Generated) generated.push_back(e);
    }
    return generated;
}

// The size is compared first because the subtraction is unsigned: for a three-letter name and
// ".dds", 3 - 4 would wrap to a huge position and compare would throw std::out_of_range.
bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Reports a failed decode with its path through EXPECT and still returns the Image, since an
// ASSERT cannot be used in a function that returns a value. A caller that depends on the size
// asserts it itself, as the atlas test does.
Image Decode(const std::string& path) {
    const std::vector<uint8_t> bytes = DataFile(path);
    Image image;
    std::string error;
    EXPECT_EQ(DecodeImageFile(bytes.data(), bytes.size(), &image, &error), S_OK) << path << ": " << error;
    return image;
}

TEST(SampleData, EveryGeneratedPictureReadsBack) {
    size_t pictures = 0;
    // Collects the formats over the whole set, so that the counts at the end can require each of
    // three formats at least once without tying it to a particular file.
    std::set<uint32_t> textureFormats;
    for (const SManifestEntry& entry : Generated()) {
        const std::vector<uint8_t> bytes = DataFile(entry.Path);
        // Compared before any parsing, so that a file that is missing, cut short or out of step
        // with the manifest fails here under its own name and not as a decoding error.
        ASSERT_EQ(bytes.size(), entry.Size) << entry.Path;
        if (EndsWith(entry.Path, ".dds")) {
            ++pictures;
            // rfind with start position 0 can match only at the very beginning, which makes this a
            // prefix test: 0 when the path starts with the folder, npos otherwise.
            EXPECT_EQ(entry.Path.rfind("base/shr/graphics/textures/", 0), 0u) << entry.Path;
            DdsFile dds;
            std::string error;
            ASSERT_EQ(ParseDds(bytes.data(), bytes.size(), &dds, &error), S_OK) << entry.Path << ": " << error;
            // A full chain halves down to 1 x 1. A 128 x 32 texture, for example, has the widths
            // 128, 64, 32, 16, 8, 4, 2 and 1, which makes 8 levels.
            EXPECT_EQ(dds.levels, FullMipCount(dds.width, dds.height)) << entry.Path;
            textureFormats.insert(dds.format);
            // Decodes each level, not just the largest, because an error in the offset or size of
            // a small level shows only when that level is read.
            for (uint32_t level = 0; level < dds.levels; ++level) {
                Image image;
                ASSERT_EQ(DecodeDds(bytes.data(), bytes.size(), level, &image, &error), S_OK) << entry.Path << error;
            }
        } else if (EndsWith(entry.Path, ".png") || EndsWith(entry.Path, ".bmp")) {
            ++pictures;
            const Image image = Decode(entry.Path);
            EXPECT_GT(image.width, 0u) << entry.Path;
        }
    }
    // A lower bound, so that adding pictures does not break the test, while an empty or badly
    // filtered manifest, for which the loop checks nothing, still fails.
    EXPECT_GE(pictures, 9u);
    EXPECT_EQ(textureFormats.count(FMT_DXT1), 1u);
    EXPECT_EQ(textureFormats.count(FMT_DXT5), 1u);
    EXPECT_EQ(textureFormats.count(FMT_A8R8G8B8), 1u);
}

TEST(SampleData, TheEnginesStaticTextures) {
    const struct {
        const char* path;
        uint32_t width, height;
        Format format;
    } table[] = {
        {"base/shr/graphics/textures/water/shorewave.dds", 128, 32, FMT_DXT5},
        {"base/shr/graphics/textures/selection.dds", 64, 64, FMT_DXT5},
        {"base/shr/graphics/textures/selection_hero.dds", 64, 64, FMT_DXT5},
        {"base/shr/graphics/textures/b_buildaidarea.dds", 64, 64, FMT_A8R8G8B8},
        {"base/shr/graphics/textures/clouds2.dds", 256, 256, FMT_DXT1},
        {"base/shr/graphics/textures/sun.dds", 64, 64, FMT_A8R8G8B8},
        {"base/shr/graphics/textures/water_bump0000.dds", 64, 64, FMT_A8R8G8B8},
        {"base/shr/graphics/textures/water_bump0015.dds", 64, 64, FMT_A8R8G8B8},
        {"base/shr/graphics/textures/water_bumpbig.dds", 128, 128, FMT_A8R8G8B8},
        {"base/shr/graphics/textures/water_shorewave.dds", 128, 32, FMT_DXT5},
        {"base/shr/graphics/textures/water_shorefoam.dds", 128, 32, FMT_DXT5},
        {"base/shr/graphics/textures/d_ne_cliffs_set03.dds", 64, 64, FMT_DXT1},
    };
    // The table is checked through the image information alone, without decoding pixels. The call
    // is asserted, because after a failure the comparisons below would only be looking at the
    // zeroed info.
    for (const auto& row : table) {
        const std::vector<uint8_t> bytes = DataFile(row.path);
        ImageInfo info{};
        std::string error;
        ASSERT_EQ(GetImageInfoFromFileInMemory(bytes.data(), uint32_t(bytes.size()), &info, &error), S_OK) << row.path;
        EXPECT_EQ(info.Width, row.width) << row.path;
        EXPECT_EQ(info.Height, row.height) << row.path;
        EXPECT_EQ(info.Format, row.format) << row.path;
        EXPECT_EQ(info.MipLevels, FullMipCount(row.width, row.height)) << row.path;
    }
    // The selection ring: opaque on the ring, clear at the centre and corners.
    const Image ring = Decode("base/shr/graphics/textures/selection.dds");
    // In this 64 x 64 picture (32, 32) is the centre. The two ring samples, (32, 4) and (60, 32),
    // each lie 28 texels from it, one vertically and one horizontally, so they test the same
    // radius in two directions.
    EXPECT_EQ(ring.At(32, 32).a, 0);
    EXPECT_EQ(ring.At(0, 0).a, 0);
    EXPECT_GT(ring.At(32, 4).a, 200);
    EXPECT_GT(ring.At(60, 32).a, 200);
    // The sun: an opaque disc in a clear corner.
    const Image sun = Decode("base/shr/graphics/textures/sun.dds");
    EXPECT_EQ(sun.At(32, 32).a, 255);
    EXPECT_EQ(sun.At(0, 0).a, 0);
    // The water's ripples: unit normals leaning round the upright, moving
    // from frame to frame, and tiling like the clouds below.
    const Image bump = Decode("base/shr/graphics/textures/water_bump0000.dds");
    const Image later = Decode("base/shr/graphics/textures/water_bump0008.dds");
    int moved = 0, tilted = 0;
    for (uint32_t y = 0; y < 64; y += 4) {
        // Columns 63 and 0 become neighbours when the texture repeats, so the red step between
        // them is limited to 40 of 255. A larger step would show as a line at each repeat.
        EXPECT_LE(std::abs(bump.At(63, y).r - bump.At(0, y).r), 40) << y;
        for (uint32_t x = 0; x < 64; x += 4) {
            // A component is stored with 128 as zero and 255 as one, so blue above 160 means an
            // upright part above about (160 - 128) / 127 = 0.25: no normal sampled lies flat or
            // points down.
            EXPECT_GT(bump.At(x, y).b, 160) << x << ", " << y;
            tilted += std::abs(bump.At(x, y).r - 128) > 10 ? 1 : 0;
            moved += bump.At(x, y).r != later.At(x, y).r ? 1 : 0;
        }
    }
    // Steps of 4 over 64 x 64 give 16 x 16 = 256 samples, so more than a quarter must lean
    // noticeably, and more than a quarter must differ between the two frames.
    EXPECT_GT(tilted, 64);
    EXPECT_GT(moved, 64);
    // The clouds tile: each edge runs on into the opposite one as smoothly as
    // neighbouring columns inside, and there are clouds and clear sky.
    const Image clouds = Decode("base/shr/graphics/textures/clouds2.dds");
    double seam = 0, inside = 0;
    int clear = 0, dense = 0;
    for (uint32_t y = 0; y < 256; ++y) {
        // The one loop variable serves as row for the left and right edges and as column for the
        // top and bottom edges, so both seams are summed in a single pass.
        seam += std::abs(clouds.At(255, y).r - clouds.At(0, y).r) + std::abs(clouds.At(y, 255).r - clouds.At(y, 0).r);
        inside += std::abs(clouds.At(128, y).r - clouds.At(127, y).r) + std::abs(clouds.At(y, 128).r - clouds.At(y, 127).r);
        for (uint32_t x = 0; x < 256; x += 8) {
            if (clouds.At(x, y).r < 20) ++clear;
            if (clouds.At(x, y).r > 200) ++dense;
        }
    }
    // Each sum holds 2 x 256 = 512 differences. The added 256 allows half a grey level for each,
    // which keeps the bound usable even if the texture is almost flat across its middle.
    EXPECT_LT(seam, inside * 2 + 256);
    // The samples are 256 rows by 32 columns, 8192 in all, so clear sky and dense cloud must each
    // take up more than 1/32 of the picture.
    EXPECT_GT(clear, 256);
    EXPECT_GT(dense, 256);
}

// Every texture the terrain files name exists; the standard atlas covers
// exactly the masked corners of each tile (the cell's low y at the tile's
// bottom); "BumpNone" is flat.
TEST(SampleData, TheTerrainTypesTextures) {
    size_t named = 0;
    for (const char* file : {"base/shr/config/terrain.xml", "base/shr/config/terrainex.xml"}) {
        const std::vector<uint8_t> bytes = DataFile(file);
        const std::string text(bytes.begin(), bytes.end());
        for (const char* tag : {"<BaseTexture>", "<BaseBumpTexture>", "<TransitionsTexture>"}) {
            // Finds the tags by plain text search. Since the brackets are part of the tag,
            // "<BaseTexture>" does not also match "<BaseBumpTexture>". Searching on from at + 1
            // steps past the match just handled.
            for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
                const size_t from = at + std::string(tag).size();
                // The name runs from the end of the tag to the next '<', so
                // "<BaseTexture>Grass</BaseTexture>" gives "Grass".
                const std::string name = text.substr(from, text.find('<', from) - from);
                EXPECT_TRUE(fs::is_regular_file(DataRoot() / TexturePath(name))) << file << ": " << name;
                ++named;
            }
        }
    }
    // Without this count the test would pass when the files are empty or their tags are renamed,
    // since the loops above would then check nothing.
    EXPECT_GE(named, 20u);
    EXPECT_TRUE(fs::is_regular_file(DataRoot() / TexturePath("Parvement")));
    const Image atlas = Decode(TexturePath("Transitions01"));
    ASSERT_EQ(atlas.width, 128u);
    const uint32_t tile = 32;
    // Tile (column mask & 3, row mask >> 2); its corner texels.
    auto corner = [&](uint32_t mask, bool highX, bool highY) {
        // Samples one texel inside the tile's border. Picture rows run downwards, so high y is
        // near the tile's top. For mask 6 (column 2, row 1) the corner at high x and low y is
        // texel (2 * 32 + 30, 32 + 30) = (94, 62).
        const uint32_t x = (mask & 3) * tile + (highX ? tile - 2 : 1);
        const uint32_t y = (mask >> 2) * tile + (highY ? 1 : tile - 2);
        return atlas.At(x, y).a;
    };
    for (uint32_t mask = 0; mask < 16; ++mask) {
        SCOPED_TRACE(mask);
        // The bits 8, 4, 2 and 1 go round the tile from low x, low y. Mask 6 = 4 + 2 therefore
        // covers the two corners at high x, mask 0 none and mask 15 all four.
        EXPECT_EQ(corner(mask, false, false) > 128, (mask & 8) != 0);
        EXPECT_EQ(corner(mask, true, false) > 128, (mask & 4) != 0);
        EXPECT_EQ(corner(mask, false, true) > 128, (mask & 1) != 0);
        EXPECT_EQ(corner(mask, true, true) > 128, (mask & 2) != 0);
    }
    const Image flat = Decode(TexturePath("BumpNone"));
    // Red 128 is no sideways lean and blue 255 is fully upright.
    EXPECT_EQ(flat.At(0, 0).r, 128);
    EXPECT_EQ(flat.At(0, 0).b, 255);
}

TEST(SampleData, MapPreviewFrame) {
    const Image frame = Decode("base/shr/mapeditor/defaultmap.png");
    // The 130 x 130 preview goes to (32, 25).
    EXPECT_GE(frame.width, 32u + 130u);
    EXPECT_GE(frame.height, 25u + 130u);
    // Steps through the alpha bytes, the last of each four-byte texel. ASSERT stops at the first
    // texel that is not opaque, where EXPECT could print thousands of failures.
    for (size_t i = 3; i < frame.pixels.size(); i += 4) ASSERT_EQ(frame.pixels[i], 255) << i;
}

TEST(SampleData, BrushesArePalettisedWithAGreyRamp) {
    const std::vector<std::string> names = {"noise", "round", "soft", "square"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Image brush = Decode("base/shr/mapeditor/brushes/" + name + ".bmp");
        ASSERT_TRUE(brush.IsPalettised());
        // Asserted before the loop, which indexes all 256 entries.
        ASSERT_EQ(brush.palette.size(), 256u);
        for (uint32_t i = 0; i < 256; ++i) {
            ASSERT_EQ(brush.palette[i], (Rgba8{uint8_t(i), uint8_t(i), uint8_t(i), 255})) << i;
        }
        // The weight is 1 - red / 255: strong (dark) in the middle.
        EXPECT_LT(brush.At(brush.width / 2, brush.height / 2).r, 128);
    }
    const Image round = Decode("base/shr/mapeditor/brushes/round.bmp");
    // White is weight 0 and black weight 1. The brush is hard-edged: 29 texels above the centre it
    // still has full weight, and in the corner it has none.
    EXPECT_EQ(round.At(0, 0).r, 255);
    EXPECT_EQ(round.At(32, 32).r, 0);
    EXPECT_EQ(round.At(32, 3).r, 0);
    const Image square = Decode("base/shr/mapeditor/brushes/square.bmp");
    // The pixels of a palettised image are palette indices. By the grey ramp checked above index 0
    // is black, so the square has full weight everywhere.
    EXPECT_TRUE(std::all_of(square.pixels.begin(), square.pixels.end(), [](uint8_t p) { return p == 0; }));
    // The soft brush fades steadily from the centre to the edge.
    const Image soft = Decode("base/shr/mapeditor/brushes/soft.bmp");
    // Walks right from the centre, comparing each texel with its left neighbour. Equal neighbours
    // are allowed, since rounding to whole grey levels can repeat a value.
    for (uint32_t x = 33; x < 63; ++x) EXPECT_LE(soft.At(x - 1, 32).r, soft.At(x, 32).r) << x;
    EXPECT_GT(soft.At(63, 32).r, 240);
    const Image noise = Decode("base/shr/mapeditor/brushes/noise.bmp");
    std::set<uint8_t> values(noise.pixels.begin(), noise.pixels.end());
    // Counts distinct palette indices, so a flat or merely two-toned brush fails.
    EXPECT_GT(values.size(), 64u);
}

TEST(SampleData, DeveloperLanguageArchiveHoldsTheLanguageOptions) {
    // What the start-up reads in developer mode ("Language=tw"): the archive's
    // only file is its text source, and it asks for the loose folders.
    Tw::RegisterArchiveCodecs();
    const fs::path path = DataRoot() / "base/twa/lngtwcfg0.twa";
    std::unique_ptr<Tw::CTwArchiveFileV4> archive = Tw::OpenArchive(Tw::CStr(path.c_str()), 0);
    std::vector<Tw::CStr> names;
    archive->ListAll(names, 1);
    ASSERT_EQ(names.size(), 1u);
    // Inside the archive folders are separated by a backslash, unlike the source path on disk
    // below.
    EXPECT_STREQ(names[0].c_str(), "config\\language.xml");
    const Tw::SFileInfo info = archive->GetFileInfo("config\\language.xml", Tw::kOpenFlagsDefault, nullptr);
    // The entry carries no time stamp from its source file.
    EXPECT_EQ(info.Time, 0u);

    Tw::CMemoryStream text;
    ASSERT_TRUE(archive->ReadWholeFile(text, "config\\language.xml", Tw::kOpenFlagsDefault));
    const std::vector<uint8_t> source =
        ReadWholeFile(fs::path(TW_SOURCE_DIR) / "Data/base/twa/lngtwcfg0.twa/config/language.xml");
    // Compared as whole strings, length included, so packing may not alter line ends or add a
    // terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.GetData()), text.GetSize()),
              std::string(source.begin(), source.end()));

    Tw::CLanguageOptions options;
    // Set to true beforehand so that false afterwards proves the loader wrote both values. Left at
    // false, they would pass even if the file were never applied.
    options.VideoSubtitles = options.UseArialUnicode = true;
    // Loading must start at the first byte, wherever the archive read left the position.
    text.SetPosition(0);
    Tw::LoadObjectFromStream(&options, text, "root");
    EXPECT_FALSE(options.VideoSubtitles);
    EXPECT_FALSE(options.UseArialUnicode);
    EXPECT_TRUE(options.NoTwaFiles);
}

}  // namespace
