// The map's preview picture: shading, colours, water, the circle, the turn
// by a quarter of a right angle, the edge of the grid, and the composed
// preview in the editor's template.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "MapEditor/Document/tests/MapWorldTestSupport.h"
#include "MapEditor/Files/MapFiles.h"
#include "MapEditor/Files/MapPreviewImage.h"
#include "Platform/Gfx/Image/Png.h"
#include "TwLib/Checksums/Md5.h"
#include "TwLib/Testing/TestSupport.h"

namespace MapWorldTest {
namespace {

namespace fs = std::filesystem;

// Type 1 green, type 2 sand, anything else without a record.
class CFakeMapColours final : public ITerrainMapColours {
public:
    bool GetMapColour(uint32_t type, uint8_t (&rgb)[3]) const override {
        if (type == 1) {
            rgb[0] = 40, rgb[1] = 160, rgb[2] = 40;
        } else if (type == 2) {
            rgb[0] = 200, rgb[1] = 180, rgb[2] = 120;
        } else {
            return false;
        }
        return true;
    }
};

using Pixel = std::vector<int>;

Pixel At(const Platform::Gfx::Image& image, uint32_t x, uint32_t y) {
    const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

std::string Md5Hex(const std::vector<uint8_t>& bytes) {
    Tw::SMd5Context context;
    Tw::Md5Init(context);
    Tw::Md5Update(context, bytes.data(), bytes.size());
    uint8_t digest[16];
    Tw::Md5Final(context, digest);
    std::string hex;
    for (uint8_t b : digest) {
        char two[3];
        snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

class MapPreviewTest : public CMapWorldTest {
protected:
    void SetUp() override {
        CMapWorldTest::SetUp();
        World().NewWorld(65);
    }
    // Lowered squares under the new map's water level become water.
    void Lake(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        EGL::CTerrainHiRes& hiRes = *Landscape().GetTerrainHiRes();
        for (int32_t y = y0; y <= y1; ++y) {
            for (int32_t x = x0; x <= x1; ++x) hiRes.SetHeight(x, y, 0);
        }
        Landscape().RecomputeAllTerrainBlocking();
    }

    CFakeMapColours m_Colours;
    MapPreviewImage m_Preview;
};

TEST_F(MapPreviewTest, TheSyntheticTerrainGivesItsGoldenPicture) {
    EGL::CTerrainHiRes& hiRes = *Landscape().GetTerrainHiRes();
    for (int32_t y = 0; y < hiRes.GetSizeY(); ++y) {
        for (int32_t x = 0; x < hiRes.GetSizeX(); ++x) {
            hiRes.SetHeight(x, y, static_cast<uint16_t>(3000 + ((x * 37 + y * 11) % 23) * 12));
        }
    }
    EGL::CTerrainLowRes& lowRes = *Landscape().GetTerrainLowRes();
    for (int32_t y = 0; y < lowRes.GetSizeY(); ++y) {
        for (int32_t x = 0; x < lowRes.GetSizeX() / 2; ++x) lowRes.SetTerrainType(EGL::CTerrainCursorLowRes(x, y), 2);
    }
    lowRes.SetTerrainType(EGL::CTerrainCursorLowRes(8, 8), 5);
    Lake(40, 40, 47, 45);
    m_Preview.Compute(Landscape(), &m_Colours);
    const Platform::Gfx::Image& picture = m_Preview.GetPicture();
    ASSERT_EQ(picture.width, 256u);
    ASSERT_EQ(picture.height, 256u);

    // Outside the circle nothing; inside opaque, shaded, in many colours.
    for (uint32_t corner : {0u, 255u}) {
        EXPECT_EQ(At(picture, corner, corner), (Pixel{0, 0, 0, 0}));
        EXPECT_EQ(At(picture, corner, 255 - corner), (Pixel{0, 0, 0, 0}));
    }
    EXPECT_EQ(At(picture, 128, 128)[3], 255);
    std::set<Pixel> colours;
    for (uint32_t y = 0; y < 256; ++y) {
        for (uint32_t x = 0; x < 256; ++x) colours.insert(At(picture, x, y));
    }
    // Both types, water, grey for the type without a record, and slopes
    // shaded darker.
    EXPECT_GT(colours.size(), 10u);
    EXPECT_EQ(colours.count(Pixel{0, 127, 204, 255}), 1u);
    EXPECT_EQ(colours.count(Pixel{127, 127, 127, 255}), 1u);
    EXPECT_EQ(colours.count(Pixel{18, 73, 18, 255}), 1u);
    EXPECT_EQ(Md5Hex(picture.pixels), "b9df7c36da68982925835b568be6ce62") << "the picture changed";
}

TEST_F(MapPreviewTest, ThePictureIsTurnedByAQuarterOfARightAngle) {
    // Water along the middle of the north edge (the top rows of the grid).
    Lake(28, 2, 36, 6);
    m_Preview.Compute(Landscape(), &m_Colours);
    const Platform::Gfx::Image& picture = m_Preview.GetPicture();
    const Pixel water{0, 127, 204, 255};
    const Pixel land{40, 160, 40, 255};
    // Turned, the north edge's middle lies towards the lower right.
    EXPECT_EQ(At(picture, 209, 209), water);
    EXPECT_EQ(At(picture, 128, 14), land);
    EXPECT_EQ(At(picture, 46, 46), land);
    // The flat land around is the type's colour, unshaded.
    EXPECT_EQ(At(picture, 128, 128), land);
    // A square without a colour record is grey.
    m_Preview.Compute(Landscape(), nullptr);
    EXPECT_EQ(At(m_Preview.GetPicture(), 128, 128), (Pixel{127, 127, 127, 255}));
}

TEST_F(MapPreviewTest, TheEdgeOfTheMapIsColouredFromTheLastSquareInside) {
    // The last column of the low-res grid is sand; the picture's right edge
    // reads it (one square to the right of the last one would lie outside).
    EGL::CTerrainLowRes& lowRes = *Landscape().GetTerrainLowRes();
    const int32_t last = lowRes.GetSizeX() - 1;
    for (int32_t y = 0; y < lowRes.GetSizeY(); ++y) lowRes.SetTerrainType(EGL::CTerrainCursorLowRes(last, y), 2);
    m_Preview.Compute(Landscape(), &m_Colours);
    // Pixel (row 128, column 255) is plotted at (217, 37).
    EXPECT_EQ(At(m_Preview.GetPicture(), 217, 37), (Pixel{200, 180, 120, 255}));
}

TEST_F(MapPreviewTest, TheComposedPreviewPastesThePictureIntoTheTemplate) {
    m_Preview.Compute(Landscape(), &m_Colours);
    // The template, made here with libpng.
    Platform::Gfx::Image tmpl = Platform::Gfx::Image::Rgba(200, 180);
    for (size_t i = 0; i < tmpl.pixels.size(); i += 4) {
        tmpl.pixels[i] = 10, tmpl.pixels[i + 1] = 20, tmpl.pixels[i + 2] = 30, tmpl.pixels[i + 3] = 255;
    }
    std::vector<uint8_t> png;
    ASSERT_EQ(Platform::Gfx::EncodePng(tmpl, &png, nullptr), Platform::S_OK);
    const std::string path = Folder("preview") + "/DefaultMap.png";
    {
        FILE* file = fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fwrite(png.data(), 1, png.size(), file);
        fclose(file);
    }
    ASSERT_TRUE(m_Preview.ComposeFromFile(path.c_str()));
    const Platform::Gfx::Image& composed = m_Preview.GetComposed();
    ASSERT_EQ(composed.width, 200u);
    ASSERT_EQ(composed.height, 180u);
    const Pixel background{10, 20, 30, 255};
    // Beside the pasted square, and where the picture is empty (outside
    // its circle), the template shows.
    EXPECT_EQ(At(composed, 31, 25), background);
    EXPECT_EQ(At(composed, 32, 24), background);
    EXPECT_EQ(At(composed, 32, 25), background);
    EXPECT_EQ(At(composed, 161, 154), background);
    EXPECT_EQ(At(composed, 162, 90), background);
    // The picture's centre lands at (32 + 65, 25 + 65).
    EXPECT_EQ(At(composed, 97, 90), At(m_Preview.GetPicture(), 128, 128));

    // Written as the map's preview.
    const std::string folder = Folder("preview/map");
    EGL::CMapInfo info;
    World().WriteMap(folder.c_str(), info, "", "", "", &composed, false);
    Platform::Gfx::Image read;
    const std::string bytes = Tw::Testing::ReadFileBytes(folder + "/MapPreview.png");
    ASSERT_EQ(Platform::Gfx::DecodePng(bytes.data(), bytes.size(), &read, nullptr), Platform::S_OK);
    EXPECT_TRUE(read.pixels == composed.pixels);

    // Without a readable template there is no composed preview.
    std::ofstream(path) << "no png";
    EXPECT_FALSE(m_Preview.ComposeFromFile(path.c_str()));
    EXPECT_EQ(m_Preview.GetComposed().width, 0u);
    EXPECT_FALSE(m_Preview.ComposeFromFile((path + ".missing").c_str()));
}

}  // namespace
}  // namespace MapWorldTest
