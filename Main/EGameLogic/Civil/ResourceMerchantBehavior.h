#pragma once
// EGL::CResourceMerchantBehavior: a goods cart (a resource merchant, a
// marketer or a gold cart) that carries one good amount to a player's
// storehouse (gold: to the headquarters), to a bandits' camp or to an
// interactive object, or fetches goods from such an object.  Its cargo and
// players come by events right after it was made; it then works through
// the task lists of its props.  A cart can be captured and freed (it is
// made anew for the other player), and a script can send it to another
// player.

#include <cstdint>

#include "EGameLogic/Buildings/StoreHouse.h"
#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Props/GoodAmounts.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CTaskArgs;
class CTaskArgsMoveReason;
class CTaskArgsPosition;

class CResourceMerchantBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x1C503614u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t TaskList = 0;
    uint32_t DefendedTaskList = 0;
    uint32_t DeliverToBanditsTaskList = 0;
    uint32_t DeliverToObjectTaskList = 0;
    uint32_t FetchFromObjectTaskList = 0;
};

class CResourceMerchantBehavior : public CBehavior, public IResourceMerchantLoad {
public:
    static constexpr uint32_t kClassId = 0x23D99B14u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Version 2 adds "OverrideTargetPlayerID" and "OriginalGoodAmount".
    uint32_t GetSerializationVersion() const override { return 2; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;

    CGoodAmount GetGoodAmount() const override { return GoodAmount; }

    // The override when it names an existing player 1 to 8, else the cart's
    // own player.
    int32_t GetTargetPlayer() const;
    // The task list for deliveries to the player; 0 when there is none.
    uint32_t ChooseTaskList(int32_t player) const;
    void SetHirer(int32_t player);
    void StartDelivery();
    void TransferGoods();
    // The cart's ID after it passed to the player (itself when it is the
    // player's already; 0 when no cart is left).
    uint32_t Capture(int32_t player);
    // The script's redirection: the initial cargo goes to the player.
    void OverrideTarget(int32_t player);

    CGoodAmount GoodAmount;
    int32_t AdditionalGoldAmount = 0;
    C2DVector HomePositon;
    int32_t HirerPlayerId = 0;
    int32_t SendingPlayerID = 0;
    int32_t OwnerPlayerID = -1;
    bool IsDefended = false;
    int32_t CurrentTaskList = 0;
    CGoodAmount OriginalGoodAmount;
    int32_t OverrideTargetPlayerID = -1;

private:
    const CResourceMerchantBehaviorProps* GetCartProps() const;
    void StartTaskList(uint32_t taskList, bool second = false);
    void StartDefended();
    CStoreHouse* GetTargetStoreHouse() const;
    bool IsBanditsCamp(const CEntity* storeHouse) const;
    // The entity linked as the object to deliver to or fetch from.
    uint32_t GetLinkedObject() const;
    void FitToStoreHouse(CStoreHouse& storeHouse);

    void HandleEventCargo(Tw::CEvent& event);
    void HandleEventCargoQuery(Tw::CEvent& event);
    void HandleEventHirer(Tw::CEvent& event);
    void HandleEventHirerQuery(Tw::CEvent& event);
    void HandleEventSender(Tw::CEvent& event);
    void HandleEventSenderQuery(Tw::CEvent& event);
    void HandleEventOwner(Tw::CEvent& event);
    void HandleEventExtraGold(Tw::CEvent& event);
    void HandleEventSetOff(Tw::CEvent& event);
    void HandleEventIsMerchant(Tw::CEvent& event);
    void HandleEventDefenceStarts(Tw::CEvent& event);
    void HandleEventDefenceEnds(Tw::CEvent& event);
    void HandleEventIsDefended(Tw::CEvent& event);
    void HandleEventCapture(Tw::CEvent& event);
    void HandleEventFreed(Tw::CEvent& event);
    void HandleEventDeliverToObject(Tw::CEvent& event);
    void HandleEventFetchFromObject(Tw::CEvent& event);

    void HandleTaskGoToPos(CTaskArgs& task);
    void HandleTaskDeleteSelf(CTaskArgs& task);
    void HandleTaskTransferGoods(CTaskArgs& task);
    void HandleTaskLeaveCastle(CTaskArgs& task);
    void HandleTaskValidateDestination(CTaskArgs& task);
    void HandleTaskGoToObject(CTaskArgs& task);
    void HandleTaskPassGoodsToObject(CTaskArgs& task);
    void HandleTaskGetGoodsFromObject(CTaskArgs& task);
    void HandleTaskGoToStoreHouse(CTaskArgs& task);
    void HandleTaskEnterStoreHouse(CTaskArgs& task);
    void HandleTaskGoToHeadquarters(CTaskArgs& task);
    void HandleTaskEnterHeadquarters(CTaskArgs& task);
};

}  // namespace EGL
