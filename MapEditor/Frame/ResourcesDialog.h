#pragma once
// The resources dialog (177, modeless, one for the whole run): what the
// open map is made of.  One row per terrain type, water type, water level
// and entity type in use with its count, the map's statistics in the value
// fields, and replacing or deleting one kind of object throughout the map.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Dialog.h"
#include "Platform/Win/Ui/MessageMap.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Notify.h"

namespace Editor {

inline constexpr int kResourcesDialogId = 177;
inline constexpr int kResourcesListId = 1054;
inline constexpr int kResourcesReplaceFieldId = 1051;
inline constexpr int kResourcesWithFieldId = 1052;
inline constexpr int kResourcesReplaceButtonId = 1055;
inline constexpr int kResourcesRefreshButtonId = 1057;
inline constexpr int kResourcesMenuId = 180;
inline constexpr int kResourcesQuad1FieldId = 1046;
inline constexpr int kResourcesQuad2FieldId = 1047;
inline constexpr int kResourcesQuad4FieldId = 1048;
inline constexpr int kResourcesWaterLevelsFieldId = 1050;
inline constexpr int kResourcesEntitiesFieldId = 1049;
inline constexpr int kResourcesEntityTypesFieldId = 1062;
inline constexpr int kResourcesOrnamentalFieldId = 1053;
inline constexpr int kResourcesExecutingFieldId = 1056;
inline constexpr int kResourcesEntityTexturesFieldId = 1059;
inline constexpr int kResourcesVerticesFieldId = 1058;
inline constexpr int kResourcesTerrainTexturesFieldId = 1061;
inline constexpr int kResourcesReplace1Command = 32843;
inline constexpr int kResourcesReplace2Command = 32859;
inline constexpr int kResourcesDeleteCommand = 32860;

enum EResourceKind : int32_t {
    ResourceTerrain = 0,
    ResourceWater = 1,
    ResourceWaterLevel = 2,
    ResourceEntity = 3,
};

// One kind of object in use; unique by kind and identifier (the type's
// number, or the height of a water level).
struct SResourceEntry {
    int32_t Kind = 0;
    int32_t Count = 0;
    int32_t Id = 0;
};

// The numbers of the value fields.
struct SResourceStatistics {
    int32_t QuadTextures[3] = {};  // quad size 1, 2, 4: textures counted once
    int32_t QuadTypes[3] = {};     // and the terrain types of that size
    int32_t WaterLevels = 0;  // the water-level entries
    int32_t Entities = 0, PlayerEntities = 0;
    int32_t EntityTypes = 0, PlayerEntityTypes = 0;
    int32_t Ornamental = 0;
    int32_t Executing = 0, ExecutingOfPlayer1 = 0;
    double Vertices = 0, PlayerVertices = 0;
    double EntityTextureBytes = 0, PlayerEntityTextureBytes = 0;
    double TerrainTextureBytes = 0;
};

// The open map as the dialog reads and changes it.  Points are those of
// the logic's hi-res terrain grid.
class IResourceMap {
public:
    virtual ~IResourceMap() = default;
    // Before the list is collected anew: what the map keeps between the
    // calls below is counted again.
    virtual void BeginCollect() {}
    virtual int32_t GridWidth() = 0;
    virtual int32_t GridHeight() = 0;
    virtual int32_t TerrainTypeAt(int32_t x, int32_t y) = 0;
    virtual int32_t WaterTypeAt(int32_t x, int32_t y) = 0;
    virtual int32_t WaterHeightAt(int32_t x, int32_t y) = 0;
    virtual int32_t TerrainHeightAt(int32_t x, int32_t y) = 0;
    // The type of every entity.
    virtual std::vector<int32_t> EntityTypes() = 0;
    virtual std::string TerrainTypeName(int32_t type) = 0;
    virtual std::string WaterTypeName(int32_t type) = 0;
    virtual std::string EntityTypeName(int32_t type) = 0;
    // The landscape quads the display draws with the terrain type.
    virtual int32_t TerrainQuads(int32_t type) = 0;
    virtual bool EntityTypeExecutesTurns(int32_t type) = 0;
    virtual bool EntityTypeIsOrnamental(int32_t type) = 0;
    virtual SResourceStatistics Statistics(const std::vector<SResourceEntry>& entries) = 0;
    // Undoable changes, in one undo group each.
    virtual void BeginUndoGroup() = 0;
    virtual void SetTerrainTypeAt(int32_t x, int32_t y, int32_t type) = 0;
    virtual void SetWaterTypeAt(int32_t x, int32_t y, int32_t type) = 0;
    virtual void SetWaterHeightAt(int32_t x, int32_t y, int32_t height) = 0;
    // Every entity of the first type recreated with the second.
    virtual void ReplaceEntityType(int32_t from, int32_t to) = 0;
    virtual void DeleteEntitiesOfType(int32_t type) = 0;
    // The camera over the world position at height 2000.
    virtual void FocusCamera(int32_t x, int32_t y) = 0;
};

// The list of objects in use: every grid point row by row (terrain type,
// water type, and the water level where the terrain lies below the water),
// then every entity's type.
std::vector<SResourceEntry> CollectResources(IResourceMap& map);
std::string ResourceKindName(int32_t kind);
std::string ResourceEntryName(IResourceMap& map, const SResourceEntry& entry);
std::string ResourceEntryInfo(IResourceMap& map, const SResourceEntry& entry);
// The value fields' texts, in the order of ResourceFieldIds.
std::vector<std::string> FormatResourceStatistics(const SResourceStatistics& statistics);
extern const int kResourceFieldIds[11];

class CHelper_Resources : public Platform::Win::CDialogImpl<CHelper_Resources> {
public:
    static constexpr int IDD = kResourcesDialogId;
    explicit CHelper_Resources(IResourceMap& map) : m_Map(map) {}
    ~CHelper_Resources();

    // Created (first time) with the parent, refreshed and shown.
    void Open(Platform::Win::HWND parent);
    void Refresh();
    const std::vector<SResourceEntry>& GetEntries() const { return m_Entries; }
    int GetSortDirection() const { return m_SortDirection; }
    // Both false after showing their error.
    bool ReplaceItems(const std::string& first, const std::string& second);
    bool DeleteItems(const std::string& name);
    void GotoItem(const SResourceEntry& entry);

    BEGIN_MSG_MAP(CHelper_Resources)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        COMMAND_ID_HANDLER(Platform::Win::IDOK, OnHide)
        COMMAND_ID_HANDLER(Platform::Win::IDCANCEL, OnHide)
        COMMAND_ID_HANDLER(kResourcesRefreshButtonId, OnRefresh)
        COMMAND_ID_HANDLER(kResourcesReplaceButtonId, OnReplace)
        NOTIFY_HANDLER(kResourcesListId, Platform::Win::LVN_COLUMNCLICK, OnColumnClick)
        NOTIFY_HANDLER(kResourcesListId, Platform::Win::NM_DBLCLK, OnDoubleClick)
        NOTIFY_HANDLER(kResourcesListId, Platform::Win::NM_RCLICK, OnRightClick)
    END_MSG_MAP()

private:
    Platform::Win::LRESULT OnInitDialog(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                        Platform::Win::BOOL&);
    Platform::Win::LRESULT OnHide(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND, Platform::Win::BOOL&);
    Platform::Win::LRESULT OnRefresh(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                     Platform::Win::BOOL&);
    Platform::Win::LRESULT OnReplace(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                     Platform::Win::BOOL&);
    Platform::Win::LRESULT OnColumnClick(int, Platform::Win::NMHDR*, Platform::Win::BOOL&);
    Platform::Win::LRESULT OnDoubleClick(int, Platform::Win::NMHDR*, Platform::Win::BOOL&);
    Platform::Win::LRESULT OnRightClick(int, Platform::Win::NMHDR*, Platform::Win::BOOL&);
    const SResourceEntry* SelectedEntry() const;
    const SResourceEntry* FindItemByName(const std::string& name);
    void Error(const char16_t* text);

    IResourceMap& m_Map;
    Platform::Win::CListViewCtrl m_List;
    Platform::Win::HMENU m_Menu = nullptr;
    int m_SortDirection = 2;
    std::vector<SResourceEntry> m_Entries;
};

}  // namespace Editor
