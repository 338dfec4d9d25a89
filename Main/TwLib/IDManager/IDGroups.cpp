/*
 * Turns a serialized collection of groups into one flat array of value numbers, a row per group
 * and a column per index number. The loaders create a reader and pass it to Read, which numbers
 * each group name with AddGroup and files its items with AddItem; GetValue then reads a cell by
 * numbers alone. The row width is fixed at construction from the index manager, so index names
 * registered after that have no column and their items are dropped.
 */
#include "TwLib/IDManager/IDGroups.h"

#include <memory>

#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Streams/OpenFlags.h"

namespace Tw {

// GetNumberOfIDs counts the reserved number 0, so two index names give a stride of 3, and column 0
// of a row stays empty.
CIDGroupsEx::CIDGroupsEx(CIDManager* indexManager, CIDManager* valueManager)
    : m_IndexManager(indexManager),
      m_ValueManager(valueManager),
      m_Stride(indexManager != nullptr ? indexManager->GetNumberOfIDs() : 1) {}

uint32_t CIDGroupsEx::AddGroup(const CStr& name) {
    // A repeated name also answers 0, so Read then files the items of the second group in row 0.
    if (name.IsEmpty() || m_GroupNames.GetIDByName(name) != 0) return 0;
    const uint32_t group = m_GroupNames.RegisterID(name);
    // Rows 0 to group must fit: stride 3 and group 2 need 9 cells.
    const size_t needed = size_t{m_Stride} * (size_t{group} + 1);
    if (m_Values.size() < needed) m_Values.resize(needed, 0);
    return group;
}

void CIDGroupsEx::AddItem(uint32_t group, const CStr& indexName, const CStr& valueName) {
    if (m_IndexManager == nullptr || m_ValueManager == nullptr) return;
    const uint32_t index = m_IndexManager->GetIDByName(indexName);
    if (index == 0 || index >= m_Stride) return;
    const size_t slot = size_t{group} * m_Stride + index;
    // Row 0 may be needed before any group has been added, when the array is still empty.
    if (m_Values.size() <= slot) m_Values.resize(size_t{m_Stride} * (size_t{group} + 1), 0);
    // The value name is registered only when its cell is free, so a skipped duplicate adds nothing
    // to the value manager. An empty value name yields 0 and leaves the cell open.
    if (m_Values[slot] == 0) m_Values[slot] = m_ValueManager->RegisterID(valueName);
}

uint32_t CIDGroupsEx::GetValue(uint32_t group, uint32_t index) const {
    if (index >= m_Stride) return 0;
    const size_t slot = size_t{group} * m_Stride + index;
    return slot < m_Values.size() ? m_Values[slot] : 0;
}

void CIDGroupsEx::Read(ISerializer* reader) {
    const uint32_t groupCount = reader->BeginOfCollection("root", 0, 0);
    for (uint32_t g = 0; g < groupCount; ++g) {
        const uint32_t itemCount = reader->BeginOfCollection("group", 0, 0);
        CStr groupName;
        reader->SerializeAttributeStr(groupName, "id", 0);
        const uint32_t group = AddGroup(groupName);
        for (uint32_t i = 0; i < itemCount; ++i) {
            CStr indexName;
            CStr valueName;
            reader->BeginOfBlock("Index", 1, 1, 0);
            reader->SerializeAttributeStr(indexName, "id", 0);
            reader->SerializeAttributeStr(valueName, "value", 0);
            reader->EndOfBlock();
            AddItem(group, indexName, valueName);
        }
        reader->EndOfCollection();
    }
    reader->EndOfCollection();
}

CIDGroupsEx* LoadIDGroupsFromStream(CIDManager* indexManager, CIDManager* valueManager, IStream& stream) {
    auto groups = std::make_unique<CIDGroupsEx>(indexManager, valueManager);
    std::unique_ptr<ISerializationReader> reader(CreateSerializationReaderFromStream(stream, false));
    groups->Read(reader.get());
    // Ownership is given up only after Read returns; an exception in Read frees the groups.
    return groups.release();
}

CIDGroupsEx* LoadIDGroups(CIDManager* indexManager, CIDManager* valueManager, IFileSystem& fileSystem,
                          const CStr& path) {
    std::unique_ptr<IStream> file = fileSystem.OpenFile(path, kOpenFlagsReadExisting);
    if (file == nullptr) return nullptr;
    auto memory = std::make_unique<CMemoryStream>();
    memory->LoadFromStream(*file, 4);
    memory->SetName(path.c_str());
    auto groups = std::make_unique<CIDGroupsEx>(indexManager, valueManager);
    std::unique_ptr<ISerializationReader> reader(CreateSerializationReader(memory.release(), true, false));
    groups->Read(reader.get());
    return groups.release();
}

}  // namespace Tw
