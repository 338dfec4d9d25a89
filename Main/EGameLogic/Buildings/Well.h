#pragma once
// EGL::CWell: a worker-less upgradable building at which settlers fetch
// water, standing on a ring of positions around it whose radius grows with
// the level; it counts the users of each position.  The marketplace is a
// well.  EGL::CWellProps: the ring radius per level and the shallow-water
// kind, whose users stand at the entrance.

#include <cstdint>
#include <vector>

#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Buildings/UpgradableBuildingProps.h"

namespace EGL {

class CWellProps : public CUpgradableBuildingProps {
public:
    static constexpr uint32_t kClassId = 0x75906B45u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    bool ShallowWaterWell = false;
    std::vector<float> WellApproachDistances;  // the ring radius per level
};

class CWell : public CWorkerLessUpgradableBuilding {
public:
    static constexpr uint32_t kClassId = 0x6EE7D7D5u;

    struct SPositionAndUseCount {
        float Orientation = 0.0f;  // around the well, relative to its orientation
        uint32_t UseCount = 0;
    };
    struct SEntityIDToSlotMapping {
        int32_t ID = 0;
        uint32_t Slot = 0;
    };

    // Users of a position are linked to the well under this type; the well
    // hears the event when one breaks the link and frees its position.
    static constexpr int32_t kEventUserDetached = 0x2008D;

    // The place the user is given: Position, and WalkFirst when the user is
    // to walk there first and ask again (nothing is assigned then).
    struct SAssignedPosition {
        C2DVector Position;
        bool WalkFirst = false;
    };

    CWell();

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void InitEntityFromProperties() override;
    void InitEntityAfterLoad() override;
    // Each change of the level lays the ring anew for its radius.
    void SetUpgradeLevel(int32_t level) override;
    void OnUpgradeFinished() override;
    void CollapseUpgradeLevel() override;

    // Null when the type's props are no well props.
    const CWellProps* GetWellProps() const { return m_WellProps; }
    // The ring radius of the current level (the last entry above the list,
    // 0 for a negative entry or without props).
    float GetRadius() const;
    // The ring's positions lie 150 world units apart: their number (none
    // on a ring too small for one, at most what a stored ring holds) and
    // the angle between neighbours.
    uint32_t GetRingPositionCount() const;
    float GetAngleStep() const;
    // Empties the ring and lays it anew for the current radius (nothing for
    // a shallow-water well).
    void RebuildPositions();

    // Hands the user the ring position nearest its direction (the least
    // used one when that is taken), linking it to the well; a user far
    // round the ring from it is sent there first.  A shallow-water well,
    // and a well whose ring holds no position, put their users at the
    // entrance and count nothing.
    SAssignedPosition AssignPosition(uint32_t userId);
    // Frees the user's position and unlinks it.
    void ReleasePosition(uint32_t userId);
    // Every well the entity is linked to frees its position.
    static void LeaveWell(uint32_t entityId);

    std::vector<SPositionAndUseCount> PositionsAtWellAndUsageCounts;
    std::vector<SEntityIDToSlotMapping> OccupiedPositionsAtWell;

private:
    void TakeWellProps();
    void HandleEventUserDetached(Tw::CEvent& event);

    const CWellProps* m_WellProps = nullptr;
};

}  // namespace EGL
