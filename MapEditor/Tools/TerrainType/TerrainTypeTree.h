#pragma once
// The terrain type tool's tree: folders by territory kind and by the
// category path of each type's editor data, climate-independent types
// under "_generic", and a leaf per terrain type shown on maps of the
// climate.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace GGlue {
class CTerrainMapEditorProps;
}

struct STerrainTreeNode {
    std::u16string Name;
    // In insertion order; a leaf has none.
    std::vector<std::unique_ptr<STerrainTreeNode>> Children;
    bool Leaf = false;
    uint32_t Type = 0;  // the terrain type index of a leaf
};

// One terrain type as the tree sees it.
struct STerrainTreeType {
    uint32_t Index = 0;
    std::string Name;           // empty: the index names no type
    std::string TerritoryName;  // the territory kind's name (empty for none)
    const GGlue::CTerrainMapEditorProps* Data = nullptr;
};

// The tree path of a type on a map of the climate, components separated by
// "\", the type's name last; empty when the type is not listed there.
std::u16string TerrainTreePath(const STerrainTreeType& type, uint32_t climate, uint32_t genericClimate);
// Adds the path: folders found among each node's direct children by their
// exact name or appended, the leaf always appended.
void InsertTerrainTreePath(STerrainTreeNode& root, const std::u16string& path, uint32_t type);
// The tree ("root") of the types on a map of the climate.
std::unique_ptr<STerrainTreeNode> BuildTerrainTypeTree(const std::vector<STerrainTreeType>& types, uint32_t climate,
                                                       uint32_t genericClimate);
// The terrain types of the type data: names from the terrain types' ID
// manager, territory kinds' names and the editor data.
std::vector<STerrainTreeType> CollectTerrainTreeTypes();
