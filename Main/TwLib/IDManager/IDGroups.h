#pragma once
// ID groups: named groups that map the names of one ID manager (the index
// manager) to names of another (the value manager), read from a file.

#include <cstdint>
#include <vector>

#include "TwLib/IDManager/IDManager.h"

namespace Tw {

class IFileSystem;
class IStream;

class IIDGroups {
public:
    virtual ~IIDGroups() = default;
    virtual void Destroy() = 0;
};

class IIDGroupsEx : public IIDGroups {};

class CIDGroupsEx final : public IIDGroupsEx {
public:
    CIDGroupsEx(CIDManager* indexManager, CIDManager* valueManager);
    void Destroy() override { delete this; }

    // Registers a group name; 0 for an empty or known name.
    uint32_t AddGroup(const CStr& name);
    // Stores the value for (group, index name) unless the slot is set; an
    // unknown index name is ignored.
    void AddItem(uint32_t group, const CStr& indexName, const CStr& valueName);
    // The value number of group g for index number i (0 = unset).
    uint32_t GetValue(uint32_t group, uint32_t index) const;

    CIDManager& GetGroupManager() { return m_GroupNames; }
    uint32_t GetStride() const { return m_Stride; }

    // The collection "root" of collections "group" (attribute "id") with
    // items "Index" (attributes "id" and "value").
    void Read(ISerializer* reader);

private:
    CIDManager m_GroupNames;
    CIDManager* m_IndexManager;
    CIDManager* m_ValueManager;
    uint32_t m_Stride;
    std::vector<uint32_t> m_Values;
};

// Reads the groups file (the caller owns the result).
CIDGroupsEx* LoadIDGroups(CIDManager* indexManager, CIDManager* valueManager, IFileSystem& fileSystem,
                          const CStr& path);
CIDGroupsEx* LoadIDGroupsFromStream(CIDManager* indexManager, CIDManager* valueManager, IStream& stream);

}  // namespace Tw
