/*
 * Keeps two structures in step: the identifier lists per type and an index of where each
 * identifier stands in its list. Additions and removals pass through the index, which changes the
 * list along with its own record, while the queries read the lists alone. Reading builds a fresh
 * pair and puts it in place at the end.
 */
#include "EGameLogic/Entities/EntityVectorMap.h"

#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

TW_REGISTER_CLASS(EGL::CEntityVectorMap, CEntityVectorMap::kClassId);

void CEntityVectorMap::AddEntity(uint32_t entityType, uint32_t entityId) {
    // The subscript creates an empty list for a type seen for the first time, so adding is what
    // makes a type held.
    m_Index.Insert(entityType, m_Types[entityType], entityId);
}

void CEntityVectorMap::RemoveEntity(uint32_t entityType, uint32_t entityId) {
    const auto found = m_Types.find(entityType);
    if (found == m_Types.end()) return;
    std::vector<uint32_t>& list = found->second;
    // Erasing from the list directly would leave the index with outdated positions.
    if (!m_Index.Erase(entityType, list, entityId)) return;
    // With 17 entries and capacity 40 the list shrinks, since 17 is below 20; with 16 it never
    // does. Shrinking can move the storage, so iterators into the list do not survive a removal.
    if (list.size() > 16 && list.size() < list.capacity() / 2) list.shrink_to_fit();
}

const std::vector<uint32_t>* CEntityVectorMap::GetEntities(uint32_t entityType) const {
    const auto found = m_Types.find(entityType);
    // This points at the map's own list, so later additions and removals show through it, and
    // reading a saved map ends its validity.
    return found != m_Types.end() ? &found->second : nullptr;
}

uint32_t CEntityVectorMap::GetTypeEntityCount(uint32_t entityType) const {
    const std::vector<uint32_t>* list = GetEntities(entityType);
    return list != nullptr ? static_cast<uint32_t>(list->size()) : 0;
}

std::vector<uint32_t> CEntityVectorMap::GetTypes() const {
    std::vector<uint32_t> types;
    types.reserve(m_Types.size());
    for (const auto& entry : m_Types) types.push_back(entry.first);
    return types;
}

void CEntityVectorMap::GetTypesWithEntities(std::vector<uint32_t>& types) const {
    for (const auto& entry : m_Types) {
        if (!entry.second.empty()) types.push_back(entry.first);
    }
}

void CEntityVectorMap::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    Tw::CIDManager* typeNames = Tw::GetIDManagerByKey(kEntityTypesIDManagerKey);
    if (typeNames == nullptr) Tw::ThrowFormattedError("The entity types are not loaded!");
    const uint32_t count =
        serializer->BeginOfCollection("Items", static_cast<uint32_t>(m_Types.size()), Tw::SerializationFlagOptional);
    if (serializer->IsReading()) {
        // Entries are made as they are read: the counts are the file's.
        std::map<uint32_t, std::vector<uint32_t>> read;
        // Filled beside the local map, so an exception during reading leaves the members as they
        // were.
        CEntitySlotIndex readIndex;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t version = serializer->BeginOfBlock("Item", 1, 1, 0);
            (void)version;
            uint32_t type = 0;
            serializer->SerializeID(type, typeNames, "EntityType", Tw::SerializationFlagIDMustExist);
            // Two items of the same type merge into one list. A type whose identifiers are all
            // dropped still stays held, with an empty list.
            std::vector<uint32_t>& list = read[type];
            serializer->BeginOfBlock("EntityVector", 1, 1, 0);
            const uint32_t ids = serializer->BeginOfCollection("Items", 0, 0);
            for (uint32_t j = 0; j < ids; ++j) {
                uint32_t id = 0;
                serializer->SerializeUInt32(id, "Item", 0);
                // An identifier that names no live entity is dropped.
                if (IsValidEntityId(id)) readIndex.Insert(type, list, id);
            }
            serializer->EndOfCollection();
            serializer->EndOfBlock();
            serializer->EndOfBlock();
        }
        serializer->EndOfCollection();
        // Both members must be replaced together, because the index describes positions in exactly
        // these lists.
        m_Types = std::move(read);
        m_Index = std::move(readIndex);
        return;
    }
    for (auto& [type, list] : m_Types) {
        serializer->BeginOfBlock("Item", 1, 1, 0);
        // Map keys are const, while the serializer takes a reference it could write to, hence the
        // copy.
        uint32_t typeId = type;
        serializer->SerializeID(typeId, typeNames, "EntityType", 0);
        serializer->BeginOfBlock("EntityVector", 1, 1, 0);
        serializer->BeginOfCollection("Items", static_cast<uint32_t>(list.size()), 0);
        for (uint32_t& id : list) serializer->SerializeUInt32(id, "Item", 0);
        serializer->EndOfCollection();
        serializer->EndOfBlock();
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

}  // namespace EGL
