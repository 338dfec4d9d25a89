// The main frame's commands on a real map document, driven headless through
// the window model: opening, saving and reloading maps through the file
// menu, the save question, the tools and views, the scripts, and the
// development machine's extras.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "MapEditor/Document/EditorScriptTable.h"
#include "MapEditor/Document/MapEditorDocument.h"
#include "MapEditor/Document/Testing/NullDocumentHost.h"
#include "MapEditor/Document/tests/MapWorldTestSupport.h"
#include "MapEditor/Frame/MainFrame.h"
#include "MapEditor/Frame/MainFrameCommands.h"
#include "MapEditor/Frame/tests/DevelopmentRegistry.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Shell/ShellServices.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Menu.h"
#include "Platform/Win/Ui/Messages.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Strings/Utf.h"
#include "TwLib/System/Registry.h"

extern "C" {
#include <lua.h>
}

namespace MapWorldTest {
namespace {

namespace fs = std::filesystem;
using namespace Platform::Win;
namespace Drive = Platform::Win::Drive;

// Lowers the process's file size limit for its lifetime; writes past it fail
// (EFBIG) in place of stopping the process.
struct SFileSizeLimit {
    explicit SFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &Saved);
        // The signal is ignored before the limit drops; with its default action a write past the
        // limit would end the whole test program.
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = Saved;
        // Only the soft limit is lowered, and it is capped at the hard one because setrlimit
        // refuses a higher value. The untouched hard limit lets the destructor raise the soft one
        // again without special rights.
        lowered.rlim_cur = std::min<rlim_t>(bytes, Saved.rlim_max);
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~SFileSizeLimit() {
        // Restored in the reverse order of the constructor, so no write can meet the low limit
        // while the signal has its old action back.
        setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, OldHandler);
    }
    // A copy would lift the limit when it is destroyed, while the original is still meant to hold
    // it.
    SFileSizeLimit(const SFileSizeLimit&) = delete;
    SFileSizeLimit& operator=(const SFileSizeLimit&) = delete;
    rlimit Saved{};
    void (*OldHandler)(int) = SIG_DFL;
};

// The tools, the map-info wizard and the quest editor, recording calls.
class CRecordingTools final : public Editor::IFrameTools, public Editor::IMapInfoWizard {
public:
    // Calls of both interfaces go into the one list as short texts, so a test can compare a whole
    // sequence and also see the order between the wizard and the tools.
    void SelectTool(int number) override { Calls.push_back("tool " + std::to_string(number)); }
    std::string GetCurrentToolName() const override { return "Select entities"; }
    std::string GetCurrentToolHelp() const override { return "Click an entity to select it."; }
    void NotifyMapChanged() override { Calls.push_back("map changed"); }
    void PlaceCurrentToolDialog() override { Calls.push_back("place dialog"); }
    void SetToolDialogVisible(bool visible) override { Calls.push_back(visible ? "dialog on" : "dialog off"); }
    void ValidateMap() override { Calls.push_back("validate"); }
    void RefreshBlocking() override { Calls.push_back("blocking"); }
    void SetBrushPickedPosition(int index) override { Calls.push_back("brush " + std::to_string(index)); }
    void MapStencil(int kind) override { Calls.push_back("stencil " + std::to_string(kind)); }
    void MapRotation(int kind) override { Calls.push_back("rotation " + std::to_string(kind)); }
    void SmoothMap(int passes) override { Calls.push_back("smooth " + std::to_string(passes)); }
    void MapBorder(int kind) override { Calls.push_back("border " + std::to_string(kind)); }
    void ImportHeightMap(HWND) override { Calls.push_back("height map"); }
    void ImportTextureMap(HWND) override { Calls.push_back("texture map"); }
    void ShowCutsceneEditor(HWND) override { Calls.push_back("cutscene editor"); }
    void HideCutsceneEditor() override { Calls.push_back("hide cutscene editor"); }

    bool Run(Editor::EMapInfoForm form, EGL::CMapInfo& info, HWND) override {
        // The call is recorded before WizardOk is looked at, so a cancelled wizard shows in the
        // list too. On cancel the map info is left untouched.
        Calls.push_back("wizard " + std::to_string(static_cast<int>(form)));
        if (!WizardOk) return false;
        info.SizeX = info.SizeY = 97;
        info.Name = "Wizard map";
        return true;
    }

    std::vector<std::string> Calls;
    bool WizardOk = true;
};

// Answers the frame's questions from plain fields that a test sets or reads. One Tools object
// plays both the tools and the wizard, and clearing WithNeighbours takes both away together.
class CFrameHost final : public Editor::IMainFrameHost {
public:
    Editor::SStatusCursor GetStatusCursor() override { return {}; }
    bool HasView() override { return false; }
    void SaveSettings(const SWindowRect&) override { ++SettingsWritten; }
    void FocusCamera(int32_t, int32_t) override {}
    Editor::IFrameTools* GetTools() override { return WithNeighbours ? &Tools : nullptr; }
    Editor::IMapInfoWizard* GetMapInfoWizard() override { return WithNeighbours ? &Tools : nullptr; }
    std::string GetUserMapsFolder() override { return UserMaps; }
    std::string GetGameProgram() override { return Game; }
    CRecordingTools Tools;
    bool WithNeighbours = true;
    int SettingsWritten = 0;
    std::string UserMaps;
    std::string Game;
};

// Joins a real document, a frame and a recording host. SetUp prepares everything but the frame's
// window: each test opens that itself through Create, because it must first choose whether the
// machine counts as a development machine.
class MainFrameCommandsTest : public CMapWorldTest {
protected:
    void SetUp() override {
        CMapWorldTest::SetUp();
        // The tests compare English menu and dialog texts such as "Save To Folder", so the
        // language is fixed here and given back in TearDown.
        SetResourceLanguage(LANG_ID_ENGLISH_US);
        g_Module.Init();
        g_Module.AddMessageLoop(&m_Loop);
        Tw::SetEngineRegistryKey("Software\\Varnel\\Kelmarsh");
        // The script files are written before the document is constructed, so they are in place
        // from its first moment. Each holds one harmless line that a test can tell apart.
        const std::string scripts = ScriptsFolder();
        fs::create_directories(scripts + "/mapeditor");
        std::ofstream(scripts + "/mapeditor/mapscript.lua") << "-- default map script\n";
        std::ofstream(scripts + "/mapeditor/localmapscript.lua") << "-- default local map script\n";
        std::ofstream(scripts + "/mapeditor/questsystembehavior.lua") << "QuestDefaultsRan = true\n";
        m_Document = std::make_unique<Editor::MapEditorDocument>(TypeDataInit(), 0, m_DocumentHost, "");
        m_Host.UserMaps = Folder("usermaps");
    }
    void TearDown() override {
        // Some tests close or destroy the frame themselves, so the handle alone does not prove
        // that there is still a window to destroy.
        if (m_Frame.m_hWnd != nullptr && IsWindow(m_Frame.m_hWnd)) m_Frame.DestroyWindow();
        MSG message;
        // Takes out whatever messages the test left in the queue, so that the next test does not
        // start with them.
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {}
        g_Module.RemoveMessageLoop();
        m_Document.reset();
        // Without a call of Create there is no earlier store to put back. The store is exchanged
        // before the flag is read again, so the flag follows the restored registry and not the
        // test's one.
        if (m_Registry != nullptr) Tw::SetRegistryStore(m_PreviousRegistry);
        Tw::InitDevelopmentMachineFlag();
        SetResourceLanguage(0);
        CMapWorldTest::TearDown();
    }
    // The order matters: the registry is put in place, the flag is read from it, and only then is
    // the window created. A failed ASSERT here leaves only this helper; the test body would go on
    // with the failure noted.
    void Create(bool development) {
        m_Registry = std::make_unique<EditorTest::CDevelopmentRegistry>(development);
        m_PreviousRegistry = Tw::SetRegistryStore(m_Registry.get());
        Tw::InitDevelopmentMachineFlag();
        ASSERT_NE(m_Frame.CreateEx(), nullptr);
    }
    Editor::MapEditorDocument& Document() { return *m_Document; }
    // Evaluates a Lua expression by storing its tostring text in a global and reading that back,
    // so the number 1 arrives as "1", true as "true" and an unset variable as "nil". An expression
    // that fails leaves the text of the previous probe in place.
    std::string Global(const char* expression) {
        EScr::CLuaState& lua = *Document().GetWorld().GetScriptState();
        lua.RunString((std::string("ProbeResult = tostring(") + expression + ")").c_str());
        lua_State* L = lua.GetLua();
        lua_getglobal(L, "ProbeResult");
        // The text is copied before the pop, since Lua guarantees the pointer only while the value
        // is on the stack.
        std::string text = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    }
    // The sample map of the data, as a folder.
    static std::string SampleMap() { return DataRoot() + "/base/shr/maps/sample"; }
    std::string File(const std::string& name, const std::string& content) {
        const std::string path = m_Root + "/" + name;
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before the path is handed to a command. Binary mode keeps the bytes exactly as given.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    Drive::Session m_Session;
    CMessageLoop m_Loop;
    Editor::CNullDocumentHost m_DocumentHost;
    std::unique_ptr<Editor::MapEditorDocument> m_Document;
    CFrameHost m_Host;
    // Declared after m_Host because it keeps a pointer to it: members are destroyed in reverse
    // order, so the host outlives the frame.
    Editor::CMainFrame m_Frame{&m_Host};
    std::unique_ptr<EditorTest::CDevelopmentRegistry> m_Registry;
    Tw::IRegistryStore* m_PreviousRegistry = nullptr;
};

// Each entity's number, type and position, in slot order.
std::vector<std::string> NumberedEntities() {
    std::vector<std::string> texts;
    const EGL::CEntityManager* entities = EGL::GetEntityManager();
    // Counting starts at slot 1 and includes the highest used slot; empty slots in between are
    // skipped.
    for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* entity = entities->GetSlot(slot).Item;
        if (entity == nullptr) continue;
        char text[96];
        snprintf(text, sizeof text, "%u %u@%.1f,%.1f", entity->GetID(), entity->EntityType, entity->GetPosition().X,
                 entity->GetPosition().Y);
        texts.push_back(text);
    }
    return texts;
}

TEST_F(MainFrameCommandsTest, TheSampleMapSavedAsAnArchiveReopensEqual) {
    Create(true);
    // Open Folder (development machines), Save As an archive, Open it again.
    Drive::AnswerFolderDialog(Tw::Utf8ToUtf16(SampleMap()));
    Drive::Command(Editor::CmdOpenFolder);
    ASSERT_STREQ(Document().GetMapPath().c_str(), SampleMap().c_str());
    const std::vector<std::string> entities = Entities();
    // Without entities the comparisons after reopening would hold trivially.
    ASSERT_FALSE(entities.empty());
    const std::string name = Document().GetMapInfo().Name.c_str();
    // The watchtower's weapons are made after the shallow-water fish that
    // the load adds to the folder's map and the archive holds: both loads
    // number every entity alike.
    const std::vector<std::string> numbered = NumberedEntities();
    uint32_t checksum = 0;
    // The checksum is taken before saving, to be compared with the one of the reopened archive. It
    // reaches the game logic's state beyond the numbers, types and positions listed in the texts.
    Document().GetWorld().GetGameLogic()->ComputeStateChecksum(&checksum);

    const std::string archive = m_Host.UserMaps + "/Sample Copy.kmmap";
    Drive::AnswerFileDialog(Tw::Utf8ToUtf16(archive));
    Drive::Command(Editor::CmdFileSaveAs);
    ASSERT_TRUE(fs::is_regular_file(archive));
    const FileDialogRequest& save = Drive::Recorded().fileDialogs.back();
    EXPECT_FALSE(save.open);
    EXPECT_EQ(save.filters, (std::vector<FileFilter>{{u"Map Archive", u"*.kmmap"}}));
    EXPECT_EQ(save.initialFolder, Tw::Utf8ToUtf16(m_Host.UserMaps));

    Drive::AnswerFolderDialog(Tw::Utf8ToUtf16(SampleMap()));
    Drive::Command(Editor::CmdOpenFolder);  // away from the copy first
    // With a new map in between, the path, entities and checksum compared below have to come from
    // opening the archive and cannot be left over.
    Document().NewMap();
    Drive::AnswerFileDialog(Tw::Utf8ToUtf16(archive));
    Drive::Command(Editor::CmdFileOpen);
    EXPECT_TRUE(Drive::Recorded().fileDialogs.back().open);
    EXPECT_STREQ(Document().GetMapPath().c_str(), archive.c_str());
    EXPECT_EQ(Entities(), entities);
    EXPECT_STREQ(Document().GetMapInfo().Name.c_str(), name.c_str());
    EXPECT_EQ(NumberedEntities(), numbered);
    uint32_t reopened = 0;
    Document().GetWorld().GetGameLogic()->ComputeStateChecksum(&reopened);
    EXPECT_EQ(reopened, checksum);
    EXPECT_FALSE(Document().IsModified());
}

TEST_F(MainFrameCommandsTest, OpenRunsTheMapChangeStepsAlsoWhenCancelled) {
    Create(false);
    // The function counts its calls, starting from an unset variable: the first call gives 1 and a
    // second would give 2, so the "1" below means exactly one call.
    Document().GetWorld().RunString("function GameCallback_MapChanged() MapChanges = (MapChanges or 0) + 1 end");
    // std::nullopt answers the dialog as cancelled. Answers are lined up before the command,
    // because the dialog opens and closes while the command runs.
    Drive::AnswerFileDialog(std::nullopt);
    Drive::Command(Editor::CmdFileOpen);
    EXPECT_EQ(Global("MapChanges"), "1");
    // The whole list is compared, so an extra step, a missing one or a changed order fails the
    // test.
    EXPECT_EQ(m_Host.Tools.Calls, (std::vector<std::string>{"brush 2", "tool 1", "hide cutscene editor", "map changed"}));
    EXPECT_EQ(m_Frame.UIGetCheck(Editor::CmdToolSelect), 1);

    // A file that is no map: the load error, and the document's new map.
    Drive::AnswerFileDialog(Tw::Utf8ToUtf16(File("broken.kmmap", "no archive")));
    Drive::ExpectMessageBox(u"Could not open map file.", IDOK);
    Drive::Command(Editor::CmdFileOpen);
    // The broken file's path is not kept, so a later Save has no reason to write over that file.
    EXPECT_TRUE(Document().GetMapPath().IsEmpty());
    EXPECT_EQ(Drive::Recorded().messageBoxes.back().caption, u"Error");
}

TEST_F(MainFrameCommandsTest, TheSaveQuestion) {
    Create(false);
    Document().NewMap();
    Document().SetModified(true);
    // The count is taken first so that the check below sees only the dialogs of this command; an
    // open dialog after the save dialog would make it two more.
    const size_t dialogs = Drive::Recorded().fileDialogs.size();
    // Yes, then a cancelled save dialog: the map stays open, nothing loads.
    Drive::ExpectMessageBox(u"The current map has not been saved. Save now?", IDYES);
    Drive::AnswerFileDialog(std::nullopt);
    Drive::Command(Editor::CmdFileOpen);
    EXPECT_EQ(Drive::Recorded().fileDialogs.size(), dialogs + 1);  // only the save dialog
    EXPECT_FALSE(Drive::Recorded().fileDialogs.back().open);
    EXPECT_TRUE(Document().IsModified());
    // This differs from cancelling the open dialog, which still runs the map change steps:
    // cancelling the save ends the command before any of them.
    EXPECT_TRUE(m_Host.Tools.Calls.empty());

    // Cancel on closing: the settings are written, the frame stays.
    Drive::ExpectMessageBox(u"Save now?", IDCANCEL);
    Drive::Close(m_Frame.m_hWnd);
    EXPECT_EQ(m_Host.SettingsWritten, 1);
    EXPECT_TRUE(IsWindow(m_Frame.m_hWnd));

    // Yes and a name: saved as an archive, then the command goes on.
    const std::string archive = m_Host.UserMaps + "/answered";
    Drive::ExpectMessageBox(u"Save now?", IDYES);
    // The answers are used in order: the first names the file to save, the second cancels the open
    // dialog that follows once the map is saved.
    Drive::AnswerFileDialog(Tw::Utf8ToUtf16(archive));
    Drive::AnswerFileDialog(std::nullopt);
    Drive::Command(Editor::CmdFileOpen);
    // The answer was "answered" without an extension; saving added ".kmmap".
    EXPECT_TRUE(fs::is_regular_file(archive + ".kmmap"));
    EXPECT_FALSE(Document().IsModified());
    EXPECT_EQ(m_Host.Tools.Calls.back(), "map changed");

    // No: the frame closes.
    Document().SetModified(true);
    // Saving cleared the modified flag, so it had to be set again for the question to come up at
    // all.
    Drive::ExpectMessageBox(u"Save now?", IDNO);
    Drive::Command(Editor::CmdAppExit);
    EXPECT_FALSE(IsWindow(m_Frame.m_hWnd));
}

TEST_F(MainFrameCommandsTest, SaveWithoutPathAsksWhereAndFailuresAreShown) {
    Create(false);
    Document().NewMap();
    // Another machine asks for an archive.
    const std::string archive = m_Host.UserMaps + "/first.kmmap";
    Drive::AnswerFileDialog(Tw::Utf8ToUtf16(archive));
    // NewMap leaves the document without a path, which turns this plain Save into one that asks
    // for a place.
    SendMessage(m_Frame.m_hWnd, WM_COMMAND, Editor::CmdFileSave, 0);
    EXPECT_TRUE(fs::is_regular_file(archive));
    // The document takes over the chosen path.
    EXPECT_STREQ(Document().GetMapPath().c_str(), archive.c_str());

    // A save that cannot be written shows the save error; the old archive stays.
    fs::create_directories(m_Root + "/taken.kmmap/inside");
    // The name belongs to a folder that has another folder inside it, so no file can be created
    // there or moved onto it, and the save has to fail.
    Drive::AnswerFileDialog(Tw::Utf8ToUtf16(m_Root + "/taken.kmmap"));
    Drive::ExpectMessageBox(u"Could not save map file.", IDOK);
    Drive::Command(Editor::CmdFileSaveAs);
    EXPECT_TRUE(fs::is_regular_file(archive));
}

TEST_F(MainFrameCommandsTest, DevelopmentMachinesSaveNewMapsAsFolders) {
    Create(true);
    Document().NewMap();
    const std::string folder = Folder("devmap");
    Drive::AnswerFolderDialog(Tw::Utf8ToUtf16(folder));
    SendMessage(m_Frame.m_hWnd, WM_COMMAND, Editor::CmdFileSave, 0);
    // Info.xml inside the chosen folder shows that the map was written as loose files and not as
    // one archive.
    EXPECT_TRUE(fs::is_regular_file(folder + "/Info.xml"));
    EXPECT_EQ(Drive::Recorded().folderDialogs.back().title, u"Save To Folder");
}

TEST_F(MainFrameCommandsTest, NewRunsTheWizardAndCancelStillChangesTheMap) {
    Create(false);
    Drive::Command(Editor::CmdFileNew);
    EXPECT_EQ(Document().GetMapInfo().SizeX, 97);
    EXPECT_STREQ(Document().GetMapInfo().Name.c_str(), "Wizard map");
    // The wizard comes first and the map change steps follow it, so they meet the finished map
    // info.
    EXPECT_EQ(m_Host.Tools.Calls.front(), "wizard 0");
    EXPECT_EQ(m_Host.Tools.Calls.back(), "map changed");

    // The list is emptied so that the second run can be compared as a whole.
    m_Host.Tools.Calls.clear();
    m_Host.Tools.WizardOk = false;
    Document().GetWorld().RunString("function GameCallback_MapChanged() MapChanges = 1 end");
    Drive::Command(Editor::CmdFileNew);
    // The size is still that of the first run, because a cancelled wizard returns before it writes
    // any map info. The map change steps below run all the same.
    EXPECT_EQ(Document().GetMapInfo().SizeX, 97);
    EXPECT_EQ(m_Host.Tools.Calls, (std::vector<std::string>{"wizard 0", "brush 2", "tool 1", "hide cutscene editor",
                                                            "map changed"}));
    EXPECT_EQ(Global("MapChanges"), "1");
}

TEST_F(MainFrameCommandsTest, CommandsWithoutTheirNeighboursAreDisabled) {
    // Taken away before the window is created, so the frame finds neither tools nor wizard when it
    // sets up its commands.
    m_Host.WithNeighbours = false;
    Create(false);
    for (int command : {Editor::CmdFileNew, Editor::CmdMapScriptWizard, Editor::CmdQuests}) {
        EXPECT_FALSE(m_Frame.UIIsEnabled(command)) << command;
    }
}

TEST_F(MainFrameCommandsTest, ViewTogglesAndPresets) {
    Create(false);
    ConfigManager& config = GetConfigManager();
    // The settings come from one shared manager, so the start value is set here instead of relying
    // on what an earlier test left. The command then has to turn 1 into 0 and back into 1.
    config.Set(ConfigDrawWater, 1);
    Drive::Command(Editor::CmdDrawWater);
    EXPECT_EQ(config.Get(ConfigDrawWater), 0u);
    Drive::Command(Editor::CmdDrawWater);
    EXPECT_EQ(config.Get(ConfigDrawWater), 1u);

    Drive::Command(Editor::CmdViewLandscapeOnly);
    for (uint32_t setting : {ConfigDrawEffects, ConfigDrawShadows, ConfigDrawClutter, ConfigDrawRoads, ConfigDrawEntities,
                             ConfigDrawFogOfWar, ConfigDrawScriptEntities}) {
        EXPECT_EQ(config.Get(setting), 0u) << setting;
    }
    // The terrain stays on while the seven settings above are off.
    EXPECT_EQ(config.Get(ConfigDrawTerrain), 1u);
    Drive::Command(Editor::CmdViewDefault);
    for (uint32_t setting : {ConfigDrawEffects, ConfigDrawShadows, ConfigDrawClutter, ConfigDrawRoads, ConfigDrawEntities}) {
        EXPECT_EQ(config.Get(setting), 1u) << setting;
    }
    // Fog of war is not among the settings that the default view turns back on: the landscape view
    // left it at 0 and it stays there.
    EXPECT_EQ(config.Get(ConfigDrawFogOfWar), 0u);

    // Starting from 0, the toggle has to arrive at 1, which the tools hear as "dialog on".
    config.Set(ConfigToolDialog, 0);
    Drive::Command(Editor::CmdToolDialog);
    EXPECT_EQ(m_Host.Tools.Calls.back(), "dialog on");
    EXPECT_EQ(m_Frame.UIGetCheck(Editor::CmdToolDialog), 1);

    // The camera types check one of three.
    SendMessage(m_Frame.m_hWnd, WM_COMMAND, Editor::CmdCameraTopView, 0);
    // The camera type is read through a free function and the check marks through the frame, so
    // both are tested: type 2 goes with the top view, type 0 with the editor camera.
    EXPECT_EQ(Editor::GetCameraType(), 2);
    EXPECT_EQ(m_Frame.UIGetCheck(Editor::CmdCameraTopView), 1);
    EXPECT_EQ(m_Frame.UIGetCheck(Editor::CmdCameraEditor), 0);
    SendMessage(m_Frame.m_hWnd, WM_COMMAND, Editor::CmdCameraEditor, 0);
    EXPECT_EQ(Editor::GetCameraType(), 0);
}

TEST_F(MainFrameCommandsTest, ExpertModeAsksOnlyWhenSwitchedOn) {
    Create(false);
    ConfigManager& config = GetConfigManager();
    config.Set(ConfigExpertMode, 0);
    // Writing the setting does not pass through the frame's command, so the frame is told to bring
    // its menu items in line.
    m_Frame.UpdateExpertModeUI();
    Drive::ExpectMessageBox(u"Do you want to activate the Expert-Mode?", IDNO);
    Drive::Command(Editor::CmdExpertMode);
    // Answering No leaves both the setting and the disabled import item as they were.
    EXPECT_EQ(config.Get(ConfigExpertMode), 0u);
    EXPECT_FALSE(m_Frame.UIIsEnabled(Editor::CmdImportMapScript));

    Drive::ExpectMessageBox(u"Expert-Mode", IDYES);
    Drive::Command(Editor::CmdExpertMode);
    EXPECT_EQ(config.Get(ConfigExpertMode), 1u);
    EXPECT_TRUE(m_Frame.UIIsEnabled(Editor::CmdImportMapScript));
    Drive::Command(Editor::CmdExpertMode);  // off: no question
    EXPECT_EQ(config.Get(ConfigExpertMode), 0u);
    EXPECT_FALSE(m_Frame.UIIsEnabled(Editor::CmdLoadHeightMap));
}

TEST_F(MainFrameCommandsTest, ScriptImportsAndExports) {
    Create(false);
    // The script import needs expert mode, so it is switched on directly, without the question the
    // command would ask.
    GetConfigManager().Set(ConfigExpertMode, 1);
    m_Frame.UpdateExpertModeUI();
    // A map script that does not compile is shown and kept.
    Drive::AnswerFileDialog(Tw::Utf8ToUtf16(File("broken.lua", "function (")));
    // The message comes from the Lua compiler, so its wording is left open here and the caption is
    // checked instead.
    Drive::ExpectMessageBox(u"", IDOK);
    Drive::Command(Editor::CmdImportMapScript);
    // The text that failed to compile is now the document's map script, so the user can go on from
    // it.
    EXPECT_STREQ(Document().GetMapScript().c_str(), "function (");
    EXPECT_EQ(Drive::Recorded().messageBoxes.back().caption, u"Script error");
    EXPECT_EQ(Drive::Recorded().fileDialogs.back().filters, (std::vector<FileFilter>{{u"Script Archive", u"*.lua"}}));

    // The flag is cleared first, so that finding it set afterwards is the work of this import and
    // not of the one before.
    Document().SetModified(false);
    Drive::AnswerFileDialog(Tw::Utf8ToUtf16(File("local.lua", "LocalValue = 3\n")));
    Drive::Command(Editor::CmdImportLocalMapScript);
    EXPECT_STREQ(Document().GetLocalMapScript().c_str(), "LocalValue = 3\n");
    EXPECT_TRUE(Document().IsModified());  // so closing asks to save it

    const std::string exported = m_Root + "/exported.lua";
    Drive::AnswerFileDialog(Tw::Utf8ToUtf16(exported));
    Drive::Command(Editor::CmdExportLocalMapScript);
    std::ifstream file(exported);
    // Reads the file character by character, line ends included, so the comparison covers the
    // whole content.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "LocalValue = 3\n");
    // An export that cannot be written says so.
    const size_t boxes = Drive::Recorded().messageBoxes.size();
    // The parent folder does not exist, so the file cannot be created. The box count taken above
    // proves that exactly one message follows.
    Drive::AnswerFileDialog(Tw::Utf8ToUtf16(m_Root + "/no-such-folder/exported.lua"));
    Drive::ExpectMessageBox(u"The script file could not be written.", IDOK);
    Drive::Command(Editor::CmdExportMapScript);
    ASSERT_EQ(Drive::Recorded().messageBoxes.size(), boxes + 1);
    EXPECT_EQ(Drive::Recorded().messageBoxes.back().caption, u"Script error");

    // A quest library that does not compile changes nothing.
    Document().SetModified(false);
    // Kept as an own copy of the text, because the command under test works on the document's
    // quest script.
    const std::string quests = Document().GetQuestScript().c_str();
    Drive::AnswerFileDialog(Tw::Utf8ToUtf16(File("badquests.lua", "end end")));
    Drive::ExpectMessageBox(u"", IDOK);
    Drive::Command(Editor::CmdImportQuestBehavior);
    EXPECT_STREQ(Document().GetQuestScript().c_str(), quests.c_str());
    EXPECT_FALSE(Document().IsModified());
    // One that compiles runs in the document's state after the version reset.
    Document().GetWorld().RunString("g_QuestBehaviorVersion = 4");
    // The library tests the version at the moment it runs. With the 4 set above still in place it
    // would store false, so the "true" read below proves that the version was cleared before the
    // library ran.
    Drive::AnswerFileDialog(Tw::Utf8ToUtf16(File("quests.lua", "QuestLibrary = g_QuestBehaviorVersion == nil\n")));
    Drive::Command(Editor::CmdImportQuestBehavior);
    EXPECT_EQ(Global("QuestLibrary"), "true");
    EXPECT_STREQ(Document().GetQuestScript().c_str(), "QuestLibrary = g_QuestBehaviorVersion == nil\n");
    EXPECT_TRUE(Document().IsModified());
}

TEST_F(MainFrameCommandsTest, GraphVizExportWritesTheCallbacksText) {
    Create(false);
    Document().GetWorld().RunString("function MapEditorCallback_QuestsToGraphViz() return 'digraph { a -> b }' end");
    const std::string path = m_Root + "/quests";
    // The name is given without an extension, and the text is then found in quests.txt. It matches
    // the callback's return value exactly, with no line end added.
    Drive::AnswerFileDialog(Tw::Utf8ToUtf16(path));
    Drive::Command(Editor::CmdExportQuestsGraphViz);
    std::ifstream file(path + ".txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "digraph { a -> b }");
}

// An export cut short (here by a file size limit, as a full disk would) says
// so and leaves the file it was to replace as it was.
TEST_F(MainFrameCommandsTest, FailedExportsKeepThePreviousFile) {
    Create(false);
    GetConfigManager().Set(ConfigExpertMode, 1);
    m_Frame.UpdateExpertModeUI();
    // Both exports get 4096 characters to write, four times the limit of 1024 bytes set below, so
    // each is cut off partway.
    Document().GetMapScript() = Tw::CStr(std::string(4096, '-').c_str());
    Document().GetWorld().RunString(
        "function MapEditorCallback_QuestsToGraphViz() return string.rep('x', 4096) end");
    const std::string script = File("kept.lua", "Old = 1\n");
    const std::string graph = File("kept.txt", "digraph {}");
    struct SExport {
        int Command;
        std::string Path;
        std::u16string Message;
        std::string Old;
    };
    // Each case writes over a file that already has content and names the message its command
    // shows, since the two texts differ.
    const SExport exports[] = {
        {Editor::CmdExportMapScript, script, u"The script file could not be written.", "Old = 1\n"},
        {Editor::CmdExportQuestsGraphViz, graph, u"The file could not be written.", "digraph {}"},
    };
    for (const SExport& entry : exports) {
        SCOPED_TRACE(entry.Path);
        Drive::AnswerFileDialog(Tw::Utf8ToUtf16(entry.Path));
        Drive::ExpectMessageBox(entry.Message, IDOK);
        const size_t boxes = Drive::Recorded().messageBoxes.size();
        {
            // The limit covers the command alone. The block ends before the checks, so whatever
            // the test program itself writes afterwards is not cut off.
            SFileSizeLimit limit(1024);
            Drive::Command(entry.Command);
        }
        EXPECT_EQ(Drive::Recorded().messageBoxes.size(), boxes + 1);
        std::ifstream file(entry.Path);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), entry.Old);
        // No partly written file may stay behind beside the target.
        EXPECT_FALSE(fs::exists(entry.Path + ".part"));
    }
}

TEST_F(MainFrameCommandsTest, SeasonsCallTheirScriptFunction) {
    Create(false);
    // The function leaves a trace in a global, so the probe below can tell that the winter command
    // called it in the document's own Lua state.
    Document().GetWorld().RunString("function InitWinter() Season = 'winter' end");
    SendMessage(m_Frame.m_hWnd, WM_COMMAND, Editor::CmdSeasonWinter, 0);
    EXPECT_EQ(Global("Season"), "winter");
    EXPECT_EQ(m_Frame.UIGetCheck(Editor::CmdSeasonWinter), 1);
    EXPECT_EQ(m_Frame.UIGetCheck(Editor::CmdCameraSpring), 0);
}

TEST_F(MainFrameCommandsTest, ToolCommandsCheckOneToolAndHelpersReachTheTools) {
    Create(false);
    SendMessage(m_Frame.m_hWnd, WM_COMMAND, Editor::CmdToolTerrainHeight, 0);
    // Choosing a tool does not report a changed map: the list ends without the "map changed" seen
    // after opening or creating one.
    EXPECT_EQ(m_Host.Tools.Calls, (std::vector<std::string>{"brush 0", "tool 4", "hide cutscene editor"}));
    EXPECT_EQ(m_Frame.UIGetCheck(Editor::CmdToolTerrainHeight), 1);
    // The status bar shows what the tools report. The recording tools give this same name for
    // every tool, so the text stays "Select entities" although the terrain height tool was chosen.
    EXPECT_EQ(CStatusBarCtrl(m_Frame.GetStatusBar()).GetText(4), u"Select entities");
    Drive::Command(Editor::CmdToolRoads);
    EXPECT_EQ(m_Frame.UIGetCheck(Editor::CmdToolTerrainHeight), 0);
    EXPECT_EQ(m_Frame.UIGetCheck(Editor::CmdToolRoads), 1);

    m_Host.Tools.Calls.clear();
    for (int command : {Editor::CmdStencil4, Editor::CmdRotate2, Editor::CmdSmoothMap,
                        Editor::CmdMapBorder, Editor::CmdResetToolDialog}) {
        SendMessage(m_Frame.m_hWnd, WM_COMMAND, command, 0);
    }
    // One call is expected for each of the five commands, in the order sent. The numbers are the
    // arguments the frame passes on, not those in the command names: CmdStencil4 arrives as kind 1
    // and CmdRotate2 as kind 0.
    EXPECT_EQ(m_Host.Tools.Calls, (std::vector<std::string>{"stencil 1", "rotation 0", "smooth 3", "border 1",
                                                            "place dialog"}));
    // Get Distance, Cutscene Editor and Validate do nothing on other machines.
    m_Host.Tools.Calls.clear();
    for (int command : {Editor::CmdGetDistance, Editor::CmdCutsceneEditor, Editor::CmdValidateMap}) {
        SendMessage(m_Frame.m_hWnd, WM_COMMAND, command, 0);
    }
    // The brush's picked position is still set, but no tool is selected, no cutscene editor opens
    // and nothing is validated.
    EXPECT_EQ(m_Host.Tools.Calls, (std::vector<std::string>{"brush 2", "brush 2"}));
}

TEST_F(MainFrameCommandsTest, BalloonTipExplainsTheToolWhenWanted) {
    Create(false);
    GetConfigManager().Set(ConfigBalloonTips, 0);
    // The setting was put to 0, so this command switches the tips on and has to create the balloon
    // at once.
    Drive::Command(Editor::CmdBalloonTips);
    ASSERT_NE(m_Frame.GetBalloonTip(), nullptr);
    std::u16string title, text;
    ASSERT_TRUE(GetBalloonTip(m_Frame.GetBalloonTip(), &title, &text, nullptr));
    // The title is the tool's name and the text its help, both as given by the recording tools.
    EXPECT_EQ(title, u"Select entities");
    EXPECT_EQ(text, u"Click an entity to select it.");
    // It keeps to the view's bottom-right corner as the frame is resized
    // and moved (from the idle pass after).
    for (const RECT& place : {RECT{10, 20, 710, 520}, RECT{40, 30, 1040, 780}}) {
        // MoveWindow takes a width and a height, so the corners are converted: the first place is
        // 700 by 500, the second 1000 by 750. Both position and size change between the two.
        m_Frame.MoveWindow(place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
        // The test runs no message loop, so the idle pass is called by hand.
        m_Frame.OnIdle();
        RECT view{};
        GetWindowRect(m_Frame.GetView(), &view);
        POINT anchor{};
        ASSERT_TRUE(GetBalloonTip(m_Frame.GetBalloonTip(), nullptr, nullptr, &anchor));
        // The anchor must be the view's corner on the screen; the width is printed to tell which
        // of the two places failed.
        EXPECT_EQ(anchor, (POINT{view.right, view.bottom})) << place.right - place.left;
        RECT tip{};
        GetWindowRect(m_Frame.GetBalloonTip(), &tip);
        EXPECT_EQ(tip.right, view.right);
        EXPECT_EQ(tip.bottom, view.bottom);
    }
    Drive::Command(Editor::CmdBalloonTips);
    // Switching off clears the frame's handle, and the search below makes sure that no tip window
    // of the frame is left over.
    EXPECT_EQ(m_Frame.GetBalloonTip(), nullptr);
    EXPECT_TRUE(FindBalloonTips(m_Frame.m_hWnd).empty());
}

TEST_F(MainFrameCommandsTest, ThePlayerBoxSetsTheCurrentPlayer) {
    Create(false);
    EXPECT_EQ(Document().GetCurrentPlayer(), 1);
    m_Frame.ShowWindow(SW_SHOWNORMAL);
    // The entry is picked by its text, as a user would, and the document must end up with the
    // number in it.
    Drive::SelectCombo(Drive::Control(m_Frame.GetMainToolBar(), Editor::kPlayerBoxId), u"Player 5");
    EXPECT_EQ(Document().GetCurrentPlayer(), 5);
}

TEST_F(MainFrameCommandsTest, AcceleratorsGiveTheCommands) {
    Create(false);
    m_Frame.ShowWindow(SW_SHOWNORMAL);
    ConfigManager& config = GetConfigManager();
    config.Set(ConfigDrawGrid, 0);
    Drive::Key(m_Frame.m_hWnd, 'G', Drive::ModControl);
    // The effect of the key is checked only after the waiting messages have been handled, because
    // the command comes from them.
    Drive::PumpPending();
    EXPECT_EQ(config.Get(ConfigDrawGrid), 1u);
    // Ctrl+4 leads to the terrain height tool, whose number in the recorded calls is also 4.
    Drive::Key(m_Frame.m_hWnd, '4', Drive::ModControl);
    Drive::PumpPending();
    EXPECT_EQ(m_Frame.UIGetCheck(Editor::CmdToolTerrainHeight), 1);
    // Validate Map is a development machine's.
    m_Host.Tools.Calls.clear();
    // The function keys have consecutive codes, so VK_F1 + 6 is F7.
    Drive::Key(m_Frame.m_hWnd, VK_F1 + 6, Drive::ModControl);
    Drive::PumpPending();
    EXPECT_TRUE(m_Host.Tools.Calls.empty());
}

TEST_F(MainFrameCommandsTest, DevelopmentToolsAndTheCutsceneEditor) {
    Create(true);
    Drive::Command(Editor::CmdCutsceneEditor);
    // The editor is shown before tool 12 is selected, and there is no "hide cutscene editor" as
    // there is when another tool is chosen.
    EXPECT_EQ(m_Host.Tools.Calls, (std::vector<std::string>{"brush 2", "cutscene editor", "tool 12"}));
    Drive::Command(Editor::CmdValidateMap);
    EXPECT_EQ(m_Host.Tools.Calls.back(), "validate");
}

TEST_F(MainFrameCommandsTest, CopyTerritoriesPutsTheirLinesOnTheClipboard) {
    Create(false);
    EGL::CTerritoryManager* territories = Document().GetWorld().GetGameLogic()->GetTerritories();
    ASSERT_NE(territories, nullptr);
    territories->CreateTerritory(1, "North Hill", 0xFF00FF00);
    territories->CreateTerritory(2, "Vale", 0xFF0000FF);
    SendMessage(m_Frame.m_hWnd, WM_COMMAND, Editor::CmdCopyTerritories, 0);  // nothing on other machines
    EXPECT_EQ(Drive::ClipboardText(), u"");
    m_Frame.DestroyWindow();
    // The steps of Create are written out here on purpose. Calling it a second time would record
    // the test's first registry as the previous one, and TearDown would then put that back instead
    // of the store from before the test.
    m_Registry = std::make_unique<EditorTest::CDevelopmentRegistry>(true);
    Tw::SetRegistryStore(m_Registry.get());
    Tw::InitDevelopmentMachineFlag();
    // The frame is created anew after the flag is read, so it starts out as one on a development
    // machine.
    ASSERT_NE(m_Frame.CreateEx(), nullptr);
    Drive::Command(Editor::CmdCopyTerritories);
    // The blank in "North Hill" is dropped from the id but kept in the text itself.
    EXPECT_EQ(Drive::ClipboardText(), u"<string id=\"Territory_NorthHill\"><![CDATA[North Hill]]></string>\n"
                                      u"<string id=\"Territory_Vale\"><![CDATA[Vale]]></string>\n");
}

TEST_F(MainFrameCommandsTest, SaveSoundDataNeedsAMapPath) {
    Create(true);
    Document().NewMap();
    // A new map has no path, so even a development machine gets this message.
    Drive::ExpectMessageBox(u"There is no valid map folder", IDOK);
    Drive::Command(Editor::CmdSaveSoundData);
}

TEST_F(MainFrameCommandsTest, TestInGameSavesThenStartsTheGameOnTheMapsName) {
    Create(true);
    Document().NewMap();
    const std::string folder = Folder("Island");
    m_Host.Game = File("game", "#!/bin/sh\n");
    fs::permissions(m_Host.Game, fs::perms::owner_all);
    Drive::AnswerFolderDialog(Tw::Utf8ToUtf16(folder));
    // The map has no path yet, so this command first asks for a folder and saves there. The
    // folder's last part, "Island", then becomes the map name on the game's command line.
    SendMessage(m_Frame.m_hWnd, WM_COMMAND, Editor::CmdTestInGame, 0);
    ASSERT_FALSE(Drive::Recorded().launched.empty());
    EXPECT_EQ(Drive::Recorded().launched.back().args, (std::vector<std::string>{"-map:Island"}));
}

// These are checks of plain functions, which need neither a document nor a window.
TEST(MainFrameCommandTexts, TerritoriesGameLineAndToolNumbers) {
    EXPECT_EQ(Editor::TerritoriesClipboardText({"North Hill", "Vale"}),
              "<string id=\"Territory_NorthHill\"><![CDATA[North Hill]]></string>\n"
              "<string id=\"Territory_Vale\"><![CDATA[Vale]]></string>\n");
    // An empty list gives an empty text, without a line end.
    EXPECT_EQ(Editor::TerritoriesClipboardText({}), "");
    // Names that would break the XML: the attribute takes entities, the
    // character data is split around "]]>".
    EXPECT_EQ(Editor::TerritoriesClipboardText({"A \"B\" & <C>", "x]]>y"}),
              "<string id=\"Territory_A&quot;B&quot;&amp;&lt;C&gt;\"><![CDATA[A \"B\" & <C>]]></string>\n"
              "<string id=\"Territory_x]]&gt;y\"><![CDATA[x]]]]><![CDATA[>y]]></string>\n");

    // The map name is cut at backslashes as well as at slashes, so "C:\Maps\Island" gives
    // "Island". The third argument becomes the folder the game is started in.
    const ProcessSpec spec = Editor::GameLaunchSpec("/games/km", "C:\\Maps\\Island", "/data");
    EXPECT_EQ(spec.exe, "/games/km");
    EXPECT_EQ(spec.args, (std::vector<std::string>{"-map:Island"}));
    EXPECT_EQ(spec.cwd, "/data");
    // A name with quotes or blanks stays one argument as it is.
    EXPECT_EQ(Editor::GameLaunchSpec("g", "/m/a \" b", "").args, (std::vector<std::string>{"-map:a \" b"}));

    EXPECT_EQ(Editor::ToolNumberOfCommand(Editor::CmdToolGroups, false), 9);
    EXPECT_EQ(Editor::ToolNumberOfCommand(Editor::CmdToolTemplates, false), 17);
    // The second argument tells whether this is a development machine: the same command gives 0
    // without it and 10 with it, whereas groups and templates have their numbers on other machines
    // too.
    EXPECT_EQ(Editor::ToolNumberOfCommand(Editor::CmdGetDistance, false), 0);
    EXPECT_EQ(Editor::ToolNumberOfCommand(Editor::CmdGetDistance, true), 10);
    EXPECT_EQ(Editor::ToolNumberOfCommand(Editor::CmdCutsceneEditor, true), 12);
    // The length is given because the text contains zeros, at which it would otherwise end after
    // 11 characters: 11 for the name, 1 zero, 7 for "*.kmmap" and 2 closing zeros make 21.
    EXPECT_EQ(Editor::FileFilterOf(u"Map Archive", u".kmmap"), std::u16string(u"Map Archive\0*.kmmap\0\0", 21));
}

}  // namespace
}  // namespace MapWorldTest
