#pragma once
// EGL::CMilitaryMovementBehavior: the movement of soldiers, battalion
// leaders, siege engines and knights.  The military commands drive it
// through events, each running one call of its step loop with a budget of
// thousandths of a turn.  It plans a coarse path over tiles, fine paths
// over squares to the next coarse waypoint, and walks at most twelve fine
// waypoints of each fine path, kept in a ring of 64.  It turns at a
// rotation speed per second, steps strictly inside its player sector and,
// when standing units take the squares ahead, switches to a collision-
// avoiding fine path for a while.

#include <cstdint>
#include <memory>
#include <vector>

#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/Movement/MovementBehaviorProps.h"
#include "EGameLogic/Paths/CoarsePath.h"

namespace EGL {

class CMilitaryUnitPath;

class CMilitaryMovementBehaviorProps : public CMovementBehaviorBaseProps {
public:
    static constexpr uint32_t kClassId = 0xE1D14C75u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
};

// A fine waypoint of the ring.
struct SMilitaryWaypoint {
    static constexpr uint32_t kFlags = 0x600;

    C2DVector Pos;
    uint32_t Flags = kFlags;

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

// A ring of 64 waypoints: item i (0 the front) lives in slot
// (front + i) mod 64; pushing onto a full ring drops its front first.
class CMilitaryWaypointRing {
public:
    static constexpr int32_t kCapacity = 64;

    void Push(const C2DVector& position);
    void PopFront();
    void Clear() { m_Size = 0; }
    int32_t GetSize() const { return m_Size; }
    int32_t GetFront() const { return m_Front; }
    // Null outside 0 .. size - 1.
    const SMilitaryWaypoint* Get(int32_t index) const;
    SMilitaryWaypoint* Get(int32_t index);

    // The block "SmoothedFinedPath".  Reading refuses a front, a size or an
    // item count that does not fit the ring, and a waypoint of the ring that
    // is no finite position (Tw::CException).
    void Serialize(Tw::ISerializer* serializer);

private:
    int32_t m_Front = 0;
    int32_t m_Size = 0;
    SMilitaryWaypoint m_Items[kCapacity];
};

class CMilitaryMovementBehavior : public CMovementBehaviorBase {
public:
    static constexpr uint32_t kClassId = 0x0B44F7F5u;
    // Steps in a row without progress before a move fails.
    static constexpr int32_t kMaxZeroSteps = 100;
    // Fine waypoints walked of one fine path.
    static constexpr int32_t kMaxFineWaypoints = 12;
    // Ring steps after which collision avoidance is switched off again.
    static constexpr int32_t kCollisionAvoidanceSteps = 24;
    // Ring items straightened at most.
    static constexpr int32_t kMaxStraightened = 18;

    CMilitaryMovementBehavior();
    ~CMilitaryMovementBehavior() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    uint32_t GetSerializationVersion() const override { return 1; }
    // Reading refuses a fine path of another class than the unit paths
    // (Tw::CException).
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;

    int32_t Move(int32_t thousandths) override;
    int32_t MoveStraight(int32_t thousandths) override;
    int32_t Turn(int32_t thousandths) override;
    float GetCurrentRotationSpeed() const override;
    // In a meta-formation only its pace maker changes speed, and the
    // formation's with its own.
    void SetSpeedFactor(float factor) override;
    void GetDebugCoarseWaypoints(std::vector<C2DVector>& out) const override;
    void GetDebugFineWaypoints(std::vector<C2DVector>& out) const override;

    virtual std::unique_ptr<CMilitaryUnitPath> CreateFinePath();
    virtual void CheckOwnSquare(CMovingEntity& entity);
    // Some occupant of the square stands still.
    virtual bool IsSquareTaken(CMovingEntity& entity, const C2DVector& position);
    // True when the move must stop.
    virtual bool OnWayBlocked(CMovingEntity& entity);
    virtual bool CanWalkAfterTurn(float radians) const;
    virtual bool IsCollisionAvoidanceExpired() const { return CollisionAvoidanceCounter > kCollisionAvoidanceSteps; }
    virtual bool UsesFormationPath() const { return false; }

    // Turns towards the angle within the budget; the thousandths used.
    int32_t TurnStep(float radians, int32_t thousandths);
    CMilitaryUnitPath* GetFinePath() const { return m_FinePath.get(); }
    const CMilitaryWaypointRing& GetRing() const { return m_Ring; }
    CMilitaryWaypointRing& GetRing() { return m_Ring; }

    CCoarsePath CoarsePath;
    int32_t FineWayPointIndex = -1;
    bool CollisionAvoidanceMayBeActivated = false;
    int32_t CollisionAvoidanceCounter = 0;
    float TurnSpeedModifier = 1.0f;
    float MetaFormationSpeedFactor = 1.0f;
    float CurrentSpeed = 0.0f;
    float LastSpeed = 0.0f;
    int32_t ZeroStepCounter = 0;

protected:
    bool AcceptsProps(const CBehaviorProps* props) const override;
    void SwitchCollisionAvoidanceOn(CMovingEntity& entity);
    bool IsCollisionAvoidanceOn() const;

    std::unique_ptr<CMilitaryUnitPath> m_FinePath;

private:
    int32_t RunStepLoop(int32_t thousandths);
    bool IsOutOfSector(const C2DVector& position) const;
    bool UpdateNextWaypoint();
    bool Repath();
    bool CalculateCoarsePath();
    void SkipNearCoarseWaypoints();
    bool NewFinePath();
    bool AdvanceWaypoint();
    float MilitaryStep(float allowed);
    float RotationFor(int32_t thousandths) const;
    C2DVector RingItemOrPosition(int32_t index) const;
    uint32_t TileOf(const C2DVector& position) const;
    void HandleEventMoveToPosition(Tw::CEvent& event);
    void HandleEventMove(Tw::CEvent& event);
    void HandleEventMoveStraight(Tw::CEvent& event);
    void HandleEventTurnSpeedModifier(Tw::CEvent& event);

    CMilitaryWaypointRing m_Ring;
};

}  // namespace EGL
