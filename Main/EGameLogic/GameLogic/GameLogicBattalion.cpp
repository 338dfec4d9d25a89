// Battalions: a military leader with its soldiers.

#include <algorithm>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/AIInterface.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/GameLogic/CommandHelpers.h"
#include "EGameLogic/GameLogic/CommandNeighbours.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"

namespace EGL {

namespace {

// Both functions below convert this to a numeric type ID when they run, and they share it, so new
// and regrouped battalions get the same kind of leader.
CStaticEntityTypeID g_MilitaryLeaderType("U_MilitaryLeader");

constexpr uint32_t kEventSoldierLeaves = 0x14003;
constexpr uint32_t kEventSoldierJoins = 0x14002;
constexpr uint32_t kEventAddSoldier = 0x14004;
constexpr int32_t kLeaderPlaceRadius = 40;
constexpr uint32_t kQuerySoldierLimit = 0x18007;
constexpr int32_t kAddSoldierFlags = 3;

}  // namespace

// Makes the leader and a first soldier, asks that soldier for the limit, then adds the rest one at
// a time through the leader's add event. A nonzero result does not promise the full soldierCount,
// because creation can stop early. The result is 0 if props or the player's status are missing, or
// if either type has a BlockSize above 1.
uint32_t CGameLogic::CreateBattalion(uint32_t soldierType, const C2DVector& position, float orientation,
                                     int32_t player, int32_t soldierCount, bool testPlacement) {
    const CEntitiesProps* props = m_Init.EntitiesProps;
    const uint32_t leaderType = g_MilitaryLeaderType;
    const CEntityProps* leaderProps = props != nullptr ? props->GetProps(leaderType) : nullptr;
    const CEntityProps* soldierProps = props != nullptr ? props->GetProps(soldierType) : nullptr;
    if (leaderProps == nullptr || soldierProps == nullptr || leaderProps->BlockSize > 1 ||
        soldierProps->BlockSize > 1 || GetPlayerStatusOf(*this, player) == nullptr) {
        return 0;
    }
    // Only the leader's square is tested, and before anything is created, so a refusal leaves
    // nothing to undo.
    if (testPlacement) {
        ICommandNeighbours* neighbours = GetCommandNeighbours();
        if (neighbours == nullptr || neighbours->IsBlocked(position, leaderProps->BlockSize)) return 0;
    }
    CEntityCreator creator;
    creator.EntityType = leaderType;
    creator.Position = position;
    creator.Orientation = orientation;
    creator.PlayerID = player;
    const uint32_t leaderId = CreateEntity(creator, true);
    // The same creator is reused with just the type changed, so soldiers start with the leader's
    // position, orientation and player.
    creator.EntityType = soldierType;
    const uint32_t firstId = CreateEntity(creator, true);
    CEntity* first = LookupLiveEntity(firstId);
    // If only the first soldier is missing, the live leader is still returned, without soldiers.
    if (LookupLiveEntity(leaderId) == nullptr || first == nullptr) return LookupLiveEntity(leaderId) ? leaderId : 0;
    CEventAddSoldier addFirst(kEventAddSoldier, static_cast<int32_t>(firstId), kAddSoldierFlags);
    LookupLiveEntity(leaderId)->HandleEvent(addFirst);
    // The event carries the answer back in Result, so it must be handled before the further count
    // is worked out.
    CEventAttachmentTypeGetInteger limit(kQuerySoldierLimit, ATTACHMENT_LEADER_SOLDIER);
    first->HandleEvent(limit);
    const int32_t further = FurtherSoldierCount(soldierCount, limit.Result);
    // A further count of zero or less skips the loop. The leader is looked up again each round
    // because creating entities and handling events may change which ones are live.
    for (int32_t i = 0; i < further; ++i) {
        const uint32_t soldierId = CreateEntity(creator, true);
        CEntity* leader = LookupLiveEntity(leaderId);
        if (LookupLiveEntity(soldierId) == nullptr || leader == nullptr) break;
        CEventAddSoldier add(kEventAddSoldier, static_cast<int32_t>(soldierId), kAddSoldierFlags);
        leader->HandleEvent(add);
    }
    return leaderId;
}

// The soldiers in use leave the entity for a new leader at the centre of
// their bounding box (or the nearest free square to it).
uint32_t CGameLogic::FormBattalion(CEntity& entity, const std::vector<uint32_t>& soldiers) {
    ICommandNeighbours* neighbours = GetCommandNeighbours();
    CEntityManager* entities = GetEntityManager();
    const uint32_t entityId = entity.GetID();
    if (neighbours == nullptr || entities == nullptr || LookupLiveEntity(entityId) == nullptr) return 0;
    std::vector<uint32_t> live;
    C2DVector lower;
    C2DVector upper;
    for (uint32_t id : soldiers) {
        const CEntity* soldier = LookupLiveEntity(id);
        if (soldier == nullptr) continue;
        const C2DVector at = soldier->Position;
        // The first live soldier sets both corners, so the vectors' starting values never enter
        // the box; push_back must therefore stay last. Soldiers at (2,3) and (6,1) give lower
        // (2,1) and upper (6,3), hence a centre of (4,2).
        lower = live.empty() ? at : C2DVector(std::min(lower.X, at.X), std::min(lower.Y, at.Y));
        upper = live.empty() ? at : C2DVector(std::max(upper.X, at.X), std::max(upper.Y, at.Y));
        live.push_back(id);
    }
    const uint32_t leaderType = g_MilitaryLeaderType;
    const CEntityProps* leaderProps =
        m_Init.EntitiesProps != nullptr ? m_Init.EntitiesProps->GetProps(leaderType) : nullptr;
    if (leaderProps == nullptr) return 0;
    C2DVector place = (lower + upper) * 0.5f;
    // The search runs only if the centre is blocked. It takes place as its start and also as its
    // output, so the creator below uses the square found.
    if (neighbours->IsBlocked(place, leaderProps->BlockSize) &&
        !neighbours->FindFreePlace(leaderType, place, kLeaderPlaceRadius, place)) {
        return 0;
    }
    CEntityCreator creator;
    creator.EntityType = leaderType;
    creator.Position = place;
    creator.Orientation = entity.Orientation;
    creator.PlayerID = entity.PlayerID;
    const uint32_t leaderId = CreateEntity(creator, true);
    if (LookupLiveEntity(leaderId) == nullptr) return 0;
    for (uint32_t id : live) {
        // Everything is looked up by ID again, since events for an earlier soldier may have
        // removed entities. A vanished old entity only skips the leave event; the soldier still
        // goes to the new leader.
        CEntity* soldier = LookupLiveEntity(id);
        CEntity* from = LookupLiveEntity(entityId);
        CEntity* leader = LookupLiveEntity(leaderId);
        if (soldier == nullptr || leader == nullptr) continue;
        if (from != nullptr) {
            CEvent1Entity leaves(kEventSoldierLeaves, static_cast<int32_t>(id));
            from->HandleEvent(leaves);
        }
        // The soldier's own event carries the ID of the entity it came from, while the leader's
        // event carries the soldier's ID.
        CEvent1Entity joins(kEventSoldierJoins, static_cast<int32_t>(entityId));
        soldier->HandleEvent(joins);
        CEventAddSoldier add(kEventAddSoldier, static_cast<int32_t>(id), kAddSoldierFlags);
        leader->HandleEvent(add);
        leader = LookupLiveEntity(leaderId);
        // Comparing with the earlier pointer makes sure the soldier is still the same live object
        // before its position is touched.
        if (leader == nullptr || LookupLiveEntity(id) != soldier) continue;
        // Soldiers keep their place unless it is blocked; those on a blocked one are moved onto
        // the leader.
        if (neighbours->IsBlocked(soldier->Position, soldier->GetBlockSize())) soldier->SetPosition(leader->Position);
    }
    // The AI is told last, once the soldiers have been handed over, and is skipped if there is
    // none.
    if (IAIInterface* ai = GetEntityServices().AI) ai->OnUnitReplaced(entityId, leaderId);
    return leaderId;
}

}  // namespace EGL
