// Texture reads: the find and read callbacks, the default search, the DDS
// reader with quality reduction, masks.

#include <string>
#include <vector>

#include "Platform/Gfx/Image/Png.h"
#include "Platform/Gfx/Testing/ImageFiles.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Image.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "Platform/Kit/Testing/MemoryFileSystem.h"

namespace {

using namespace Platform;
using namespace Platform::Kit;
using Platform::Kit::Testing::MemoryFileSystem;

// An A8R8G8B8 DDS file of `levels` levels from 8 x 8 down; every byte of
// level i is 0x10 * (i + 1).
std::vector<uint8_t> LevelledDds(uint32_t levels, uint32_t size = 8) {
    std::vector<uint8_t> data;
    for (uint32_t i = 0; i < levels; ++i) {
        // Halving stops at 1: from size 8 the levels are 8, 4, 2 and 1 texels wide, and a fifth
        // would be 1 again, not 0.
        const uint32_t s = std::max(size >> i, 1u);
        // Levels lie back to back, largest first, at 4 bytes a texel; four levels from 8 x 8 give
        // 256 + 64 + 16 + 4 = 340 bytes.
        data.insert(data.end(), size_t{s} * s * 4, static_cast<uint8_t>(0x10 * (i + 1)));
    }
    return Gfx::Testing::DdsBytes(Gfx::Testing::DdsMaskSpec(size, size, levels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
                                  data);
}

// Builds a w x h image of a single colour and returns it as the bytes of a PNG file, ready for
// MemoryFileSystem::Set.
std::vector<uint8_t> SolidPng(uint32_t w, uint32_t h, Gfx::Rgba8 colour) {
    Gfx::Image image = Gfx::Image::Rgba(w, h);
    for (uint32_t i = 0; i < w * h; ++i) std::memcpy(&image.pixels[i * 4], &colour, 4);
    std::vector<uint8_t> bytes;
    Gfx::EncodePng(image, &bytes, nullptr);
    return bytes;
}

// Gives each test the device of the base fixture, an in-memory file system and two search folders.
class KitTextures : public Platform::Kit::Testing::KitDeviceTest {
protected:
    void SetUp() override {
        KitDeviceTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // the in-memory files.
        ASSERT_TRUE(files.Install());
        // The order counts: some tests put a file of the same name in both folders to see which
        // one is taken.
        Image::SetPath("first\\;second\\");
    }
    // Texels of level `level` of a texture's raster.
    std::span<const uint8_t> Texels(Texture* t, uint32_t level) {
        // The span does not own the texels and the ComPtr drops its reference on return, so the
        // caller must keep `t` alive while reading them.
        ComPtr<Gfx::ITexture> texture;
        t->GetRaster()->GetD3DTexture()->QueryInterface(Gfx::IID_ITexture,
                                                        reinterpret_cast<void**>(texture.ReleaseAndGetAddressOf()));
        return Device()->Texels(texture.Get(), level);
    }
    MemoryFileSystem files;
};

// Calls in the order they happened. It is a global because the callbacks are plain function
// pointers, whose lambdas cannot capture anything from the test.
std::vector<std::string> g_TextureCalls;

TEST_F(KitTextures, ReadAsksTheFindCallbackThenTheReadCallbackAndKeepsOneTexturePerName) {
    // Only the second folder has the file, so the search must get past the first.
    files.Set("second\\grass.dds", LevelledDds(1));
    Texture* a = Texture::Read("grass", "");
    ASSERT_NE(a, nullptr) << GetLastErrorMessage();
    EXPECT_STREQ(a->GetName(), "grass");
    Texture* b = Texture::Read("GRASS", nullptr);  // names compare without case
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->RefCount(), 2);
    // Forgets the opens so far, so the check below sees only what the read after the last Destroy
    // opens.
    files.ClearOpened();
    Texture::Destroy(b);
    Texture::Destroy(a);
    // Gone from the cache with its last reference: read again.
    Texture* c = Texture::Read("grass", "");
    ASSERT_NE(c, nullptr);
    // Set with a backslash, the path is recorded with a forward slash. The single entry also shows
    // that the try in the first folder is not listed.
    EXPECT_EQ(files.Opened(), std::vector<std::string>{"second/grass.dds"});
    Texture::Destroy(c);

    // The program's callbacks, chained the way the engine chains them.
    g_TextureCalls.clear();
    // Static, so that the captureless lambda below can reach it; the separate assignment takes the
    // callback in place on every run of the test, not just the first.
    static Texture::ReadCallBack previous = nullptr;
    previous = Texture::GetReadCallBack();
    Texture::SetFindCallBack([](const char* name) -> Texture* {
        g_TextureCalls.push_back(std::string("find ") + name);
        // A texture found here ends the read; null sends Texture::Read on to the read callback.
        return Texture::FindCached(name);
    });
    Texture::SetReadCallBack([](const char* name, const char* mask) -> Texture* {
        g_TextureCalls.push_back(std::string("read ") + name);
        return previous(name, mask);
    });
    // The first read misses in the cache and goes through both callbacks; the second is answered
    // by the find callback, so three calls are logged and not four.
    Texture* d = Texture::Read("grass", "");
    Texture* e = Texture::Read("grass", "");
    EXPECT_EQ(d, e);
    EXPECT_EQ(g_TextureCalls, (std::vector<std::string>{"find grass", "read grass", "find grass"}));
    EXPECT_EQ(Texture::Read("nothing", ""), nullptr);
    Error err{};
    EXPECT_EQ(GetLastError(&err)->errorCode, ERR_NOT_FOUND);
    Texture::Destroy(d);
    Texture::Destroy(e);
}

// Calls DefaultRead directly, so neither callback takes part.
TEST_F(KitTextures, DefaultReadSearchesEachFolderForDdsThenRegisteredFormats) {
    ASSERT_TRUE(Image::RegisterImageFormat("png", &Image::PNGRead, &Image::PNGWrite));
    ASSERT_TRUE(Image::RegisterImageFormat("dds", nullptr, nullptr));  // known, not read this way
    // The two rock.dds files differ in their level count, so the single level expected below shows
    // that the first folder won.
    files.Set("first\\rock.png", SolidPng(2, 2, {255, 0, 0, 255}));
    files.Set("first\\rock.dds", LevelledDds(1));
    files.Set("second\\rock.dds", LevelledDds(2));
    // Sand exists only as a PNG in the second folder, so it is reached after the DDS tries and the
    // whole first folder have failed.
    files.Set("second\\sand.png", SolidPng(4, 2, {0, 0, 255, 255}));
    Texture* rock = Texture::DefaultRead("rock", nullptr);
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->GetRaster()->GetNumLevels(), 1);  // first\rock.dds
    Texture* sand = Texture::DefaultRead("sand", nullptr);
    ASSERT_NE(sand, nullptr) << GetLastErrorMessage();
    EXPECT_EQ(sand->GetRaster()->GetWidth(), 4);
    EXPECT_EQ(sand->GetRaster()->GetD3DFormat(), Gfx::FMT_A8R8G8B8);
    EXPECT_EQ(Texels(sand, 0)[0], 0xFF);  // B of (0, 0, 255) in memory order B, G, R, A
    EXPECT_EQ(Texels(sand, 0)[2], 0x00);
    EXPECT_EQ(Texture::DefaultRead("clay", nullptr), nullptr);
    Texture::Destroy(rock);
    Texture::Destroy(sand);

    // A mask image's red channel becomes the alpha.
    files.Set("first\\leaf.png", SolidPng(2, 2, {0, 255, 0, 255}));
    files.Set("first\\leafmask.png", SolidPng(2, 2, {77, 0, 0, 255}));
    Texture* leaf = Texture::DefaultRead("leaf", "leafmask");
    ASSERT_NE(leaf, nullptr);
    EXPECT_STREQ(leaf->GetMaskName(), "leafmask");
    EXPECT_EQ(Texels(leaf, 0)[3], 77);
    Texture::Destroy(leaf);
}

// A reduction of n drops the n largest levels, but at least one level must stay. Width, level
// count and first byte together show which level became the top one.
TEST_F(KitTextures, TheDdsReaderLeavesOutTheTopLevelsOfTheQualityReduction) {
    files.Set("first\\wall.dds", LevelledDds(4));
    files.Set("first\\flat.dds", LevelledDds(1));
    struct Case {
        const char* file;
        int reduction;
        int width;
        int levels;
        uint8_t firstByte;
    };
    // For example, wall at 1 loses its 8 x 8 level: 4 x 4 becomes the top, 3 levels remain, and
    // the first byte is the 0x20 of the old level 1.
    const Case cases[] = {
        {"wall", 0, 8, 4, 0x10}, {"wall", 1, 4, 3, 0x20}, {"wall.dds", 2, 2, 2, 0x30},
        {"wall", 3, 1, 1, 0x40},  // all but the last
        {"flat", 2, 8, 1, 0x10},  // nothing to leave out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.reduction));
        // The reduction is a setting of the driver and not an argument of the read, so it has to
        // be set before the texture is read.
        D3D9::SetTextureQualityReduction(c.reduction);
        Texture* t = Texture::D3D9DDSRead(c.file, nullptr);
        ASSERT_NE(t, nullptr) << GetLastErrorMessage();
        EXPECT_EQ(t->GetRaster()->GetWidth(), c.width);
        EXPECT_EQ(t->GetRaster()->GetNumLevels(), c.levels);
        EXPECT_EQ(Texels(t, 0)[0], c.firstByte);
        // This matters for the case that passes "wall.dds": the extension is accepted in the
        // argument but must not end up in the texture's name.
        EXPECT_EQ(std::string(t->GetName()).find(".dds"), std::string::npos);
        Texture::Destroy(t);
    }
    // Compressed levels are copied as they are.
    std::vector<uint8_t> blocks(8 * 4, 0xAB);  // 8 x 8 DXT1: 4 blocks of 8 bytes
    files.Set("first\\dxt.dds", Gfx::Testing::DdsBytes(Gfx::Testing::DdsFourCCSpec(8, 8, 1, "DXT1"), blocks));
    // The last case of the loop left the reduction at 2.
    D3D9::SetTextureQualityReduction(0);
    Texture* dxt = Texture::D3D9DDSRead("dxt", nullptr);
    ASSERT_NE(dxt, nullptr);
    EXPECT_EQ(dxt->GetRaster()->GetD3DFormat(), Gfx::FMT_DXT1);
    EXPECT_EQ(std::vector<uint8_t>(Texels(dxt, 0).begin(), Texels(dxt, 0).end()), blocks);
    Texture::Destroy(dxt);
    // A broken file is not a texture.
    files.Set("first\\broken.dds", std::string_view("DDS nonsense"));
    EXPECT_EQ(Texture::D3D9DDSRead("broken", nullptr), nullptr);
    Error e{};
    EXPECT_EQ(GetLastError(&e)->errorCode, ERR_BAD_DATA);
}

}  // namespace

namespace {

// Setting the read callback can be made to fail; the callback in place stays.
TEST_F(KitTextures, SettingTheReadCallbackHasAFailPoint) {
    const Texture::ReadCallBack before = Texture::GetReadCallBack();
    // Never called; it only has to be a different pointer from `before` for the comparisons to
    // mean something.
    const Texture::ReadCallBack other = [](const char*, const char*) -> Texture* { return nullptr; };
    // Armed for one failure: the first call below is refused, and the same call then goes through.
    Platform::FailPoints::Arm("kit.texture.setreadcallback", 1);
    EXPECT_FALSE(Texture::SetReadCallBack(other));
    EXPECT_EQ(Texture::GetReadCallBack(), before);
    EXPECT_TRUE(Texture::SetReadCallBack(other));
    EXPECT_EQ(Texture::GetReadCallBack(), other);
}

}  // namespace
