#pragma once
// The wall pieces: EGL::CWallBase (what turrets, segments and gates share),
// EGL::CWallSegmentBase (a piece between two turrets, with soldier places),
// EGL::CWallSegment (a plain segment of any length) and
// EGL::CWallSegmentRubble (what a destroyed segment leaves).  Segments and
// turrets keep links to each other; the wall manager keeps the lists.

#include <cstdint>
#include <memory>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Props/BlockingRect.h"

namespace EGL {

class CWallBaseProps;
class CWallSegmentBaseProps;
class CWallSegmentProps;
class CWallTurret;

// The display part of a segment or of rubble: the building's, plus the
// half-length.
class IWallSegmentDisplay : public IBuildingDisplay {
public:
    static constexpr uint32_t kPartId = 0xC874B714u;
    IWallSegmentDisplay(CBuilding& building, float (*halfLength)(const CBuilding&))
        : IBuildingDisplay(building), m_HalfLength(halfLength) {}
    uint32_t GetClassIdentifier() const override { return kPartId; }
    float GetHalfLength() const { return m_HalfLength(GetBuilding()); }

private:
    float (*m_HalfLength)(const CBuilding&);
};

class CWallSegmentBase;

class CWallBase : public CBuilding {
public:
    static constexpr uint32_t kClassId = 0xBFA8C814u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void InitEntityFromProperties() override;
    void InitEntityAfterLoad() override;
    // Walls never repair themselves and take the wall damage rates.
    int32_t GetRepairAlarmGoodDamageModification() const override;
    float GetDamageModificationPerTurn() const override;
    virtual float GetAutoRepairRate() const { return 0.0f; }

    virtual CWallSegmentBase* AsWallSegmentBase() { return nullptr; }
    virtual CWallTurret* AsWallTurret() { return nullptr; }
    virtual bool IsMountable() const;
    // Runs when the destroyed piece has collapsed; keepRubble true leaves
    // nothing behind.
    virtual void OnDestroyed(bool /*keepRubble*/) {}
    // The rubble comes from OnDestroyed once the piece has collapsed.
    bool LeavesRubbleWhenCrushed() const override { return false; }
    // An effect of the type (none for 0) at the piece, turned like it.
    void CreateCollapseEffect(uint32_t effectType);
    const CWallBaseProps* GetWallProps() const { return m_WallProps; }

    bool StartedKnockDownProcess = false;

protected:
    void CacheWallProps();
    const CWallBaseProps* m_WallProps = nullptr;
};

class CWallSegmentBase : public CWallBase {
public:
    static constexpr uint32_t kClassId = 0x90E099B4u;
    static constexpr int32_t kAttachmentKnockDownWorker = 152;
    static constexpr uint32_t kEventKnockDownWorkerReleased = 0x13002;

    CWallSegmentBase();
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void RemoveFromWorld(bool teardown) override;
    void InitFromCreator(const CEntityCreator& creator) override;
    void InitEntityFromProperties() override;
    void InitEntityAfterLoad() override;
    void GetAttackPoints(std::vector<C2DVector>& points) const override;
    bool Hurt(int32_t damage) override;
    void OnRepairComplete() override { UpdateDamagedModel(); }
    void OnCollapseFinished() override;
    CWallSegmentBase* AsWallSegmentBase() override { return this; }
    void OnDestroyed(bool keepRubble) override;
    void CreateRubble() override;
    bool IsMountable() const override;
    // A half-built segment follows the building's knock-down; a finished one
    // waits and asks both its turrets to follow.  The turret its worker
    // walks to is chosen first; an idle worker near the wall is sent there
    // when the storehouse lies in neither turret's sector.
    void KnockDown() override;
    // Not while burning or waiting, not for a type that cannot be knocked
    // down or with a turret missing; else when a worker can reach a turret:
    // from the storehouse, or an idle worker of the type's Worker.
    bool CanBeKnockedDown(bool feedback) override;
    // A finished segment's knock-down worker works at the turret it
    // approaches and is linked to the segment as well; the work starts once
    // for the segment and each turret.  A half-built segment's worker is the
    // building's.
    void AttachKnockDownWorker(uint32_t workerId) override;
    void DetachKnockDownWorker(uint32_t workerId) override;
    void StartKnockDown(uint32_t workerId) override;
    // The worker lets go of what it was knocking down; the turrets stop
    // waiting too.
    void CancelKnockDown() override;

    virtual float GetHalfLength() const;
    // The leader of the battalion blocking the segment; its soldiers are the
    // segment's leader soldiers.
    int32_t GetBattalionAttachmentType() const override { return ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT; }
    CEntity* GetBlockingLeader() const { return GetBlockingLeaderOfType(ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT); }
    const CWallSegmentBaseProps* GetSegmentBaseProps() const { return m_SegmentBaseProps; }

    C2DVector GetDirection() const;
    C2DVector GetStartPoint() const;
    C2DVector GetEndPoint() const;
    // SoldierSlotCount less the slots handed out, never below 0.
    uint32_t GetFreeSoldierSlotCount() const;
    // The next free slot (counted), (0, 0) when all are taken.
    C2DVector TakeNextSoldierSlot();
    void ClearSoldierSlotsInUse() { SoldierSlotsInUse = 0; }
    const std::vector<C2DVector>& GetSoldierSlots() const { return SoldierSlots; }

    void SetFirstTurret(uint32_t id);
    void SetSecondTurret(uint32_t id);
    uint32_t GetFirstTurret() const { return FirstTurret; }
    uint32_t GetSecondTurret() const { return SecondTurret; }
    // Lets a replaced turret's end name the new turret without touching
    // the turrets' lists (the wall manager moves them).
    void ReplaceTurretLink(uint32_t oldTurret, uint32_t newTurret);
    void LinkToTurrets(bool add);
    float GetFreeLength() const;
    // The turret a worker from the player's storehouse walks to: the one in
    // the storehouse's sector (unit size 1); with both, the one nearer by
    // walk from the storehouse's entrance to the turret's (the second on a
    // tie).  Null without both turrets, a storehouse or a match.
    CWallTurret* GetTurretToApproach() const;
    // Where units going to the segment go: the approach position for the
    // unit size of each end turret ((0, 0) for a missing one); answers how
    // many of the two are not (0, 0).
    uint32_t GetTurretApproachPositions(C2DVector& first, C2DVector& second, int32_t unitSize) const;
    // The same for a piece ever fully built and not waiting for knock-down
    // (weapons on gates); null otherwise.
    CWallTurret* GetTurretToApproachIfMountable() const;
    // The turret with the nearest idle worker of the type's Worker (a settler
    // of the player in task state 47, of the segment's sector type, whose
    // hands and load stacks are empty), measured by walk to the turret's
    // approach position; the first on a tie.  The worker goes to worker.
    CWallTurret* FindTurretNearestToIdleWorker(uint32_t* worker = nullptr) const;
    // Sale compensation: the wall cost between the turrets, scaled by the
    // logic's CompensationOnBuildingSale percentage.
    void GetKnockDownCompensation(CGoodAmounts& list) const override;

    uint32_t FirstTurret = 0;
    uint32_t SecondTurret = 0;
    std::vector<C2DVector> SoldierSlots;
    uint32_t SoldierSlotsInUse = 0;
    uint32_t TurretToApproachForKnockDown = 0;
    bool IsBeingRemovedFromLogic = false;

protected:
    void UpdateDamagedModel();
    void BuildSoldierSlots();
    const CWallSegmentBaseProps* m_SegmentBaseProps = nullptr;
};

class CWallSegment : public CWallSegmentBase {
public:
    static constexpr uint32_t kClassId = 0x9D3BEBD4u;

    CWallSegment();
    ~CWallSegment() override;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void InitFromCreator(const CEntityCreator& creator) override;
    void InitEntityFromProperties() override;
    void InitEntityAfterLoad() override;
    // The segment blocks its own rectangles, as long as it is, not its
    // type's; nothing before its construction has started.
    void ApplyBlocking() override;
    void RemoveBlocking() override;
    void ApplyBuildingBlocking(bool pushEntities) override;
    void RemoveBuildingBlocking() override;
    void RestoreBlocking() override;
    void LiftBlocking() override;
    const std::vector<CBlockingRect>& GetBlockingAreas() const override { return m_BlockingAreas; }
    const std::vector<CBlockingRect>& GetBuildBlockingAreas() const override { return m_BuildBlockingAreas; }
    void* QueryDisplayPart(uint32_t partId) override;
    bool IsMountable() const override;
    float GetHalfLength() const override { return HalfLength; }

    float GetBlockedAreaRadius() const;
    float GetBlockingReach() const override { return GetBlockedAreaRadius(); }
    void SetHalfLength(float length);
    const CWallSegmentProps* GetWallSegmentProps() const { return m_SegmentProps; }

    float HalfLength = 0.0f;

private:
    bool BlocksGround() const {
        return EnableBlockingUpdates && ConstructionStarted && (EntityFlags & kFlagBlockingRemoved) == 0;
    }
    void BuildAreaLists();
    void SetAreaLengths();
    std::vector<CBlockingRect> m_BlockingAreas;
    std::vector<CBlockingRect> m_BuildBlockingAreas;
    const CWallSegmentProps* m_SegmentProps = nullptr;
    std::unique_ptr<IWallSegmentDisplay> m_SegmentDisplay;
};

class CWallSegmentRubble : public CBuilding {
public:
    static constexpr uint32_t kClassId = 0x1A864795u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void InitFromCreator(const CEntityCreator& creator) override;
    void FillEntityCreator(CEntityCreator& creator) const override;
    void* QueryDisplayPart(uint32_t partId) override;

    float HalfLength = 0.0f;

private:
    std::unique_ptr<IWallSegmentDisplay> m_SegmentDisplay;
};

}  // namespace EGL
