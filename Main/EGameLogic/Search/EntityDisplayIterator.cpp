/*
 * Walks entities for display and for ambient sound. The display iterator passes its work to a
 * region iterator, while the sound iterator copies a list of entity ids in Reset and looks each
 * one up again in Next and Current. Entities that have gone since the copy are thus skipped, and
 * new ones appear only after another Reset.
 */
#include "EGameLogic/Search/EntityDisplayIterator.h"

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/EntitySound.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/StaticIDs/StaticID.h"

namespace EGL {
namespace {

const CStaticEntityTypeID g_AmbientSoundEntityType("XS_Ambient");

}  // namespace

// m_Regions receives the address of m_Flags, not its value, so m_Flags has to be declared ahead of
// it to be set first.
CEntityDisplayIterator::CEntityDisplayIterator(int32_t column, int32_t row, uint32_t categoryMask, uint32_t flags)
    : m_Flags(flags), m_Regions(-1, column, row, categoryMask, &m_Flags) {}

IEntityDisplay* CEntityDisplayIterator::Current() {
    CEntity* entity = m_Regions.GetCurrent();
    return entity != nullptr ? static_cast<IEntityDisplay*>(entity) : nullptr;
}

CEntitySoundIterator::CEntitySoundIterator() { Reset(); }

void CEntitySoundIterator::Reset() {
    m_Entities.clear();
    m_Next = 0;
    m_CurrentID = 0;
    const IPlayersForEntities* players = GetEntityServices().Players;
    const uint32_t type = g_AmbientSoundEntityType.GetID();
    if (players == nullptr || type == 0) return;
    if (const std::vector<uint32_t>* ids = players->GetEntitiesOfType(1, type)) m_Entities = *ids;
}

bool CEntitySoundIterator::Next() {
    const CEntityManager* manager = GetEntityManager();
    while (manager != nullptr && m_Next < m_Entities.size()) {
        // The position advances before the lookup, so an id without an entity is passed over and
        // not tried forever.
        const uint32_t id = m_Entities[m_Next++];
        if (manager->LookupEntityByID(id) == nullptr) continue;
        m_CurrentID = id;
        return true;
    }
    m_CurrentID = 0;
    return false;
}

IEntitySound* CEntitySoundIterator::Current() {
    const CEntityManager* manager = GetEntityManager();
    CEntity* entity = manager != nullptr ? manager->LookupEntityByID(m_CurrentID) : nullptr;
    // Next checks only that the entity exists, so Current can still be null for one of another
    // class, and callers must test it.
    if (entity == nullptr || entity->GetClassIdentifier() != kAmbientSoundEntityClassId) return nullptr;
    return dynamic_cast<IEntitySound*>(entity);
}

}  // namespace EGL
