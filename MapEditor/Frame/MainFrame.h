#pragma once
// CMainFrame: the editor's one top-level window.  Menu 128 (drawn as a
// command bar), the main toolbar (128) and the tools toolbar (343), a
// five-pane status bar and the 3D view filling the client area.  On every
// idle pass it writes the cursor, heights and frame rate into the status
// bar and sets the check marks from the configuration values; closing
// writes the settings file first.
//
// On a machine that is not a development machine the eighth popup
// ("Internal") is removed; on a development machine Save is greyed.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "MapEditor/Frame/MainFrameCommands.h"
#include "MapEditor/Settings/WindowRect.h"
#include "MapEditor/Shell/DisplayView.h"
#include "Platform/Win/Ui/BalloonTip.h"
#include "Platform/Win/Ui/CommandBar.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Frame.h"
#include "Platform/Win/Ui/Image.h"
#include "Platform/Win/Ui/MessageLoop.h"
#include "Platform/Win/Ui/UpdateUI.h"

class ConfigManager;

namespace Editor {

class CHelper_Resources;
class IResourceMap;

using Platform::Win::HMENU;
using Platform::Win::UPDUI_MENUPOPUP;
using Platform::Win::UPDUI_TOOLBAR;
using Platform::Win::WORD;

inline constexpr int kStatusPaneCount = 5;
inline constexpr std::array<int, kStatusPaneCount> kStatusPaneEdges = {70, 140, 240, 350, 660};
inline constexpr int kInternalPopupPosition = 7;
inline constexpr int kPlayerBoxId = 7;
inline constexpr int kViewWindowId = 0xE900;
inline constexpr int kToolsToolBarWidth = 31;

// Commands whose marks the frame keeps.
enum EMainFrameCommand : int {
    CmdFileSave = 131,
    CmdAppExit = 105,
    CmdAppAbout = 104,
    CmdGotoPosition = 32901,
    CmdResources = 32906,
    CmdDrawGrid = 33127,
    CmdDrawTerrain = 32831,
    CmdDrawWater = 32785,
    CmdDrawEffects = 33128,
    CmdDrawShadows = 157,
    CmdDrawClutter = 33014,
    CmdDrawRoads = 33124,
    CmdDrawFogOfWar = 33131,
    CmdDrawEntities = 156,
    CmdDrawScriptEntities = 33130,
    CmdToolDialog = 33132,
    CmdBalloonTips = 33133,
    CmdAlignToGrid = 33119,
    CmdWrapBrush = 32991,
    CmdAlwaysChecked = 33012,
    CmdExpertMode = 33163,
    CmdCameraEditor = 33095,
    CmdCameraSpring = 33098,
};

// Where the cursor is, as the mouse support reports it.
struct SStatusCursor {
    bool OverMap = false;
    float X = 0.0f, Y = 0.0f;
    int32_t TerrainHeight = -1, WaterHeight = -1;
    // Exactly one entity selected: its position.
    bool OneSelected = false;
    float SelectedX = 0.0f, SelectedY = 0.0f;
};

// The texts of panes 0 to 3 ("x: %7i (%5.1f)" or "x: %7i", the same for y,
// "z: %5i / %5i", " " off the map; "fps: %3.1f" when there is a view, else
// pane 3 is left as it is: empty here).
std::array<std::string, 4> FormatStatusPanes(const SStatusCursor& cursor, bool hasView, float framesPerSecond);

// The check marks of the idle pass: (command, checked) from the values.
std::array<std::pair<int, bool>, 15> ViewChecks(const ConfigManager& config);

// What the frame asks of the editor around it (all optional).
class IMainFrameHost {
public:
    virtual ~IMainFrameHost() = default;
    virtual SStatusCursor GetStatusCursor() = 0;
    virtual bool HasView() = 0;
    // Writes the settings file with the frame's rectangle.
    virtual void SaveSettings(const SWindowRect& rect) = 0;
    // The camera over the world position at height 2000.
    virtual void FocusCamera(int32_t x, int32_t y) = 0;
    // The open map for the resources dialog (none: the command does nothing).
    virtual IResourceMap* GetResourceMap() { return nullptr; }
    // What the commands reach when the editor has it (null: the commands
    // that need it do nothing, or stay disabled).
    virtual IFrameTools* GetTools() { return nullptr; }
    virtual IMapInfoWizard* GetMapInfoWizard() { return nullptr; }
    virtual IQuestEditor* GetQuestEditor() { return nullptr; }
    // The user's map folder, where the map-archive dialogs open.
    virtual std::string GetUserMapsFolder() { return {}; }
    // The game's program file for "Test in game" (empty: none).
    virtual std::string GetGameProgram() { return {}; }
};

class CMainFrame : public Platform::Win::CFrameWindowImpl<CMainFrame>,
                   public Platform::Win::CUpdateUI<CMainFrame>,
                   public Platform::Win::CMessageFilter,
                   public Platform::Win::CIdleHandler {
public:
    explicit CMainFrame(IMainFrameHost* host = nullptr);
    ~CMainFrame();

    BEGIN_UPDATE_UI_MAP(CMainFrame)
        UPDATE_ELEMENT(33134, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(33135, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(33138, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(32831, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(32785, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(33128, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(157, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(33014, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(33124, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(33131, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(156, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(33130, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(32975, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(32870, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(32875, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(32871, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(32874, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(32872, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(32873, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(32793, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(32990, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(32941, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(32942, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(32980, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(32986, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(32987, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(32982, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(32989, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(32991, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(32993, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(33095, UPDUI_TOOLBAR)
        UPDATE_ELEMENT(33097, UPDUI_TOOLBAR)
        UPDATE_ELEMENT(33096, UPDUI_TOOLBAR)
        UPDATE_ELEMENT(33098, UPDUI_TOOLBAR)
        UPDATE_ELEMENT(33099, UPDUI_TOOLBAR)
        UPDATE_ELEMENT(33100, UPDUI_TOOLBAR)
        UPDATE_ELEMENT(33101, UPDUI_TOOLBAR)
        UPDATE_ELEMENT(33133, UPDUI_MENUPOPUP | UPDUI_TOOLBAR)
        UPDATE_ELEMENT(33132, UPDUI_MENUPOPUP | UPDUI_TOOLBAR)
        UPDATE_ELEMENT(33127, UPDUI_MENUPOPUP | UPDUI_TOOLBAR)
        UPDATE_ELEMENT(33163, UPDUI_MENUPOPUP | UPDUI_TOOLBAR)
        UPDATE_ELEMENT(33141, UPDUI_MENUPOPUP | UPDUI_TOOLBAR)
        UPDATE_ELEMENT(33144, UPDUI_MENUPOPUP | UPDUI_TOOLBAR)
        UPDATE_ELEMENT(33145, UPDUI_MENUPOPUP | UPDUI_TOOLBAR)
        UPDATE_ELEMENT(33142, UPDUI_MENUPOPUP | UPDUI_TOOLBAR)
        UPDATE_ELEMENT(32913, UPDUI_MENUPOPUP | UPDUI_TOOLBAR)
        UPDATE_ELEMENT(33119, UPDUI_MENUPOPUP | UPDUI_TOOLBAR)
        UPDATE_ELEMENT(33012, UPDUI_MENUPOPUP | UPDUI_TOOLBAR)
        UPDATE_ELEMENT(129, UPDUI_MENUPOPUP | UPDUI_TOOLBAR)
        UPDATE_ELEMENT(32944, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(32947, UPDUI_MENUPOPUP)
        UPDATE_ELEMENT(33140, UPDUI_MENUPOPUP | UPDUI_TOOLBAR)
        UPDATE_ELEMENT(33118, UPDUI_MENUPOPUP)
    END_UPDATE_UI_MAP()

    BEGIN_MSG_MAP(CMainFrame)
        MESSAGE_HANDLER(Platform::Win::WM_CREATE, OnCreate)
        MESSAGE_HANDLER(Platform::Win::WM_CLOSE, OnClose)
        MESSAGE_HANDLER(Platform::Win::WM_DESTROY, OnDestroy)
        COMMAND_ID_HANDLER(CmdAppExit, OnExit)
        COMMAND_ID_HANDLER(CmdAppAbout, OnAbout)
        COMMAND_ID_HANDLER(CmdGotoPosition, OnGotoPosition)
        COMMAND_ID_HANDLER(CmdResources, OnResources)
        MESSAGE_HANDLER(Platform::Win::WM_COMMAND, OnCommand)
        CHAIN_MSG_MAP(Platform::Win::CUpdateUI<CMainFrame>)
        CHAIN_MSG_MAP(Platform::Win::CFrameWindowImpl<CMainFrame>)
    END_MSG_MAP()

    BOOL PreTranslateMessage(Platform::Win::MSG* message) override;
    // The bars, then the tools toolbar at the left edge between the rebar
    // and the status bar, 31 pixels wide.
    void UpdateLayout(BOOL resizeBars = Platform::Win::TRUE) override;
    BOOL OnIdle() override;

    // The idle pass's status bar and check marks.
    void UpdateStatusAndChecks();
    void UpdateExpertModeUI();

    // The Save question of a modified map: true when the caller may go on.
    bool QuerySaveMap();
    // Switches tools (tool commands, Get Distance, Cutscene Editor).
    void SelectToolCommand(int command);
    // After New, Open and Open Folder: climate zone, select tool, tools,
    // camera, "GameCallback_MapChanged".
    void AfterMapChanged();
    // Shows or hides the tools' dialog as the configuration says.
    void ApplyToolDialogVisibility();
    // The balloon tip explaining the current tool (when the configuration
    // wants it), anchored at the view's bottom-right corner.
    void RefreshBalloonTip();
    Platform::Win::HWND GetBalloonTip() const { return m_BalloonTip.GetWindow(); }
    // Whether the main toolbar's rebar band is shown.
    bool IsRebarBandShown() const { return m_RebarBandShown; }

    // The frame's rectangle on the screen; a stored one applied (corrected
    // to at least 640 x 480 from a non-negative corner).
    SWindowRect GetWindowRectangle() const;
    void ApplyWindowRectangle(const SWindowRect& stored);

    CGUI_DisplayView& GetView() { return m_View; }
    CHelper_Resources* GetResourcesDialog() const { return m_Resources.get(); }
    HWND GetStatusBar() const { return m_hWndStatusBar; }
    HWND GetMainToolBar() const { return m_MainToolBar; }
    // The menu (the command bar holds it once it is made).
    HMENU GetFrameMenu() const;

private:
    Platform::Win::LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    Platform::Win::LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    Platform::Win::LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    Platform::Win::LRESULT OnExit(WORD, WORD, HWND, BOOL&);
    Platform::Win::LRESULT OnAbout(WORD, WORD, HWND, BOOL&);
    Platform::Win::LRESULT OnGotoPosition(WORD, WORD, HWND, BOOL&);
    Platform::Win::LRESULT OnResources(WORD, WORD, HWND, BOOL&);
    Platform::Win::LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&);
    // The commands by group; false for a command that is not theirs.
    bool FileCommand(int command);
    bool ViewCommand(int command);
    bool ScriptCommand(int command);
    bool HelperCommand(int command);
    bool InternalCommand(int command);
    void CreateBars();
    // The commands whose neighbours are missing stay disabled.
    void EnableNeighbourCommands();
    // The open and save dialogs: the chosen path, empty when cancelled.
    std::string AskMapArchive(bool open);
    std::string AskMapFolder(bool open);
    std::string AskScriptFile(bool open);
    void ShowLoadError();
    void ShowSaveError();
    void ImportScript(int command);
    void ExportScript(int command);
    void ImportQuestBehavior();
    void ExportQuestsToGraphViz();
    void CopyTerritoriesToClipboard();
    void TestInGame();
    bool SaveCommand();
    void SetStatusText(int pane, const std::string& text);

    IMainFrameHost* m_Host;
    CGUI_DisplayView m_View;
    Platform::Win::CCommandBarCtrl m_CommandBar;
    Platform::Win::CImageList m_MainImages;
    Platform::Win::CImageList m_ToolImages;
    HWND m_MainToolBar = nullptr;
    HWND m_ToolsToolBar = nullptr;
    Platform::Win::CComboBox m_PlayerBox;
    bool m_RebarBandShown = true;
    Platform::Win::CBalloonTip m_BalloonTip;
    // Made on first use, kept (hidden or shown) until the frame goes.
    std::unique_ptr<CHelper_Resources> m_Resources;
};

// A map's script may ask for every cutscene to be played and the program
// ended after them (a recording run of the game).  In the editor the frame
// is then closed as a user closes it, so unsaved work is offered for saving
// and Cancel keeps the editor open; nullptr makes the request do nothing.
void CloseFrameAfterCutscenes(Platform::Win::HWND frame);

}  // namespace Editor
