// The kit_model golden (a generated building drawn through the kit's default
// pipeline on the GL device, framed by its bounding sphere), and kitview as
// a program: its picture, and exit 1 with one line for a model it cannot
// read.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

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

// Probes of the blacksmith's own shape that a mirrored or upside-down
// picture fails: the picture's model extends exactly as far as the
// projections of the building's outermost points (its ground decal's
// corners, its roof's eaves and ridge, its chimney's top), and the one
// chimney (north-east of the centre) stands where its top projects.  An
// empty answer when every probe holds, else the first that fails.
std::string KvBlacksmithProbeFailure(const KitView::ModelPicture& p, const Image& image) {
    const uint32_t size = image.width;
    const auto project = [&](float x, float y, float z, float* px, float* py) {
        return KitView::ProjectToPicture(p.framing, size, Platform::Kit::Vec3{x, y, z}, px, py);
    };
    // The outermost points of the generated building (tools/assetgen).
    std::vector<Platform::Kit::Vec3> outline;
    for (const float x : {-320.0f, 320.0f}) {
        for (const float y : {-320.0f, 320.0f}) outline.push_back({x, y, 2.0f});  // ground decal
    }
    for (const float x : {-230.0f, 230.0f}) {
        for (const float y : {-180.0f, 180.0f}) outline.push_back({x, y, 250.0f});  // eaves
        outline.push_back({x, 0.0f, 400.0f});                                      // ridge
    }
    for (const float x : {118.0f, 162.0f}) {
        for (const float y : {38.0f, 82.0f}) outline.push_back({x, y, 460.0f});  // chimney top
    }
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const auto& point : outline) {
        float x = 0, y = 0;
        if (!project(point.x, point.y, point.z, &x, &y)) return "a point of the outline lies behind the camera";
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    float seenLeft = 1e9f, seenRight = -1e9f, seenTop = 1e9f, seenBottom = -1e9f;
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            if (KvIsBackground(image.At(x, y))) continue;
            seenLeft = std::min(seenLeft, static_cast<float>(x));
            seenRight = std::max(seenRight, static_cast<float>(x + 1));
            seenTop = std::min(seenTop, static_cast<float>(y));
            seenBottom = std::max(seenBottom, static_cast<float>(y + 1));
        }
    }
    const struct {
        const char* Side;
        float Expected;
        float Seen;
    } sides[] = {{"left", left, seenLeft}, {"right", right, seenRight}, {"top", top, seenTop}, {"bottom", bottom, seenBottom}};
    for (const auto& side : sides) {
        if (std::abs(side.Expected - side.Seen) > 2.0f) {
            return std::string("the model's ") + side.Side + " edge lies at " + std::to_string(side.Seen) +
                   ", its outline projects to " + std::to_string(side.Expected);
        }
    }
    // A point inside the chimney, below its top: its box covers the point's
    // projection.
    float cx = 0, cy = 0;
    project(140.0f, 60.0f, 430.0f, &cx, &cy);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (KvIsBackground(image.At(static_cast<uint32_t>(cx) + dx, static_cast<uint32_t>(cy) + dy))) {
                return "no chimney where its top projects (" + std::to_string(cx) + ", " + std::to_string(cy) + ")";
            }
        }
    }
    return "";
}

Image KvTurned(const Image& image, bool mirrored, bool upsideDown) {
    Image turned = Image::Rgba(image.width, image.height);
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            const Rgba8 c = image.At(mirrored ? image.width - 1 - x : x, upsideDown ? image.height - 1 - y : y);
            uint8_t* out = &turned.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            out[3] = c.a;
        }
    }
    return turned;
}

TEST(GoldenKitModel, AGeneratedBuildingThroughTheKitsDefaultPipeline) {
    KitView::ModelPicture picture;
    std::string error;
    ASSERT_TRUE(KitView::DrawModel(KvModel("b_blacksmith.dff"), 256, &picture, &error)) << error;
    KvExpectFramedModel(picture, 256);
    EXPECT_EQ(KvBlacksmithProbeFailure(picture, picture.image), "");
    // The probes see a mirrored or upside-down picture.
    for (const auto& [mirrored, upsideDown] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
        EXPECT_NE(KvBlacksmithProbeFailure(picture, KvTurned(picture.image, mirrored, upsideDown)), "")
            << "mirrored " << mirrored << ", upside down " << upsideDown;
    }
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

TEST_F(KitViewProgram, EffectsDrawTheModelAsTheDisplayDoes) {
    const fs::path out = folder / "effects.png";
    const KvRun run =
        KvKitView("--headless --effects '" + KvModel("b_tavern.dff") + "' '" + out.string() + "' --size 128");
    ASSERT_EQ(run.status, 0) << run.err;
    Image written;
    std::string error;
    ASSERT_TRUE(Testing::ReadPngFile(out.string(), &written, &error)) << error;
    KitView::ModelPicture effects, plain;
    ASSERT_TRUE(KitView::DrawModel(KvModel("b_tavern.dff"), 128, &effects, &error, true)) << error;
    KvExpectFramedModel(effects, 128);
    EXPECT_TRUE(Testing::CompareWithGolden(written, effects.image).Passed());
    // Lit by the effects, not the kit's fixed-function colours.
    ASSERT_TRUE(KitView::DrawModel(KvModel("b_tavern.dff"), 128, &plain, &error)) << error;
    EXPECT_FALSE(Testing::CompareWithGolden(plain.image, effects.image).Passed());

    // A model outside a data folder has no effects to draw with.
    fs::copy_file(KvModel("b_tavern.dff"), folder / "loose.dff");
    const KvRun loose = KvKitView("--headless --effects '" + (folder / "loose.dff").string() + "' '" +
                                  (folder / "loose.png").string() + "'");
    EXPECT_EQ(loose.status, 1);
    EXPECT_NE(loose.err.find("effect folder"), std::string::npos) << loose.err;
    EXPECT_FALSE(fs::exists(folder / "loose.png"));
    EXPECT_EQ(KvKitView("--effects '" + KvModel("b_tavern.dff") + "'").status, 2);  // windows draw without
}

}  // namespace
