#pragma once
// What the main frame's menu, toolbar and accelerator commands need besides
// the frame itself: the tool numbers of the tool commands, the view
// presets, the file dialogs' filters, the territory lines for the
// clipboard and the game's command line for "Test in game"; and the
// interfaces of the tools, the map-info wizard and the quest editor, which
// the editor around the frame supplies when it has them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Win/System/Process.h"
#include "Platform/Win/Ui/Types.h"

namespace EGL {
class CMapInfo;
}
namespace EScr {
class CLuaState;
}

namespace Editor {

using Platform::Win::HWND;

// The command numbers the frame carries out.
enum EFrameCommand : int {
    CmdFileNew = 129,
    CmdFileOpen = 130,
    CmdFileSaveAs = 132,
    CmdMapScriptWizard = 32944,
    CmdQuests = 33140,
    CmdImportQuestBehavior = 33143,
    CmdExportQuestsGraphViz = 33164,
    CmdToolSelect = 32870,
    CmdToolPlace = 32875,
    CmdToolTerrainTexture = 32871,
    CmdToolTerrainHeight = 32874,
    CmdToolGroups = 32975,
    CmdToolTemplates = 32990,
    CmdToolClutter = 32993,
    CmdToolWaterTexture = 32872,
    CmdToolWaterHeight = 32873,
    CmdToolWaterVectors = 32982,
    CmdToolRoads = 32980,
    CmdToolWalls = 32986,
    CmdToolWallGates = 32987,
    CmdToolTerritories = 32989,
    CmdToolCopyPaste = 32793,
    CmdUndo = 32814,
    CmdRedo = 32815,
    CmdViewDefault = 33125,
    CmdViewLandscapeOnly = 33126,
    CmdStencil2 = 33004,
    CmdRotate2 = 33006,
    CmdStencil4 = 33005,
    CmdRotate4 = 33007,
    CmdSmoothMap = 32914,
    CmdMapBorder = 32902,
    CmdLoadHeightMap = 32913,
    CmdImportMapScript = 33141,
    CmdExportMapScript = 33144,
    CmdImportLocalMapScript = 33145,
    CmdExportLocalMapScript = 33142,
    CmdResetToolDialog = 33138,
    CmdOpenFolder = 32964,
    CmdSaveFolder = 32965,
    CmdGetDistance = 32942,
    CmdValidateMap = 32903,
    CmdCutsceneEditor = 32847,
    CmdSaveBlockingData = 32977,
    CmdSaveSoundData = 33110,
    CmdSimplifyMap = 33118,
    CmdCopyTerritories = 33122,
    CmdLoadTextureMap = 32912,
    CmdMapInfo = 32947,
    CmdRefreshBlocking = 32904,
    CmdScriptMenu = 32985,
    CmdTestInGame = 32999,
    CmdToggleRebar = 33134,
    CmdToggleStatusBar = 33135,
    CmdCameraGame = 33096,
    CmdCameraTopView = 33097,
    CmdSeasonSummer = 33099,
    CmdSeasonAutumn = 33100,
    CmdSeasonWinter = 33101,
    // The check mark no command clears (the tools' old distance item).
    CmdOldDistance = 32941,
};

// The tool of a tool command: 0 when the command selects none (Get
// Distance and Cutscene Editor only on a development machine).
int ToolNumberOfCommand(int command, bool developmentMachine);
// The commands whose check marks a tool choice clears.
const std::vector<int>& ToolCheckCommands();

// The configuration values of a view preset (setting, value), in order.
std::vector<std::pair<uint32_t, uint32_t>> ViewPresetValues(int command);

// A file dialog's filter: "<name>\0*<extension>\0\0".
std::u16string FileFilterOf(std::u16string_view name, std::u16string_view extension);

// The clipboard text of the territories (names in the territory list's
// order, territory 0 left out by the caller): one line each,
// <string id="Territory_<name without blanks>"><![CDATA[<name>]]></string>.
std::string TerritoriesClipboardText(const std::vector<std::string>& names);

// "Test in game": the game started with "-map:<map name>", the map name
// being the map path's last component (after its last slash, backslash or
// colon), in the editor's current folder.  The name travels as one
// argument, never through a shell.
Platform::Win::ProcessSpec GameLaunchSpec(const std::string& gameProgram, const std::string& mapPath,
                                          const std::string& currentFolder);

// The biggest script file an import reads.
inline constexpr size_t kMaxScriptFileBytes = 16u << 20;
// The size of the result buffer of "MapEditorCallback_QuestsToGraphViz".
inline constexpr size_t kGraphVizResultBytes = 65535;

// The tools as the frame's commands use them.
class IFrameTools {
public:
    virtual ~IFrameTools() = default;
    virtual void SelectTool(int number) = 0;
    // The current tool's name and help text; empty when no tool is current.
    virtual std::string GetCurrentToolName() const = 0;
    virtual std::string GetCurrentToolHelp() const = 0;
    virtual void NotifyMapChanged() = 0;
    virtual void PlaceCurrentToolDialog() = 0;
    virtual void SetToolDialogVisible(bool visible) = 0;
    virtual void ValidateMap() = 0;
    virtual void RefreshBlocking() = 0;
    // Which of the mouse support's picked positions the terrain brush
    // follows (0: the first, 2: the third).
    virtual void SetBrushPickedPosition(int index) = 0;
    // Map-wide operations.
    virtual void MapStencil(int kind) = 0;
    virtual void MapRotation(int kind) = 0;
    virtual void SmoothMap(int passes) = 0;
    virtual void MapBorder(int kind) = 0;
    virtual void ImportHeightMap(HWND parent) = 0;
    virtual void ImportTextureMap(HWND parent) = 0;
    // The cutscene editor dialog: made (a modeless child of the frame) and
    // shown, or hidden when it exists.
    virtual void ShowCutsceneEditor(HWND frame) = 0;
    virtual void HideCutsceneEditor() = 0;
};

enum class EMapInfoForm {
    NewMapWizard,      // a new map's wizard
    CurrentMapWizard,  // the wizard on the current map
    Properties,        // the plain property sheet
};

// The map-info wizard: true when it ended with OK (the information then
// holds what the user chose).
class IMapInfoWizard {
public:
    virtual ~IMapInfoWizard() = default;
    virtual bool Run(EMapInfoForm form, EGL::CMapInfo& info, HWND parent) = 0;
};

// The quest editor, modal to the frame, on the document's script state.
class IQuestEditor {
public:
    virtual ~IQuestEditor() = default;
    virtual void Run(EScr::CLuaState* state, HWND parent) = 0;
};

}  // namespace Editor
