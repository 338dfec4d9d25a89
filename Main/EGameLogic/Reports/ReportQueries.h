#pragma once
// The value queries and lookups the entity reports make (not for other
// callers): a query that no behavior of the entity answers reads false or 0.

#include <cstdint>

namespace EGL {

class CEntity;

namespace ReportQueries {

// The entity when the identifier is valid; null otherwise.
CEntity* Lookup(uint32_t id);
bool QueryBool(CEntity* entity, uint32_t eventId);
int32_t QueryInt(CEntity* entity, uint32_t eventId);
float QueryFloat(CEntity* entity, uint32_t eventId);

}  // namespace ReportQueries
}  // namespace EGL
