#pragma once
// EGL::CGoodMerchantBehavior: a merchant cart that brings a load of one
// good to a player.  It drives to the player's marketplace, takes a free
// market slot, unloads its good into the slot's stock and keeps its shop
// open for a performance time while settlers buy, then takes back what is
// left and drives home.  Without a marketplace it heads for the
// storehouse.  Soldiers may defend it, the marketplace may send it back,
// and another player may capture it (the cart is made anew for the captor)
// and give it back to its owner.
// EGL::CGoodMerchantBehaviorProps: the cart's task lists, its shop models
// and the length of its stay.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Props/GoodAmounts.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CBuilding;
class CMarketplace;
class CStockBehavior;
class CTaskArgs;
class CTaskArgsInteger;

class CGoodMerchantBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x8A4D1384u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t PerformanceDurationInSeconds = 60;
    uint32_t TaskListDeliver = 0;
    uint32_t TaskListDeliverNoMarketplace = 0;
    uint32_t TaskListLeaveMarket = 0;
    uint32_t MarketShopIsOpenedModel = 0;
    uint32_t MarketShopIsClosedModel = 0;
    uint32_t TaskListDefended = 0;
    uint32_t TaskListWaitForFreeSlot = 0;
};

class CGoodMerchantBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0xD9E7C814u;

    enum EEvent : uint32_t {
        EVENT_SECOND = 0x20008,
        EVENT_SENDER = 0x2003F,
        EVENT_DELIVER = 0x20036,
        EVENT_SENDER_QUERY = 0x20040,
        EVENT_SLOT_RAN_OUT = 0x20037,
        EVENT_SENT_BACK = 0x20038,
        EVENT_MARKETPLACE_GONE = 0x20035,
        EVENT_LOAD_QUERY = 0x20039,
        EVENT_LOAD = 0x2003A,
        EVENT_IS_MERCHANT = 0x20042,
        EVENT_HIRER_QUERY = 0x200C1,
        EVENT_GUARDABLE = 0x200A0,
        EVENT_DEFENCE_STARTS = 0x200C5,
        EVENT_DEFENCE_ENDS = 0x200C6,
        EVENT_IS_DEFENDED = 0x200C7,
        EVENT_CAPTURE = 0x200C8,
        EVENT_OWNER = 0x20107,
        EVENT_RETURN_TO_OWNER = 0x20108,
    };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    // Keeps the props; the shop is not open.
    void InitFromProperties(CBehaviorProps* props) override;

    const CGoodMerchantBehaviorProps* GetMerchantProps() const;
    // The stay is over after PerformanceDurationInSeconds x 10 turns, on the
    // first turn beyond.
    bool IsPerformanceOver(int32_t turn) const;
    // To its own player's marketplace, else to the player's storehouse; the
    // player becomes the hirer.
    void Deliver(int32_t player);
    // Takes back what is left in its slot, gives the slot back, lets the
    // marketplace go and leaves.
    void Finish();
    // The market slot it stands in (0 when none).
    uint32_t GetMarketSlot() const;
    // The cart's ID after it passed to the player: 0 when it could not pass
    // or the new cart is no merchant (then it is gone).
    uint32_t Capture(int32_t player);

    CGoodAmount GoodAmount;
    C2DVector HomePositon;
    int32_t HirerPlayerID = 0;
    int32_t SendingPlayerID = 0;
    int32_t OwnerPlayerID = -1;
    bool IsDefended = false;
    bool WasSentBack = false;
    int32_t PerformanceStartTurn = -1;

private:
    void StartTaskList(uint32_t taskList, bool force);
    CMarketplace* GetAttachedMarketplace() const;
    CStockBehavior* GetSlotStock() const;
    void AttachToMarketplace(uint32_t marketplace);
    // Takes back the good of the slot, removes its entry and gives the slot
    // back to the marketplace.
    void LeaveSlot();
    void Unload(CBuilding& slot);

    void HandleTaskFindMarketSlot(CTaskArgs& task);
    void HandleTaskEnterMarketSlot(CTaskArgs& task);
    void HandleTaskLeaveMarketplace(CTaskArgs& task);
    void HandleTaskDeleteSelf(CTaskArgs& task);
    void HandleTaskTurnToMarketSlot(CTaskArgs& task);
    void HandleTaskSwitchModel(CTaskArgsInteger& task);
    void HandleTaskCheckIfPerformanceIsOver(CTaskArgs& task);
    void HandleTaskLookForFreeSlot(CTaskArgs& task);
    void HandleTaskValidateDestination(CTaskArgs& task);

    void HandleEventSecond(Tw::CEvent& event);
    void HandleEventSender(Tw::CEvent& event);
    void HandleEventDeliver(Tw::CEvent& event);
    void HandleEventSenderQuery(Tw::CEvent& event);
    void HandleEventFinish(Tw::CEvent& event);
    void HandleEventSentBack(Tw::CEvent& event);
    void HandleEventLoadQuery(Tw::CEvent& event);
    void HandleEventLoad(Tw::CEvent& event);
    void HandleEventIsMerchant(Tw::CEvent& event);
    void HandleEventHirerQuery(Tw::CEvent& event);
    void HandleEventGuardable(Tw::CEvent& event);
    void HandleEventDefenceStarts(Tw::CEvent& event);
    void HandleEventDefenceEnds(Tw::CEvent& event);
    void HandleEventIsDefended(Tw::CEvent& event);
    void HandleEventCapture(Tw::CEvent& event);
    void HandleEventOwner(Tw::CEvent& event);
    void HandleEventReturnToOwner(Tw::CEvent& event);
};

}  // namespace EGL
