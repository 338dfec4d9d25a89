#pragma once
// Small helpers shared by the building's source files.

#include <cmath>
#include <cstdint>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"

namespace EGL {
class CEntityCreator;
}

namespace EGL::BuildingSupport {

// The live entity of an identifier; null for 0 or an identifier that names
// no entity.
inline CEntity* LookupEntity(uint32_t id) {
    CEntityManager* manager = GetEntityManager();
    return manager != nullptr && id != 0 ? manager->LookupEntityByID(id) : nullptr;
}

// The square of a world coordinate (100 world units a square).
inline int32_t SquareOf(float worldUnits) { return static_cast<int32_t>(std::floor(worldUnits / 100.0f)); }

// The identifiers linked in an attachment list under a type, in link order.
inline std::vector<uint32_t> LinkedTo(CAttachmentList& list, int32_t type) {
    std::vector<uint32_t> ids;
    if (const SAttachmentEntry* entry = list.FindEntry(type)) {
        for (const SAttachmentPair& pair : entry->Pairs) ids.push_back(static_cast<uint32_t>(pair.ID));
    }
    return ids;
}

// Makes an entity through the game logic when one runs, else from the
// type's class with the creator; 0 when nothing was made.
uint32_t CreateEntity(const CEntityCreator& creator);

}  // namespace EGL::BuildingSupport
