#pragma once
// EGL::CCivilUnitBehavior: the behavior that makes a settler a civilian
// (workers and the other civil settlers derive from it).  It owns the two
// carrying hands, brings the settler back to its framework task list when
// an activity ends or fails, and answers the handful of events and tasks
// every civil settler shares.  EGL::CCivilUnitBehaviorProps names the
// framework task list.
//
// The idle conversations, lingering, festivals, alarms, wells and stock
// reservations of civil settlers are not part of this class yet: the
// operations that reach them answer the neutral value.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "TwLib/Events/Event.h"

namespace EGL {

class CBuilding;
class CEntity;
class CTaskArgs;
class CTaskArgsGoodAmount;

class CCivilUnitBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x4FB766A3u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t FrameworkTaskList = 0;
};

// One carrying hand: the current load and the loads kept below it (0 is the
// oldest).
struct SCarryingHand {
    CGoodAmount Current;
    std::vector<CGoodAmount> Stack;

    void Push() { Stack.push_back(Current); }
    void Pop() {
        if (Stack.empty()) return;
        Current = Stack.back();
        Stack.pop_back();
    }
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

class CCivilUnitBehavior : public CBehavior {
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

    ~CCivilUnitBehavior() override = default;

    // Tw::IObject
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // CBehavior
    void AttachToEntity(uint32_t entityId) override;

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
    virtual void LeaveFestival() {}
    virtual void ResetActivity();
    virtual bool IsAvailableForConversation() const { return false; }
    virtual int32_t GetReservationPriority(uint32_t goodType) const;
    virtual uint32_t GetWorkplaceType() const;
    virtual void LeaveBuildingAt(uint32_t entityId);
    virtual float GetNearWorkplaceDistance() const { return 200.0f; }
    virtual int32_t GetIdleHistoryTaskType() const { return 32; }
    virtual void GoToFestival() {}
    virtual bool CanGoToFestival() const { return false; }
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

    // Drops the provider and the good reserved there.
    void ForgetProvider();

    uint32_t WaitForAttachment = 0;
    float WaitForDistance = 0.0f;
    bool IsDancing = false;
    uint32_t ResourceProviderEntityID = 0;
    int32_t ReservationPriority = 0;
    CGoodAmount SearchingResource;
    SCarryingHand Hands[2];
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
};

}  // namespace EGL
