// mapview as a user runs it: the build's sample map drawn headless into a
// PNG that is not one colour; bad arguments, a missing map and an
// unwritable picture give their exit codes and one line.  Without an EGL
// display the drawing test skips.  In the process: the strategy camera's
// framing follows its zoom curve, and a marker east of the look-at shows
// where the camera manager projects it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Camera/Core/CameraCallbacks.h"
#include "Camera/Manager/CameraManager.h"
#include "MapEditor/Files/MapFileLocation.h"
#include "MapEditor/Files/MapFileSink.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Gfx/Image/Png.h"
#include "Platform/Kit/D3D9/RenderState.h"
#include "Platform/Kit/Im3D/Im3D.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/Streams/MemoryStream.h"
#include "View/MapView.h"
#include "View/tests/PictureProbes.h"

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

    // A folder named with a trailing separator is the same map.
    const SRun slash = RunMapView(std::string("--headless ") + TW_SAMPLE_MAP + "/ " + out.string() + " --size 32");
    EXPECT_EQ(slash.Status, 0) << slash.Output;
}

TEST_F(MapViewProgram, TakesTheStrategyCamerasLookAtZoomAndRotation) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    const auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const fs::path plain = m_Folder / "plain.png", turned = m_Folder / "turned.png";
    const std::string map = std::string("--headless ") + TW_SAMPLE_MAP + " ";
    SRun run = RunMapView(map + plain.string() + " --size 64");
    ASSERT_EQ(run.Status, 0) << run.Output;
    run = RunMapView(map + turned.string() + " --size 64 --look-at 1500,1200 --zoom 0.4 --rotation 30");
    ASSERT_EQ(run.Status, 0) << run.Output;
    EXPECT_FALSE(read(turned).empty());
    EXPECT_NE(read(plain), read(turned));
}

// Markers drawn over the frame in one flat colour, through the display's
// own camera; pixels of that colour are counted in the picture.
constexpr uint32_t kMarker = 0xFFFF00FF;

bool IsMarker(const MapView::SPicture& picture, size_t pixel) {
    const uint8_t* p = &picture.Rgba[pixel * 4];
    return p[0] > 200 && p[1] < 60 && p[2] > 200;
}

// A flat square of half side `half` on the ground around (x, y).
void DrawSquare(float x, float y, float half) {
    namespace Kit = Platform::Kit;
    const float z = ECam::GetCameraCallbacks()->GetTerrainHeight(x, y) + 5.0f;
    Kit::RenderStateSet(Kit::RS::ZTestEnable, 0);
    Kit::RenderStateSet(Kit::RS::ZWriteEnable, 0);
    Kit::RenderStateSet(Kit::RS::TextureRaster, 0);
    Kit::RenderStateSet(Kit::RS::FogEnable, 0);
    Kit::RenderStateSet(Kit::RS::VertexAlphaEnable, 0);
    Kit::RenderStateSet(Kit::RS::CullMode, Kit::CULLMODE_NONE);
    Kit::Im3DVertex corners[4] = {{{x - half, y - half, z}, {0, 0, 1}, kMarker, 0, 0},
                                  {{x + half, y - half, z}, {0, 0, 1}, kMarker, 0, 0},
                                  {{x + half, y + half, z}, {0, 0, 1}, kMarker, 0, 0},
                                  {{x - half, y + half, z}, {0, 0, 1}, kMarker, 0, 0}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_NE(Kit::Im3D::Transform(corners, 4, nullptr, Kit::IM3D_NOLIGHT | Kit::IM3D_ALLOPAQUE), nullptr);
    EXPECT_TRUE(Kit::Im3D::RenderIndexedPrimitive(Kit::PRIM_TRILIST, indices, 6));
    Kit::Im3D::End();
}

class MapViewPicture : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Profile profile;
        if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
            GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    }
    // The sample map from the strategy camera with a marker `east` units
    // east and `north` units north of the look-at; answers the marker's
    // pixels and where the camera manager projects the marker's centre.
    size_t Render(const MapView::SStrategyView& view, float east, float half, float& sx, float& sy,
                  float& cx, float& cy, float north = 0.0f) {
        const uint32_t size = 128;
        MapView::SPicture picture;
        MapView::SError error;
        bool projected = false;
        const auto overlay = [&](Platform::Kit::Camera&) {
            float lx = 0, ly = 0, lz = 0;
            EXPECT_TRUE(ECam::GetCameraManager()->GetListenerTarget(lx, ly, lz));
            DrawSquare(lx + east, ly + north, half);
            projected = ECam::GetCameraManager()->WorldToScreen(
                lx + east, ly + north, ECam::GetCameraCallbacks()->GetTerrainHeight(lx + east, ly + north) + 5.0f, sx,
                sy);
        };
        EXPECT_TRUE(MapView::RenderMap(TW_SAMPLE_MAP, size, view, picture, error, overlay))
            << error.File << ": " << error.Reason;
        EXPECT_TRUE(projected);
        EXPECT_EQ(picture.Width, size);
        size_t count = 0;
        double sumX = 0, sumY = 0;
        for (size_t i = 0; i < static_cast<size_t>(picture.Width) * picture.Height; ++i) {
            if (!IsMarker(picture, i)) continue;
            ++count;
            sumX += static_cast<double>(i % picture.Width) + 0.5;
            sumY += static_cast<double>(i / picture.Width) + 0.5;
        }
        cx = count > 0 ? static_cast<float>(sumX / static_cast<double>(count)) : -1.0f;
        cy = count > 0 ? static_cast<float>(sumY / static_cast<double>(count)) : -1.0f;
        return count;
    }
};

TEST_F(MapViewPicture, TheFramingFollowsTheZoomCurve) {
    float sx = 0, sy = 0, cx = 0, cy = 0;
    MapView::SStrategyView view;
    view.Zoom = 0.4f;
    const size_t near = Render(view, 0, 400, sx, sy, cx, cy);
    view.Zoom = 1.0f;
    const size_t far = Render(view, 0, 400, sx, sy, cx, cy);
    EXPECT_GT(far, 0u);
    EXPECT_LT(far, near);
}

// From the closest zoom to the largest (and a zoom beyond it) the view
// looks down on the map with north up: a marker north of the look-at shows
// above the picture's centre, never below it (a view tipped past the
// vertical would turn the map upside down).
TEST_F(MapViewPicture, EveryZoomLooksDownOnTheMapWithNorthUp) {
    for (const float zoom : {0.0f, 0.25f, 0.5f, 1.0f}) {
        float sx = 0, sy = 0, cx = 0, cy = 0;
        MapView::SStrategyView view;
        view.Zoom = zoom;
        view.Rotation = 0;
        ASSERT_GT(Render(view, 0, 120, sx, sy, cx, cy, 700), 4u) << zoom;
        EXPECT_LT(cy, 64.0f - 2.0f) << zoom;
        EXPECT_NEAR(cx, 64.0f, 3.0f) << zoom;
    }
}

TEST_F(MapViewPicture, AMarkerEastOfTheLookAtShowsRightOfTheCentreWhereTheCameraProjectsIt) {
    float sx = 0, sy = 0, cx = 0, cy = 0;
    MapView::SStrategyView view;
    view.Rotation = 0;
    // Over the west town's level ground, where the flat marker is seen as
    // flat.
    view.LookAtX = 5600.0f;
    view.LookAtY = 10400.0f;
    ASSERT_GT(Render(view, 2000, 250, sx, sy, cx, cy), 4u);
    EXPECT_GT(cx, 64.0f + 10.0f);
    EXPECT_NEAR(cx, sx, 2.0f);
    EXPECT_NEAR(cy, sy, 2.0f);
}

// The sample map's entities drawn with their models, as in the editor: the
// iron mine in the row of static entities in the south-west shows grey
// where the camera projects it, the ground beside it green.  The picture
// stays in the build's test-output folder ("mapview_sample/sample.png"),
// with pictures of the whole map from the strategy camera looking north
// and looking south and a close view of the east's town and wall.
TEST_F(MapViewPicture, TheSampleMapsEntitiesShowTheirModels) {
    MapView::SStrategyView view;
    view.LookAtX = 6800.0f;
    view.LookAtY = 5100.0f;
    view.Zoom = 0.3f;
    struct SSpot {
        float X, Y;
        float Sx = 0, Sy = 0;
    };
    SSpot rock{6800, 5100}, ground{7300, 5700};
    const auto overlay = [&](Platform::Kit::Camera&) {
        for (SSpot* spot : {&rock, &ground}) {
            const float z = ECam::GetCameraCallbacks()->GetTerrainHeight(spot->X, spot->Y) + 40.0f;
            EXPECT_TRUE(ECam::GetCameraManager()->WorldToScreen(spot->X, spot->Y, z, spot->Sx, spot->Sy));
        }
    };
    MapView::SPicture picture;
    MapView::SError error;
    ASSERT_TRUE(MapView::RenderMap(TW_SAMPLE_MAP, 256, view, picture, error, overlay))
        << error.File << ": " << error.Reason;
    const fs::path kept = fs::path(TW_BINARY_DIR) / "test-output" / "mapview_sample";
    fs::create_directories(kept);
    std::string reason;
    EXPECT_TRUE(MapView::WritePicture(picture, (kept / "sample.png").string(), reason)) << reason;
    // Pixels near a spot that are not the green of the ground.
    const auto notGreen = [&](const SSpot& spot) {
        int count = 0;
        for (int dy = -4; dy <= 4; ++dy) {
            for (int dx = -4; dx <= 4; ++dx) {
                const int x = static_cast<int>(spot.Sx) + dx, y = static_cast<int>(spot.Sy) + dy;
                if (x < 0 || y < 0 || x >= 256 || y >= 256) continue;
                const uint8_t* p = &picture.Rgba[(static_cast<size_t>(y) * 256 + x) * 4];
                count += p[1] < p[0] + 15 && p[1] < p[2] + 15 ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_GT(notGreen(rock), 10) << rock.Sx << "," << rock.Sy;
    EXPECT_EQ(notGreen(ground), 0) << ground.Sx << "," << ground.Sy;

    struct SView {
        const char* Name;
        float X, Y, Zoom, Rotation;
    };
    std::vector<std::vector<uint8_t>> shown;
    for (const SView& v : {SView{"strategy_north", 12800.0f, 12800.0f, 1.0f, 0.0f},
                           SView{"strategy_south", 12800.0f, 12800.0f, 1.0f, 180.0f},
                           SView{"close_east_town", 20600.0f, 10400.0f, 0.15f, 20.0f}}) {
        MapView::SStrategyView side;
        side.LookAtX = v.X;
        side.LookAtY = v.Y;
        side.Zoom = v.Zoom;
        side.Rotation = v.Rotation;
        MapView::SPicture drawn;
        ASSERT_TRUE(MapView::RenderMap(TW_SAMPLE_MAP, 512, side, drawn, error)) << error.File << ": " << error.Reason;
        EXPECT_TRUE(MapView::WritePicture(drawn, (kept / (std::string(v.Name) + ".png")).string(), reason)) << reason;
        shown.push_back(drawn.Rgba);
    }
    EXPECT_NE(shown[0], shown[1]) << "the map looks the same from the south and the north";
}

// The sample map's files packed into a map archive, as the editor saves
// one, draw as the folder does; an archive that is no archive fails.
TEST_F(MapViewProgram, DrawsAMapArchive) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    Tw::RegisterArchiveCodecs();
    const fs::path archive = m_Folder / "Packed Sample.kmmap";
    {
        CMapArchiveSink sink(Tw::CStr(archive.string().c_str()), GetArchiveMapFolder(archive.string().c_str()));
        for (const fs::directory_entry& file : fs::directory_iterator(TW_SAMPLE_MAP)) {
            std::ifstream in(file.path(), std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            Tw::CMemoryStream stream;
            stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
            sink.Store(file.path().filename().string().c_str(), stream);
        }
        sink.Commit();
    }
    const fs::path out = m_Folder / "archive.png";
    SRun run = RunMapView("--headless '" + archive.string() + "' " + out.string() + " --size 64");
    ASSERT_EQ(run.Status, 0) << run.Output;
    std::ifstream in(out, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Platform::Gfx::Image image;
    std::string error;
    ASSERT_EQ(Platform::Gfx::DecodePng(bytes.data(), bytes.size(), &image, &error), Platform::S_OK) << error;
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < image.pixels.size(); i += 4)
        colours.insert(image.pixels[i] | image.pixels[i + 1] << 8 | image.pixels[i + 2] << 16);
    EXPECT_GT(colours.size(), 16u) << "the picture is (nearly) one colour";

    const fs::path bad = m_Folder / "bad.kmxmap";
    std::ofstream(bad, std::ios::binary) << "not an archive at all";
    run = RunMapView("--headless " + bad.string() + " " + out.string());
    EXPECT_EQ(run.Status, 1);
    // The archive reader's own reason, on one line.
    EXPECT_EQ(run.Output.rfind("mapview: " + bad.string() + ": ", 0), 0u) << run.Output;
    EXPECT_EQ(std::count(run.Output.begin(), run.Output.end(), '\n'), 1) << run.Output;
    run = RunMapView("--headless " + (m_Folder / "none.kmmap").string() + " " + out.string());
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Output, "mapview: " + (m_Folder / "none.kmmap").string() + ": no such map archive\n");
}

TEST_F(MapViewProgram, ArgumentsMapsAndPicturesThatFail) {
    for (const char* arguments :
         {"", "--headless", "--headless a.png", "map out.png", "--headless m o --size x", "--headless m o --bogus",
          "--headless m o --zoom x", "--headless m o --zoom", "--headless m o --zoom inf", "--headless m o --look-at 5",
          "--headless m o --look-at 5,", "--headless m o --look-at 5,6,7", "--headless m o --rotation nan"}) {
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

#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Display/DisplayNeighbours.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Services/Landscape/TerrainCache.h"
#include "Platform/Kit/Core/Engine.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Engine/Engine.h"
#include "View/MapView.h"

namespace {

// The sample map (257 x 257 nodes, 8 x 8 regions) through the display
// frame: the first frame bakes every visible region and later frames bake nothing,
// whether the camera moves or the sun turns (the first frame sets the
// environment's sun after its prepass: the second sees it turned).
TEST(MapViewSession, FramesBakeOnceWhateverTheCameraAndTheSunDo) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.Open(TW_SAMPLE_MAP, 128, error)) << error.File << ": " << error.Reason;
    session.PlaceCamera(session.CentreX(), session.CentreY(), session.CentreHeight() + 9000.0f, 0.0f);
    MapView::SPicture first;
    ASSERT_TRUE(session.Frame(first, error)) << error.Reason;
    // The terrain cache is the display's (item 15 of its base globals).
    const ED::CTerrainCache* cache = ED::GetTerrainCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache, ED::GetGlobalsBase()->TerrainCache.get());
    // The camera 9000 above the middle sees 4 x 4 of the regions.
    EXPECT_EQ(cache->GetBakeCount(), 16u);
    auto pixel = [](const MapView::SPicture& p, uint32_t x, uint32_t y) {
        const size_t at = (size_t(y) * p.Width + x) * 4;
        return std::array<int, 3>{p.Rgba[at], p.Rgba[at + 1], p.Rgba[at + 2]};
    };
    // (28, 72) is the grass west of the river.
    EXPECT_NE(pixel(first, 28, 72), pixel(first, 1, 1));
    EXPECT_GT(pixel(first, 28, 72)[1], pixel(first, 28, 72)[2]) << "the sample terrain is green";
    MapView::SPicture next;
    ASSERT_TRUE(session.Frame(next, error)) << error.Reason;
    const uint64_t bakes = cache->GetBakeCount();
    EXPECT_EQ(bakes, 16u);

    // Up by 500: the regions keep their order and levels, and their entries.
    session.PlaceCamera(session.CentreX(), session.CentreY(), session.CentreHeight() + 9500.0f, 0.0f);
    MapView::SPicture moved;
    ASSERT_TRUE(session.Frame(moved, error)) << error.Reason;
    EXPECT_EQ(cache->GetBakeCount(), bakes);
    EXPECT_GT(pixel(moved, 28, 72)[1], pixel(moved, 28, 72)[2]);
    const size_t visible = ED::GetGlobalsBase()->MainVisibleCells->GetList().size();
    EXPECT_GE(visible, 1u);
    // The visible entities (the trees, rocks and flowers in view) listen to
    // the terrain's changes, and so do the pit in view, which builds its
    // ground seam again, and the clutter, which takes the new heights.
    ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
    ASSERT_NE(logic, nullptr);
    ASSERT_NE(logic->VisibleEntities, nullptr);
    ASSERT_NE(logic->LandscapeRegions, nullptr);
    ASSERT_NE(logic->LandscapeRegions->GetTerrainChangedSignal(), nullptr);
    EXPECT_EQ(logic->LandscapeRegions->GetTerrainChangedSignal()->GetSlotCount(), 3u);
}

}  // namespace

#include "EDisplay/Services/Landscape/LandscapeFogOfWar.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "Platform/Gfx/Testing/GoldenTest.h"

namespace {

// A viewing player who sees the west half of a map of `side` x `side`
// squares, has seen the north-east quarter and never the south-east one.
class CHalfExploration final : public ED::IExplorationHandler {
public:
    explicit CHalfExploration(int side) : m_Side(side), m_Visible(side * side / 8), m_Seen(side * side / 8) {
        const int row = side / 8;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                if (x < side / 2) m_Visible[y * row + x / 8] |= uint8_t(1u << (x % 8));
                if (x < side / 2 || y < side / 2) m_Seen[y * row + x / 8] |= uint8_t(1u << (x % 8));
            }
        }
    }
    const uint8_t* GetVisibleNow() const override { return m_Visible.data(); }
    const uint8_t* GetSeen() const override { return m_Seen.data(); }
    int32_t GetPlaneWidth() const override { return m_Side; }
    int32_t GetPlaneHeight() const override { return m_Side; }
    float GetTerritoryKnowledge(uint32_t) const override { return 0.0f; }
    const void* GetFogData() const override { return this; }

private:
    int m_Side;
    std::vector<uint8_t> m_Visible, m_Seen;
};

float Luminance(const MapView::SPicture& p, uint32_t x, uint32_t y) {
    float sum = 0.0f;
    for (uint32_t dy = 0; dy < 5; ++dy) {
        for (uint32_t dx = 0; dx < 5; ++dx) {
            const size_t at = (size_t(y + dy - 2) * p.Width + x + dx - 2) * 4;
            sum += 0.3f * p.Rgba[at] + 0.59f * p.Rgba[at + 1] + 0.11f * p.Rgba[at + 2];
        }
    }
    return sum / 25.0f;
}

// The display_terrain golden: the middle of the sample map (the river
// valley) from straight above through the display frame, half of the map
// visible, a quarter explored, a quarter never seen.  Probes: the fog darkens the explored quarter and darkens the
// unexplored one more, and leaves the visible half as it was.
TEST(MapViewSession, TheFogOfWarDarkensWhatThePlayerDoesNotSee) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.Open(TW_SAMPLE_MAP, 256, error)) << error.File << ": " << error.Reason;
    session.PlaceCamera(session.CentreX(), session.CentreY(), session.CentreHeight() + 7000.0f, 0.0f);
    MapView::SPicture clear, fogged;
    // The first frame's terrain is lit before the sun is set.
    ASSERT_TRUE(session.Frame(clear, error)) << error.Reason;
    ASSERT_TRUE(session.Frame(clear, error)) << error.Reason;
    const CHalfExploration exploration(session.GetLogic()->GetMapLandscape()->Get().GetSizeX() - 1);
    session.SetFogOfWar(&exploration, nullptr);
    ASSERT_TRUE(session.Frame(fogged, error)) << error.Reason;

    // One probe in the middle of each quarter of the map, as fogged over
    // clear: whichever way the view is turned, two quarters keep their
    // light, one loses some and one loses more.
    std::vector<float> ratios;
    for (uint32_t y : {88u, 168u})
        for (uint32_t x : {88u, 168u}) ratios.push_back(Luminance(fogged, x, y) / std::max(Luminance(clear, x, y), 1.0f));
    std::sort(ratios.begin(), ratios.end());
    EXPECT_GT(ratios[2], 0.9f);
    EXPECT_GT(ratios[3], 0.9f);
    EXPECT_LT(ratios[1], 0.8f) << "explored";
    EXPECT_LT(ratios[0], ratios[1] - 0.1f) << "unexplored is darker than explored";

    // Not one pixel of the ground of the half the player does not see now
    // keeps its light (the fog pass meets the terrain at the same depths);
    // the blurred edge between the halves and the map's rim are left out.
    // The ground is drawn without its entities for this (the visible-entity
    // manager keeps what it shows until the next turn), and without the
    // territories' border pins and the trees, which stand on it.
    ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
    ASSERT_TRUE(base != nullptr && base->RenderSettings != nullptr);
    base->RenderSettings->SetFlag(ED::RenderFlagObjects, true);
    base->RenderSettings->SetFlag(ED::RenderFlagBorderPins, true);
    base->RenderSettings->SetFlag(ED::RenderFlagSpeedTrees, true);
    MapView::SPicture groundClear, groundFogged;
    session.SetFogOfWar(nullptr, nullptr);
    ASSERT_TRUE(session.Frame(groundClear, error)) << error.Reason;
    session.SetFogOfWar(&exploration, nullptr);
    ASSERT_TRUE(session.Frame(groundFogged, error)) << error.Reason;
    base->RenderSettings->SetFlag(ED::RenderFlagObjects, false);
    base->RenderSettings->SetFlag(ED::RenderFlagBorderPins, false);
    base->RenderSettings->SetFlag(ED::RenderFlagSpeedTrees, false);
    const auto ratio = [&](uint32_t x, uint32_t y) {
        const size_t at = (size_t(y) * groundFogged.Width + x) * 4;
        const auto lum = [&](const MapView::SPicture& p) {
            return 0.3f * p.Rgba[at] + 0.59f * p.Rgba[at + 1] + 0.11f * p.Rgba[at + 2];
        };
        return lum(groundFogged) / std::max(lum(groundClear), 1.0f);
    };
    const bool rightUnseen = ratio(168, 88) + ratio(168, 168) < ratio(88, 88) + ratio(88, 168);
    // The pit's hole in the terrain shows the clear colour (of the corner,
    // beyond the map) without its model: no ground there.
    const auto hole = [&](uint32_t x, uint32_t y) {
        const size_t at = (size_t(y) * groundClear.Width + x) * 4;
        return std::equal(&groundClear.Rgba[at], &groundClear.Rgba[at + 3], &groundClear.Rgba[0]);
    };
    size_t unfogged = 0, probed = 0;
    for (uint32_t y = 28; y < 228; ++y) {
        for (uint32_t x = 28; x < 228; ++x) {
            if ((x >= 140) != rightUnseen || (x > 116 && x < 140) || hole(x, y)) continue;
            ++probed;
            if (ratio(x, y) > 0.9f) ++unfogged;
        }
    }
    EXPECT_GT(probed, 15000u);
    EXPECT_EQ(unfogged, 0u) << "pixels of the unseen half keep their light";

    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_terrain", MapViewTest::PictureImage(fogged));
}

}  // namespace

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EDisplay/Config/DisplayProps.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "GGlue/Terrain/TerrainPropsMgr.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

struct SColour {
    float R = 0, G = 0, B = 0;
    float Luminance() const { return 0.3f * R + 0.59f * G + 0.11f * B; }
};

// The mean colour of the (2 radius + 1)^2 pixels around (cx, cy).
SColour BoxColour(const MapView::SPicture& p, int cx, int cy, int radius) {
    SColour sum;
    for (int y = cy - radius; y <= cy + radius; ++y) {
        for (int x = cx - radius; x <= cx + radius; ++x) {
            const size_t at = (size_t(y) * p.Width + size_t(x)) * 4;
            sum.R += p.Rgba[at];
            sum.G += p.Rgba[at + 1];
            sum.B += p.Rgba[at + 2];
        }
    }
    const float n = static_cast<float>((2 * radius + 1) * (2 * radius + 1));
    return {sum.R / n, sum.G / n, sum.B / n};
}

SColour CentreColour(const MapView::SPicture& p, int radius) {
    return BoxColour(p, static_cast<int>(p.Width) / 2, static_cast<int>(p.Height) / 2, radius);
}

// The test map made through the logic: 65 x 65 nodes at height 2000; in
// the south-west a four-sided pyramid (its faces rise 60 per node), in
// the south-east a bowl with a lake in it; the north in three bands of
// terrain types (sand, grass, snow); one hole square in the grass band.
constexpr int32_t kHillX = 16, kHillY = 16, kHillHalf = 12, kHillStep = 60;
constexpr int32_t kHoleX = 32, kHoleY = 58;

uint32_t TerrainTypeId(const char* name) {
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(GGlue::kTerrainTypesIDManagerKey);
    return types != nullptr ? types->GetIDByName(name) : 0;
}

void ShapeTestMap(EGL::CGameLogic& logic) {
    EGL::CLandscape& landscape = logic.GetMapLandscape()->Get();
    EGL::CTerrainHiRes& hiRes = *landscape.GetTerrainHiRes();
    EGL::CTerrainLowRes& lowRes = *landscape.GetTerrainLowRes();
    for (int32_t y = 0; y < 65; ++y) {
        for (int32_t x = 0; x < 65; ++x) {
            const int32_t pyramid = kHillHalf - std::max(std::abs(x - kHillX), std::abs(y - kHillY));
            const double bowl = 8.0 - std::hypot(x - 48.0, y - 16.0);
            const int32_t height = 2000 + std::max(0, pyramid) * kHillStep - static_cast<int32_t>(std::max(0.0, bowl) * 60.0);
            hiRes.SetHeight(x, y, static_cast<uint16_t>(height));
        }
    }
    // The lake: water type 1 at 1900 over the bowl (bottom 1520).
    for (int32_t y = 2; y <= 6; ++y) {
        for (int32_t x = 10; x <= 14; ++x) {
            lowRes.SetWaterType({x, y}, 1);
            lowRes.SetWaterHeight({x, y}, 1900);
        }
    }
    const uint32_t sand = TerrainTypeId("Sand"), grass = TerrainTypeId("Grass"), snow = TerrainTypeId("Snow");
    for (int32_t y = 0; y < lowRes.GetSizeY(); ++y)
        for (int32_t x = 0; x < lowRes.GetSizeX(); ++x)
            lowRes.SetTerrainType({x, y}, y < 9 ? grass : x <= 4 ? sand : x <= 10 ? grass : snow);
    hiRes.SetFlags(kHoleX, kHoleY, hiRes.GetFlags(kHoleX, kHoleY) | EGL::TerrainNodeNoWater);
    landscape.RebuildAll();
}

// A map made through the logic, seen from close above: each terrain type
// shows its own colour, the pyramid's face turned to the sun is brighter
// than the face turned away, and through the hole square the view sees
// what lies beyond the map, not ground.
TEST(MapViewSession, TerrainTypesSlopesAndHolesOfAMapMadeThroughTheLogic) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.OpenNew(65, 128, error)) << error.File << ": " << error.Reason;
    ASSERT_NE(TerrainTypeId("Sand"), 0u);
    ShapeTestMap(*session.GetLogic());
    MapView::SPicture picture;
    const auto look = [&](float x, float y, float above) {
        session.PlaceCamera(x, y, 2000.0f + above, 0.0f);
        EXPECT_TRUE(session.Frame(picture, error)) << error.Reason;
        return CentreColour(picture, 4);
    };
    // The first frame's terrain is lit before the sun is set.
    look(session.CentreX(), session.CentreY(), 7000.0f);
    look(session.CentreX(), session.CentreY(), 7000.0f);

    // Terrain types: each band's colour lies nearest its own type's colour
    // (as shares of the sum, so light and shade do not count).
    struct SType {
        const char* Name;
        float X, Y;
        SColour Colour;  // the type's colour of the terrain file
    };
    const SType types[] = {{"Sand", 800.0f, 5000.0f, {200, 180, 130}},
                           {"Grass", 3000.0f, 4400.0f, {96, 140, 60}},
                           {"Snow", 5600.0f, 5000.0f, {240, 240, 250}}};
    const auto share = [](const SColour& c) {
        const float sum = std::max(c.R + c.G + c.B, 1.0f);
        return SColour{c.R / sum, c.G / sum, c.B / sum};
    };
    const auto distance = [&](const SColour& a, const SColour& b) {
        const SColour x = share(a), y = share(b);
        return std::hypot(x.R - y.R, x.G - y.G, x.B - y.B);
    };
    for (const SType& type : types) {
        const SColour seen = look(type.X, type.Y, 1500.0f);
        for (const SType& other : types) {
            if (&other == &type) continue;
            EXPECT_LT(distance(seen, type.Colour), distance(seen, other.Colour))
                << type.Name << " looks like " << other.Name << ": " << seen.R << ", " << seen.G << ", " << seen.B;
        }
    }

    // Slopes: the pyramid's four faces, lit by the engine's sun.
    TwRw::CEngine* engine = TwRw::GetEngine();
    ASSERT_NE(engine, nullptr);
    const auto& light = engine->m_Effects->m_LightDir[0];
    struct SFace {
        int32_t Dx, Dy;  // towards the face's middle from the top, in nodes
        float Lit = 0, Bright = 0;
    };
    SFace faces[] = {{6, 0}, {-6, 0}, {0, 6}, {0, -6}};
    const float slope = static_cast<float>(kHillStep) / 100.0f;
    for (SFace& face : faces) {
        // The face falls away from the top: its normal leans outwards.
        const float nx = slope * static_cast<float>(face.Dx) / 6.0f, ny = slope * static_cast<float>(face.Dy) / 6.0f;
        face.Lit = -(nx * light.x + ny * light.y + light.z) / std::sqrt(nx * nx + ny * ny + 1.0f);
        const float above = 2000.0f + static_cast<float>(kHillStep * (kHillHalf - 6));
        face.Bright = look(100.0f * static_cast<float>(kHillX + face.Dx), 100.0f * static_cast<float>(kHillY + face.Dy),
                           above - 2000.0f + 1200.0f)
                          .Luminance();
    }
    const auto [least, most] =
        std::minmax_element(std::begin(faces), std::end(faces), [](const SFace& a, const SFace& b) { return a.Lit < b.Lit; });
    ASSERT_GT(most->Lit - least->Lit, 0.1f) << "the sun stands too high to tell the faces apart: " << light.x << ", " << light.y << ", " << light.z;
    EXPECT_GT(most->Bright, least->Bright * 1.05f) << "the face turned to the sun (" << most->Dx << ", " << most->Dy
                                                  << ") is not brighter than the one turned away (" << least->Dx
                                                  << ", " << least->Dy << ")";

    // The hole: the middle of its square shows what lies beyond the map;
    // the ground beside it is drawn.
    const SColour beyond = look(-20000.0f, -20000.0f, 1200.0f);
    const SColour hole = look(100.0f * kHoleX + 50.0f, 100.0f * kHoleY + 50.0f, 1200.0f);
    // A quarter of the picture off the middle: ground beside the hole.
    const SColour ground = BoxColour(picture, static_cast<int>(picture.Width / 4), static_cast<int>(picture.Height / 4), 4);
    EXPECT_NEAR(hole.R, beyond.R, 6.0f);
    EXPECT_NEAR(hole.G, beyond.G, 6.0f);
    EXPECT_NEAR(hole.B, beyond.B, 6.0f);
    EXPECT_GT(std::fabs(ground.G - beyond.G) + std::fabs(ground.R - beyond.R), 20.0f) << "no ground beside the hole";
    // The same square mirrored within its region (row 32 - 1 - 26) is
    // ground: the layers are not read upside down.
    const SColour mirrored = look(100.0f * kHoleX + 50.0f, 100.0f * (32 + 5) + 50.0f, 1200.0f);
    EXPECT_GT(std::fabs(mirrored.G - beyond.G) + std::fabs(mirrored.R - beyond.R), 20.0f) << "a hole at the mirrored row";
}

}  // namespace

namespace {

// A viewing player who has seen nothing of a map of `side` squares.
class CNothingSeen final : public ED::IExplorationHandler {
public:
    explicit CNothingSeen(int32_t side) : m_Side(side), m_Plane(size_t((side + 7) / 8) * size_t(side), 0) {}
    const uint8_t* GetVisibleNow() const override { return m_Plane.data(); }
    const uint8_t* GetSeen() const override { return m_Plane.data(); }
    int32_t GetPlaneWidth() const override { return m_Side; }
    int32_t GetPlaneHeight() const override { return m_Side; }
    float GetTerritoryKnowledge(uint32_t) const override { return 0.0f; }
    const void* GetFogData() const override { return this; }

private:
    int32_t m_Side;
    std::vector<uint8_t> m_Plane;
};

// Rolling hills on a 129 x 129 map seen at a slant: where the player has
// seen nothing, the fog pass darkens every pixel of the ground; none keeps
// its light (the fog pass and the terrain pass meet at the same depths).
TEST(MapViewSession, TheFogDarkensEveryPixelOfSlopedGround) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    constexpr int32_t kNodes = 129;
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.OpenNew(kNodes, 256, error)) << error.File << ": " << error.Reason;
    EGL::CLandscape& landscape = session.GetLogic()->GetMapLandscape()->Get();
    EGL::CTerrainHiRes& hiRes = *landscape.GetTerrainHiRes();
    for (int32_t y = 0; y < kNodes; ++y) {
        for (int32_t x = 0; x < kNodes; ++x) {
            const double h = 2000.0 + 500.0 * std::sin(x / 6.0) * std::cos(y / 9.0) + 300.0 * std::sin((x + y) / 13.0);
            hiRes.SetHeight(x, y, static_cast<uint16_t>(h));
        }
    }
    landscape.RebuildAll();
    session.PlaceCamera(session.CentreX(), 1400.0f, 5500.0f, 0.6f);
    MapView::SPicture clear, fogged;
    ASSERT_TRUE(session.Frame(clear, error)) << error.Reason;
    ASSERT_TRUE(session.Frame(clear, error)) << error.Reason;
    const CNothingSeen nothing(kNodes - 1);
    session.SetFogOfWar(&nothing, nullptr);
    ASSERT_TRUE(session.Frame(fogged, error)) << error.Reason;
    const auto luminance = [](const MapView::SPicture& p, size_t i) {
        return 0.3f * p.Rgba[i * 4] + 0.59f * p.Rgba[i * 4 + 1] + 0.11f * p.Rgba[i * 4 + 2];
    };
    // The clear colour shows where there is no ground.
    const auto& background = ED::GetGlobalsBase()->DisplayProps->ClearColor;
    size_t ground = 0, unfogged = 0;
    for (size_t i = 0; i < size_t(clear.Width) * clear.Height; ++i) {
        const uint8_t* c = &clear.Rgba[i * 4];
        if (std::abs(c[0] - int(background.R)) <= 1 && std::abs(c[1] - int(background.G)) <= 1 &&
            std::abs(c[2] - int(background.B)) <= 1) {
            continue;
        }
        ++ground;
        if (luminance(fogged, i) > 0.6f * luminance(clear, i)) ++unfogged;
    }
    EXPECT_GT(ground, size_t(clear.Width) * clear.Height / 2) << "the ground fills most of the picture";
    EXPECT_EQ(unfogged, 0u) << "of " << ground << " pixels of ground";
    if (unfogged != 0) {
        const std::string folder = std::string(TW_BINARY_DIR) + "/test-output/fog_slopes";
        std::filesystem::create_directories(folder);
        std::string reason;
        MapView::WritePicture(clear, folder + "/clear.png", reason);
        MapView::WritePicture(fogged, folder + "/fogged.png", reason);
    }
}

}  // namespace

namespace {

// The mean difference of the luminance between neighbouring pixels of a
// row (twice: the change of the change), over a box: how rough the shading
// looks there.
float Roughness(const MapView::SPicture& p, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    const auto lum = [&](uint32_t x, uint32_t y) {
        const size_t at = (size_t(y) * p.Width + x) * 4;
        return 0.3f * p.Rgba[at] + 0.59f * p.Rgba[at + 1] + 0.11f * p.Rgba[at + 2];
    };
    double sum = 0.0;
    size_t n = 0;
    for (uint32_t y = y0; y < y1; ++y) {
        for (uint32_t x = x0 + 1; x + 1 < x1; ++x) {
            sum += std::fabs(lum(x - 1, y) - 2.0f * lum(x, y) + lum(x + 1, y));
            ++n;
        }
    }
    return n > 0 ? static_cast<float>(sum / static_cast<double>(n)) : 0.0f;
}

// The display_hill golden: a hill (a cone rising 600 over 15 squares in
// the middle of a plain of 65 x 65 nodes, made through the logic) seen from
// the south at a slant, lit by the environment's sun.  Lit by its vertex
// normals, the flank is shaded smoothly: it looks no rougher than the flat
// grass beside it (each triangle lit by its own slope would add an edge at
// every triangle).  (The sample map's hills are rough by design.)
TEST(MapViewSession, AHillIsShadedSmoothly) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.OpenNew(65, 256, error)) << error.File << ": " << error.Reason;
    EGL::CLandscape& landscape = session.GetLogic()->GetMapLandscape()->Get();
    for (int32_t y = 0; y < 65; ++y) {
        for (int32_t x = 0; x < 65; ++x) {
            const double distance = std::hypot(x - 32.0, y - 32.0);
            const int32_t rise = std::max(0, 600 - static_cast<int32_t>(distance * 40.0));
            landscape.GetTerrainHiRes()->SetHeight(x, y, static_cast<uint16_t>(2000 + rise));
        }
    }
    const uint32_t grass = TerrainTypeId("Grass");
    EGL::CTerrainLowRes& lowRes = *landscape.GetTerrainLowRes();
    for (int32_t y = 0; y < lowRes.GetSizeY(); ++y)
        for (int32_t x = 0; x < lowRes.GetSizeX(); ++x) lowRes.SetTerrainType({x, y}, grass);
    landscape.RebuildAll();
    session.PlaceCamera(3200.0f, -400.0f, 5200.0f, 0.85f);
    MapView::SPicture picture;
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    const float flank = Roughness(picture, 96, 120, 160, 160);
    const float plain = Roughness(picture, 4, 120, 44, 160);
    EXPECT_LT(flank, plain * 1.25f) << "the flank's roughness " << flank << ", the grass beside it " << plain;

    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_hill", MapViewTest::PictureImage(picture));
}

}  // namespace
