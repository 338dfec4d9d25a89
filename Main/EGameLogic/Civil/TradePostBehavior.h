#pragma once
// EGL::CTradePostBehavior: the behavior of a trade post.  Its owner defines
// up to four barter deals (what the owner gives, what it gets), selects one
// and a trade partner; once a month the post checks the deal, takes each
// side's goods from its storehouse and sends them to the other side by
// goods carts.  The check names the first reason a trade cannot take place
// as a code of the scripts' "TradePost" table.

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"
#include "EGameLogic/ScriptFunctions/TradePostTurn.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CTradePostBehavior : public CBehavior, public ITradePostBehavior, public ITradePostTurn {
public:
    static constexpr uint32_t kClassId = 0xEE41C415u;

    struct STradeSlot {
        CGoodAmount OwningPlayerGives;
        CGoodAmount OwningPlayerGets;
        bool IsSet = false;
    };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table, then "TradeDefinitions" (four "Entry" blocks).
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The check and the trade run once a second (every tenth turn).
    void AttachToEntity(uint32_t entityId) override;

    // --- ITradePostBehavior ---------------------------------------------------------------
    bool GetTradeDefinition(int32_t slot, STradeDefinition& definition) const override;
    // The owner's given amount adjusted for the trade knight (at least 1).
    bool GetPlayerSpecificTradeDefinition(int32_t slot, int32_t player, STradeDefinition& definition) const override;
    // Refused for a slot outside 0 to 3, a good that is none or gold, the
    // same good on both sides or an amount of 0.
    bool SetTradeDefinition(int32_t slot, const STradeDefinition& definition) override;
    int32_t GetActiveTradeSlot() const override;
    void SetActiveTradeSlot(int32_t slot) override { ActiveTradeSlot = slot; }
    void SetTradePartnerGenerateGoodsFlag(bool generate) override { GenTradePartnerGoods = generate; }
    void SetTradePartnerPlayerID(int32_t player) override { TradePartner = player; }
    void SetActiveFlag(bool active) override { Active = active; }
    bool GetActiveFlag() const override { return Active; }

    // --- ITradePostTurn ---------------------------------------------------------------------
    int32_t CheckTrade(int32_t& player, uint32_t& good) override;
    void ExecuteTrade() override;
    int32_t GetOwningPlayer() const override;
    int32_t GetTradePartnerPlayer() const override { return TradePartner; }
    uint32_t GetTradePostID() const override { return static_cast<uint32_t>(EntityID); }

    // The month of the logic's current turn.
    static int32_t GetCurrentMonth();

    int32_t LastMonthTraded = -1;
    int32_t ActiveTradeSlot = -1;
    int32_t TradePartner = -1;
    bool GenTradePartnerGoods = false;
    bool IgnoreTradePartnerStockOverflow = true;
    bool Active = false;
    STradeSlot TradeDefinitions[kSlotCount];

private:
    void HandleEventEverySecond(Tw::CEvent& event);
};

}  // namespace EGL
