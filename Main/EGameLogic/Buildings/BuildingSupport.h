#pragma once
// Small helpers shared by the building's source files.

#include <cmath>
#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"

namespace EGL {
class CBuilding;
class CEntityCreator;
class CSettler;
}  // namespace EGL

namespace EGL::BuildingSupport {

// The live entity of an identifier; null for 0 or an identifier that names
// no entity.
inline CEntity* LookupEntity(uint32_t id) {
    CEntityManager* manager = GetEntityManager();
    return manager != nullptr && id != 0 ? manager->LookupEntityByID(id) : nullptr;
}

// The gold good: the goods props' gold, else the good named "G_Gold"; 0
// when neither is known.
uint32_t GoldGoodType();
// The knight parameter of the kind (1 to 8) of the player's primary knight;
// 0.0 without one.
float KnightParameter(int32_t player, int32_t kind);
// The script callback with up to three integer arguments, at once or queued
// for the end of the turn; nothing without a logic.
void CallScript(const char* name, int32_t count, int32_t a, int32_t b, int32_t c, bool queued);
// Sends the entity a CEvent1Entity with the ID (nothing for null).
void SendEntityEvent(CEntity* entity, uint32_t eventId, uint32_t entityId);
// A settler of the type made for the player at the position and put inside
// the building (unless it already is inside one); an entity of the type
// that is no settler is deleted.  Null for type 0 or nothing made.
CSettler* CreateSettlerInside(uint32_t type, int32_t player, const C2DVector& position, float orientation,
                              CBuilding& building);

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
