/*
 * Takes an inventory of the open map, shows it as a list with statistics, and lets the user
 * replace or delete one kind of object throughout the map. CollectResources walks the grid and the
 * entities through IResourceMap and yields counted entries, which Refresh stores in m_Entries and
 * turns into list rows. Each row carries a pointer into m_Entries, and sorting, jumping to an item
 * and the context menu work through that pointer, so the vector must stay unchanged until the rows
 * are rebuilt. Replacing and deleting find their entries by displayed name, change the map inside
 * an undo group and leave the list stale until the caller refreshes.
 */
#include "MapEditor/Frame/ResourcesDialog.h"

#include "MapEditor/Frame/FormatText.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>
#include <unordered_map>
#include <utility>

#include "Platform/Win/Ui/Cursor.h"
#include "Platform/Win/Ui/Menu.h"
#include "Platform/Win/Ui/MessageBox.h"
#include "TwLib/Strings/Utf.h"

namespace Editor {

using namespace Platform::Win;

namespace {

// The entries in the order first met, counted through an index by kind and
// id (a map can hold as many water levels as it has squares).
class CResourceCounter {
public:
    void Add(int32_t kind, int32_t id) {
        // The kind fills the upper 32 bits and the id the lower 32. Casting the id to unsigned
        // first keeps a negative one from sign-extending over the kind: kind 2 with id -1 gives
        // 0x00000002FFFFFFFF.
        const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(kind)) << 32) | static_cast<uint32_t>(id);
        // The size passed here is the position the new entry is about to take. Adding (0, 5), (1,
        // 3), (0, 5) leaves the entries {kind 0, count 2, id 5} and {kind 1, count 1, id 3}.
        const auto [slot, added] = m_Index.try_emplace(key, m_Entries.size());
        if (added) {
            m_Entries.push_back(SResourceEntry{kind, 1, id});
        } else {
            ++m_Entries[slot->second].Count;
        }
    }
    // Moves the list out while the index keeps its old positions, so this has to be the last call
    // on a counter.
    std::vector<SResourceEntry> Take() { return std::move(m_Entries); }

private:
    std::vector<SResourceEntry> m_Entries;
    std::unordered_map<uint64_t, size_t> m_Index;
};

// What CompareRows needs besides the two rows. Column is the clicked column's index, and Direction
// 1 sorts descending, any other value ascending.
struct SSortContext {
    CHelper_Resources* Dialog;
    IResourceMap* Map;
    int Column;
    int Direction;
};

std::string ColumnText(IResourceMap& map, const SResourceEntry& entry, int column) {
    switch (column) {
        case 0: return ResourceKindName(entry.Kind);
        case 1: return ResourceEntryName(map, entry);
        default: return ResourceEntryInfo(map, entry);
    }
}

// The list view hands over the item data of two rows, here pointers into m_Entries, and the sort
// context as the third value. Negating the result reverses the order.
int CompareRows(LPARAM first, LPARAM second, LPARAM sort) {
    const auto& context = *reinterpret_cast<const SSortContext*>(sort);
    const auto& a = *reinterpret_cast<const SResourceEntry*>(first);
    const auto& b = *reinterpret_cast<const SResourceEntry*>(second);
    int result = 0;
    // Counts are compared as numbers, so 9 comes before 10. The other columns compare as text
    // without regard to case, which puts "Quads 10" before "Quads 9".
    if (context.Column == 2) {
        result = a.Count < b.Count ? -1 : (a.Count > b.Count ? 1 : 0);
    } else {
        result = strcasecmp(ColumnText(*context.Map, a, context.Column).c_str(),
                            ColumnText(*context.Map, b, context.Column).c_str());
    }
    return context.Direction == 1 ? -result : result;
}

// A field's text, at most 511 characters.
std::string FieldText(HWND field) {
    std::string text = Platform::Utf16ToUtf8(GetWindowText(field));
    // The limit counts UTF-8 bytes, so fewer characters fit when some take more than one byte.
    if (text.size() > 511) text.resize(511);
    return text;
}

}  // namespace

// Refresh pairs these ids by index with the texts of FormatResourceStatistics, so both must keep
// the same order and length.
const int kResourceFieldIds[11] = {kResourcesQuad1FieldId,         kResourcesQuad2FieldId,
                                   kResourcesQuad4FieldId,         kResourcesWaterLevelsFieldId,
                                   kResourcesEntitiesFieldId,      kResourcesEntityTypesFieldId,
                                   kResourcesOrnamentalFieldId,    kResourcesExecutingFieldId,
                                   kResourcesVerticesFieldId,      kResourcesEntityTexturesFieldId,
                                   kResourcesTerrainTexturesFieldId};

std::vector<SResourceEntry> CollectResources(IResourceMap& map) {
    CResourceCounter entries;
    map.BeginCollect();
    const int32_t width = map.GridWidth();
    const int32_t height = map.GridHeight();
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            entries.Add(ResourceTerrain, map.TerrainTypeAt(x, y));
            entries.Add(ResourceWater, map.WaterTypeAt(x, y));
            const int32_t water = map.WaterHeightAt(x, y);
            // The comparison is strict: terrain 900 under water 1000 counts for level 1000,
            // terrain at exactly 1000 does not. The water type above is counted on dry points too.
            if (map.TerrainHeightAt(x, y) < water) entries.Add(ResourceWaterLevel, water);
        }
    }
    for (int32_t type : map.EntityTypes()) entries.Add(ResourceEntity, type);
    return entries.Take();
}

std::string ResourceKindName(int32_t kind) {
    switch (kind) {
        case ResourceTerrain: return "Terrain";
        case ResourceWater: return "Water";
        case ResourceWaterLevel: return "WaterLevel";
        case ResourceEntity: return "Entity";
        default: return "Unknown";
    }
}

std::string ResourceEntryName(IResourceMap& map, const SResourceEntry& entry) {
    switch (entry.Kind) {
        case ResourceTerrain: return map.TerrainTypeName(entry.Id);
        case ResourceWater: return map.WaterTypeName(entry.Id);
        case ResourceWaterLevel: return FormatText("height %i", entry.Id);
        case ResourceEntity: return map.EntityTypeName(entry.Id);
        default: return "Unknown";
    }
}

std::string ResourceEntryInfo(IResourceMap& map, const SResourceEntry& entry) {
    if (entry.Kind == ResourceTerrain) return FormatText("Quads %i", map.TerrainQuads(entry.Id));
    if (entry.Kind == ResourceEntity) {
        // Tested first, so an ornamental type that also executes turns shows "Execs Turn".
        if (map.EntityTypeExecutesTurns(entry.Id)) return "Execs Turn";
        if (map.EntityTypeIsOrnamental(entry.Id)) return "Ornamental";
    }
    return " ";
}

// The player's share comes first for entities, vertices and entity textures, but the total comes
// first for entity types and executing entities. Vertices are divided by 1024 as well: 1536 reads
// "1.5k", and 3145728 terrain texture bytes read "3.00 mb".
std::vector<std::string> FormatResourceStatistics(const SResourceStatistics& s) {
    constexpr double kKilo = 1024.0;
    constexpr double kMega = 1048576.0;
    return {FormatText("%i / %i", s.QuadTextures[0], s.QuadTypes[0]),
            FormatText("%i / %i", s.QuadTextures[1], s.QuadTypes[1]),
            FormatText("%i / %i", s.QuadTextures[2], s.QuadTypes[2]),
            FormatText("%i", s.WaterLevels),
            FormatText("%i / %i", s.PlayerEntities, s.Entities),
            FormatText("%i / %i", s.EntityTypes, s.PlayerEntityTypes),
            FormatText("%i", s.Ornamental),
            FormatText("%i / %i", s.Executing, s.ExecutingOfPlayer1),
            FormatText("%.1fk / %.1fk", s.PlayerVertices / kKilo, s.Vertices / kKilo),
            FormatText("%.2fmb / %.2fmb", s.PlayerEntityTextureBytes / kMega, s.EntityTextureBytes / kMega),
            FormatText("%.2f mb", s.TerrainTextureBytes / kMega)};
}

CHelper_Resources::~CHelper_Resources() {
    if (m_Menu != nullptr) DestroyMenu(m_Menu);
    // The handle can outlive its window, so it is checked before the window is destroyed.
    if (m_hWnd != nullptr && ::Platform::Win::IsWindow(m_hWnd)) DestroyWindow();
}

void CHelper_Resources::Open(HWND parent) {
    // The window is created once and later calls reuse it, ignoring their parent. WM_INITDIALOG is
    // handled during Create, so the list has its columns before Refresh fills it.
    if (m_hWnd == nullptr && Create(parent) == nullptr) return;
    Refresh();
    ShowWindow(SW_SHOW);
}

LRESULT CHelper_Resources::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    m_Menu = LoadMenu(kResourcesMenuId);
    m_List.m_hWnd = GetDlgItem(kResourcesListId);
    // Dragging headers changes just the display order; the column indexes that CompareRows and
    // Refresh rely on stay the same.
    m_List.SetExtendedListViewStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_HEADERDRAGDROP);
    m_List.InsertColumn(0, u"Type", LVCFMT_LEFT, 100);
    m_List.InsertColumn(1, u"Name", LVCFMT_LEFT, 200);
    m_List.InsertColumn(2, u"Number", LVCFMT_LEFT, 80);
    m_List.InsertColumn(3, u"Info", LVCFMT_LEFT, 80);
    return TRUE;
}

void CHelper_Resources::Refresh() {
    // Replacing the vector invalidates the pointers held by the old rows, which are deleted below
    // before new ones are added. Rows return in collection order, whatever sort was active.
    m_Entries = CollectResources(m_Map);
    SetWindowText(Tw::Utf8ToUtf16(FormatText("Resources (MapSize x: %i, y: %i)", m_Map.GridWidth(), m_Map.GridHeight())));
    m_List.DeleteAllItems();
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        const SResourceEntry& entry = m_Entries[i];
        const int row = m_List.InsertItem(static_cast<int>(i), Tw::Utf8ToUtf16(ResourceKindName(entry.Kind)));
        m_List.SetItemText(row, 1, Tw::Utf8ToUtf16(ResourceEntryName(m_Map, entry)));
        m_List.SetItemText(row, 2, Tw::Utf8ToUtf16(std::to_string(entry.Count)));
        m_List.SetItemText(row, 3, Tw::Utf8ToUtf16(ResourceEntryInfo(m_Map, entry)));
        // Sorting moves rows away from their index in m_Entries, so the row keeps the entry's
        // address. The vector does not grow after this loop starts, which keeps the addresses
        // valid.
        m_List.SetItemData(row, reinterpret_cast<LPARAM>(&entry));
    }
    SResourceStatistics statistics = m_Map.Statistics(m_Entries);
    // Set after Statistics returns, replacing whatever it put there. Entries are unique by kind
    // and id, so this is the number of distinct levels.
    statistics.WaterLevels = static_cast<int32_t>(
        std::count_if(m_Entries.begin(), m_Entries.end(), [](const SResourceEntry& e) { return e.Kind == ResourceWaterLevel; }));
    const std::vector<std::string> texts = FormatResourceStatistics(statistics);
    for (size_t i = 0; i < texts.size(); ++i) SetDlgItemText(kResourceFieldIds[i], Tw::Utf8ToUtf16(texts[i]));
}

LRESULT CHelper_Resources::OnHide(WORD, WORD, HWND, BOOL&) {
    // OK and Cancel both end here. The window and its field texts survive for the next Open.
    ShowWindow(SW_HIDE);
    return 0;
}

LRESULT CHelper_Resources::OnRefresh(WORD, WORD, HWND, BOOL&) {
    Refresh();
    return 0;
}

LRESULT CHelper_Resources::OnReplace(WORD, WORD, HWND, BOOL&) {
    if (ReplaceItems(FieldText(GetDlgItem(kResourcesReplaceFieldId)), FieldText(GetDlgItem(kResourcesWithFieldId)))) {
        Refresh();
    }
    return 0;
}

void CHelper_Resources::Error(const char16_t* text) { MessageBox(m_hWnd, text, u"Error", MB_OK); }

// Matches the exact name, case included, among the entries of the last collection, and the first
// one met wins across all kinds. A replacement must therefore already be in use on the map to be
// found.
const SResourceEntry* CHelper_Resources::FindItemByName(const std::string& name) {
    for (const SResourceEntry& entry : m_Entries) {
        if (ResourceEntryName(m_Map, entry) == name) return &entry;
    }
    return nullptr;
}

bool CHelper_Resources::ReplaceItems(const std::string& first, const std::string& second) {
    const SResourceEntry* from = FindItemByName(first);
    const SResourceEntry* to = FindItemByName(second);
    if (from == nullptr || to == nullptr) {
        Error(u"Cant find items");
        return false;
    }
    if (from->Kind != to->Kind) {
        Error(u"items dont have the same type");
        return false;
    }
    if (from->Kind < ResourceTerrain || from->Kind > ResourceEntity) {
        Error(u"Unsupported replace type");
        return false;
    }
    // Opened after all checks, so a refused request leaves no undo group behind.
    m_Map.BeginUndoGroup();
    if (from->Kind == ResourceEntity) {
        m_Map.ReplaceEntityType(from->Id, to->Id);
        return true;
    }
    const int32_t width = m_Map.GridWidth();
    const int32_t height = m_Map.GridHeight();
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (from->Kind == ResourceTerrain && m_Map.TerrainTypeAt(x, y) == from->Id) {
                m_Map.SetTerrainTypeAt(x, y, to->Id);
            } else if (from->Kind == ResourceWater && m_Map.WaterTypeAt(x, y) == from->Id) {
                m_Map.SetWaterTypeAt(x, y, to->Id);
            } else if (from->Kind == ResourceWaterLevel && m_Map.WaterHeightAt(x, y) == from->Id) {
                m_Map.SetWaterHeightAt(x, y, to->Id);
            }
        }
    }
    return true;
}

bool CHelper_Resources::DeleteItems(const std::string& name) {
    const SResourceEntry* entry = FindItemByName(name);
    if (entry == nullptr) {
        Error(u"Cant find items");
        return false;
    }
    if (entry->Kind != ResourceEntity) {
        Error(u"Unsupported delete type");
        return false;
    }
    m_Map.BeginUndoGroup();
    m_Map.DeleteEntitiesOfType(entry->Id);
    return true;
}

// Moves the camera to the first matching point, searching row by row from y 0. Entities are
// ignored, and the camera stays put when nothing matches.
void CHelper_Resources::GotoItem(const SResourceEntry& entry) {
    if (entry.Kind < ResourceTerrain || entry.Kind > ResourceWaterLevel) return;
    const int32_t width = m_Map.GridWidth();
    const int32_t height = m_Map.GridHeight();
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const bool found =
                (entry.Kind == ResourceTerrain && m_Map.TerrainTypeAt(x, y) == entry.Id) ||
                (entry.Kind == ResourceWater && m_Map.WaterTypeAt(x, y) == entry.Id) ||
                (entry.Kind == ResourceWaterLevel && m_Map.WaterHeightAt(x, y) == entry.Id &&
                 m_Map.TerrainHeightAt(x, y) < entry.Id);
            if (found) {
                // Grid points are scaled by 100 to world units: point (12, 30) becomes (1200,
                // 3000).
                m_Map.FocusCamera(x * 100, y * 100);
                return;
            }
        }
    }
}

const SResourceEntry* CHelper_Resources::SelectedEntry() const {
    const int row = m_List.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) return nullptr;
    return reinterpret_cast<const SResourceEntry*>(m_List.GetItemData(row));
}

LRESULT CHelper_Resources::OnColumnClick(int, NMHDR* header, BOOL&) {
    const auto* click = reinterpret_cast<const NMLISTVIEW*>(header);
    // The direction flips on each click, whichever column is hit. It starts at 2, so the first
    // click sorts descending.
    m_SortDirection = m_SortDirection == 1 ? 2 : 1;
    // The context can live on the stack because the sort finishes before SortItems returns.
    SSortContext context{this, &m_Map, click->iSubItem, m_SortDirection};
    m_List.SortItems(CompareRows, reinterpret_cast<LPARAM>(&context));
    return 0;
}

LRESULT CHelper_Resources::OnDoubleClick(int, NMHDR*, BOOL&) {
    if (const SResourceEntry* entry = SelectedEntry()) GotoItem(*entry);
    return 0;
}

LRESULT CHelper_Resources::OnRightClick(int, NMHDR*, BOOL&) {
    if (m_List.GetNextItem(-1, LVNI_SELECTED) < 0 || m_Menu == nullptr) return 0;
    POINT cursor{};
    GetCursorPos(&cursor);
    // TPM_RETURNCMD makes the call wait and return the chosen command instead of posting it; 0
    // means nothing was chosen and matches no branch below.
    const int command = static_cast<int>(
        TrackPopupMenu(GetSubMenu(m_Menu, 0), TPM_LEFTALIGN | TPM_RETURNCMD, cursor.x, cursor.y, 0, m_hWnd));
    const SResourceEntry* entry = SelectedEntry();
    // A copy of the name, so it stays usable once Refresh has replaced the entries.
    const std::u16string name = entry != nullptr ? Tw::Utf8ToUtf16(ResourceEntryName(m_Map, *entry)) : u" ";
    if (command == kResourcesReplace1Command) {
        SetDlgItemText(kResourcesReplaceFieldId, name);
    } else if (command == kResourcesReplace2Command) {
        SetDlgItemText(kResourcesWithFieldId, name);
    } else if (command == kResourcesDeleteCommand && entry != nullptr) {
        if (DeleteItems(Platform::Utf16ToUtf8(name))) Refresh();
    }
    return 0;
}

}  // namespace Editor
