#pragma once
// EGL::CSpouseBehavior: the civil unit behavior of a worker's wife.  She
// lives with her husband at his workplace (playing her animations on one of
// its floors), idles there and visits festivals; as a bachelorette she
// leaves the keep in the queue the marketplace gives her, builds festival
// equipment, dances and talks until a worker takes her.  Without a husband,
// or when she is not taken back after a kidnapping, she leaves the
// settlement.  EGL::CSpouseBehaviorProps names her task lists.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/SpouseBehaviors.h"
#include "EGameLogic/Settlers/CivilUnitBehavior.h"

namespace EGL {

class CSpouseBehaviorProps : public CCivilUnitBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xFB09FFD3u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t InitTL = 0;                  // required
    uint32_t LeaveTL = 0;                 // required
    uint32_t BachloretteLeaveKeepTL = 0;  // required
    uint32_t LeaveKeepQueueDelayMS = 0;
    bool IsFat = false;
    uint32_t KidnappedModelID = 0;
};

class CSpouseBehavior : public CCivilUnitBehavior, public ISpouseBehavior {
public:
    static constexpr uint32_t kClassId = ISpouseBehavior::kClassId;
    // Events: the spouse arrived, her links were cut, the kidnapping ends
    // and begins.
    static constexpr uint32_t kEventArrived = 0x20044;
    static constexpr uint32_t kEventGone = 0x20045;
    static constexpr uint32_t kEventKidnappingEnds = 0x200FC;
    static constexpr uint32_t kEventKidnappingBegins = 0x200FE;
    // The entity state in which a bachelorette waits to leave the keep.
    static constexpr int32_t kStateWaitToLeaveKeep = 36;
    static constexpr const char* kSpouseGoneCallback = "GameCallback_SpouseGone";

    // Tw::IObject
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // CBehavior
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;

    // CCivilUnitBehavior
    int32_t GetWorkplaceAttachmentType() const override { return ATTACHMENT_SPOUSE_WORKPLACE; }
    bool IsFemale() const override { return true; }
    int32_t GetIdleAttachmentType() const override { return ATTACHMENT_IDLE_SPOUSE; }
    void LeaveFestival() override;
    int32_t GetIdleHistoryTaskType() const override { return 34; }
    void GoToFestival() override;
    bool CanGoToFestival() const override;

    // ISpouseBehavior
    bool HasSpouse() const override { return HasHusband(); }
    bool HasHusband() const override;
    C2DVector GetFestivalDancePosition() const override { return FestivalDancePosition; }
    void StartLeavingKeep(uint32_t place) override;

    // Without a husband and kept company at a festival (she does not watch
    // its entertainment then).
    bool IsKeptFromWatching() const;

    // Entity state 36: waits until "KeepLeaveTurn".
    int32_t HandleStateWaitToLeaveKeep(int32_t budget);

    C2DVector FestivalDancePosition;
    int32_t FestivalEquipmentToBuilt = -1;
    int32_t KeepLeaveTurn = 0;
    uint32_t DuringKidnappingHusbandID = 0;

private:
    const CSpouseBehaviorProps* GetSpouseProps() const;
    // Deletes the entity when the props do not fit.
    void CheckSpouseProps(CBehaviorProps* props);
    void StartTaskList(uint32_t taskList, bool force);
    void PostWalk(const C2DVector& position);
    // The player's marketplace (any time) and while its festival runs.
    CMarketplace* Marketplace() const;
    CMarketplace* ActiveFestival() const;

    void HandleEventArrived(Tw::CEvent& event);
    void HandleEventGone(Tw::CEvent& event);
    void HandleEventKidnappingBegins(Tw::CEvent& event);
    void HandleEventKidnappingEnds(Tw::CEvent& event);
    void HandleTaskSetSpouseAnim(CTaskArgs& task);
    void HandleTaskStopSpouseAnim(CTaskArgs& task);
    void HandleTaskWaitToLeaveKeep(CTaskArgs& task);
    void HandleTaskGoToFestivalToFindHusband(CTaskArgs& task);
    void HandleTaskEnterFestival(CTaskArgs& task);
    void HandleTaskLeaveFestival(CTaskArgs& task);
    void HandleTaskGoToEquipmentBuildPosition(CTaskArgs& task);
    void HandleTaskBuildEquipment(CTaskArgs& task);
    void HandleTaskCheckIfNeedsToBuildEquipment(CTaskArgs& task);
    void HandleTaskLeaveSettlementIfNoHusband(CTaskArgs& task);
    void HandleTaskGoToDancePosition(CTaskArgs& task);
    void HandleTaskCheckIfFoundHusband(CTaskArgs& task);
    void HandleTaskTurnToEquipment(CTaskArgs& task);
};

}  // namespace EGL
