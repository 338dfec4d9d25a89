/*
 * Groups entity identifiers by type in a map of vectors, with linear searches inside a type's
 * vector. Adding creates the type's entry when needed, while the lookups never do, so asking about
 * an unknown type leaves the map as it was.
 */
#include "EGameLogic/Players/EntityVectorMap.h"

#include <algorithm>

namespace EGL {

void CEntityVectorMap::AddEntity(uint32_t entityType, uint32_t entityId) {
    std::vector<uint32_t>& list = m_Types[entityType];
    if (std::find(list.begin(), list.end(), entityId) == list.end()) list.push_back(entityId);
}

void CEntityVectorMap::RemoveEntity(uint32_t entityType, uint32_t entityId) {
    const auto found = m_Types.find(entityType);
    if (found == m_Types.end()) return;
    std::vector<uint32_t>& list = found->second;
    const auto at = std::find(list.begin(), list.end(), entityId);
    if (at == list.end()) return;
    *at = list.back();
    // Removing 5 from 5, 8, 9 leaves 9, 8. When the entity is itself the last one, the assignment
    // changes nothing and this alone removes it.
    list.pop_back();
}

const std::vector<uint32_t>* CEntityVectorMap::GetEntities(uint32_t entityType) const {
    const auto found = m_Types.find(entityType);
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

}  // namespace EGL
