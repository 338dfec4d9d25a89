#pragma once
// EGL::ICommandNeighbours: the work of the player commands that belongs to
// subsystems the game logic does not hold itself: the buildings with their
// alarms, upgrades, inhabitants and stocks, the merchants, the road manager
// and the wall gates.  The commands check the player, the entity and the
// values first and hand on only what passed; while no neighbour is
// installed, a command that needs one is dropped after its checks (costs are
// never taken for work nobody would do).
//
// One neighbour object serves the process; it is not owned.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CEntity;
class CGoodAmounts;
class CWallGatePlan;
class CWallPlan;
class IGoodStock;

// What the road manager made of a road command.
enum class ERoadBuildResult {
    Refused,   // the course is not possible: nothing changed
    Failed,    // the course was fine but no road could be made
    Created,   // a new road or trail between the fitted ends
    Upgraded,  // an existing trail became a road
};

struct SRoadBuild {
    ERoadBuildResult Result = ERoadBuildResult::Refused;
    C2DVector FittedEnd;  // where the new road ends (Created)
    // The trace line for a failure ("Failed to create new road for player
    // %d\n", "Bigger trail failed ...", "Smaller trail failed ..."); null
    // when there is none.
    const char* FailureTrace = nullptr;
};

// The building properties of a type that placing reads.
struct SBuildingTypeInfo {
    bool PlacementAcquiresTerritoryOwnership = false;
    int32_t MaxWorkers = 0;
    uint32_t Worker = 0;  // entity type of its worker, 0: none
    bool RequiresFertileSoilToBuild = false;
};

struct SConstructionSite {
    uint32_t SiteID = 0;      // 0: no site was made
    uint32_t BuildingID = 0;  // the building the site reports
};

class ICommandNeighbours {
public:
    virtual ~ICommandNeighbours() = default;

    // --- placing ------------------------------------------------------------
    // False for a type without building properties.
    virtual bool GetBuildingTypeInfo(uint32_t type, SBuildingTypeInfo& info) = 0;
    // 0 when the building may stand there ("OK").
    virtual int32_t GetBuildingPlacementState(uint32_t type, int32_t player, const C2DVector& position,
                                              float orientation, uint32_t flags) = 0;
    virtual bool IsFertileSoil(uint32_t type, int32_t player, const C2DVector& position, float orientation) = 0;
    // A construction site for the type (ready at once when asked).
    virtual SConstructionSite PlaceConstructionSite(uint32_t type, int32_t player, const C2DVector& position,
                                                    float orientation, bool ready) = 0;
    // The square at the position is blocked for a unit of the block size.
    virtual bool IsBlocked(const C2DVector& position, int32_t blockSize) = 0;
    // The nearest free place for the type within the radius (squares) of
    // the position; false when there is none.
    virtual bool FindFreePlace(uint32_t type, const C2DVector& near, int32_t radius, C2DVector& place) = 0;
    // The building is built (its construction complete).
    virtual bool IsConstructionComplete(CEntity& building) = 0;

    // --- buildings --------------------------------------------------------
    virtual bool IsBuilding(CEntity& entity) = 0;
    // Alarm kinds: 1 fire, 2 repair.
    virtual bool IsAlarmActive(CEntity& building, int32_t kind) = 0;
    virtual void StartAlarm(CEntity& building, int32_t kind) = 0;
    virtual void StopAlarm(CEntity& building, int32_t kind) = 0;
    virtual void SetBuildingStopped(CEntity& building, bool stopped) = 0;
    virtual bool CanKnockDown(CEntity& building) = 0;
    virtual void KnockDown(CEntity& building) = 0;
    virtual void CancelKnockDownIfWaiting(CEntity& building) = 0;
    // False when the building cannot start the upgrade kind (0 to 2); else
    // the costs of the upgrade.
    virtual bool GetUpgradeCosts(CEntity& building, int32_t kind, CGoodAmounts& costs) = 0;
    virtual void StartUpgrade(CEntity& building, int32_t kind) = 0;
    virtual void CancelUpgrade(CEntity& building) = 0;
    // Needs 1 to 8 of the inhabitants.
    virtual void SetNeedAttentionThreshold(CEntity& building, int32_t need, float threshold) = 0;
    virtual void SetNeedActive(CEntity& building, int32_t need, bool active) = 0;
    virtual bool IsGathererBuilding(CEntity& building) = 0;
    // Huntable 1 or 2.
    virtual void SetOptionalHuntableActive(CEntity& building, int32_t huntable, bool active) = 0;
    virtual bool IsMarketplace(CEntity& building) = 0;
    virtual void StartTheatrePlay(CEntity& entity) = 0;
    virtual void SetActiveTradeSlot(CEntity& entity, int32_t slot) = 0;
    // Where a unit made at the building appears and the direction it looks
    // to; false when the building has no door.
    virtual bool GetDoor(CEntity& building, C2DVector& door, C2DVector& leave) = 0;

    // --- the player's special buildings ------------------------------------
    virtual void StartSermon(int32_t player) = 0;
    virtual void StartTaxCollection(int32_t player) = 0;
    virtual void StartFestival(int32_t player, int32_t festival) = 0;

    // --- stocks -------------------------------------------------------------
    // The building's out-stock; null when it has none.  The players' stocks
    // are the out-stocks of their storehouse and headquarters.
    virtual IGoodStock* GetOutStock(CEntity& building) = 0;
    // Books goods taken out of the building's out-stock to pay for something
    // as the building's earned value.
    virtual void BookEarnedValue(CEntity& building, uint32_t goodType, uint32_t amount) = 0;
    // Takes up to the amount out of the in-stock or the out-stock.
    virtual void RemoveFromStock(CEntity& entity, bool inStock, uint32_t goodType, uint32_t amount) = 0;
    virtual void StartGoodsDelivery(int32_t player, int32_t partner, uint32_t goodType, uint32_t amount,
                                    int32_t factor) = 0;
    virtual void SendGold(int32_t player, int32_t receiver, uint32_t amount) = 0;

    // --- merchants ------------------------------------------------------------
    virtual void PerformMerchantOffer(CEntity& merchant, int32_t player, int32_t offer) = 0;
    virtual void ApplyMerchantItem(CEntity& merchant, int32_t player, int32_t item, int32_t value) = 0;

    // --- roads and walls ------------------------------------------------------
    virtual SRoadBuild BuildRoad(int32_t player, bool trail, const C2DVector& start, const C2DVector& end) = 0;
    // Removes a road of the player or of no player when it is removable.
    virtual void RemoveRoad(int32_t player, int32_t roadId) = 0;
    virtual bool IsWallSegmentFreeToMount(CEntity& segment) = 0;
    virtual bool IsWallGate(CEntity& entity) = 0;
    virtual int32_t GetGateState(CEntity& gate) = 0;
    virtual void SetGateState(CEntity& gate, int32_t state) = 0;
    // The plan's two ends stand at turrets (the turrets are noted in it).
    virtual bool AreWallEndsAtTurrets(CWallPlan& plan) = 0;
    virtual void RecalculateWallSegments(CWallPlan& plan) = 0;
    // Turrets and segments at once; false when nothing was built.
    virtual bool BuildWallFromPlan(CWallPlan& plan) = 0;
    // One construction site per edge, the plan paid (unless it ignores its
    // cost); false when nothing was placed.
    virtual bool PlaceWallConstructionSites(CWallPlan& plan) = 0;
    // The gate's construction site when the plan is valid and the gate type
    // names a site type; its ID, 0 when none was placed.
    virtual uint32_t PlaceWallGateConstructionSite(CWallGatePlan& plan) = 0;

    // --- units ----------------------------------------------------------------
    // The headquarters' soldiers and their limit.
    virtual int32_t GetSoldierCount(CEntity& headquarters) = 0;
    virtual int32_t GetSoldierLimit(CEntity& headquarters) = 0;
    // The gold a thief carries (its thief behavior's amount).
    virtual int32_t GetThiefGold(CEntity& thief) = 0;
    virtual void AddToTreasury(CEntity& headquarters, int32_t gold) = 0;
    // A geologist bought at the player's storehouse and sent to refill the
    // object: its ID, 0 when none went.
    virtual uint32_t BuyGeologist(int32_t player, uint32_t object) = 0;
    // The worker behavior stops its work: the geologist objects are let go
    // and the work fields cleared.
    virtual void StopWork(CEntity& worker) = 0;
    // The siege-cart behavior of the cart type lists the source type.
    virtual bool IsSiegeCartSource(uint32_t cartType, uint32_t sourceType) = 0;
    // The entity recorded by the entity's siege-tower behavior; 0: none.
    virtual uint32_t GetSiegeTowerEntity(CEntity& entity) = 0;

};

// The neighbour the commands use (null: none); answers the previous one.
ICommandNeighbours* SetCommandNeighbours(ICommandNeighbours* neighbours);
ICommandNeighbours* GetCommandNeighbours();

}  // namespace EGL
