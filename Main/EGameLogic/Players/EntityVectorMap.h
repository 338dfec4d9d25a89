#pragma once
// EGL::CEntityVectorMap: one player's entities grouped by entity type, each
// type's identifiers in the order they were added.  The player manager
// keeps one per existing player; it is never saved with the players: the
// entities enter it again as they are loaded.

#include <cstdint>
#include <map>
#include <vector>

namespace EGL {

class CEntityVectorMap {
public:
    static constexpr uint32_t kClassId = 0x1A5477F7u;

    // Appends the entity under its type (an entity already listed there is
    // not listed twice).
    void AddEntity(uint32_t entityType, uint32_t entityId);
    // Removes it from its type's list; the last entity of the list takes its
    // place.  A type whose list becomes empty stays held.
    void RemoveEntity(uint32_t entityType, uint32_t entityId);

    bool HoldsType(uint32_t entityType) const { return m_Types.count(entityType) != 0; }
    // The entities of a type, null when the type is not held.
    const std::vector<uint32_t>* GetEntities(uint32_t entityType) const;
    uint32_t GetTypeEntityCount(uint32_t entityType) const;
    // Every held type, ascending.
    std::vector<uint32_t> GetTypes() const;

private:
    std::map<uint32_t, std::vector<uint32_t>> m_Types;
};

}  // namespace EGL
