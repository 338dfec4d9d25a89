#pragma once
// EGL::CMilCommandThiefWalk: what the steal and deliver commands of a thief
// share: the walk to a building's entrance, through the building's
// waypoints (the first EnterWayPointCount lead in, the rest out), the stay
// inside and the step aside onto a free square once out.  While inside the
// thief holds the building as ATTACHMENT_THIEF_BLOCKING_BUILDING, which
// keeps a second thief out; the command gives the building free and turns
// the thief's collision on again when it goes.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Fight/MilCommand.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

class CBuilding;
class CEntity;
class CThiefBehavior;

class CMilCommandThiefWalk : public CMilCommand {
public:
    enum ESubState : int32_t {
        SubNone = 0,
        SubApproaching = 1,
        SubEntering = 2,
        SubAtWork = 3,
        SubStaying = 4,
        SubLeaving = 5,
        SubSteppingAside = 6,
    };
    // The thief stays inside until the turn is beyond the turn of the work
    // plus this.
    static constexpr int32_t kStayTurns = 20;
    // The free square outside is looked for from this ring out to the
    // radius (in squares).
    static constexpr int32_t kAsideFirstRing = 3;
    static constexpr int32_t kAsideRadius = 40;
    // A saved game holds no more waypoints than this.
    static constexpr uint32_t kMaxWayPoints = 1024;

    CMilCommandThiefWalk() = default;
    CMilCommandThiefWalk(const CMilCommandThiefWalk&) = default;
    CMilCommandThiefWalk& operator=(const CMilCommandThiefWalk&) = delete;
    // The thief walks into crowds again and lets go of the building it
    // holds.
    ~CMilCommandThiefWalk() override;

    // Ends at once without its building; a loaded walk goes on where it
    // was.
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override {}

    // The waypoints through the building: door, the building's own inner
    // positions (the castle's treasury way, the storehouse's way) and the
    // free place to leave by; the count of those leading in.  At least the
    // last point always leads out.  A well of the special mode's type has
    // no door: the thief goes to the well's ring on its own side (from
    // where it stands) and back to where it stood.
    static void BuildWayPoints(CBuilding& building, const C2DVector& thiefPosition, std::vector<C2DVector>& points,
                               int32_t& enterCount);

    int32_t SubState = SubNone;
    int32_t EnterWayPointCount = 0;
    int32_t CurrentWayPointIdx = -1;
    std::vector<C2DVector> WayPoints;

protected:
    CThiefBehavior* GetThief() const;
    int32_t Finish(int32_t used);
    void SerializeWayPoints(Tw::ISerializer* serializer);
    // The building the walk goes into while it may (null otherwise).
    virtual CEntity* GetWalkBuilding() const = 0;
    // A thief stopped short of the entrance gives up.
    virtual bool NeedsEntrance() const = 0;
    // What the thief does inside (steal or deliver); the turn of the work
    // is noted.
    virtual void Work(CThiefBehavior& thief) = 0;
    virtual int32_t& WorkTurn() = 0;

private:
    void StartApproach(CEntity& building);
    // Sub-state 1: walks to the building's entrance (collision off near
    // it) and, once there, takes the building when nobody holds it and
    // heads for the first waypoint.  A failed walk, a building held by
    // another thief and, when asked for, a thief stopped short of the
    // entrance end the command.  Answers the time used.
    int32_t ApproachStep(CEntity& building, int32_t budget);
    // The sub-states from 2 on.
    int32_t ExecuteInside(CThiefBehavior& thief, int32_t budget, int32_t& workTurn);
    bool EnterBuilding(CEntity& building);
    // The steps of sub-states 2, 4, 5 and 6; each answers the time used.
    int32_t EnterStep(int32_t budget);
    int32_t StayStep(int32_t workTurn, int32_t budget);
    int32_t LeaveStep(int32_t budget);
    int32_t StepAsideStep(int32_t budget);
    void PlayMoveTaskList();
    void PlayDefendTaskList();
    // The building the thief holds goes free.
    void ReleaseBuilding();
    static int32_t CurrentTurn();
};

}  // namespace EGL
