/*
 * Turns the flat range of entity type ids into a tree of folders with the types as leaves.
 * BuildEntityTypeTree walks the ids of a source, drops those that don't qualify and composes a
 * backslash-separated path, which EntityTypeTreeInsert splits into nodes. A node with Type 0 is a
 * folder, so the walk starts at 1 and Find never matches 0. The source backed by the game logic
 * reports no types while the logic or its props are absent, which gives a bare root.
 */
#include "MapEditor/Tools/EntityPlacer/EntityTypeTree.h"

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "MapEditor/Tools/EntityTypeEditorData.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

class CLogicEntityTypeTreeSource final : public IEntityTypeTreeSource {
public:
    uint32_t GetTypeCount() const override {
        const Tw::CIDManager* ids = Types();
        return ids != nullptr ? ids->GetNumberOfIDs() : 0;
    }
    bool HasProps(uint32_t type) const override {
        const EGL::CEntitiesProps* props = Props();
        return props != nullptr && props->GetProps(type) != nullptr;
    }
    std::string GetTypeName(uint32_t type) const override {
        const Tw::CIDManager* ids = Types();
        return ids != nullptr ? std::string(ids->GetName(type).c_str()) : std::string();
    }
    const CEntityTypeEditorData& GetEditorData(uint32_t type) const override { return GetEntityTypeEditorData(type); }

private:
    // Looked up anew on each call, so the static source keeps no pointer that could outlive the
    // game logic.
    static const EGL::CEntitiesProps* Props() {
        EGL::CGameLogic* logic = EGL::GetGameLogic();
        return logic != nullptr ? logic->GetInitRecord().EntitiesProps : nullptr;
    }
    static const Tw::CIDManager* Types() {
        const EGL::CEntitiesProps* props = Props();
        return props != nullptr ? props->GetEntityTypeIDManager() : nullptr;
    }
};

void EntityTypeTreeInsert(SEntityTypeTreeNode& root, const std::u16string& path, uint32_t type) {
    SEntityTypeTreeNode* node = &root;
    size_t start = 0;
    while (true) {
        const size_t end = path.find(u'\\', start);
        const std::u16string part = path.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        const bool last = end == std::u16string::npos;
        SEntityTypeTreeNode* next = nullptr;
        // Only folders are shared: the last part always becomes a new leaf, so two types with the
        // same path end up as siblings.
        if (!last) {
            for (SEntityTypeTreeNode& child : node->Children) {
                // A leaf of the same name is passed over, so types never gain children here.
                if (child.Name == part && child.Type == 0) next = &child;
            }
        }
        if (next == nullptr) {
            node->Children.push_back(SEntityTypeTreeNode{part, {}, last ? type : 0});
            next = &node->Children.back();
        }
        if (last) return;
        node = next;
        start = end + 1;
    }
}

}  // namespace

const SEntityTypeTreeNode* SEntityTypeTreeNode::Find(uint32_t type) const {
    if (type != 0 && Type == type) return this;
    for (const SEntityTypeTreeNode& child : Children) {
        if (const SEntityTypeTreeNode* found = child.Find(type)) return found;
    }
    return nullptr;
}

// Searches direct children only; if a folder and a leaf share the name, the one inserted first is
// returned.
const SEntityTypeTreeNode* SEntityTypeTreeNode::Child(std::u16string_view name) const {
    for (const SEntityTypeTreeNode& child : Children) {
        if (child.Name == name) return &child;
    }
    return nullptr;
}

const IEntityTypeTreeSource& GetLogicEntityTypeTreeSource() {
    static const CLogicEntityTypeTreeSource source;
    return source;
}

SEntityTypeTreeNode BuildEntityTypeTree(const IEntityTypeTreeSource& source, uint32_t mapClimate,
                                        uint32_t genericClimate,
                                        const std::function<void(const std::string& typeName)>& missing) {
    SEntityTypeTreeNode root{u"root", {}, 0};
    const uint32_t count = source.GetTypeCount();
    for (uint32_t type = 1; type < count; ++type) {
        if (!source.HasProps(type)) {
            if (missing) missing(source.GetTypeName(type));
            continue;
        }
        const CEntityTypeEditorData& data = source.GetEditorData(type);
        if (data.Name.empty() || data.Type != type || !data.ShowInTree) continue;
        // With equal climates nothing is filtered; with generic 0 and map 3, types of 0 and 3 stay
        // and those of 2 are dropped.
        if (mapClimate != genericClimate && data.Clime != genericClimate && data.Clime != mapClimate) continue;
        std::u16string path = data.TreePosition;
        // Without this check an empty position would produce a folder with no name.
        if (!path.empty()) path += u'\\';
        path += data.Name;
        // Position "Trees" and name "Oak" with Clime 0 give "_generic\Trees\Oak".
        if (data.Clime == 0) path = u"_generic\\" + path;
        EntityTypeTreeInsert(root, path, type);
    }
    return root;
}
