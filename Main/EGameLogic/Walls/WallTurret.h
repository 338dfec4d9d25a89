#pragma once
// EGL::CWallTurret: a post of a wall.  It carries the segments and gates
// that end at it, goes with its last segment, and is replaced by a turret
// of higher priority when two walls meet at one place.

#include <cstdint>
#include <vector>

#include "EGameLogic/Walls/WallEntities.h"

namespace EGL {

class CWallTurretProps;

class CWallTurret : public CWallBase {
public:
    static constexpr uint32_t kClassId = 0xE899DDD4u;
    static constexpr int32_t kAttachmentTwin = 78;
    static constexpr int32_t kAttachmentReplacement = 101;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void RemoveFromWorld(bool teardown) override;
    void InitFromCreator(const CEntityCreator& creator) override;
    void InitEntityFromProperties() override;
    void InitEntityAfterLoad() override;
    void OnConstructionComplete() override;
    void OnCollapseFinished() override;
    void OnDestroyed(bool keepRubble) override;
    CWallTurret* AsWallTurret() override { return this; }
    // A finished turret goes down only with its segments; an unfinished one
    // follows the building's knock-down.
    bool CanBeKnockedDown(bool feedback) override;
    // Waits for knock-down once every segment it carries does.
    void KnockDown() override;
    // Stops waiting (its end piece too) and stands full again, without the
    // building's worker release.
    void CancelKnockDown() override;
    // The first of its segments due for knock-down gets the building's
    // abort (not the segment's), then the end piece when it is due.
    void AbortKnockDown() override;
    // Always due: a knock-down worker sent to the turret works there for
    // the segment it is linked to.  The wall's own checks read the
    // building's test.
    bool IsWaitingForKnockDown() const override { return true; }
    // Once ever finished, what the first of its segments due for knock-down
    // gives back; else the building's.
    void GetKnockDownCompensation(CGoodAmounts& out) const override;
    // Goes down only while behind the segments it carries, and takes no
    // damage from it.
    void UpdateKnockDown() override;
    // A turret rebuilt after a cancelled knock-down grows back at the
    // knock-down rate.
    void ExecuteTurn() override;
    int32_t GetIdleUntil(int32_t turn) const override {
        return IsCancellingKnockDown ? turn + 1 : CWallBase::GetIdleUntil(turn);
    }
    // The display reads the turret's segments through these.
    uint32_t GetLeaderSoldierID(uint32_t index) const override { return GetSegmentID(index); }
    uint32_t GetLeaderSoldierCount() const override { return GetSegmentCount(); }

    uint32_t GetSegmentCount() const { return static_cast<uint32_t>(Segments.size()); }
    uint32_t GetSegmentID(uint32_t index) const {
        return index < Segments.size() ? static_cast<uint32_t>(Segments[index]) : 0;
    }
    void AddSegment(uint32_t id) { Segments.push_back(static_cast<int32_t>(id)); }
    // Takes the segment out; the turret goes with its last one (collapsing
    // when the segment was destroyed).
    void RemoveSegment(uint32_t id, bool destroyed);
    void ClearSegments() { Segments.clear(); }
    bool SharesSegmentWith(const CWallTurret& other, bool withTwins) const;
    // Creates a turret of the best type its finished segments offer (the
    // caller excluded) and replaces this one by it when the type differs.
    void CheckTurretType(uint32_t excludedSegment);
    // Takes over the segments of the turret this one replaces, which goes;
    // false when no turret is being replaced by this one.
    bool FinishReplacement();
    void DeleteReplacedEntity() override;
    // Closes the gap to water (first) or blocked terrain near the turret
    // with an end piece.
    void ConnectToBlockedTerrain(bool buildImmediately);
    uint32_t CreateEndPiece(const std::vector<C2DVector>& squares, const C2DVector& position, uint32_t type,
                            bool buildImmediately);
    const CWallTurretProps* GetTurretProps() const { return m_TurretProps; }

    bool IsCancellingKnockDown = false;
    bool IsBeingReplaced = false;
    int32_t ConnectionToBlockedTerrainEntityID = 0;
    std::vector<int32_t> Segments;

private:
    // The first segment whose knock-down is due (the building's test).
    CWallSegmentBase* FirstSegmentWaitingForKnockDown() const;
    // The end piece when it is a building.
    CBuilding* GetEndPiece() const;
    // Hands what this turret held on to the turret taking its place.
    void GiveWayTo(CWallTurret& other);

    const CWallTurretProps* m_TurretProps = nullptr;
};

}  // namespace EGL
