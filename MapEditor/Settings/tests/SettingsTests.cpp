// The editor's settings: ConfigManager, the render options with fake card
// limits, and the settings file "MapEditorSettings.xml".

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <fstream>
#include <optional>
#include <string>

#include "TwLib/FileSystem/tests/TempFolder.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Settings/EditorSettingsFile.h"
#include "MapEditor/Settings/RenderOptions.h"
#include "MapEditor/Settings/ToolDialogPositions.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Settings/IniFile.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

// ---- ConfigManager ----------------------------------------------------------

TEST(ConfigManagerTest, DefaultsToggleAndTheGlobalIDManager) {
    // A new object already holds all 16 settings at their defaults, so Get answers for them before
    // any file has been read.
    ConfigManager config;
    EXPECT_EQ(config.GetCount(), 16u);
    // Slot 0 is a filler so that the index equals the setting's ID: expected[12] = 1 is
    // ToolDialog, expected[8] = 0 is DrawFogOfWar.
    const uint32_t expected[17] = {0, 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0};
    for (uint32_t number = 1; number <= 16; ++number) EXPECT_EQ(config.Get(number), expected[number]) << number;
    // An ID without a stored value reads as 0 instead of failing. The Toggle(99) below builds on
    // that: it turns the absent 0 into a stored 1.
    EXPECT_EQ(config.Get(0), 0u);
    EXPECT_EQ(config.Get(99), 0u);

    config.Toggle(ConfigDrawGrid);
    config.Toggle(ConfigDrawTerrain);
    config.Toggle(99);
    EXPECT_EQ(config.Get(ConfigDrawGrid), 1u);
    EXPECT_EQ(config.Get(ConfigDrawTerrain), 0u);
    EXPECT_EQ(config.Get(99), 1u);
    // Toggle goes by zero or non-zero, so 7 becomes 0. Flipping only the lowest bit would leave 6
    // here.
    config.Set(ConfigExpertMode, 7);
    config.Toggle(ConfigExpertMode);
    EXPECT_EQ(config.Get(ConfigExpertMode), 0u);

    // The manager found by key must be the very object the class hands out, so that code knowing
    // just the key sees the same names and IDs.
    Tw::CIDManager* names = Tw::GetIDManagerByKey(ConfigManager::kIDManagerKey);
    ASSERT_EQ(names, &ConfigManager::GetIDManager());
    EXPECT_STREQ(names->GetName(ConfigWrapBrush).c_str(), "WrapBrush");
    EXPECT_EQ(names->GetIDByName("AlwaysUpdateBlocking"), 16u);
    ConfigManager second;  // one ID manager for every object
    EXPECT_EQ(&ConfigManager::GetIDManager(), names);
}

// ---- RenderOptions ----------------------------------------------------------

class CFakeLimits final : public IRenderLimits {
public:
    // Stands in for a graphics card. A test sets m_OldShaders before ReadFromOptions runs and
    // afterwards looks at what was asked of the limits.
    bool IsPixelShaderBelow2() const override { return m_OldShaders; }
    void GetLevelRange(bool lowEnd, SRenderLevels& minimum, SRenderLevels& maximum) const override {
        m_AskedLowEnd = lowEnd;
        minimum = SRenderLevels{};
        // The raised minimum lets a ShadowMapSize of 0 in the options show that the lower bound is
        // applied. The range is the same for low-end and capable cards, so differences between the
        // two come from elsewhere.
        minimum.ShadowMapSize = 1;
        maximum = SRenderLevels{3, 1, 1, 3, 2, 1, 4, 2, 3, 2};
    }
    int32_t GetTextureResolutionSetting() const override { return 1; }
    int32_t GetTerrainLimit(int32_t textureLevel, bool noShader) const override {
        // Each call is logged as a letter, its arguments and "n" or "s" for noShader: "T3s" is
        // textureLevel 3 with shaders. All three limit methods append to one string, which makes
        // their order checkable as well as their arguments.
        m_Calls += "T" + std::to_string(textureLevel) + (noShader ? "n" : "s");
        return noShader ? 0 : 2;
    }
    int32_t GetShadowLimit(int32_t textureLevel, int32_t terrain, bool noShader) const override {
        m_Calls += " S" + std::to_string(textureLevel) + std::to_string(terrain) + (noShader ? "n" : "s");
        return 2;
    }
    int32_t GetReflectionLimit(int32_t textureLevel, int32_t terrain, int32_t shadow, bool noShader) const override {
        m_Calls += " R" + std::to_string(textureLevel) + std::to_string(terrain) + std::to_string(shadow) +
                   (noShader ? "n" : "s");
        return 1;
    }

    bool m_OldShaders = false;
    // Mutable because the interface's methods are const and still have to record what they were
    // asked.
    mutable bool m_AskedLowEnd = false;
    mutable std::string m_Calls;
};

// Parses the text from memory, so no file is needed. Used as a temporary, the result lives until
// the end of the calling statement, and the checks that follow rest on levels the RenderOptions
// has stored itself.
std::unique_ptr<Tw::IniFile> OptionsWith(const std::string& text) {
    auto options = std::make_unique<Tw::IniFile>();
    options->Load(text.data(), static_cast<uint32_t>(text.size()));
    return options;
}

TEST(RenderOptionsTest, DefaultsThenTheOptionsFileThenTheLimitsInOrder) {
    CFakeLimits limits;
    // No options: the defaults of a capable card, limited.  The default
    // texture resolution is 3 - 1 = 2, so the limits see level 1.
    RenderOptions plain(limits);
    plain.ReadFromOptions(*OptionsWith(""));
    EXPECT_FALSE(plain.IsLowEnd());
    EXPECT_EQ(plain.GetLevels(), (SRenderLevels{1, 1, 1, 2, 1, 1, 1, 1, 3, 2}));
    // Terrain is asked first, then shadow, then reflection, each seeing the levels already
    // limited. The 2 in "R112s" is the shadow map size after its own limit of 2, not the default
    // before it.
    EXPECT_EQ(limits.m_Calls, "T1s S11s R112s");

    // Values of the file: one below its minimum, some above the maximum;
    // "TextureResolution" 0 makes the limits see level 3.
    limits.m_Calls.clear();
    RenderOptions read(limits);
    read.ReadFromOptions(*OptionsWith("[Display]\nReflections=5\nTerrain=9\nShadowMapSize=0\nOcclusion=-4\n"
                                     "Ornamental=7\nAnimationQuality=1\nAnisotropy=3\nEdgeSmoothing=9\n"
                                     "Clutter=2\nShader=1\nTextureResolution=0\n"));
    // Reflections=5 is held at the limit 1, Occlusion=-4 rises to 0, ShadowMapSize=0 rises to its
    // minimum 1, and Anisotropy=3 is within its range and stays. Terrain=9 comes down to 2, which
    // is the second digit in "S32s" below.
    EXPECT_EQ(read.GetLevels(), (SRenderLevels{1, 1, 0, 1, 2, 1, 3, 2, 2, 1}));
    EXPECT_EQ(limits.m_Calls, "T3s S32s R321s");
}

TEST(RenderOptionsTest, ShaderZeroIsLowEndAndForcesAnimationQualityZero) {
    CFakeLimits limits;
    RenderOptions options(limits);
    // AnimationQuality=1 would be within the fake's range, so the 0 expected below can only come
    // from the low-end rule.
    options.ReadFromOptions(*OptionsWith("[Display]\nShader=0\nAnimationQuality=1\n"));
    EXPECT_TRUE(options.IsLowEnd());
    EXPECT_TRUE(limits.m_AskedLowEnd);
    EXPECT_EQ(options.GetLevels().AnimationQuality, 0);
    EXPECT_EQ(options.GetLevels().Shader, 0);
    // Low-end defaults: shadow map 1, the rest 0.
    EXPECT_EQ(options.GetLevels(), (SRenderLevels{0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
    // The "n" in all three calls shows that low-end reaches the limits as noShader. Terrain is
    // passed on as 0 and the shadow map size as 1.
    EXPECT_EQ(limits.m_Calls, "T1n S10n R101n");

    // Old pixel shaders are low-end too, whatever the file's "Shader" says.
    CFakeLimits old;
    old.m_OldShaders = true;
    RenderOptions oldCard(old);
    oldCard.ReadFromOptions(*OptionsWith("[Display]\nShader=2\n"));
    EXPECT_TRUE(oldCard.IsLowEnd());
    // The level read from the file is kept at 2 although the card counts as low-end, so IsLowEnd
    // cannot be worked out from the Shader level alone. Clutter, absent from the file, takes the
    // low-end default 0.
    EXPECT_EQ(oldCard.GetLevels().Shader, 2);
    EXPECT_EQ(oldCard.GetLevels().Clutter, 0);
}

// ---- the settings file ------------------------------------------------------

std::string ConfigValuesText(const ConfigManager& config) {
    // Indexed by setting ID, with an empty slot 0. The names are spelled out here instead of being
    // asked from the ID manager, so a name changed there shows up as a difference in the written
    // text.
    static const char* names[17] = {"",           "DrawGrid",        "DrawTerrain",        "DrawWater",
                                    "DrawEffects", "DrawShadows",    "DrawClutter",        "DrawRoads",
                                    "DrawFogOfWar", "DrawEntities",  "DrawScriptEntities", "ExpertMode",
                                    "ToolDialog",  "BalloonTips",    "AlignToGrid",        "WrapBrush",
                                    "AlwaysUpdateBlocking"};
    std::string text;
    // Writes 16 entries in ID order whatever the object holds: a setting it lacks would appear
    // with the value 0. A test that needs an entry missing has to cut it out of the text.
    for (uint32_t n = 1; n <= 16; ++n) {
        text += "   <ConfigValue>\r\n    <ID>" + std::string(names[n]) + "</ID>\r\n    <Value>" +
                std::to_string(config.Get(n)) + "</Value>\r\n   </ConfigValue>\r\n";
    }
    return text;
}

// Builds the entries for tools 1 to count, so a test can also produce a list that is shorter than
// the full 17.
std::string ToolDialogsText(const ToolDialogPositions& tools, uint32_t count) {
    std::string text;
    for (uint32_t tool = 1; tool <= count; ++tool) {
        text += "   <ToolDialog>\r\n    <ToolID>" + std::string(ToolDialogPositions::GetToolName(tool)) +
                "</ToolID>\r\n";
        // A tool without a stored position still gets its entry, with the ToolID alone. Leaving
        // the entry out would change the number of entries, which decides whether the reader
        // applies the list.
        if (const auto& p = tools.Get(tool)) {
            // The edges go out as Bottom, Left, Right, Top, while SWindowRect is filled as Left,
            // Top, Right, Bottom: {10, 20, 300, 400} gives Bottom 400, Left 10, Right 300, Top 20.
            text += "    <Position>\r\n     <Bottom>" + std::to_string(p->Bottom) + "</Bottom>\r\n     <Left>" +
                    std::to_string(p->Left) + "</Left>\r\n     <Right>" + std::to_string(p->Right) +
                    "</Right>\r\n     <Top>" + std::to_string(p->Top) + "</Top>\r\n    </Position>\r\n";
        }
        text += "   </ToolDialog>\r\n";
    }
    return text;
}

// The writer's form: the nameless collection of the Display block counts as
// a level of indentation; an element opened and closed at once stays on one
// line.
std::string SettingsText(const SWindowRect& r, const std::string& configValues, const std::string& toolDialogs) {
    // Compared byte for byte with the writer's output, so the CRLF line ends, the indentation and
    // the order of the blocks are all part of the expected form.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<MapEditorSettings>\r\n"
           " <MainWnd>\r\n"
           "  <MainWindowRect>\r\n"
           "   <Bottom>" + std::to_string(r.Bottom) + "</Bottom>\r\n"
           "   <Left>" + std::to_string(r.Left) + "</Left>\r\n"
           "   <Right>" + std::to_string(r.Right) + "</Right>\r\n"
           "   <Top>" + std::to_string(r.Top) + "</Top>\r\n"
           "  </MainWindowRect>\r\n"
           " </MainWnd>\r\n"
           " <Display>\r\n" + configValues +
           " </Display>\r\n"
           " <ToolManager>\r\n"
           "  <ToolDialogPositions>\r\n" + toolDialogs +
           "  </ToolDialogPositions>\r\n"
           " </ToolManager>\r\n"
           " <RenderOptions> </RenderOptions>\r\n"
           "</MapEditorSettings>\r\n";
}

TEST(EditorSettingsFileTest, WritesTheExactFormAndReadsItBack) {
    ConfigManager config;
    config.Toggle(ConfigExpertMode);
    ToolDialogPositions tools;
    tools.Set(2, SWindowRect{10, 20, 300, 400});
    // Tool 17 is the last one, and its negative Left must come back as -5: tool dialogs do not get
    // the correction to 0 that the main window gets.
    tools.Set(17, SWindowRect{-5, 0, 5, 9});
    // 1000 x 800 with no negative edge, so the correction on reading leaves it alone and the
    // rectangle can be compared directly.
    const SWindowRect window{100, 50, 1100, 850};

    Tw::CMemoryStream stream;
    WriteEditorSettings(stream, window, config, tools);
    const std::string expected = SettingsText(window, ConfigValuesText(config), ToolDialogsText(tools, 17));
    EXPECT_EQ(Tw::Testing::StreamText(stream), expected);

    ConfigManager readConfig;
    // Set against the written value 1, so the 1 expected after reading must have come from the
    // stream.
    readConfig.Set(ConfigExpertMode, 0);
    ToolDialogPositions readTools;
    SEditorSettingsRead result;
    ReadEditorSettings(stream, result, readConfig, readTools);
    EXPECT_TRUE(result.MainWindowRead);
    EXPECT_EQ(result.MainWindow, window);
    EXPECT_TRUE(result.ToolDialogsRead);
    EXPECT_EQ(readConfig.Get(ConfigExpertMode), 1u);
    EXPECT_EQ(readConfig.GetCount(), 16u);
    EXPECT_EQ(readTools.Get(2), tools.Get(2));
    EXPECT_EQ(readTools.Get(17), tools.Get(17));
    // An entry without a Position reads back as no position, not as a rectangle of zeros.
    EXPECT_FALSE(readTools.Get(1).has_value());
}

TEST(EditorSettingsFileTest, MissingSettingsReadAsZeroAndOnlySeventeenToolDialogsApply) {
    ConfigManager written;
    ToolDialogPositions tools;
    // The tool number is stored as Bottom, so every rectangle differs and a position given to the
    // wrong tool would be noticed.
    for (uint32_t tool = 1; tool <= 17; ++tool) tools.Set(tool, SWindowRect{1, 2, 3, static_cast<int32_t>(tool)});
    std::string values = ConfigValuesText(written);
    // Drop ToolDialog from the Display block.
    const size_t at = values.find("   <ConfigValue>\r\n    <ID>ToolDialog<");
    ASSERT_NE(at, std::string::npos);
    // Cuts the whole entry with its line end: "</ConfigValue>" has 14 characters and CRLF two
    // more, hence the 16 added to the position found.
    values.erase(at, values.find("</ConfigValue>\r\n", at) + 16 - at);

    struct SCase {
        uint32_t toolEntries;
        bool applied;
    };
    // The list is taken whole or not at all: with 16 entries even the valid position of tool 5 is
    // ignored.
    for (const SCase& c : {SCase{17, true}, SCase{16, false}}) {
        const std::string text = SettingsText(SWindowRect{100, 100, 400, 300}, values, ToolDialogsText(tools, c.toolEntries));
        auto stream = Tw::Testing::StreamWith(text, "MapEditorSettings.xml");
        ConfigManager config;
        ToolDialogPositions read;
        // A marker that differs from the file's {1, 2, 3, 5}. It is overwritten when the list is
        // applied and survives when it is not.
        read.Set(5, SWindowRect{9, 9, 9, 9});
        SEditorSettingsRead result;
        ReadEditorSettings(*stream, result, config, read);
        EXPECT_EQ(config.Get(ConfigToolDialog), 0u) << "a missing setting reads as 0, not its default 1";
        EXPECT_EQ(config.Get(ConfigBalloonTips), 1u);
        // Reading replaces the set of settings and does not merge into it: 16 defaults before, 15
        // entries in the file, 15 afterwards.
        EXPECT_EQ(config.GetCount(), 15u);
        // 300 x 200 at (100, 100) becomes 640 x 480.
        EXPECT_EQ(result.MainWindow, (SWindowRect{100, 100, 740, 580}));
        EXPECT_EQ(result.ToolDialogsRead, c.applied) << c.toolEntries;
        EXPECT_EQ(read.Get(5), c.applied ? tools.Get(5) : std::optional<SWindowRect>(SWindowRect{9, 9, 9, 9}));
    }
}

TEST(EditorSettingsFileTest, MainWindowCorrections) {
    struct SCase {
        SWindowRect in;
        SWindowRect out;
    };
    // A window under 640 x 480 grows from its top left corner, also when its edges are swapped:
    // {10, 10, 5, 5} ends at 10 + 640 and 10 + 480. Negative Left and Top become 0 while Right and
    // Bottom stay, so the second case shrinks from 1020 x 930 to 1000 x 900. Exactly 640 x 480 is
    // left as it is.
    for (const SCase& c : {SCase{{100, 100, 400, 300}, {100, 100, 740, 580}},
                           SCase{{-20, -30, 1000, 900}, {0, 0, 1000, 900}},
                           SCase{{10, 10, 650, 490}, {10, 10, 650, 490}},
                           SCase{{10, 10, 5, 5}, {10, 10, 650, 490}}}) {
        EXPECT_EQ(CorrectMainWindowRect(c.in), c.out) << c.in.Left << "," << c.in.Top;
    }
}

TEST(EditorSettingsFileTest, TheDiskFileIsReplacedWholeAndBadFilesKeepWhatWasReadBefore) {
    const Tw::Testing::CTempFolder temp;
    const std::filesystem::path folder = temp.Path();
    const std::string path = (folder / kEditorSettingsFileName).string();

    ConfigManager config;
    ToolDialogPositions tools;
    SEditorSettingsRead result;
    // Missing: nothing read, defaults stay.
    EXPECT_FALSE(LoadEditorSettingsFile(path, result, config, tools));
    EXPECT_FALSE(result.MainWindowRead);
    // Still the default 1. Had an empty document been applied, the missing setting would read as
    // 0.
    EXPECT_EQ(config.Get(ConfigToolDialog), 1u);

    config.Set(ConfigDrawGrid, 1);
    ASSERT_TRUE(SaveEditorSettingsFile(path, SWindowRect{0, 0, 800, 600}, config, tools));
    // The new content is first written beside the target under this name, and nothing of it may
    // remain after a successful save.
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    ConfigManager readBack;
    EXPECT_TRUE(LoadEditorSettingsFile(path, result, readBack, tools));
    EXPECT_EQ(readBack.Get(ConfigDrawGrid), 1u);

    // Saving the same settings again leaves the file itself alone (same
    // inode, no aside file); a change replaces it.
    const auto inode = [&path] {
        // The inode number tells a replaced file from one left alone, which equal contents could
        // not. A failed stat gives 0.
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    const ino_t first = inode();
    ASSERT_TRUE(SaveEditorSettingsFile(path, SWindowRect{0, 0, 800, 600}, config, tools));
    EXPECT_EQ(inode(), first);
    config.Set(ConfigDrawGrid, 0);
    ASSERT_TRUE(SaveEditorSettingsFile(path, SWindowRect{0, 0, 800, 600}, config, tools));
    // The old file still exists while its replacement is written beside it, so the two cannot
    // share an inode number.
    EXPECT_NE(inode(), first);
    EXPECT_TRUE(LoadEditorSettingsFile(path, result, readBack, tools));
    EXPECT_EQ(readBack.Get(ConfigDrawGrid), 0u);
    config.Set(ConfigDrawGrid, 1);
    ASSERT_TRUE(SaveEditorSettingsFile(path, SWindowRect{0, 0, 800, 600}, config, tools));

    // A write that cannot finish (the folder is gone) keeps nothing half
    // written; one into a read-only place fails and leaves the old file.
    EXPECT_FALSE(SaveEditorSettingsFile((folder / "missing" / "x.xml").string(), SWindowRect{}, config, tools));
    const std::string before = Tw::Testing::ReadFileBytes(path);
    std::filesystem::create_directory(path + ".part");  // the aside name is taken by a folder
    // The entry inside keeps the folder from being empty, so a plain remove of the aside name
    // cannot clear the way for the save.
    std::filesystem::create_directory(path + ".part/keep");
    // The rectangle differs from the saved one. With equal settings the save would find nothing to
    // change and succeed without needing the aside file.
    EXPECT_FALSE(SaveEditorSettingsFile(path, SWindowRect{1, 1, 900, 900}, config, tools));
    EXPECT_EQ(Tw::Testing::ReadFileBytes(path), before);
    std::filesystem::remove_all(path + ".part");

    // A file broken after the main window: the rectangle read stays.
    std::string text = before;
    // Both tags are renamed, 9 and 10 characters long, so the XML stays well formed and the error
    // is the missing Display block, met after the main window has been read.
    text.replace(text.find("<Display>"), 9, "<Dsplay>");
    text.replace(text.find("</Display>"), 10, "</Dsplay>");
    {
        // The inner scope closes the stream, so all bytes are on disk before the file is loaded.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // A fresh result, so MainWindowRead and the rectangle cannot be left over from the earlier
    // successful loads.
    SEditorSettingsRead broken;
    ConfigManager untouched;
    EXPECT_FALSE(LoadEditorSettingsFile(path, broken, untouched, tools));
    EXPECT_TRUE(broken.MainWindowRead);
    EXPECT_EQ(broken.MainWindow, (SWindowRect{0, 0, 800, 600}));
    std::filesystem::remove_all(folder);
}

}  // namespace
