// The editor's display: the draw settings on the real display's pass bits
// (rebuilt only when flagged), the player colour file, and the landscape
// grid's vertices, colours and indices.

#include <gtest/gtest.h>

#include "EDisplay/Services/Display/GUIManager.h"

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/GUIManager.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Display/tests/DisplayTestSupport.h"
#include "EDisplay/Services/Overlays/DiagnosticGrid.h"
#include "EDisplay/Services/Resources/ResourceManager.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwRwExt/Engine/Engine.h"
#include "MapEditor/Display/DisplayServices.h"
#include "MapEditor/Display/EditorDisplay.h"
#include "MapEditor/Display/PlayerColors.h"
#include "MapEditor/Display/RWLandscape.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "Platform/Kit/Scene/Camera.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Streams/MemoryStream.h"

namespace Editor {
// GoogleTest finds this by argument-dependent lookup, so it has to be in the namespace of
// SViewRaster. A failed comparison then prints 692 x 416 instead of raw bytes.
void PrintTo(const SViewRaster& raster, std::ostream* out) { *out << raster.Width << " x " << raster.Height; }
}  // namespace Editor

namespace {

// Lists the set bits from 0 to 34 in ascending order, so a result can be compared with a sorted
// literal and a failure shows which bits differ. A pass bit of 35 or more would need a higher
// bound here.
std::vector<uint32_t> SetBits(const ED::CRenderSettings& settings) {
    std::vector<uint32_t> bits;
    for (uint32_t bit = 0; bit < 35; ++bit) {
        if (settings.IsFlagSet(bit)) bits.push_back(bit);
    }
    return bits;
}

// The config manager is shared by the whole process, so a test that changes settings would
// otherwise affect those that run after it. Declared first in a test, this guard is destroyed last
// and also puts the values back when an ASSERT leaves the test early.
class CConfigRestore {
public:
    CConfigRestore() {
        // Setting numbers start at 1 and kSettingCount is itself a valid number, hence the
        // inclusive bound.
        for (uint32_t n = 1; n <= ConfigManager::kSettingCount; ++n) m_Saved[n] = GetConfigManager().Get(n);
    }
    ~CConfigRestore() {
        for (auto& [n, v] : m_Saved) GetConfigManager().Set(n, v);
    }

private:
    std::map<uint32_t, uint32_t> m_Saved;
};

TEST(DrawSettingsTest, SettingsMapOntoPassBits) {
    CConfigRestore restore;
    ConfigManager& config = GetConfigManager();
    ED::CRenderSettingsEx settings;
    // The loop relies on the drawing settings being numbered without gaps from ConfigDrawTerrain
    // to ConfigDrawScriptEntities.
    for (uint32_t n = ConfigDrawTerrain; n <= ConfigDrawScriptEntities; ++n) config.Set(n, 1);
    Editor::ApplyDrawSettings(config, settings);
    // Most of the bits tested here work in reverse: they are set when a setting is off. With
    // everything on, just 24 and 28 remain.
    EXPECT_EQ(SetBits(settings), (std::vector<uint32_t>{24, 28}));

    for (uint32_t n = ConfigDrawTerrain; n <= ConfigDrawScriptEntities; ++n) config.Set(n, 0);
    Editor::ApplyDrawSettings(config, settings);
    // Bit 24 is set in both extremes, while 28 goes away once everything is off. The other twelve
    // bits are the ones listed per setting in the rows below.
    EXPECT_EQ(SetBits(settings), (std::vector<uint32_t>{0, 3, 5, 6, 9, 13, 15, 16, 22, 24, 25, 26, 27}));

    const std::vector<std::pair<EConfigSetting, std::vector<uint32_t>>> rows = {
        {ConfigDrawTerrain, {9}},   {ConfigDrawWater, {13}},   {ConfigDrawEffects, {5, 22}},
        {ConfigDrawShadows, {3}},   {ConfigDrawClutter, {26}}, {ConfigDrawRoads, {27}},
        {ConfigDrawFogOfWar, {6}},  {ConfigDrawEntities, {0, 15, 16, 25}},
    };
    for (const auto& [setting, bits] : rows) {
        // All settings go back on for each row, so the bits found come from the one setting that
        // is then turned off.
        for (uint32_t n = ConfigDrawTerrain; n <= ConfigDrawScriptEntities; ++n) config.Set(n, 1);
        config.Set(setting, 0);
        Editor::ApplyDrawSettings(config, settings);
        std::vector<uint32_t> expected = bits;
        expected.push_back(24);
        expected.push_back(28);
        // SetBits answers in ascending order, but 24 and 28 were appended at the end. For roads,
        // {27, 24, 28} has to become {24, 27, 28} before the two can be equal.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(SetBits(settings), expected) << setting;
    }
}

// Takes the display options and the logic from the shared display fixture, and gives these tests a
// suite name of their own.
class EditorDisplayTest : public EDTest::DisplayTest {};

TEST_F(EditorDisplayTest, TheRealDisplayTakesTheBitsOnlyWhenFlagged) {
    CConfigRestore restore;
    ConfigManager& config = GetConfigManager();
    for (uint32_t n = ConfigDrawTerrain; n <= ConfigDrawScriptEntities; ++n) config.Set(n, 1);
    Editor::CMyDisplay display(Options);
    ED::CRenderSettings& settings = *ED::GetGlobalsBase()->RenderSettings;
    // The first frame ends with the changed flag down and the settings applied, which bit 24
    // confirms. This is the starting point for the two frames below.
    display.RenderMainView(0.0f);
    EXPECT_FALSE(Editor::AreDrawSettingsChanged());
    EXPECT_FALSE(settings.IsFlagSet(16));
    EXPECT_TRUE(settings.IsFlagSet(24));

    config.Set(ConfigDrawEntities, 0);
    display.RenderMainView(0.1f);
    EXPECT_FALSE(settings.IsFlagSet(16));  // not flagged: not rebuilt
    // Writing a setting does not raise the flag by itself. Code that changes a drawing setting has
    // to call this for the next frame to rebuild the pass bits.
    Editor::MarkDrawSettingsChanged();
    display.RenderMainView(0.2f);
    for (uint32_t bit : {0u, 15u, 16u, 25u}) EXPECT_TRUE(settings.IsFlagSet(bit)) << bit;
}

// The grid toggle shows the display's diagnostic grid of the blocking
// squares (and hides it), taken with the other draw settings.
TEST_F(EditorDisplayTest, TheGridToggleShowsTheDiagnosticGrid) {
    CConfigRestore restore;
    ConfigManager& config = GetConfigManager();
    config.Set(ConfigDrawGrid, 0);
    Editor::CMyDisplay display(Options);
    // The grid belongs to the display's globals, so the pointer is fetched after the display is
    // built and used just while it lives.
    ED::CDiagnosticGrid* grid = ED::GetGlobalsBase()->DiagnosticGrid.get();
    ASSERT_NE(grid, nullptr);
    display.RenderMainView(0.0f);
    EXPECT_EQ(grid->GetMode(), ED::DiagnosticGridOff);
    config.Toggle(ConfigDrawGrid);
    Editor::MarkDrawSettingsChanged();
    display.RenderMainView(0.1f);
    EXPECT_EQ(grid->GetMode(), ED::DiagnosticGridBlocking);
    config.Toggle(ConfigDrawGrid);
    Editor::MarkDrawSettingsChanged();
    display.RenderMainView(0.2f);
    EXPECT_EQ(grid->GetMode(), ED::DiagnosticGridOff);
    Editor::ApplyGridSetting(config, nullptr);  // no grid: nothing happens

    // The grid mode chooses what the grid shows, with the next frame; an
    // unknown mode shows the blocking squares.
    const struct {
        // One case: the mode to choose, the value of ConfigDrawGrid and the grid mode expected
        // after the next frame. Mode is a plain integer so that a value outside the known modes,
        // here 7, can be passed.
        int32_t Mode;
        uint32_t DrawGrid;
        ED::EDiagnosticGridMode Shown;
    } modes[] = {
        {Editor::GridModeWaterTypes, 1, ED::DiagnosticGridWaterTypes},
        {Editor::GridModeTerritories, 1, ED::DiagnosticGridTerritories},
        {Editor::GridModeWaterTypes, 0, ED::DiagnosticGridOff},
        {7, 1, ED::DiagnosticGridBlocking},
        {Editor::GridModeBlocking, 1, ED::DiagnosticGridBlocking},
    };
    // Each pass adds 0.1 before rendering, so frame times keep rising from the 0.2 of the last
    // frame above.
    float time = 0.3f;
    for (const auto& row : modes) {
        config.Set(ConfigDrawGrid, row.DrawGrid);
        // No call to MarkDrawSettingsChanged follows, so choosing a mode has to be enough for the
        // next frame to take both the mode and the DrawGrid value. The third row shows that
        // DrawGrid 0 hides the grid whatever the mode.
        Editor::SetGridMode(row.Mode);
        display.RenderMainView(time += 0.1f);
        EXPECT_EQ(grid->GetMode(), row.Shown) << row.Mode << " with DrawGrid " << row.DrawGrid;
    }
    // The last row chose the blocking mode, so that is also the mode this test leaves behind.
    EXPECT_EQ(Editor::GetGridMode(), Editor::GridModeBlocking);
}

TEST_F(EditorDisplayTest, TheCurrentToolDrawsAfterTheMapInsideTheMainCamerasUpdate) {
    Editor::CMyDisplay display(Options);
    ASSERT_NE(ED::GetGlobalsBase()->MainCamera, nullptr);
    Platform::Kit::Camera* main = ED::GetGlobalsBase()->MainCamera->GetKitCamera();
    ASSERT_NE(main, nullptr);
    std::vector<Platform::Kit::Camera*> current;
    display.RenderMainView(0.0f);  // nothing to draw yet
    // Records the camera that is current at the moment of the call, which tells whether the tool
    // draws inside a camera's update and in which one.
    display.SetToolRender([&current] { current.push_back(Platform::Kit::Camera::GetCurrentCamera()); });
    display.RenderMainView(0.1f);
    display.RenderMainView(0.2f);
    // Two frames were rendered since the callback was set, so it ran once in each, both times with
    // the main camera current. Afterwards no camera may remain current.
    EXPECT_EQ(current, (std::vector<Platform::Kit::Camera*>{main, main}));
    EXPECT_EQ(Platform::Kit::Camera::GetCurrentCamera(), nullptr);

    // A development machine's in-view dialogs go over the tool's drawing,
    // in the same update (the display's frame draws them, once a logic is
    // attached).
    class CGuiProbe final : public ED::IGUIManager {
    public:
        explicit CGuiProbe(std::vector<Platform::Kit::Camera*>& seen) : m_Seen(seen) {}
        void Release() override {}
        // Pushes a null marker and then the current camera into the list the tool callback also
        // fills. The marker separates the two sources, so one list shows both the order of the
        // calls and the camera each one saw.
        void Render(float) override { m_Seen.push_back(nullptr), m_Seen.push_back(Platform::Kit::Camera::GetCurrentCamera()); }
        ED::IGUIResourceManager* GetDialogResourceManager() override { return nullptr; }
        bool MsgProc(uint32_t, uintptr_t, intptr_t) override { return false; }
        void ToggleScriptConsole() override {}

    private:
        std::vector<Platform::Kit::Camera*>& m_Seen;
    } probe(current);
    display.AttachLogic(&Logic);
    current.clear();
    ED::GetGlobalsBase()->GUIManager = &probe;
    display.RenderMainView(0.3f);
    // The globals hold a plain pointer to a probe on this test's stack. It is cleared here because
    // the probe is destroyed before the display, which was declared earlier.
    ED::GetGlobalsBase()->GUIManager = nullptr;
    display.AttachLogic(nullptr);
    // The first entry comes from the tool, the marker and the last entry from the dialogs. Had the
    // dialogs been drawn first, the list would start with the null marker.
    EXPECT_EQ(current, (std::vector<Platform::Kit::Camera*>{main, nullptr, main}));
}

// The view's cameras draw at the view's size while the back buffer holds
// it, else at the largest size of the view's shape it holds.
TEST(ViewRasterTest, TheViewsShapeFitsInTheBackBuffer) {
    struct SRow {
        uint32_t Width, Height, BackWidth, BackHeight;
        Editor::SViewRaster Expected;
    };
    // The smaller of the two ratios scales both sides, and fractions are dropped. For 1496 x 1041
    // the width ratio 1280 / 1496 is the smaller, and 1041 * 1280 / 1496 = 890.7 gives 890 rows.
    // For 3000 x 1 the height would come to 0.4, so it is raised to 1.
    const SRow rows[] = {
        {692, 416, 1280, 1024, {692, 416}},     // inside
        {1280, 1024, 1280, 1024, {1280, 1024}}, // as large
        {2560, 1000, 1280, 1024, {1280, 500}},  // too wide
        {1000, 2048, 1280, 1024, {500, 1024}},  // too high
        {1496, 1041, 1280, 1024, {1280, 890}},  // both, wider in shape
        {3000, 1, 1280, 1024, {1280, 1}},       // a sliver keeps a row
        {300, 200, 0, 0, {300, 200}},           // no back buffer known
    };
    for (const SRow& row : rows) {
        EXPECT_EQ(Editor::FitViewRaster(row.Width, row.Height, row.BackWidth, row.BackHeight), row.Expected)
            << row.Width << " x " << row.Height;
    }
}

// A view larger than the back buffer (a frame stretched over more than the
// screen) keeps the device and its back buffer: the main camera draws the
// view's shape inside the back buffer, and at the view's size again once
// the back buffer holds the view.
TEST_F(EditorDisplayTest, AViewLargerThanTheBackBufferKeepsTheDevice) {
    Editor::CMyDisplay display(Options);
    Platform::Gfx::IDevice* device = Platform::Kit::Engine::GetDevice();
    ASSERT_NE(device, nullptr);
    Platform::Gfx::PresentParameters before{};
    device->GetPresentParameters(&before);
    // Keeps the halves and quarters used below well above zero.
    ASSERT_GT(before.BackBufferWidth, 64u);
    Platform::Kit::Camera* main = ED::GetGlobalsBase()->MainCamera->GetKitCamera();
    // Asks the camera for its raster on each call instead of keeping the raster, so the size is
    // the one in force after the latest Resize.
    const auto rasterSize = [main] {
        return Editor::SViewRaster{static_cast<uint32_t>(main->GetRaster()->GetWidth()),
                                   static_cast<uint32_t>(main->GetRaster()->GetHeight())};
    };
    // Twice the width at the same height halves the scale. With a back buffer of 1280 x 1024, for
    // example, a view of 2560 x 1024 is drawn at 1280 x 512.
    display.Resize(before.BackBufferWidth * 2, before.BackBufferHeight);
    Platform::Gfx::PresentParameters after{};
    device->GetPresentParameters(&after);
    EXPECT_EQ(after.BackBufferWidth, before.BackBufferWidth);
    EXPECT_EQ(after.BackBufferHeight, before.BackBufferHeight);
    EXPECT_EQ(rasterSize(), (Editor::SViewRaster{before.BackBufferWidth, before.BackBufferHeight / 2}));
    display.RenderMainView(0.0f);
    EXPECT_TRUE(display.ShowFrame());
    // Half the width and a quarter of the height fit, so this size is taken unscaled, although its
    // shape differs from that of the back buffer.
    display.Resize(before.BackBufferWidth / 2, before.BackBufferHeight / 4);
    EXPECT_EQ(rasterSize(), (Editor::SViewRaster{before.BackBufferWidth / 2, before.BackBufferHeight / 4}));
}

// --- the display's services ---

// The display starts with the data root (the saves' folder), the user's
// screenshot folder (made when missing) and a resource manager over the
// type data's models; a screenshot and the Fresnel texture land there.
TEST_F(EditorDisplayTest, TheDisplayStartsWithItsFoldersAndResourceManager) {
    namespace fs = std::filesystem;
    // Two separate folders, so a file found under the user's folder cannot have got there by way
    // of the data root.
    EDTest::CTempFolder root, user;
    // This subfolder does not exist yet; it is there once the services have been constructed.
    const std::string output = user.Path() + "/Screenshots";
    Tw::CIDManager models, animations;
    models.RegisterID("Box");
    models.RegisterID("Tower");
    animations.RegisterID("Walk");
    Editor::SDisplayServicesInit init;
    init.DataRoot = root.Path();
    // The init takes the addresses of the two ID managers, which are declared before the services
    // and so outlive them.
    init.OutputFolder = output;
    init.Models = &models;
    init.Animations = &animations;
    Editor::CDisplayServices services(init);
    EXPECT_TRUE(fs::is_directory(output));
    // Emptied so that the folder the display reports below can only have come from ApplyTo, which
    // has to run before the display is built from these options.
    Options.OutputFolder = "";
    services.ApplyTo(Options);
    Editor::CMyDisplay display(Options);
    ED::CGlobalsBaseEx& base = *ED::GetGlobalsBase();
    EXPECT_EQ(std::string(base.GetOptions().DataRoot), root.Path());
    ASSERT_NE(base.ResourceManager, nullptr);
    // Compared with the manager's own count instead of a literal 2, so the test does not depend on
    // how the manager counts its IDs.
    EXPECT_EQ(base.ResourceManager->GetModelList().GetSize(), models.GetNumberOfIDs());
    EXPECT_EQ(ED::GetDisplayOutputFolder(), output);
    // File names are given without a folder and end up in the output folder.
    EXPECT_TRUE(ED::WriteFresnelTexture("fresnel.png"));
    EXPECT_TRUE(fs::exists(output + "/fresnel.png"));
    // A logic is attached and one frame rendered before the screenshot, so there is a picture to
    // save. The logic is detached again before the display is destroyed.
    display.AttachLogic(&Logic);
    display.RenderMainView(1.0f);
    EXPECT_TRUE(display.SaveScreenshot(0, "shot.png"));
    EXPECT_TRUE(fs::exists(output + "/shot.png"));
    display.AttachLogic(nullptr);
}

// The engine the editor starts registers the display's per-clump data.
TEST(EditorDisplayEngineTest, TheEngineTakesTheDisplaysPlugins) {
    namespace Kit = Platform::Kit;
    // An engine may still be running from an earlier test. It is shut down so that the one created
    // below starts with the options and plugins set here.
    Kit::Testing::ShutKitDown();
    // The recording backend needs no window, hence the null second argument.
    Kit::Engine::SetDeviceBackend(Platform::Gfx::BackendKind::Recording, nullptr);
    TwRw::CEngineOptions options;
    options.Display.GammaEnabled = 0;
    // Has to come before CreateEngine, which receives the options that this call fills in.
    Editor::CDisplayServices::ApplyTo(options);
    TwRw::CEngine* engine = TwRw::CreateEngine(&options);
    ASSERT_NE(engine, nullptr);
    // A negative offset would mean that the per-clump data was not registered. The clump created
    // next shows that the data can also be reached on a real object.
    EXPECT_GE(ED::GetClumpDisplayDataOffset(), 0);
    Kit::Clump* clump = Kit::Clump::Create();
    EXPECT_NE(ED::GetClumpDisplayData(clump), nullptr);
    // The clump goes before the engine that it was created under.
    Kit::Clump::Destroy(clump);
    engine->Release();
    Kit::Testing::ShutKitDown();
}

// --- player colours ---

Editor::CPlayerColorManager ReadColors(const std::string& xml) {
    Tw::CMemoryStream stream;
    stream.Write(xml.data(), static_cast<uint32_t>(xml.size()));
    // Writing leaves the position at the end of the stream, so without the rewind Load would find
    // nothing to read. An exception from Load passes through to the caller.
    stream.SetPosition(0);
    Editor::CPlayerColorManager manager;
    manager.Load(stream);
    return manager;
}

TEST(PlayerColorsTest, ColorsLogosAndPatternsAreRead) {
    const auto manager = ReadColors(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root>"
        "<PlayerColors><Color><Blue>1</Blue><Green>2</Green><Red>3</Red><Alpha>4</Alpha></Color>"
        "<Color><Red>200</Red></Color></PlayerColors>"
        "<PlayerLogos><Logo>eagle</Logo></PlayerLogos>"
        "<PlayerPatterns><Pattern>stripes</Pattern><Pattern>cross</Pattern></PlayerPatterns></Root>");
    ASSERT_EQ(manager.GetColors().size(), 2u);
    // Packed puts alpha in the top byte, then red, green and blue: 4, 3, 2, 1 gives 0x04030201.
    // The file lists blue first, so members are matched by name and not by position.
    EXPECT_EQ(manager.GetColors()[0].Packed(), 0x04030201u);
    EXPECT_EQ(manager.GetColors()[1].Packed(), 0xFFC8FFFFu);  // missing members read 255
    ASSERT_EQ(manager.GetLogos().size(), 1u);
    EXPECT_STREQ(manager.GetLogos()[0].c_str(), "eagle");
    ASSERT_EQ(manager.GetPatterns().size(), 2u);
    EXPECT_STREQ(manager.GetPatterns()[1].c_str(), "cross");
    // Four floats per colour in the order red, green, blue, alpha, each divided by 255. Two
    // colours make eight entries, and entries 0 and 2 are the first colour's red 3 and blue 1.
    const std::vector<float> table = manager.GetColorTable();
    ASSERT_EQ(table.size(), 8u);
    EXPECT_FLOAT_EQ(table[0], 3 / 255.0f);
    EXPECT_FLOAT_EQ(table[2], 1 / 255.0f);
    // The display's table always holds nine players; those the file lacks are white.
    const std::vector<float> display = manager.GetDisplayColorTable();
    ASSERT_EQ(display.size(), Editor::kDisplayPlayers * 4);
    // Index 4 is the red of the second player, 200 in the file. The file has two colours, so the
    // white entries start at 2 * 4 = 8.
    EXPECT_FLOAT_EQ(display[4], 200 / 255.0f);
    for (size_t i = 8; i < display.size(); ++i) EXPECT_FLOAT_EQ(display[i], 1.0f) << i;
}

TEST(PlayerColorsTest, BrokenFilesThrowAndKeepWhatWasRead) {
    // An empty file, one cut off inside a colour, one with another root element and bytes that are
    // no XML at all. The space after \x8B matters: it ends the hex escape before the letters that
    // follow.
    for (const char* bad : {"", "<Root><PlayerColors><Color><Blue>1</Blue>", "<Other/>", "\x1F\x8B garbage"}) {
        EXPECT_THROW(ReadColors(bad), Tw::CException) << bad;
    }
}

// --- landscape grid ---

class CGridSource final : public Editor::IRWLandscapeSource {
public:
    int32_t GetWidth() const override { return 8; }
    int32_t GetHeight() const override { return 8; }
    // Gives each grid point of this landscape a different height, so a vertex built from the wrong
    // point or with x and y swapped shows up in its Z.
    float GetTerrainHeight(int32_t x, int32_t y) const override { return static_cast<float>(x + 10 * y); }
    // The landscape has grid points 0 to 8, but the blocking grid covers just 0 to 7, so points on
    // the far edges answer false. The flags are written in either case.
    bool GetBlocking(int32_t x, int32_t y, uint32_t& flags) const override {
        auto it = Blocking.find({x, y});
        flags = it != Blocking.end() ? it->second : 0;
        return x < 8 && y < 8;
    }
    // A single point has a colour, which lets a test check both a found colour and the fallback.
    bool GetSquareColor(int32_t x, int32_t y, Editor::SRGBA& color) const override {
        ++ColorReads;
        if (x != 1 || y != 1) return false;
        color = {9, 9, 9, 9};
        return true;
    }
    uint32_t GetSquareColorStamp() const override { return Stamp; }
    std::map<std::pair<int32_t, int32_t>, uint32_t> Blocking;
    // A test raises this to announce changed square colours.
    uint32_t Stamp = 1;
    mutable int ColorReads = 0;
};

TEST(RWLandscapeTest, BlockingFlagsColourThePointsInPriorityOrder) {
    CGridSource source;
    // Four of the five points carry two flags, so their colour shows which flag wins: blue over
    // magenta, green over yellow, cyan over magenta and yellow over magenta. Point (0, 0) has none
    // and takes the default colour.
    source.Blocking = {{{1, 0}, 0x200 | 0x100}, {{2, 0}, 0x80000 | 0x400}, {{0, 1}, 0x20000 | 0x200},
                       {{1, 1}, 0x80000 | 0x200}, {{2, 1}, 0x200}};
    Editor::CRWLandscape grid(source);
    // The corners become (0, 0) and (2, 1): two squares with 3 x 2 = 6 grid points. Vertices run
    // row by row, so point (x, y) is vertex y * 3 + x.
    ASSERT_TRUE(grid.SetArea(2.7f, 1.2f, 0.0f, 0.0f));  // corners sorted and truncated
    std::vector<Editor::SRWVertex> vertices;
    std::vector<uint16_t> indices;
    ASSERT_TRUE(grid.Build(vertices, indices));
    ASSERT_EQ(vertices.size(), 6u);
    const std::vector<Editor::SRGBA> expected = {grid.DefaultColor, grid.Blue, grid.Green,
                                                 grid.Cyan,         grid.Yellow, grid.Magenta};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(vertices[i].Color, expected[i]) << i;
    // Vertex 4 is point (1, 1). A square is 100 units wide, and the terrain height there is 1 + 10
    // * 1 = 11, with the lift of 6 added.
    EXPECT_FLOAT_EQ(vertices[4].X, 100.0f);
    EXPECT_FLOAT_EQ(vertices[4].Y, 100.0f);
    EXPECT_FLOAT_EQ(vertices[4].Z, 11.0f + 6.0f);
    // Four edges of two indices for each of the two squares make 16. The edge between vertices 1
    // and 4 belongs to both squares and appears twice.
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 1, 4, 4, 3, 3, 0, 1, 2, 2, 5, 5, 4, 4, 1}));
    grid.Wireframe = false;
    ASSERT_TRUE(grid.Build(vertices, indices));
    // Two triangles per square make 12 indices, and both squares are split along the diagonal from
    // their first corner, 0 to 4 and 1 to 5.
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4}));
}

TEST(RWLandscapeTest, EmptyOrOutsideRectanglesDrawNothing) {
    CGridSource source;
    Editor::CRWLandscape grid(source);
    std::vector<Editor::SRWVertex> vertices;
    std::vector<uint16_t> indices;
    // Both corners lie inside, so SetArea accepts them. The rectangle has no width, and it is
    // Build that reports nothing to draw.
    EXPECT_TRUE(grid.SetArea(3, 1, 3, 5));  // x1 = x2
    EXPECT_FALSE(grid.Build(vertices, indices));
    EXPECT_TRUE(vertices.empty());
    EXPECT_FALSE(grid.SetArea(0, 0, 9, 2));  // outside
    EXPECT_FALSE(grid.Build(vertices, indices));
    EXPECT_FALSE(grid.SetArea(-1, 0, 2, 2));
    // A NaN corner counts as outside. Converting NaN to an integer is undefined in C++, so it
    // cannot be left to the truncation.
    EXPECT_FALSE(grid.SetArea(0, 0, std::numeric_limits<float>::quiet_NaN(), 2));
    EXPECT_FALSE(grid.Build(vertices, indices));
}

TEST(RWLandscapeTest, ARectangleBeyondTheIndexRangeIsCutToWholeRows) {
    // A 1,025-node map: the whole of it is more grid points than 16-bit
    // indices reach, so the rows that do not fit are left out.
    class CLargeSource final : public Editor::IRWLandscapeSource {
    public:
        int32_t GetWidth() const override { return 1025; }
        int32_t GetHeight() const override { return 1025; }
        float GetTerrainHeight(int32_t, int32_t) const override { return 0.0f; }
        bool GetBlocking(int32_t, int32_t, uint32_t& flags) const override {
            flags = 0;
            return true;
        }
        bool GetSquareColor(int32_t, int32_t, Editor::SRGBA&) const override { return false; }
        uint32_t GetSquareColorStamp() const override { return 0; }
    } source;
    Editor::CRWLandscape grid(source);
    std::vector<Editor::SRWVertex> vertices;
    std::vector<uint16_t> indices;
    ASSERT_TRUE(grid.SetArea(0, 0, 1000, 1000));
    ASSERT_TRUE(grid.Build(vertices, indices));
    const size_t columns = 1001;
    // 1001 columns fit 65 whole rows into the 65,536 vertices a 16-bit index can reach, so 65 *
    // 1001 = 65,065 vertices are built and a 66th row would go past the limit.
    EXPECT_EQ(vertices.size(), columns * (65536 / columns));
    // The last vertex is at the right end of its row, which shows that rows are dropped whole and
    // never shortened.
    EXPECT_EQ(vertices.back().X, 1000.0f * 100.0f);
    // No index may refer to a row that was left out.
    for (const uint16_t index : indices) ASSERT_LT(index, vertices.size());
}

TEST(RWLandscapeTest, SquareColoursAreRefilledEveryThirdRenderWhenChanged) {
    CGridSource source;
    Editor::CRWLandscape grid(source);
    // BlockingColors keeps its default of true, so the colours checked below also show that the
    // square colours are used in its place.
    grid.SquareColors = true;
    ASSERT_TRUE(grid.SetArea(0, 0, 2, 2));
    std::vector<Editor::SRWVertex> vertices;
    std::vector<uint16_t> indices;
    // The first build reads the colours at once, as there is no earlier stamp to compare with.
    grid.Build(vertices, indices);
    EXPECT_EQ(grid.GetSquareColorRefills(), 1u);
    // The area has 3 x 3 points, so vertex 4 is (1, 1), the one point with a colour.
    EXPECT_EQ(vertices[4].Color, (Editor::SRGBA{9, 9, 9, 9}));
    EXPECT_EQ(vertices[0].Color, (Editor::SRGBA{0, 0, 0, 255}));  // no entry: opaque black
    source.Stamp = 2;
    // The stamp is looked at on builds 1, 4, 7 and so on. Builds 2 and 3 therefore still show the
    // old colours, and build 4 takes the new ones.
    grid.Build(vertices, indices);
    grid.Build(vertices, indices);
    EXPECT_EQ(grid.GetSquareColorRefills(), 1u);  // not due yet
    grid.Build(vertices, indices);
    EXPECT_EQ(grid.GetSquareColorRefills(), 2u);
    grid.Build(vertices, indices);
    grid.Build(vertices, indices);
    // This is build 7, when the next look is due. The stamp is still 2, so the colours are not
    // read again.
    grid.Build(vertices, indices);
    EXPECT_EQ(grid.GetSquareColorRefills(), 2u);  // due, but unchanged
}

}  // namespace
