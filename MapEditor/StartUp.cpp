#include "StartUp.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "EditorPaths.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "Camera/Cutscene/CutsceneManager.h"
#include "Camera/Display/DisplayCameraManager.h"
#include "Camera/Manager/CameraManager.h"
#include "EDisplay/Services/DisplayEntities/EntityDisplaySetup.h"
#include "EDisplay/Services/Display/DisplayLogic.h"
#include "EDisplay/Services/Display/DisplayOptions.h"
#include "EDisplay/Services/Landscape/DisplayLandscape.h"
#include "EDisplay/Services/Landscape/Landscape.h"
#include "EDisplay/Services/Landscape/LandscapeRegions.h"
#include "GGlue/Terrain/TerrainPropsMgr.h"
#include "MapEditor/Display/DisplayServices.h"
#include "MapEditor/Display/EditorDisplay.h"
#include "MapEditor/Display/PlayerColors.h"
#include "MapEditor/Dialogs/EntityProperties/EntityPropertyDialogs.h"
#include "MapEditor/Dialogs/MapInfo/MapInfoWizard.h"
#include "MapEditor/Dialogs/Quests/QuestEditor.h"
#include "MapEditor/MapOps/BitmapImports.h"
#include "MapEditor/MapOps/LogicResourceMap.h"
#include "MapEditor/MapOps/MapOperations.h"
#include "MapEditor/Frame/MainFrame.h"
#include "MapEditor/Frame/SmallDialogs.h"
#include "MapEditor/Shell/GameLoop.h"
#include "MapEditor/Tools/EntityToolHost.h"
#include "MapEditor/Tools/CopyPaste/ToolCopyPaste.h"
#include "MapEditor/Tools/Cutscene/CutscenePlayer.h"
#include "MapEditor/Tools/Cutscene/ToolCutsceneDialog.h"
#include "MapEditor/Tools/Groups/ToolGroups.h"
#include "MapEditor/Tools/TemplatePainter/TemplateConfig.h"
#include "MapEditor/Tools/EntityTypeEditorData.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/SupportEntityDisplay.h"
#include "MapEditor/Tools/SupportSelectionMark.h"
#include "MapEditor/Tools/SupportTerrainBrush.h"
#include "MapEditor/Tools/SupportTerrainSelection.h"
#include "MapEditor/Tools/TerrainSelectionOverlay.h"
#include "MapEditor/Tools/EntityToolOutlines.h"
#include "MapEditor/Tools/Clutter/ClutterTypeNames.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/MapSurfaceData.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/ToolDisplay.h"
#include "MapEditor/Tools/ToolManager.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "MapEditor/Shell/EditHistory.h"
#include "TwLib/Events/InputEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "Tools/Runtime/ToolsManagerClasses.h"
#include "Tools/RwTools/RwToolsClasses.h"
#include "Platform/Kit/Scene/World.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Fx/Effect.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Backends/Wx/WxBackend.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/MessageLoop.h"
#include "TwRwExt/Engine/Engine.h"
#include "Sound/Object/DisplaySoundBridge.h"
#include "Sound/Object/Sound.h"
#include "SoundOutput.h"
#include "MapEditor/Document/CameraCallbacks.h"
#include "MapEditor/Document/CrashSave.h"
#include "MapEditor/Document/DocumentCameraSource.h"
#include "MapEditor/Document/EditorScriptTable.h"
#include "MapEditor/Document/MapCutscenes.h"
#include "MapEditor/Document/MapEditorDocument.h"
#include "MapEditor/Settings/EditorRunSettings.h"
#include "MapEditor/Shell/ShellServices.h"
#include "EGameLogic/Services/InGameTexts.h"
#include "Platform/Win/System/Language.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"
#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "GGlue/Effects/EffectsPropsMgr.h"
#include "GGlue/Entities/EntitiesPropsMgr.h"
#include "GGlue/Goods/GoodsPropsMgr.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "GGlue/Terrain/TerrainPropsMgr.h"
#include "GGlue/Water/GlueWaterPropsMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/DataFolders/DataFolders.h"
#include "TwLib/DataFolders/Language.h"
#include "TwLib/DataFolders/Mount.h"
#include "TwLib/Errors/ErrorReport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Streams/FileException.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/ReplaceFile.h"
#include "TwLib/FileSystem/OSFileSystem.h"
#include "TwLib/Log/CrashHandler.h"
#include "TwLib/Log/LocalTime.h"
#include "TwLib/Log/LogFile.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/System/CurrentDir.h"
#include "TwLib/System/ProgramPath.h"
#include "TwLib/Strings/Utf.h"
#include "TwLib/System/Registry.h"
#include "TwLib/UserFolders/UserFolders.h"

namespace {

const char* const kEditorDisplayName = "Kelmarsh Map Editor";
// Terrain regions a frame bakes at their own levels after the first frame.
constexpr int32_t kFineTerrainBakesPerFrame = 2;
// The program folder of the game's own build layout.
const char* const kProgramFolderSuffix = "\\prg\\km\\_tmp\\bin\\";

bool IsDataRoot(const Tw::CStr& folder) {
    Tw::CStr languageFile(folder);
    languageFile.Append("/base/twa/kmlng.ini");
    const Tw::SFileInfo info = Tw::GetOSFileSystem().GetFileInfo(languageFile, 0, nullptr);
    return info.Exists && !info.IsDirectory;
}

// Makes the data root the current folder: the one given, or the sample data
// of the build tree the program was built in (<build>/bin/MapEditor ->
// <build>/Data, which the build writes from the repository's Data folder and
// the asset generator).
bool EnterDataRoot(const SCommandLine& commandLine) {
    if (!commandLine.DataRoot.IsEmpty()) {
        const std::string disk = Tw::ToDiskPath(commandLine.DataRoot.View());
        if (disk.empty() || !Tw::SetCurrentDir(Tw::CStr(disk.c_str()))) {
            fprintf(stderr, "MapEditor: the data root \"%s\" cannot be entered.\n", commandLine.DataRoot.c_str());
            return false;
        }
        return true;
    }
    Tw::CStr besideBuildTree = Tw::GetProgramFolder();
    besideBuildTree.Append("/../Data");
    if (IsDataRoot(besideBuildTree)) Tw::SetCurrentDir(Tw::CStr(Tw::ToDiskPath(besideBuildTree.View()).c_str()));
    return true;
}

Tw::CStr DatedLogPath(const Tw::CStr& logsFolder) {
    Tw::SLocalTime now;
    Tw::GetLocalTime(now);
    char name[64];
    snprintf(name, sizeof name, "_%.4d-%.2d-%.2d_%.2d-%.2d-%.2d.%s", now.year, now.month, now.day, now.hour,
             now.minute, now.second, "log");
    Tw::CStr path(logsFolder);
    path.Append("\\KmMapEditor");
    path.Append(name);
    return path;
}

// The sample map of the data, opened by the document as the editor opens a
// map: what it holds in one line for the log and the console.
const char* const kSampleMapPath = "maps\\sample";

Tw::CStr LoadSampleMap(Editor::MapEditorDocument& document) {
    Tw::CStr text(256u);
    Tw::CStr info(kSampleMapPath);
    info.Append("\\info.xml");
    if (!Tw::Exists(*Tw::GetFileSystemMgr(), info, 0)) {
        text.Format("no sample map \"%s\"", kSampleMapPath);
        return text;
    }
    // A refused map leaves the document on a new map (and says why in the log).
    if (!document.LoadMap(Tw::CStr(kSampleMapPath))) {
        text.Format("sample map \"%s\" not loaded (see the log)", kSampleMapPath);
        Tw::LogPrintf("%s.\n", text.c_str());
        return text;
    }
    EGL::CGameLogic& logic = *document.GetWorld().GetGameLogic();
    int32_t players = 0;
    for (int32_t player = 1; player <= 8; ++player) {
        if (logic.GetPlayerManager() != nullptr && logic.GetPlayerManager()->PlayerExists(player)) ++players;
    }
    uint32_t checksum = 0;
    logic.ComputeStateChecksum(&checksum);
    const EGL::CEntityManager* entities = EGL::GetEntityManager();
    text.Format("sample map \"%s\" loaded (%d entities, %d players, checksum 0x%08X)", kSampleMapPath,
                entities != nullptr ? entities->GetNumberOfItems() : 0, players, checksum);
    Tw::LogPrintf("%s.\n", text.c_str());
    return text;
}

// The frame's tool commands on the tool manager and the map operations.
// What the editor does not offer yet (the symmetric-map rotations, the
// blocking refresh, the cutscene editor dialog) does nothing.
class CFrameTools final : public Editor::IFrameTools {
public:
    explicit CFrameTools(Editor::CEditorMapOperationsHost& mapOperations) : m_MapOperations(mapOperations) {}
    void SelectTool(int number) override {
        if (CToolManager* tools = GetToolManager()) tools->SelectTool(static_cast<uint32_t>(number));
    }
    std::string GetCurrentToolName() const override { return CurrentToolText(true); }
    std::string GetCurrentToolHelp() const override { return CurrentToolText(false); }
    void NotifyMapChanged() override {
        if (CToolManager* tools = GetToolManager()) tools->NotifyMapChanged();
    }
    void PlaceCurrentToolDialog() override {
        if (CToolManager* tools = GetToolManager()) tools->PlaceCurrentToolDialog();
    }
    void SetToolDialogVisible(bool visible) override {
        if (CToolManager* tools = GetToolManager()) tools->ShowCurrentToolDialog(visible);
    }
    void ValidateMap() override { Editor::ValidateMap(m_MapOperations); }
    void RefreshBlocking() override {}
    void SetBrushPickedPosition(int index) override { GetTerrainBrush().SetSurfaceMode(index); }
    void MapStencil(int kind) override { Editor::PrepareSymmetricMap(m_MapOperations, kind); }
    void MapRotation(int kind) override { Editor::MakeSymmetricMap(m_MapOperations, kind); }
    void SmoothMap(int radius) override { Editor::SmoothMap(m_MapOperations, radius); }
    // Kind 1 (the menu) asks first.
    void MapBorder(int kind) override { Editor::ApplyMapBorder(m_MapOperations, kind != 0); }
    void ImportHeightMap(Platform::Win::HWND parent) override { Editor::ImportHeightMap(parent, m_MapOperations); }
    void ImportTextureMap(Platform::Win::HWND parent) override {
        Editor::ImportTextureMap(parent, m_MapOperations, Tw::ToDiskPath(EditorPaths().Editor.TextureGroups.View()));
    }
    void ShowCutsceneEditor(Platform::Win::HWND frame) override {
        if (Editor::CTool_CutsceneDialog* editor = CutsceneEditor()) editor->ShowFor(frame);
    }
    void HideCutsceneEditor() override {
        if (Editor::CTool_CutsceneDialog* editor = CutsceneEditor()) editor->Hide();
    }

private:
    Editor::CEditorMapOperationsHost& m_MapOperations;
    static Editor::CTool_CutsceneDialog* CutsceneEditor() {
        CToolManager* tools = GetToolManager();
        return tools != nullptr ? dynamic_cast<Editor::CTool_CutsceneDialog*>(tools->GetTool(kCutsceneEditorTool))
                                : nullptr;
    }
    // The current tool's name or description from the string table.
    static std::string CurrentToolText(bool name) {
        CToolManager* tools = GetToolManager();
        const uint32_t id = tools != nullptr ? tools->GetCurrentToolID() : 0;
        if (id == 0 || id > kToolCount) return {};
        const SToolTableEntry& entry = kToolTable[id - 1];
        const uint32_t text = name ? entry.NameString : entry.DescriptionString;
        if (text == 0) return name ? "Cutscene" : "";
        return Tw::Utf16ToUtf8(Editor::LoadResourceString(text));
    }
};

// The cutscene editor's preview on the document's logic and the display;
// the snapshot lives in "Logic" below the editor's temporary save folder.
class CCutscenePreviewLogic final : public Editor::ICutscenePlayerLogic, public Editor::ICutsceneEditorHost {
public:
    Editor::MapEditorDocument* Document = nullptr;
    ED::IDisplay* Display = nullptr;
    Platform::Win::HWND Frame = nullptr;

    int32_t GetCurrentTurn() override {
        EGL::CGameLogic* logic = Logic();
        return logic != nullptr ? static_cast<int32_t>(logic->GetCurrentTurn()) : 0;
    }
    void ExecuteTurn() override {
        if (EGL::CGameLogic* logic = Logic()) logic->ExecuteTurn();
    }
    void SaveSnapshot() override {
        if (Document != nullptr && !Document->SaveLogicSnapshot(SnapshotFolder())) {
            Tw::LogPrintf("The logic snapshot of the cutscene preview cannot be written.\n");
        }
    }
    void RestoreSnapshot() override {
        if (Document != nullptr) Document->RestoreLogicSnapshot(SnapshotFolder());
    }
    void UpdateDisplay(int32_t turn, float seconds) override {
        if (Display != nullptr) Display->Update(static_cast<uint32_t>(turn), seconds, seconds, false);
    }
    Tw::CStr GetMapPath() override { return Document != nullptr ? Document->GetMapPath() : Tw::CStr(); }
    float GetTerrainHeight(float x, float y) override {
        const ED::CLandscape* landscape = GetDisplayQueryLandscape();
        return landscape != nullptr ? landscape->GetHeight(x, y) : 0.0f;
    }
    Platform::Win::HWND GetMainFrame() override { return Frame; }

private:
    EGL::CGameLogic* Logic() const { return Document != nullptr ? Document->GetWorld().GetGameLogic() : nullptr; }
    static Tw::CStr SnapshotFolder() {
        Tw::CStr path(EditorPaths().Editor.TempSave);
        path.Append("\\Logic");
        return path;
    }
};

// The editor around the document and the main frame: the frame's title,
// the settings file on closing, the display and the mouse support for the
// status bar, the map's cutscenes through the cutscene manager, the
// border and the validation of the map, the resources dialog's map.
class CEditorHost final : public Editor::IDocumentHost, public Editor::IMainFrameHost {
public:
    Editor::CEditorMapOperationsHost MapOperations;
    CFrameTools Tools{MapOperations};
    CCutscenePreviewLogic CutscenePreview;
    Editor::CMainFrame* Frame = nullptr;
    Editor::MapEditorDocument* Document = nullptr;
    ED::IDisplay* Display = nullptr;
    std::unique_ptr<Editor::ISoundListener> SoundListener;
    bool SettingsWritten = false;
    // The input chain's first support: where the mouse points on the map.
    CSupport_Mouse Mouse;
    Editor::CLogicResourceMap ResourceMap;
    // The map-info wizard and the quest editor, once the document exists.
    std::unique_ptr<Editor::CMapInfoWizard> MapInfoWizard;
    std::unique_ptr<Editor::CQuestEditor> QuestEditor;

    void SetTitle(const Tw::CStr& title) override {
        if (Frame != nullptr && Frame->m_hWnd != nullptr) Frame->SetWindowText(title.ToUtf16());
    }
    void ApplyEllipticBorder() override { Editor::ApplyMapBorder(MapOperations, false); }
    void ApplyDefaultTemplate(uint32_t climateZone) override {
        Editor::FillWithDefaultTemplate(MapOperations, climateZone);
    }
    void ValidateMap() override { Editor::ValidateMap(MapOperations); }
    // The tools hear that the map was replaced; nothing of the old map
    // can be undone any more.
    void ResetMapState() override {
        ClearUndoHistory();
        if (CToolManager* tools = GetToolManager()) tools->NotifyMapChanged();
    }
    bool LoadCutscenes(const Tw::CStr& path) override {
        return Editor::LoadMapCutscenes(*ECam::GetCutsceneManager(), path);
    }
    bool SaveCutscenes(const Tw::CStr& path) override {
        return Editor::SaveMapCutscenes(*ECam::GetCutsceneManager(), path);
    }
    void ClearCutscenes() override { ECam::GetCutsceneManager()->Clear(); }
    void StartProgress(int32_t) override {}
    void SetProgress(int32_t) override {}
    void CloseProgress() override {}

    // The surface pick under the cursor while it is over the view and hits
    // the map.
    Editor::SStatusCursor GetStatusCursor() override {
        Editor::SStatusCursor cursor;
        if (Display == nullptr || Frame == nullptr || !Frame->GetView().IsMouseInside() || !SurfacePick.Hit) return cursor;
        cursor.OverMap = true;
        cursor.X = SurfacePick.X;
        cursor.Y = SurfacePick.Y;
        cursor.TerrainHeight = Mouse.GetCursorTerrainHeight();
        cursor.WaterHeight = Mouse.GetCursorWaterHeight();
        return cursor;
    }
    bool HasView() override { return Display != nullptr; }
    void SaveSettings(const SWindowRect& rect) override {
        if (CToolManager* tools = GetToolManager()) tools->StoreDialogPositions(GetToolDialogPositions());
        SettingsWritten = WriteEditorSettingsOnClose(EditorPaths().Editor.EditorUser, rect);
    }
    Editor::IResourceMap* GetResourceMap() override { return Document != nullptr ? &ResourceMap : nullptr; }
    Editor::IFrameTools* GetTools() override { return GetToolManager() != nullptr ? &Tools : nullptr; }
    Editor::IMapInfoWizard* GetMapInfoWizard() override { return MapInfoWizard.get(); }
    Editor::IQuestEditor* GetQuestEditor() override { return QuestEditor.get(); }
    std::string GetUserMapsFolder() override { return Tw::ToDiskPath(EditorPaths().User.UserMaps.View()); }
    void FocusCamera(int32_t x, int32_t y) override {
        if (Document != nullptr) Document->FocusCamera(static_cast<float>(x), static_cast<float>(y));
    }
};

// Behind the mouse support in the tools' chain: the status bar follows the
// cursor on every move (moves alone start no idle pass of the frame).
class CStatusFollower final : public CSupport {
public:
    explicit CStatusFollower(CEditorHost& host) : m_Host(host) {}
    uint32_t GetClassIdentifier() const override { return 0; }
    bool HandleInput(const Tw::CInputEvent& event) override {
        if (event.GetEventId() == Tw::EventMouseMove && m_Host.Frame != nullptr && m_Host.Frame->m_hWnd != nullptr) {
            m_Host.Frame->UpdateStatusAndChecks();
        }
        return false;
    }

private:
    CEditorHost& m_Host;
};

// The 3D engine on the view window and the editor's display over it, with
// the landscape regions drawing the map's terrain; released in reverse.
struct SEditorDisplay {
    TwRw::CEngine* Engine = nullptr;
    ED::SDisplayLandscapeSource Landscape;
    std::unique_ptr<Editor::CDisplayServices> Services;
    std::unique_ptr<Editor::CMyDisplay> Display;
    std::unique_ptr<ED::CEntityDisplaySetup> Entities;
    // The players' colours as the display reads them, kept while it lives.
    std::vector<float> PlayerColors;
    Platform::Kit::World* ToolWorld = nullptr;

    // Headless, the engine draws off screen at the view's size.
    void Start(Platform::Win::HWND view, bool onScreen, GGlue::CGluePropsMgr& typeData) {
        Platform::Profile profile;
        if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile)) throw Tw::CException(Platform::Gfx::GL::LastCreateError().c_str(), __FILE__, __LINE__);
        Platform::Kit::Engine::SetDeviceBackend(Platform::Gfx::BackendKind::GL, &profile);
        Platform::Win::RECT client{};
        Platform::Win::GetClientRect(view, &client);
        TwRw::CEngineOptions options;
        options.Window = onScreen ? view : nullptr;
        // On the screen the back buffer is as large as the view can grow
        // (the screen), so resizing the view never resets the device; the
        // display's cameras take the view's size below.  Headless nobody
        // resizes the view: the back buffer is the view's size, and a clear
        // of the view clears the whole target (a driver clears a part of
        // one by drawing, with programs of its own to build).
        const int32_t viewWidth = std::max<int32_t>(client.right - client.left, 16);
        const int32_t viewHeight = std::max<int32_t>(client.bottom - client.top, 16);
        options.Display.Width = onScreen ? std::max<int32_t>(viewWidth, Platform::Win::GetSystemMetrics(Platform::Win::SM_CXSCREEN))
                                         : viewWidth;
        options.Display.Height = onScreen ? std::max<int32_t>(viewHeight, Platform::Win::GetSystemMetrics(Platform::Win::SM_CYSCREEN))
                                          : viewHeight;
        Tw::LogPrintf("3D view %dx%d, back buffer %dx%d (%s).\n", viewWidth, viewHeight, options.Display.Width,
                      options.Display.Height, onScreen ? "on the screen" : "off screen");
        Editor::CDisplayServices::ApplyTo(options);
        Engine = TwRw::CreateEngine(&options);
        if (Engine == nullptr) throw Tw::CException("the 3D engine does not start", __FILE__, __LINE__);
        Landscape.Terrain = typeData.GetTerrainPropsMgr()->GetDisplayTerrainProps();
        if (GGlue::IGlueWaterPropsMgr* water = typeData.GetWaterPropsMgr()) Landscape.Water = water->GetDisplayWaterProps();
        ED::InstallDisplayLandscape(&Landscape);
        // The display reads the decal bias and the camera mode from the
        // editor's camera manager.
        ECam::InstallDisplayCameraManager();
        // The map's entities get display entities with their models; the
        // resource manager loads through the same loader.
        GGlue::IEntitiesPropsMgr* types = typeData.GetEntitiesPropsMgr();
        ED::SEntityDisplaySetupInit entities{Tw::GetFileSystemMgr(), types->GetModelIDManager(),
                                             types->GetDisplayEntitiesProps(), Engine->m_Effects,
                                             typeData.GetEffectsPropsMgr()->GetDisplayEffectsProps(),
                                             types->GetBuildingBannerGroups(),
                                             typeData.GetGoodsPropsMgr()->GetDisplayGoodsProps()};
        Entities = std::make_unique<ED::CEntityDisplaySetup>(entities);
        Editor::SDisplayServicesInit services;
        services.DataRoot = Tw::ToDiskPath(Tw::GetCurrentDir().View());
        services.OutputFolder = Tw::ToDiskPath(EditorPaths().User.Screenshots.View());
        services.Models = types->GetModelIDManager();
        services.Animations = types->GetAnimationIDManager();
        services.Effects = typeData.GetEffectsPropsMgr()->GetDisplayEffectsProps();
        services.ModelLoader = Entities->GetModelLoader();
        Services = std::make_unique<Editor::CDisplayServices>(std::move(services));
        ED::SDisplayOptions display;
        display.Engine = Engine;
        // The cameras are made at the view's size, not the back buffer's.
        display.ViewWidth = viewWidth;
        display.ViewHeight = viewHeight;
        display.FileSystem = Tw::GetFileSystemMgr();
        Services->ApplyTo(display);
        display.EntityTypes = ED::MakeEntityTypeDisplayFlags(*types->GetDisplayEntitiesProps());
        // A missing or broken colour file throws into the start-up's failure path.
        Editor::CPlayerColorManager& colours = Editor::GetPlayerColorManager();
        if (colours.GetColors().empty()) colours.Load(*Tw::GetFileSystemMgr());
        PlayerColors = colours.GetDisplayColorTable();
        display.PlayerColorTables[0] = PlayerColors.data();
        for (const Editor::SPlayerColor& colour : colours.GetColors()) display.PlayerColors.push_back(colour.Packed());
        for (const Tw::CStr& logo : colours.GetLogos()) display.PlayerLogos.emplace_back(logo.c_str());
        for (const Tw::CStr& pattern : colours.GetPatterns()) display.PlayerPatterns.emplace_back(pattern.c_str());
        Display = std::make_unique<Editor::CMyDisplay>(display);
        Display->Resize(static_cast<uint32_t>(viewWidth), static_cast<uint32_t>(viewHeight));
        Entities->Install();
        // The tools draw their previews of the display's models, standing
        // in a world of their own; the main view draws the current tool.
        ToolWorld = Platform::Kit::World::Create(Platform::Kit::BBox{{1e6f, 1e6f, 1e5f}, {-1e6f, -1e6f, -1e5f}});
        SToolDisplay& tools = GetToolDisplay();
        tools.ToolWorld = ToolWorld;
        tools.ModelIDs = types->GetModelIDManager();
        tools.GetModel = [this](uint32_t model) -> Platform::Kit::Clump* {
            ED::CLoadedModel* loaded = Entities != nullptr ? Entities->GetModel(model) : nullptr;
            return loaded != nullptr ? loaded->GetClump() : nullptr;
        };
        Display->SetToolRender([] {
            if (CToolManager* manager = GetToolManager()) manager->RenderCurrentTool();
            GetTerrainBrush().Render();
            GetTerrainSelection().RenderOverlay();
        });
        GetTerrainSelection().SetOverlay(&GetTerrainSelectionOverlay());
        // The display shows the selection and the entities as edited.
        Display->SetBeforeRender([] {
            GetSelectionMark().UpdateSelectionDisplay();
            GetEntityDisplaySupport().Update();
        });
    }
    ~SEditorDisplay() {
        ReleaseToolModelPreview();
        ReleaseTerrainBrush();
        GetTerrainSelection().SetOverlay(nullptr);
        ReleaseTerrainSelectionOverlay();
        ReleaseEntityToolOutlines();
        Editor::ReleaseCutsceneHelpers();
        GetToolDisplay() = SToolDisplay{};
        if (ToolWorld != nullptr) Platform::Kit::World::Destroy(ToolWorld);
        Display.reset();
        Entities.reset();
        Services.reset();
        Editor::ReleasePlayerColorManager();
        ED::SetDisplayCameraManager(nullptr);
        ED::InstallDisplayLandscape(nullptr);
        if (Engine != nullptr) Engine->Release();
    }
};

// The idle frame's listener and sound update, handed to the sound object.
class CSoundListener final : public Editor::ISoundListener {
public:
    explicit CSoundListener(ESnd::ISound* sound) : m_Sound(sound) {}
    void UpdateListener(const float (&values)[15]) override { m_Sound->UpdateListener(values); }
    // The sound's turn-driven steps (forest points, the ambient mix) run
    // once per tenth of a second, the game's turn: the editor's logic runs
    // no turns, and a turn that never changed would never mix the ambience.
    void Update(int32_t, float secondsSinceStart) override {
        const double tenths = std::isfinite(secondsSinceStart) && secondsSinceStart > 0
                                  ? std::min(double(secondsSinceStart) * 10.0, 4.0e9)
                                  : 0.0;
        m_Sound->Update(static_cast<uint32_t>(tenths) + 1, secondsSinceStart);
    }

private:
    ESnd::ISound* m_Sound;
};

Editor::SEditorFrameHost FrameHost(CEditorHost& host, Editor::MapEditorDocument& document) {
    Editor::SEditorFrameHost frame;
    frame.HasDocument = true;
    frame.Display = host.Display;
    frame.Camera = ECam::GetCameraManager();
    frame.Tools = GetToolManager();
    frame.Logic = document.GetWorld().GetGameLogic();
    frame.Sound = host.SoundListener.get();
    frame.ShouldSleep = [&host] {
        return host.Frame == nullptr || host.Frame->m_hWnd == nullptr || host.Frame->IsIconic();
    };
    return frame;
}

// How the windows are shown: on the screen (the wxWidgets backend on the X
// display), headless without a display (the editor closes its main frame
// once it is up), or not at all: a display that is named but cannot be
// opened ends the start-up, for a run meant for a screen must not pass
// silently without one.
enum class EWindowBackend { Screen, Headless, Failed };

EWindowBackend StartWindowBackend(int argc, char** argv) {
    const char* display = getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') return EWindowBackend::Headless;
    Platform::Win::Wx::Link();
    if (Platform::Win::InitBackend(Platform::Win::Backend::Wx, argc, argv)) return EWindowBackend::Screen;
    fprintf(stderr, "MapEditor: the X display \"%s\" cannot be opened; start the editor on a running X server, or "
                    "without DISPLAY to run it headless.\n", display);
    return EWindowBackend::Failed;
}

// The data's entity groups ("MapEditor\\Groups") copied into the user's
// entity-groups folder where it has none of that name; a file that cannot
// be read or written is skipped, and so is a name that would lead outside
// the folder.  Answers how many were copied.
uint32_t SeedEntityGroups(const Tw::CStr& groupsFolder) {
    namespace fs = std::filesystem;
    Tw::CFileSystemMgr* files = Tw::GetFileSystemMgr();
    Tw::FileNameSet names;
    files->Enumerate(names, Tw::CStr("MapEditor\\Groups"), Tw::EnumerateNoDirectories);
    const fs::path target = Tw::ToDiskPath(groupsFolder.View());
    std::error_code error;
    fs::create_directories(target, error);
    uint32_t copied = 0;
    for (const Tw::CStr& name : names) {
        const std::string text = name.c_str();
        if (text.empty() || text.find_first_of("/\\") != std::string::npos || text.find("..") != std::string::npos) {
            Tw::LogPrintf("Entity group \"%s\" skipped: not a plain file name.\n", text.c_str());
            continue;
        }
        const fs::path file = target / text;
        if (fs::symlink_status(file, error).type() != fs::file_type::not_found) continue;
        Tw::CStr source("MapEditor\\Groups\\");
        source.Append(text.c_str());
        try {
            Tw::CMemoryStream bytes;
            if (!files->ReadWholeFile(bytes, source, Tw::kOpenFlagsReadQuiet)) continue;
            // Never over a file (or through a link) that is there.
            if (Tw::WriteNewFile(file.string(), bytes.GetData(), bytes.GetSize()) != 0) continue;
            ++copied;
        } catch (const Tw::CException& e) {
            Tw::LogPrintf("Entity group \"%s\" not copied: %s\n", text.c_str(), e.GetMessage().c_str());
        }
    }
    return copied;
}

// The box that says the data folder was not found, German where the user's
// language is German.
void ReportMissingDataFolder() {
    const bool german = Platform::Win::PRIMARYLANGID(Platform::Win::GetUserDefaultLangID()) == 7;
    Editor::EditorMessageBox(german ? u"Kelmarsh Datenverzeichnis konnte nicht gefunden werden!"
                            : u"Kelmarsh data folder could not be found!",
                     u"Kelmarsh Map Editor", Platform::Win::MB_OK);
}

uint32_t NameCount(const Tw::CIDManager* manager) { return manager != nullptr ? manager->GetNameCount() : 0; }

// What the type data holds, in one line for the log and the console.
Tw::CStr DescribeTypeData(const GGlue::CGluePropsMgr& typeData) {
    Tw::CStr text(256u);
    text.Format("%u entity types, %u goods, %u effects, %u terrain types, %u water types, %u animations, %u icons",
                NameCount(typeData.GetEntitiesPropsMgr()->GetEntityTypeIDManager()),
                NameCount(typeData.GetGoodsPropsMgr()->GetGoodTypeIDManager()),
                NameCount(typeData.GetEffectsPropsMgr()->GetEffectTypeIDManager()),
                NameCount(typeData.GetTerrainPropsMgr()->GetTerrainTypeIDManager()),
                NameCount(typeData.GetWaterPropsMgr()->GetWaterTypeIDManager()),
                NameCount(typeData.GetEntitiesPropsMgr()->GetAnimationIDManager()),
                NameCount(GGlue::GetOnScreenIconIDManager()));
    return text;
}

}  // namespace

int RunEditor(const SCommandLine& commandLine, int argc, char** argv,
              const std::function<void(Editor::CMainFrame&)>& frameShown) {
    if (!commandLine.Error.IsEmpty()) {
        fprintf(stderr, "MapEditor: %s.\nUsage: MapEditor [-base | -extra<n>] [-data <data root>] [-nosound] "
                        "[-nosplash]\n", commandLine.Error.c_str());
        return 2;
    }
    // The windows: on the screen when there is one, else headless.
    const EWindowBackend windows = StartWindowBackend(argc, argv);
    if (windows == EWindowBackend::Failed) return 1;
    const bool onScreen = windows == EWindowBackend::Screen;
    Platform::Win::g_Module.Init();
    Editor::CGUI_SplashScreen splash;
    bool logOpen = false;
    // Each step's status shows in the splash and, once it is open, the log.
    const auto status = [&splash, &logOpen](const char* text) {
        splash.SetStatusText(Tw::Utf8ToUtf16(text));
        if (logOpen) Tw::LogPrintf("Status: %s\n", text);
    };
    status("Loading...");
    if (!EnterDataRoot(commandLine)) return 1;
    // The pictures of the menus, toolbars and dialogs lie in the data.
    Platform::Win::Resources::SetImageRoot(Tw::GetCurrentDir().c_str());
    if (!commandLine.NoSplash) splash.Start();
    status("Change to Km Directory...");
    Tw::SetDataLevel(GetAddOnNumber(commandLine, -1));
    const int32_t level = Tw::FindDataFolder({Tw::CStr(kProgramFolderSuffix)});
    if (level < 0) {
        fprintf(stderr,
                "MapEditor: no game data found (a folder holding base/twa/kmlng.ini); give it with -data <path> or "
                "TW_DATA_ROOT.\n");
        ReportMissingDataFolder();
        splash.Close();
        return 1;
    }
    const int32_t addOn = GetAddOnNumber(commandLine, level);
    Platform::Win::Resources::SetImageRoot(Tw::GetCurrentDir().c_str());

    Tw::CStr logPath;
    uint32_t mounted = 0;
    uint32_t handlers = 0;
    Tw::CStr sampleMapText;
    // The type data lives as long as the map document.
    GGlue::CGluePropsMgr typeData;
    CEditorHost host;
    std::unique_ptr<Editor::MapEditorDocument> document;
    std::unique_ptr<ESnd::CSound> sound;
    std::unique_ptr<ESnd::CDisplaySoundBridge> displaySound;
    Tw::CStr typeDataText;
    Tw::SLanguageChoice language;
    // The main window's rectangle, as the settings file keeps it (there is no
    // main window yet to show it).
    SWindowRect mainWindow = DefaultMainWindowRect(Platform::Win::GetSystemMetrics(Platform::Win::SM_CXSCREEN),
                                                   Platform::Win::GetSystemMetrics(Platform::Win::SM_CYSCREEN));
    bool settingsRead = false;
    try {
        Tw::RegisterArchiveCodecs();
        language = Tw::ChooseLanguage();
        status("Setup Diagnostics...");
        InitEditorPaths(language.Title.c_str());
        const Tw::CStr& logs = EditorPaths().User.Logs;
        Tw::PruneOldFiles(logs, "KmMapEditor*.log", 10);
        Tw::PruneOldFiles(logs, "KmMapEditor*.dmp", 10);
        logPath = DatedLogPath(logs);
        logOpen = Tw::OpenProgramLog(logPath.c_str(), 0);
        if (!logOpen) fprintf(stderr, "MapEditor: the log \"%s\" cannot be written.\n", logPath.c_str());
        Tw::WriteLogHeader(kEditorDisplayName, nullptr);
        Tw::SetCrashDumpLocation(logs.c_str(), "\\KmMapEditor");
        Tw::MountDataFileSystems(language.Language, level, language.Options.NoTwaFiles ? uint32_t{Tw::MountLooseFolders} : 0u);
        mounted = Tw::GetFileSystemMgr()->GetMountCount();
        const uint32_t groups = SeedEntityGroups(EditorPaths().Editor.EntityGroups);
        if (groups > 0) Tw::LogPrintf("%u entity groups copied from the data.\n", groups);
        CTool_Groups::SetGroupsFolder(Tw::ToDiskPath(EditorPaths().Editor.EntityGroups.View()));
        CTool_CopyPasteDialog::SetPatternFolder(Tw::ToDiskPath(EditorPaths().Editor.TextureGroups.View()));
        // The type files' editor blocks go to the tools' table as they are read.
        CreateEntityTypeEditorData();
        typeData.LoadAll(false);
        typeDataText = DescribeTypeData(typeData);
        EGL::LoadInGameTexts(language.Language.c_str());
        // The clutter tool offers the clutter types by name.
        Tw::LogPrintf("%u clutter types named.\n", LoadClutterTypeNames(*Tw::GetFileSystemMgr()));
        Tw::LogPrintf("Type data loaded: %s.\n", typeDataText.c_str());
        status("Init Tools...");
        EToolsManager::InitToolsManagerClasses();
        ERwTools::InitRwTools();
        status("Init Sound System...");
        if (!commandLine.NoSound) OpenSoundOutput();
        // The sound object is always made; without sound it holds no library.
        ESnd::SSoundConfig soundConfig;
        soundConfig.UserConfigPath = Tw::ToDiskPath(std::string(EditorPaths().Editor.Temp.c_str()) + "\\Sound.xml");
        soundConfig.SoundConfigPath = "Config\\Sound\\Audio.xml";
        soundConfig.Disabled = commandLine.NoSound;
        sound = std::make_unique<ESnd::CSound>(soundConfig);
        host.SoundListener = std::make_unique<CSoundListener>(sound.get());
        // The display's animation sounds play (and preload) through it.
        displaySound = std::make_unique<ESnd::CDisplaySoundBridge>(*sound);
        ED::SetDisplaySound(displaySound.get());
        Tw::LogPrintf("Sound object created%s.\n", soundConfig.Disabled ? " without sound" : "");
        status("Init Map Editor...");
    } catch (const Tw::CException& e) {
        Tw::ReportError(0, __FILE__, __LINE__, "Start-up", e.GetMessage().c_str());
        return 1;
    }

    // The map document: its world over the type data (the editor never
    // shows the fog of war), the "MapEditor" table and the editor's scripts.
    EGL::SGameLogicInit init{};
    typeData.FillLogicInitRecord(init);
    init.TerritoryClaimsOff = 1;
    // The logic posts its sound events to the sound object.
    init.Sound = sound.get();
    try {
        document = std::make_unique<Editor::MapEditorDocument>(init, static_cast<uint32_t>(addOn), host,
                                                               EditorPaths().Editor.Backup);
    } catch (const Tw::CFileException& e) {
        Tw::LogPrintf("Failed to init State: %s\n", e.GetMessage().c_str());
        Editor::EditorMessageBox(u"Failed to init State.", e.GetMessage().ToUtf16(),
                         Platform::Win::MB_OK | Platform::Win::MB_ICONSTOP);
        Tw::CloseLog();
        return 1;
    }
    EGL::CGameLogic* logic = document->GetWorld().GetGameLogic();
    logic->IsFoWActive = false;
    handlers = logic->GetHandlers().Size();
    Tw::LogPrintf("Game logic created: turn %u, %u command handlers, add-on %u.\n", logic->GetCurrentTurn(), handlers,
                  logic->GetExtraNumber());
    host.Document = document.get();
    // The wizard shows the document's map as its last save pictured it and
    // asks its scripts for the players' categories; the quest editor marks
    // the document modified.
    host.MapInfoWizard = std::make_unique<Editor::CMapInfoWizard>([&host, addOn] {
        Editor::SMapInfoContext context;
        context.AddOn = static_cast<uint32_t>(std::max<int32_t>(addOn, 0));
        context.Script = host.Document->GetWorld().GetScriptState();
        const MapPreviewImage& preview = host.Document->GetPreviewImage();
        context.Preview = preview.GetComposed().width > 0 ? &preview.GetComposed() : nullptr;
        return context;
    });
    host.QuestEditor = std::make_unique<Editor::CQuestEditor>(language.Language.c_str(),
                                                              [&host] { host.Document->SetModified(true); });
    // The cameras see the document's map: its entities, landscape and picks.
    Editor::CDocumentCameraSource cameraSource(*document);
    // The engine-side input handler the 3D view gives its events to; the
    // tool manager is its receiver.
    Tw::IObject* inputObject = nullptr;
    EToolsManager::IInputHandler* input = EToolsManager::CreateInputHandler(&inputObject);
    std::unique_ptr<Tw::IObject> inputOwner(inputObject);
    CStatusFollower statusFollower(host);

    // The main loop, then the main frame over it.
    Editor::CGameLoop loop([&] { Editor::GetEditorFrame().OnIdle(FrameHost(host, *document)); });
    Platform::Win::g_Module.AddMessageLoop(&loop);
    Editor::CMainFrame frame(&host);
    host.Frame = &frame;
    // The cutscene editor previews on the document's logic.
    host.CutscenePreview.Document = document.get();
    Editor::CSupport_CutscenePlayer::Get().SetLogic(&host.CutscenePreview);
    Editor::CTool_CutsceneDialog::SetHost(&host.CutscenePreview);
    auto display = std::make_unique<SEditorDisplay>();
    int result = 0;
    bool crashSaveInstalled = false;
    const char* failure = nullptr;
    // What made it fail, when it says more (a missing file by its name).
    std::string failureReason;
    if (frame.CreateEx() == nullptr) {
        failure = "the main frame could not be created";
    } else {
        frame.CenterWindow();
        frame.SetWindowText(u"Kelmarsh Map Editor");
        host.CutscenePreview.Frame = frame.m_hWnd;
        // The tools on the view: the mouse support first in their chain,
        // then the brush and the terrain selection, then the current tool
        // and the camera.
        CToolManager* tools = RegisterTools(frame.GetView().m_hWnd, input);
        tools->SetSupports({&host.Mouse, &statusFollower, &GetTerrainBrush(), &GetTerrainSelection()});
        // The tools' changes mark the map as modified.
        SetMapModifiedMarker([&document] {
            if (document != nullptr) document->SetModified(true);
        });
        // The surface tools read the map's climate and the terrain types.
        SetMapClimateSource([&document] { return document != nullptr ? document->GetMapInfo().ClimateZone : 0u; });
        SetToolTerrainProps(typeData.GetTerrainPropsMgr());
        SetToolPlayerSource([&document] { return document != nullptr ? document->GetCurrentPlayer() : 1; });
        tools->SetLandscapeRebuild([&document] {
            EGL::CGameLogic* logic = document != nullptr ? document->GetWorld().GetGameLogic() : nullptr;
            EGL::ILogicLandscape* landscape = logic != nullptr ? logic->GetLandscape() : nullptr;
            EGL::CLandscape* terrain = landscape != nullptr ? landscape->GetTerrainLandscape() : nullptr;
            if (terrain != nullptr) terrain->RebuildAll();
        });
        frame.GetView().SetInputHandler(input);
        // The selection's double click opens the entity's property dialog.
        SEntityToolHost& entityTools = GetEntityToolHost();
        entityTools.OpenProperties = [](const std::vector<uint32_t>& ids) {
            if (ids.size() == 1) {
                Editor::OpenEntityProperties(ids.front());
            } else {
                Editor::OpenEntityPropertiesMulti(ids);
            }
        };
        // The entity tools place for the document's current player and
        // capture the mouse for the view while a band is drawn.
        entityTools.CaptureMouse = [](bool capture) { Editor::GetEditorCameraCallbacks().CaptureMouse(capture); };
        Editor::CloseFrameAfterCutscenes(frame.m_hWnd);
        // Undo and Redo of the Edit menu.
        Editor::SetEditHistory(&GetUndoCommands());
        // The cameras read the cursor and size of the view and capture the
        // mouse for it.
        Editor::GetEditorCameraCallbacks().SetView(frame.GetView().m_hWnd);
        Editor::GetEditorCameraCallbacks().SetSource(&cameraSource);
        status("Load Settings...");
        // The settings file; a missing or broken one leaves the defaults.
        settingsRead = ReadEditorSettingsAtStartUp(EditorPaths().Editor.EditorUser, mainWindow);
        if (CToolManager* tools = GetToolManager()) tools->ApplyDialogPositions(GetToolDialogPositions());
        frame.ApplyWindowRectangle(mainWindow);
        status("Init Engine...");
        // The map shows in its first frame from the ground's coarse
        // stand-ins (the terrain types' colours, made on the CPU) and with
        // the water's mirrors only cleared; the sharp bakes
        // follow a few a frame, the mirrors, grass, roads, border pins,
        // particles and effects from the second frame on.  The driver builds
        // an effect's programs when it is first drawn, not when it loads.
        ED::CLandscapeRegions::SetFineBakesPerFrame(kFineTerrainBakesPerFrame);
        ED::CDisplayLogic::SetSpreadStart(true);
        Platform::Gfx::Fx::SetProgramsBuiltOnBegin(true);
        try {
            display->Start(frame.GetView(), onScreen, typeData);
            document->SetLandscapeSource(&display->Landscape);
            // The display waits for the sample map's logic, loaded below.
            document->SetDisplay(display->Display.get(), false);
            frame.GetView().SetDisplay(display->Display.get());
            host.Display = display->Display.get();
            host.CutscenePreview.Display = host.Display;
            const uint32_t brushes = GetTerrainBrush().LoadBrushes(*Tw::GetFileSystemMgr());
            Tw::LogPrintf("%u terrain brushes loaded.\n", brushes);
        } catch (const Tw::CException& e) {
            Tw::LogPrintf("Failed to init 3D view: %s\n", e.GetMessage().c_str());
            Editor::EditorMessageBox(u"Failed to init 3D view. Aborting.", u"Oops.",
                                     Platform::Win::MB_OK | Platform::Win::MB_ICONSTOP);
            failure = "the 3D view could not be started";
            failureReason = e.GetMessage().c_str();
        }
    }
    if (failure == nullptr) {
        try {
            Editor::SelectCameraType(0);
            sampleMapText = LoadSampleMap(*document);
            // Without a sample map the display shows the new map.
            document->EnsureDisplayAttached();
            sound->SetScriptState(document->GetWorld().GetScriptState());
            Tw::LogWrite("Sound object: script state handed.\n");
            document->GetWorld().CallFunction("GameCallback_MapEditorInit");
            Editor::GetEditorFrame().RenderFrame(FrameHost(host, *document));
            frame.ShowWindow(Platform::Win::SW_SHOWNORMAL);
            Platform::Win::SetActiveWindow(frame);
            Platform::Win::SetForegroundWindow(frame);
            // The keys go to the map, not to the player box.
            frame.GetView().SetFocus();
            frame.UpdateExpertModeUI();
            frame.ApplyToolDialogVisibility();
            frame.RefreshBalloonTip();
            splash.Close();
            // A development machine saves the open map when the editor crashes.
            if (Tw::IsDevelopmentMachine()) {
                Editor::InstallCrashSave();
                crashSaveInstalled = true;
            }
            if (frameShown) frameShown(frame);
            if (!onScreen) {
                // Without a screen nobody can use the frame: it closes as a
                // user closes it.
                frame.PostMessage(Platform::Win::WM_CLOSE);
            }
            result = loop.Run();
        } catch (const Tw::CException& e) {
            Tw::ReportError(0, __FILE__, __LINE__, "Start-up", e.GetMessage().c_str());
            failure = "the editor failed";
        }
    }
    Editor::GetEditorCameraCallbacks().SetView(nullptr);
    Editor::GetEditorCameraCallbacks().SetSource(nullptr);
    Editor::CloseFrameAfterCutscenes(nullptr);
    if (frame.m_hWnd != nullptr && Platform::Win::IsWindow(frame.m_hWnd)) frame.DestroyWindow();

    if (crashSaveInstalled) Editor::RemoveCrashSave();
    // Shutdown: the loop, the document (its logic and script state), the
    // display and its engine, the log.
    Platform::Win::g_Module.RemoveMessageLoop();
    host.Display = nullptr;
    Editor::CSupport_CutscenePlayer::Get().SetState(Editor::CSupport_CutscenePlayer::StateStopped);
    Editor::CSupport_CutscenePlayer::Get().SetCutscene(nullptr);
    Editor::CSupport_CutscenePlayer::Get().SetLogic(nullptr);
    Editor::CTool_CutsceneDialog::SetHost(nullptr);
    host.CutscenePreview.Document = nullptr;
    host.CutscenePreview.Display = nullptr;
    host.CutscenePreview.Frame = nullptr;
    frame.GetView().SetInputHandler(nullptr);
    Editor::SetEditHistory(nullptr);
    ClearUndoHistory();
    // The document's script state goes with it.
    if (sound != nullptr) sound->SetScriptState(nullptr);
    SetMapModifiedMarker(nullptr);
    SetMapClimateSource(nullptr);
    SetToolTerrainProps(nullptr);
    SetToolPlayerSource(nullptr);
    document.reset();
    // The tools go after the document, then the input handler.
    GetEntityToolHost() = SEntityToolHost();
    ShutdownTools(input);
    ReleaseEntityPicker();
    inputOwner.reset();
    DestroyTemplateConfig();
    DeleteEntityTypeEditorData();
    frame.GetView().SetDisplay(nullptr);
    display.reset();
    // The sound object goes last, before the closing lines.
    host.SoundListener.reset();
    ED::SetDisplaySound(nullptr);
    displaySound.reset();
    sound.reset();
    Tw::LogWrite("Sound object deleted.\n");
    Tw::WriteLocalTime();
    Tw::LogWrite("The program is exiting correctly\n");
    Tw::CloseLog();
    if (failure != nullptr) {
        if (failureReason.empty()) {
            fprintf(stderr, "MapEditor: %s.\n", failure);
        } else {
            fprintf(stderr, "MapEditor: %s (%s).\n", failure, failureReason.c_str());
        }
        return 1;
    }
    printf("MapEditor: data folder \"%s\" (level %d, language %s%s), %u data sources mounted, type data loaded (%s), "
           "game logic created and destroyed (%u command handlers), %s, %s \"%s\"%s; main frame %s, closed.\n",
           Tw::GetCurrentDir().c_str(), level, language.Language.c_str(),
           language.DeveloperMode ? ", developer mode" : "", mounted, typeDataText.c_str(), handlers,
           sampleMapText.c_str(),
           logOpen ? "log" : "no log:", Tw::ToDiskPath(logPath.View()).c_str(), logOpen ? "" : " could not be written",
           onScreen ? "shown" : "headless");
    printf("MapEditor: settings \"%s\" %s, %s on closing.\n",
           Tw::ToDiskPath(EditorSettingsPath(EditorPaths().Editor.EditorUser).View()).c_str(),
           settingsRead ? "read" : "not read", host.SettingsWritten ? "written" : "not written");
    // The report must reach a pipe even when the process is torn down abruptly after main.
    fflush(stdout);
    return result;
}
