/*
 * Sorts terrain types into a folder tree for the map editor. CollectTerrainTreeTypes gathers each
 * type's name, properties and territory; BuildTerrainTypeTree asks TerrainTreePath for a backslash
 * path per type and has InsertTerrainTreePath add it below the root. An empty path is the sign
 * that a type stays out of the tree.
 */
#include "MapEditor/Tools/TerrainType/TerrainTypeTree.h"

#include "GGlue/Terrain/TerrainPropsMgr.h"
#include "MapEditor/Tools/Editing/MapSurfaceData.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Strings/Utf.h"

std::u16string TerrainTreePath(const STerrainTreeType& type, uint32_t climate, uint32_t genericClimate) {
    const GGlue::CTerrainMapEditorProps* data = type.Data;
    if (type.Name.empty() || data == nullptr || !data->ShowInTree) return {};
    // A type of another climate is left out, unless it has climate 0 or the generic climate is
    // asked for, which lets every climate through.
    if (data->Clime != climate && data->Clime != 0 && climate != genericClimate) return {};
    std::u16string path;
    if (data->Clime == 0) path = u"_generic\\";
    path += data->Territory != 0 ? Tw::Utf8ToUtf16(type.TerritoryName) + u"\\" : std::u16string(u"_no_territory_\\");
    // Backslashes inside the tree position make further folder levels. A type "Stone" with climate
    // 0, no territory and position "Rocks" becomes "_generic\_no_territory_\Rocks\Stone".
    if (!data->TreePosition.IsEmpty()) path += Tw::Utf8ToUtf16(data->TreePosition.c_str()) + u"\\";
    return path + Tw::Utf8ToUtf16(type.Name);
}

// Walks the path folder by folder, making those that are missing, and adds what follows the last
// backslash as a leaf. Folders are shared, leaves are not: the same path twice gives two leaves,
// each with its own type.
void InsertTerrainTreePath(STerrainTreeNode& root, const std::u16string& path, uint32_t type) {
    STerrainTreeNode* node = &root;
    size_t start = 0;
    for (size_t end = path.find(u'\\'); end != std::u16string::npos; end = path.find(u'\\', start)) {
        const std::u16string folder = path.substr(start, end - start);
        STerrainTreeNode* found = nullptr;
        for (const auto& child : node->Children) {
            // A leaf of the same name does not count as a folder, so both can stand side by side.
            if (!child->Leaf && child->Name == folder) {
                found = child.get();
                break;
            }
        }
        if (found == nullptr) {
            node->Children.push_back(std::make_unique<STerrainTreeNode>());
            found = node->Children.back().get();
            found->Name = folder;
        }
        node = found;
        start = end + 1;
    }
    auto leaf = std::make_unique<STerrainTreeNode>();
    leaf->Name = path.substr(start);
    leaf->Leaf = true;
    leaf->Type = type;
    node->Children.push_back(std::move(leaf));
}

std::unique_ptr<STerrainTreeNode> BuildTerrainTypeTree(const std::vector<STerrainTreeType>& types, uint32_t climate,
                                                       uint32_t genericClimate) {
    auto root = std::make_unique<STerrainTreeNode>();
    root->Name = u"root";
    for (const STerrainTreeType& type : types) {
        const std::u16string path = TerrainTreePath(type, climate, genericClimate);
        if (!path.empty()) InsertTerrainTreePath(*root, path, type.Index);
    }
    return root;
}

std::vector<STerrainTreeType> CollectTerrainTreeTypes() {
    std::vector<STerrainTreeType> types;
    const GGlue::ITerrainPropsMgr* terrain = GetToolTerrainProps();
    const Tw::CIDManager* names = terrain != nullptr ? terrain->GetTerrainTypeIDManager() : nullptr;
    if (names == nullptr) return types;
    const Tw::CIDManager* territories = Tw::GetIDManagerByKey(GGlue::kTerritoryIDManagerKey);
    const auto& data = terrain->GetMapEditorProps();
    // Stops at the shorter of the two tables, so both lookups stay in range.
    for (uint32_t index = 0; index < names->GetNumberOfIDs() && index < data.size(); ++index) {
        STerrainTreeType type;
        type.Index = index;
        // A type without a valid ID keeps an empty name, which TerrainTreePath later rejects.
        if (names->IsValidID(index)) type.Name = names->GetName(index).c_str();
        // Points into the properties table and does not copy it, so the collected types must not
        // be used after that table goes or is refilled.
        type.Data = &data[index];
        if (territories != nullptr && territories->IsValidID(type.Data->Territory)) {
            type.TerritoryName = territories->GetName(type.Data->Territory).c_str();
        }
        types.push_back(std::move(type));
    }
    return types;
}
