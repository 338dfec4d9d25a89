#pragma once
// EGL::IGUIInterface: what the editor, the camera callbacks, the wall tool
// and the AI ask the logic between turns: entity and type queries, placement
// tests and searches, wall-end snapping and unit queries.  The logic's
// implementation, EGL::CGUIInterface, holds no state: every operation reads
// the global logic, its entities, players, landscape and type properties at
// the time of the call.  Every operation first sets single floating-point
// precision, since scripts and the user interface call at any time.
//
// An identifier that names no entity, a player outside 1 to 8 or without a
// status, a type without properties and a position outside the map give the
// operation's "none" answer (0, false, null or an empty text); nothing
// throws.  Three-valued answers are 0 = no, 1 = yes, 2 = not applicable.
//
// The order of the operations is the order of the interface.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Players/BuildingUpgradeManager.h"
#include "EGameLogic/Props/BlockingRect.h"

namespace EGL {

class CEntity;
class CEntityReport;
class CPlayerDiplomacyData;
class CPlayerQuestHandler;
class CPlayerStatus;
class CPlayerTributeHandler;
class CRoad;
class CWallPlan;

// What wall snapping needs of the wall planner: the plan checks and the
// end setters (the logic's is CWallPlanChecks); without one no plan end is
// valid and nothing snaps.
class IWallPlanChecks {
public:
    virtual ~IWallPlanChecks() = default;
    virtual bool IsStartValid(CWallPlan& plan) = 0;
    virtual bool IsValid(CWallPlan& plan) = 0;
    virtual bool CanAfford(CWallPlan& plan) = 0;
    virtual void SetStartPosition(CWallPlan& plan, const C2DVector& position) = 0;
    virtual void SetEndPosition(CWallPlan& plan, const C2DVector& position) = 0;
    // The snap value of a turret type in world units, added to the logic
    // properties' turret snap distance.
    virtual float GetTurretSnapValue(uint32_t turretType) = 0;
};

// What the logic answers of a player's exploration of a square: 0 never
// explored, otherwise explored before or in view; and whether it is in
// view.  False when the player has no exploration maps.
class IExplorationQueries {
public:
    virtual ~IExplorationQueries() = default;
    // False when the player has no exploration handler.
    virtual bool HasExplorationHandler(int32_t player) = 0;
    virtual int32_t GetFoWState(int32_t player, int32_t column, int32_t row) = 0;
    virtual bool IsPositionVisible(int32_t player, int32_t column, int32_t row) = 0;
};

// The part of an interactive object's behavior the interface reads.
class IInteractiveObjectState {
public:
    virtual ~IInteractiveObjectState() = default;
    virtual bool IsStateSet() const = 0;
};

// The search record of FindFreePositionForType.
struct SFreePositionSearch {
    uint32_t EntityType = 0;
    float X = 0.0f;
    float Y = 0.0f;
    float OutX = 0.0f;
    float OutY = 0.0f;
    float Orientation = 0.0f;
    float Radius = -1.0f;  // negative: BuildingPlacementSnapDistance
    uint8_t Found = 0;
    bool Footprint = false;
};

// A world coordinate as a square index: halves round up.
int32_t WorldToSquare(float value);

class IGUIInterface {
public:
    virtual ~IGUIInterface() = default;

    virtual void GetPlayerBuildingsByCategory(int32_t player, float x, float y, std::vector<uint32_t>& out,
                                              uint32_t categoryMask) = 0;
    virtual void GetResourceProviders(std::vector<CEntity*>& out) = 0;
    virtual bool GetEntityPlacement(uint32_t id, float& x, float& y, float& orientation) = 0;
    virtual int32_t GetEntityPlayerID(uint32_t id) = 0;
    virtual uint32_t GetEntityTypeByName(const char* name) = 0;
    virtual uint32_t GetEntityType(uint32_t id) = 0;
    virtual const CUpgradeManager::SJob* GetUpgradeJobForPlayer(uint32_t key, int32_t player) = 0;
    virtual float GetDistanceToEntity(uint32_t id, float x, float y) = 0;
    virtual std::string GetEntityTypeName(uint32_t type) = 0;
    virtual int32_t GetEntityHealth(uint32_t id) = 0;
    virtual bool IsValidEntity(uint32_t id) = 0;
    virtual bool IsEntityGone(uint32_t id) = 0;
    virtual bool IsEntityInCategory(uint32_t id, uint32_t category) = 0;
    virtual std::string GetGoodName(uint32_t goodType) = 0;
    virtual bool FindNearestRoadPosition(int32_t player, bool trail, float x, float y, float& outX, float& outY,
                                         float radius, int32_t& outValue) = 0;
    virtual bool CheckRoadPlacement(int32_t player, bool trail, float endX, float endY, float& outX, float& outY,
                                    float startX, float startY, float radius, int32_t& outCode) = 0;
    virtual bool CheckRoadPoint(int32_t player, float x, float y, int32_t unused, int32_t& outCode) = 0;
    virtual bool CanPlayerPayRoad(int32_t player, bool free, float startX, float startY, float endX, float endY) = 0;
    virtual uint32_t GetRoadAtPosition(float x, float y) = 0;
    virtual CRoad* GetRoad(uint32_t roadId) = 0;
    virtual bool SnapBuildingToRoad(uint32_t type, float x, float y, float orientation, float& outX, float& outY,
                                    float& outOrientation, float range) = 0;
    virtual bool DoesPlayerExist(int32_t player) = 0;
    virtual uint32_t GetCurrentTurn() = 0;
    virtual bool CanPlaceEntityType(uint32_t type, int32_t player, float x, float y, float orientation) = 0;
    virtual bool IsBuildBlockedForType(uint32_t type, float x, float y, float orientation) = 0;
    virtual bool NeedsBuildingBase(uint32_t type) = 0;
    virtual bool FindFreePositionForType(SFreePositionSearch& search) = 0;
    virtual bool FindFreePositionKeepingDistance(uint32_t type, float referenceX, float referenceY, float x, float y,
                                                 float& outX, float& outY, float orientation, float radius) = 0;
    virtual bool SnapWallPlanStartToTurret(CWallPlan& plan, bool ignoreCosts, bool& snapped) = 0;
    virtual bool SnapWallPlanEndToTurret(CWallPlan& plan, bool& snapped, float& snapDistance) = 0;
    virtual bool IsTypeInBuildingTypeList(uint32_t type, uint32_t id) = 0;
    virtual bool CanPlayerPlaceBuilding(int32_t player, uint32_t type, float x, float y, float orientation,
                                        uint32_t building) = 0;
    virtual int32_t GetBuildingPlacementState(int32_t player, uint32_t type, float x, float y, float orientation) = 0;
    virtual int32_t GetFertilityState(int32_t player, uint32_t type, float x, float y, float orientation) = 0;
    virtual const CUpgradeManager::SJob* GetUpgradeJob(int32_t player, uint32_t key) = 0;
    virtual float GetWorkRange(uint32_t type) = 0;
    virtual void GetBuildingTypePosition(uint32_t type, const C2DVector& position, float orientation, float& outX,
                                         float& outY) = 0;
    virtual bool IsWallType(uint32_t type) = 0;
    virtual bool HasWallSegmentPart(uint32_t id) = 0;
    virtual void GetWallSegmentTurretPositions(uint32_t id, C2DVector& first, C2DVector& second) = 0;
    virtual bool IsPositionInWorld(float x, float y) = 0;
    virtual bool IsPositionBlockedForSize(float x, float y, int32_t size) = 0;
    virtual int32_t GetEntityBlockSize(uint32_t id) = 0;
    virtual uint32_t GetResourceGoodType(uint32_t id) = 0;
    virtual bool NeedsBuildingAttention(uint32_t id) = 0;
    virtual bool IsSettlerWorking(uint32_t id) = 0;
    // A new report of the entity's kind, filled; null without an entity.
    virtual std::unique_ptr<CEntityReport> CreateEntityReport(uint32_t id) = 0;
    virtual int32_t GetResourceDoodadAmount(uint32_t id) = 0;
    virtual bool IsEntityOfPlayer(uint32_t id, int32_t player) = 0;
    virtual bool IsEntityInCategory13(uint32_t id) = 0;
    virtual bool IsSettler(uint32_t id) = 0;
    virtual bool CanSettlerBeCommanded(uint32_t id) = 0;
    virtual bool IsMilitarySoldier(uint32_t id) = 0;
    virtual uint32_t GetBuildingBaseEntity(uint32_t id) = 0;
    virtual uint32_t GetSoldier(uint32_t id) = 0;
    virtual uint32_t GetLeader(uint32_t id) = 0;
    virtual uint32_t GetGuardTarget(uint32_t id) = 0;
    virtual uint32_t GetWarMachine(uint32_t id) = 0;
    virtual bool IsMilitaryLeaderType(uint32_t id) = 0;
    virtual bool IsStockOrTransportBusy(uint32_t id) = 0;
    virtual bool IsHero(uint32_t id) = 0;
    virtual bool HasSettlerOnScreenInformation(uint32_t id) = 0;
    virtual bool IsHeadquarters(uint32_t id) = 0;
    virtual bool IsPlayerCathedral(uint32_t id) = 0;
    virtual bool IsCompleteBuilding(uint32_t id) = 0;
    virtual bool IsKnockDownPossible(uint32_t id, int32_t feedback) = 0;
    virtual bool IsKnockDownRequested(uint32_t id) = 0;
    virtual bool IsWaitingForKnockDown(uint32_t id) = 0;
    virtual bool CanBeKnockedDown(uint32_t id) = 0;
    virtual bool IsConstructionSite(uint32_t id) = 0;
    virtual bool IsKnockDownPossibleNow(uint32_t id) = 0;
    // A building whose upgrade may start now; never the headquarters.
    virtual bool CanUpgradeBuilding(uint32_t id) = 0;
    virtual bool IsAnimal(uint32_t id) = 0;
    // 0 without the entity, 2 without a building merchant behaviour, else 1.
    virtual int32_t HasBuildingMerchant(uint32_t id) = 0;
    virtual int32_t GetMerchantValue(uint32_t id) = 0;
    virtual int32_t GetInteractiveObjectState(uint32_t id) = 0;
    virtual uint32_t GetInteractiveObject(uint32_t id) = 0;
    virtual CEntity* GetMilitaryTarget(uint32_t attacker, uint32_t target, int32_t unused, int32_t& result,
                                       bool mode) = 0;
    virtual bool HasFightBehavior(uint32_t id) = 0;
    virtual int32_t IsTargetInAttackSector(uint32_t attacker, uint32_t target, int32_t unused) = 0;
    virtual bool CanAttackTarget(uint32_t attacker, uint32_t target, int32_t unused, bool mode) = 0;
    virtual uint32_t GetGuardTargetOfLeader(uint32_t id) = 0;
    virtual int32_t GetEntityMaxHealth(uint32_t id) = 0;
    virtual uint32_t GetConstructionSiteBuilding(uint32_t id) = 0;
    virtual uint32_t FindPlayerEntityAtPosition(float x, float y, uint32_t key, int32_t player) = 0;
    virtual CEntity* GetEntity(uint32_t id) = 0;
    virtual bool AlwaysFalse(uint32_t, uint32_t) = 0;
    virtual int32_t GetBuildingValue(uint32_t id) = 0;
    virtual void SnapToGrid(float x, float y, float& outX, float& outY) = 0;
    virtual void GetAttachedSoldiers(uint32_t id, std::vector<uint32_t>& out) = 0;
    virtual bool ToggleLogicDebugFlag() = 0;
    virtual bool GetLogicDebugFlag() = 0;
    virtual bool IsBuildingType(uint32_t type) = 0;
    virtual CPlayerTributeHandler* GetPlayerTributes(int32_t player) = 0;
    virtual CPlayerQuestHandler* GetPlayerQuests(int32_t player) = 0;
    virtual CPlayerDiplomacyData* GetPlayerDiplomacy(int32_t player) = 0;
    virtual CPlayerStatus* GetPlayerStatus(int32_t player) = 0;
    virtual uint32_t GetResourceGoodType2(uint32_t id) = 0;
    virtual bool IsWeatherState3() = 0;
    virtual uint32_t GetStateChecksum() = 0;
    virtual bool GetTechnologyUseForStatisticsFlag(uint32_t technology) = 0;
    // Where a unit walks when it is sent to the position (the zero vector
    // when the move order would be refused); for any other entity its
    // approach position.  The zero vector without an entity.
    virtual C2DVector& GetApproachPosition(C2DVector& out, const C2DVector& from, uint32_t id) = 0;
    virtual bool IsPositionExplored(int32_t player, const C2DVector& position) = 0;
    virtual uint32_t GetTaskListByName(const char* name) = 0;
    virtual uint32_t GetTaskListValue(uint32_t taskList) = 0;
    virtual bool IsBridge(uint32_t id) = 0;
    virtual bool IsBridgeFlagSet(uint32_t id) = 0;
    virtual int32_t GetOnScreenInformation(uint32_t id) = 0;
    virtual void CollectPlacementSnapOffsets(const C2DVector& position, std::vector<C2DVector>& out) = 0;
    virtual void GetBuildingBlockedRects(uint32_t type, std::vector<CBlockingRect>& out) = 0;
    virtual bool GetBuildingDoorPosition(uint32_t type, C2DVector& out) = 0;
    virtual bool GetBuildingLeavePosition(uint32_t type, C2DVector& out) = 0;
    virtual std::string GetScriptName(uint32_t id) = 0;
    virtual bool HasOnScreenInformation(uint32_t id) = 0;
    virtual uint32_t GetOnScreenIcon(uint32_t id) = 0;
    // The good of the first entry of the entity's out-stock behavior; 0
    // without one or for a good the goods table does not know.
    virtual uint32_t GetStockOutGood(uint32_t id) = 0;
    virtual std::string GetGoodCategoryName(uint32_t category) = 0;
    virtual uint32_t GetEntityCategoryByName(const char* name) = 0;
    virtual bool IsEntityDiscoveredByPlayer(uint32_t id, int32_t player) = 0;
    virtual uint32_t GetTaskHistoryValue(uint32_t id) = 0;
    virtual std::string GetNameFromIDManager(uint32_t id) = 0;
    virtual bool IsAccessCategory15(uint32_t id) = 0;
    virtual bool IsAccessCategory8(uint32_t id) = 0;
    virtual bool IsPositionInEntitySector(uint32_t id, const C2DVector& position) = 0;
    virtual bool QueryMovingState(uint32_t id) = 0;
    virtual bool IsNotBlockingMountable(uint32_t id) = 0;
    virtual int32_t GetMountState(uint32_t id) = 0;
    virtual uint32_t QueryMountOnWallSegment(uint32_t segment, uint32_t leader) = 0;
    virtual bool IsMountedLeaderOnWall(uint32_t id) = 0;
    virtual bool HasAttachment134OfPlayer(uint32_t id, int32_t player) = 0;
    virtual uint32_t QueryMountOnBuilding(uint32_t building, uint32_t leader) = 0;
    virtual bool IsMountedLeaderOnBuilding(uint32_t id) = 0;
    virtual bool IsEntityInCategory15(uint32_t id) = 0;
    virtual int32_t CanLeaderCrewWarMachine(uint32_t leader, uint32_t warMachine) = 0;
    virtual int32_t CanSupplyWithAmmunition(uint32_t cart, uint32_t weapon) = 0;
    virtual int32_t CanLeaderUseSiegeTower(uint32_t leader, uint32_t tower) = 0;
    virtual int32_t GetThiefStealState(uint32_t thief, uint32_t building) = 0;
    virtual int32_t GetThiefHomeState(uint32_t thief, uint32_t building) = 0;
    virtual bool IsWarMachineWithoutCrew(uint32_t id) = 0;
    virtual bool IsThief(uint32_t id) = 0;
    virtual bool IsMarketplace(uint32_t id) = 0;
    virtual bool IsSelectable(uint32_t id) = 0;
    virtual int32_t GetRespawnResourceValue(uint32_t id) = 0;
    virtual bool HasRespawnResource(uint32_t id) = 0;
    virtual bool IsBarracks(uint32_t id) = 0;
    virtual bool IsSiegeTower(uint32_t id) = 0;
    virtual bool CanSiegeTowerDock(uint32_t id, uint32_t target) = 0;
    virtual int32_t CanLeaderAttackWallGate(uint32_t leader, uint32_t gate) = 0;
    virtual int32_t IsWallGateOpen(uint32_t id) = 0;
    virtual bool HasAttackerTargetAttachment(uint32_t id) = 0;
    virtual int32_t IsWorkplaceBuilding(uint32_t id) = 0;
    virtual int32_t IsGeologistRefillable(uint32_t id) = 0;
    virtual int32_t IsRefillableWell(uint32_t id) = 0;
    virtual void GetPlayerBuildingsByName(int32_t player, float x, float y, std::vector<std::pair<uint32_t,
                                          std::string>>& out) = 0;
};

class CGUIInterface final : public IGUIInterface {
public:
    // The neighbours may be null (see their interfaces).
    explicit CGUIInterface(IWallPlanChecks* walls = nullptr, IExplorationQueries* exploration = nullptr)
        : m_Walls(walls), m_Exploration(exploration) {}
    void SetWallPlanChecks(IWallPlanChecks* walls) { m_Walls = walls; }
    void SetExplorationQueries(IExplorationQueries* exploration) { m_Exploration = exploration; }

    void GetPlayerBuildingsByCategory(int32_t player, float x, float y, std::vector<uint32_t>& out,
                                      uint32_t categoryMask) override;
    // Every entity whose resource is wood, in slot order.
    void GetResourceProviders(std::vector<CEntity*>& out) override;
    bool GetEntityPlacement(uint32_t id, float& x, float& y, float& orientation) override;
    int32_t GetEntityPlayerID(uint32_t id) override;
    uint32_t GetEntityTypeByName(const char* name) override;
    uint32_t GetEntityType(uint32_t id) override;
    const CUpgradeManager::SJob* GetUpgradeJobForPlayer(uint32_t key, int32_t player) override;
    float GetDistanceToEntity(uint32_t id, float x, float y) override;
    std::string GetEntityTypeName(uint32_t type) override;
    int32_t GetEntityHealth(uint32_t id) override;
    bool IsValidEntity(uint32_t id) override;
    bool IsEntityGone(uint32_t id) override;
    bool IsEntityInCategory(uint32_t id, uint32_t category) override;
    std::string GetGoodName(uint32_t goodType) override;
    bool FindNearestRoadPosition(int32_t player, bool trail, float x, float y, float& outX, float& outY,
                                 float radius, int32_t& outValue) override;
    bool CheckRoadPlacement(int32_t player, bool trail, float endX, float endY, float& outX, float& outY,
                            float startX, float startY, float radius, int32_t& outCode) override;
    bool CheckRoadPoint(int32_t player, float x, float y, int32_t unused, int32_t& outCode) override;
    bool CanPlayerPayRoad(int32_t player, bool free, float startX, float startY, float endX, float endY) override;
    uint32_t GetRoadAtPosition(float x, float y) override;
    CRoad* GetRoad(uint32_t roadId) override;
    bool SnapBuildingToRoad(uint32_t type, float x, float y, float orientation, float& outX, float& outY,
                            float& outOrientation, float range) override;
    bool DoesPlayerExist(int32_t player) override;
    uint32_t GetCurrentTurn() override;
    bool CanPlaceEntityType(uint32_t type, int32_t player, float x, float y, float orientation) override;
    bool IsBuildBlockedForType(uint32_t type, float x, float y, float orientation) override;
    bool NeedsBuildingBase(uint32_t type) override;
    bool FindFreePositionForType(SFreePositionSearch& search) override;
    bool FindFreePositionKeepingDistance(uint32_t type, float referenceX, float referenceY, float x, float y,
                                         float& outX, float& outY, float orientation, float radius) override;
    bool SnapWallPlanStartToTurret(CWallPlan& plan, bool ignoreCosts, bool& snapped) override;
    bool SnapWallPlanEndToTurret(CWallPlan& plan, bool& snapped, float& snapDistance) override;
    bool IsTypeInBuildingTypeList(uint32_t type, uint32_t id) override;
    bool CanPlayerPlaceBuilding(int32_t player, uint32_t type, float x, float y, float orientation,
                                uint32_t building) override;
    int32_t GetBuildingPlacementState(int32_t player, uint32_t type, float x, float y, float orientation) override;
    int32_t GetFertilityState(int32_t player, uint32_t type, float x, float y, float orientation) override;
    const CUpgradeManager::SJob* GetUpgradeJob(int32_t player, uint32_t key) override;
    float GetWorkRange(uint32_t type) override;
    // (0, 0) for a non-building; a type replaced by another answers for
    // that one; else the type's offset turned and placed at the position.
    void GetBuildingTypePosition(uint32_t type, const C2DVector& position, float orientation, float& outX,
                                 float& outY) override;
    bool IsWallType(uint32_t type) override;
    bool HasWallSegmentPart(uint32_t id) override;
    void GetWallSegmentTurretPositions(uint32_t id, C2DVector& first, C2DVector& second) override;
    bool IsPositionInWorld(float x, float y) override;
    bool IsPositionBlockedForSize(float x, float y, int32_t size) override;
    int32_t GetEntityBlockSize(uint32_t id) override;
    uint32_t GetResourceGoodType(uint32_t id) override;
    // The tests of buildings of any class: alarms, a stop, a knock-down, fire,
    // and the workers' mourning, needs and idleness.
    bool NeedsBuildingAttention(uint32_t id) override;
    // The settler's task state says it works, or it holds one of the
    // work-stopping attachments towards its workplace.
    bool IsSettlerWorking(uint32_t id) override;
    std::unique_ptr<CEntityReport> CreateEntityReport(uint32_t id) override;
    int32_t GetResourceDoodadAmount(uint32_t id) override;
    bool IsEntityOfPlayer(uint32_t id, int32_t player) override;
    bool IsEntityInCategory13(uint32_t id) override;
    bool IsSettler(uint32_t id) override;
    bool CanSettlerBeCommanded(uint32_t id) override;
    bool IsMilitarySoldier(uint32_t id) override;
    uint32_t GetBuildingBaseEntity(uint32_t id) override;
    uint32_t GetSoldier(uint32_t id) override;
    uint32_t GetLeader(uint32_t id) override;
    uint32_t GetGuardTarget(uint32_t id) override;
    uint32_t GetWarMachine(uint32_t id) override;
    bool IsMilitaryLeaderType(uint32_t id) override;
    bool IsStockOrTransportBusy(uint32_t id) override;
    bool IsHero(uint32_t id) override;
    bool HasSettlerOnScreenInformation(uint32_t id) override;
    bool IsHeadquarters(uint32_t id) override;
    bool IsPlayerCathedral(uint32_t id) override;
    bool IsCompleteBuilding(uint32_t id) override;
    // The building's own knock-down test (with feedback for a nonzero
    // value); the Now form for any building, without feedback.
    bool IsKnockDownPossible(uint32_t id, int32_t feedback) override;
    bool IsKnockDownRequested(uint32_t id) override;
    bool IsWaitingForKnockDown(uint32_t id) override;
    bool CanBeKnockedDown(uint32_t id) override;
    bool IsConstructionSite(uint32_t id) override;
    bool IsKnockDownPossibleNow(uint32_t id) override;
    bool CanUpgradeBuilding(uint32_t id) override;
    bool IsAnimal(uint32_t id) override;
    int32_t HasBuildingMerchant(uint32_t id) override;
    int32_t GetMerchantValue(uint32_t id) override;
    int32_t GetInteractiveObjectState(uint32_t id) override;
    uint32_t GetInteractiveObject(uint32_t id) override;
    CEntity* GetMilitaryTarget(uint32_t attacker, uint32_t target, int32_t unused, int32_t& result, bool mode) override;
    bool HasFightBehavior(uint32_t id) override;
    // 0 when the attacker's fight behaviour does not take the target; else
    // 2 when the target stands in the attacker's sector, 1 when not.
    int32_t IsTargetInAttackSector(uint32_t attacker, uint32_t target, int32_t unused) override;
    bool CanAttackTarget(uint32_t attacker, uint32_t target, int32_t unused, bool mode) override;
    uint32_t GetGuardTargetOfLeader(uint32_t id) override;
    int32_t GetEntityMaxHealth(uint32_t id) override;
    uint32_t GetConstructionSiteBuilding(uint32_t id) override;
    // The first entity of the player whose type belongs to the upgrade
    // category (the key) and that stands at the position.
    uint32_t FindPlayerEntityAtPosition(float x, float y, uint32_t key, int32_t player) override;
    CEntity* GetEntity(uint32_t id) override;
    bool AlwaysFalse(uint32_t, uint32_t) override { return false; }
    // A building's leader limit from the military info of its props.
    int32_t GetBuildingValue(uint32_t id) override;
    void SnapToGrid(float x, float y, float& outX, float& outY) override;
    void GetAttachedSoldiers(uint32_t id, std::vector<uint32_t>& out) override;
    // The logic's debug flag is the switch of the building-placement
    // re-check.
    bool ToggleLogicDebugFlag() override;
    bool GetLogicDebugFlag() override;
    bool IsBuildingType(uint32_t type) override;
    CPlayerTributeHandler* GetPlayerTributes(int32_t player) override;
    CPlayerQuestHandler* GetPlayerQuests(int32_t player) override;
    CPlayerDiplomacyData* GetPlayerDiplomacy(int32_t player) override;
    CPlayerStatus* GetPlayerStatus(int32_t player) override;
    uint32_t GetResourceGoodType2(uint32_t id) override;
    bool IsWeatherState3() override;
    uint32_t GetStateChecksum() override;
    bool GetTechnologyUseForStatisticsFlag(uint32_t technology) override;
    C2DVector& GetApproachPosition(C2DVector& out, const C2DVector& from, uint32_t id) override;
    bool IsPositionExplored(int32_t player, const C2DVector& position) override;
    uint32_t GetTaskListByName(const char* name) override;
    // The category of the task list (read on first use); 0 for a list that
    // is not registered or cannot be read.
    uint32_t GetTaskListValue(uint32_t taskList) override;
    bool IsBridge(uint32_t id) override;
    bool IsBridgeFlagSet(uint32_t id) override;
    int32_t GetOnScreenInformation(uint32_t id) override;
    void CollectPlacementSnapOffsets(const C2DVector& position, std::vector<C2DVector>& out) override;
    void GetBuildingBlockedRects(uint32_t type, std::vector<CBlockingRect>& out) override;
    bool GetBuildingDoorPosition(uint32_t type, C2DVector& out) override;
    bool GetBuildingLeavePosition(uint32_t type, C2DVector& out) override;
    std::string GetScriptName(uint32_t id) override;
    bool HasOnScreenInformation(uint32_t id) override;
    uint32_t GetOnScreenIcon(uint32_t id) override;
    uint32_t GetStockOutGood(uint32_t id) override;
    std::string GetGoodCategoryName(uint32_t category) override;
    uint32_t GetEntityCategoryByName(const char* name) override;
    bool IsEntityDiscoveredByPlayer(uint32_t id, int32_t player) override;
    // The task type of the newest entry of the entity's task history; 0
    // without one.
    uint32_t GetTaskHistoryValue(uint32_t id) override;
    std::string GetNameFromIDManager(uint32_t id) override;
    bool IsAccessCategory15(uint32_t id) override;
    bool IsAccessCategory8(uint32_t id) override;
    bool IsPositionInEntitySector(uint32_t id, const C2DVector& position) override;
    bool QueryMovingState(uint32_t id) override;
    bool IsNotBlockingMountable(uint32_t id) override;
    int32_t GetMountState(uint32_t id) override;
    uint32_t QueryMountOnWallSegment(uint32_t segment, uint32_t leader) override;
    bool IsMountedLeaderOnWall(uint32_t id) override;
    bool HasAttachment134OfPlayer(uint32_t id, int32_t player) override;
    uint32_t QueryMountOnBuilding(uint32_t building, uint32_t leader) override;
    bool IsMountedLeaderOnBuilding(uint32_t id) override;
    bool IsEntityInCategory15(uint32_t id) override;
    // The sector tests answer 0 when a condition fails, else 2 for the same
    // sector and 1 for another (the thief tests: 1 for another sector, 0 for
    // the same).
    int32_t CanLeaderCrewWarMachine(uint32_t leader, uint32_t warMachine) override;
    // 2 when the cart reaches the weapon (or, for a weapon aiming at a
    // wall, either end of the wall), 1 when not.
    int32_t CanSupplyWithAmmunition(uint32_t cart, uint32_t weapon) override;
    int32_t CanLeaderUseSiegeTower(uint32_t leader, uint32_t tower) override;
    int32_t GetThiefStealState(uint32_t thief, uint32_t building) override;
    int32_t GetThiefHomeState(uint32_t thief, uint32_t building) override;
    bool IsWarMachineWithoutCrew(uint32_t id) override;
    bool IsThief(uint32_t id) override;
    bool IsMarketplace(uint32_t id) override;
    bool IsSelectable(uint32_t id) override;
    int32_t GetRespawnResourceValue(uint32_t id) override;
    bool HasRespawnResource(uint32_t id) override;
    bool IsBarracks(uint32_t id) override;
    bool IsSiegeTower(uint32_t id) override;
    bool CanSiegeTowerDock(uint32_t id, uint32_t target) override;
    int32_t CanLeaderAttackWallGate(uint32_t leader, uint32_t gate) override;
    // 2 for an entity that is no wall gate; 1 for a gate in state 1.
    int32_t IsWallGateOpen(uint32_t id) override;
    bool HasAttackerTargetAttachment(uint32_t id) override;
    int32_t IsWorkplaceBuilding(uint32_t id) override;
    // 2 without the add-on's constants or a resource (a well behaviour);
    // else whether the type is one the geologist refills.
    int32_t IsGeologistRefillable(uint32_t id) override;
    int32_t IsRefillableWell(uint32_t id) override;
    void GetPlayerBuildingsByName(int32_t player, float x, float y, std::vector<std::pair<uint32_t,
                                  std::string>>& out) override;

private:
    bool SnapWallEnd(CWallPlan& plan, bool start, bool& snapped);

    IWallPlanChecks* m_Walls;
    IExplorationQueries* m_Exploration;
};

// The value-query event identifiers the interface posts.
namespace GUIQueryEvents {
enum : uint32_t {
    IsHero = 0x17002,
    MerchantValue = 0x1300C,
    IsThief = 0x200EE,
    IsSiegeTower = 0x200DA,
    CanSiegeTowerDock = 0x200DC,
    IsMoving = 0x20103,
    CommandBlocked = 0x20100,
    MountOnWallSegment = 0x20097,
    MountOnBuilding = 0x20098,
    AttachableWarMachine = 0x200BC,
    WarMachineCrew = 0x200C3,
    ThiefCanGoHome = 0x200F0,
    ThiefCanSteal = 0x200F3,
    CanSupplyAmmunition = 0x200D4,
    WeaponTarget = 0x20088,
};
}

}  // namespace EGL
