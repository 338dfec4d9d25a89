#pragma once
// EGL::CTradeGathererBehavior: the settler a storehouse sends out when a
// sale to another player cannot leave at once.  It reserves the good at the
// out-stocks of its player's production buildings, walks from one to the
// next taking what it reserved, and back home sends the goods to the buyer
// in a cart; the buyer pays in a gold cart.  A gathering that cannot be
// completed is reported to the scripts once.

#include <cstdint>
#include <vector>

#include "EGameLogic/Buildings/StoreHouse.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Props/GoodAmounts.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CBuilding;
class CTaskArgs;

class CTradeGathererBehaviorProperties : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x10D80275u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t FindTradingGoodsTL = 0;    // walk to the next building
    uint32_t LeaveStoreHouseTL = 0;     // start of the gathering
    uint32_t ReturnToStoreHouseTL = 0;  // back home, ends with the sending
};

class CTradeGathererBehavior : public CBehavior, public ITradeGatherer {
public:
    static constexpr uint32_t kClassId = ITradeGatherer::kBehaviorClassId;
    // Reservations are made at this rank; availability is measured one
    // below, so reservations of this rank and above count as taken.
    static constexpr int32_t kReservationRank = 5000;
    static constexpr uint32_t kEventReservationCancelled = 0x200AC;
    static constexpr uint32_t kEventBuildingLost = 0x20119;
    static constexpr uint32_t kQueryCarriesGoods = 0x20042;
    static constexpr uint32_t kQueryGoodAmount = 0x20039;
    // A building whose entrance is farther than this when reached gives nothing.
    static constexpr float kMaxTakeDistance = 5000.0f;
    // Stored targets beyond this are refused as broken.
    static constexpr uint32_t kMaxStoredTargets = 4096;

    struct STarget {
        float SortKey = 0.0f;
        int32_t EntityID = 0;
        CGoodAmount GoodAmount;
    };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void OnEntityRemoved(bool keepEffect) override;

    // ITradeGatherer
    bool StartGathering(int32_t partner, float priceFactor, uint32_t goodType, uint32_t amount) override;
    uint32_t GetAmountToGatherFor(int32_t partner) const override;
    uint32_t GetAmountToGatherOf(uint32_t goodType) const override;

    // Reserves up to the amount at the reachable production buildings, the
    // earlier reservations released first.
    void BuildTargets(int32_t amount);
    // Drops every reservation and empties the target list.
    void ReleaseReservations();
    // Takes what the visited building can give; the amount taken.
    int32_t TakeGoods();
    // Home again: sends the goods and has the buyer pay, or reports the failure.
    void SendTradingGoods();
    bool IsReachable(uint32_t buildingId) const;
    // On to the next building (targets planned anew when none are left),
    // or home when there is none.
    void Continue();
    // At the building: takes its goods, then on or home.
    void BuildingReached();

    uint32_t GoodType = 0;
    int32_t GoodAmount = 0;
    int32_t TargetPlayerId = 0;
    int32_t NumberOfGoodsToBeGathered = 0;
    int32_t TargetBuildingId = 0;
    float GoldPerGood = 0.0f;
    bool GatheringSucceeded = false;
    bool SentFeedback = false;
    std::vector<STarget> Targets;

private:
    const CTradeGathererBehaviorProperties* GetGathererProps() const;
    void StartTaskList(uint32_t CTradeGathererBehaviorProperties::*list);
    bool GoToNextTarget();
    bool NextTarget();
    void Finish();
    void ReportFailure();
    void HandleTaskContinue(CTaskArgs& task);
    void HandleTaskBuildingReached(CTaskArgs& task);
    void HandleTaskSend(CTaskArgs& task);
    void HandleEventBuildingLost(Tw::CEvent& event);
    void HandleEventIgnore(Tw::CEvent& event);
    void HandleQueryCarriesGoods(Tw::CEvent& event);
    void HandleQueryGoodAmount(Tw::CEvent& event);
};

}  // namespace EGL
