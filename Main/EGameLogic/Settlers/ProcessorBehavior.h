#pragma once
// EGL::CProcessorBehavior: the worker who turns goods into other goods (a
// baker needs flour, a smith iron).  Before each production it checks that
// the workplace's in-stock holds the resources the product needs, fetches
// what is missing from the cheapest provider (with a reservation), takes the
// resources out while producing and puts the product into the out-stock or
// into its hand.  The task lists that chain these steps are data.
// EGL::CProcessorBehaviorProps names the two fetch task lists.

#include <cstdint>

#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"

namespace EGL {

class CBuilding;
class CStockBehavior;

class CProcessorBehaviorProps : public CWorkerBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x8E5CAF03u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t FetchGoodTL = 0;
    uint32_t FetchGoodFromKeepTL = 0;
    bool AddsGoodsToOutstock = true;
};

class CProcessorBehavior : public CWorkerBehavior {
public:
    static constexpr uint32_t kClassId = 0x4F4D5563u;
    // Idle reasons handed to the task history.
    static constexpr int32_t kIdleReasonNoResource = 2;
    static constexpr int32_t kIdleReasonOutstockFull = 3;
    static constexpr int32_t kIdleReasonBuildingStopped = 4;
    // The history type of a production.
    static constexpr uint32_t kTaskTypeProduce = 46;

    // Tw::IObject
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // CBehavior
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;

    // CCivilUnitBehavior
    int32_t GetProducedGoodsCount() const override { return static_cast<int32_t>(ProducedGoods); }
    void ResetActivity() override;

    // CWorkerBehavior
    bool AcceptsInputGoods() const override { return true; }
    const char* GetAddMissingGoodCallbackName() const override;
    const char* GetRemoveMissingGoodCallbackName() const override;

    // The workplace's in-stock holds resource 1 and 2 for this worker and
    // every other reserved processor (or this worker is one of them).
    bool AreResourcesAtHand() const;
    // The out-stock has room for this worker's product and for that of every
    // other worker who is producing now.
    bool HasOutStockRoom() const;
    // Starts the delivery of a carried resource the workplace lacks; else
    // empties the right hand.  Answers whether the delivery started.
    bool ContinueWithCarriedResource();

    uint32_t ProducedGoods = 0;

protected:
    // Another kind of work takes over the resource check when it answers
    // true (the processor itself has none).
    virtual bool HasOtherWork() { return false; }
    // The work decision: work when the resources are at hand and the
    // out-stock has room, else the idle reason for the history.
    void HandleTaskStartWorkIfSomethingToDo(CTaskArgs& task);

private:
    const CProcessorBehaviorProps* GetProcessorProps() const;
    // Deletes the entity when the props do not fit; answers whether it lives.
    bool CheckProcessorProps(CBehaviorProps* props);
    bool IsReservedProcessor(CBuilding& workplace) const;
    void HandToHistory(int32_t idleReason);

    void HandleTaskCheckForNeededResources(CTaskArgs& task);
    void HandleTaskNothing(CTaskArgs& task);
    void HandleTaskPutResourceToInStock(CTaskArgs& task);
    void HandleTaskAddProducedGoodToOutStock(CTaskArgs& task);
    void HandleTaskCarryProducedGood(CTaskArgs& task);
    void HandleTaskRemoveNeededGoodsFromInStock(CTaskArgs& task);
    void HandleTaskIdleIfNothingToDo(CTaskArgs& task);
    void HandleTaskPushProduceOnTaskHistory(CTaskArgs& task);
    // Starts the task's list when the resource provider is a Provider.
    template <class Provider>
    void SwitchTaskListForProvider(CTaskArgs& task);
    void HandleTaskSwitchToCisternSpecificTaskList(CTaskArgs& task);
    void HandleTaskSwitchToWellSpecificTaskList(CTaskArgs& task);
};

}  // namespace EGL
