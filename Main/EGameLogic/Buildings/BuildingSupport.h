#pragma once
// Small helpers shared by the building's source files.

#include <cmath>
#include <cstdint>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"

namespace EGL::BuildingSupport {

// The live entity of an identifier; null for 0 or an identifier that names
// no entity.
inline CEntity* LookupEntity(uint32_t id) {
    CEntityManager* manager = GetEntityManager();
    return manager != nullptr && id != 0 ? manager->LookupEntityByID(id) : nullptr;
}

// The square of a world coordinate (100 world units a square).
inline int32_t SquareOf(float worldUnits) { return static_cast<int32_t>(std::floor(worldUnits / 100.0f)); }

}  // namespace EGL::BuildingSupport
