#pragma once
// EGL::CWorkerFleeBehavior: a working settler runs from attackers and from
// carnivores that come near.  It looks for carnivores now and then (the
// adaptive search range), computes a flight position away from the danger,
// starts its flight task list, runs faster for a while (the movement's
// flee speed) and tells the map script.  A settler that carries goods or
// pushes a cart does not flee; it only runs faster.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"
#include "EGameLogic/Search/AdaptiveSearchRange.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CTaskArgs;

class CWorkerFleeBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x091415DDu;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t FlightTaskList = 0;  // required
    int32_t FlightSpeedModifierSeconds = 0;
};

class CWorkerFleeBehavior : public CBehavior, public IWorkerFleeBehavior {
public:
    static constexpr uint32_t kClassId = 0x83A6BCADu;
    static constexpr uint32_t kEventAttacked = 0x14005;
    static constexpr uint32_t kQueryIsFleeing = 0x13004;
    static constexpr uint32_t kEventSecond = 0x20008;
    static constexpr uint32_t kEventCartOn = 0x11010;
    static constexpr uint32_t kEventCartOff = 0x11011;
    static constexpr uint32_t kEventInitializationComplete = 0x20115;
    static constexpr uint32_t kEventFleeSpeedOn = 0x20112;
    static constexpr uint32_t kEventFleeSpeedOff = 0x20113;
    static constexpr uint32_t kEventFleeingStarted = 0x20117;
    static constexpr uint32_t kEventFleeingEnded = 0x20118;
    static constexpr uint32_t kEventWalkTo = 0x20003;
    static constexpr uint32_t kEventWalkStarted = 0x1100A;
    static constexpr uint32_t kFleeReasonNone = 1;
    // Carnivores (access category 6).
    static constexpr uint32_t kCarnivoreMask = 0x40;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    // The entity's next second: the carnivore check and the flee speed's
    // count run then.
    int32_t GetIdleUntil(int32_t turn) const override;

    // IWorkerFleeBehavior: flee from the attacker of the player at the
    // position.
    void StartFlight(int32_t player, uint32_t attacker, const C2DVector& position) override;

    // Flees from the danger unless the settler carries something, pushes a
    // cart or is the add-on's geologist; then it only runs faster.
    void FleeFrom(int32_t attackerPlayer, uint32_t attacker, const C2DVector& position);
    // The flight position away from the danger (see the .cpp).
    void CalculateFlightPosition(const C2DVector& danger);
    // Runs faster for the props' seconds.
    void StartFleeSpeed();
    void OnAttacked(uint32_t attacker);
    void OnSecond();
    void CheckForCarnivores();

    CAdaptiveSearchRange CarnivoreSearchRange;
    C2DVector FlightPosition;  // (0, 0): none
    int32_t MostRecentAttackTurn = 0;
    uint32_t MostRecentAttack = 0;
    int32_t FlightSpeedActiveForSeconds = 0;
    int32_t FleeReason = kFleeReasonNone;
    bool FleeingEnabled = true;
    bool IsCartActive = false;

private:
    const CWorkerFleeBehaviorProps* CheckProps(CBehaviorProps* props);
    bool IsInsideBuilding() const;
    // Starts the flight list and tells the script (the flight position is
    // set).
    void Flee(int32_t attackerPlayer, uint32_t attacker);
    // Accepts a flight position: in the world, unblocked and reachable on
    // foot within the flight distance.
    bool IsAcceptedFlightPosition(const C2DVector& position, float distance) const;

    void HandleEventAttacked(Tw::CEvent& event);
    void HandleQueryIsFleeing(Tw::CEvent& event);
    void HandleEventSecond(Tw::CEvent& event);
    void HandleEventCartOn(Tw::CEvent& event);
    void HandleEventCartOff(Tw::CEvent& event);
    void HandleEventInitializationComplete(Tw::CEvent& event);
    void HandleTaskFleeIfRecentlyAttacked(CTaskArgs& task);
    void HandleTaskFlee(CTaskArgs& task);
    void HandleTaskEnableFleeing(CTaskArgs& task);
    void HandleTaskDisableFleeing(CTaskArgs& task);
    void HandleTaskNotifyStarted(CTaskArgs& task);
    void HandleTaskNotifyEnded(CTaskArgs& task);
};

}  // namespace EGL
