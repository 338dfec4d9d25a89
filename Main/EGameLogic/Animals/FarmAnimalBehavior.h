#pragma once
// EGL::CFarmAnimalBehavior: livestock bred by a farm.  The animal grows its
// good (wool, milk) like a field, but only while it stands in a pasture, is
// healthy and has drunk.  Every few seconds an animal outside a pasture
// plans anew: the nearest reachable pasture of its farm's pasture type with
// a slot for it, else back to its farm, else home to its player's
// headquarters.  Inside, it drinks from the pasture's water when it is
// thirsty; predators near the pasture make it flee, and after a flight it
// calms down for a while before it plans again.
//
// EGL::CFarmAnimalBehaviorProps: its farm type, the task lists of each step
// and the effects shown while it is ill.

#include <cstdint>

#include "EGameLogic/Buildings/Pasture.h"
#include "EGameLogic/Civil/GrowFoodBehavior.h"
#include "EGameLogic/Civil/GrowFoodBehaviorProps.h"
#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"

namespace EGL {

class CBuilding;
class CPasture;
class CTaskArgs;

class CFarmAnimalBehaviorProps : public CGrowFoodBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x7EB36114u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t InitTaskList = 0;  // started when the farm releases the animal
    uint32_t ReadyForHarvestTaskList = 0;
    uint32_t HarvestDoneTaskList = 0;
    uint32_t IdleTaskList = 0;  // outside a pasture
    uint32_t FarmType = 0;      // entity type
    uint32_t EnterPastureTL = 0;
    uint32_t GoToDestinationTL = 0;
    uint32_t IdleInPastureTL = 0;
    uint32_t IllEffect1 = 0;  // effect types
    uint32_t IllEffect2 = 0;
    uint32_t FleeFromPastureTL = 0;
    float CalmDownDurationInSecondsAfterFleeing = 0.0f;
};

class CFarmAnimalBehavior : public CGrowFoodBehavior, public IFarmAnimalAlarm, public IFarmAnimalBehavior {
public:
    static constexpr uint32_t kClassId = 0x49983684u;
    // The farm releases the animal (EGL::CEvent1Entity with the farm).
    static constexpr uint32_t kEventReleasedByFarm = 0x20050;
    static constexpr uint32_t kEventReleasedByFarmToo = 0x20051;
    // Its destination building is gone.
    static constexpr uint32_t kEventDestinationLost = 0x200B0;
    // The animal walks somewhere (EGL::CEventPositionAndEntity: the place
    // and the building it goes to or leaves).
    static constexpr uint32_t kEventGoToPlace = 0x20002;
    // The farmer of its field hears that it left.
    static constexpr uint32_t kEventFarmerFieldLeft = 0x1100B;
    // The hunter of a prey hears that it went into a pasture.
    static constexpr uint32_t kEventPreyInPasture = 0x20061;
    static constexpr int32_t kTaskStateWaitForDeparture = 12;
    static constexpr int32_t kTaskStateWalking = 4;
    static constexpr int32_t kNever = 0x7FFFFFFF;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    // The growing food's, then the check: props of another class or without
    // farm type, init and harvest lists (and, for a farm with pastures,
    // without the pasture lists), or an entity that is no animal, delete the
    // entity.
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    void OnEntityRemoved(bool keepEffect) override;

    // The animal becomes thirsty (and drinks in a pasture); what has grown
    // is taken.
    uint32_t Harvest() override;
    // Only healthy, watered and in a pasture (and as a growing food grows).
    bool IsGrowing() const override;

    // IFarmAnimalAlarm: an animal holding a pasture slot flees.
    void AlarmFarmAnimal() override;
    // IFarmAnimalBehavior
    bool IsIll() const override { return Ill; }
    void MakeIll() override;
    CEntity* GetEnteredPasture() const override;
    uint32_t Steal(int32_t player) override { return ChangeAnimalPlayer(player); }

    void SetIll(bool ill);
    // A new animal of the same type for the player takes this one's place
    // (and slot); its ID, or 0 when none.
    uint32_t ChangeAnimalPlayer(int32_t player);
    // The every-second planning (also the drinking and the ill effects).
    void EverySecond();
    // The pasture of the player with a slot for the animal (the slot
    // reserved), else the nearest reachable farm of its farm type; null
    // when none.
    CBuilding* FindPasture();
    // The farm and the wander radius the farm gives.
    CBuilding* GetFarm() const;
    float GetWanderRadius() const { return m_WanderRadius; }
    const CFarmAnimalBehaviorProps* GetFarmAnimalProps() const { return m_FarmProps; }

    C2DVector TargetPosition;
    float TargetOrientation = -1.0f;
    int32_t LeaveBuildingTurn = 0;
    int32_t CheckForFarmInSeconds = 0;
    int32_t CheckForFarmCounter = 0;
    uint32_t PastureSlot = 0;
    int32_t IllEffect1 = 0;
    int32_t IllEffect2 = 0;
    int32_t LifeCycleOutsidePastureCanBeginTurn = 0;
    bool Ill = false;
    bool SkipDestinationClearing = false;
    bool Thirsty = true;

private:
    bool CheckFarmAnimalProps();
    void SetRoaming(bool roaming);
    uint32_t FarmPastureType() const;
    CPasture* ReservedPasture() const;
    CPasture* EnteredPasture() const;
    uint32_t IdleList() const;
    void StartIdle(bool force);
    void Drink();
    void ResetGrowth();
    void ShowIllEffects();
    void DestroyIllEffects();
    void TellFarmer();
    void GiveUpSlots();
    void DissolveReservation();
    void DissolveDestination();
    void LeavePasture();
    void GoToPasture(CPasture& pasture);
    void GoToFarm(CBuilding& farm);
    void GoHome();
    void GoToDestination(CBuilding& building, const C2DVector& target, float orientation);
    // A free place in the ring around the building; its entrance when none.
    C2DVector FreePlaceAround(CBuilding& building, float inner, float outer) const;
    C2DVector GetRandomPosition(float inner, float outer) const;
    void SendGoTo(const C2DVector& place, uint32_t building);

    void HandleEventEverySecond(Tw::CEvent& event);
    void HandleEventReleasedByFarm(Tw::CEvent& event);
    void HandleEventFleeingStarted(Tw::CEvent& event);
    void HandleEventNothing(Tw::CEvent& event);
    void HandleEventDestinationLost(Tw::CEvent& event);
    void HandleEventPastureLost(Tw::CEvent& event);
    void HandleEventNotifyFleeingStarted(Tw::CEvent& event);
    void HandleEventNotifyFleeingEnded(Tw::CEvent& event);
    void HandleTaskLogOnMoveFailed(CTaskArgs& task);
    void HandleTaskWaitForDeparture(CTaskArgs& task);
    int32_t HandleStateWaitForDeparture(int32_t budget);
    void HandleTaskLeaveBuilding(CTaskArgs& task);
    void HandleTaskGoToSomewhere(CTaskArgs& task);
    void HandleTaskSetIdleTaskList(CTaskArgs& task);
    void HandleTaskEnterPasture(CTaskArgs& task);
    void HandleTaskGoToPastureSlot(CTaskArgs& task);
    void HandleTaskGoToDestination(CTaskArgs& task);
    void HandleTaskDestinationReached(CTaskArgs& task);
    void HandleTaskClearDestination(CTaskArgs& task);
    void HandleTaskIdle(CTaskArgs& task);
    void HandleTaskGoToPastureDoor(CTaskArgs& task);
    void HandleTaskLeavePasture(CTaskArgs& task);
    void HandleTaskPreparePastureLeaving(CTaskArgs& task);
    void HandleTaskPastureCleanup(CTaskArgs& task);

    const CFarmAnimalBehaviorProps* m_FarmProps = nullptr;
    // From the farm type's effect range; not stored.
    float m_WanderRadius = 0.0f;
};

}  // namespace EGL
