// Battalions: a military leader with its soldiers.

#include "EGameLogic/Entities/Entity.h"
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

CStaticEntityTypeID g_MilitaryLeaderType("U_MilitaryLeader");

constexpr uint32_t kEventAddSoldier = 0x14004;
constexpr uint32_t kQuerySoldierLimit = 0x18007;
constexpr int32_t kAddSoldierFlags = 3;

}  // namespace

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
    creator.EntityType = soldierType;
    const uint32_t firstId = CreateEntity(creator, true);
    CEntity* first = LookupLiveEntity(firstId);
    if (LookupLiveEntity(leaderId) == nullptr || first == nullptr) return LookupLiveEntity(leaderId) ? leaderId : 0;
    CEventAddSoldier addFirst(kEventAddSoldier, static_cast<int32_t>(firstId), kAddSoldierFlags);
    LookupLiveEntity(leaderId)->HandleEvent(addFirst);
    CEventAttachmentTypeGetInteger limit(kQuerySoldierLimit, ATTACHMENT_LEADER_SOLDIER);
    first->HandleEvent(limit);
    const int32_t further = FurtherSoldierCount(soldierCount, limit.Result);
    for (int32_t i = 0; i < further; ++i) {
        const uint32_t soldierId = CreateEntity(creator, true);
        CEntity* leader = LookupLiveEntity(leaderId);
        if (LookupLiveEntity(soldierId) == nullptr || leader == nullptr) break;
        if (CEntityManager* entities = GetEntityManager()) entities->SetNotExecuted(soldierId, true);
        CEventAddSoldier add(kEventAddSoldier, static_cast<int32_t>(soldierId), kAddSoldierFlags);
        leader->HandleEvent(add);
    }
    return leaderId;
}

}  // namespace EGL
