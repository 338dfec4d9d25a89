#pragma once
// EGL::CEntityVectorMap: one player's entities grouped by entity type, each
// type's identifiers in the order they were added (a removal moves the last
// one into the gap).  The player manager keeps one per existing player; it
// is not saved with the players: the entities enter it again as they are
// loaded.

#include <cstdint>
#include <map>
#include <vector>

#include "EGameLogic/Entities/EntitySlotIndex.h"
#include "TwLib/Core/Object.h"

namespace EGL {

class CEntityVectorMap : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x1A5477F7u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    uint32_t GetSerializationVersion() const override { return 1; }
    // The collection "Items" of "Item" blocks: the type ("EntityType", by
    // name) and the block "EntityVector" with the collection "Items" of the
    // entity identifiers.  Reading replaces the map and keeps only
    // identifiers of live entities.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // Appends the entity under its type (an entity already listed there is
    // not listed twice).
    void AddEntity(uint32_t entityType, uint32_t entityId);
    // Removes it from its type's list; the last entity of the list takes its
    // place.  A type whose list becomes empty stays held; a long list that
    // uses less than half its storage gives the rest back.
    void RemoveEntity(uint32_t entityType, uint32_t entityId);

    bool HoldsType(uint32_t entityType) const { return m_Types.count(entityType) != 0; }
    bool HasNoEntitiesOfType(uint32_t entityType) const { return GetTypeEntityCount(entityType) == 0; }
    // The entities of a type, null when the type is not held.
    const std::vector<uint32_t>* GetEntities(uint32_t entityType) const;
    uint32_t GetTypeEntityCount(uint32_t entityType) const;
    // Every held type, ascending (also those without entities).
    std::vector<uint32_t> GetTypes() const;
    // The types with at least one entity, ascending (appended).
    void GetTypesWithEntities(std::vector<uint32_t>& types) const;

private:
    std::map<uint32_t, std::vector<uint32_t>> m_Types;
    // Where each entity is listed, keyed by type.
    CEntitySlotIndex m_Index;
};

}  // namespace EGL
