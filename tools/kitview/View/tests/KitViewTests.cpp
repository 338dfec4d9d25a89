// The kit_model golden (a generated building drawn through the kit's default
// pipeline on the GL device, framed by its bounding sphere), and kitview as
// a program: its picture, and exit 1 with one line for a model it cannot
// read.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Platform/Gfx/Image/PixelConvert.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "View/ModelView.h"

namespace {

namespace fs = std::filesystem;
using namespace Platform;
using namespace Platform::Gfx;

std::string KvModel(const char* name) {
    const char* root = std::getenv("TW_DATA_ROOT");
    return (fs::path(root != nullptr ? root : "") / "base/shr/graphics/models" / name).string();
}

bool KvIsBackground(Rgba8 c) {
    const Rgba8 b = ArgbToRgba(KitView::kBackground);
    return std::abs(c.r - b.r) <= 2 && std::abs(c.g - b.g) <= 2 && std::abs(c.b - b.b) <= 2;
}

// Probes that follow from how the picture is made: the background at the
// corners, the model over the projected centre of its bounding sphere, and
// every model pixel inside the sphere's outline (the framing), which the
// model fills well.
void KvExpectFramedModel(const KitView::ModelPicture& p, uint32_t size) {
    const Image& image = p.image;
    ASSERT_EQ(image.width, size);
    for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{size - 1, 0u}, std::pair{0u, size - 1}, std::pair{size - 1, size - 1}}) {
        EXPECT_TRUE(KvIsBackground(image.At(x, y))) << "corner (" << x << ", " << y << ")";
    }
    float cx = 0, cy = 0;
    ASSERT_TRUE(KitView::ProjectToPicture(p.framing, size, p.sphere.center, &cx, &cy));
    EXPECT_NEAR(cx, size / 2.0f, 0.5f);
    EXPECT_NEAR(cy, size / 2.0f, 0.5f);
    // The sphere fills the 40-degree view: its outline is the picture's
    // inscribed circle.
    const float radius = size / 2.0f;
    uint32_t model = 0, outside = 0;
    uint32_t left = size, right = 0, top = size, bottom = 0;
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            if (KvIsBackground(image.At(x, y))) continue;
            ++model;
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            if (std::sqrt(dx * dx + dy * dy) > radius + 1.5f) ++outside;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    EXPECT_EQ(outside, 0u) << "model pixels outside the bounding sphere's outline";
    EXPECT_GT(model, size * size / 8) << "the model should fill its framing";
    EXPECT_LT(model, size * size * 3 / 4);
    // Not pushed to one side: its extent straddles the centre both ways.
    EXPECT_LT(left, cx);
    EXPECT_GT(right, cx);
    EXPECT_LT(top, cy);
    EXPECT_GT(bottom, cy);
    // Textured: many colours, not one flat material colour.
    std::vector<uint32_t> colours;
    for (uint32_t y = 0; y < size; y += 2) {
        for (uint32_t x = 0; x < size; x += 2) {
            const Rgba8 c = image.At(x, y);
            if (KvIsBackground(c)) continue;
            const uint32_t key = (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3);
            if (std::find(colours.begin(), colours.end(), key) == colours.end()) colours.push_back(key);
        }
    }
    EXPECT_GT(colours.size(), 12u);
}

TEST(GoldenKitModel, AGeneratedBuildingThroughTheKitsDefaultPipeline) {
    KitView::ModelPicture picture;
    std::string error;
    ASSERT_TRUE(KitView::DrawModel(KvModel("b_blacksmith.dff"), 256, &picture, &error)) << error;
    KvExpectFramedModel(picture, 256);
    Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "kit_model", picture.image);
}

struct KvRun {
    int status;
    std::string err;
};

KvRun KvKitView(const std::string& arguments) {
    const fs::path err = fs::temp_directory_path() / ("kitview-err-" + std::to_string(getpid()));
    const std::string command = std::string(TW_KITVIEW) + " " + arguments + " 2>" + err.string();
    const int status = std::system(command.c_str());
    std::ifstream in(err);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(err);
    return KvRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

class KitViewProgram : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("kitview-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(KitViewProgram, WritesTheFramedPictureAndExitsZero) {
    const fs::path out = folder / "house.png";
    const KvRun run = KvKitView("--headless '" + KvModel("b_tavern.dff") + "' '" + out.string() + "' --size 128");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    Image written;
    std::string error;
    ASSERT_TRUE(Testing::ReadPngFile(out.string(), &written, &error)) << error;
    // The program's picture is the library's.
    KitView::ModelPicture picture;
    ASSERT_TRUE(KitView::DrawModel(KvModel("b_tavern.dff"), 128, &picture, &error)) << error;
    KvExpectFramedModel(picture, 128);
    EXPECT_TRUE(Testing::CompareWithGolden(written, picture.image).Passed());
}

TEST_F(KitViewProgram, AModelItCannotReadExitsOneWithOneLine) {
    // A corrupt model: a real one cut short; then a file that is no model,
    // and a file that is not there.
    std::ifstream in(KvModel("b_blacksmith.dff"), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 200u);
    std::ofstream(folder / "cut.dff", std::ios::binary).write(bytes.data(), 200);
    std::ofstream(folder / "text.dff") << "not a model at all\n";
    for (const char* name : {"cut.dff", "text.dff", "missing.dff"}) {
        const fs::path out = folder / (std::string(name) + ".png");
        const KvRun run = KvKitView("--headless '" + (folder / name).string() + "' '" + out.string() + "'");
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(run.err.rfind("kitview: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(name), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(fs::exists(out)) << name;
    }
    EXPECT_EQ(KvKitView("").status, 2);
    EXPECT_EQ(KvKitView("'" + KvModel("b_tavern.dff") + "' x.png").status, 2);  // no --headless
    EXPECT_EQ(KvKitView("--headless a.dff b.png --size 3").status, 2);
}

}  // namespace
