/*
 * Wraps the value events in plain calls: a query is built, handled by the entity and its result
 * read back.
 */
#include "EGameLogic/Reports/ReportQueries.h"

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/ValueEvents.h"

namespace EGL::ReportQueries {

namespace {

// For a null entity the event is never sent, so the result it was constructed with comes back.
template <class TEvent>
auto Query(CEntity* entity, uint32_t eventId) {
    TEvent query(eventId);
    if (entity != nullptr) entity->HandleEvent(query);
    return query.Result;
}

}  // namespace

CEntity* Lookup(uint32_t id) {
    CEntityManager* manager = GetEntityManager();
    // The identifier is checked before the manager sees it.
    return manager != nullptr && IsValidEntityId(id) ? manager->LookupEntityByID(id) : nullptr;
}

bool QueryBool(CEntity* entity, uint32_t eventId) { return Query<CEventGetValueBool>(entity, eventId); }
int32_t QueryInt(CEntity* entity, uint32_t eventId) { return Query<CEventGetValueInt>(entity, eventId); }
float QueryFloat(CEntity* entity, uint32_t eventId) { return Query<CEventGetValueFloat>(entity, eventId); }

}  // namespace EGL::ReportQueries
