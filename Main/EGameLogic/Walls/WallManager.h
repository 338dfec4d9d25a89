#pragma once
// EGL::CWallManager: the logic's record of every wall segment (gates
// included) and every turret, the directions of the segments that end at
// each turret position, and the questions units, buildings and plans ask
// about walls (turrets near a point, lines across walls, walk heights,
// costs).  It replaces and orients turrets and describes the standing walls
// as plans.  The wall entities enter and leave its sets themselves.

#include <cstdint>
#include <functional>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Props/GoodAmounts.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

class CEntity;
class CEntityCreator;
class CWallBase;
class CWallGatePlan;
class CWallPlan;
class CWallSegment;
class CWallSegmentBase;
class CWallTurret;

// The class identifier of the wall gate entity.
constexpr uint32_t kWallGateClassId = 0x57AF66C4u;

// The directions, seen from one turret position, of the segments that end
// there (radians in [0, 2pi), ascending).
struct SSegmentOrientations {
    C2DVector Pos;
    std::vector<float> Orientations;
};

class CWallManager : public ILogicPart, public ISavedState {
public:
    // Attachment type set by military commands on units that stand on a
    // wall or tower; such units see over walls.
    static constexpr int32_t kAttachmentOverWalls = 134;
    static constexpr uint32_t kEventEntityLeft = 0x23010;

    // The newest manager becomes the current one (and installs the wall
    // line test of the sector predicates); it stops being current when it
    // goes.
    CWallManager();
    ~CWallManager() override;
    CWallManager(const CWallManager&) = delete;
    CWallManager& operator=(const CWallManager&) = delete;

    // Registration by the wall entities.
    void AddSegment(uint32_t id);
    void RemoveSegmentID(uint32_t id);
    void AddTurret(uint32_t id);
    void RemoveTurretID(uint32_t id);
    void Clear();
    const std::vector<uint32_t>& GetSegments() const { return m_Segments; }
    const std::vector<uint32_t>& GetTurrets() const { return m_Turrets; }

    // Orientation list.
    void AddSegmentOrientation(const C2DVector& position, float angle);
    void RemoveSegmentOrientation(const C2DVector& position, float angle);
    int32_t FindOrientationRecord(const C2DVector& position) const;
    const std::vector<SSegmentOrientations>& GetOrientationRecords() const { return m_Orientations; }

    // Lookups by entity ID: null when the ID is not valid or names another
    // kind of entity.
    static CWallSegment* GetWallSegmentByID(uint32_t id);
    static CWallTurret* GetWallTurretByID(uint32_t id);
    static CWallSegmentBase* GetWallSegmentBaseByID(uint32_t id);
    static CWallBase* DynamicCastToWallBase(CEntity* entity);

    // The nearest turret below the radius (any distance for a negative
    // radius) whose type the segment type accepts (any type for 0); 0 when
    // none, or when the segment type is no wall segment type.
    uint32_t FindTurretNear(const C2DVector& position, float radius, uint32_t segmentType) const;
    static float GetTurretSnapRadius(uint32_t type, bool forGate);
    static bool IsLowerTurretPriority(uint32_t typeA, uint32_t typeB);
    static bool IsLowerTurretPriorityByID(uint32_t turretA, uint32_t turretB);
    static uint32_t GetCommonTurret(uint32_t segmentA, uint32_t segmentB);

    // Lines and walls.  The wall line of a segment runs between its turrets
    // and reaches past each by the turret's width.
    static void GetSegmentLine(uint32_t segment, C2DVector& start, C2DVector& end);
    static bool DoesLineMissSegment(uint32_t segment, const C2DVector& from, const C2DVector& to, float length);
    static bool DoesLineMissSegmentByPoints(uint32_t segment, const C2DVector& from, const C2DVector& to);
    bool IsLineFreeOfWalls(const C2DVector& from, const C2DVector& to, uint32_t skipSegment) const;
    bool IsLineFreeOfWallsBetweenPositions(const C2DVector& a, const C2DVector& b) const {
        return IsLineFreeOfWalls(a, b, 0);
    }
    bool IsLineFreeOfWallsBetweenEntities(uint32_t entityA, uint32_t entityB) const;
    // The height of a unit standing on a wall piece; -1 when it stands on
    // none.
    static float GetWallWalkHeight(uint32_t entity);
    static bool IsWallSegmentFreeToMount(uint32_t id);
    // A worker of the type from the player's storehouse; 0 without one.
    static uint32_t GetWorkerFromStoreHouse(uint32_t workerType, int32_t player);

    // Costs.
    static void GetWallCost(CGoodAmounts& list, uint32_t segmentType, float length);
    static void GetPlanCost(CGoodAmounts& list, const CWallPlan& plan);
    static void GetGatePlanCost(CGoodAmounts& list, const CWallGatePlan& plan);
    static bool CanAffordPlan(const CWallPlan& plan);
    static bool CanAffordGatePlan(const CWallGatePlan& plan);
    static void PayPlanCost(const CWallPlan& plan);
    static void PayGatePlanCost(const CWallGatePlan& plan);

    // Changes.
    void ReplaceTurret(uint32_t oldTurret, uint32_t newTurret);
    void OrientTurret(uint32_t turret);
    static void SetTurretTwin(uint32_t existing, uint32_t added);

    // Export of the standing walls as plans.
    void ExportWallPlans(std::vector<CWallPlan>& wallPlans, std::vector<CWallGatePlan>& gatePlans) const;
    static void SegmentToWallPlan(uint32_t segment, std::vector<CWallPlan>& wallPlans);
    static void GateToGatePlan(uint32_t gate, std::vector<CWallGatePlan>& gatePlans);

    // The "WallManager" block of the logic's save: the two sets and the
    // orientation list.  Reading clears them first.
    void Serialize(Tw::ISerializer* serializer);
    void SerializeState(Tw::ISerializer* serializer) override { Serialize(serializer); }

    bool GetBuildImmediately() const { return m_BuildImmediately; }
    void SetBuildImmediately(bool value) { m_BuildImmediately = value; }

    // Creates an entity as the logic does (the game logic when one exists);
    // its ID, 0 on failure.
    static uint32_t CreateEntity(const CEntityCreator& creator);

private:
    std::vector<uint32_t> m_Segments;  // sorted ascending
    std::vector<uint32_t> m_Turrets;   // sorted ascending
    std::vector<SSegmentOrientations> m_Orientations;
    bool m_BuildImmediately = false;
    CWallManager* m_Previous = nullptr;
};

// The current wall manager; null while there is none.
CWallManager* GetWallManager();

}  // namespace EGL
