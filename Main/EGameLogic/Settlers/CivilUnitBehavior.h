#pragma once
// EGL::CCivilUnitBehavior: the behavior that makes a settler a civilian
// (workers and the other civil settlers derive from it).  It owns the two
// carrying hands, brings the settler back to its framework task list when
// an activity ends or fails, and answers the handful of events and tasks
// every civil settler shares.  EGL::CCivilUnitBehaviorProps names the
// framework task list.
//
// Civil settlers answer building alarms (CivilAlarmWork.cpp): they fetch
// the alarm good from a provider's out-stock, walk to the alarm building and
// use it there.  Without work they pair up for idle conversations, linger
// around buildings, go home and visit their player's festivals
// (CivilIdleLife.cpp).

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/DisplaySlots.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Settlers/SettlerGoodCarrying.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Events/Event.h"

namespace EGL {

class CBuilding;
class CEntity;
class CMarketplace;
class CTaskArgs;
class CTaskArgsAttachmentType;
class CTaskArgsGoodAmount;
class CTaskArgsGenderSpecificTL;
class CTaskArgsPutResourceIntoHand;
class CTaskArgsSelectCarryingHand;
class CTaskArgsDependentAnims;
class CTaskArgsMoveReason;
class CTaskArgsPosition;
class CTaskArgsStateDependentRandomAnimation;
class CTaskArgsSubAnim;
class CTaskArgsSpouseBuildingAnimation;
class CTaskArgsTaskListID;
class IProviderStock;

class CCivilUnitBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x4FB766A3u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t FrameworkTaskList = 0;
};

// Its display slot offers the goods in the hands, the right hand's first.
class CCivilUnitBehavior : public CBehavior, public CGoodTypeSlot {
public:
    static constexpr uint32_t kClassId = 0xA99D1FE3u;
    static constexpr uint32_t kLeftHand = 0;
    static constexpr uint32_t kRightHand = 1;
    // Events a civil settler posts to itself: back at the framework, the
    // activity reset, and "everything dropped".
    static constexpr uint32_t kEventBackToFramework = 0x200A2;
    static constexpr uint32_t kEventActivityReset = 0x200A6;
    static constexpr uint32_t kEventDroppedEverything = 0x13016;
    static constexpr int32_t kAlarmReservationPriority = 424242;
    // The alarm re-check, and the answer of a provider that cancels a
    // reservation.
    static constexpr uint32_t kEventAlarmRecheck = 0x200BB;
    static constexpr uint32_t kEventReservationCancelled = 0x200AC;
    // The alarm kinds and the entity state of a gradual repair.
    static constexpr int32_t kAlarmFire = 1;
    static constexpr int32_t kAlarmRepair = 2;
    static constexpr int32_t kStateRepairAlarmProgress = 50;

    // The result of an alarm search.
    struct SAlarmWork {
        int32_t Kind = 0;
        uint32_t BuildingID = 0;
        uint32_t TaskList = 0;
    };

    ~CCivilUnitBehavior() override = default;
    CCivilUnitBehavior() = default;
    CCivilUnitBehavior(const CCivilUnitBehavior&) = delete;
    CCivilUnitBehavior& operator=(const CCivilUnitBehavior&) = delete;

    // Tw::IObject
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // CBehavior
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;

    // CGoodTypeSlot
    void CopyArgs(SSlotArgsGoodType& args) const override;

    // The civil unit's operations, in the order of its virtual table.
    virtual void ReturnToFramework();
    virtual int32_t GetWorkplaceAttachmentType() const;
    virtual CBuilding* GetWorkplace() const;
    virtual bool IsFemale() const { return false; }
    virtual CBuilding* GetAttachedBuilding(int32_t attachmentType) const;
    virtual bool IsOccupied() const { return false; }
    virtual int32_t GetProducedGoodsCount() const { return 0; }
    virtual void ForwardMissingResourcesWork() {}
    virtual void ClearForwardedMissingResourcesWork() {}
    virtual int32_t GetIdleAttachmentType() const { return 0; }
    virtual void LeaveFestival();
    virtual void ResetActivity();
    virtual bool IsAvailableForConversation() const;
    virtual int32_t GetReservationPriority(uint32_t goodType) const;
    virtual uint32_t GetWorkplaceType() const;
    virtual void LeaveBuildingAt(uint32_t entityId);
    virtual float GetNearWorkplaceDistance() const { return 200.0f; }
    virtual int32_t GetIdleHistoryTaskType() const { return 32; }
    virtual void GoToFestival();
    virtual bool CanGoToFestival() const;
    virtual float GetMaxLingerDistance() const { return 500.0f; }
    virtual float GetMinLingerDistance() const { return 200.0f; }
    virtual uint32_t GetFrameworkTaskList() const;
    virtual void ScheduleNextSearchForWorkTurn() {}

    // The hands (index 0 left, 1 right; others reach an empty hand nobody
    // fills).
    CGoodAmount GetCarriedGood(uint32_t hand) const;
    // Refused for a good type the goods props do not know.
    void SetCarriedGood(const CGoodAmount& load, uint32_t hand);
    void ClearCarriedGood(uint32_t hand, bool wholeStack);
    void PopCarriedGood(uint32_t hand);
    void RestoreCarriedGood(uint32_t hand);
    bool IsCarryingGood(uint32_t hand, bool includeStack) const;
    uint32_t GetCarriedStackCount(uint32_t hand) const;
    CGoodAmount GetCarriedStackItem(uint32_t index, uint32_t hand) const;

    // Removes the stack item (0 the oldest), keeping the others in order.
    void RemoveCarriedStackItem(uint32_t index, uint32_t hand);
    // Gives the hand's load to the storehouse, the marketplace or an entity
    // of the settler's sector with room for it; the load is dropped anyway.
    void ReturnCarriedGoods(uint32_t hand);

    // Drops the provider and the good reserved there.
    void ForgetProvider();

    // Asks the workplace (fully built) for a floor on which the settler
    // plays the spouse animation of its extra animation set (the category
    // asked for, else the set's first), together with the building's
    // animation; stopping frees the floor.
    void SetSpouseAnimationAtWorkplace(const CTaskArgsSpouseBuildingAnimation& task);
    void StopSpouseAnimationAtWorkplace();

    // The second handler of turning tasks: the task waits while the entity
    // still turns to its target orientation (nothing without a movement).
    void WaitWhileTurning(CTaskArgs& task);

    // --- idle life and festivals (CivilIdleLife.cpp) ----------------------------------
    // Two conversation positions lie this far apart; a settler is at a
    // position when both coordinates differ by less than the tolerance; a
    // new partner search waits this many turns.
    static constexpr float kConversationDistance = 135.0f;
    static constexpr float kArrivalTolerance = 50.0f;
    static constexpr int32_t kConversationSearchInterval = 30;
    // Entity states: waiting for the festival, and for the partner.
    static constexpr int32_t kStateWaitForFestival = 35;
    static constexpr int32_t kStateWaitForPartner = 43;
    // Started dancing (a net event with the player and the settler).
    static constexpr uint32_t kNetEventStartedDancing = 0x23010;

    // A free place around the building's idle position, on the side away
    // from the building; the idle position itself when every attempt is
    // blocked or outside the world.
    static C2DVector GetLingerPosition(const CBuilding& building, float minDistance, float maxDistance,
                                       uint32_t attempts);
    // Walks to the free position nearest the home building's idle position.
    void GoToIdlePosition();
    // Whether the candidate may talk with this settler now.
    bool IsConversationCandidate(CEntity& candidate) const;
    // The remembered partner, when the pair still stands at its places.
    CEntity* GetKeptConversationPartner() const;
    // Whether the partner stands at its place (a vanished partner sends
    // this settler back to its framework and counts as arrived).
    bool HasConversationPartnerArrived();

    // --- alarms (CivilAlarmWork.cpp) ------------------------------------------------------
    // Answers whether the search ran (a workplace, not busy, not ill, in a
    // sector); the work found, if any, is in the result.
    bool FindAlarmWork(uint32_t wantedGood, SAlarmWork& result) const;
    // Links the settler to an alarm building and reserves the alarm good
    // when its hands are empty; answers the task list to start, 0 for none.
    uint32_t StartAlarmWork();
    // The cheapest building of the category in the settler's sector whose
    // out-stock has the amount for the settler's rank; null for none.
    CBuilding* FindGoodProvider(uint32_t providerCategory, const CGoodAmount& amount) const;
    void AlarmRecheck();
    CBuilding* GetAlarmBuilding() const { return GetAttachedBuilding(ATTACHMENT_WORKER_BUILDING_ALARM); }
    // Entity state 50: the gradual repair, given the time budget.
    int32_t HandleStateRepairAlarmProgress(int32_t budget);

    uint32_t WaitForAttachment = 0;
    float WaitForDistance = 0.0f;
    bool IsDancing = false;
    uint32_t ResourceProviderEntityID = 0;
    int32_t ReservationPriority = 0;
    CGoodAmount SearchingResource;
    // What the hands carry; Hands names its two hands.
    CSettlerGoodCarrying CarriedGoods;
    SCarryingHand (&Hands)[2] = CarriedGoods.Hands;
    C2DVector IdleConversationPosition;
    uint32_t LastIdleConversationPartner = 0;
    int32_t LastTurnSearchedForIdleConversationPartner = 0;
    bool SkipConversationCleanup = false;
    float RepairAlarmProgressFraction = 0.0f;
    float RepairAlarmProgressPerTurn = 0.0f;
    float RepairAlarmRemainingProgress = 0.0f;

protected:
    // Detaches every entity linked to the entity under the type.
    static void DetachAllOfType(CEntity& entity, int32_t type);
    // Posts an event with nothing but its id to the entity.
    void PostToEntity(uint32_t eventId);
    SCarryingHand* Hand(uint32_t hand) { return hand < 2 ? &Hands[hand] : nullptr; }
    const SCarryingHand* Hand(uint32_t hand) const { return hand < 2 ? &Hands[hand] : nullptr; }

private:
    // Tells the settler's wait for room in the stores what the right hand
    // holds now (after each change of it).
    void TellWaitOfRightHand();
    void HandleEventReturnToFramework(Tw::CEvent& event);
    void HandleEventClearRightHand(Tw::CEvent& event);
    void HandleEventIgnored(Tw::CEvent& event);
    void HandleEventForgetProvider(Tw::CEvent& event);
    void HandleEventSupplierGone(Tw::CEvent& event);
    void HandleEventLeaveBuildingAt(Tw::CEvent& event);
    void HandleEventDropLoads(Tw::CEvent& event);
    void HandleTaskStartFramework(CTaskArgs& task);
    void HandleTaskEnterWorkplace(CTaskArgs& task);
    void HandleTaskTakeResourceFromNothing(CTaskArgsGoodAmount& task);
    void HandleTaskDebugCheckNotCarrying(CTaskArgs& task);
    void HandleTaskPrepareLeavingOfSettlement(CTaskArgs& task);
    void HandleEventSetCarriedGood(Tw::CEvent& event);
    void HandleEventGetCarriedGood(Tw::CEvent& event);
    void HandleEventReservationCancelled(Tw::CEvent& event);
    void HandleEventAlarmRecheck(Tw::CEvent& event);
    void HandleTaskCarryAnimation(CTaskArgs& task);
    void HandleTaskDropResource(CTaskArgsSelectCarryingHand& task);
    void HandleTaskDropEverything(CTaskArgsSelectCarryingHand& task);
    void HandleTaskSmartRestoreResource(CTaskArgsSelectCarryingHand& task);
    void HandleTaskTakeResourceIntoHand(CTaskArgsPutResourceIntoHand& task);
    void HandleTaskGenderSpecificTL(CTaskArgsGenderSpecificTL& task);
    void HandleTaskPushHistory(CTaskArgs& task);
    void HandleTaskForwardMissingResources(CTaskArgs& task);
    void HandleTaskScheduleNextSearch(CTaskArgs& task);
    void HandleTaskCheckGoToWorkBuildingSuccess(CTaskArgs& task);
    void HandleTaskTakeResource(CTaskArgsSelectCarryingHand& task);
    // Idle life and festival tasks (CivilIdleLife.cpp).
    void RegisterIdleLifeTasks(CEntity& entity);
    void HandleTaskGoToLingerPosition(CTaskArgsAttachmentType& task);
    void HandleTaskGoToFestivalIfInProgress(CTaskArgsTaskListID& task);
    void HandleTaskWaitAtEntertainmentCleanup(CTaskArgs& task);
    void HandleTaskWaitForFestival(CTaskArgs& task);
    void HandleTaskGoToFestival(CTaskArgs& task);
    void HandleTaskStartDancing(CTaskArgs& task);
    void HandleTaskStopDancing(CTaskArgs& task);
    void HandleTaskRegisterForEndOfFestival(CTaskArgs& task);
    void HandleTaskCheckIfFestivalIsAlmostOver(CTaskArgsTaskListID& task);
    void HandleTaskGoToIdlePositionAtHome(CTaskArgs& task);
    void HandleTaskRememberEntertainer(CTaskArgs& task);
    void HandleTaskRegisterForEndOfPerformance(CTaskArgs& task);
    // Festival watching: choose an entertainer, dancers or a speaker, and
    // walk to a place to watch from.
    void HandleTaskCheckForFestivalEntertainment(CTaskArgsTaskListID& task);
    void HandleTaskCheckForFestivalSpeech(CTaskArgsTaskListID& task);
    void HandleTaskGoToSpectatorPosition(CTaskArgs& task);
    void HandleTaskFindConversationPartner(CTaskArgsTaskListID& task);
    void HandleTaskGoToConversationPosition(CTaskArgs& task);
    void HandleTaskWaitForConversationPartner(CTaskArgs& task);
    void HandleTaskConversationCleanup(CTaskArgs& task);
    int32_t HandleStateWaitForFestival(int32_t budget);
    int32_t HandleStateWaitForPartner(int32_t budget);
    // Forgets the conversation place and partner.
    void ClearConversation();
    // Places the pair around the home building's idle position: false when
    // no place was found.
    bool PlaceConversation(CBuilding& home, CEntity& partner);
    // The player's marketplace while it hosts an active festival.
    CMarketplace* GetFestivalMarketplace() const;
    CMarketplace* GetPlayerMarketplace() const;
    // Alarm tasks (CivilAlarmWork.cpp).
    void HandleTaskCheckForAlarm(CTaskArgs& task);
    void HandleTaskCheckForAlarmAtWorkplace(CTaskArgs& task);
    void HandleTaskGoToAlarmBuilding(CTaskArgs& task);
    void HandleTaskModifyAlarmBuilding(CTaskArgs& task);
    void HandleTaskBeginRepairAlarmProgress(CTaskArgs& task);
    void HandleTaskWaitForRepairAlarmProgress(CTaskArgs& task);
    // Checks the props and the entity (deleted when they do not fit), then
    // tells the movement the road speed; answers whether the entity lives.
    bool CheckPropsAndEntity(CBehaviorProps* props);
    void AddHistoryEntry(uint32_t taskType, uint32_t goodType, uint32_t destinationType, int32_t amount, bool forced);
    template <class TArgs>
    void RegisterTask(CEntity& entity, uint32_t taskType, void (CCivilUnitBehavior::*handler)(TArgs&));
    // Whether the settler has a worker-needs behavior that reports illness.
    bool IsIll() const;
    // Walks to the workplace for the reason (1 enter, 2 stand near).
    void GoToWorkplace(uint32_t reason);
    void HandleTaskGoToPos(CTaskArgsPosition& task);
    void HandleTaskGoToWorkBuilding(CTaskArgsMoveReason& task);
    void HandleTaskGoToWorkBuildingIfNecessary(CTaskArgsTaskListID& task);
    void HandleTaskSetAnimAtWorkplace(CTaskArgsSubAnim& task);
    void HandleTaskGoToResourceBuilding(CTaskArgs& task);
    // Takes a place at the well (walking to it first when the well says
    // so); back to the framework for no well or something that is none.
    void GoToWell(uint32_t wellId);
    void HandleTaskEnterWell(CTaskArgsAttachmentType& task);
    void HandleTaskEnterWellForResource(CTaskArgs& task);
    void HandleTaskReleaseWellPosition(CTaskArgs& task);
    void HandleTaskStateDependentAnim(CTaskArgsDependentAnims& task);
    void HandleTaskStateDependentRandomAnim(CTaskArgsStateDependentRandomAnimation& task);
    void HandleTaskCheckWhetherToStartMourning(CTaskArgsTaskListID& task);
    void HandleTaskStartFrameworkIfMourningDone(CTaskArgs& task);
    bool IsWorkplaceMourning() const;
    // Whether the settler is inside a building (entered or about to leave).
    bool IsInsideBuilding() const;
    // The settler's sector for its player-sector type and block size.
    int32_t GetOwnSector() const;
    IProviderStock* GetProviderOutStock() const;
};

}  // namespace EGL
