// Placing buildings, buying units and replacing buildings by their upgrade.

#include <cmath>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/CommandHelpers.h"
#include "EGameLogic/GameLogic/CommandNeighbours.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Territory/TerritoryManager.h"

namespace EGL {

namespace {

// Handles the checks, the payment and the creation when a player places a building, buys a unit or
// asks for a building's replacement. The entry points follow one pattern: check first, create
// next, pay last, so a refused request costs nothing. CanAffordEntityType and PayForEntityType
// build the price in the same way, with the territory's price added for types that acquire
// territory. Facts about buildings and the terrain come from the command neighbours, and requests
// are refused without them.
enum EPlacementEventId : uint32_t {
    PLACEMENT_EVENT_NEW_SITE = 0x16017,
    PLACEMENT_EVENT_MADE_AT = 0x20050,
    PLACEMENT_QUERY_REPLACEABLE = 0x2007B,
    PLACEMENT_QUERY_REPLACING = 0x2007D,
    PLACEMENT_QUERY_REPLACE = 0x2007C,
};

// Territory ids from this value upwards add no price.
constexpr uint32_t kOutsideTerritories = 256;
// Side of one territory square in world units.
constexpr float kSquare = 100.0f;

const CEntityProps* PropsOf(const CGameLogic& logic, uint32_t type) {
    const CEntitiesProps* props = logic.GetInitRecord().EntitiesProps;
    return props != nullptr ? props->GetProps(type) : nullptr;
}

// Without the neighbours or the type's info the answer is false, and the type then costs only its
// plain price.
bool AcquiresTerritory(uint32_t type) {
    ICommandNeighbours* neighbours = GetCommandNeighbours();
    SBuildingTypeInfo info;
    return neighbours != nullptr && neighbours->GetBuildingTypeInfo(type, info) &&
           info.PlacementAcquiresTerritoryOwnership;
}

// The player has a building of a cathedral type (buildings as the
// neighbour knows them).
bool HasCathedral(int32_t player, ICommandNeighbours& neighbours) {
    const CEntityManager* entities = GetEntityManager();
    const IPlayersForEntities* players = GetEntityServices().Players;
    // The category is tested for existence before its type list is fetched below.
    if (entities == nullptr || players == nullptr ||
        !entities->HasEntityTypesOfCategory(CEntityManager::kCategoryCathedrals)) {
        return false;
    }
    for (uint32_t type : entities->GetEntityTypesOfCategory(CEntityManager::kCategoryCathedrals)) {
        const std::vector<uint32_t>* list = players->GetEntitiesOfType(player, type);
        if (list == nullptr) continue;
        for (uint32_t id : *list) {
            CEntity* entity = LookupLiveEntity(id);
            // The player's list may name entities that are no longer live, so each id is looked up
            // before it counts.
            if (entity != nullptr && neighbours.IsBuilding(*entity)) return true;
        }
    }
    return false;
}

}  // namespace

void CGameLogic::AddTerritoryPrice(CGoodAmounts& costs, const C2DVector& position) const {
    const CTerritoryManager* territories = GetTerritories();
    // On a map with a single territory no price is added.
    if (territories == nullptr || territories->GetNumberOfTerritories() == 1) return;
    if (!std::isfinite(position.X) || !std::isfinite(position.Y)) return;
    // Floor rather than a plain cast: X = -50 gives square -1, where a cast would give 0 and pick
    // a square inside the map. X = 250 gives square 2.
    const uint32_t territory = territories->GetTerritoryIDAt(static_cast<int32_t>(std::floor(position.X / kSquare)),
                                                             static_cast<int32_t>(std::floor(position.Y / kSquare)));
    if (territory >= kOutsideTerritories) return;
    const uint32_t price = territories->GetTerritoryPrice(territory);
    const uint32_t gold = GetPlayerServices().GetGoldGoodType();
    // The price is appended as a separate gold entry, even if the costs already contain gold. It
    // is left out when no gold good type is known.
    if (price != 0 && gold != 0) costs.Amounts.emplace_back(gold, price);
}

bool CGameLogic::CanAffordEntityType(uint32_t type, int32_t player, const C2DVector& position,
                                     uint32_t building) const {
    const CEntityProps* props = PropsOf(*this, type);
    if (props == nullptr) return false;
    if (!AcquiresTerritory(type)) return CanAffordCosts(*this, props->Cost, player, building);
    // Works on a copy, because the props are shared by all entities of the type and must not
    // collect territory prices.
    CGoodAmounts costs = props->Cost;
    AddTerritoryPrice(costs, position);
    return CanAffordCosts(*this, costs, player, building);
}

// Must be given the same type, position and building as the CanAffordEntityType call before it, or
// the amount paid differs from the amount checked.
void CGameLogic::PayForEntityType(uint32_t type, int32_t player, const C2DVector& position, uint32_t building) const {
    const CEntityProps* props = PropsOf(*this, type);
    if (props == nullptr) return;
    if (!AcquiresTerritory(type)) {
        PayCosts(*this, props->Cost, player, building);
        return;
    }
    CGoodAmounts costs = props->Cost;
    AddTerritoryPrice(costs, position);
    PayCosts(*this, costs, player, building);
}

uint32_t CGameLogic::PlaceBuilding(int32_t player, uint32_t otherEntity, uint32_t type, const C2DVector& position,
                                   float orientation, int32_t& result, uint32_t placementFlags, bool ignoreCosts,
                                   bool ignorePlacement, bool ignoreWorkerLimit) {
    // Stays at this value when a needed service, status or type record is missing; the refusals
    // below set their own code. The order of the checks decides which code the caller sees when
    // several would fail.
    result = PLACE_NO_RESULT;
    IPlayerManager* players = GetPlayerManager();
    if (players == nullptr || !players->PlayerExists(player)) {
        result = PLACE_NO_PLAYER;
        return 0;
    }
    if (!ignoreCosts && !CanAffordEntityType(type, player, position, otherEntity)) {
        result = PLACE_CANNOT_AFFORD;
        return 0;
    }
    ICommandNeighbours* neighbours = GetCommandNeighbours();
    if (neighbours == nullptr) return 0;
    if (!ignorePlacement &&
        neighbours->GetBuildingPlacementState(type, player, position, orientation, placementFlags) != 0) {
        result = PLACE_BAD_PLACE;
        return 0;
    }
    SBuildingTypeInfo info;
    CPlayerStatus* status = GetPlayerStatusOf(*this, player);
    const CEntityProps* props = PropsOf(*this, type);
    if (!neighbours->GetBuildingTypeInfo(type, info) || status == nullptr || props == nullptr) return 0;
    // Only types that employ workers count against the limit; a type with MaxWorkers 0 can be
    // placed when it is reached.
    if (!ignoreWorkerLimit && info.MaxWorkers >= 1 && status->IsWorkerLimitReached()) {
        result = PLACE_WORKER_LIMIT;
        return 0;
    }
    if (!ignorePlacement && info.RequiresFertileSoilToBuild &&
        !neighbours->IsFertileSoil(type, player, position, orientation)) {
        result = PLACE_NO_FERTILE_SOIL;
        return 0;
    }
    CEntityManager* entities = GetEntityManager();
    // None of the ignore flags lifts this rule: a player who has a cathedral gets no second one.
    if (props->HasCategory(CEntityManager::kCategoryCathedrals) && HasCathedral(player, *neighbours)) {
        result = PLACE_SECOND_CATHEDRAL;
        return 0;
    }
    const SConstructionSite site = neighbours->PlaceConstructionSite(type, player, position, orientation, ignorePlacement);
    uint32_t placed = site.BuildingID;
    // A site id of 0 means no construction site was made, so the building is created directly.
    // Otherwise the building id that came with the site is used.
    if (site.SiteID == 0) {
        CEntityCreator creator;
        creator.EntityType = type;
        creator.Position = position;
        creator.Orientation = orientation;
        creator.PlayerID = player;
        placed = CreateEntity(creator, true);
    }
    if (info.Worker != 0 && entities != nullptr) {
        // For types with a worker the player's storehouse is told about the site; without a
        // storehouse the event is simply not sent.
        if (CEntity* storehouse = entities->LookupEntityByID(entities->GetStoreHouseID(player))) {
            CEvent1Entity newSite(PLACEMENT_EVENT_NEW_SITE, static_cast<int32_t>(site.SiteID));
            storehouse->HandleEvent(newSite);
        }
    }
    if (!ignoreCosts) PayForEntityType(type, player, position, otherEntity);
    if (CEntity* entity = LookupLiveEntity(placed)) entity->OnSetUpCompleted();
    result = PLACE_OK;
    return placed;
}

uint32_t CGameLogic::CreateEntityAtBuilding(uint32_t type, uint32_t buildingId) {
    CEntity* building = LookupLiveEntity(buildingId);
    ICommandNeighbours* neighbours = GetCommandNeighbours();
    if (building == nullptr || neighbours == nullptr) return 0;
    const int32_t player = building->PlayerID;
    // The same default position goes into this check and into the payment below, so both arrive at
    // the same price.
    if (!CanAffordEntityType(type, player, C2DVector(), buildingId)) return 0;
    C2DVector door;
    C2DVector leave;
    if (!neighbours->GetDoor(*building, door, leave)) return 0;
    CEntityCreator creator;
    creator.EntityType = type;
    creator.Position = door;
    // The new entity faces from the door to the leaving point: door (0, 0) and leave (0, 100) give
    // atan2(100, 0), a quarter turn.
    creator.Orientation = std::atan2(leave.Y - door.Y, leave.X - door.X);
    creator.PlayerID = player;
    const uint32_t made = CreateEntity(creator, true);
    CEntity* entity = LookupLiveEntity(made);
    // Returns before the payment, so a failed creation costs the player nothing.
    if (entity == nullptr) return 0;
    PayForEntityType(type, player, C2DVector(), buildingId);
    CEvent1Entity madeAt(PLACEMENT_EVENT_MADE_AT, static_cast<int32_t>(buildingId));
    entity->HandleEvent(madeAt);
    return made;
}

uint32_t CGameLogic::BuyEntityAtPosition(uint32_t type, int32_t player, const C2DVector& position) {
    ICommandNeighbours* neighbours = GetCommandNeighbours();
    const CEntityProps* props = PropsOf(*this, type);
    if (neighbours == nullptr || props == nullptr || !CanAffordEntityType(type, player, position, 0)) return 0;
    // Uses the type's own block size, so a larger unit needs more free room around the position.
    if (neighbours->IsBlocked(position, props->BlockSize)) return 0;
    CEntityCreator creator;
    creator.EntityType = type;
    creator.Position = position;
    creator.PlayerID = player;
    const uint32_t made = CreateEntity(creator, true);
    if (LookupLiveEntity(made) == nullptr) return 0;
    PayForEntityType(type, player, position, 0);
    return made;
}

uint32_t CGameLogic::ReplaceBuilding(int32_t player, CEntity& building) {
    ICommandNeighbours* neighbours = GetCommandNeighbours();
    // Only the owner can ask, and only for a building; each refusal returns 0.
    if (neighbours == nullptr || !neighbours->IsBuilding(building) || building.PlayerID != player) return 0;
    CEventGetValueBool replaceable(PLACEMENT_QUERY_REPLACEABLE);
    building.HandleEvent(replaceable);
    if (!replaceable.Result) return 0;
    CEventGetValueBool replacing(PLACEMENT_QUERY_REPLACING);
    building.HandleEvent(replacing);
    // Refused while a replacement is already under way or the building is still under
    // construction.
    if (replacing.Result || !neighbours->IsConstructionComplete(building)) return 0;
    CEventGetValueInt replace(PLACEMENT_QUERY_REPLACE);
    building.HandleEvent(replace);
    // The building's answer to the last event is handed back unchanged as the result.
    return static_cast<uint32_t>(replace.Result);
}

}  // namespace EGL
