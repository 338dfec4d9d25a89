// The main frame's New, Map/Script Wizard, Map Info and Quests commands on
// a real map document with the real map-info wizard and quest editor,
// driven headless from the menu: what the dialogs confirm reaches the
// document and the map saved afterwards; what they cancel does not.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Quests/QuestLoader.h"
#include "MapEditor/Dialogs/MapInfo/MapInfoWizard.h"
#include "MapEditor/Dialogs/Quests/QuestEditor.h"
#include "MapEditor/Dialogs/tests/QuestFixture.h"
#include "MapEditor/Document/MapEditorDocument.h"
#include "MapEditor/Document/Testing/NullDocumentHost.h"
#include "MapEditor/Document/tests/MapWorldTestSupport.h"
#include "MapEditor/Frame/MainFrame.h"
#include "MapEditor/Frame/MainFrameCommands.h"
#include "MapEditor/Frame/tests/DevelopmentRegistry.h"
#include "MapEditor/Tools/EnterNameDialog.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Menu.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Sheets/PropertySheet.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/System/Registry.h"

namespace MapWorldTest {
namespace {

namespace fs = std::filesystem;
using namespace Platform::Win;
namespace Drive = Platform::Win::Drive;

// Stands in for the application around the frame. It hands the frame the wizard and quest editor
// that SetUp puts in the two public members, which are null until then, and answers the remaining
// requests with nothing.
class CDialogsFrameHost final : public Editor::IMainFrameHost {
public:
    Editor::SStatusCursor GetStatusCursor() override { return {}; }
    bool HasView() override { return false; }
    void SaveSettings(const SWindowRect&) override {}
    void FocusCamera(int32_t, int32_t) override {}
    Editor::IMapInfoWizard* GetMapInfoWizard() override { return Wizard.get(); }
    Editor::IQuestEditor* GetQuestEditor() override { return Quests.get(); }
    std::unique_ptr<Editor::CMapInfoWizard> Wizard;
    std::unique_ptr<Editor::CQuestEditor> Quests;
};

class FrameDialogsTest : public CMapWorldTest {
protected:
    // The registry store is swapped before the development flag is initialised, and the callback
    // script is installed only after the map is loaded, so the load itself is not counted. An
    // ASSERT that fails here ends SetUp, yet gtest still calls TearDown, which must cope with a
    // half-built fixture.
    void SetUp() override {
        CMapWorldTest::SetUp();
        SetResourceLanguage(LANG_ID_ENGLISH_US);
        g_Module.Init();
        g_Module.AddMessageLoop(&m_Loop);
        Tw::SetEngineRegistryKey("Software\\Varnel\\Kelmarsh");
        m_Registry = std::make_unique<EditorTest::CDevelopmentRegistry>(true);
        m_PreviousRegistry = Tw::SetRegistryStore(m_Registry.get());
        Tw::InitDevelopmentMachineFlag();
        m_Document = std::make_unique<Editor::MapEditorDocument>(TypeDataInit(), 0, m_DocumentHost, "");
        ASSERT_TRUE(m_Document->LoadMap((DataRoot() + "/base/shr/maps/sample").c_str()));
        m_Document->GetWorld().RunString(QuestFixture::kScript);
        // MapChanges is nil until the first callback, hence the "or 0". MapChanges() below reads
        // the same Lua global.
        m_Document->GetWorld().RunString("function GameCallback_MapChanged() MapChanges = (MapChanges or 0) + 1 end");
        // The context is built each time the callback runs, so the script state is looked up then
        // and not stored at set-up.
        m_Host.Wizard = std::make_unique<Editor::CMapInfoWizard>([this] {
            Editor::SMapInfoContext context;
            context.Script = m_Document->GetWorld().GetScriptState();
            return context;
        });
        // This callback is what sets the document's modified flag when quests are edited; the
        // quest test checks that flag.
        m_Host.Quests = std::make_unique<Editor::CQuestEditor>("en", [this] { m_Document->SetModified(true); });
        ASSERT_NE(m_Frame.CreateEx(), nullptr);
    }
    // The window goes first, while the document and host still exist. Messages left in the queue
    // are dropped without dispatch so that none reach the next test. The flag is initialised again
    // once the previous store is back, as it was after the swap in SetUp.
    void TearDown() override {
        if (m_Frame.m_hWnd != nullptr && IsWindow(m_Frame.m_hWnd)) m_Frame.DestroyWindow();
        MSG message;
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {}
        g_Module.RemoveMessageLoop();
        m_Document.reset();
        Tw::SetRegistryStore(m_PreviousRegistry);
        Tw::InitDevelopmentMachineFlag();
        SetResourceLanguage(0);
        CMapWorldTest::TearDown();
    }
    // The folder answer has to be queued before the command, which asks for the folder while it
    // runs. A file that was not written gives an empty string, so a search for text in it fails
    // the test.
    std::string Saved(const std::string& file) {
        const std::string folder = Folder("saved");
        Drive::AnswerFolderDialog(Tw::Utf8ToUtf16(folder));
        Drive::Command(Editor::CmdSaveFolder);
        std::ifstream in(folder + "/" + file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Defines a small Lua function and calls it, since the count is read as the integer result of
    // a global function.
    int MapChanges() {
        m_Document->GetWorld().RunString("function MapChangesCount() return MapChanges or 0 end");
        return m_Document->GetWorld().GetScriptState()->CallGlobalFuncInt("MapChangesCount");
    }
    static HWND Page(HWND sheet) { return CPropertySheetWindow(sheet).GetActivePage(); }
    // Presses Next until the last page shows, at most five times so that a page that never comes
    // cannot hang the test. The confirm box must be ticked before Finish, whose button is disabled
    // without it.
    static void Finish(HWND sheet) {
        for (int step = 0; step < 5 && GetDialogResourceId(Page(sheet)) != Editor::kMapInfoLastPageId; ++step) {
            Drive::WizardNext(sheet);
        }
        Drive::Click(Drive::Control(Page(sheet), Editor::kMapInfoConfirmId));
        Drive::WizardFinish(sheet);
    }

    // Members are destroyed in reverse order, so the session outlives the other members declared
    // below it.
    Drive::Session m_Session;
    CMessageLoop m_Loop;
    Editor::CNullDocumentHost m_DocumentHost;
    std::unique_ptr<Editor::MapEditorDocument> m_Document;
    CDialogsFrameHost m_Host;
    // Holds the address of m_Host, which therefore has to be declared before it and destroyed
    // after it.
    Editor::CMainFrame m_Frame{&m_Host};
    std::unique_ptr<EditorTest::CDevelopmentRegistry> m_Registry;
    // The store that was active before SetUp, kept so that TearDown can put it back.
    Tw::IRegistryStore* m_PreviousRegistry = nullptr;
};

TEST_F(FrameDialogsTest, TheMenuEntriesAreEnabledAndTheWizardsResultReachesTheSavedMap) {
    const HMENU menu = m_Frame.GetFrameMenu();
    for (int command : {Editor::CmdFileNew, Editor::CmdMapScriptWizard, Editor::CmdMapInfo, Editor::CmdQuests}) {
        // GetMenuState returns all bits set for a command the menu does not have, so a missing
        // entry fails this check as well as a greyed one.
        EXPECT_EQ(GetMenuState(menu, command, MF_BYCOMMAND) & MF_GRAYED, 0u) << command;
    }
    // Cancelled after an edit: the document keeps its record.
    Drive::OnModal(Editor::kMapInfoFirstPageId, [](HWND sheet) {
        // The script is registered before the command is sent, because the command returns only
        // when the sheet has closed. One Next leads from the first page to the one with the name
        // field.
        Drive::WizardNext(sheet);
        Drive::SetText(Drive::Control(Page(sheet), Editor::kMapInfoNameId), u"Not kept");
        Drive::Click(Drive::Control(sheet, IDCANCEL));
    });
    Drive::Command(Editor::CmdMapScriptWizard);
    EXPECT_STREQ(m_Document->GetMapInfo().Name.c_str(), "Sample");
    // Confirmed: the record and the map file have it.
    Drive::OnModal(Editor::kMapInfoFirstPageId, [](HWND sheet) {
        Drive::WizardNext(sheet);
        Drive::SetText(Drive::Control(Page(sheet), Editor::kMapInfoNameId), u"Wizard island");
        Finish(sheet);
    });
    Drive::Command(Editor::CmdMapScriptWizard);
    EXPECT_STREQ(m_Document->GetMapInfo().Name.c_str(), "Wizard island");
    // Saves through the menu and reads the file back, so the name is checked on disk and not just
    // in memory.
    EXPECT_NE(Saved("Info.xml").find("<Name>Wizard island</Name>"), std::string::npos);

    // Map Info: the properties sheet.
    Drive::OnModal(Editor::kMapInfoDescriptionPageId, [](HWND sheet) {
        // This sheet opens on the description page itself, so no Next is needed, and OK takes the
        // place of Finish.
        Drive::SetText(Drive::Control(Page(sheet), Editor::kMapInfoDescriptionId), u"Described");
        Drive::Click(Drive::Control(sheet, IDOK));
    });
    Drive::Command(Editor::CmdMapInfo);
    EXPECT_STREQ(m_Document->GetMapInfo().Desc.c_str(), "Described");
}

TEST_F(FrameDialogsTest, NewMakesAMapOfTheChosenSizeAndCancelStillChangesTheTools) {
    // Starts from an unmodified document, so New has no pending changes to deal with.
    m_Document->SetModified(false);
    Drive::OnModal(Editor::kMapInfoFirstPageId, [](HWND sheet) { Drive::Click(Drive::Control(sheet, IDCANCEL)); });
    Drive::Command(Editor::CmdFileNew);
    EXPECT_STREQ(m_Document->GetMapInfo().Name.c_str(), "Sample") << "nothing new";
    EXPECT_FALSE(m_Document->GetMapPath().IsEmpty());
    // The count goes from 0 to 1 although the dialog was cancelled and the map kept.
    EXPECT_EQ(MapChanges(), 1) << "the map-change steps run all the same";

    Drive::OnModal(Editor::kMapInfoFirstPageId, [](HWND sheet) {
        Drive::WizardNext(sheet);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Page(sheet), Editor::kMapInfoSizeTrackId)));
        // The track bar holds the size without the extra grid point: 128 here becomes 129 in the
        // record and in the terrain grid below.
        Drive::SetTrackbar(Drive::Control(Page(sheet), Editor::kMapInfoSizeTrackId), 128);
        Drive::SetText(Drive::Control(Page(sheet), Editor::kMapInfoNameId), u"Fresh");
        Finish(sheet);
    });
    Drive::Command(Editor::CmdFileNew);
    // A new map has no path until it is saved, unlike the loaded sample above.
    EXPECT_TRUE(m_Document->GetMapPath().IsEmpty());
    EXPECT_STREQ(m_Document->GetMapInfo().Name.c_str(), "Fresh");
    EXPECT_EQ(m_Document->GetMapInfo().SizeX, 129);
    EXPECT_EQ(GetHiResGridSize().X, 129);
    EXPECT_EQ(MapChanges(), 2);
}

TEST_F(FrameDialogsTest, QuestsOpenTheEditorWhoseChangesTheSavedMapKeeps) {
    // Cleared first, so that the flag found set afterwards can only come from the quest editor.
    m_Document->SetModified(false);
    Drive::OnModal(Editor::kQuestDialogId, [](HWND dialog) {
        // The name dialog opens from within the quest dialog, so its script is registered here,
        // before the click on Add that brings it up. That click returns once the name is
        // confirmed, and the time then goes to the new quest.
        Drive::OnModal(Editor::kEnterNameDialogId, [](HWND ask) {
            Drive::SetText(Drive::Control(ask, Editor::kEnterNameFieldId), u"Q_Harvest");
            Drive::Click(Drive::Control(ask, IDOK));
        });
        Drive::Click(Drive::Control(dialog, Editor::kQuestAddId));
        Drive::SetText(Drive::Control(dialog, Editor::kQuestTimeId), u"300");
        // There is no OK step: closing the dialog keeps the quest and the time just typed.
        Drive::Close(dialog);
    });
    Drive::Command(Editor::CmdQuests);
    EXPECT_TRUE(m_Document->IsModified());
    // Looks the quest up in the running game logic first; the saved file is checked separately
    // below.
    const EGL::CQuest* quest = m_Document->GetWorld().GetGameLogic()->GetQuestLoader()->FindQuest("Q_Harvest");
    ASSERT_NE(quest, nullptr);
    EXPECT_EQ(quest->QuestTime, 300);
    const std::string quests = Saved("Quests.xml");
    EXPECT_NE(quests.find("Q_Harvest"), std::string::npos);
    EXPECT_NE(quests.find("<QuestTime>300</QuestTime>"), std::string::npos);
}

}  // namespace
}  // namespace MapWorldTest
