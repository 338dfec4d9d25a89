#pragma once
// A battalion: one EGL::CMilitaryLeader with up to a fixed number of
// EGL::CMilitarySoldier entities.  The leader owns the soldier slots, runs
// its soldiers' turns itself (they are out of the entity manager's loop
// while they belong to it) nearest first to a point ahead of it, explores
// with the soldiers' mean centre and range, splits off or kills soldiers cut
// off from its sector and takes them with it when it dies.

#include <cstdint>
#include <vector>

#include "EGameLogic/Settlers/Settler.h"

namespace EGL {

class CMilitarySoldier;

// What a headquarters does when one of its player's soldiers comes or goes.
class ISoldierCountHolder {
public:
    virtual ~ISoldierCountHolder() = default;
    // Raises the soldier count by one.
    virtual void OnSoldierAdded() = 0;
    // Lowers the soldier count by one, not below 0.
    virtual void OnSoldierGone() = 0;
};

// A stationary fight behavior as the leader's combat sound asks it: the
// entity it fights and whether it is fighting.
class IStationaryFight {
public:
    virtual ~IStationaryFight() = default;
    virtual uint32_t GetTargetID() const = 0;
    virtual bool IsFighting() const = 0;
};

struct SSoldierSlot {
    static constexpr float kFreeDistance = 3.4028235e38f;

    int32_t EntityID = 0;  // 0: free
    int32_t ReservedGridX = 0;
    int32_t ReservedGridY = 0;
    float Distance = kFreeDistance;

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

class CMilitaryLeader : public CSettler {
public:
    static constexpr uint32_t kClassId = 0x82FB5DE5u;
    static constexpr uint32_t kEventAddSoldier = 0x14004;
    static constexpr uint32_t kEventSoldierLeaves = 0x14003;
    static constexpr uint32_t kEventSoldierJoins = 0x14002;
    static constexpr uint32_t kEventDied = 0x20010;
    static constexpr uint32_t kQuerySlotCount = 0x18007;
    static constexpr uint32_t kEventSplitOff = 0x30004;
    // Stored slot lists longer than this are refused.
    static constexpr uint32_t kMaxSlots = 1024;

    CMilitaryLeader();
    ~CMilitaryLeader() override;
    CMilitaryLeader(const CMilitaryLeader&) = delete;
    CMilitaryLeader& operator=(const CMilitaryLeader&) = delete;

    // Tw::IObject
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // CEntity
    void Delete(bool keepEffect) override;
    void InitEntityAfterLoad() override;
    void ExecuteTurn() override;
    // A leader with soldiers runs them on every turn.
    int32_t GetIdleUntil(int32_t turn) const override;
    float GetExplorationRange() const override { return DerivedExplorationRange; }
    uint32_t GetLeaderSoldierID(uint32_t index) const override;
    uint32_t GetLeaderSoldierCount() const override { return static_cast<uint32_t>(Soldiers.size()); }

    // CMovingEntity
    bool IsMoving() const override;
    bool HasMovingFlagsValue3() const override;
    void AddToOccupancyGrid(COccupationGrid&, int32_t, int32_t) override {}
    void RemoveFromOccupancyGrid(COccupationGrid&, int32_t, int32_t) override {}

    C2DVector GetExplorationCenter() const { return DerivedExplorationCenter; }
    bool HasExploration() const { return DerivedExplorationRange > 0.0f; }
    uint32_t GetMilMetaFormationMemberType() const override;

    // Soldier slots.
    void AddSoldier(uint32_t soldierId);
    int32_t GetSoldierCount();
    uint32_t GetSoldierID(uint32_t index) const;
    uint32_t GetSoldierIndex(uint32_t soldierId) const;
    void ClearSoldierSlot(uint32_t soldierId);
    void SetReservedGrid(uint32_t soldierId, int32_t x, int32_t y);
    bool IsGridReservedByOther(uint32_t soldierId, int32_t x, int32_t y, uint32_t& index) const;
    uint32_t GetGuardTargetID() { return GetAttachedEntityOfType(kLeaderGuardTarget); }
    uint32_t GetWarMachineID() { return GetAttachedEntityOfType(kLeaderAttachedToWarMachine); }
    // The leader's fight behavior, found by its class and kept once found;
    // null while it has none.
    static constexpr uint32_t kLeaderFightBehaviorClassId = 0x0EE4FAC5u;
    CBehavior* GetLeaderFightBehavior();
    bool TransferSoldier(uint32_t soldierId, uint32_t newLeaderId);
    // The battalion lost its last soldier: the leader goes unless it may
    // exist without soldiers.
    void OnBattalionEmpty();
    void CollectSoldierIDs(std::vector<uint32_t>& list);
    bool CanLeaderCheckSoldiers();
    void KillSoldiers();
    void CheckSoldiersReachable();
    void SortSoldiersByDistance();
    void UpdateDerivedExploration();
    void UpdateBigUnitNear();
    void AcquireSoldierGrid();
    void ReleaseSoldierGrid();
    const std::vector<int32_t>& GetSoldierOrder() const { return SoldierIdxList; }
    const std::vector<SSoldierSlot>& GetSlots() const { return Soldiers; }

    C2DVector DerivedExplorationCenter;
    float DerivedExplorationRange = 0.0f;
    bool SoldiersKilled = false;
    bool BigUnitNear = false;
    bool CanExistWithoutSoldiers = false;
    bool AddedToUnitsWithExplorationRangeList = false;
    int32_t GridReferenceCount = 1;

private:
    void HandleEventAddSoldier(Tw::CEvent& event);
    // A soldier leaves the battalion: its link, slot and leader mark go and
    // the entity manager runs it again.
    void HandleEventSoldierLeaves(Tw::CEvent& event);
    // Asks the soldier's limited attachments to let the leader observe it;
    // whether the link stands.
    bool LinkSoldier(CEntity& soldier);
    void HandleEventDied(Tw::CEvent& event);
    // The sound of the fight the leader or its war machine is in.
    void PostCombatSound();
    CMilitarySoldier* GetSoldier(const SSoldierSlot& slot) const;
    void SetExplorerListed(bool listed);

    std::vector<SSoldierSlot> Soldiers;
    std::vector<int32_t> SoldierIdxList;
    // Not stored.
    bool m_TurnRunning = false;
    CBehavior* m_LeaderFight = nullptr;
    bool m_IsMovingCacheActive = false;
    mutable int32_t m_IsMovingCache = 2;  // 2: not cached
};

class CMilitarySoldier : public CSettler {
public:
    static constexpr uint32_t kClassId = 0xC1CB41A5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void RemoveFromWorld(bool keepEffect) override;
    void Delete(bool keepEffect) override;
    void InitEntityAfterLoad() override;
    bool IsMoving() const override;

    void SetLeaderID(uint32_t id) { LeaderID = static_cast<int32_t>(id); }
    // The soldier's movement behavior, found by its class and kept once
    // found; null while it has none.
    static constexpr uint32_t kMovementBehaviorClassId = 0x62F62435u;
    CBehavior* GetMilitarySoldierMovementBehavior();

    int32_t LeaderID = 0;
    int32_t AttackerCount = 0;

private:
    CBehavior* m_Movement = nullptr;
};

}  // namespace EGL
