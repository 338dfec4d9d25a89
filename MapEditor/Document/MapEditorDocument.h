#pragma once
// MapEditorDocument: the editor's one document.  It owns the map being
// edited (through the map world), the map's three script texts, its map
// information and path, and does New, Load and Save: the backups of a map
// folder, the border of large maps, the validation, the start positions,
// the animal warning and the window title.
//
// What the document needs of the tools, the cutscenes and the main frame
// goes through IDocumentHost.

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/MapInfo/MapInfo.h"
#include "MapEditor/Document/MapWorld.h"
#include "MapEditor/Files/MapPreviewImage.h"
#include "TwLib/Strings/Str.h"

namespace ED {
class IDisplay;
class CGameLogicDisplay;
struct SDisplayLandscapeSource;
}  // namespace ED

namespace Editor {

inline constexpr const char* kEditorTitle = "Kelmarsh Map Editor";
inline constexpr int32_t kDefaultMaxAnimals = 300;
inline constexpr int32_t kBorderMinimumSize = 128;
inline constexpr uint32_t kMaxBackups = 10;
inline constexpr uint32_t kMaxMapPathChars = 1024;
inline constexpr const char* kMapPathKey = "Software\\Varnel\\Kelmarsh\\MapEditor";

// The document's neighbours: the tools (border, validation, map-dependent
// state), the cutscene manager and the main frame's title.
class IDocumentHost {
public:
    virtual ~IDocumentHost() = default;
    virtual void SetTitle(const Tw::CStr& title) = 0;
    // The map-wide elliptic border operation (with 0).
    virtual void ApplyEllipticBorder() = 0;
    // Fills a new map with the default template of its climate zone.
    virtual void ApplyDefaultTemplate(uint32_t climateZone) = 0;
    virtual void ValidateMap() = 0;
    // The selection mark and the tools' map-dependent state.
    virtual void ResetMapState() = 0;
    // The map's cutscenes; false when they could not be read or written.
    virtual bool LoadCutscenes(const Tw::CStr& path) = 0;
    virtual bool SaveCutscenes(const Tw::CStr& path) = 0;
    // A new map starts without the previous map's cutscenes.
    virtual void ClearCutscenes() = 0;
    // The progress of a save: started, each step, closed.
    virtual void StartProgress(int32_t steps) = 0;
    virtual void SetProgress(int32_t step) = 0;
    virtual void CloseProgress() = 0;
};

// The map's script texts as their default files hold them.
inline constexpr const char* kDefaultMapScript = "MapEditor\\MapScript.lua";
inline constexpr const char* kDefaultLocalMapScript = "MapEditor\\LocalMapScript.lua";
inline constexpr const char* kDefaultQuestScript = "MapEditor\\QuestSystemBehavior.lua";

// The editor's scripts run once the document's world exists (each optional).
extern const char* const kDocumentScripts[8];

// Loads the text of a file of the file system; empty when it is missing.
Tw::CStr LoadScriptText(const Tw::CStr& path);

class MapEditorDocument {
public:
    // The world over the type data; registers the "MapEditor" table and runs
    // the editor's scripts.  Throws Tw::CFileException when a required
    // script of the world is missing.
    MapEditorDocument(const EGL::SGameLogicInit& typeData, uint32_t addOn, IDocumentHost& host,
                      const Tw::CStr& backupFolder);
    ~MapEditorDocument();
    MapEditorDocument(const MapEditorDocument&) = delete;
    MapEditorDocument& operator=(const MapEditorDocument&) = delete;

    // An empty map of size x size squares.
    // A map of the climate zone (0: "Generic"), filled with the zone's
    // default template unless it is "Generic".
    bool NewMap(int32_t size = MapWorld::kDefaultMapSize, uint32_t climateZone = 0);
    // False (and a new map) when the map is refused.
    bool LoadMap(const Tw::CStr& path, bool skipCutscenes = false);
    // Saves to the path (the map path when empty); false when the map or
    // its cutscenes could not be written (the map then stays modified).
    bool SaveMap(const Tw::CStr& path, bool asArchive);
    bool WriteMap(const Tw::CStr& path, bool asArchive);

    // Writes the map as a folder below the backup folder (see CrashSave.h),
    // without backup, border, validation or messages; false on failure.
    bool CrashSave();

    // The logic's state for the cutscene preview: written into a data
    // archive at the path, and read back into a fresh logic (the ID
    // managers remapping the stored numbers).  False on failure; a failed
    // restore leaves an empty logic of the map's size.
    bool SaveLogicSnapshot(const Tw::CStr& path);
    bool RestoreLogicSnapshot(const Tw::CStr& path);

    // Counts the animals (type names "A_...", but cows and sheep) and warns
    // above the maximum; answers the count.
    int32_t CheckAnimalCount();
    void ComputeStartPositions();
    Tw::CStr MakeTitle() const;
    // The strategy camera over the map's centre at height 4000, or over
    // the world position at height 2000, looking straight down.
    void CentreCamera();
    void FocusCamera(float x, float y);
    void UpdateTitle();

    bool IsModified() const { return m_Modified; }
    void SetModified(bool modified) { m_Modified = modified; }
    int32_t GetMaxAnimals() const { return m_MaxAnimals; }
    void SetMaxAnimals(int32_t count) { m_MaxAnimals = count; }
    // The player (1 to 8) the placing tools give what they place.
    int32_t GetCurrentPlayer() const { return m_CurrentPlayer; }
    // The player chosen in the player box; the display shows the map as
    // that player knows it (its fog of war).
    void SetCurrentPlayer(int32_t player);
    const Tw::CStr& GetMapPath() const { return m_MapPath; }
    EGL::CMapInfo& GetMapInfo() { return m_MapInfo; }
    MapWorld& GetWorld() { return *m_World; }
    Tw::CStr& GetMapScript() { return m_MapScript; }
    Tw::CStr& GetLocalMapScript() { return m_LocalMapScript; }
    Tw::CStr& GetQuestScript() { return m_QuestScript; }
    // The display the map is shown on (null: none); the map's logic is
    // attached to it now and whenever the logic is replaced.  With
    // attachNow false the display waits for the next map the document loads
    // or makes (a start that opens a map at once does not attach it to the
    // logic that map replaces); EnsureDisplayAttached attaches a display
    // still waiting.
    void SetDisplay(ED::IDisplay* display, bool attachNow = true);
    void EnsureDisplayAttached();
    ED::IDisplay* GetDisplay() const { return m_Display; }
    // The display landscape's source (null: none): it is pointed at the
    // landscape of the map's logic before the logic is attached.
    void SetLandscapeSource(ED::SDisplayLandscapeSource* source) { m_LandscapeSource = source; }

    // The map's preview as the last save made it (the map-info wizard
    // shows it).
    const MapPreviewImage& GetPreviewImage() const { return m_Preview; }

    // The name of the map's climate zone.
    Tw::CStr GetClimateZoneName() const;

private:
    void RunQuestScript();
    void RunOverwriteScripts();
    void AttachDisplay();
    void LoadMapSound(const Tw::CStr& folder, const EGL::CMapInfo& info);
    void DetachDisplay();
    void ApplyViewingPlayer();
    // The preview rebuilt from the landscape; null when there is none.
    const Platform::Gfx::Image* RebuildPreview();

    IDocumentHost& m_Host;
    Tw::CStr m_BackupFolder;
    bool m_Modified = false;
    int32_t m_MaxAnimals = kDefaultMaxAnimals;
    int32_t m_CurrentPlayer = 1;
    EGL::CMapInfo m_MapInfo;
    Tw::CStr m_MapScript;
    Tw::CStr m_LocalMapScript;
    Tw::CStr m_QuestScript;
    Tw::CStr m_MapPath;
    std::unique_ptr<MapWorld> m_World;
    MapPreviewImage m_Preview;
    ED::IDisplay* m_Display = nullptr;
    ED::SDisplayLandscapeSource* m_LandscapeSource = nullptr;
    std::unique_ptr<ED::CGameLogicDisplay> m_LogicDisplay;
};

// The process's document, null while there is none.
MapEditorDocument* GetDocument();

// Backups of map folders: "<map name>-Y.MM.DD_hh.mm.ss" folders below the
// backup folder.  Before a new one is made, the oldest backups (by the time
// in their names; other entries are left alone) go until fewer than the
// maximum remain; then the map folder's files are copied into the new one.
// Answers the new backup's disk path, empty when nothing was backed up.
std::string BackupMapFolder(const std::string& mapFolder, const std::string& backupFolder, std::time_t utcNow,
                            uint32_t maxBackups = kMaxBackups);
// The time in a backup's name; false when the name is not a backup's.
bool ParseBackupName(const std::string& name, std::tm& time);

// A start position of the map information from a storehouse's position on
// a map of the size (world units): centred, turned by a quarter of pi,
// y mirrored.  False for a map without size.
bool StartPositionFromStorehouse(const EGL::C2DVector& position, float mapWidth, float mapHeight,
                                 EGL::C2DVector& result);

// "MapPath" of the editor's registry key: the stored path when there is one
// of at most 1024 characters, else the fallback.
Tw::CStr GetMapPath(const Tw::CStr& fallback);
bool SetMapPath(const Tw::CStr& path);

}  // namespace Editor
