#pragma once
// EGL::CWorkerNeedsBehavior: sits on every settler with needs and decides
// which of them the settler sees to next.  A worker whose building has a
// critical need (or who is ill) is unfit for work: it idles at its need's
// place beside the player's marketplace and may strike there; an idle
// spouse fetches goods in its husband's place; the goods the needs miss are
// passed to the player's feedback.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CBuilding;
class CBuildingInhabitantAspect;
class CCivilUnitBehavior;
class CSettlerNeedBehavior;
class CTaskArgs;
class CTaskArgs2TaskListIDs;
class CTaskArgsExecuteOnAbort;

class CWorkerNeedsBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xA1F3603Du;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
};

class CWorkerNeedsBehavior : public CBehavior, public IWorkerNeedsConditions, public IWorkerNeedsQueries {
public:
    static constexpr uint32_t kClassId = kWorkerNeedsBehaviorClassId;
    // A need searched for at the building this recently is not started again.
    static constexpr int32_t kNeedCheckTurns = 29;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
    void AttachToEntity(uint32_t entityId) override;
    // Leaving the world ends a strike.
    void OnEntityRemoved(bool final) override;

    // IWorkerNeedsConditions
    bool IsUnfit() const override { return IsWorkerUnfit(); }
    bool IsWorkerIll() const override;
    bool CanMeetCriticalNeedAtHome() const override { return IsNeedGoodBeingBrought(); }
    bool NeedsAttention() const override;
    void SetHandleCriticalOnly(bool value) override { HandleCriticalOnly = value; }
    // IWorkerNeedsQueries
    bool IsStarving() const override;
    bool IsBored() const override;

    // A critical nutrition, hygiene, entertainment or clothing need at the
    // building, or the settler's own illness.
    bool IsWorkerUnfit() const;
    // The need that makes the worker unfit (0: none): illness first, then
    // nutrition, hygiene, clothing, entertainment.
    int32_t GetNeedCausingIdleness() const;
    // Somebody brings the good of that need to the building.
    bool IsNeedGoodBeingBrought() const;
    // The worker's own building makes the good that need asks for.
    bool CanOwnBuildingProduceNeededGood(int32_t need) const;
    // The need behavior of a need number (1, 2, 3, 6, 7), null for others.
    CSettlerNeedBehavior* GetNeed(int32_t need) const;
    void LowerFulfilledNeeds() {
        if (FulfilledNeeds > 0) --FulfilledNeeds;
    }
    // Starts the need's list (or hands it to the building's idle spouse);
    // answers whether it counts as started.
    bool TryToStartNeed(CBuilding& building, int32_t now, int32_t need, bool criticalOnly, bool force);
    void CheckNeeds();
    // Where the worker unfit for the need waits: on a circle around the
    // player's marketplace, a fifth of a turn apart.  False without a
    // marketplace.
    bool GetIdlePosition(int32_t need, C2DVector& position) const;
    void SetStriking(bool striking);

    int32_t NeedCausingIdleState = 0;
    int32_t FulfilledNeeds = 0;
    int32_t CanProducedNeededGoodState = -1;
    int32_t LastTurnAttemptedToProducedNeededGood = 0;
    int32_t StartedStrikingTurn = 0;
    int32_t StoppedStrikingTurn = 0;
    bool HandleCriticalOnly = false;
    bool IsStriking = false;
    bool InhabitantIsDeliveringGoodsToStoreHouse = false;

private:
    CBuilding* GetBuilding() const;
    CBuildingInhabitantAspect* GetInhabitants() const;
    CCivilUnitBehavior* GetCivilUnit() const;
    bool IsSpouse() const;
    bool IsNeedCriticalAndActive(int32_t need) const;
    bool DelegateToSpouse(CBuilding& building, int32_t now, int32_t need, bool criticalOnly);
    void IdleIfUnfit(CTaskArgs2TaskListIDs& task, bool allowOwnProduction);
    void QueueMissingGoods(const char* callback);
    void HandleEventInitComplete(Tw::CEvent& event);
    void HandleEventWorkplaceLost(Tw::CEvent& event);
    void HandleTaskResetFulfilledNeeds(CTaskArgs& task);
    void HandleTaskCheckNeeds(CTaskArgs& task);
    void HandleTaskIdleIfNotFitForWork(CTaskArgs2TaskListIDs& task);
    void HandleTaskIdleIfUnfit(CTaskArgs2TaskListIDs& task);
    void HandleTaskGoToIdlePosition(CTaskArgs& task);
    void HandleTaskForwardIdleState(CTaskArgs& task);
    void HandleTaskClearIdleState(CTaskArgsExecuteOnAbort& task);
    void HandleTaskSetStrikeState(CTaskArgs& task);
    void HandleTaskClearStrikeState(CTaskArgsExecuteOnAbort& task);
    void HandleTaskForwardMissingGoods(CTaskArgs& task);
    void HandleTaskClearMissingGoods(CTaskArgsExecuteOnAbort& task);
};

}  // namespace EGL
