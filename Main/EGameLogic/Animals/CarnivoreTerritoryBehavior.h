#pragma once
// EGL::CCarnivoreTerritoryBehavior: sits on the spawner of a predator pack
// and gives the pack a hunger that grows every second.  When hungry the
// pack hunts: it chooses the nearest prey on foot (wild game, or livestock,
// reached through its pasture's entrance), closes in, takes it down, gathers
// around the carcass and feeds; when very hungry and without prey it raids
// the food in a building's out-stock.  Feeding or leaving a raid, the
// hunger does not grow, and it never exceeds the raid threshold + 1.
//
// The hunt's state (PreyStatus): 0 none; 1 target chosen, the pack
// approaching; 2 taking the prey down; 3 prey killed, looking for its
// carcass; 4 carcass linked, gathering around it; 5 feeding; 6 stock
// raided, leaving.  The members' task lists report the kill (0x200EA), the
// start (0x200ED) and end (0x200EB) of feeding and the end of a raid
// (0x200EC) to the spawner; a pack type without the list of a step passes
// that step at once.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CEntity;

class CCarnivoreTerritoryBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xC9A642A5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t PrimaryHuntableCategory = 0;  // entity categories
    float PrimaryHuntableValue = 0.0f;
    uint32_t SecondaryHuntableCategory1 = 0;
    uint32_t SecondaryHuntableCategory2 = 0;
    float SecondaryHuntableValue = 0.0f;  // read, not used
    uint32_t FoodProviderCategory = 0;
    float FoodProviderValue = 0.0f;  // read, not used
    uint32_t FoodGoodCategory = 0;   // a good category
    float FoodGoodValue = 0.0f;
    float RequiredFoodAmount = 0.0f;  // read, not used
    float HungerPerSecond = 0.0f;
    float HungerThresholdForHunt = 0.0f;
    float HungerThresholdForAggressiveHunt = 0.0f;
    float HungerThresholdForHuntStop = 0.0f;
    float TakeDownPreyDistance = 100.0f;
    float StealOutStockDistance = 100.0f;
    uint32_t IdleTaskList = 0;
    uint32_t HuntTaskList = 0;
    uint32_t FeedTaskList = 0;
    uint32_t TakeDownPreyTaskList = 0;
    uint32_t StealOutStockTaskList = 0;
    float DefaultTerritorySize = 3000.0f;
};

class CCarnivoreTerritoryBehavior : public CBehavior, public ICarnivoreTerritoryBehavior {
public:
    static constexpr uint32_t kClassId = 0xC4DA4B55u;
    // Told by the members (EGL::CEvent1Entity with the member).
    static constexpr uint32_t kEventKillPrey = 0x200EA;
    static constexpr uint32_t kEventFeedingDone = 0x200EB;
    static constexpr uint32_t kEventStealDone = 0x200EC;
    static constexpr uint32_t kEventStartFeeding = 0x200ED;
    static constexpr uint32_t kEventStopHunting = 0x200F5;
    static constexpr uint32_t kEventIgnored = 0x200F6;
    // The prey hears this when the pack lets it go; a raided building.
    static constexpr uint32_t kEventPreyReleased = 0x20061;
    static constexpr uint32_t kEventProviderReleased = 0x200D8;
    // Asked of a killed prey: the type of its corpse.
    static constexpr uint32_t kQueryCorpseType = 0x200D9;

    enum EPreyStatus : int32_t {
        PreyNone = 0,
        PreyApproaching = 1,
        PreyTakingDown = 2,
        PreyKilled = 3,
        PreyCarcassLinked = 4,
        PreyFeeding = 5,
        PreyLeavingRaid = 6,
    };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    // Keeps the props when they are carnivore props (null otherwise).
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    void ExecuteTurn(int32_t turn) override;
    int32_t GetIdleUntil(int32_t turn) const override;

    // ICarnivoreTerritoryBehavior
    float GetHungerThresholdForHunt() const override;
    float GetHungerThresholdForAggressiveHunt() const override;
    void SetHunger(float hunger) override;

    const CCarnivoreTerritoryBehaviorProps* GetCarnivoreProps() const { return m_CarnivoreProps; }
    // The radius around the den in which its predators look for prey of
    // their own: the territory size (0 without props).
    float GetHuntingRadius() const {
        return m_CarnivoreProps != nullptr ? m_CarnivoreProps->DefaultTerritorySize : 0.0f;
    }
    // The linked prey (or carcass) and raided building; null when none.
    CEntity* GetPrey() const;
    CEntity* GetProvider() const;
    // Where member i of n stands around the carcass to feed.
    C2DVector GetFeedingPlace(uint32_t index, uint32_t count) const;
    // The feeding place of a member of the pack by its place among the
    // members; false when it is none of them.
    bool GetFeedingPlaceOf(const CEntity& member, C2DVector& place) const;
    // The facing from the position towards the carcass (towards the hunt's
    // last target without one).
    float GetFeedingAngle(const C2DVector& from) const;

    // The steps of the hunt (see the file comment).
    void StartHunt();
    void StopHunt();
    // The nearest prey on foot; null when none.
    CEntity* FindPrey();
    // The nearest building on foot whose out-stock holds food; null when none.
    CEntity* FindStock();

    float CurrentHunger = 0.0f;
    bool Hunting = false;
    C2DVector OldPointOfInterest;
    float OldMinWalkDistance = -1.0f;
    float OldMaxWalkDistance = -1.0f;
    int32_t ClosestEntity = 0;
    int32_t PreyStatus = PreyNone;
    uint32_t CarcassType = 0;

private:
    void HandleEventEverySecond(Tw::CEvent& event);
    void HandleEventKillPrey(Tw::CEvent& event);
    void HandleEventStartFeeding(Tw::CEvent& event);
    void HandleEventFeedingDone(Tw::CEvent& event);
    void HandleEventStealDone(Tw::CEvent& event);
    void HandleEventStopHunting(Tw::CEvent& event);
    void HandleEventIgnored(Tw::CEvent& event);

    void ReleaseTargets();
    void LinkTarget(int32_t type, const CEntity& target, int32_t releasedEvent);
    // Where the pack goes for the prey: its position, or the entrance of the
    // pasture it stands in.
    C2DVector PreyTarget(const CEntity& prey) const;
    // The walk to the prey, or to its pasture's entrance when it cannot be
    // walked to.
    float WalkToPrey(const CEntity& from, const C2DVector& start, const CEntity& prey) const;
    void MoveHunters(const C2DVector& point, bool start);
    void UpdateWalkDistances(const C2DVector& point);
    void UpdateHunt();
    void AlarmPastureOf(const CEntity& prey);
    void TakeDownPrey();
    void KillPrey();
    bool FindCarcass();
    bool IsPackAtCarcass();
    void StartFeeding();
    void EndFeeding();
    void StealFromStock();
    void EndRaid();

    const CCarnivoreTerritoryBehaviorProps* m_CarnivoreProps = nullptr;
};

}  // namespace EGL
