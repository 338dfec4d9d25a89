#include "EGameLogic/GameLogic/CommandHelpers.h"

#include <cmath>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/CommandNeighbours.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"

namespace EGL {

namespace {

ICommandNeighbours* g_CommandNeighbours = nullptr;

constexpr float kTwoPi = 6.28318530717958647692f;

float WrapAngle(float angle) {
    float wrapped = std::fmod(angle, kTwoPi);
    if (wrapped < 0.0f) wrapped += kTwoPi;
    return wrapped;
}

}  // namespace

ICommandNeighbours* SetCommandNeighbours(ICommandNeighbours* neighbours) {
    ICommandNeighbours* previous = g_CommandNeighbours;
    g_CommandNeighbours = neighbours;
    return previous;
}

ICommandNeighbours* GetCommandNeighbours() { return g_CommandNeighbours; }

CPlayerStatus* GetPlayerStatusOf(const CGameLogic& logic, int32_t player) {
    CPlayerManager* players = logic.GetPlayers();
    if (players == nullptr || !players->PlayerExists(player)) return nullptr;
    return players->GetPlayerStatus(player);
}

bool CanAffordCosts(const CGameLogic& logic, const CGoodAmounts& costs, int32_t player, uint32_t building) {
    CPlayerStatus* status = GetPlayerStatusOf(logic, player);
    CEntity* source = nullptr;
    if (building != 0) {
        source = logic.GetOwnedEntity(building, player);
        if (source == nullptr) return false;
    }
    ICommandNeighbours* neighbours = GetCommandNeighbours();
    for (const CGoodAmount& pair : costs.Amounts) {
        if (status != nullptr && status->HasGoodAmount(pair)) continue;
        if (source != nullptr && neighbours != nullptr &&
            neighbours->OutStockHolds(*source, pair.GoodType, pair.Amount)) {
            continue;
        }
        return false;
    }
    return true;
}

void PayCosts(const CGameLogic& logic, const CGoodAmounts& costs, int32_t player, uint32_t building) {
    CEntity* source = nullptr;
    if (building != 0) {
        CEntityManager* entities = GetEntityManager();
        source = entities != nullptr ? entities->LookupEntityByID(building) : nullptr;
        if (source == nullptr) return;
    }
    CPlayerStatus* status = GetPlayerStatusOf(logic, player);
    ICommandNeighbours* neighbours = GetCommandNeighbours();
    for (const CGoodAmount& pair : costs.Amounts) {
        if (status != nullptr && status->HasGoodAmount(pair)) {
            status->RemoveGoodAmount(pair);
        } else if (source != nullptr && neighbours != nullptr &&
                   neighbours->OutStockHolds(*source, pair.GoodType, pair.Amount)) {
            neighbours->TakeFromOutStock(*source, pair.GoodType, pair.Amount);
        }
    }
}

float ShortestRotation(float a, float b, float* magnitude) {
    const float from = WrapAngle(a);
    const float to = WrapAngle(b);
    float forward = to - from;
    if (forward < 0.0f) forward += kTwoPi;
    float backward = from - to;
    if (backward < 0.0f) backward += kTwoPi;
    const bool goForward = forward <= backward;
    if (magnitude != nullptr) *magnitude = goForward ? forward : backward;
    return goForward ? forward : -backward;
}

bool IsInsideBuilding(CEntity& unit) {
    return unit.ObservesEntityOfType(ATTACHMENT_SETTLER_ENTERED_BUILDING) ||
           unit.ObservesEntityOfType(ATTACHMENT_SETTLER_BUILDING_TO_LEAVE);
}

bool IsBusyUnit(CEntity& unit) {
    return unit.ObservesEntityOfType(ATTACHMENT_FIGHTER_BARRACKS) || IsInsideBuilding(unit);
}

}  // namespace EGL
