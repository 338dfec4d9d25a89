/*
 * Checks and takes payments, prices roads, compares angles and looks up players and entities. A
 * payment takes two steps that try the sources in the same order: CanAffordCosts tests without
 * changing a stock, PayCosts then removes the goods. Both reach a building's out-stock through the
 * installed ICommandNeighbours, whose pointer is the one variable kept here, so without a
 * neighbour only the player's stock counts.
 */
#include "EGameLogic/GameLogic/CommandHelpers.h"

#include <cmath>
#include <limits>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/GameLogic/CommandNeighbours.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerServices.h"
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

// Handing back the previous pointer lets a caller install a neighbour for a while and then restore
// the old one. Only the pointer is kept, so the object must live as long as it is installed.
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

// An empty cost list is affordable. Each pair must be met whole by one source: with 30 in the
// player's stock and 30 in the out-stock, a cost of 50 fails. A missing player status is no
// failure in itself; it leaves the building as the only source.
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
        const IGoodStock* stock = source != nullptr && neighbours != nullptr ? neighbours->GetOutStock(*source) : nullptr;
        if (stock == nullptr || !stock->HasAvailableAmount(pair.GoodType, pair.Amount)) return false;
    }
    return true;
}

void PayCosts(const CGameLogic& logic, const CGoodAmounts& costs, int32_t player, uint32_t building) {
    CEntity* source = nullptr;
    if (building != 0) {
        CEntityManager* entities = GetEntityManager();
        // The building is found by its ID alone; whether it belongs to the player is tested only
        // in CanAffordCosts.
        source = entities != nullptr ? entities->LookupEntityByID(building) : nullptr;
        if (source == nullptr) return;
    }
    CPlayerStatus* status = GetPlayerStatusOf(logic, player);
    ICommandNeighbours* neighbours = GetCommandNeighbours();
    IGoodStock* stock = source != nullptr && neighbours != nullptr ? neighbours->GetOutStock(*source) : nullptr;
    for (const CGoodAmount& pair : costs.Amounts) {
        // The stocks are asked again for each pair just before the removal, so what an earlier
        // pair took is already accounted for.
        if (status != nullptr && status->HasGoodAmount(pair)) {
            status->RemoveGoodAmount(pair);
        } else if (stock != nullptr && stock->HasAvailableAmount(pair.GoodType, pair.Amount)) {
            stock->RemoveAmount(pair.GoodType, pair.Amount);
            // A stock was found only if both source and neighbours are set, so neither needs
            // another null test here.
            neighbours->BookEarnedValue(*source, pair.GoodType, pair.Amount);
        }
    }
}

float ShortestRotation(float a, float b, float* magnitude) {
    const float from = WrapAngle(a);
    const float to = WrapAngle(b);
    // From 6.0 to 0.5 the difference is -5.5, so forward becomes about 0.78 and backward is 5.5:
    // the result is +0.78. With the angles exchanged it is -0.78.
    float forward = to - from;
    if (forward < 0.0f) forward += kTwoPi;
    float backward = from - to;
    if (backward < 0.0f) backward += kTwoPi;
    // On a tie, such as an exact half turn, the forward way wins and the result is positive.
    const bool goForward = forward <= backward;
    if (magnitude != nullptr) *magnitude = goForward ? forward : backward;
    return goForward ? forward : -backward;
}

bool ComputeRoadCost(const CGoodAmounts& costPerUnit, float metersPerUnit, const C2DVector& start,
                     const C2DVector& end, CGoodAmounts& cost) {
    // Subtracting and squaring in double keeps large coordinates from overflowing the float range.
    const double dx = static_cast<double>(end.X) - start.X;
    const double dy = static_cast<double>(end.Y) - start.Y;
    // A unit length that is no positive number counts as one meter.
    const double meters = metersPerUnit > 0.0f ? metersPerUnit : 1.0;
    // From (0,0) to (300,400) is 500 world units or 5 meters; at 2 meters per unit that makes 2.5
    // units, and an amount of 3 per unit costs 7.5, rounded up to 8.
    const double units = std::sqrt(dx * dx + dy * dy) / 100.0 / meters;
    if (!std::isfinite(units)) return false;
    for (const CGoodAmount& pair : costPerUnit.Amounts) {
        const double amount = std::ceil(static_cast<double>(pair.Amount) * units);
        // Tested before the cast, because converting a double that does not fit the integer type
        // is undefined.
        if (amount > static_cast<double>(std::numeric_limits<int32_t>::max())) return false;
        // Pairs are appended and cost is not cleared first, so pairs added before a later one
        // returns false stay in it.
        cost.Amounts.emplace_back(pair.GoodType, amount < 1.0 ? 1u : static_cast<uint32_t>(amount));
    }
    return true;
}

void PostToCommandQueue(Tw::CEvent& event) {
    // Without a queue the event is dropped silently.
    if (Tw::IPostEvent* queue = GetEntityServices().CommandQueue) queue->PostEvent(event);
}

CEntity* LookupLiveEntity(uint32_t id) {
    CEntityManager* entities = GetEntityManager();
    return entities != nullptr ? entities->LookupEntityByID(id) : nullptr;
}

int32_t FurtherSoldierCount(int32_t soldierCount, int32_t limit) {
    // With a limit of 10, a count of 4 gives 3 further soldiers, while 0 and 12 both fall back to
    // the limit and give 9.
    const int32_t total = soldierCount >= 1 && soldierCount <= limit ? soldierCount : limit;
    return total > 1 ? total - 1 : 0;
}

bool IsInsideBuilding(CEntity& unit) {
    return unit.ObservesEntityOfType(ATTACHMENT_SETTLER_ENTERED_BUILDING) ||
           unit.ObservesEntityOfType(ATTACHMENT_SETTLER_BUILDING_TO_LEAVE);
}

bool IsBusyUnit(CEntity& unit) {
    return unit.ObservesEntityOfType(ATTACHMENT_FIGHTER_BARRACKS) || IsInsideBuilding(unit);
}

}  // namespace EGL
