// The tool manager with fake tools and dialogs: selection, the input
// chain's order, the frame calls, the dialog positions, start-up and
// shutdown.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "Camera/Testing/CameraTestSupport.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Settings/ToolDialogPositions.h"
#include "MapEditor/Tools/ToolManager.h"
#include "Tools/Input/InputHandler.h"
#include "TwLib/Events/InputEvents.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

using Log = std::vector<std::string>;

// Stands in for a real window. The tests read its rect, shown and repaint state from public
// fields, while show, hide and activation go to the shared log, so their order can be compared
// with the tools' entries in one list. Making and moving the window write no entry.
class CFakeDialog final : public IToolDialog {
public:
    CFakeDialog(int32_t resource, Log& log) : IToolDialog(resource), m_Log(log) {}
    // The assignment is also the result, so making the window succeeds and leaves a mark that it
    // was asked for.
    bool CreateWindowFor(void*) override { return Made = true; }
    void Show(bool show) override {
        Shown = show;
        m_Log.push_back(std::string(show ? "show " : "hide ") + std::to_string(GetResourceId()));
    }
    // The rect is filled in either way, but the result is false until the window is made, so a
    // caller has to check the result.
    bool GetScreenRect(SRect& rect) const override {
        rect = Screen;
        return Made;
    }
    void MoveTo(const SRect& screen, bool repaint) override {
        Screen = screen;
        Repainted = repaint;
    }
    bool GetOwnerRect(SRect& rect) const override {
        rect = Owner;
        return true;
    }
    void OnToolActivated() override { m_Log.push_back("dialog activated " + std::to_string(GetResourceId())); }

    bool Made = false;
    bool Shown = false;
    bool Repainted = false;
    // A size of 200 by 300. Placed at (143, 148), the dialog therefore ends at right 343 and
    // bottom 448.
    SRect Screen{0, 0, 200, 300};
    // Only the corner enters the expected places: the saved (43, 98) plus (100, 50) gives (143,
    // 148).
    SRect Owner{100, 50, 900, 650};

private:
    // Held by reference, so the log must outlive the dialog. The tests declare the log ahead of
    // the manager that owns the tools.
    Log& m_Log;
};

// The dialog is made before the tool's base takes its pointer.
struct SDialogHolder {
    std::unique_ptr<CFakeDialog> OwnDialog;
};

// Bases are constructed in the order listed, so SDialogHolder must stay ahead of ITool. As a
// member of this class the dialog would be constructed only after ITool had been given its
// pointer. Destruction runs the other way round, so the dialog also outlives the ITool part.
class CFakeTool final : private SDialogHolder, public ITool {
public:
    // The id serves as the dialog's resource number too, so "activate 1" and "hide 1" in the log
    // belong to the same tool. Without a dialog the base gets a null pointer.
    CFakeTool(uint32_t id, Log& log, bool withDialog)
        : SDialogHolder{withDialog ? std::make_unique<CFakeDialog>(static_cast<int32_t>(id), log) : nullptr},
          ITool(u"tool", 0, OwnDialog.get()),
          m_Id(std::to_string(id)), m_Log(log) {}
    void Activate() override { m_Log.push_back("activate " + m_Id); }
    void Deactivate() override { m_Log.push_back("deactivate " + m_Id); }
    // std::to_string writes six decimals, so 0.25 is logged as "0.250000".
    void Update(float seconds) override { m_Log.push_back("update " + m_Id + " " + std::to_string(seconds)); }
    void Render() override { m_Log.push_back("render " + m_Id); }
    // The entry is written before the answer is given, so the log shows who was offered an event
    // even when nobody took it.
    bool HandleInput(const Tw::CInputEvent&) override {
        m_Log.push_back("input " + m_Id);
        return Handles;
    }
    void OnMapChanged() override { m_Log.push_back("map " + m_Id); }
    CFakeDialog* Dialog() { return OwnDialog.get(); }
    bool Handles = false;

private:
    std::string m_Id;
    Log& m_Log;
};

// A link of the input chain with a fixed answer. The fakes share one class identifier, so only the
// logged name tells them apart.
class CFakeSupport final : public CSupport {
public:
    CFakeSupport(std::string name, Log& log, bool handles) : m_Name(std::move(name)), m_Log(log), m_Handles(handles) {}
    uint32_t GetClassIdentifier() const override { return 0x55; }
    bool HandleInput(const Tw::CInputEvent&) override {
        m_Log.push_back(m_Name);
        return m_Handles;
    }

private:
    std::string m_Name;
    Log& m_Log;
    bool m_Handles;
};

// Tools 1, 2 and 8 with dialogs, 10 without one; the others missing.
CToolManager::ToolFactory FakeTools(Log& log, std::vector<CFakeTool*>& made) {
    // Both captures are references, so the log and the vector must live as long as the factory may
    // be called.
    return [&log, &made](uint32_t id) -> std::unique_ptr<ITool> {
        // A null result tells the manager that there is no tool for this id.
        if (id != 1 && id != 2 && id != 8 && id != 10) return nullptr;
        auto tool = std::make_unique<CFakeTool>(id, log, id != 10);
        // Only a borrowed pointer is kept here, ownership passes to the caller with the return.
        made.push_back(tool.get());
        return tool;
    };
}

// No tool at all.
std::unique_ptr<ITool> NoTools(uint32_t) { return nullptr; }

// The cast holds only for a manager filled by FakeTools, which makes nothing but CFakeTool. For an
// id without a tool the result is null and must not be dereferenced.
CFakeTool* Fake(CToolManager& manager, uint32_t id) { return static_cast<CFakeTool*>(manager.GetTool(id)); }

class ToolManagerTest : public ::testing::Test {
protected:
    // The setting lives in the global configuration, so it is saved here and put back in TearDown.
    // Otherwise a test that changes it would alter the outcome of later ones.
    void SetUp() override { m_SavedToolDialog = GetConfigManager().Get(ConfigToolDialog); }
    void TearDown() override { GetConfigManager().Set(ConfigToolDialog, m_SavedToolDialog); }
    Log log;
    std::vector<CFakeTool*> made;
    int rebuilds = 0;

private:
    uint32_t m_SavedToolDialog = 1;
};

TEST_F(ToolManagerTest, ConstructionPlacesTheDialogsAndMakesToolOneCurrentHidden) {
    CToolManager manager(nullptr, FakeTools(log, made));
    EXPECT_EQ(manager.GetCurrentTool(), manager.GetTool(1));
    EXPECT_EQ(manager.GetCurrentToolID(), 1u);
    // Placing the dialogs is not logged, so these three entries are the selection of tool 1: the
    // tool first, then its dialog is told, then the dialog is hidden.
    EXPECT_EQ(log, (Log{"activate 1", "dialog activated 1", "hide 1"}));
    // Tool 8 has not been selected, so a made and placed dialog shows that construction does not
    // stop at the current tool's.
    CFakeDialog* dialog = Fake(manager, 8)->Dialog();
    EXPECT_TRUE(dialog->Made);
    // The window's size at (43, 98) from the owner's corner (100, 50).
    EXPECT_EQ(dialog->GetSavedRect().Left, 43);
    // The saved rect is relative to the owner's corner, whereas Screen below is absolute: 98 + 50
    // gives the top of 148.
    EXPECT_EQ(dialog->GetSavedRect().Bottom, 98 + 300);
    EXPECT_EQ(dialog->Screen.Left, 143);
    EXPECT_EQ(dialog->Screen.Top, 148);
    EXPECT_EQ(dialog->Screen.Right, 343);
    EXPECT_FALSE(dialog->Repainted);
    for (uint32_t id : {0u, 3u, 17u, 18u, 1000u}) EXPECT_EQ(manager.GetTool(id), nullptr) << id;
}

TEST_F(ToolManagerTest, SelectToolSwitchesOnlyToAnotherToolThatIsThere) {
    CToolManager manager(nullptr, FakeTools(log, made));
    manager.SetLandscapeRebuild([this] { ++rebuilds; });
    log.clear();
    // Tool 1 is already current and the other ids have no tool. Neither case may deactivate
    // anything or trigger a rebuild.
    for (uint32_t id : {0u, 1u, 3u, 18u}) manager.SelectTool(id);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(rebuilds, 0);

    // With the setting at 0 a switch still tells the new dialog that its tool is active, but
    // leaves it hidden.
    GetConfigManager().Set(ConfigToolDialog, 0);
    manager.SelectTool(8);
    // The old tool is wound up completely, dialog included, before the new one is activated. The
    // new dialog hears of the activation before its visibility is set.
    EXPECT_EQ(log, (Log{"deactivate 1", "hide 1", "activate 8", "dialog activated 8", "hide 8"}));
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(manager.GetCurrentToolID(), 8u);
    // The menu item shows the dialog afterwards.
    manager.ShowCurrentToolDialog(true);
    EXPECT_TRUE(Fake(manager, 8)->Dialog()->Shown);

    log.clear();
    GetConfigManager().Set(ConfigToolDialog, 1);
    manager.SelectTool(2);
    EXPECT_EQ(log.back(), "show 2");
    // A tool without a dialog: nothing to show.
    manager.SelectTool(10);
    // Showing and placing must both cope with a null dialog, and the tool stays current.
    manager.ShowCurrentToolDialog(true);
    manager.PlaceCurrentToolDialog();
    EXPECT_EQ(manager.GetCurrentToolID(), 10u);
}

TEST_F(ToolManagerTest, FrameCallsReachTheCurrentToolAndMapChangesEveryTool) {
    CToolManager manager(nullptr, FakeTools(log, made));
    // Drops the entries of construction, so the expected list starts with the first frame call.
    log.clear();
    manager.Update(0.25f);
    manager.RenderCurrentTool();
    manager.NotifyMapChanged();
    // Update and render reach tool 1 alone. The map change reaches the four tools that were made,
    // in rising order of id, whether current or not.
    EXPECT_EQ(log, (Log{"update 1 0.250000", "render 1", "map 1", "map 2", "map 8", "map 10"}));

    // Reset Tool Dialog: back to the saved place, repainted.
    CFakeDialog* dialog = Fake(manager, 1)->Dialog();
    // Written straight to the field, not through MoveTo, so Repainted is still false from
    // construction and can only become true through the next call.
    dialog->Screen = {5, 5, 10, 10};
    manager.PlaceCurrentToolDialog();
    EXPECT_EQ(dialog->Screen.Left, 143);
    EXPECT_TRUE(dialog->Repainted);
}

TEST_F(ToolManagerTest, InputGoesToTheSupportsInOrderThenTheToolThenTheCamera) {
    CToolManager manager(nullptr, FakeTools(log, made));
    CFakeSupport mouse("mouse", log, false), brush("brush", log, false), selection("selection", log, false),
        takes("takes", log, true);
    ECam::CCameraManager camera;  // no behaviour: it handles nothing
    manager.SetCameraManager(&camera);
    manager.SetSupports({&mouse, &brush, &selection});
    const Tw::CMouseEvent wheel(Tw::EventMouseWheel, 0, 0, 10, 10, 120);
    log.clear();
    // The null second argument says that no receiver has handled the event yet. Everyone declines,
    // the camera included, so the result is false.
    EXPECT_FALSE(manager.HandleInput(wheel, nullptr));
    EXPECT_EQ(log, (Log{"mouse", "brush", "selection", "input 1"}));

    Fake(manager, 1)->Handles = true;
    log.clear();
    // The log is the same as before, since the tool is asked last of those that write to it. Only
    // the result changes, and it comes from the tool.
    EXPECT_TRUE(manager.HandleInput(wheel, nullptr));
    EXPECT_EQ(log, (Log{"mouse", "brush", "selection", "input 1"}));

    // A support that takes the event ends the dispatch.
    manager.SetSupports({&mouse, &takes, &brush});
    log.clear();
    EXPECT_TRUE(manager.HandleInput(wheel, nullptr));
    // Neither brush nor tool 1 appears, although the tool would still take the event.
    EXPECT_EQ(log, (Log{"mouse", "takes"}));

    // Handled by a newer receiver: true, offered to nobody.
    log.clear();
    // The support only serves as a non-null receiver here. It is not asked itself.
    EXPECT_TRUE(manager.HandleInput(wheel, &mouse));
    EXPECT_TRUE(log.empty());
}

TEST_F(ToolManagerTest, WithoutToolsTheEventsStillReachTheCamera) {
    CToolManager manager(nullptr, NoTools);
    // With no tool 1 to select, construction leaves no current tool, and the calls below have to
    // do nothing instead of following a null pointer.
    EXPECT_EQ(manager.GetCurrentTool(), nullptr);
    manager.SelectTool(1);
    manager.Update(1.0f);
    manager.RenderCurrentTool();
    manager.NotifyMapChanged();
    ECam::CCameraManager camera;
    manager.SetCameraManager(&camera);
    EXPECT_FALSE(manager.HandleInput(Tw::CKeyEvent(Tw::EventKeyDown, 38), nullptr));
}

TEST_F(ToolManagerTest, DialogPositionsGoToTheSettingsAndValidOnesComeBack) {
    CToolManager manager(nullptr, FakeTools(log, made));
    ToolDialogPositions positions;
    SWindowRect kept{1, 2, 3, 4};
    positions.Set(5, kept);  // a tool that is not made keeps its entry
    // Storing adds to what the positions already hold: tools with a dialog write their entry, and
    // the entry for 5 is left alone.
    manager.StoreDialogPositions(positions);
    ASSERT_TRUE(positions.Get(8).has_value());
    // Positions are stored in screen coordinates, so this is 143 and not the saved 43.
    EXPECT_EQ(positions.Get(8)->Left, 143);
    EXPECT_EQ(positions.Get(8)->Bottom, 148 + 300);
    EXPECT_FALSE(positions.Get(10).has_value());  // no dialog
    ASSERT_TRUE(positions.Get(5).has_value());
    EXPECT_EQ(positions.Get(5)->Right, 3);

    positions.Set(1, SWindowRect{10, 20, 110, 220});
    positions.Set(2, SWindowRect{10, 20, 10, 220});  // empty: not applied
    // Negative coordinates are valid, as on a screen left of and above the main one. What counts
    // is that left is less than right and top less than bottom.
    positions.Set(8, SWindowRect{-500, -400, -300, -100});
    manager.ApplyDialogPositions(positions);
    EXPECT_EQ(Fake(manager, 1)->Dialog()->Screen.Left, 10);
    EXPECT_EQ(Fake(manager, 1)->Dialog()->Screen.Bottom, 220);
    // Applying stored positions moves the dialog without a repaint, unlike the reset.
    EXPECT_FALSE(Fake(manager, 1)->Dialog()->Repainted);
    // The entry is 10 - 10 = 0 wide, so dialog 2 stays where construction put it.
    EXPECT_EQ(Fake(manager, 2)->Dialog()->Screen.Left, 143);
    EXPECT_EQ(Fake(manager, 8)->Dialog()->Screen.Top, -400);
    // The saved place stays for Reset Tool Dialog.
    EXPECT_EQ(Fake(manager, 1)->Dialog()->GetSavedRect().Left, 43);
}

TEST_F(ToolManagerTest, AnOwnerAtTheEdgeOfTheCoordinatesKeepsTheDialogInRange) {
    CToolManager manager(nullptr, FakeTools(log, made));
    CFakeDialog* dialog = Fake(manager, 1)->Dialog();
    // The left edge would be INT32_MAX - 10 + 43, which is 33 too far for the type, so it must
    // stop at the limit. The right edge stops there as well, leaving no width. The top and bottom
    // start from INT32_MIN and only grow, so they fit and are added exactly.
    dialog->Owner = {INT32_MAX - 10, INT32_MIN, INT32_MAX, INT32_MIN + 10};
    manager.PlaceCurrentToolDialog();
    EXPECT_EQ(dialog->Screen.Left, INT32_MAX);
    EXPECT_EQ(dialog->Screen.Right, INT32_MAX);
    EXPECT_EQ(dialog->Screen.Top, INT32_MIN + 98);
    EXPECT_EQ(dialog->Screen.Bottom, INT32_MIN + 98 + 300);
}

TEST_F(ToolManagerTest, ClosingADialogHidesTheCurrentToolsDialog) {
    EToolsManager::CInputHandler input;
    // The returned pointer is not the test's to delete. ShutdownTools ends the registration and
    // has to run while the input handler still exists.
    CToolManager* manager = RegisterTools(nullptr, &input, FakeTools(log, made));
    GetConfigManager().Set(ConfigToolDialog, 1);
    manager->SelectTool(8);
    EXPECT_TRUE(Fake(*manager, 8)->Dialog()->Shown);
    // The fake does not override OnClose, so this runs the base dialog's own handling, which has
    // to find its way to the tool's dialog.
    Fake(*manager, 8)->Dialog()->OnClose();
    EXPECT_FALSE(Fake(*manager, 8)->Dialog()->Shown);
    ShutdownTools(&input);
}

TEST_F(ToolManagerTest, RegisterAndShutdownKeepTheChainAndTheNames) {
    EToolsManager::CInputHandler input;
    CToolManager* manager = RegisterTools(nullptr, &input, FakeTools(log, made));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(GetToolManager(), manager);
    // The manager joins the input handler as a single receiver, whatever the number of its tools.
    EXPECT_EQ(input.GetReceiverCount(), 1u);
    Tw::CIDManager* names = Tw::GetIDManagerByKey(kToolManagerIDManagerKey);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->GetIDByName("EntitySelect"), 1u);
    EXPECT_EQ(names->GetIDByName("CutsceneEditor"), 12u);
    EXPECT_EQ(names->GetIDByName("TemplatePainter"), 17u);
    // The ID manager and the dialog positions each supply a name for a tool, and the two must
    // agree for every id.
    for (uint32_t id = 1; id <= kToolCount; ++id) {
        EXPECT_STREQ(names->GetName(id).c_str(), ToolDialogPositions::GetToolName(id)) << id;
    }
    ShutdownTools(&input);
    EXPECT_EQ(GetToolManager(), nullptr);
    EXPECT_EQ(input.GetReceiverCount(), 0u);
    // The names are gone by key as well, so the pointer fetched above must not be used from here
    // on.
    EXPECT_EQ(Tw::GetIDManagerByKey(kToolManagerIDManagerKey), nullptr);
    ShutdownTools(&input);  // twice: nothing left to do
}

// Through the real camera manager: a wheel nobody else takes zooms it.
class ToolManagerCameraTest : public ECamTest::CameraTest {};

TEST_F(ToolManagerCameraTest, AWheelNobodyTakesGoesToTheCamera) {
    Log log;
    std::vector<CFakeTool*> made;
    CToolManager manager(nullptr, FakeTools(log, made));
    Manager().Update(0, 1.0f, 1.0);  // the strategy camera becomes active
    // Tool 1 answers false and no support is set, so the true result has to come from the camera,
    // even though SetCameraManager is not called here.
    EXPECT_TRUE(manager.HandleInput(Tw::CMouseEvent(Tw::EventMouseWheel, 0, 0, 10, 10, 120), nullptr));
    EXPECT_EQ(log.back(), "input 1");
    // A plain move over the view is the camera's only at the border.
    EXPECT_FALSE(manager.HandleInput(Tw::CMouseEvent(Tw::EventMouseButtonDown, Tw::kMouseButtonLeft, 1, 5, 5, 0), nullptr));
}

}  // namespace

namespace {

TEST(ToolManagerIdle, TheIdlePassSeesTheCutsceneEditorOnlyWhileItIsCurrent) {
    Log log;
    // Both tools come without a dialog, so only the tools themselves write to the log.
    CToolManager manager(nullptr, [&log](uint32_t id) -> std::unique_ptr<ITool> {
        if (id != 1 && id != kCutsceneEditorTool) return nullptr;
        return std::make_unique<CFakeTool>(id, log, false);
    });
    Editor::IEditorTools& tools = manager;
    EXPECT_FALSE(tools.IsCutsceneEditorCurrent());
    manager.SelectTool(kCutsceneEditorTool);
    EXPECT_TRUE(tools.IsCutsceneEditorCurrent());
    tools.Update(0.5f);
    EXPECT_EQ(log.back(), "update 12 0.500000");
    // Without a current tool the answer must be false.
    EXPECT_FALSE(CToolManager(nullptr, NoTools).IsCutsceneEditorCurrent());

    // The idle pass drives the current tool: no time on its first pass.
    Editor::SEditorFrameHost host;
    host.HasDocument = true;
    host.Tools = &manager;
    Editor::CEditorFrame frame;
    log.clear();
    frame.OnIdle(host);
    // Stops the test unless there is exactly one entry, so the index below is in range.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "update 12 0.000000");
}

}  // namespace
