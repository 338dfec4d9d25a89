#pragma once
// The value queries and lookups the entity reports make (not for other
// callers): a query that no behavior of the entity answers reads false or 0.

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"

namespace EGL {

namespace ReportQueries {

// The first behavior of the entity that offers the report interface T;
// null when none does.
template <class T>
const T* FindBehaviorPart(const CEntity& entity) {
    for (uint32_t i = 0; i < entity.GetBehaviorCount(); ++i) {
        if (const auto* part = dynamic_cast<const T*>(entity.GetBehavior(i))) return part;
    }
    return nullptr;
}

// The entity when the identifier is valid; null otherwise.
CEntity* Lookup(uint32_t id);
bool QueryBool(CEntity* entity, uint32_t eventId);
int32_t QueryInt(CEntity* entity, uint32_t eventId);
float QueryFloat(CEntity* entity, uint32_t eventId);

}  // namespace ReportQueries
}  // namespace EGL
