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
#include "EGameLogic/MapLoader/LoaderWorld.h"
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
struct SPlacementContext;

// The class identifier of the wall gate entity.
constexpr uint32_t kWallGateClassId = 0x57AF66C4u;

// The directions, seen from one turret position, of the segments that end
// there (radians in [0, 2pi), ascending).
struct SSegmentOrientations {
    C2DVector Pos;
    std::vector<float> Orientations;
};

class CWallManager : public ILogicPart, public ISavedState, public IMapWallBuilder {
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

    // Export of the standing walls as plans.  A segment's plan runs between
    // its turrets; the end of a turret that is gone is the segment's own.
    // Without a storehouse the plan keeps the way the segment faces.  A
    // segment without a player or turret type gives no plan (a log line says
    // so).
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
    // What the placement checks of the plans read: the game logic's
    // landscape and map (no landscape without a game logic, unless one was
    // given).
    static SPlacementContext GetPlacementContext();
    static void SetPlacementLandscape(const class CLandscape* landscape);

    // --- building from plans (WallBuilding.cpp) ------------------------------------------
    // Every created entity's ID is appended to the list when one is given.
    // A wall: false (and nothing paid) when the plan is not valid or a piece
    // could not be made; the pieces made stay.  A plan that would give a
    // broken wall (FindPlanFault) is refused with a log line before anything
    // is made, forced or not.
    bool BuildWallFromPlan(CWallPlan& plan, std::vector<uint32_t>* created);
    // Why the plan (two points or more) cannot give a whole wall: a point
    // that is no number, types that are no wall segment and turret, or a
    // last point that would take the turret of the point before it; null
    // when it can.
    const char* FindPlanFault(const CWallPlan& plan) const;
    // A gate with its turrets: the gate's ID, 0 when the plan is not valid
    // (unless forced) or a piece could not be made; then nothing made by
    // this call stays and nothing is paid.
    uint32_t BuildWallGateFromPlan(CWallGatePlan& plan, std::vector<uint32_t>* created, bool force);
    // One construction site per edge and the plan paid once; false (nothing
    // kept, nothing paid) when the plan is not valid or a site could not be
    // made.  The caller tells the scripts of the placement.
    bool PlaceWallConstructionSites(CWallPlan& plan);
    // A gate construction site for a valid plan; its ID, 0 when none.
    static uint32_t PlaceWallGateConstructionSite(CWallGatePlan& plan);
    static float GetTurretOrientationForPlanPoint(uint32_t turretType, float orientation);
    static void LinkSegment(uint32_t segment, uint32_t first, uint32_t second);

    // IMapWallBuilder (the map loader's view).
    uint32_t BuildWallGateFromPlan(CWallGatePlan& plan, bool force) override {
        return BuildWallGateFromPlan(plan, nullptr, force);
    }
    bool BuildWallFromPlan(CWallPlan& plan, std::vector<uint32_t>& created) override {
        return BuildWallFromPlan(plan, &created);
    }
    void ExportWallPlans(std::vector<CWallPlan>& walls, std::vector<CWallGatePlan>& gates) override {
        static_cast<const CWallManager*>(this)->ExportWallPlans(walls, gates);
    }
    bool IsWrittenAsPlan(uint32_t entityId) const override;

private:
    // 0 when a piece could not be made.
    uint32_t CreateWallEntity(uint32_t type, const C2DVector& position, int32_t player, float orientation,
                              std::vector<uint32_t>* created, bool withSiteHealth);
    uint32_t CreateSegmentFromPlan(const CWallPlan& plan, uint32_t edge, std::vector<uint32_t>* created);
    uint32_t CreateTurretAtPlanPoint(const CWallPlan& plan, uint32_t index, std::vector<uint32_t>* created);
    uint32_t CreateTurretReplacing(uint32_t type, int32_t player, uint32_t oldTurret, std::vector<uint32_t>* created);
    // The turret at a plan point: an existing one found there (replaced or
    // twinned as the build asks) or a new one.
    uint32_t FindOrCreatePlanTurret(const CWallPlan& plan, uint32_t index, std::vector<uint32_t>* created);
    uint32_t CreateFirstTurret(const CWallPlan& plan, std::vector<uint32_t>* created);
    uint32_t CreateSegmentAndNextTurret(const CWallPlan& plan, uint32_t edge, uint32_t previous,
                                        std::vector<uint32_t>* created, bool& complete);
    bool FinishWall(const CWallPlan& plan, uint32_t previous, std::vector<uint32_t>* created);
    uint32_t CreateOrReuseTurretForGate(bool& createdNew, uint32_t type, const C2DVector& position,
                                        const CWallGatePlan& plan, std::vector<uint32_t>* created);

    std::vector<uint32_t> m_Segments;  // sorted ascending
    std::vector<uint32_t> m_Turrets;   // sorted ascending
    std::vector<SSegmentOrientations> m_Orientations;
    bool m_BuildImmediately = false;
    float m_BuildOrientation = 0.0f;  // of the wall being built
    CWallManager* m_Previous = nullptr;
};

// The current wall manager; null while there is none.
CWallManager* GetWallManager();

}  // namespace EGL
