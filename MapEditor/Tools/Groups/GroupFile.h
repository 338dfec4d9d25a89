#pragma once
// The groups tool's tree of groups and its file.  A group node has a kind
// (of the ID manager "TreeTypeManager": "Group", "Entity", "Terrain"), a
// name, a climate (0 for every node the editor makes) and children; entity
// and terrain nodes are leaves named after their type.
//
// A group file ("Group_<climate>.xml" in the editor's groups folder) holds
// the root block "root" with one node: its members Type (by name), Name and
// Climate (by name), then the collection "Childs" of one "Childs" block a
// child, each written the same way.

#include <cstdint>
#include <string>
#include <vector>

namespace Tw {
class CIDManager;
class CMemoryStream;
class IStream;
}  // namespace Tw

inline constexpr uint32_t kTreeTypeManagerKey = 0x4176F445u;
enum EGroupNodeKind : uint32_t {
    GroupNodeGroup = 1,
    GroupNodeEntity = 2,
    GroupNodeTerrain = 3,
};

struct SGroupNode {
    uint32_t Kind = GroupNodeGroup;
    std::u16string Name = u"default";
    uint32_t Climate = 0;
    std::vector<SGroupNode> Children;

    bool operator==(const SGroupNode& other) const = default;
};

// "TreeTypeManager", made with its three kinds on first use.
Tw::CIDManager& GetTreeTypeManager();

// A file deeper than this is refused.
inline constexpr uint32_t kMaxGroupDepth = 32;

// Throws Tw::CException when the writer fails.
void WriteGroupFile(Tw::IStream& stream, const SGroupNode& root);
// The root node of the file's content (XML or binary).  Throws
// Tw::CException for a file that is not a group file, names an unknown
// kind or climate, or nests deeper than kMaxGroupDepth.
SGroupNode ReadGroupFile(Tw::CMemoryStream& stream);

// The group file of a climate: the folder with a trailing backslash (a
// slash for a folder written with slashes), then
// "Group_", the climate's name and ".xml"; empty for "Generic", whose
// groups are not stored.
std::string GetGroupFilePath(const std::string& groupsFolder, const std::string& climateName);
