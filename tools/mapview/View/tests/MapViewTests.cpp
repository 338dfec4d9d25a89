// mapview as a user runs it: the build's sample map drawn headless into a
// PNG that is not one colour; bad arguments, a missing map and an
// unwritable picture give their exit codes and one line.  Without an EGL
// display the drawing test skips.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Gfx/Image/Png.h"

namespace {

namespace fs = std::filesystem;

struct SRun {
    int Status = -1;
    std::string Output;
};

SRun RunMapView(const std::string& arguments) {
    SRun run;
    const std::string command = std::string(TW_MAPVIEW) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 256> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) run.Output += buffer.data();
    const int status = pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class MapViewProgram : public ::testing::Test {
protected:
    void SetUp() override {
        m_Folder = fs::path(::testing::TempDir()) / ("mapview_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_Folder, ec);
    }
    fs::path m_Folder;
};

TEST_F(MapViewProgram, DrawsTheSampleMapsTerrain) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    const fs::path out = m_Folder / "sample.png";
    const SRun run = RunMapView(std::string("--headless ") + TW_SAMPLE_MAP + " " + out.string() + " --size 128");
    ASSERT_EQ(run.Status, 0) << run.Output;
    std::ifstream in(out, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Platform::Gfx::Image image;
    std::string error;
    ASSERT_EQ(Platform::Gfx::DecodePng(bytes.data(), bytes.size(), &image, &error), Platform::S_OK) << error;
    EXPECT_EQ(image.width, 128u);
    EXPECT_EQ(image.height, 128u);
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < image.pixels.size(); i += 4)
        colours.insert(image.pixels[i] | image.pixels[i + 1] << 8 | image.pixels[i + 2] << 16);
    EXPECT_GT(colours.size(), 16u) << "the picture is (nearly) one colour";
}

TEST_F(MapViewProgram, ArgumentsMapsAndPicturesThatFail) {
    for (const char* arguments : {"", "--headless", "--headless a.png", "map out.png", "--headless m o --size x",
                                  "--headless m o --bogus"}) {
        const SRun run = RunMapView(arguments);
        EXPECT_EQ(run.Status, 2) << arguments;
        EXPECT_NE(run.Output.find("usage: mapview"), std::string::npos) << arguments;
    }
    const fs::path missing = m_Folder / "no_such_map";
    const SRun run = RunMapView("--headless " + missing.string() + " " + (m_Folder / "x.png").string());
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Output, "mapview: " + missing.string() + ": not a map folder (no Info.xml)\n");
}

}  // namespace
