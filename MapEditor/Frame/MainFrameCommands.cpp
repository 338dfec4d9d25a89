// The main frame's commands: opening, creating and saving maps, tools and
// views, the map-wide operations, the map's scripts and the development
// machine's extras.

#include "MapEditor/Frame/MainFrameCommands.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "MapEditor/Display/EditorDisplay.h"
#include "MapEditor/Document/EditorScriptTable.h"
#include "MapEditor/Document/MapEditorDocument.h"
#include "MapEditor/Files/MapFileLocation.h"
#include "MapEditor/Files/SoundPoints.h"
#include "MapEditor/Frame/MainFrame.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Shell/EditHistory.h"
#include "MapEditor/Shell/ShellServices.h"
#include "Platform/Win/System/Clipboard.h"
#include "Platform/Win/Ui/CommonDialogs/CommonDialogs.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/MessageBox.h"
#include "Platform/Win/Ui/Messages.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/FileSystem/ReplaceFile.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Strings/Utf.h"
#include "TwLib/System/CurrentDir.h"
#include "TwLib/System/Registry.h"

extern "C" {
#include <lua.h>
}

namespace Editor {

using namespace Platform::Win;

namespace {

namespace fs = std::filesystem;

// Pairs a menu command with the number of the tool it selects. ToolNumberOfCommand searches the
// table from front to back and takes the first match, so a command should appear in it once.
struct SToolCommand {
    int Command;
    int Tool;
};
// The numbers are what SelectToolCommand hands to the frame's tools. 10 and 12 are left out on
// purpose: they belong to the two development tools below, and an entry here would offer them on
// every machine.
constexpr SToolCommand kToolCommands[] = {
    {CmdToolSelect, 1},      {CmdToolPlace, 2},      {CmdToolTerrainTexture, 3}, {CmdToolTerrainHeight, 4},
    {CmdToolWaterTexture, 5}, {CmdToolWaterHeight, 6}, {CmdToolClutter, 7},        {CmdToolCopyPaste, 8},
    {CmdToolGroups, 9},      {CmdToolRoads, 11},     {CmdToolWaterVectors, 13},  {CmdToolWalls, 14},
    {CmdToolWallGates, 15},  {CmdToolTerritories, 16}, {CmdToolTemplates, 17},
};
// Kept apart from the table so that ToolNumberOfCommand can refuse these two when it is told that
// the machine is not a development one.
constexpr int kGetDistanceTool = 10;
constexpr int kCutsceneEditorTool = 12;

// The view toggles and their configuration values.
constexpr std::pair<int, uint32_t> kViewToggles[] = {
    {CmdDrawTerrain, ConfigDrawTerrain},   {CmdDrawWater, ConfigDrawWater},
    {CmdDrawEffects, ConfigDrawEffects},   {CmdDrawShadows, ConfigDrawShadows},
    {CmdDrawClutter, ConfigDrawClutter},   {CmdDrawRoads, ConfigDrawRoads},
    {CmdDrawEntities, ConfigDrawEntities}, {CmdDrawScriptEntities, ConfigDrawScriptEntities},
    {CmdDrawFogOfWar, ConfigDrawFogOfWar},
};

// Used only to clear the check marks of the group. The camera type itself is the distance of the
// command from CmdCameraEditor, so it depends on the command numbers and not on the order here.
constexpr int kCameraCommands[] = {CmdCameraEditor, CmdCameraGame, CmdCameraTopView};
constexpr int kSeasonCommands[] = {CmdCameraSpring, CmdSeasonSummer, CmdSeasonAutumn, CmdSeasonWinter};
// Indexed by the distance of the command from CmdCameraSpring, so the four season commands must
// have consecutive numbers in this order: CmdSeasonAutumn has to lie two above CmdCameraSpring to
// reach "InitFall".
constexpr const char* kSeasonFunctions[] = {"InitSpring", "InitSummer", "InitFall", "InitWinter"};

constexpr const char16_t* kScriptErrorCaption = u"Script error";

std::u16string Text(uint32_t number) { return LoadResourceString(number); }

// A file's whole content; false when it cannot be read or is too big.
bool ReadWholeFile(const std::string& path, std::string& content) {
    // The overload with an error code keeps a missing file from throwing. The size is tested
    // before the buffer is made, so a file over the limit costs no memory and leaves the caller's
    // string as it was.
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error || size > kMaxScriptFileBytes) return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    content.assign(static_cast<size_t>(size), '\0');
    file.read(content.data(), static_cast<std::streamsize>(size));
    // A file that became shorter after its size was taken gives a smaller count and is reported as
    // unreadable. An empty file passes, with 0 bytes wanted and 0 read.
    return static_cast<size_t>(file.gcount()) == size;
}

// Writes an exported file in place of the one that was there, which a failed
// write leaves as it was; false (logged) when it cannot be written.
bool WriteExportedFile(const std::string& path, std::string_view text) {
    // The text is gathered in memory first and then handed over as a whole. Only the library's own
    // exceptions become false here; another type passes on to the caller.
    try {
        Tw::CMemoryStream bytes;
        bytes.Write(text.data(), static_cast<uint32_t>(text.size()));
        Tw::WriteFileReplacing(Tw::ToDiskPath(path), bytes);
        return true;
    } catch (const Tw::CException& e) {
        Tw::LogPrintf("%s\n", e.GetMessage().c_str());
        return false;
    }
}

// Compiles the text, without running it, in a scratch state; false with the
// compiler's message.
bool CompileInScratchState(const std::string& text, Tw::CStr& message) {
    // A state of its own keeps the check away from the map's script state, whose globals and
    // functions stay untouched. It has to be closed whether or not the text compiled.
    EScr::CLuaState* scratch = EScr::CreateLuaState(nullptr, 0);
    if (scratch == nullptr) {
        message = "no script state";
        return false;
    }
    // The text goes in as a zero-terminated string, so a zero byte in the file ends the part that
    // is checked.
    const bool compiled = scratch->CheckSyntax(text.c_str(), message);
    EScr::CloseLuaState(scratch);
    return compiled;
}

}  // namespace

// Returns 0 for a command that selects no tool, so 0 can never be a tool number. CmdToolRoads
// gives 11 on any machine, while CmdGetDistance gives 10 only when developmentMachine is true.
int ToolNumberOfCommand(int command, bool developmentMachine) {
    for (const SToolCommand& entry : kToolCommands) {
        if (entry.Command == command) return entry.Tool;
    }
    if (!developmentMachine) return 0;
    if (command == CmdGetDistance) return kGetDistanceTool;
    if (command == CmdCutsceneEditor) return kCutsceneEditorTool;
    return 0;
}

// SelectToolCommand clears the check marks of these commands before it sets the chosen one. A tool
// command missing from the list would keep its mark after another tool is picked. The list is
// built once and the reference stays valid.
const std::vector<int>& ToolCheckCommands() {
    static const std::vector<int> commands = {32975, 32870, 32875, 32871, 32874, 32872, 32873, 32793, 32941,
                                              32942, 32980, 32982, 32989, 32990, 32993, 32986, 32987, 32847};
    return commands;
}

// An empty result means that the command is no preset, and ViewCommand relies on that to go on to
// its other commands. Both presets show terrain and water and hide the fog of war and the script
// entities; the remaining five settings are on only for CmdViewDefault.
std::vector<std::pair<uint32_t, uint32_t>> ViewPresetValues(int command) {
    const uint32_t landscapeExtras = command == CmdViewDefault ? 1u : 0u;
    if (command != CmdViewDefault && command != CmdViewLandscapeOnly) return {};
    return {{ConfigDrawTerrain, 1},
            {ConfigDrawWater, 1},
            {ConfigDrawEffects, landscapeExtras},
            {ConfigDrawShadows, landscapeExtras},
            {ConfigDrawClutter, landscapeExtras},
            {ConfigDrawRoads, landscapeExtras},
            {ConfigDrawFogOfWar, 0},
            {ConfigDrawEntities, landscapeExtras},
            {ConfigDrawScriptEntities, 0}};
}

// Builds the zero-separated list that the Windows file dialogs take: a label, a pattern and an
// empty entry as the end. The label "Scripts" with ".lua" gives "Scripts", zero, "*.lua", zero,
// zero. The extension must bring its dot, and the result has to be passed with its length because
// of the zeros inside.
std::u16string FileFilterOf(std::u16string_view name, std::u16string_view extension) {
    std::u16string filter(name);
    filter += u'\0';
    filter += u'*';
    filter += extension;
    filter += u'\0';
    filter += u'\0';
    return filter;
}

// Gives one line of XML for each name. The identifier loses its spaces and has its markup escaped,
// while the text keeps the name as it is: "Old Mill" becomes the id Territory_OldMill with the
// content Old Mill.
std::string TerritoriesClipboardText(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        // The identifier is an attribute value: its markup characters are
        // written as entities.
        std::string identifier;
        for (const char c : name) {
            switch (c) {
                case ' ': break;
                case '&': identifier += "&amp;"; break;
                case '<': identifier += "&lt;"; break;
                case '>': identifier += "&gt;"; break;
                case '"': identifier += "&quot;"; break;
                default: identifier += c; break;
            }
        }
        // A "]]>" in the name would end the character data: it is split
        // over two sections.
        std::string data;
        // For the name "a]]>b" the first pass finds the mark at 1, adds "a" and the split, and
        // goes on at 4; the second adds "b". The first section then holds "a]]" and the second
        // ">b", which a reader joins to the full name again.
        for (size_t at = 0;;) {
            const size_t end = name.find("]]>", at);
            if (end == std::string::npos) {
                data += name.substr(at);
                break;
            }
            data += name.substr(at, end - at) + "]]]]><![CDATA[>";
            // Steps over the three characters of the mark. When the name ends with it, the
            // position equals the length, for which substr still gives an empty string instead of
            // throwing.
            at = end + 3;
        }
        text += "<string id=\"Territory_" + identifier + "\"><![CDATA[" + data + "]]></string>\n";
    }
    return text;
}

// The game gets only the last part of the path: "C:\Maps\Test.map" becomes "-map:Test.map". The
// colon counts as a separator too, so that a drive letter without a slash is cut off as well.
Platform::Win::ProcessSpec GameLaunchSpec(const std::string& gameProgram, const std::string& mapPath,
                                          const std::string& currentFolder) {
    const size_t cut = mapPath.find_last_of("/\\:");
    const std::string name = cut == std::string::npos ? mapPath : mapPath.substr(cut + 1);
    Platform::Win::ProcessSpec spec;
    spec.exe = gameProgram;
    spec.args = {"-map:" + name};
    spec.cwd = currentFolder;
    return spec;
}

// ------------------------------------------------------------------ frame

LRESULT CMainFrame::OnCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled) {
    // The low word carries the command or control number. The high word, which holds a control's
    // notification code, is not looked at, so each notification of the player box leads to the
    // same update.
    const int command = LOWORD(wParam);
    if (command == kPlayerBoxId) {
        MapEditorDocument* document = GetDocument();
        const int selected = m_PlayerBox.m_hWnd != nullptr ? m_PlayerBox.GetCurSel() : -1;
        if (document != nullptr && selected >= 0) {
            // The player number is the item's data and not its position in the list, so the two
            // may differ. With nothing selected the index is -1 and the document keeps its player.
            document->SetCurrentPlayer(static_cast<int32_t>(m_PlayerBox.GetItemData(selected)));
        }
        return 0;
    }
    // The handlers are asked in turn until one returns true. True means that the command is
    // theirs, not that it succeeded, so cancelled or refused commands end here as well.
    if (FileCommand(command) || ViewCommand(command) || ScriptCommand(command) || HelperCommand(command) ||
        InternalCommand(command)) {
        return 0;
    }
    // Asks as if on a development machine, so that the two development tools count as handled
    // everywhere. SelectToolCommand asks again with the real answer and selects nothing where they
    // are not allowed.
    if (ToolNumberOfCommand(command, true) != 0) {
        SelectToolCommand(command);
        return 0;
    }
    // Lets the message map go on looking for another handler of this command.
    handled = FALSE;
    return 0;
}

// Returns true when the caller may replace the current map: it is unchanged, was saved just now,
// or the user chose No. Cancel, a dismissed file dialog and a failed save give false, and the
// caller must then leave the map alone.
bool CMainFrame::QuerySaveMap() {
    MapEditorDocument* document = GetDocument();
    if (document == nullptr || !document->IsModified()) return true;
    const int answer = MessageBox(m_hWnd, Text(228), Text(229), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDYES) {
        const std::string path = AskMapArchive(false);
        if (path.empty()) return false;
        // The second argument of SaveMap chooses the form: true writes an archive, false a folder.
        // It has to match the dialog that supplied the path.
        if (!document->SaveMap(Tw::CStr(path.c_str()), true)) {
            ShowSaveError();
            return false;
        }
        return true;
    }
    return answer == IDNO;
}

void CMainFrame::ShowLoadError() { MessageBox(m_hWnd, Text(223), Text(224), MB_OK | MB_ICONERROR); }

void CMainFrame::ShowSaveError() { MessageBox(m_hWnd, Text(225), Text(224), MB_OK | MB_ICONERROR); }

// The extension follows the add-on of the loaded map, or add-on 0 without a document. An empty
// result means that the user cancelled, and callers must not take it for a path.
std::string CMainFrame::AskMapArchive(bool open) {
    MapEditorDocument* document = GetDocument();
    const uint32_t addOn = document != nullptr ? document->GetWorld().GetAddOn() : 0;
    const std::u16string extension = Tw::Utf8ToUtf16(GetMapArchiveExtension(addOn));
    const std::u16string filter = FileFilterOf(Text(227), extension);
    const std::u16string folder = m_Host != nullptr ? Tw::Utf8ToUtf16(m_Host->GetUserMapsFolder()) : std::u16string();
    // The default extension is given to the dialog without its leading dot, hence the step of one
    // character. It is set only for saving, where it completes a name typed without an extension.
    CFileDialog dialog(open, open ? nullptr : extension.c_str() + 1, nullptr,
                       open ? OFN_HIDEREADONLY | OFN_FILEMUSTEXIST : OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       FileFilterText(std::u16string_view(filter)), m_hWnd);
    // The dialog structure keeps just the pointer, so the folder string has to live until DoModal
    // has returned.
    if (!folder.empty()) dialog.m_ofn.lpstrInitialDir = folder.c_str();
    if (dialog.DoModal(m_hWnd) != IDOK) return {};
    return Tw::Utf16ToUtf8(dialog.m_szFileName);
}

// Opening hides the button for new folders, as only an existing map can be loaded, while saving
// uses the dialog style that offers it. An empty result means cancelled.
std::string CMainFrame::AskMapFolder(bool open) {
    const std::u16string title = Text(open ? 222 : 226);
    CFolderDialog dialog(m_hWnd, title.c_str(),
                         BIF_RETURNONLYFSDIRS | (open ? BIF_NONEWFOLDERBUTTON : BIF_USENEWUI));
    const std::string fallback = m_Host != nullptr ? m_Host->GetUserMapsFolder() : std::string();
    dialog.SetInitialFolder(Tw::Utf8ToUtf16(GetMapPath(Tw::CStr(fallback.c_str())).c_str()));
    if (dialog.DoModal(m_hWnd) != IDOK) return {};
    const std::string folder = Tw::Utf16ToUtf8(dialog.GetFolderPath());
    // Remembers the choice, from which the next folder dialog starts. A cancelled dialog has
    // returned before this and leaves the remembered folder alone.
    if (!folder.empty()) SetMapPath(Tw::CStr(folder.c_str()));
    return folder;
}

// Development machines save maps as folders, others as archives. A map without a path asks for one
// first. False covers a cancelled dialog as well as a failed save, but only the failed save shows
// the error; TestInGame relies on the result.
bool CMainFrame::SaveCommand() {
    MapEditorDocument* document = GetDocument();
    if (document == nullptr) return false;
    const bool development = Tw::IsDevelopmentMachine();
    if (document->GetMapPath().IsEmpty()) {
        const std::string path = development ? AskMapFolder(false) : AskMapArchive(false);
        if (path.empty()) return false;
        // Success leaves at once; a failure from either branch falls through to the shared error
        // message below.
        if (document->SaveMap(Tw::CStr(path.c_str()), !development)) return true;
    } else if (document->SaveMap(Tw::CStr(), !development)) {
        return true;
    }
    ShowSaveError();
    return false;
}

// True says that the command belongs to this group, even when the user cancelled, there is no
// document or the machine may not use it. Only the default case passes the command on to the next
// handler.
bool CMainFrame::FileCommand(int command) {
    MapEditorDocument* document = GetDocument();
    switch (command) {
        case CmdFileNew: {
            if (!QuerySaveMap()) return true;
            IMapInfoWizard* wizard = m_Host != nullptr ? m_Host->GetMapInfoWizard() : nullptr;
            if (wizard != nullptr && document != nullptr) {
                // The wizard edits a copy, so cancelling it leaves the current map's information
                // as it was.
                EGL::CMapInfo info = document->GetMapInfo();
                if (wizard->Run(EMapInfoForm::NewMapWizard, info, m_hWnd)) {
                    // A new map starts from empty information: the wizard's
                    // goes in once the map is made.
                    document->NewMap(info.SizeX, info.ClimateZone);
                    document->GetMapInfo() = info;
                    document->UpdateTitle();
                    SendMessage(WM_COMMAND, CmdToolSelect);
                }
            }
            AfterMapChanged();
            return true;
        }
        case CmdFileOpen:
        case CmdOpenFolder: {
            if (command == CmdOpenFolder && !Tw::IsDevelopmentMachine()) return true;
            if (!QuerySaveMap()) return true;
            const std::string path = command == CmdFileOpen ? AskMapArchive(true) : AskMapFolder(true);
            if (!path.empty() && document != nullptr && !document->LoadMap(Tw::CStr(path.c_str()), false)) {
                ShowLoadError();
            }
            // Runs whatever the outcome, so a cancelled dialog also selects the select tool,
            // centres the camera and calls the script callback. Only a refusal in QuerySaveMap or
            // on the machine check skips it.
            AfterMapChanged();
            return true;
        }
        case CmdFileSave:
            SaveCommand();
            return true;
        case CmdFileSaveAs:
        case CmdSaveFolder: {
            if (document == nullptr) return true;
            if (command == CmdSaveFolder && !Tw::IsDevelopmentMachine()) return true;
            // One flag decides both the dialog and the form in which the map is saved, which keeps
            // a folder path from being written as an archive.
            const bool archive = command == CmdFileSaveAs;
            const std::string path = archive ? AskMapArchive(false) : AskMapFolder(false);
            if (!path.empty() && !document->SaveMap(Tw::CStr(path.c_str()), archive)) ShowSaveError();
            return true;
        }
        case CmdMapScriptWizard:
        case CmdMapInfo: {
            IMapInfoWizard* wizard = m_Host != nullptr ? m_Host->GetMapInfoWizard() : nullptr;
            if (wizard == nullptr || document == nullptr) return true;
            if (command == CmdMapInfo && !Tw::IsDevelopmentMachine()) return true;
            // Both forms work on a copy that goes back into the document only when the form was
            // confirmed.
            EGL::CMapInfo info = document->GetMapInfo();
            const bool wizardForm = command == CmdMapScriptWizard;
            if (wizard->Run(wizardForm ? EMapInfoForm::CurrentMapWizard : EMapInfoForm::Properties, info,
                            wizardForm ? m_hWnd : GetActiveWindow())) {
                document->GetMapInfo() = info;
            }
            return true;
        }
        case CmdQuests: {
            IQuestEditor* editor = m_Host != nullptr ? m_Host->GetQuestEditor() : nullptr;
            if (editor != nullptr && document != nullptr) editor->Run(document->GetWorld().GetScriptState(), m_hWnd);
            return true;
        }
        default:
            return false;
    }
}

// Brings the frame in line with the map now in the document. The climate zone comes from the map
// information, so that has to be filled in before the call. The script callback is last and finds
// the seasons, the tools and the camera already set.
void CMainFrame::AfterMapChanged() {
    MapEditorDocument* document = GetDocument();
    if (document != nullptr) {
        EGL::CGameLogic* logic = document->GetWorld().GetGameLogic();
        if (logic != nullptr && logic->GetSeasonsHandler() != nullptr) {
            logic->GetSeasonsHandler()->LoadClimateZone(static_cast<uint32_t>(document->GetMapInfo().ClimateZone));
        }
    }
    SelectToolCommand(CmdToolSelect);
    if (IFrameTools* tools = m_Host != nullptr ? m_Host->GetTools() : nullptr) tools->NotifyMapChanged();
    if (document != nullptr) {
        document->CentreCamera();
        document->GetWorld().CallFunction("GameCallback_MapChanged");
    }
}

void CMainFrame::SelectToolCommand(int command) {
    IFrameTools* tools = m_Host != nullptr ? m_Host->GetTools() : nullptr;
    if (tools != nullptr) {
        // Set before the tool is looked up, so it changes even when the command turns out to
        // select nothing. The texture and height tools of the terrain get 0, other commands 2.
        tools->SetBrushPickedPosition(command == CmdToolTerrainTexture || command == CmdToolTerrainHeight ? 0 : 2);
    }
    // This is where development tools are really refused: elsewhere their number is 0, and the
    // current tool and its check marks stay as they are.
    const int tool = ToolNumberOfCommand(command, Tw::IsDevelopmentMachine());
    if (tool == 0) return;
    // The cutscene editor is shown before its tool is selected and hidden only after another tool
    // has taken over.
    if (tool == kCutsceneEditorTool && tools != nullptr) tools->ShowCutsceneEditor(m_hWnd);
    if (tools != nullptr) tools->SelectTool(tool);
    if (tool != kCutsceneEditorTool && tools != nullptr) tools->HideCutsceneEditor();
    CToolBarCtrl toolBar(m_ToolsToolBar);
    // The tools behave as one exclusive group: the marks are cleared in the menu and on the tool
    // bar, then the chosen one is set in both. The tool bar may not exist, so its handle is tested
    // each time.
    for (int other : ToolCheckCommands()) {
        UISetCheck(other, 0);
        if (m_ToolsToolBar != nullptr) toolBar.CheckButton(other, FALSE);
    }
    UISetCheck(command, 1);
    if (m_ToolsToolBar != nullptr) toolBar.CheckButton(command, TRUE);
    if (tools != nullptr) {
        // Read after SelectTool, so that the status bar names the new tool and not the previous
        // one.
        const std::string name = tools->GetCurrentToolName();
        if (!name.empty()) SetStatusText(4, name);
    }
    RefreshBalloonTip();
}

void CMainFrame::RefreshBalloonTip() {
    // The old tip goes first. Each early return below then leaves no tip at all, which is how
    // switching the setting off removes the one on screen.
    m_BalloonTip.Destroy();
    IFrameTools* tools = m_Host != nullptr ? m_Host->GetTools() : nullptr;
    if (tools == nullptr || GetConfigManager().Get(ConfigBalloonTips) == 0) return;
    const std::string name = tools->GetCurrentToolName();
    if (name.empty() || m_View.m_hWnd == nullptr) return;
    RECT view{};
    ::Platform::Win::GetWindowRect(m_View, &view);
    // The window rectangle is in screen coordinates, so the tip points at the lower right corner
    // of the view wherever the frame stands.
    m_BalloonTip.Create(m_hWnd, Tw::Utf8ToUtf16(name), Tw::Utf8ToUtf16(tools->GetCurrentToolHelp()),
                        POINT{view.right, view.bottom});
}

void CMainFrame::ApplyToolDialogVisibility() {
    if (IFrameTools* tools = m_Host != nullptr ? m_Host->GetTools() : nullptr) {
        tools->SetToolDialogVisible(GetConfigManager().Get(ConfigToolDialog) != 0);
    }
}

// The simple draw toggles are looked up first, then the two presets, and the rest go through the
// switch. Code that changes a draw setting has to call MarkDrawSettingsChanged afterwards.
bool CMainFrame::ViewCommand(int command) {
    ConfigManager& config = GetConfigManager();
    for (const auto& [toggle, setting] : kViewToggles) {
        if (toggle == command) {
            config.Toggle(setting);
            MarkDrawSettingsChanged();
            return true;
        }
    }
    const auto preset = ViewPresetValues(command);
    if (!preset.empty()) {
        for (const auto& [setting, value] : preset) config.Set(setting, value);
        MarkDrawSettingsChanged();
        return true;
    }
    switch (command) {
        case CmdDrawGrid:
            config.Toggle(ConfigDrawGrid);
            MarkDrawSettingsChanged();
            return true;
        case CmdAlignToGrid:
            config.Toggle(ConfigAlignToGrid);
            return true;
        case CmdWrapBrush:
            config.Toggle(ConfigWrapBrush);
            return true;
        case CmdToolDialog:
            config.Toggle(ConfigToolDialog);
            ApplyToolDialogVisibility();
            // The check mark is taken from the setting after the toggle, so the menu shows the
            // stored state and cannot drift from it.
            UISetCheck(CmdToolDialog, config.Get(ConfigToolDialog) != 0 ? 1 : 0);
            return true;
        case CmdBalloonTips:
            config.Toggle(ConfigBalloonTips);
            RefreshBalloonTip();
            UISetCheck(CmdBalloonTips, config.Get(ConfigBalloonTips) != 0 ? 1 : 0);
            return true;
        case CmdExpertMode:
            // The question comes only when expert mode is being switched on. Switching it off
            // needs no consent, and an answer other than Yes leaves the mode unchanged.
            if (config.Get(ConfigExpertMode) == 0 && MessageBox(m_hWnd, Text(110), Text(109), MB_YESNO) != IDYES) {
                return true;
            }
            config.Toggle(ConfigExpertMode);
            UpdateExpertModeUI();
            return true;
        case CmdCameraEditor:
        case CmdCameraGame:
        case CmdCameraTopView:
            for (int camera : kCameraCommands) UISetCheck(camera, 0);
            UISetCheck(command, 1);
            // The camera type is the distance from CmdCameraEditor, which itself gives 0.
            // Renumbering the camera commands would change the type that is selected.
            SelectCameraType(command - CmdCameraEditor);
            return true;
        case CmdCameraSpring:
        case CmdSeasonSummer:
        case CmdSeasonAutumn:
        case CmdSeasonWinter: {
            MapEditorDocument* document = GetDocument();
            // A season is a function of the map's script. Without a script state there is nothing
            // to call, and the check marks stay on the season that is in force.
            if (document == nullptr || document->GetWorld().GetScriptState() == nullptr) return true;
            for (int season : kSeasonCommands) UISetCheck(season, 0);
            document->GetWorld().CallFunction(kSeasonFunctions[command - CmdCameraSpring]);
            UISetCheck(command, 1);
            return true;
        }
        case CmdToggleRebar: {
            m_RebarBandShown = !m_RebarBandShown;
            if (m_hWndToolBar != nullptr) {
                CReBarCtrl rebar(m_hWndToolBar);
                // The last band is the one switched. A bar without bands gives -1 and is left
                // alone, though the remembered flag and the check mark still change.
                const int band = rebar.GetBandCount() - 1;
                if (band >= 0) rebar.ShowBand(band, m_RebarBandShown ? TRUE : FALSE);
            }
            UISetCheck(CmdToggleRebar, m_RebarBandShown ? 1 : 0);
            UpdateLayout();
            return true;
        }
        case CmdToggleStatusBar: {
            if (m_hWndStatusBar == nullptr) return true;
            // Asks the window itself instead of keeping a flag. The bar is shown without being
            // activated, and the layout is renewed afterwards so that the view gives up or takes
            // over its space.
            const bool shown = !::Platform::Win::IsWindowVisible(m_hWndStatusBar);
            ::Platform::Win::ShowWindow(m_hWndStatusBar, shown ? SW_SHOWNOACTIVATE : SW_HIDE);
            UISetCheck(CmdToggleStatusBar, shown ? 1 : 0);
            UpdateLayout();
            return true;
        }
        default:
            return false;
    }
}

// Undo and redo come first because they need the edit history and not the tools. The first switch
// only decides whether the command belongs here, so that it counts as handled even when there are
// no tools to carry it out.
bool CMainFrame::HelperCommand(int command) {
    if (command == CmdUndo || command == CmdRedo) {
        if (IEditHistory* history = GetEditHistory()) command == CmdUndo ? history->Undo() : history->Redo();
        return true;
    }
    IFrameTools* tools = m_Host != nullptr ? m_Host->GetTools() : nullptr;
    switch (command) {
        case CmdStencil2:
        case CmdStencil4:
        case CmdRotate2:
        case CmdRotate4:
        case CmdSmoothMap:
        case CmdMapBorder:
        case CmdLoadHeightMap:
        case CmdRefreshBlocking:
        case CmdResetToolDialog:
            break;
        default:
            return false;
    }
    if (tools == nullptr) return true;
    switch (command) {
        // The tools take a mode number and not the 2 or 4 of the command's name: 0 stands for the
        // first and 1 for the second, for stencils and rotations alike.
        case CmdStencil2: tools->MapStencil(0); break;
        case CmdStencil4: tools->MapStencil(1); break;
        case CmdRotate2: tools->MapRotation(0); break;
        case CmdRotate4: tools->MapRotation(1); break;
        case CmdSmoothMap: tools->SmoothMap(3); break;
        case CmdMapBorder: tools->MapBorder(1); break;
        case CmdLoadHeightMap:
            // The height map import works in expert mode only; otherwise the command is taken and
            // nothing happens.
            if (GetConfigManager().Get(ConfigExpertMode) != 0) tools->ImportHeightMap(m_hWnd);
            break;
        case CmdRefreshBlocking: tools->RefreshBlocking(); break;
        case CmdResetToolDialog: tools->PlaceCurrentToolDialog(); break;
        default: break;
    }
    return true;
}

// ---------------------------------------------------------------- scripts

std::string CMainFrame::AskScriptFile(bool open) {
    const std::u16string filter = FileFilterOf(Text(115), u".lua");
    CFileDialog dialog(open, open ? nullptr : u"lua", nullptr,
                       open ? OFN_HIDEREADONLY | OFN_FILEMUSTEXIST : OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       FileFilterText(std::u16string_view(filter)), m_hWnd);
    if (dialog.DoModal(m_hWnd) != IDOK) return {};
    return Tw::Utf16ToUtf8(dialog.m_szFileName);
}

// Import and export of the two map scripts need expert mode and are silently ignored without it.
// The quest commands and the function menu are open in either mode.
bool CMainFrame::ScriptCommand(int command) {
    switch (command) {
        case CmdImportMapScript:
        case CmdImportLocalMapScript:
            if (GetConfigManager().Get(ConfigExpertMode) != 0) ImportScript(command);
            return true;
        case CmdExportMapScript:
        case CmdExportLocalMapScript:
            if (GetConfigManager().Get(ConfigExpertMode) != 0) ExportScript(command);
            return true;
        case CmdImportQuestBehavior:
            ImportQuestBehavior();
            return true;
        case CmdExportQuestsGraphViz:
            ExportQuestsToGraphViz();
            return true;
        case CmdScriptMenu:
            ShowScriptFunctionMenu(m_hWnd);
            return true;
        default:
            return false;
    }
}

void CMainFrame::ImportScript(int command) {
    MapEditorDocument* document = GetDocument();
    if (document == nullptr) return;
    const std::string path = AskScriptFile(true);
    if (path.empty()) return;
    std::string text;
    if (!ReadWholeFile(Tw::ToDiskPath(path), text)) {
        MessageBox(m_hWnd, u"The script file could not be read.", kScriptErrorCaption, MB_OK | MB_ICONERROR);
        return;
    }
    // The imported text is kept even when it does not compile.
    Tw::CStr& target = command == CmdImportMapScript ? document->GetMapScript() : document->GetLocalMapScript();
    target = Tw::CStr(text.c_str());
    document->SetModified(true);
    Tw::CStr message;
    if (!CompileInScratchState(text, message)) {
        MessageBox(m_hWnd, message.ToUtf16(), kScriptErrorCaption, MB_OK | MB_ICONERROR);
    }
}

void CMainFrame::ExportScript(int command) {
    MapEditorDocument* document = GetDocument();
    if (document == nullptr) return;
    const std::string path = AskScriptFile(false);
    if (path.empty()) return;
    const Tw::CStr& text = command == CmdExportMapScript ? document->GetMapScript() : document->GetLocalMapScript();
    if (!WriteExportedFile(path, std::string_view(text.c_str(), text.GetLength()))) {
        // A script the map maker believes exported must not be lost silently.
        MessageBox(m_hWnd, u"The script file could not be written.", kScriptErrorCaption, MB_OK | MB_ICONERROR);
    }
}

// Stricter than ImportScript: the text is run at once in the map's script state, so it must
// compile before anything in the document changes. A text that does not compile leaves the old
// quest script in place.
void CMainFrame::ImportQuestBehavior() {
    MapEditorDocument* document = GetDocument();
    if (document == nullptr) return;
    const std::string path = AskScriptFile(true);
    if (path.empty()) return;
    std::string text;
    if (!ReadWholeFile(Tw::ToDiskPath(path), text)) {
        // A path that does not exist ends the import without a message; the error is shown only
        // for a file that is there but cannot be read or is too big.
        if (fs::exists(Tw::ToDiskPath(path))) {
            MessageBox(m_hWnd, u"The script file could not be read.", kScriptErrorCaption, MB_OK | MB_ICONERROR);
        }
        return;
    }
    Tw::CStr message;
    if (!CompileInScratchState(text, message)) {
        MessageBox(m_hWnd, message.ToUtf16(), kScriptErrorCaption, MB_OK | MB_ICONERROR);
        return;
    }
    document->GetQuestScript() = Tw::CStr(text.c_str());
    // Clears the global before the new script runs, so that a version set by an earlier import is
    // not still there when the new one starts.
    document->GetWorld().RunString("g_QuestBehaviorVersion = nil");
    document->GetWorld().RunString(text.c_str());
    document->SetModified(true);
}

void CMainFrame::ExportQuestsToGraphViz() {
    MapEditorDocument* document = GetDocument();
    if (document == nullptr) return;
    // The filter's last zero comes from the string literal itself, which together with the written
    // one ends the list.
    CFileDialog dialog(false, u"txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       FileFilterText(u"GraphViz\0*.txt\0"), m_hWnd);
    if (dialog.DoModal(m_hWnd) != IDOK) return;
    EScr::CLuaState* state = document->GetWorld().GetScriptState();
    if (state == nullptr) return;
    // The callback's answer, cut at its first zero byte and at the buffer's size.
    std::string result;
    lua_State* L = state->GetLua();
    // The height of the stack is kept so that lua_settop can drop whatever the steps below pushed:
    // a value that is no function, an error message or the answer.
    const int top = lua_gettop(L);
    lua_getglobal(L, "MapEditorCallback_QuestsToGraphViz");
    // The tests run in order and stop at the first failure. An error in the callback also leaves a
    // string on the stack, but its status is not 0, so the message is never taken for the answer.
    // A number passes as a string and is converted.
    if (lua_isfunction(L, -1) && lua_pcall(L, 0, 1, 0) == 0 && lua_isstring(L, -1)) {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        result.assign(text, std::min(length, kGraphVizResultBytes - 1));
        // Shortens the string to the part before its first zero byte: an answer of "ab", zero,
        // "cd" ends up two characters long.
        result.resize(std::char_traits<char>::length(result.c_str()));
    }
    lua_settop(L, top);
    // Written even when the callback is missing, failed or gave no text; the file is then empty.
    if (!WriteExportedFile(Tw::Utf16ToUtf8(dialog.m_szFileName), result)) {
        MessageBox(m_hWnd, u"The file could not be written.", u"Error", MB_OK | MB_ICONERROR);
    }
}

// ------------------------------------------------------ development only

bool CMainFrame::InternalCommand(int command) {
    switch (command) {
        case CmdValidateMap:
        case CmdLoadTextureMap:
        case CmdCopyTerritories:
        case CmdTestInGame:
        case CmdSaveSoundData:
        case CmdSaveBlockingData:
        case CmdSimplifyMap:
        case CmdAlwaysChecked:
            break;
        default:
            return false;
    }
    if (command == CmdAlwaysChecked || command == CmdSaveBlockingData || command == CmdSimplifyMap) {
        // Nothing to do: the blocking update is always on, the blocking data
        // has no format, and simplifying needs the tools' undoable deletion.
        return true;
    }
    if (!Tw::IsDevelopmentMachine()) return true;
    IFrameTools* tools = m_Host != nullptr ? m_Host->GetTools() : nullptr;
    MapEditorDocument* document = GetDocument();
    switch (command) {
        case CmdValidateMap:
            if (tools != nullptr) tools->ValidateMap();
            break;
        case CmdLoadTextureMap:
            if (tools != nullptr) tools->ImportTextureMap(m_hWnd);
            break;
        case CmdCopyTerritories:
            CopyTerritoriesToClipboard();
            break;
        case CmdTestInGame:
            TestInGame();
            break;
        case CmdSaveSoundData:
            // The sound points are written into the map's folder, so the map must already have a
            // path. A new map has to be saved once before this works.
            if (document == nullptr || document->GetMapPath().IsEmpty()) {
                MessageBox(m_hWnd, u"There is no valid map folder", u"Error", MB_OK);
                break;
            }
            // A failed write throws. It is caught here, with the details going to the log and a
            // plain message to the user, so that the exception does not leave the command handler.
            try {
                SaveSoundPointsToFolder(document->GetMapPath());
            } catch (const Tw::CException& e) {
                Tw::LogPrintf("Sound points: %s\n", e.GetMessage().c_str());
                MessageBox(m_hWnd, u"SoundPoints could not be saved.", u"Error", MB_OK);
            }
            break;
        default:
            break;
    }
    return true;
}

void CMainFrame::CopyTerritoriesToClipboard() {
    MapEditorDocument* document = GetDocument();
    std::vector<std::string> names;
    EGL::CGameLogic* logic = document != nullptr ? document->GetWorld().GetGameLogic() : nullptr;
    if (const EGL::CTerritoryManager* territories = logic != nullptr ? logic->GetTerritories() : nullptr) {
        // The walk ends at the first invalid number. Territory 0 counts as valid here but is left
        // out of the list, so it is skipped instead of ending the loop.
        for (uint32_t id = territories->GetFirstTerritoryID(); territories->IsValidTerritoryID(id);
             id = territories->GetNextTerritoryID(id)) {
            if (id != 0) names.emplace_back(territories->GetTerritory(id).Name.c_str());
        }
    }
    // The clipboard must be open before it is emptied, and emptying it makes this window the
    // owner. It has to be closed again, as other programs cannot use it until then. Without
    // territories the old content is replaced by an empty text.
    if (!OpenClipboard(m_hWnd)) return;
    EmptyClipboard();
    SetClipboardText(Tw::Utf8ToUtf16(TerritoriesClipboardText(names)));
    CloseClipboard();
}

void CMainFrame::TestInGame() {
    // The game is given only a name and reads the map from disk, so the current state has to be
    // saved first. A cancelled or failed save stops the test, as the game would otherwise show an
    // older map.
    if (!SaveCommand()) return;
    MapEditorDocument* document = GetDocument();
    const std::string program = m_Host != nullptr ? m_Host->GetGameProgram() : std::string();
    // A host without a game program gives an empty string, and the command then ends after the
    // save.
    if (document == nullptr || document->GetMapPath().IsEmpty() || program.empty()) return;
    const ProcessSpec spec = GameLaunchSpec(program, document->GetMapPath().c_str(), Tw::GetCurrentDir().c_str());
    // The editor does not wait for the game. A failed start is only written to the log, without a
    // message to the user.
    if (!CreateProcess(spec)) Tw::LogPrintf("The game could not be started: %s\n", program.c_str());
}

}  // namespace Editor
