// The settings of an editor run: the settings file read at start-up into the
// process-wide objects and written on closing, and the game's options file
// feeding the render options.

#include <gtest/gtest.h>

#include <cstdint>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Settings/DisplayOptionsFile.h"
#include "MapEditor/Settings/EditorRunSettings.h"
#include "MapEditor/Settings/EditorSettingsFile.h"
#include "MapEditor/Settings/RenderOptions.h"
#include "MapEditor/Settings/ToolDialogPositions.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/Settings/IniFile.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

// A folder of its own per test, removed afterwards.
class CSettingsFolder {
public:
    explicit CSettingsFolder(const char* name)
        : m_Path(std::filesystem::path(testing::TempDir()) / (std::string(name) + "-" + std::to_string(getpid()))) {
        std::filesystem::remove_all(m_Path);
        std::filesystem::create_directories(m_Path);
    }
    ~CSettingsFolder() { std::filesystem::remove_all(m_Path); }
    Tw::CStr Folder() const { return Tw::CStr(m_Path.string().c_str()); }
    std::string File(const char* name) const { return (m_Path / name).string(); }

private:
    std::filesystem::path m_Path;
};

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The process-wide settings back at their defaults.
void ResetProcessSettings() {
    ConfigManager defaults;
    Tw::CMemoryStream stream;
    ToolDialogPositions none;
    WriteEditorSettings(stream, SWindowRect{}, defaults, none);
    SEditorSettingsRead read;
    ReadEditorSettings(stream, read, GetConfigManager(), GetToolDialogPositions());
}

class CFlatLimits final : public IRenderLimits {
public:
    bool IsPixelShaderBelow2() const override { return false; }
    void GetLevelRange(bool, SRenderLevels& minimum, SRenderLevels& maximum) const override {
        minimum = SRenderLevels{};
        maximum = SRenderLevels{2, 1, 2, 4, 2, 2, 4, 2, 4, 2};
    }
    int32_t GetTextureResolutionSetting() const override { return 0; }
    int32_t GetTerrainLimit(int32_t, bool) const override { return 2; }
    int32_t GetShadowLimit(int32_t, int32_t, bool) const override { return 4; }
    int32_t GetReflectionLimit(int32_t, int32_t, int32_t, bool) const override { return 2; }
};

TEST(DisplayOptionsFileTest, TheOptionsFileFeedsTheRenderOptions) {
    CSettingsFolder folder("display-options");
    EXPECT_EQ(DisplayOptionsPath(Tw::CStr("C:\\Docs\\Config")), Tw::CStr("C:\\Docs\\Config\\Options.ini"));
    const std::string path = Tw::ToDiskPath(DisplayOptionsPath(folder.Folder()).View());
    ASSERT_EQ(path, folder.File("Options.ini"));
    CFlatLimits limits;

    // Missing: no error, every level at its default.
    Tw::IniFile options;
    EXPECT_FALSE(LoadDisplayOptions(path, options));
    EXPECT_EQ(options.GetInt("Display", "Shader", 7), 7);
    EXPECT_EQ(RenderOptions(limits).ReadFromOptions(options).GetLevels(), (SRenderLevels{1, 1, 1, 3, 1, 1, 1, 1, 3, 2}));

    WriteText(path, "[Sound]\r\nShader=2\r\n[Display]\r\nShader=0\r\nAnimationQuality=2\r\nClutter=9\r\n"
                    "TextureResolution=1\r\n");
    ASSERT_TRUE(LoadDisplayOptions(path, options));
    RenderOptions read(limits);
    read.ReadFromOptions(options);
    EXPECT_TRUE(read.IsLowEnd());
    EXPECT_EQ(read.GetLevels().Shader, 0);
    EXPECT_EQ(read.GetLevels().AnimationQuality, 0);
    EXPECT_EQ(read.GetLevels().Clutter, 4);

    // Not a file: logged, the options empty again.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_FALSE(LoadDisplayOptions(path, options));
    EXPECT_EQ(options.GetInt("Display", "Shader", 7), 7);
}

TEST(EditorRunSettingsTest, TheDefaultMainWindowIsCentred) {
    EXPECT_EQ(DefaultMainWindowRect(1280, 1024), (SWindowRect{128, 128, 1152, 896}));
    EXPECT_EQ(DefaultMainWindowRect(800, 600), (SWindowRect{0, 0, 800, 600}));
    EXPECT_EQ(DefaultMainWindowRect(0, 0), (SWindowRect{0, 0, 1024, 768}));
}

TEST(EditorRunSettingsTest, TheMainWindowIsPutOnTheScreen) {
    struct SCase {
        SWindowRect in;
        SWindowRect out;
    };
    for (const SCase& c : {SCase{{128, 128, 1152, 896}, {128, 128, 1152, 896}},
                           // A damaged rectangle: the whole screen, not four.
                           SCase{{0, 0, 7680, 4320}, {0, 0, 1280, 1024}},
                           SCase{{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0, 1280, 1024}},
                           // Off the right and bottom edges: moved back on.
                           SCase{{1900, 1000, 2540, 1480}, {640, 544, 1280, 1024}},
                           SCase{{-300, -20, 700, 500}, {0, 0, 1000, 520}}}) {
        EXPECT_EQ(FitMainWindowRectToScreen(c.in, 1280, 1024), c.out) << c.in.Left << "," << c.in.Top;
    }
    EXPECT_EQ(FitMainWindowRectToScreen(SWindowRect{5, 6, 7000, 8000}, 0, 0), (SWindowRect{5, 6, 7000, 8000}));
}

TEST(EditorRunSettingsTest, ReadAtStartUpIntoTheProcessAndWrittenOnClosing) {
    CSettingsFolder folder("run-settings");
    ResetProcessSettings();
    EXPECT_EQ(EditorSettingsPath(Tw::CStr("C:\\Docs\\MapEditor")),
              Tw::CStr("C:\\Docs\\MapEditor\\MapEditorSettings.xml"));

    // No file: nothing read, the defaults and the given rectangle stay.
    SWindowRect mainWindow{5, 6, 1029, 774};
    EXPECT_FALSE(ReadEditorSettingsAtStartUp(folder.Folder(), mainWindow));
    EXPECT_EQ(mainWindow, (SWindowRect{5, 6, 1029, 774}));
    EXPECT_EQ(GetConfigManager().Get(ConfigToolDialog), 1u);

    // A file as an earlier run left it, 300 x 200 at (100, 100), without
    // ToolDialog, with 17 tool dialogs.
    ConfigManager earlier;
    earlier.Set(ConfigDrawGrid, 1);
    ToolDialogPositions tools;
    tools.Set(7, SWindowRect{40, 50, 240, 350});
    Tw::CMemoryStream stream;
    WriteEditorSettings(stream, SWindowRect{100, 100, 400, 300}, earlier, tools);
    std::string text = Tw::Testing::StreamText(stream);
    const size_t at = text.find("   <ConfigValue>\r\n    <ID>ToolDialog<");
    ASSERT_NE(at, std::string::npos);
    text.erase(at, text.find("</ConfigValue>\r\n", at) + 16 - at);
    WriteText(folder.File("MapEditorSettings.xml"), text);

    EXPECT_TRUE(ReadEditorSettingsAtStartUp(folder.Folder(), mainWindow));
    EXPECT_EQ(mainWindow, (SWindowRect{100, 100, 740, 580}));
    EXPECT_EQ(GetConfigManager().Get(ConfigToolDialog), 0u);
    EXPECT_EQ(GetConfigManager().Get(ConfigDrawGrid), 1u);
    EXPECT_EQ(GetToolDialogPositions().Get(7), (SWindowRect{40, 50, 240, 350}));

    // Closing writes what the run holds: the corrected rectangle, no
    // ToolDialog entry, the tool dialog read.
    GetConfigManager().Set(ConfigExpertMode, 1);
    ASSERT_TRUE(WriteEditorSettingsOnClose(folder.Folder(), mainWindow));
    Tw::CMemoryStream expected;
    WriteEditorSettings(expected, SWindowRect{100, 100, 740, 580}, GetConfigManager(), GetToolDialogPositions());
    const std::string written = Tw::Testing::ReadFileBytes(folder.File("MapEditorSettings.xml"));
    EXPECT_EQ(written, Tw::Testing::StreamText(expected));
    EXPECT_EQ(written.find("<ID>ToolDialog</ID>"), std::string::npos);
    EXPECT_NE(written.find("<ID>ExpertMode</ID>\r\n    <Value>1</Value>"), std::string::npos);
    // The next run reads it and writes it back byte for byte.
    SWindowRect next;
    ASSERT_TRUE(ReadEditorSettingsAtStartUp(folder.Folder(), next));
    ASSERT_TRUE(WriteEditorSettingsOnClose(folder.Folder(), next));
    EXPECT_EQ(Tw::Testing::ReadFileBytes(folder.File("MapEditorSettings.xml")), written);

    // A file broken after the main window: start-up goes on with the
    // rectangle read before the error.
    text.replace(text.find("<Display>"), 9, "<Dsplay>");
    text.replace(text.find("</Display>"), 10, "</Dsplay>");
    WriteText(folder.File("MapEditorSettings.xml"), text);
    SWindowRect broken{1, 2, 3, 4};
    EXPECT_FALSE(ReadEditorSettingsAtStartUp(folder.Folder(), broken));
    EXPECT_EQ(broken, (SWindowRect{100, 100, 740, 580}));
    ResetProcessSettings();
}

}  // namespace
