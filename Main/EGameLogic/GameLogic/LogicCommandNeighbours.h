#pragma once
// EGL::CLogicCommandNeighbours: the command neighbour the game logic
// installs for itself.  It hands the work to the real classes: the
// buildings (their kind, construction, stopped state, alarms, knock-down,
// upgrades, inhabitants' needs and door), the player's cathedral, castle and
// marketplace, the stock behaviors, the landscape's blocking grid and its
// building placement check, and the roads and the walls.  Work of
// subsystems the logic does not hold yet (merchants, gatherer huntables,
// theatre, trade posts, goods deliveries and gold sending, thief and
// geologist behaviors) is refused: queries answer no or nothing, so the
// commands that need it are dropped after their checks, as without any
// neighbour.

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/GameLogic/CommandNeighbours.h"
#include "EGameLogic/Roads/RoadCommand.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallPlan.h"

namespace EGL {

class CGameLogic;

class CLogicCommandNeighbours final : public ICommandNeighbours {
public:
    explicit CLogicCommandNeighbours(CGameLogic& logic) : m_Logic(logic) {}

    bool GetBuildingTypeInfo(uint32_t type, SBuildingTypeInfo& info) override;
    // The landscape's placement check over the logic's map (every place is
    // refused without a landscape); the fertility test of the same ground.
    int32_t GetBuildingPlacementState(uint32_t type, int32_t player, const C2DVector& position, float orientation,
                                      uint32_t flags) override;
    bool IsFertileSoil(uint32_t type, int32_t player, const C2DVector& position, float orientation) override;
    // The construction site the type names, with its building; none when
    // the type names no site (the building is then placed finished).
    SConstructionSite PlaceConstructionSite(uint32_t type, int32_t player, const C2DVector& position, float orientation,
                                            bool ignorePlacement) override;
    // Outside the map, or without a landscape, everything is blocked.
    bool IsBlocked(const C2DVector& position, int32_t blockSize) override;
    bool FindFreePlace(uint32_t type, const C2DVector& near, int32_t radius, C2DVector& place) override;
    bool IsConstructionComplete(CEntity& building) override;

    bool IsBuilding(CEntity& entity) override;
    bool IsAlarmActive(CEntity& building, int32_t kind) override;
    void StartAlarm(CEntity& building, int32_t kind) override;
    void StopAlarm(CEntity& building, int32_t kind) override;
    void SetBuildingStopped(CEntity& building, bool stopped) override;
    // The building's knock-down test with feedback, then its request.
    bool CanKnockDown(CEntity& building) override;
    void KnockDown(CEntity& building) override;
    void CancelKnockDownIfWaiting(CEntity& building) override;
    // Upgradable buildings only: their can-upgrade test (not forced) and the
    // costs of their next level.
    bool GetUpgradeCosts(CEntity& building, int32_t kind, CGoodAmounts& costs) override;
    void StartUpgrade(CEntity& building, int32_t kind) override;
    void CancelUpgrade(CEntity& building) override;
    // The needs of the building's inhabitants; nothing without inhabitants.
    void SetNeedAttentionThreshold(CEntity& building, int32_t need, float threshold) override;
    void SetNeedActive(CEntity& building, int32_t need, bool active) override;
    bool IsGathererBuilding(CEntity& building) override;
    void SetOptionalHuntableActive(CEntity& building, int32_t huntable, bool active) override;
    bool IsMarketplace(CEntity& building) override;
    // The theatre starts a play when it can.
    void StartTheatrePlay(CEntity& theatre) override;
    void SetActiveTradeSlot(CEntity&, int32_t) override {}
    bool GetDoor(CEntity& building, C2DVector& door, C2DVector& leave) override;

    // The player's cathedral and headquarters, when they can.
    void StartSermon(int32_t player) override;
    void StartTaxCollection(int32_t player) override;
    // The player's marketplace starts the festival when it can.
    void StartFestival(int32_t player, int32_t festival) override;

    // The building's stock behaviors.
    IGoodStock* GetOutStock(CEntity& building) override;
    void BookEarnedValue(CEntity&, uint32_t, uint32_t) override {}
    void RemoveFromStock(CEntity& entity, bool inStock, uint32_t goodType, uint32_t amount) override;
    // The player's storehouse trades with the partner, and sends the gold.
    void StartGoodsDelivery(int32_t player, int32_t partner, uint32_t goodType, uint32_t amount,
                            int32_t factor) override;
    void SendGold(int32_t player, int32_t receiver, uint32_t amount) override;

    // The merchant building sells the offer of the ID to the player.
    void PerformMerchantOffer(CEntity& merchant, int32_t player, int32_t offer) override;
    // The first price of the offer of the ID (item) for the player becomes
    // the value.
    void ApplyMerchantItem(CEntity& merchant, int32_t player, int32_t item, int32_t value) override;

    SRoadBuild BuildRoad(int32_t player, bool trail, const C2DVector& start, const C2DVector& end) override {
        return BuildPlayerRoad(player, trail, start, end);
    }
    void RemoveRoad(int32_t player, int32_t roadId) override {
        RemovePlayerRoad(player, static_cast<uint32_t>(roadId));
    }
    bool IsWallSegmentFreeToMount(CEntity& segment) override {
        return CWallManager::IsWallSegmentFreeToMount(segment.GetID());
    }
    bool IsWallGate(CEntity& entity) override { return entity.GetClassIdentifier() == kWallGateClassId; }
    // The gate's state; 2 (open) for other entities.
    int32_t GetGateState(CEntity& gate) override;
    // 0 automatic, 2 open; other states are not set by commands.
    void SetGateState(CEntity& gate, int32_t state) override;
    bool AreWallEndsAtTurrets(CWallPlan& plan) override { return plan.AreEndsAtTurrets(); }
    void RecalculateWallSegments(CWallPlan& plan) override { plan.RecalculateSegments(); }
    bool BuildWallFromPlan(CWallPlan& plan) override;
    bool PlaceWallConstructionSites(CWallPlan& plan) override;
    uint32_t PlaceWallGateConstructionSite(CWallGatePlan& plan) override {
        return CWallManager::PlaceWallGateConstructionSite(plan);
    }

    // The castle's soldiers; 0 for other entities.
    int32_t GetSoldierCount(CEntity& headquarters) override;
    int32_t GetSoldierLimit(CEntity& headquarters) override;
    // The gold its thief behavior carries; 0 for other entities.
    int32_t GetThiefGold(CEntity& thief) override;
    // Into the castle's treasury (up to its capacity); a negative amount adds nothing.
    void AddToTreasury(CEntity& headquarters, int32_t gold) override;
    uint32_t BuyGeologist(int32_t player, uint32_t object) override;
    void StopWork(CEntity&) override {}
    // The siege-cart props of the cart type list the source type.
    bool IsSiegeCartSource(uint32_t cartType, uint32_t sourceType) override;
    uint32_t GetSiegeTowerEntity(CEntity& entity) override;

    static constexpr int32_t kPlacementNotChecked = 1;

private:
    CGameLogic& m_Logic;
};

}  // namespace EGL
