// The program's image resources read from their files at run time: the
// cursors with their hot spots, and every broken file refused by name.

#include <gtest/gtest.h>

#include <wx/wx.h>
// wx brings C macros of these names; the window model has constants.
#undef TRUE
#undef FALSE

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Win/Backends/Wx/WxImages.h"
#include "Platform/Win/Resources/Resources.h"

namespace {

namespace fs = std::filesystem;
using namespace Platform::Win;

// Reads the file byte for byte; binary mode keeps the stream from translating line ends. A file
// that cannot be opened gives an empty vector instead of an error, so a caller has to check the
// size before cutting into the result.
std::vector<char> ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Keeps two roots apart: m_Data holds the generated pictures and is only read, while m_Root is a
// fresh temporary directory with the same image folder, where a test may put broken files.
class WxImages : public ::testing::Test {
protected:
    void SetUp() override {
        const char* data = std::getenv("TW_DATA_ROOT");
        ASSERT_NE(data, nullptr);
        m_Data = data;
        char pattern[] = "/tmp/tw-wximages-XXXXXX";
        // mkdtemp writes the name it chose over the X's, so the pattern has to be a writable
        // array, and m_Root is taken from it only after the call.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        fs::create_directories(m_Root / std::string(Resources::kImageFolder));
    }
    void TearDown() override {
        // The image root outlives the fixture, so it is turned away from the temporary directory
        // before that directory is deleted.
        Resources::SetImageRoot(std::string());
        std::error_code ignored;
        fs::remove_all(m_Root, ignored);
    }
    fs::path Generated(const char* file) const { return m_Data / std::string(Resources::kImageFolder) / file; }
    void Write(const char* file, const std::vector<char>& bytes) const {
        std::ofstream out(m_Root / std::string(Resources::kImageFolder) / file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    fs::path m_Data;
    fs::path m_Root;
};

TEST_F(WxImages, CursorsComeFromTheirPicturesWithTheirHotSpots) {
    Resources::SetImageRoot(m_Data.string());
    for (const auto& [id, hot] : std::vector<std::pair<int, wxPoint>>{{226, {0, 0}}, {227, {16, 16}}, {336, {16, 16}}}) {
        const Resources::SImage* image = Resources::FindImage(static_cast<uint32_t>(id), Resources::ImageCursor);
        ASSERT_NE(image, nullptr) << id;
        wxImage picture;
        std::string error;
        ASSERT_TRUE(Wx::LoadResourceImage(*image, &picture, &error)) << error;
        EXPECT_EQ(picture.GetSize(), wxSize(32, 32));
        EXPECT_TRUE(picture.HasAlpha());
        // Drawn at the hot spot, clear in the opposite corner.
        EXPECT_EQ(picture.GetAlpha(hot.x, hot.y), 255) << id;
        // CursorPicture adds what the plain load does not check: the hot spot, stored as the two
        // image options that wxCursor reads when it is built from a wxImage.
        wxImage shape;
        ASSERT_TRUE(Wx::CursorPicture(id, &shape, &error)) << error;
        EXPECT_EQ(shape.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_X), hot.x) << id;
        EXPECT_EQ(shape.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_Y), hot.y) << id;
        EXPECT_TRUE(Wx::ResourceCursor(id).IsOk()) << id;
    }
}

TEST_F(WxImages, BrokenPicturesFailTheLoadAndNameTheFile) {
    Resources::SetImageRoot(m_Root.string());
    // The declaration is found although the image folder under m_Root is still empty; only the
    // load below needs the file.
    const Resources::SImage* image = Resources::FindImage(227, Resources::ImageCursor);
    ASSERT_NE(image, nullptr);
    const std::vector<char> good = ReadAll(Generated("cursor_227.png"));
    // The truncated case takes begin() + 60, which is valid only when the good file is longer.
    // Sixty bytes still hold the PNG signature and header chunk, so that case fails later than the
    // one that is no PNG at all.
    ASSERT_GT(good.size(), 60u);
    const struct {
        const char* name;
        std::vector<char> bytes;  // empty: no file
        const char* why;
    } cases[] = {
        {"missing", {}, "cannot be read"},
        {"not a PNG", {'h', 'e', 'l', 'l', 'o'}, "is not a PNG file"},
        {"truncated", std::vector<char>(good.begin(), good.begin() + 60), ""},
        {"another size", ReadAll(Generated("tree_images.png")), "is 96 x 16, declared 32 x 32"},
    };
    for (const auto& test : cases) {
        std::error_code ignored;
        // The file of the round before must go, or the "missing" case could find one. The first
        // round has nothing to delete, which the error code overload takes without throwing.
        fs::remove(m_Root / std::string(Resources::kImageFolder) / "cursor_227.png", ignored);
        if (!test.bytes.empty()) Write("cursor_227.png", test.bytes);
        wxImage picture;
        std::string error;
        EXPECT_FALSE(Wx::LoadResourceImage(*image, &picture, &error)) << test.name;
        EXPECT_NE(error.find(Resources::ImagePath(*image)), std::string::npos) << test.name << ": " << error;
        EXPECT_NE(error.find(test.why), std::string::npos) << test.name << ": " << error;
        EXPECT_FALSE(picture.IsOk()) << test.name;
        // No cursor of it: the arrow stands in.
        wxImage shape;
        EXPECT_FALSE(Wx::CursorPicture(227, &shape, &error)) << test.name;
        EXPECT_TRUE(Wx::ResourceCursor(227).IsOk()) << test.name;
    }
    // The good bytes under the same name and declaration must load again, so a failed load may not
    // be remembered.
    Write("cursor_227.png", good);
    wxImage picture;
    std::string error;
    EXPECT_TRUE(Wx::LoadResourceImage(*image, &picture, &error)) << error;
}

}  // namespace
