// Converting a unit to another entity type in its place.

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/CommandHelpers.h"
#include "EGameLogic/GameLogic/CommandNeighbours.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"

namespace EGL {

namespace {

// Turns a unit into another type by building a new entity in its place and deleting the old one,
// so the unit's id changes. Both conversions first ask the entity, through query events, whether
// it may change, and then share ReplaceByType, which carries over name, place, goods and share of
// health. They differ in the value the new unit receives and in the order its leader gets. A
// result of 0 means no new unit came of it; otherwise callers must go on with the returned id.
enum EConvertEventId : uint32_t {
    CONVERT_QUERY_LOCKED = 0x20100,
    CONVERT_QUERY_TYPE = 0x2008B,
    CONVERT_QUERY_POSITION_AND_TYPE = 0x2008C,
    CONVERT_GET_GOODS = 0x20039,
    CONVERT_SET_GOODS = 0x2003A,
    CONVERT_FEEDBACK_REPLACED = 0x2300C,
    CONVERT_EVENT_CONVERTED = 0x200FF,
    CONVERT_ORDER_LEADER = 0x3000E,
    CONVERT_ORDER_LEADER_SIEGE = 0x3000D,
    CONVERT_QUERY_SIEGE_READY = 0x200C2,
    CONVERT_EVENT_TOWER_LEFT = 0x20102,
};

}  // namespace

// Whether a unit is idle is its behaviors' answer to the type queries; the
// logic asks nothing more of it here.
bool CGameLogic::CanConvertEntity(uint32_t entityId, int32_t player, uint32_t newType, bool useTypeQuery,
                                  bool /*force*/) {
    CEntity* entity = GetOwnedEntity(entityId, player);
    if (entity == nullptr) return false;
    CEventGetValueBool locked(CONVERT_QUERY_LOCKED);
    entity->HandleEvent(locked);
    if (locked.Result) return false;
    // The first query asks about the type alone. The second also passes the place where the unit
    // stands, so the answer can depend on it, and this is the one ConvertEntityType uses.
    if (useTypeQuery) {
        CEventEntityTypeGetBool query(CONVERT_QUERY_TYPE, newType);
        entity->HandleEvent(query);
        return query.Result;
    }
    CEventPositionAndEntityTypeGetBool query(CONVERT_QUERY_POSITION_AND_TYPE, entity->Position, newType);
    entity->HandleEvent(query);
    return query.Result;
}

// The new unit keeps the share of health the old one had; an old type
// without maximum health leaves the new one at its maximum.
uint32_t CGameLogic::ConvertEntityType(uint32_t entityId, int32_t player, uint32_t newType, bool force) {
    if (newType == 0 || !CanConvertEntity(entityId, player, newType, false, force)) return 0;
    return ReplaceByType(entityId, player, newType, 1, CONVERT_ORDER_LEADER);
}

// Skipping the query leaves out only the readiness question. The lock and the match between the
// new type and the present one are tested in either case.
bool CGameLogic::CanConvertToSiegeType(uint32_t entityId, int32_t player, uint32_t newType, bool skipQuery) {
    CEntity* entity = GetOwnedEntity(entityId, player);
    ICommandNeighbours* neighbours = GetCommandNeighbours();
    if (entity == nullptr || newType == 0 || neighbours == nullptr) return false;
    CEventGetValueBool locked(CONVERT_QUERY_LOCKED);
    entity->HandleEvent(locked);
    if (locked.Result) return false;
    if (!skipQuery) {
        CEventGetValueBool ready(CONVERT_QUERY_SIEGE_READY);
        entity->HandleEvent(ready);
        if (!ready.Result) return false;
    }
    return neighbours->IsSiegeCartSource(newType, entity->EntityType);
}

uint32_t CGameLogic::ConvertToSiegeType(uint32_t entityId, int32_t player, uint32_t newType, bool skipQuery) {
    if (!CanConvertToSiegeType(entityId, player, newType, skipQuery)) return 0;
    CEntity* entity = GetOwnedEntity(entityId, player);
    ICommandNeighbours* neighbours = GetCommandNeighbours();
    if (entity == nullptr || neighbours == nullptr) return 0;
    // The tower is found through the old unit, so it has to be told before ReplaceByType deletes
    // that unit.
    if (CEntity* tower = LookupLiveEntity(neighbours->GetSiegeTowerEntity(*entity))) {
        Tw::CEvent left(CONVERT_EVENT_TOWER_LEFT);
        tower->HandleEvent(left);
    }
    return ReplaceByType(entityId, player, newType, -1, CONVERT_ORDER_LEADER_SIEGE);
}

// Asks no permission beyond ownership: callers must have passed the matching check first. The old
// unit stays until the new one exists and has its goods and health.
uint32_t CGameLogic::ReplaceByType(uint32_t entityId, int32_t player, uint32_t newType, int32_t convertedValue,
                                   uint32_t leaderOrder) {
    CEntity* old = GetOwnedEntity(entityId, player);
    if (old == nullptr) return 0;
    CEventGoodAmount goods(CONVERT_GET_GOODS);
    old->HandleEvent(goods);
    CEntityCreator creator;
    creator.EntityType = newType;
    creator.Position = old->Position;
    creator.Orientation = old->Orientation;
    creator.PlayerID = player;
    creator.Name = old->Name;
    // Health and leader are read before anything is created or deleted, because the old unit is
    // gone by the time the leader gets its order.
    const int32_t oldHealth = old->Health;
    const int32_t oldMaximum = old->GetMaxHealth();
    const uint32_t leaderId =
        CEntityAttachments::GetAttachedEntityOfType(old->ObserverEntities, ATTACHMENT_LEADER_SOLDIER);
    const uint32_t newId = CreateEntity(creator, true);
    CEntityManager* entities = GetEntityManager();
    CEntity* made = entities != nullptr ? entities->LookupEntityByID(newId) : nullptr;
    // When creation fails the old unit is not deleted and no feedback goes out.
    if (made == nullptr) return 0;
    CFeedbackEventRemapSelectionID remap(player, static_cast<int32_t>(entityId), static_cast<int32_t>(newId));
    PostToCommandQueue(remap);
    CEventGoodAmount handOver(CONVERT_SET_GOODS, goods.GoodAmount);
    made->HandleEvent(handOver);
    const int64_t maximum = made->GetMaxHealth();
    // The product is formed in 64 bits and the division rounds down: 50 of 200 health with a new
    // maximum of 300 gives 300 * 50 / 200 = 75.
    made->SetHealth(oldMaximum > 0 ? static_cast<int32_t>(maximum * oldHealth / oldMaximum)
                                   : static_cast<int32_t>(maximum));
    CNetEvent2Entities replaced(CONVERT_FEEDBACK_REPLACED, 0, static_cast<int32_t>(entityId),
                                static_cast<int32_t>(newId));
    PostToCommandQueue(replaced);
    // Looked up again by id, since the handlers run in between may already have removed the old
    // unit.
    if (CEntity* stillOld = entities->LookupEntityByID(entityId)) stillOld->Delete(false);
    CEventValueInt converted(CONVERT_EVENT_CONVERTED, convertedValue);
    made->HandleEvent(converted);
    // The leader's order names the new unit, so it comes last, once that unit is fully set up.
    if (CEntity* leader = entities->LookupEntityByID(leaderId)) {
        CQueuedEventEntityID order(leaderOrder, 0, static_cast<int32_t>(newId));
        leader->HandleEvent(order);
    }
    return newId;
}

}  // namespace EGL
