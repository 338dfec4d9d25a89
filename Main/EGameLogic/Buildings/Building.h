#pragma once
// EGL::CBuilding: the entity of every building.  It adds to the entity its
// construction progress, fire and alarm state, workers and builders, cached
// positions around its footprint and the approach interface units walk to.
// The building kinds derive from it and override its virtual operations.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "EGameLogic/Buildings/Approachable.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"

namespace EGL {

class CBuildingProps;
class CConstructionSite;
class CBlockingRect;
class CEvent1Entity;
class CProductionStatistics;
class CPlayerStatus;
class CBuildingInhabitantAspect;
struct SRequiredResource;

// The display part of a building; made on demand and never saved.  The
// display reads the building through it, and only reads.
class IBuildingDisplay : public Tw::IObject {
public:
    static constexpr uint32_t kPartId = 0x419FE991u;
    // The positions a gatherer's or farmer's building type covers around a
    // position for a player (appended); the economy's searches fill it in.
    using EffectRangeSearch = void (*)(uint32_t type, int32_t player, const C2DVector& position,
                                       std::vector<C2DVector>& out);

    explicit IBuildingDisplay(class CBuilding& building) : m_Building(&building) {}
    ~IBuildingDisplay() override = default;
    CBuilding& GetBuilding() const { return *m_Building; }

    // Tw::IObject: nothing to save.
    uint32_t GetClassIdentifier() const override { return kPartId; }

    virtual bool IsReady() const { return true; }
    // 0 .. 1.
    virtual float GetConstructionProgress() const;
    // Settlers attached as the building's workers, and the type's limit.
    virtual uint32_t GetWorkerCount() const;
    virtual int32_t GetMaxWorkers() const;
    // Health is 0.
    virtual bool IsDestroyed() const;
    // The fire size over the type's floor fire size times the floors (the
    // upgrade level + 1), the size capped at that; 0 when it is 0.
    virtual float GetFireRatio() const;
    // The visible effect bound to the building (its crush effect).
    virtual int32_t GetCrushEffectID() const;
    // Need 2 of the inhabitants: its state and thresholds; 0 without
    // inhabitants.
    virtual float GetNeedState() const;
    virtual float GetNeedAttentionThreshold() const;
    virtual float GetNeedCriticalThreshold() const;
    virtual bool IsWaitingForKnockDown() const;
    virtual bool WasEverFullyConstructed() const;
    // Health (capped at the maximum) over the maximum health.
    virtual float GetHealthRatio() const;
    virtual float GetOrientation() const;
    // A settler has entered the building.
    virtual bool HasSettlerInside() const;
    // Both corners of every build-blocking area of the type, negated
    // (appended); nothing for a type that is no building type.
    virtual void GetBlockingCorners(std::vector<C2DVector>& corners) const;
    // The type's MaxEffectRange for gatherer and farmer buildings, else 0.
    virtual float GetMaxEffectRange() const;
    // What the type covers around the building for its player (appended);
    // nothing while no search is set.
    virtual void GetEffectRangePositions(std::vector<C2DVector>& positions) const;

    // The search GetEffectRangePositions asks; answers the previous one.
    static EffectRangeSearch SetEffectRangeSearch(EffectRangeSearch search);

protected:
    // For display parts that stand in for a building (no building behind).
    IBuildingDisplay() = default;

private:
    CBuilding* m_Building = nullptr;
};

// The building's events.
enum EBuildingEvent : uint32_t {
    EVENT_WORKER_REFUSED = 0x13002,         // to a settler: the link to the building broke or was refused
    EVENT_WORKER_START_WORK = 0x13003,      // to a settler: it is a worker now
    EVENT_ATTACKED = 0x14005,
    EVENT_BUILDING_CONSTRUCTION_COMPLETE = 0x16003,
    EVENT_WORKER_DETACHED = 0x16004,
    EVENT_KNOCK_DOWN_WORKER_DETACHED = 0x1600C,
    EVENT_BUILDER_DETACHED = 0x1600D,
    EVENT_APPROACHING_BUILDER_DETACHED = 0x1600E,
    EVENT_BUILDING_BASE_RELEASED = 0x16011,
    EVENT_CRUSH_EFFECT_ENDED = 0x16018,
    EVENT_TRADE_POST_GONE = 0x1900A,
    EVENT_REMOVED_BY_BUILDING = 0x20024,
    EVENT_SET_ON_FIRE = 0x2002D,
    EVENT_IS_BEING_REPLACED = 0x2007D,
};

class CBuilding : public CEntity, public IApproachable {
public:
    static constexpr uint32_t kClassId = 0x15EBDB60u;
    static constexpr uint32_t kCreatorFlagUnbuilt = 0x2;
    static constexpr uint32_t kFlagOwnedAndFlagged = 0x40000;
    static constexpr int32_t kTaskStateCollapsing = 2;
    static constexpr uint32_t kFootprintAccessMask = 0xBFE00;

    CBuilding();
    ~CBuilding() override;

    // Tw::IObject
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // CEntity
    void AddToChecksum(uint32_t& crc) override;
    void RemoveFromWorld(bool quiet) override;
    void InitFromCreator(const CEntityCreator& creator) override;
    void FillEntityCreator(CEntityCreator& creator) const override;
    void InitEntityFromProperties() override;
    void InitEntityAfterLoad() override;
    // The weapon slots make what they held back while the building was set
    // up from a map.
    void OnSetUpCompleted() override;
    void SetPosition(const C2DVector& position) override;
    void SetOrientation(float radians) override;
    int32_t GetSectorForSize(int32_t unitSize) const override;
    int32_t GetSector() const override;
    int32_t GetPlayerSectorFor(int32_t player, int32_t sectorType, int32_t unitSize) const override;
    void ExecuteTurn() override;
    // Idle while nothing of the building's own turn is due (no repair,
    // knock-down, collapse, alarm, territory or inhabitants' work): then its
    // entity turn decides.  A class with a turn of its own answers for it.
    int32_t GetIdleUntil(int32_t turn) const override;
    // Anything attached to the building may change what its turn does.
    void AddObserverEntity(int32_t type, uint32_t id, int32_t eventId) override;
    // A builder or a construction site coming or going wakes the sites that
    // hold the building: a sleeping site has builders to count again.
    void RemoveObserverEntity(int32_t type, uint32_t id) override;
    void GetAttackPoints(std::vector<C2DVector>& points) const override;
    // The type's exploration, scaled while under construction and, once
    // built, while it rains or snows.
    float GetExplorationRange() const override;
    void ApplyBlocking() override;
    void RemoveBlocking() override;
    CBuilding* CastToBuilding() override { return this; }
    int32_t GetBuildingLevel() const override { return GetUpgradeLevel(); }
    void CreateAttachedEffect() override {}
    void* QueryDisplayPart(uint32_t partId) override;
    // The soldiers of the battalion mounted on the building (the mounted
    // entity, or the leader of a mounted soldier); 0 when there is none or
    // beyond the count.
    uint32_t GetLeaderSoldierID(uint32_t index) const override;
    uint32_t GetLeaderSoldierCount() const override;
    // The leader of the battalion standing on the building under the
    // attachment type (a soldier's leader, or the entity itself); null when
    // none.
    CEntity* GetBlockingLeaderOfType(int32_t attachmentType) const;
    // How a battalion stands on the building: a mountable building's link;
    // wall segments have their own.
    virtual int32_t GetBattalionAttachmentType() const { return ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING; }

    // IApproachable
    C2DVector GetApproachPositionForPlayer(int32_t player, int32_t playerSectorType, int32_t unitSize) const override;
    // Where another entity approaches the building, relative to the
    // building's position and turned back by its orientation: the type's
    // approach position, unless the kind of building says otherwise.
    virtual C2DVector GetApproachOffsetForEntity(const CEntity* /*entity*/) const { return GetApproachPos(); }
    // Where the entity walks up to the building: the free place for its
    // player, sector type and size nearest the approach offset for it.
    C2DVector GetApproachPositionForEntity(const CEntity& entity) const;
    C2DVector GetPosition() const override { return Position; }
    float GetOrientation() const override { return Orientation; }
    C2DVector GetApproachPos() const override { return CEntity::GetApproachPos(); }

    // --- the building's own operations ---------------------------------------------------
    virtual int32_t GetWorkerLimit() const;
    virtual bool HasWorkers() const;
    virtual void SetConstructionProgress(float value);
    virtual float GetConstructionProgress() const { return ConstructionProgress; }
    virtual void GetCosts(CGoodAmounts& costs) const;
    // With ignoreState the building's current state (fire, damage, a running
    // upgrade) is not asked.
    virtual bool IsUpgradable(bool /*ignoreState*/ = false) const { return false; }
    virtual int32_t GetNumberOfUpgrades() const { return 0; }
    virtual int32_t GetUpgradeLevel() const { return 0; }
    virtual float GetUpgradeProgress() const { return 1.0f; }
    virtual C2DVector GetBuilderSlotPosition(int32_t index) const;
    virtual float GetBuilderSlotOrientation(int32_t index) const;
    virtual int32_t GetBuilderSlotCount() const;
    virtual C2DVector GetDoorPos() const;
    virtual C2DVector GetLeavePos();
    virtual C2DVector GetIdlePos() const;
    virtual C2DVector GetOutstockPos() const;
    virtual C2DVector GetDoorPosition() const;
    virtual C2DVector GetIdlePosition();
    virtual C2DVector GetOutstockPosition();
    virtual C2DVector GetRandomPositionAtEdge(bool twoSidesOnly);
    virtual const std::vector<CBlockingRect>& GetBlockingAreas() const;
    virtual const std::vector<CBlockingRect>& GetBuildBlockingAreas() const;
    virtual void OnApproachingBuilderLost();
    virtual void OnBuilderLost();
    // The inhabitants ask for a replacement when the workers differ from the
    // limit.
    virtual void OnWorkerLost();
    virtual void OnCollapseFinished() { Delete(false); }
    virtual bool IsOwnedAndFlagged() const { return (EntityFlags & kFlagOwnedAndFlagged) != 0 && PlayerID != 0; }
    virtual void AfterConstructionComplete() {}
    virtual void BeforeRemoval() {}
    virtual void ApplyBuildingBlocking(bool pushEntities);
    virtual void RemoveBuildingBlocking();
    virtual void TransferConstructionWorkers();
    virtual void OnConstructionComplete();
    virtual void DeleteReplacedEntity();
    // Takes the building's blocking off the ground and keeps it off (the
    // landscape's updates meanwhile leave it off, and placements pass the
    // building by) until it is set back: a replacement is placed where the
    // building stands.
    void SetBlockingAside(bool aside);
    virtual void CreateDisplayPart();
    virtual void OnRepairComplete() {}
    // The logic properties' damage change per repair-alarm good and per turn.
    virtual int32_t GetRepairAlarmGoodDamageModification() const;
    virtual float GetDamageModificationPerTurn() const;
    // Upgrades: a plain building has none (an empty cost list).
    virtual void GetUpgradeCosts(CGoodAmounts& costs, int32_t level) const;
    virtual void RequestUpgrade() {}
    virtual bool CanCancelUpgrade() const { return false; }
    virtual void CancelUpgradeIfPossible() {}
    // Applies the entity and building blocking again (no entities pushed
    // out) unless the building is moving its own blocking.
    void RestoreBlocking() override;
    // Takes the blocking off (not for a building on a base) and clears the
    // blocking-removed flag.
    void LiftBlocking() override;
    // Every settler inside or about to leave is moved off blocked ground.
    void CheckBlockedSquare() override;
    // The builder slot's world position, moved to a free square along the
    // footprint when the slot's square is blocked or not build-blocked.
    virtual C2DVector GetBuilderSlotWorldPosition(int32_t index);

    // The entity's state snapshot with the fire sizes and the completion.
    SEntityStateSnapshot* SaveStateSnapshot() const override;
    void RestoreStateSnapshot(const SEntityStateSnapshot* snapshot) override;
    void FreeStateSnapshot(SEntityStateSnapshot* snapshot) const override;

    // --- accessors of scripts and the editor ---------------------------------------------------
    CBuilding* AsBuilding() { return this; }
    IApproachable* GetApproachable() { return this; }
    // Kind 1 the fire alarm, 2 the repair alarm.
    bool IsAlarmActive(int32_t kind) const;
    float GetFireSize() const { return FireSize; }
    // Without an out-stock false; an in-out stock is full when its goods
    // fill its capacity, another out-stock as soon as one good reaches its
    // own capacity.
    bool IsStockFull() const;
    uint32_t GetEarnedGold() const { return EarnedGold; }
    // The type's produced good (an empty pair without type props) and the
    // resources the goods properties ask for it (an empty list without).
    const CGoodAmount& GetProducedGood() const;
    const std::vector<SRequiredResource>& GetRequiredResources() const;
    static bool IsHealthZero(const CEntity& entity) { return entity.Health == 0; }
    // Half the smaller side of the footprint, less 100 when above 100.
    float GetFootprintClearance() const;
    // The length of (smaller |x| bound, smaller |y| bound) of the blocking
    // areas.
    float GetFootprintInnerRadius() const;
    // Type look-ups: nothing (zero vectors, false) for types that are no
    // buildings.
    static bool IsBuildingType(uint32_t entityType);
    static C2DVector GetApproachPosOfType(uint32_t entityType);
    static C2DVector GetDoorPosOfType(uint32_t entityType);
    // The approach position for player 0 of a type placed at a position,
    // relative to the placement again.
    static C2DVector GetApproachOffsetOfType(uint32_t entityType, const C2DVector& position, float orientation);

    // --- production statistics and earned gold (BuildingEconomy.cpp) -------------------
    // Production is logged only for the type's produced good; consumption
    // for any good.
    virtual void AddProduction(uint32_t goodType, uint32_t amount);
    virtual void AddConsumption(uint32_t goodType, uint32_t amount);
    // Logs into the good's statistics (made on first use) and the player's
    // global statistics of the good; nothing for amount 0.
    void LogProduction(uint32_t goodType, uint32_t amount);
    void LogConsumption(uint32_t goodType, uint32_t amount);
    // Null while nothing of the good was logged.
    const CProductionStatistics* GetProductionStatistics(uint32_t goodType) const;
    // amount x the good's Worth for the produced good, otherwise 0.
    float GetProducedGoodWorth(uint32_t goodType, uint32_t amount) const;
    // Only for prosperous buildings: clamped to MaxBuildingEarnings, the
    // player's prosperity counts follow the level.
    void SetEarnedGold(uint32_t value);
    void AddEarnedGold(uint32_t amount);
    void SubtractEarnedGold(uint32_t amount);
    bool IsProsperBuilding() const;
    // The month length of the seasons in turns (0 without seasons) and the
    // current turn (0 without a logic).
    static uint32_t GetMonthLengthInTurns();
    static uint32_t GetCurrentTurnOfLogic();
    // A new month prunes every statistics object to its months to log.
    void UpdateProductionMonth();
    // The player's prosperity count of the building as it enters (added) or
    // leaves the world.
    void CountProsperity(bool added);
    CPlayerStatus* GetPlayerStatus() const;
    // The inhabitants of a building with workers; null for others.
    CBuildingInhabitantAspect* GetInhabitantAspect() const;

    // --- fire, alarms, knock-down and destruction (BuildingFire.cpp) ---------------------
    void UpdateFire(float delta);
    bool CanAlarmBeActivated(int32_t kind) const;
    void StartAlarm(int32_t kind);
    void StopAlarm(int32_t kind);
    bool NeedsRepair() const;
    virtual int32_t GetRepairerCount() const;
    void Repair(int32_t amount);
    // One turn of repair by the repairers (the building itself when it has
    // no workers).
    void RepairStep();
    // Wall pieces go down as a unit and answer these for themselves.
    virtual bool CanBeKnockedDown(bool feedback);
    virtual void KnockDown();
    virtual void AttachKnockDownWorker(uint32_t workerId);
    virtual void DetachKnockDownWorker(uint32_t workerId);
    virtual void StartKnockDown(uint32_t workerId);
    virtual void UpdateKnockDown();
    // The progress a turn the knock-down workers the building is attached to
    // take away (0 without any).
    float GetKnockDownRate() const;
    // The player's storehouse entity; null without one.
    CEntity* PlayerStoreHouse() const;
    // Lets the mounted weapons go (each hears 0x20089) and empties the
    // weapon-slot behavior's slots.
    void ReleaseWeaponSlots();
    virtual void CancelKnockDown();
    // The knock-down called off from the worker's side: the building's is
    // its own cancel.
    virtual void AbortKnockDown() { CBuilding::CancelKnockDown(); }
    // Whether the building's knock-down is due; the building's own test is
    // CBuilding::IsWaitingForKnockDown (wall turrets always answer true).
    virtual bool IsWaitingForKnockDown() const;
    void CancelKnockDownIfWaiting();
    bool NeedsKnockDownWorker() const;
    static uint32_t GetKnockDownTarget(uint32_t workerId);
    bool HasBuilders() const;
    // The entities of the access categories standing in the building's
    // blocking or build-blocking areas, each once.
    void CollectEntitiesOnGround(uint32_t accessMask, std::vector<uint32_t>& ids) const;
    bool HasAnyWorker() const;
    // The type's costs scaled by CompensationOnBuildingSale percent
    // (truncated), without gold.
    virtual void GetKnockDownCompensation(CGoodAmounts& out) const;
    // The crush effect at the building; the full one also leaves the
    // rubble unless LeavesRubbleWhenCrushed says no.
    void CreateCrushEffect(bool floorOnly);
    // An entity of the type's RubbleDoodad (none without one) at the
    // building's position and orientation.
    virtual void CreateRubble();
    // Fills the creator with the RubbleDoodad type and the building's
    // placement and makes the rubble; nothing without a RubbleDoodad.
    void CreateRubbleFrom(CEntityCreator& creator);
    // Wall pieces leave their rubble when they have collapsed, not when
    // they are crushed.
    virtual bool LeavesRubbleWhenCrushed() const { return true; }
    virtual void OnKnockedDown();
    virtual void OnBurnedDown();
    // Starts (size other than 0) or stops the fire's looped sound.
    void UpdateFireSound(float size);

    // --- construction and workers --------------------------------------------------------
    float GetConstructionProgressPerTurn() const;

    // The turn at which the next settler may leave: the next turn when no
    // departure is pending, otherwise 10 to 12 turns after the last booked
    // one (one draw on every call).
    int32_t BookNextAvailableDepartureTurn();
    void IncreaseConstructionProgress(float delta);
    void AddApproachingBuilder(uint32_t settlerId);
    void AssignBuilderToApproach(uint32_t settlerId);
    void OnBuilderArrived(uint32_t settlerId);
    void AttachWorker(uint32_t settlerId);
    void AddWorker(CEntity& settler);
    void DispatchSettler(uint32_t settlerId);
    void SendWorkerWithCart(uint32_t settlerId);
    uint32_t GetFreeWorkTaskList() const;
    int32_t SumWorkerTaskTimes(std::vector<int32_t>& out, uint32_t row) const;
    void ClaimTerritory();
    void ReleaseTerritory();
    uint32_t GetWorkerCount() const;

    // --- positions ---------------------------------------------------------------------------
    C2DVector GetEntrancePosition() const;
    C2DVector GetApproachPositionForSize(int32_t size) const;
    // The approach position found around a world target (the exact target
    // when its square is free); zero for a bad size or player, or none.
    static C2DVector ApproachPositionAt(const C2DVector& target, int32_t player, int32_t playerSectorType,
                                        int32_t unitSize);
    C2DVector GetFreeLeavePosition();
    void GetFootprintBounds(C2DVector& lower, C2DVector& upper) const;
    void PushEntitiesOutOfFootprint();
    void FlattenGround();
    void PlaceOnGround(bool pushEntities);
    void AttachToBuildingBase(bool clearGround);
    void ReleaseBuildingBase();
    void ClearFootprintAfterPlacement();
    // A vector of the building's frame in world coordinates, and back.
    C2DVector ToWorld(const C2DVector& relative) const;
    C2DVector ToRelative(const C2DVector& world) const;

    // --- state -------------------------------------------------------------------------------
    const CBuildingProps* GetBuildingProps() const;
    static const CBuildingProps* GetBuildingPropsByType(uint32_t entityType);
    bool IsConstructionComplete() const { return EverBeenFullyConstructed || ConstructionProgress >= 1.0f; }
    bool IsFullyConstructed() const { return EverBeenFullyConstructed && ConstructionProgress == 1.0f; }
    bool WasEverFullyConstructed() const { return EverBeenFullyConstructed; }
    void MarkEverBeenFullyConstructed() {
        EverBeenFullyConstructed = true;
        WakeUp();
    }
    // Every writer of the flag goes through here: a waiting building has a
    // turn to run.
    void SetWaitingForKnockDown(bool waiting) {
        WaitingForKnockDown = waiting;
        WakeUp();
        WakeConstructionSites();
    }
    bool SetStopped(bool stopped) {
        const bool changed = IsStopped != stopped;
        IsStopped = stopped;
        return changed;
    }
    // Stopped, waiting for its knock-down, or mourning its workers.
    bool IsBuildingStopped() const;
    // The construction site holding the building; null when none.
    CConstructionSite* GetConstructionSite();
    int32_t GetMaxWorkers() const;
    uint32_t GetWorker() const;
    bool CanBeKnockedDownByType() const;
    float GetCollapseTime() const;
    const std::map<int32_t, int32_t>& GetBuilderSlots() const { return m_BuilderSlots; }

    bool ConstructionStarted = true;
    float ConstructionProgress = 1.0f;
    float RealFireSize = 0.0f;
    float FireSize = 0.0f;
    bool FireAlarmActive = false;
    bool RepairAlarmActive = false;
    bool WaitingForKnockDown = false;
    int32_t CrushBuildingEffectID = 0;
    C2DVector LeavePosition;
    C2DVector OutstockPosition;
    C2DVector IdlePosition;
    bool EverBeenFullyConstructed = false;
    bool IsTriggeringUpdateOfBlocking = false;
    bool EnableBlockingUpdates = true;
    bool IsActive = true;
    bool IsStopped = false;
    bool NoAutoRepair = false;
    bool StillNeedToAdaptTerritoryEntities = false;
    int32_t MostRecentDepartureTurn = 0;
    int32_t ProductionPreviousMonth = -1;
    int32_t ProductionCurrentMonth = -1;
    uint32_t EarnedGold = 0;
    int32_t LastTaxCollectionID = 0;
    int32_t AIBuildingOrder = 0;

protected:
    // The IDs of the entities attached to the building under the type.
    std::vector<uint32_t> SettlersLinked(int32_t type);
    void HandleEventWorkerDetached(CEvent1Entity& event);
    void HandleEventSetOnFire(Tw::CEvent& event);
    void HandleEventCrushEffectEnded(Tw::CEvent& event);
    void HandleEventEverySecond(Tw::CEvent& event);
    void HandleEventDestroyed(Tw::CEvent& event);
    void HandleEventKnockDownWorkerDetached(Tw::CEvent& event);
    void HandleEventIsBeingReplaced(Tw::CEvent& event);
    void HandleEventApproachingBuilderDetached(CEvent1Entity& event);
    void HandleEventBuilderDetached(CEvent1Entity& event);
    void HandleEventAttacked(CEvent1Entity& event);
    void HandleEventTradePostGone(CEvent1Entity& event);
    int32_t HandleStateCollapsing(int32_t budget);
    void CollapseStep();
    // Only its own every-second event, no fire, its inhabitants' needs
    // settled: the event does nothing until the production month turns.
    int32_t GetEverySecondIdleUntil(int32_t due) const override;
    // The entities of the access categories inside the areas at the
    // building's position and orientation, each once.
    void CollectEntitiesInAreas(const std::vector<CBlockingRect>& areas, uint32_t accessMask,
                                std::vector<uint32_t>& ids) const;

private:
    // Ends the idle stretch of every construction site holding the building.
    void WakeConstructionSites();
    // The cached world position (idle or out-stock) with its type position.
    C2DVector CachedPosition(C2DVector& cache, const C2DVector& relative);
    void RecomputeLeavePosition();
    void ResetCachedPositions();
    // Locks or unlocks the terrain height under the build-blocking areas
    // (height-locking types only).
    void SetHeightLockUnderBuildBlocking(bool locked);
    bool IsBlockedAt(const C2DVector& world) const;
    uint32_t TerritoryOfSquare() const;
    void LinkSettler(uint32_t settlerId, int32_t type, int32_t eventForBuilding, int32_t eventForSettler);
    void UnlinkSettler(uint32_t settlerId, int32_t type);

    std::map<int32_t, int32_t> m_BuilderSlots;  // slot index -> settler ID
    std::map<int32_t, std::unique_ptr<CProductionStatistics>> m_ProductionStatistics;
    std::unique_ptr<Tw::IObject> m_InhabitantAspect;
    std::unique_ptr<IBuildingDisplay> m_DisplayPart;
};

}  // namespace EGL
