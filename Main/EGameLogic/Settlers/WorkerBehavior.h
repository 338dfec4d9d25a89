#pragma once
// EGL::CWorkerBehavior: the behavior of every settler that works for a
// building.  It keeps the worker's ties to its workplace, registers the
// worker task handlers, events and task states on its entity, spaces the
// workers' fitness checks over ten turns, counts the worker for its player
// and runs the timed work steps (TASK_WORK_WAIT_UNTIL and task state 44)
// with their sound and effect events.  EGL::CWorkerBehaviorProps holds the
// worker type's settings.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Settlers/CivilUnitBehavior.h"
#include "EGameLogic/Settlers/WorkWaitUntilEvents.h"

namespace EGL {

class CBuilding;
class CCathedral;
class CTaskArgsStateWorkWaitUntil;
class IBuildingOutStock;
struct SGeologistTarget;

class CWorkerBehaviorProps : public CCivilUnitBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x4E64A87Du;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t DeliverResourceModel = 0;
    uint32_t DeliverResourcesToWorkplaceTL = 0;
    uint32_t DeliverResourcesToKeepWithCartTL = 0;
    uint32_t WorkBuilding = 0;
    uint32_t GoToWorkplaceTL = 0;  // 0: TL_WORKER_GO_TO_WORK_BUILDING
    int32_t WorkWaitTime = 0;      // milliseconds
    int32_t MilliSecondsToWaitForWorkAnimation = 1000;
};

class CWorkerBehavior : public CCivilUnitBehavior {
public:
    static constexpr uint32_t kClassId = 0xDCDBAB9Du;
    // Task states in which the worker waits.
    static constexpr int32_t kStateSermon = 32;
    static constexpr int32_t kStatePayCollect = 33;
    static constexpr int32_t kStateCompanyDance = 37;
    static constexpr int32_t kStateCompanyConversation = 38;
    static constexpr int32_t kStateFreeConstructionSite = 40;
    static constexpr int32_t kStateWorkWaitUntil = 44;
    static constexpr int32_t kStateWeaponSlot = 49;
    // Turns between two work-related searches of one building's workers.
    static constexpr int32_t kWorkRelatedSearchInterval = 50;
    // Turns between two fitness checks of a worker.
    static constexpr int32_t kFitnessCheckInterval = 10;

    // One row of the worker's task registrations: task type and handler.
    struct STaskRegistration {
        uint32_t TaskType;
        void (CWorkerBehavior::*Handler)(CTaskArgs&);
    };
    struct SEventRegistration {
        uint32_t EventId;
        void (CWorkerBehavior::*Handler)(Tw::CEvent&);
    };
    static const std::vector<STaskRegistration>& GetTaskRegistrations();
    static const std::vector<SEventRegistration>& GetEventRegistrations();
    static const std::vector<int32_t>& GetStateRegistrations();

    CWorkerBehavior() = default;
    ~CWorkerBehavior() override;

    // Tw::IObject
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 2; }

    // CBehavior
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    void ExecuteTurn(int32_t turn) override;
    int32_t GetIdleUntil(int32_t turn) const override;
    void OnEntityRemoved(bool removed) override;

    // CCivilUnitBehavior
    int32_t GetIdleAttachmentType() const override;
    void ResetActivity() override;
    uint32_t GetWorkplaceType() const override;
    bool CanGoToFestival() const override;
    uint32_t GetFrameworkTaskList() const override;
    void ScheduleNextSearchForWorkTurn() override { UpdateAllowWorkRelatedSearch(); }
    void ForwardMissingResourcesWork() override { FeedbackAddMissingGood(); }
    void ClearForwardedMissingResourcesWork() override { FeedbackRemoveMissingGood(); }

    // The worker's own operations.
    void Restart() { ReturnToFramework(); }
    // Starts the workplace's free work task list (nothing when the
    // workplace is missing or stopped).
    void StartWork();
    bool HasVariableCart() const;
    void FeedbackAddMissingGood();
    void FeedbackRemoveMissingGood();
    bool IsAtWorkPosition() const;
    void UpdateAllowWorkRelatedSearch();
    void SetAddsToWorkerCount(bool value);
    virtual int32_t GetWorkerStatusType() const { return 0; }
    virtual int32_t GetWorkWaitTime() const;
    virtual void StartWorkWaitUntil(CTaskArgsStateWorkWaitUntil& arguments);
    // Walks to the entrance of the building to approach first when the
    // position (a builder slot) is blocked and the building's site stands.
    virtual void GoToConstructionSiteApproach(const C2DVector& position);
    // Starts the delivery of the carried good to the workplace (with the
    // cart for more than one or when forced); false when it carries nothing
    // for the workplace or the props name no list.
    virtual bool StartDeliveryTaskList(bool forceCart);
    bool HasCarriedGoodForWorkplace() const;
    // The out-stock holds room for what it has and every gatherer brings.
    bool HasStockRoomForGathering(CBuilding& building) const;
    // What a gatherer brings in one trip; workers bring nothing.
    virtual uint32_t GetGatheredAmountPerTrip() const { return 0; }
    bool HasReservedGoodAvailable(CBuilding& building) const;
    void RefreshReservedAmount(CBuilding& building, const IBuildingOutStock& stock) const;
    bool HasNoUsableStoreHouse() const;
    static bool HasSupplierDepotAttachment(CBuilding& building);
    // Reserves the building's produced goods for the storehouse; false
    // when nothing was arranged.
    bool TryDeliverToDepot(CBuilding& building, bool ignoreGatherers) const;
    virtual bool AcceptsInputGoods() const { return false; }
    // Event 0x20067: an attendee leaves for the cathedral's fire list; any
    // other worker starts over.
    virtual void OnFireDuringSermon();
    // The spouse type the logic's random source picks from the rules.
    uint32_t GetSpouseType() const;
    bool HasSpouse() const;
    // The spouse belongs to the worker and its home from now on.
    void LinkSpouse(CEntity& spouse, CEntity& home);
    // The attendee leaves the sermon (flags, links and the count).
    void LeaveSermon();
    // The priest asks the attendee for its donation: it stops waiting and
    // goes to pay.  False when it was asked already or waits for nothing.
    bool AskForDonation();
    // Task states 32 and 33: waiting while the sermon runs, and to pay.
    int32_t HandleStateSermon(int32_t budget);
    int32_t HandleStatePayCollect(int32_t budget);
    // An unblocked point 120 around the centre away from the festival's
    // spots (keep-out), else the last unblocked one, else the centre.
    C2DVector GetStandPosition(const C2DVector& centre, float keepOut) const;
    // Task states 37 and 38: waiting until the company stands at its dance
    // position.
    int32_t HandleStateCompanyArrival(int32_t budget);
    virtual const char* GetAddMissingGoodCallbackName() const;
    virtual const char* GetRemoveMissingGoodCallbackName() const;

    void SetMissingGoodType(uint32_t good, bool flag);
    void ClearMissingGoodType();
    // The outer-rim workers' report: idle status 4 without a good; the next
    // idle history entry then names no space in the storehouse.
    void ReportNoWork();
    bool IsWorkRelatedSearchAllowed() const { return AllowWorkRelatedSearch; }
    // Deletes every wait-until event; with forget, each forgets its entity
    // first so that nothing is sent.
    void ClearWorkWaitUntilEvents(bool forget);
    const std::vector<std::unique_ptr<IWorkWaitUntilEvent>>& GetWorkWaitUntilEvents() const {
        return WorkWaitUntilEvents;
    }
    // Task state 44: the timed work step, given the time budget left.
    int32_t HandleStateWorkWaitUntil(int32_t budget);
    // Task state 40: waits until the site's ground is clear of others.
    int32_t HandleStateFreeConstructionSite(int32_t budget);
    // Task state 49: waits while the weapon is being installed.
    int32_t HandleStateWeaponSlot(int32_t budget);
    // The task-history type of the worker's arrival at its building.
    uint32_t GetArrivalTaskType() const;
    // The goods the worker takes for a construction site (its gold entry
    // left out).
    void TakeConstructionMaterial(const CGoodAmounts& material);
    // Both positions lie in one connected sector for the worker's player and
    // sector type and the block size (true without a landscape).
    bool AreInOneSector(const C2DVector& a, const C2DVector& b, int32_t size) const;
    // Whether another worker of the workplace is delivering (its newest
    // task-history entry).
    bool HasFellowDeliverer() const;
    // The worker knocks the building down: at once when it builds it, else
    // it brings the material it carries back.
    void TakeOverKnockDown(CBuilding& building);
    // Sets IsLeavingSettlement and starts the return of construction
    // material or the leave task list.
    void Leave();

    // The geologist.  The target check fills in where the geologist stands
    // at the object and the refill costs; false when it cannot go now.
    static bool CheckGeologistTarget(SGeologistTarget& target);
    // A geologist for the object, made at the player's storehouse, paid and
    // sent: its ID, 0 when none went.
    static uint32_t BuyGeologist(int32_t player, uint32_t object);
    // The worker takes the object and leaves the storehouse for it; a worker
    // that cannot deletes itself (false).
    bool TakeGeologistObject(uint32_t object);
    void ForgetGeologistObject();
    // Forgets the object and leaves, unless it is leaving already.
    void ForgetGeologistObjectAndLeave();
    CEntity* GetGeologistObject() const;

    CGoodAmounts BuildingConstructionMaterial;
    C2DVector CompanyPosition;
    int32_t StartWaitForEmptyConstructionSiteTurn = 0;
    bool CurrentlyAttendingSermon = false;
    bool WaitingToPayCollect = false;
    bool AddsToWorkerCount = false;
    bool IsLeavingSettlement = false;
    int32_t ConstructionSlotIdx = 0;
    std::vector<std::unique_ptr<IWorkWaitUntilEvent>> WorkWaitUntilEvents;
    int32_t WorkWaitUntilRestTime = 0;
    uint32_t MissingGoodType = 0;
    int32_t LastTurnCheckedWhetherWorkCanContinue = 0;
    bool AllowWorkRelatedSearch = true;
    C2DVector GeologistPositionAtObject;

private:
    // Deletes the entity when the props do not fit; answers whether it
    // still lives.
    bool CheckProps(CBehaviorProps* props);
    const CWorkerBehaviorProps* GetWorkerProps() const;
    // Answers whether the workplace took the status.
    bool WriteWorkerStatus(int32_t idleReason, uint32_t good);
    void QueueMissingGoodCallback(const char* name);

    // Handlers.
    void HandleTaskNothing(CTaskArgs& task);
    void HandleTaskWorkWaitUntil(CTaskArgs& task);
    void HandleTaskSetSpouseAnimAtWorkplace(CTaskArgs& task);
    void HandleTaskStopSpouseAnimAtWorkplace(CTaskArgs& task);
    void HandleEventRelease(Tw::CEvent& event);
    void HandleEventIsWorkplaceBurning(Tw::CEvent& event);
    void HandleEventGeologistObjectGone(Tw::CEvent& event);
    void HandleEventSectorOfNearestFreeSquare(Tw::CEvent& event);
    void HandleEventRestart(Tw::CEvent& event);
    void HandleEventStartFramework(Tw::CEvent& event);
    void HandleEventFireDuringSermon(Tw::CEvent& event);
    void HandleEventNothing(Tw::CEvent& event);
    void HandleEventDropEverything(Tw::CEvent& event);
    void HandleEventWeaponSlotReleased(Tw::CEvent& event);
    void HandleEventConstructionMaterialUsed(Tw::CEvent& event);
    void HandleEventGoToConstructionSiteApproach(Tw::CEvent& event);
    void HandleEventConstructionSiteGone(Tw::CEvent& event);

    // Construction, knock-down and special-upgrade tasks.
    static void AddConstructionTaskRegistrations(std::vector<STaskRegistration>& rows);
    static void AddProductionTaskRegistrations(std::vector<STaskRegistration>& rows);
    static void AddFamilyTaskRegistrations(std::vector<STaskRegistration>& rows);
    static void AddGeologistTaskRegistrations(std::vector<STaskRegistration>& rows);
    // Each row replaces the handler of its task type, or is added.
    static void ReplaceTaskRegistrations(std::vector<STaskRegistration>& rows, const STaskRegistration* built,
                                         size_t count);
    void ReleaseWith(uint32_t entityId);
    void WalkTo(const C2DVector& position);
    void AddHistoryEntry(uint32_t taskType, uint32_t destinationType);
    void HandleTaskGoToConstructionSite(CTaskArgs& task);
    void HandleTaskChangeAttachmentToConstructionSite(CTaskArgs& task);
    void HandleTaskStartWorkIfNoConstructionNeeded(CTaskArgs& task);
    void HandleTaskConstructWorkplaceIfNecessary(CTaskArgs& task);
    void HandleTaskRestartConstructionWorker(CTaskArgs& task);
    void HandleTaskOnMoveFailedBeamToConstructionSite(CTaskArgs& task);
    void HandleTaskWaitForFreeConstructionSite(CTaskArgs& task);
    void HandleTaskPushArrivalEntryOnTaskHistory(CTaskArgs& task);
    void HandleTaskKnockDownWorkplaceIfNecessary(CTaskArgs& task);
    void HandleTaskCheckForBuildingToKnockDown(CTaskArgs& task);
    void HandleTaskStartKnockDownProcess(CTaskArgs& task);
    void HandleTaskDeployConstructionMaterial(CTaskArgs& task);
    void HandleTaskReturnConstructionMaterial(CTaskArgs& task);
    void HandleTaskCheckForGoldToReturnToTreasury(CTaskArgs& task);
    void HandleTaskReturnGold(CTaskArgs& task);
    void HandleTaskCheckForSpecialBuildingToUpgrade(CTaskArgs& task);
    void HandleTaskVerifySpecialUpgrade(CTaskArgs& task);
    void HandleTaskUpgradeOrIdleAtSpecialBuilding(CTaskArgs& task);
    void HandleTaskGetMaterialsForSpecialUpgrade(CTaskArgs& task);
    void HandleTaskGoToSpecialUpgrade(CTaskArgs& task);
    void HandleTaskDeliverMaterialForSpecialUpgrade(CTaskArgs& task);
    void HandleTaskPushSpecialBuildingUpgradeOnTaskHistory(CTaskArgs& task);
    void HandleTaskDeliverWeapon(CTaskArgs& task);
    void HandleTaskPushDeliverWeaponOnTaskHistory(CTaskArgs& task);
    void HandleTaskConstructDefenseWeapon(CTaskArgs& task);

    // Family and sermon tasks.
    CCathedral* GetSermonCathedral() const;
    void HandleEventCreateSpouse(Tw::CEvent& event);
    void HandleEventLetSpouseGo(Tw::CEvent& event);
    void HandleEventSpouseGone(Tw::CEvent& event);
    CEntity* GetFestivalCompany() const;
    void HandleTaskAttemptToFindCompanyAtFestival(CTaskArgs& task);
    void HandleTaskNotifyCompanyOfPresence(CTaskArgs& task);
    void HandleTaskGoToCompany(CTaskArgs& task);
    void HandleTaskGoToDancePosition(CTaskArgs& task);
    void HandleTaskWaitTillCompanyEntersDance(CTaskArgs& task);
    void HandleTaskWaitTillCompanyEntersConversation(CTaskArgs& task);
    void HandleTaskAttemptToTurnCompanyIntoSpouse(CTaskArgs& task);
    void HandleTaskCheckIfFoundSpouseAtFestival(CTaskArgs& task);
    void HandleTaskGoToSermonIfInProgress(CTaskArgs& task);
    void HandleTaskEnterSermon(CTaskArgs& task);
    void HandleTaskObservePriest(CTaskArgs& task);
    void HandleTaskGoToCollectPosition(CTaskArgs& task);
    void HandleTaskPayCollect(CTaskArgs& task);
    void HandleTaskPushPayCollectOnTaskHistory(CTaskArgs& task);
    void HandleTaskStartFrameworkIfSermonDone(CTaskArgs& task);
    void HandleTaskSermonAttendeeCleanup(CTaskArgs& task);
    void HandleTaskSermonNonAttendeeCleanup(CTaskArgs& task);
    void HandleTaskWaitForSermon(CTaskArgs& task);
    void HandleTaskStackTLIfGoingToPayIntoCollect(CTaskArgs& task);
    void HandleTaskWaitToPayCollect(CTaskArgs& task);

    // Geologist tasks.
    void HandleTaskGeologistGoToObject(CTaskArgs& task);
    void HandleTaskGeologistSwitchToObjectSpecificTL(CTaskArgs& task);
    void HandleTaskGeologistRestart(CTaskArgs& task);
    void HandleTaskGeologistRefillObject(CTaskArgs& task);
    void HandleTaskGeologistEnterObject(CTaskArgs& task);
    void HandleTaskGeologistLeaveObject(CTaskArgs& task);

    // Production and delivery tasks.
    void AddCarriedGoodToPlayerBuilding(bool headquarters);
    void SendWorkplaceEffectEvent(CTaskArgs& task, uint32_t eventId);
    void HandleTaskStartWork(CTaskArgs& task);
    void HandleTaskEnterWorkplaceIfNecessary(CTaskArgs& task);
    void HandleTaskBuildCannon(CTaskArgs& task);
    void HandleTaskSetCannonProgress(CTaskArgs& task);
    void HandleTaskCreateCannon(CTaskArgs& task);
    void HandleTaskAddCarriedGoodToWorkplaceOutStock(CTaskArgs& task);
    void HandleTaskWorkerAddGoodToHQOutStock(CTaskArgs& task);
    void HandleTaskWorkerAddGoodToStoreHouseOutStock(CTaskArgs& task);
    void HandleTaskDebugCheckCurrentlyWorkingAttachment(CTaskArgs& task);
    void HandleTaskActivateUVAnim(CTaskArgs& task);
    void HandleTaskActivateParticleEffect(CTaskArgs& task);
    void HandleTaskDeactivateParticleEffect(CTaskArgs& task);
    void HandleTaskSetDeliverResourceModel(CTaskArgs& task);
    void HandleTaskToggleSlaveModel(CTaskArgs& task);
    void HandleTaskRepairWorkBuildingIfNeeded(CTaskArgs& task);
    void HandleTaskStartRepair(CTaskArgs& task);
    void HandleTaskStopRepair(CTaskArgs& task);
    void HandleTaskUpgradeWorkBuildingIfNeeded(CTaskArgs& task);
    void HandleTaskRestartFrameworkIfWorkCanContinue(CTaskArgs& task);
    void HandleTaskCarryOutStock(CTaskArgs& task);
    void HandleTaskCheckReservation(CTaskArgs& task);
    void HandleTaskValidateWeaponDestination(CTaskArgs& task);
    // Starts the framework task list, forced.
    void RestartFramework();
    // A need wants serving now and no fellow worker of the workplace is
    // delivering.
    bool NeedsAttentionAndNoFellowDeliverer() const;
    // Tells the settler's storage wait, when it has one, what it is to store.
    void TellStorageWait(const CGoodAmounts& goods) const;

    // While the events are updated, cleared events wait here: the one being
    // updated must outlive its own call.
    bool m_UpdatingEvents = false;
    std::vector<std::unique_ptr<IWorkWaitUntilEvent>> m_RetiredEvents;
};

}  // namespace EGL
