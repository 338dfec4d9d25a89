/*
 * Turns a tree of group nodes into nested serializer blocks and back. Writing and reading share
 * one routine for a node's own members, so their order cannot drift apart, while the recursion
 * over children is separate for the two directions. Kinds and climates travel as names and become
 * IDs through their ID managers. Reading throws at the first thing it refuses, so a caller gets a
 * whole tree or none.
 */
#include "MapEditor/Tools/Groups/GroupFile.h"

#include <memory>

#include "EGameLogic/Props/ClimateZoneModels.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializationFlags.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Strings/WStr.h"

namespace {

Tw::CIDManager* GroupClimates() { return Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey); }

// An ID by its name; a name the manager does not know is refused rather
// than registered, so that a file cannot add names to the managers.
void GroupSerializeID(Tw::ISerializer* serializer, uint32_t& id, Tw::CIDManager* manager, const char* name,
                      uint32_t flags) {
    // Writing leaves the lookup of the name to the serializer; only reading needs the stricter
    // path below.
    if (!serializer->IsReading()) {
        serializer->SerializeID(id, manager, name, 0);
        return;
    }
    Tw::CStr text;
    serializer->SerializeStr(text, name, flags);
    // Empty text becomes ID 0 without an error here. That is valid for a climate, while
    // GroupReadNode refuses it for a type.
    if (text.GetLength() == 0) {
        id = 0;
        return;
    }
    // A missing manager counts as an unknown name, so it fails only for text that is not empty.
    id = manager != nullptr ? manager->GetIDByName(text) : 0;
    if (id == 0) Tw::ThrowFormattedError("Group file: unknown %s \"%s\"", name, text.c_str());
}

void GroupSerializeMembers(Tw::ISerializer* serializer, SGroupNode& node) {
    GroupSerializeID(serializer, node.Kind, &GetTreeTypeManager(), "Type", 0);
    Tw::CWStr name;
    name.assign(node.Name);
    serializer->SerializeWStr(name, "Name", 0);
    node.Name = name;
    // A node without climate is of none.
    GroupSerializeID(serializer, node.Climate, GroupClimates(), "Climate", Tw::SerializationFlagOptional);
}

void GroupWriteNode(Tw::ISerializer* serializer, SGroupNode& node) {
    GroupSerializeMembers(serializer, node);
    serializer->BeginOfCollection("Childs", static_cast<uint32_t>(node.Children.size()), 0);
    for (SGroupNode& child : node.Children) {
        serializer->BeginOfBlock("Childs", 1, 1, 0);
        GroupWriteNode(serializer, child);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

void GroupReadNode(Tw::ISerializer* serializer, SGroupNode& node, uint32_t depth) {
    // The root is read at depth 0, so depth 32 is still accepted and depth 33 throws. The test
    // comes before anything of the node is read, which bounds the recursion on the stack.
    if (depth > kMaxGroupDepth) throw Tw::CException("Group file: the groups nest too deep", __FILE__, __LINE__);
    GroupSerializeMembers(serializer, node);
    if (node.Kind == 0) throw Tw::CException("Group file: a node without type", __FILE__, __LINE__);
    // A leaf may have no collection at all.
    const uint32_t count = serializer->BeginOfCollection("Childs", 0, Tw::SerializationFlagOptional);
    for (uint32_t i = 0; i < count; ++i) {
        SGroupNode child;
        serializer->BeginOfBlock("Childs", 1, 1, 0);
        GroupReadNode(serializer, child, depth + 1);
        serializer->EndOfBlock();
        // The child is appended only once its own subtree is complete; moving it avoids copying
        // that subtree at each level.
        node.Children.push_back(std::move(child));
    }
    serializer->EndOfCollection();
}

}  // namespace

Tw::CIDManager& GetTreeTypeManager() {
    Tw::CIDManager* manager = Tw::GetIDManagerByKey(kTreeTypeManagerKey);
    if (manager != nullptr) return *manager;
    // The names are registered before the manager is published under its key, so a lookup by key
    // finds the kinds in place. Later calls return at the test above and register nothing twice.
    manager = Tw::CreateIDManager();
    manager->RegisterID("Group", GroupNodeGroup);
    manager->RegisterID("Entity", GroupNodeEntity);
    manager->RegisterID("Terrain", GroupNodeTerrain);
    Tw::RegisterIDManager(manager, kTreeTypeManagerKey);
    return *manager;
}

void WriteGroupFile(Tw::IStream& stream, const SGroupNode& root) {
    std::unique_ptr<Tw::ISerializationWriter> writer(
        Tw::CreateSerializationWriter(Tw::SerializationModeXml, &stream, false));
    // The serializer takes members by non-const reference in both directions, so the caller's
    // const tree is copied first.
    SGroupNode copy = root;
    writer->BeginOfBlock("root", 1, 1, 0);
    GroupWriteNode(writer.get(), copy);
    writer->EndOfBlock();
    writer->Finish();
}

SGroupNode ReadGroupFile(Tw::CMemoryStream& stream) {
    // Reading starts at the beginning wherever the caller left the stream, for instance at its end
    // after filling it.
    stream.SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    SGroupNode root;
    reader->BeginOfBlock("root", 1, 1, 0);
    GroupReadNode(reader.get(), root, 0);
    reader->EndOfBlock();
    return root;
}

std::string GetGroupFilePath(const std::string& groupsFolder, const std::string& climateName) {
    if (climateName == "Generic") return std::string();
    std::string path = groupsFolder;
    // The folder's own separator: a disk folder's slash, else a backslash.
    if (path.empty() || (path.back() != '\\' && path.back() != '/')) {
        // "data/groups" gives "data/groups/Group_X.xml" for a climate X, and "groups" gives
        // "groups\Group_X.xml".
        path += path.find('/') != std::string::npos ? '/' : '\\';
    }
    return path + "Group_" + climateName + ".xml";
}
