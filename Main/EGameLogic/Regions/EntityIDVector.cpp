/*
 * Stores entity pointers as identifiers and resolves them again on reading, so the entities must
 * be in the manager before a list is read.
 */
#include "EGameLogic/Regions/EntityIDVector.h"

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

void SerializeEntityVector(Tw::ISerializer* serializer, std::vector<CEntity*>& entities) {
    if (!serializer->IsReading()) {
        serializer->BeginOfCollection("Items", static_cast<uint32_t>(entities.size()), 0);
        for (CEntity* entity : entities) {
            // A null entry is written as 0, which keeps the number of items equal to the announced
            // count.
            uint32_t id = entity != nullptr ? entity->GetID() : 0;
            serializer->SerializeUInt32(id, "Item", 0);
        }
        serializer->EndOfCollection();
        return;
    }
    // Cleared before the count is checked, so a refused list leaves the vector empty.
    entities.clear();
    const uint32_t count = serializer->BeginOfCollection("Items", 0, 0);
    // An item takes at least one byte, so a count of 500 with 120 bytes left is refused before the
    // loop.
    if (count > kMaxStoredEntityIDs || count > serializer->GetInputBytesLeft()) {
        Tw::ThrowFormattedError("A list of %u entities is stored, at most %u are allowed", count, kMaxStoredEntityIDs);
    }
    const CEntityManager* manager = GetEntityManager();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        serializer->SerializeUInt32(id, "Item", 0);
        CEntity* entity = manager != nullptr ? manager->LookupEntityByID(id) : nullptr;
        // The result can be shorter than the stored count.
        if (entity != nullptr) entities.push_back(entity);
    }
    serializer->EndOfCollection();
}

}  // namespace EGL
