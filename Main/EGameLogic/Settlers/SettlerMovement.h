#pragma once
// EGL::ISettlerMovement: what a settler asks of its movement behavior when
// it flees, EGL::IWayPointBuilding: the way points of a building that
// sends settlers along them (castle and storehouse), and
// EGL::IMarketplaceWalk: how far from its centre a marketplace's visitors
// stop.  Behaviors and buildings implement them; a settler without one
// skips the step.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CTaskArgs;

class ISettlerMovement {
public:
    virtual ~ISettlerMovement() = default;
    // How far a fleeing settler runs.
    virtual float GetFleeDistance() const = 0;
    virtual void CommandMoveToPosition(const C2DVector& target) = 0;
    // Lets the movement run with the rest of the turn's budget.
    virtual void Run(int32_t budget) = 0;
    // The arguments of a turn-to-entity task once it is done.
    virtual void OnTurnToEntityDone(CTaskArgs& /*task*/) {}
};

class IWayPointBuilding {
public:
    enum EWayPointList : int32_t { Depot = 0, Treasury, Keep, StoreHouse };
    virtual ~IWayPointBuilding() = default;
    // The way points of a list, relative to the building; null without it.
    virtual const std::vector<C2DVector>* GetWayPoints(int32_t list) const = 0;
};

class IMarketplaceWalk {
public:
    virtual ~IMarketplaceWalk() = default;
    // The distance from the centre at the marketplace's current level.
    virtual float GetWalkingDistance() const = 0;
};

}  // namespace EGL
