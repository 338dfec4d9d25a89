#pragma once
// The unit goals that put a computer player's battalions and siege engines
// into position for an assault: a battalion mounts a building, a city wall
// or a siege tower, crews a catapult, invades a city by forcing a wall gate
// open, and a siege-engine cart is unfolded into its engine on a free spot.
// Each follows the reservation convention of CGoalUnitBase: a goal that
// takes control of its unit clears the record's Visible flag and sets it
// again when it ends.

#include <cstdint>

#include "AI/Goals/GoalUnitBase.h"
#include "EGameLogic/Core/2DVector.h"

namespace EAI {

// --- commands and queries ---------------------------------------------------------------------

enum ESiegeUnitCommand : uint32_t {
    UNIT_COMMAND_MOUNT_WALL = 0x2102C,
    UNIT_COMMAND_OPERATE_WAR_MACHINE = 0x2102E,
    UNIT_COMMAND_LEAVE_WAR_MACHINE = 0x21041,
    UNIT_COMMAND_MOUNT_SIEGE_TOWER = 0x2104C,
    UNIT_COMMAND_OPEN_GATE = 0x21051,
    UNIT_COMMAND_MOUNT_BUILDING = 0x21053,
    UNIT_COMMAND_LEAVE_BUILDING = 0x21054,
};

enum ESiegeUnitQuery : uint32_t {
    UNIT_QUERY_CAN_MOUNT_WALL = 0x20097,
    UNIT_QUERY_CAN_MOUNT_BUILDING = 0x20098,
    UNIT_QUERY_IS_SIEGE_TOWER = 0x200DA,
};

// The leader's answer that he can mount the target now.
constexpr int32_t kMountQueryYes = 2;

void CommandMountBuilding(int32_t player, uint32_t unit, uint32_t building);
void CommandLeaveBuilding(int32_t player, uint32_t unit, const EGL::C2DVector& position);
// Refused by the logic unless the segment is free to mount.
void CommandMountWall(int32_t player, uint32_t unit, uint32_t segment);
void CommandMountSiegeTower(int32_t player, uint32_t unit, uint32_t tower);
// The tower order given to a battalion on board takes it off the tower: the
// same command as mounting.
void CommandLeaveSiegeTower(int32_t player, uint32_t unit, uint32_t tower);
void CommandOperateWarMachine(int32_t player, uint32_t unit, uint32_t machine);
// The leader crewing the war machine lets go of it.
void CommandLeaveWarMachine(int32_t player, uint32_t machine);
void CommandOpenGate(int32_t player, uint32_t unit, uint32_t gate);

// The leader's mount query on the target (0x20097 or 0x20098): true when he
// can mount it now.
bool CanMountNow(uint32_t leader, uint32_t query, uint32_t target);

// --- goals ------------------------------------------------------------------------------------

// Keeps a battalion mounted on a building (a mountable tower, a wall
// segment).  Never completes by itself; ends failed when the building goes
// or the leader refuses it, and brings the battalion down when it ends.
class CGoalUnitMountBuilding : public CGoalUnitBase {
public:
    static constexpr uint32_t kClassId = 0x12C41695;

    explicit CGoalUnitMountBuilding(int32_t owner = 0, uint32_t unit = 0, int32_t building = 0)
        : CGoalUnitBase(owner, unit), BuildingBuildingID(building) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    int32_t DoActivate() override { return GOAL_STATUS_ACTIVE; }
    int32_t DoProcess(int32_t turn) override;
    void DoTerminate() override;

    int32_t GetBuildingID() const { return BuildingBuildingID; }

protected:
    int32_t BuildingBuildingID = 0;
};

// A battalion takes over a catapult and crews it while it is attached to a
// war machine or on its way to this one.  Completes when the catapult goes.
class CGoalUnitOperateCatapult : public CGoalUnitBase {
public:
    static constexpr uint32_t kClassId = 0x57126FC5;

    explicit CGoalUnitOperateCatapult(int32_t owner = 0, uint32_t unit = 0, uint32_t catapult = 0)
        : CGoalUnitBase(owner, unit), CatapultID(catapult) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    int32_t DoActivate() override;
    int32_t DoProcess(int32_t turn) override;
    void DoTerminate() override;

    uint32_t GetCatapultID() const { return CatapultID; }

protected:
    uint32_t CatapultID = 0;
};

// A battalion boards a siege tower; completes once it is on board.
class CGoalUnitMountSiegeTower : public CGoalUnitBase {
public:
    static constexpr uint32_t kClassId = 0x779D8975;
    // The player sector the leader and the tower must share off the wall.
    static constexpr int32_t kReachSectorType = 3;

    explicit CGoalUnitMountSiegeTower(int32_t owner = 0, uint32_t unit = 0, int32_t tower = 0)
        : CGoalUnitBase(owner, unit), TowerID(tower) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    int32_t DoActivate() override { return GOAL_STATUS_ACTIVE; }
    int32_t DoProcess(int32_t turn) override;
    void DoTerminate() override;

    // Whether the battalion may board the tower now: a live tower (anything
    // that is no siege tower passes), crewed with enough soldiers, taking
    // this battalion, whose live leader is on no war machine and reaches it.
    bool CanBoardTower() const;

protected:
    int32_t TowerID = 0;
};

// Keeps a battalion on a wall segment and counts the turns it stands there.
// Completes when the segment is down to a tenth of its health; fails when
// it is gone or the leader refuses it.
class CGoalUnitMountWall : public CGoalUnitBase {
public:
    static constexpr uint32_t kClassId = 0xAB14FF85;

    explicit CGoalUnitMountWall(int32_t owner = 0, uint32_t unit = 0, int32_t segment = 0)
        : CGoalUnitBase(owner, unit), WallSegmentID(segment) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    int32_t DoActivate() override;
    int32_t DoProcess(int32_t turn) override;
    // A battalion on the segment comes down at a turret and is released;
    // one that never reached it stays reserved.
    void DoTerminate() override;

    int32_t GetWallSegmentID() const { return WallSegmentID; }
    uint32_t GetMountTime() const { return MountTime; }
    uint32_t GetMountDuration() const { return MountDuration; }

protected:
    int32_t WallSegmentID = 0;
    uint32_t MountTime = 0;
    uint32_t MountDuration = 0;
};

// A battalion holds a wall gate open.  Completes at once for a gate that is
// held open already, and when another leader holds it.
class CGoalUnitForceGateOpen : public CGoalUnitBase {
public:
    static constexpr uint32_t kClassId = 0xA47A82C5;

    explicit CGoalUnitForceGateOpen(int32_t owner = 0, uint32_t unit = 0, int32_t gate = 0)
        : CGoalUnitBase(owner, unit), GateID(gate) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    int32_t DoActivate() override;
    int32_t DoProcess(int32_t turn) override;
    void DoTerminate() override { Release(); }

    int32_t GetGateID() const { return GateID; }

protected:
    int32_t GateID = 0;
};

// A battalion inside an enemy's walls (off a siege tower) finds the nearest
// hostile gate that is not held open, comes down from the wall and forces
// the gate; it ends, failed, when its gate goal ends.
class CGoalUnitInvadeCity : public CGoalUnitBase {
public:
    static constexpr uint32_t kClassId = 0x4B9AA2E5;
    static constexpr float kGateSearchRange = 3600.0001f;
    static constexpr float kLargestSearchRange = 6400.0f;

    explicit CGoalUnitInvadeCity(int32_t owner = 0, uint32_t unit = 0) : CGoalUnitBase(owner, unit) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    int32_t DoActivate() override;
    int32_t DoProcess(int32_t turn) override;
    int32_t DoSubGoalFinished(int32_t status) override;
    void DoTerminate() override;

    int32_t GetGateID() const { return GateID; }
    // Where the battalion comes down from the segment it occupies: the first
    // turret's free leave position, the second's when it is nearer the gate.
    // False when the segment or both turrets are gone.
    bool GetWallExit(uint32_t segment, EGL::C2DVector& exit) const;

protected:
    int32_t GateID = 0;
};

// Unfolds a siege-engine cart (catapult, siege-engine, siege-tower or
// battering-ram cart) into its engine: at once where the engine fits, else
// after moving to a free spot, at most five times.  Completes when the new
// engine has finished unfolding.
class CGoalUnitTransformSiegeEngineCart : public CGoalUnitBase {
public:
    static constexpr uint32_t kClassId = 0x800AE065;
    static constexpr int32_t kMaxMoves = 5;
    static constexpr int32_t kSpotSearchSquares = 60;
    static constexpr int32_t kSpotSize = 3;

    explicit CGoalUnitTransformSiegeEngineCart(int32_t owner = 0, uint32_t unit = 0) : CGoalUnitBase(owner, unit) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    int32_t DoActivate() override;
    int32_t DoProcess(int32_t turn) override;
    int32_t DoSubGoalFinished(int32_t status) override;
    void DoTerminate() override {}

    // The first free spot from the cart outwards where the engine fits;
    // false when none lies within kSpotSearchSquares.
    bool FindFreeSpot(EGL::C2DVector& spot) const;

    int32_t GetSiegeEngineID() const { return SiegeEngineID; }
    int32_t GetTransformationTryCounts() const { return TransformationTryCounts; }
    int32_t GetBlockingSize() const { return BlockingSize; }

protected:
    // 1 when the engine fits where the cart stands or a move to a free spot
    // began, 0 when there is no spot, 3 when the cart is gone.
    int32_t PlaceCart();
    // The engine type the cart unfolds into (0 without a cart).
    uint32_t EngineType() const;
    bool EngineFitsAt(const EGL::C2DVector& position) const;

    int32_t BlockingSize = 0;
    int32_t TransformationTryCounts = 0;
    int32_t SiegeEngineID = 0;
};

}  // namespace EAI
