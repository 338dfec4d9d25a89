#pragma once
// The placer's tree of entity types: every type the map's climate allows
// and whose editor data lists it, filed under its tree position (folders
// separated by "\"), the types of no climate under "_generic".

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CEntityTypeEditorData;

struct SEntityTypeTreeNode {
    std::u16string Name;
    std::vector<SEntityTypeTreeNode> Children;
    // 0 for a folder.
    uint32_t Type = 0;

    // The node of the type, depth first; null when it is not in the tree.
    const SEntityTypeTreeNode* Find(uint32_t type) const;
    // The child of the name, null without one.
    const SEntityTypeTreeNode* Child(std::u16string_view name) const;
};

// The type table the tree is built from: the game logic's types and the
// editor data by default.
class IEntityTypeTreeSource {
public:
    virtual ~IEntityTypeTreeSource() = default;
    // Type numbers run from 1 to the count - 1.
    virtual uint32_t GetTypeCount() const = 0;
    virtual bool HasProps(uint32_t type) const = 0;
    virtual std::string GetTypeName(uint32_t type) const = 0;
    virtual const CEntityTypeEditorData& GetEditorData(uint32_t type) const = 0;
};
const IEntityTypeTreeSource& GetLogicEntityTypeTreeSource();

// The tree under the node "root" for a map of the climate zone (the
// generic zone shows every climate).  A type without properties is told
// to `missing` by its name and left out.
SEntityTypeTreeNode BuildEntityTypeTree(const IEntityTypeTreeSource& source, uint32_t mapClimate,
                                        uint32_t genericClimate,
                                        const std::function<void(const std::string& typeName)>& missing);
