/*
 * Keeps the edited map in step with the display, the sound object, the camera and the script
 * state. New, load and snapshot restore share one sequence: the display is detached, the world
 * replaces its logic, and the display is attached again, because display and sound are handed
 * plain pointers into that logic. New and load then set the title, the camera and the map's
 * scripts. Saving backs up the old folder, lets the host's tools finish the map and derives start
 * positions before the world writes it. Free functions name and prune the backups and keep the map
 * path in the registry.
 */
#include "MapEditor/Document/MapEditorDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "Camera/Manager/CameraManager.h"
#include "Camera/Script/ScriptState.h"
#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Display/GameLogicDisplay.h"
#include "EDisplay/Services/Display/GUIManager.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EDisplay/Services/Landscape/DisplayLandscape.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/GameLogic/LogicSnapshot.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "MapEditor/Document/CameraCallbacks.h"
#include "MapEditor/Document/CrashSave.h"
#include "MapEditor/Document/EditorScriptTable.h"
#include "Platform/Common/Utf16.h"
#include "Sound/Object/Sound.h"
#include "Platform/Win/Ui/MessageBox.h"
#include "Platform/Win/Ui/Messages.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Streams/OpenFlags.h"
#include "TwLib/System/Fpu.h"
#include "TwLib/System/Registry.h"

namespace Editor {
namespace {

namespace fs = std::filesystem;

MapEditorDocument* g_Document = nullptr;

// 64 << 20 is 67108864 bytes; LoadScriptText answers a larger file with an empty text, just like a
// missing one.
constexpr uint32_t kMaxScriptTextBytes = 64u << 20;
constexpr const char* kGenericClimate = "Generic";
// A text with references to environment values, stored like a plain one.
constexpr uint32_t kRegistryValueExpandString = 2;

// Walks only as far as the prefix. A shorter text fails at its terminator, which differs from the
// prefix character there, so nothing behind it is read. The casts matter because std::tolower is
// undefined for negative char values.
bool StartsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix))) {
            return false;
        }
    }
    return true;
}

bool EqualsNoCase(const char* a, const char* b) { return StartsWithNoCase(a, b) && std::strlen(a) == std::strlen(b); }

// Trailing separators go first, otherwise "maps/Harbour/" would give an empty name instead of
// "Harbour". Both kinds of slash count as separators.
std::string FileNamePart(const std::string& path) {
    std::string trimmed = path;
    while (!trimmed.empty() && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.pop_back();
    const size_t slash = trimmed.find_last_of("/\\");
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

}  // namespace

const char* const kDocumentScripts[8] = {
    "Script\\Global\\QuestSystem.lua",
    "Script\\MapEditor\\MapEditor.lua",
    "Script\\Local\\Camera\\Camera.lua",
    "Script\\Local\\ScriptTools\\LocalCutsceneTools.lua",
    "Script\\Local\\Interface\\Knight.lua",
    "Script\\Shared\\ScriptSystems\\SharedConstants.lua",
    "Script\\Shared\\ScriptSystems\\SharedKnightTitleSystem.lua",
    "Script\\Shared\\ScriptTools\\SharedLogicTools.lua",
};

Tw::CStr LoadScriptText(const Tw::CStr& path) {
    Tw::CFileSystemMgr* files = Tw::GetFileSystemMgr();
    if (files == nullptr) return Tw::CStr();
    const Tw::SFileInfo info = files->GetFileInfo(path, 0, nullptr);
    Tw::CMemoryStream bytes;
    // The size is checked before the read, so an oversized file is never brought into memory.
    if (!info.Exists || info.IsDirectory || info.Size > kMaxScriptTextBytes ||
        !files->ReadWholeFile(bytes, path, Tw::kOpenFlagsReadQuiet)) {
        return Tw::CStr();
    }
    // The stream's bytes carry their own length, so a std::string terminates them first. Passing
    // c_str() on means that the text ends at the first zero byte, if the file has one.
    return Tw::CStr(std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize()).c_str());
}

MapEditorDocument::MapEditorDocument(const EGL::SGameLogicInit& typeData, uint32_t addOn, IDocumentHost& host,
                                     const Tw::CStr& backupFolder)
    : m_Host(host), m_BackupFolder(backupFolder), m_World(std::make_unique<MapWorld>(typeData, addOn)) {
    // Set before any script runs, so that GetDocument already answers this document while the
    // scripts below are running.
    g_Document = this;
    // Both script tables go into the state before the document's scripts run, so the scripts can
    // use them while they load.
    RegisterEditorScriptTable(m_World->GetScriptState());
    // The display's functions, and the script console runs in this state.
    ED::RegisterDisplayScriptTable(m_World->GetScriptState());
    for (const char* script : kDocumentScripts) m_World->RunFile(script);
    ECam::SetScriptState(m_World->GetScriptState());
    ECam::SetCameraCallbacks(&GetEditorCameraCallbacks());
    ECam::CCameraManager* camera = ECam::GetCameraManager();
    camera->SetEnableControl(true);
    camera->SwitchBehaviour(ECam::SlotStrategy, 0.0f);
}

MapEditorDocument::~MapEditorDocument() {
    // The order matters: the display and the holders of the script state are released while the
    // world still exists, since the world owns both the logic and the state they point to. Only
    // then is the world destroyed.
    SetDisplay(nullptr);
    RegisterEditorScriptTable(nullptr);
    // Cleared only when it is still this document's state; one set by somebody else stays. The
    // camera callbacks and g_Document below are treated the same way.
    if (ED::GetDisplayScriptState() == m_World->GetScriptState()) ED::SetDisplayScriptState(nullptr);
    ECam::ResetScriptState();
    ECam::SetScriptMapFolder(Tw::CStr());
    if (ECam::GetCameraCallbacks() == &GetEditorCameraCallbacks()) ECam::SetCameraCallbacks(nullptr);
    m_World.reset();
    if (g_Document == this) g_Document = nullptr;
}

MapEditorDocument* GetDocument() { return g_Document; }

void MapEditorDocument::SetDisplay(ED::IDisplay* display, bool attachNow) {
    // Detaches from the old display before the pointer changes; afterwards that display could no
    // longer be told to drop the logic.
    DetachDisplay();
    m_Display = display;
    if (attachNow) AttachDisplay();
}

void MapEditorDocument::EnsureDisplayAttached() {
    // m_LogicDisplay exists exactly while a logic is attached, so it serves as the mark of a
    // display still waiting.
    if (m_LogicDisplay == nullptr) AttachDisplay();
}

// The sound object and the display let go of the logic (and of the
// display's sound interface, which goes with the display logic) before the
// logic (or the display) goes.
void MapEditorDocument::DetachDisplay() {
    if (m_Display != nullptr) {
        if (ESnd::ISound* sound = ESnd::GetSound()) {
            sound->SetDisplaySoundInterface(nullptr);
            sound->SetGameLogic(nullptr);
        }
        m_Display->AttachLogic(nullptr);
    }
    // Destroyed last, because until AttachLogic(nullptr) the display was given a plain pointer to
    // this object.
    m_LogicDisplay.reset();
}

void MapEditorDocument::SetCurrentPlayer(int32_t player) {
    // The choice is kept even when there is no display to show it; AttachDisplay applies it later.
    m_CurrentPlayer = player;
    ApplyViewingPlayer();
}

// The display's viewing player is the current player.
void MapEditorDocument::ApplyViewingPlayer() {
    ED::CGlobalsBaseEx* globals = m_Display != nullptr ? ED::GetGlobalsBase() : nullptr;
    // A negative player is refused here, since the cast below would turn -1 into 4294967295.
    if (globals == nullptr || globals->RenderSettings == nullptr || m_CurrentPlayer < 0) return;
    globals->RenderSettings->SetViewingPlayer(static_cast<uint32_t>(m_CurrentPlayer));
}

void MapEditorDocument::AttachDisplay() {
    if (m_Display == nullptr || m_World->GetGameLogic() == nullptr) return;
    ApplyViewingPlayer();
    if (m_LandscapeSource != nullptr) {
        EGL::CGameLogicLandscape* landscape = m_World->GetGameLogic()->GetMapLandscape();
        // Renewed on each attach, because the landscape belongs to a logic that New, Load and a
        // snapshot restore replace. Without a landscape the source is set to null rather than left
        // on the old one.
        m_LandscapeSource->Logic = landscape != nullptr ? &landscape->Get() : nullptr;
    }
    m_LogicDisplay = std::make_unique<ED::CGameLogicDisplay>(m_World->GetGameLogic());
    m_Display->AttachLogic(m_LogicDisplay.get());
    // Attaching made the display's sound interface anew: the sound object
    // hears through the new one and the new logic's.
    if (ESnd::ISound* sound = ESnd::GetSound()) {
        sound->SetDisplaySoundInterface(m_Display->GetSoundInterface());
        sound->SetGameLogic(m_World->GetGameLogic()->GetSoundInterface());
    }
}

// The map's music, sound points and ambience: the folder of its files (no
// folder for a new map) and its description.  A loaded map's sound is set
// up while its files can be read (an archive is mounted only while it is
// read) and before its logic makes the map's sound-point entities, whose
// sounds the set-up would otherwise remove again.
void MapEditorDocument::LoadMapSound(const Tw::CStr& folder, const EGL::CMapInfo& info) {
    if (ESnd::ISound* sound = ESnd::GetSound()) sound->LoadAtmoSet(folder.c_str(), info);
}

Tw::CStr MapEditorDocument::GetClimateZoneName() const {
    const Tw::CIDManager* zones = Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey);
    // An unknown zone gives an empty name, which the title then shows as it is.
    if (zones == nullptr || !zones->IsValidID(m_MapInfo.ClimateZone)) return Tw::CStr();
    return zones->GetName(m_MapInfo.ClimateZone);
}

bool MapEditorDocument::NewMap(int32_t size, uint32_t climateZone) {
    const Tw::CIDManager* zones = Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey);
    // 0 stands for "no such zone" here: without an ID manager, or without a zone of that name, the
    // map information keeps its own default.
    const uint32_t generic = zones != nullptr ? zones->GetIDByName(kGenericClimate) : 0;
    m_MapInfo = EGL::CMapInfo();
    if (generic != 0) m_MapInfo.ClimateZone = generic;
    // An ID the manager does not know is ignored, and the map stays with the generic zone.
    if (climateZone != 0 && zones != nullptr && zones->IsValidID(climateZone)) m_MapInfo.ClimateZone = climateZone;
    m_MapInfo.SizeX = size;
    m_MapInfo.SizeY = size;
    ECam::GetCameraManager()->Reset();
    // The old logic must have no display or sound on it when NewWorld replaces it.
    DetachDisplay();
    m_World->NewWorld(size);
    AttachDisplay();
    m_Modified = false;
    m_MapPath = Tw::CStr();
    ECam::SetScriptMapFolder(m_MapPath);
    SwitchOnScriptCallbacks();
    LoadMapSound(m_MapPath, m_MapInfo);
    m_Host.ClearCutscenes();
    m_Host.ResetMapState();
    // MakeTitle reads the path and the map information, so both are set before this. With the path
    // empty the title is the bare editor name.
    UpdateTitle();
    // The template is laid before the border, so the border operation works on the filled terrain.
    if (m_MapInfo.ClimateZone != generic) m_Host.ApplyDefaultTemplate(m_MapInfo.ClimateZone);
    if (size > kBorderMinimumSize) m_Host.ApplyEllipticBorder();
    m_MapScript = LoadScriptText(kDefaultMapScript);
    m_LocalMapScript = LoadScriptText(kDefaultLocalMapScript);
    m_QuestScript = LoadScriptText(kDefaultQuestScript);
    CentreCamera();
    RunQuestScript();
    RunOverwriteScripts();
    // Cleared a second time because the host's template and border operations and the scripts ran
    // since the first; what they did to a fresh map does not count as a user's change.
    m_Modified = false;
    return true;
}

bool MapEditorDocument::LoadMap(const Tw::CStr& path, bool skipCutscenes) {
    Tw::SetFpuSinglePrecision();
    EGL::CMapInfo info;
    // The world reads into copies, so the members take the new information and texts only once the
    // whole map has been accepted.
    Tw::CStr mapScript = m_MapScript;
    Tw::CStr localMapScript = m_LocalMapScript;
    Tw::CStr questScript = m_QuestScript;
    DetachDisplay();
    // The map's scripts run while it is read: their map folder is the new one.
    ECam::SetScriptMapFolder(path);
    SwitchOnScriptCallbacks();
    const auto mounted = [this](const Tw::CStr& location, const EGL::CMapInfo& read) { LoadMapSound(location, read); };
    // On refusal the display is still detached and the script folder points to the refused map;
    // NewMap puts both right, along with path, texts and title, using the default size.
    if (!m_World->ReadMap(path, info, mapScript, localMapScript, questScript, mounted)) {
        NewMap();
        return false;
    }
    AttachDisplay();
    m_MapInfo = info;
    m_MapScript = mapScript;
    m_LocalMapScript = localMapScript;
    m_QuestScript = questScript;
    // A failure here is only logged. The map itself is loaded and the method still answers true.
    if (!skipCutscenes && !m_Host.LoadCutscenes(path)) {
        Tw::LogPrintf("The cutscenes of %s could not be read.\n", path.c_str());
    }
    // Only these two texts fall back to their default files. An empty quest script stays empty,
    // and RunQuestScript then just clears the version variable.
    if (m_MapScript.IsEmpty()) m_MapScript = LoadScriptText(kDefaultMapScript);
    if (m_LocalMapScript.IsEmpty()) m_LocalMapScript = LoadScriptText(kDefaultLocalMapScript);
    m_Modified = false;
    m_MapPath = path;
    m_Host.ResetMapState();
    UpdateTitle();
    CentreCamera();
    // May open a message box, so it runs when the new map is already attached, titled and in view.
    CheckAnimalCount();
    RunQuestScript();
    RunOverwriteScripts();
    return true;
}

bool MapEditorDocument::SaveMap(const Tw::CStr& path, bool asArchive) {
    Tw::SetFpuSinglePrecision();
    // A failed save under a new name leaves the document where it was.
    const Tw::CStr target = path.IsEmpty() ? m_MapPath : path;
    if (!WriteMap(target, asArchive)) return false;
    m_MapPath = target;
    ECam::SetScriptMapFolder(m_MapPath);
    // An archive is written without cutscenes, so this step is for folders only. The map path has
    // already moved to the target, because the map itself was written there.
    if (!asArchive && !m_Host.SaveCutscenes(m_MapPath)) {
        // The map is on disk, its cutscenes are not: the document keeps
        // "modified" so that the loss is not hidden.
        Tw::LogPrintf("The cutscenes of %s could not be written.\n", m_MapPath.c_str());
        return false;
    }
    m_Modified = false;
    UpdateTitle();
    return true;
}

bool MapEditorDocument::WriteMap(const Tw::CStr& path, bool asArchive) {
    if (path.IsEmpty()) return false;
    if (!asArchive) {
        const std::string folder = Tw::ToDiskPath(path.View());
        // The backup copies what is on disk before the write changes it. It therefore precedes the
        // creation of the folder: a map saved under a new name has no folder yet, and
        // BackupMapFolder then does nothing. An empty backup folder setting turns backups off.
        if (!m_BackupFolder.IsEmpty()) {
            BackupMapFolder(folder, Tw::ToDiskPath(m_BackupFolder.View()), std::time(nullptr));
        }
        // A map saved under a new name gets its folder.
        std::error_code error;
        if (!folder.empty()) fs::create_directories(folder, error);
    }
    // From here to the write the map itself may change: border and validation work on it through
    // the host, and the start positions go into m_MapInfo, which is written below. Moving any of
    // these behind the write would leave their results out of the file.
    if (m_MapInfo.SizeX >= kBorderMinimumSize) m_Host.ApplyEllipticBorder();
    m_Host.ValidateMap();
    ComputeStartPositions();
    CheckAnimalCount();
    Tw::SetFpuSinglePrecision();
    bool success = true;
    m_Host.StartProgress(kMapWriteSteps);
    // The lambda captures nothing so that it can be a plain function pointer; the host travels as
    // the context. The cast back is right because &m_Host is passed as exactly an IDocumentHost
    // pointer.
    m_World->SetProgressCallback(
        [](void* context, int32_t step) { static_cast<IDocumentHost*>(context)->SetProgress(step); }, &m_Host);
    try {
        // RebuildPreview runs inside the try block too, so an exception from it also ends as a
        // failed save and not as an open progress display.
        m_World->WriteMap(path, m_MapInfo, m_MapScript, m_LocalMapScript, m_QuestScript, RebuildPreview(), asArchive);
    } catch (const Tw::CException& e) {
        Tw::LogPrintf("The map %s could not be written: %s\n", path.c_str(), e.GetMessage().c_str());
        success = false;
    } catch (const std::exception& e) {
        Tw::LogPrintf("The map %s could not be written: %s\n", path.c_str(), e.what());
        success = false;
    } catch (...) {
        Tw::LogPrintf("The map %s could not be written.\n", path.c_str());
        success = false;
    }
    // Reached after success and failure alike, since the handlers above swallow the exception.
    // Without it a later write, such as CrashSave, would still report steps to a progress display
    // that is closed.
    m_World->SetProgressCallback(nullptr, nullptr);
    m_Host.CloseProgress();
    return success;
}

// Leaves m_MapPath and the modified mark alone, so the document still counts as unsaved
// afterwards. The preview is passed as null instead of being rebuilt, and exceptions become false
// without a log line.
bool MapEditorDocument::CrashSave() {
    if (m_BackupFolder.IsEmpty() || m_World->GetGameLogic() == nullptr) return false;
    const std::string folder = CrashSaveFolder(Tw::ToDiskPath(m_BackupFolder.View()), std::time(nullptr));
    try {
        std::error_code error;
        fs::create_directories(folder, error);
        m_World->WriteMap(Tw::CStr(folder.c_str()), m_MapInfo, m_MapScript, m_LocalMapScript, m_QuestScript, nullptr,
                          false);
        return true;
    } catch (...) {
        return false;
    }
}

bool MapEditorDocument::SaveLogicSnapshot(const Tw::CStr& path) {
    EGL::CGameLogic* logic = m_World->GetGameLogic();
    return logic != nullptr && EGL::WriteLogicSnapshot(*logic, path);
}

bool MapEditorDocument::RestoreLogicSnapshot(const Tw::CStr& path) {
    DetachDisplay();
    // The snapshot is read into a fresh logic, not over the current one, so the display has to be
    // off before this.
    m_World->ResetLogic();
    bool restored = false;
    try {
        restored = EGL::ReadLogicSnapshot(*m_World->GetGameLogic(), path);
    } catch (const Tw::CException& e) {
        Tw::LogPrintf("The logic snapshot %s cannot be read: %s\n", path.c_str(), e.GetMessage().c_str());
    }
    if (!restored) {
        // Never a half-read logic: an empty map of the map's size.
        m_World->NewWorld(m_MapInfo.SizeX > 0 ? m_MapInfo.SizeX : MapWorld::kDefaultMapSize);
    }
    // Attached in both cases: the logic is now either the restored one or the empty map, and the
    // detached one is gone.
    AttachDisplay();
    return restored;
}

// The answer points into m_Preview, so the document keeps ownership and the next rebuild changes
// the picture behind it.
const Platform::Gfx::Image* MapEditorDocument::RebuildPreview() {
    EGL::CGameLogic* logic = m_World->GetGameLogic();
    if (logic == nullptr || logic->GetMapLandscape() == nullptr) return nullptr;
    m_Preview.Compute(logic->GetMapLandscape()->Get(), nullptr);
    // Without the editor's template the plain picture is stored.
    return m_Preview.ComposeFromFile() ? &m_Preview.GetComposed() : &m_Preview.GetPicture();
}

int32_t MapEditorDocument::CheckAnimalCount() {
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    const EGL::CEntitiesProps* props = m_World->GetTypeData().EntitiesProps;
    if (entities == nullptr || props == nullptr) return 0;
    const Tw::CIDManager* names = props->GetEntityTypeIDManager();
    int32_t count = 0;
    // Slots count from 1, and the highest used slot is included. Free slots in between have a null
    // Item and are skipped.
    for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* entity = entities->GetSlot(slot).Item;
        if (entity == nullptr || !names->IsValidID(entity->EntityType)) continue;
        const char* name = names->GetName(entity->EntityType).c_str();
        if (!StartsWithNoCase(name, "A_")) continue;
        // These are whole names, not prefixes: "a_x_cow01" is left out of the count, while
        // "A_X_Cow02" is included.
        if (EqualsNoCase(name, "A_X_Cow01") || EqualsNoCase(name, "A_X_Sheep01") || EqualsNoCase(name, "A_X_Sheep02")) {
            continue;
        }
        ++count;
    }
    // The maximum itself is still accepted: with 300 allowed, 300 animals pass silently and 301
    // bring the warning. It only warns; the caller carries on with loading or saving.
    if (count > m_MaxAnimals) {
        char text[256];
        snprintf(text, sizeof text,
                 "Too many Animals on the map.\n\n%i Animals Found\n\nWe recommend only to place %i Animals for "
                 "performance reasons.",
                 count, m_MaxAnimals);
        Platform::Win::MessageBox(nullptr, Platform::Utf8ToUtf16(text), Platform::Utf8ToUtf16(kEditorTitle),
                                  Platform::Win::MB_OK);
    }
    return count;
}

bool StartPositionFromStorehouse(const EGL::C2DVector& position, float mapWidth, float mapHeight,
                                 EGL::C2DVector& result) {
    // Written as negated comparisons so that a NaN size is refused as well as zero and negative
    // ones.
    if (!(mapWidth > 0.0f) || !(mapHeight > 0.0f)) return false;
    // Scales to -0.5..0.5 around the map's centre, turns by 45 degrees and shifts back. On a 10000
    // x 10000 map, (5000, 5000) stays (0.5, 0.5). For (10000, 5000), x is 0.5 and y is 0, so rx
    // and ry are both about 0.854 and the result is (0.854, 0.146). Corners leave the range 0..1:
    // (10000, 10000) gives (0.5, -0.207).
    const float x = position.X / mapWidth - 0.5f;
    const float y = position.Y / mapHeight - 0.5f;
    const float angle = 0.7853982f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float rx = x * c - y * s + 0.5f;
    const float ry = x * s + y * c + 0.5f;
    result = EGL::C2DVector(rx, 1.0f - ry);
    return true;
}

void MapEditorDocument::ComputeStartPositions() {
    m_MapInfo.StartPositions.clear();
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    if (entities == nullptr) return;
    // A square is 100 world units wide, so 256 squares make 25600; storehouse positions are in
    // these units.
    const float width = static_cast<float>(m_MapInfo.SizeX) * 100.0f;
    const float height = static_cast<float>(m_MapInfo.SizeY) * 100.0f;
    for (int32_t player = 1; player <= m_MapInfo.MaxPlayers; ++player) {
        const uint32_t id = entities->GetStoreHouseID(player);
        const EGL::CEntity* storehouse = id != 0 ? entities->LookupEntityByID(id) : nullptr;
        // Players without a storehouse get no entry, so an index in the list is not a player
        // number: with storehouses for players 1 and 3 only, player 3's position is at index 1.
        if (storehouse == nullptr) continue;
        EGL::C2DVector position;
        if (StartPositionFromStorehouse(storehouse->GetPosition(), width, height, position)) {
            m_MapInfo.StartPositions.push_back(position);
        }
    }
}

Tw::CStr MapEditorDocument::MakeTitle() const {
    Tw::CStr title(kEditorTitle);
    if (m_MapPath.IsEmpty()) return title;
    title.Append(" - ");
    title.Append(m_MapPath.c_str());
    char size[160];
    // Gives for example " (256x256, Generic)". The buffer holds only the size and the zone name;
    // the path is appended outside it, so a long path is not cut.
    snprintf(size, sizeof size, " (%ix%i, %s)", m_MapInfo.SizeX, m_MapInfo.SizeY, GetClimateZoneName().c_str());
    title.Append(size);
    return title;
}

void MapEditorDocument::UpdateTitle() { m_Host.SetTitle(MakeTitle()); }

namespace {

void PlaceCameraOver(float x, float y, float height) {
    ECam::CCameraManager* camera = ECam::GetCameraManager();
    // The strategy behaviour is made current first, so that the position set next applies to it
    // and not to the behaviour active before.
    camera->SwitchBehaviour(ECam::SlotStrategy, 0.0f);
    camera->SetPositionAndLookAt(x, y, height, x, y, 0.0f);
}

}  // namespace

void MapEditorDocument::CentreCamera() {
    // The halving is done in whole squares: a size of 129 gives square 64 and so 6400, not 6450.
    PlaceCameraOver(static_cast<float>(m_MapInfo.SizeX / 2) * 100.0f, static_cast<float>(m_MapInfo.SizeY / 2) * 100.0f,
                    4000.0f);
}

void MapEditorDocument::FocusCamera(float x, float y) { PlaceCameraOver(x, y, 2000.0f); }

void MapEditorDocument::RunQuestScript() {
    // The document registers one script state for its whole life, so a version set by an earlier
    // map's quest script would otherwise still be there when the new map has none.
    m_World->RunString("g_QuestBehaviorVersion = nil");
    if (!m_QuestScript.IsEmpty()) m_World->RunString(m_QuestScript.c_str());
}

void MapEditorDocument::RunOverwriteScripts() {
    // Runs after the quest script in both New and Load, so a function defined here replaces one of
    // the same name from before.
    m_World->RunFile("Script\\Global\\OverwriteFunctions.lua");
    m_World->RunFile("Script\\Local\\OverwriteFunctions.lua");
}

// --- backups ---

bool ParseBackupName(const std::string& name, std::tm& time) {
    // <map name>-Y.MM.DD_hh.mm.ss
    const size_t dash = name.rfind('-');
    // The last dash separates name and time, so map names may contain dashes themselves:
    // "My-Map-2024.01.05_09.30.00" splits after "Map". A dash in first place would mean an empty
    // map name and is refused.
    if (dash == std::string::npos || dash == 0) return false;
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int used = 0;
    const std::string stamp = name.substr(dash + 1);
    // %n stores how many characters were read, and it has to equal the stamp's length.
    // "2024.01.05_09.30.00" reads 19 of 19, while the same stamp followed by "_old" is refused.
    // That keeps similarly named folders out of the pruning. The month is not matched against its
    // number of days.
    if (sscanf(stamp.c_str(), "%4u.%2u.%2u_%2u.%2u.%2u%n", &year, &month, &day, &hour, &minute, &second, &used) != 6 ||
        static_cast<size_t>(used) != stamp.size() || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 ||
        minute > 59 || second > 60) {
        return false;
    }
    time = std::tm{};
    // std::tm counts years from 1900 and months from 0, so 2024.01 becomes 124 and 0.
    time.tm_year = static_cast<int>(year) - 1900;
    time.tm_mon = static_cast<int>(month) - 1;
    time.tm_mday = static_cast<int>(day);
    time.tm_hour = static_cast<int>(hour);
    time.tm_min = static_cast<int>(minute);
    time.tm_sec = static_cast<int>(second);
    return true;
}

namespace {

// Each entry of a folder; a folder that cannot be read, or read further,
// ends the walk.
template <class Visit>
void ForEachFolderEntry(const std::string& folder, Visit&& visit) {
    std::error_code error;
    // The error_code forms of the constructor and of increment keep the iterator from throwing,
    // which a range-based for loop would not do.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) visit(*it);
}

}  // namespace

std::string BackupMapFolder(const std::string& mapFolder, const std::string& backupFolder, std::time_t utcNow,
                            uint32_t maxBackups) {
    std::error_code error;
    // A map never saved as a folder has nothing to back up. This comes before the pruning, so no
    // old backup is lost without a new one taking its place.
    if (!fs::is_directory(mapFolder, error)) return std::string();
    fs::create_directories(backupFolder, error);
    // The backups present, oldest first (by the time in their names).
    std::multimap<std::string, fs::path> backups;
    ForEachFolderEntry(backupFolder, [&](const fs::directory_entry& entry) {
        std::tm time{};
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory(error) || !ParseBackupName(name, time)) return;
        char key[32];
        // Zero-padded fields from year to second make text order equal to time order. The multimap
        // keeps backups of different maps made in the same second; all maps share the folder and
        // therefore the maximum.
        snprintf(key, sizeof key, "%04d%02d%02d%02d%02d%02d", time.tm_year + 1900, time.tm_mon + 1, time.tm_mday,
                 time.tm_hour, time.tm_min, time.tm_sec);
        backups.emplace(key, entry.path());
    });
    // Leaves room for the new backup: with 10 present and a maximum of 10, one goes and the new
    // one makes 10 again. Entries were collected first, so nothing is deleted during the walk. The
    // check for empty ends the loop when the maximum is 0.
    while (!backups.empty() && backups.size() >= maxBackups) {
        fs::remove_all(backups.begin()->second, error);
        backups.erase(backups.begin());
    }
    std::tm utc{};
    gmtime_r(&utcNow, &utc);
    char stamp[64];
    // Must keep the form ParseBackupName reads, or new backups would no longer be found for
    // pruning. The time is UTC, so a change of the local clock for summer time does not disturb
    // the order.
    snprintf(stamp, sizeof stamp, "-%u.%02u.%02u_%02u.%02u.%02u", static_cast<unsigned>(utc.tm_year + 1900),
             static_cast<unsigned>(utc.tm_mon + 1), static_cast<unsigned>(utc.tm_mday),
             static_cast<unsigned>(utc.tm_hour), static_cast<unsigned>(utc.tm_min), static_cast<unsigned>(utc.tm_sec));
    const fs::path target = fs::path(backupFolder) / (FileNamePart(mapFolder) + stamp);
    fs::create_directories(target, error);
    if (error) return std::string();
    ForEachFolderEntry(mapFolder, [&](const fs::directory_entry& entry) {
        // Only files directly in the map folder are copied; subfolders are left out.
        if (!entry.is_regular_file(error)) return;
        fs::copy_file(entry.path(), target / entry.path().filename(), fs::copy_options::overwrite_existing, error);
    });
    return target.string();
}

// --- the map path in the registry ---

Tw::CStr GetMapPath(const Tw::CStr& fallback) {
    Tw::SRegistryValue value;
    // Any other kind of value counts as no stored path. References to environment values in an
    // expandable text are kept as they stand, not replaced.
    if (!Tw::GetRegistryStore().QueryValue(Tw::RegistryHiveCurrentUser, kMapPathKey, "MapPath", value) ||
        (value.kind != Tw::RegistryValueString && value.kind != kRegistryValueExpandString)) {
        return fallback;
    }
    // The data is UTF-16 with the low byte first: 0x41 0x00 becomes 0x0041, "A". Halving the size
    // drops an odd last byte, so the loop never reads past the data.
    std::u16string text(value.data.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(value.data[2 * i] | value.data[2 * i + 1] << 8);
    }
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    // The length is taken after the terminators are removed and counts UTF-16 units: 1024 are
    // accepted, 1025 give the fallback.
    if (text.empty() || text.size() > kMaxMapPathChars) return fallback;
    return Tw::CStr(Platform::Utf16ToUtf8(text).c_str());
}

bool SetMapPath(const Tw::CStr& path) {
    const std::u16string text = Platform::Utf8ToUtf16(path.View());
    Tw::SRegistryValue value;
    value.kind = Tw::RegistryValueString;
    for (char16_t c : text) {
        value.data.push_back(static_cast<uint8_t>(c & 0xFF));
        value.data.push_back(static_cast<uint8_t>(c >> 8));
    }
    // Two zero bytes form the UTF-16 terminator that registry texts are stored with; GetMapPath
    // strips it again.
    value.data.push_back(0);
    value.data.push_back(0);
    return Tw::GetRegistryStore().SetValue(Tw::RegistryHiveCurrentUser, kMapPathKey, "MapPath", value);
}

}  // namespace Editor
