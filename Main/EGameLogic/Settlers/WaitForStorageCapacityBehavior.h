#pragma once
// EGL::CWaitForStorageCapacityBehavior: a settler bringing goods to its
// player's storehouse (the depot) or gold to the headquarters (the
// treasury) remembers what it carries, and waits, playing an animation and
// telling the player, until the store has room for it and for everybody
// already announced there.

#include <cstdint>
#include <utility>
#include <vector>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Props/GoodAmounts.h"

namespace EGL {

class CEntity;
class CStoreHouse;
class CTaskArgs;
class CTaskArgsAnimation;

class CWaitForStorageCapacityBehavior : public CBehavior, public IStorageCapacityWait {
public:
    static constexpr uint32_t kClassId = kWaitForStorageCapacityBehaviorClassId;
    // The task states of the waits.
    static constexpr int32_t kDepotWaitTaskState = 15;
    static constexpr int32_t kTreasuryWaitTaskState = 41;
    // The player hears that the treasury is full.
    static constexpr uint32_t kTreasuryFullFeedback = 0x23019;
    // The announced supplier hears this when the store's link breaks.
    static constexpr uint32_t kTreasuryLinkEvent = 0x20073;
    static constexpr uint32_t kDepotLinkEvent = 0x20074;
    // The waiting settler's animation.
    static constexpr uint32_t kEventSetAnimation = 0x20018;
    static constexpr int32_t kStayInState = -1;
    static constexpr int32_t kLeaveState = -2;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 2; }
    void AttachToEntity(uint32_t entityId) override;

    // What the settler carries: one good (nothing when either is 0), or a
    // list; gold counts as the treasury's part.
    void OnGoodPutIntoHand(uint32_t goodType, uint32_t amount) override;
    void SetGoodsToStore(const std::vector<std::pair<uint32_t, uint32_t>>& goods) override;
    void Clear();
    // The goods an entity is about to deliver; null without this behavior.
    static const CGoodAmounts* GetWaitingGoods(const CEntity& entity);

    // The player whose stores are meant: TargetPlayerID when it names an
    // existing player 1 to 8, else the settler's own.
    int32_t GetTargetPlayer() const;
    CEntity* GetTreasury() const;
    CStoreHouse* GetDepot() const;
    // The amount of the good the suppliers announced at the treasury (gold)
    // or the depot (other goods) are bringing.
    uint32_t GetAmountOnTheWay(uint32_t goodType) const;
    bool DepotHasCapacity() const;
    bool TreasuryHasCapacity() const;
    // The store is told the settler is coming (the settler hears when the
    // link breaks).
    void AnnounceTreasuryDelivery();
    void AnnounceDepotDelivery();

    int32_t HandleStateTreasuryWait(int32_t budget);
    int32_t HandleStateDepotWait(int32_t budget);

    CGoodAmounts GoodAmounts;
    int32_t GoldAmount = 0;
    int32_t TargetPlayerID = -1;

private:
    void HandleTaskWaitForDepot(CTaskArgs& task);
    void HandleTaskWaitForTreasury(CTaskArgsAnimation& task);
    void Record(uint32_t goodType, uint32_t amount);
    // Ends a wait: the waiting link goes; with a store left the settler
    // announces itself there.
    int32_t EndWait(int32_t waitingType, CEntity* store, bool treasury);
};

// The entity's waiting-for-storage behavior; null when it has none.
IStorageCapacityWait* FindStorageCapacityWait(CEntity& entity);

}  // namespace EGL
