/*
 * Lets a trade post barter goods between its owner and a partner player, at most once per logic
 * month. Deals are stored in a fixed set of slots, and the scripts' side chooses the active slot,
 * the partner and the flags that relax the rules for the partner. Each second the post hands
 * itself to RunTradePostTurn through its turn interface. CheckTrade walks through the conditions
 * and names the first one that fails; ExecuteTrade runs the same check again before it moves
 * anything. Both use the deal as adjusted for the owner's knight, so the amount checked is also
 * the amount taken and sent.
 */
#include "EGameLogic/Civil/TradePostBehavior.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/StoreHouse.h"
#include "EGameLogic/Civil/GoodsCartDispatch.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CTradePostBehavior, EGL::CTradePostBehavior::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kTradePostOptional = Tw::SerializationFlagOptional;

bool IsSlot(int32_t slot) { return slot >= 0 && slot < ITradePostBehavior::kSlotCount; }

// Good type 0, gold and types unknown to the ID manager are refused; if the manager itself is
// missing, no good passes.
bool IsTradeGood(uint32_t goodType) {
    const Tw::CIDManager* goods = Tw::GetIDManagerByKey(kGoodsIDManagerKey);
    return goodType != 0 && goods != nullptr && goods->IsValidID(goodType) &&
           goodType != BuildingSupport::GoldGoodType();
}

bool TradePlayerExists(int32_t player) {
    const IPlayersForEntities* players = GetEntityServices().Players;
    return players != nullptr && players->PlayerExists(player);
}

// Looks only for an entry of this type, whatever amount it holds. A null stock counts as having no
// entry, which lets CheckTrade dereference the stock once this has returned true.
bool HasEntryFor(const CStockBehavior* stock, uint32_t goodType) {
    if (stock == nullptr) return false;
    const std::vector<CGoodAmount>& entries = stock->GetStock();
    return std::any_of(entries.begin(), entries.end(), [&](const CGoodAmount& e) { return e.GoodType == goodType; });
}

STradeDefinition ToDefinition(const CTradePostBehavior::STradeSlot& slot) {
    STradeDefinition definition;
    definition.GivenGood = slot.OwningPlayerGives.GoodType;
    definition.GivenAmount = slot.OwningPlayerGives.Amount;
    definition.GotGood = slot.OwningPlayerGets.GoodType;
    definition.GotAmount = slot.OwningPlayerGets.Amount;
    return definition;
}

// IsSet is stored after the TradeDefinition block has ended, beside it rather than inside it, so
// moving the call would change the saved layout. The loop goes over pointers so that reading fills
// the slot itself and not copies.
void SerializeTradeSlot(Tw::ISerializer* serializer, CTradePostBehavior::STradeSlot& slot) {
    serializer->BeginOfBlock("TradeDefinition", 1, 1, 0);
    for (auto [amount, name] : {std::pair{&slot.OwningPlayerGives, "OwningPlayerGives"},
                                std::pair{&slot.OwningPlayerGets, "OwningPlayerGets"}}) {
        const uint32_t version = serializer->BeginOfBlock(name, 1, 1, 0);
        amount->Serialize(serializer, version);
        serializer->EndOfBlock();
    }
    serializer->EndOfBlock();
    serializer->SerializeBool(slot.IsSet, "IsSet", kTradePostOptional);
}

}  // namespace

void CTradePostBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is built on the first call and shared by every trade post, so it may hold only
    // member offsets and no data of a single object.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using T = CTradePostBehavior;
        Tw::InitMemberDescBaseClass<T, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, LastMonthTraded), "LastMonthTraded", kTradePostOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, ActiveTradeSlot), "ActiveTradeSlot", kTradePostOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, TradePartner), "TradePartner", kTradePostOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(T, GenTradePartnerGoods), "GenTradePartnerGoods",
                               kTradePostOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(T, IgnoreTradePartnerStockOverflow),
                               "IgnoreTradePartnerStockOverflow", kTradePostOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(T, Active), "Active", kTradePostOptional);
    });
    table.Serialize(serializer, this);
    const uint32_t count = serializer->BeginOfCollection("TradeDefinitions", kSlotCount, kTradePostOptional);
    // A stored count above the slot count would make the loop below write past the end of
    // TradeDefinitions. A smaller count is accepted, and the remaining slots keep what they held.
    if (serializer->IsReading() && count > static_cast<uint32_t>(kSlotCount)) {
        Tw::ThrowFormattedError("%u trade definitions, a trade post has %d", count, kSlotCount);
    }
    const uint32_t entries = serializer->IsReading() ? count : static_cast<uint32_t>(kSlotCount);
    for (uint32_t i = 0; i < entries; ++i) {
        serializer->BeginOfBlock("Entry", 1, 1, 0);
        SerializeTradeSlot(serializer, TradeDefinitions[i]);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

void CTradePostBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    if (CEntity* entity = GetEntity()) {
        entity->AddEventHandler(EVENT_ENTITY_EVERY_SECOND,
                                NewHandler<Tw::CEvent>(this, &CTradePostBehavior::HandleEventEverySecond));
    }
}

void CTradePostBehavior::HandleEventEverySecond(Tw::CEvent& /*event*/) { RunTradePostTurn(*this); }

// Whole months passed, by integer division: with 600 turns to a month, turn 1250 lies in month 2.
// A month length of 0 gives month 0 instead of a division by zero. As LastMonthTraded starts at
// -1, a new post can trade in month 0 already.
int32_t CTradePostBehavior::GetCurrentMonth() {
    const uint32_t length = CBuilding::GetMonthLengthInTurns();
    return length != 0 ? static_cast<int32_t>(CBuilding::GetCurrentTurnOfLogic() / length) : 0;
}

int32_t CTradePostBehavior::GetOwningPlayer() const {
    const CEntity* entity = GetEntity();
    return entity != nullptr ? entity->PlayerID : 0;
}

bool CTradePostBehavior::GetTradeDefinition(int32_t slot, STradeDefinition& definition) const {
    if (!IsSlot(slot) || !TradeDefinitions[slot].IsSet) return false;
    definition = ToDefinition(TradeDefinitions[slot]);
    return true;
}

// Returns false only when the slot has no deal. Without the add-on constants, an existing player
// or a primary knight of the configured type, the stored deal comes back unchanged and still
// counts as a success. Only the given amount is ever adjusted.
bool CTradePostBehavior::GetPlayerSpecificTradeDefinition(int32_t slot, int32_t player,
                                                          STradeDefinition& definition) const {
    if (!GetTradeDefinition(slot, definition)) return false;
    const CLogicConstantsEx1* addOn = GetLogicConstantsEx1();
    const IPlayersForEntities* players = GetEntityServices().Players;
    if (addOn == nullptr || players == nullptr || !players->PlayerExists(player)) return true;
    const CEntity* knight = GetEntityIfValid(players->GetPrimaryKnightID(player));
    if (knight == nullptr || addOn->KnightEntityType == 0 || knight->EntityType != addOn->KnightEntityType) return true;
    // In single precision, as the logic reckons: 10 x 1.3 gives 13.
    const float adjusted = std::floor(static_cast<float>(definition.GivenAmount) * addOn->DeredoDadezEvidevar);
    // An amount of 1 with a factor of 0.5 floors to 0 and is raised to 1, so a deal never becomes
    // free. The upper bound is the largest float below 2^32, which keeps the conversion to
    // uint32_t in range.
    definition.GivenAmount = static_cast<uint32_t>(std::clamp(static_cast<double>(adjusted), 1.0, 4294967040.0));
    return true;
}

// Everything is tested before the slot is touched, so a refused definition leaves the earlier deal
// in place.
bool CTradePostBehavior::SetTradeDefinition(int32_t slot, const STradeDefinition& definition) {
    if (!IsSlot(slot) || !IsTradeGood(definition.GivenGood) || !IsTradeGood(definition.GotGood) ||
        definition.GivenGood == definition.GotGood || definition.GivenAmount == 0 || definition.GotAmount == 0) {
        return false;
    }
    STradeSlot& stored = TradeDefinitions[slot];
    stored.OwningPlayerGives = CGoodAmount(definition.GivenGood, definition.GivenAmount);
    stored.OwningPlayerGets = CGoodAmount(definition.GotGood, definition.GotAmount);
    stored.IsSet = true;
    return true;
}

// SetActiveTradeSlot stores any number unchecked; a slot out of range or without a deal is turned
// into -1 here.
int32_t CTradePostBehavior::GetActiveTradeSlot() const {
    return IsSlot(ActiveTradeSlot) && TradeDefinitions[ActiveTradeSlot].IsSet ? ActiveTradeSlot : -1;
}

// The order of the tests decides which code is reported when several conditions fail. Player and
// good name the culprit where there is one; they stay 0 on success and for the inactive, no-slot
// and construction results.
int32_t CTradePostBehavior::CheckTrade(int32_t& player, uint32_t& good) {
    player = 0;
    good = 0;
    const int32_t owner = GetOwningPlayer();
    const int32_t partner = TradePartner;
    if (!Active) return TradePostErrorNotActive;
    STradeDefinition deal;
    if (GetActiveTradeSlot() == -1 || !GetPlayerSpecificTradeDefinition(ActiveTradeSlot, owner, deal)) {
        return TradePostErrorNoTradeSlotSelected;
    }
    const auto refuse = [&](int32_t code, int32_t who, uint32_t what) {
        player = who;
        good = what;
        return code;
    };
    if (GetCurrentMonth() == LastMonthTraded) return refuse(TradePostErrorAlreadyTradedThisMonth, partner, 0);
    if (partner < 1 || partner > 8) return refuse(TradePostErrorNotInGame, partner, 0);
    if (partner == owner) return refuse(TradePostErrorInvalidTradePartner, partner, 0);
    if (!TradePlayerExists(partner)) return refuse(TradePostErrorNotInGame, partner, 0);
    if (!TradePlayerExists(owner)) return refuse(TradePostErrorNotInGame, owner, 0);
    // An entity that is not a CBuilding skips the construction test.
    if (const auto* post = dynamic_cast<const CBuilding*>(GetEntity())) {
        if (!post->EverBeenFullyConstructed || post->IsWaitingForKnockDown()) return TradePostErrorConstructionIncomplete;
    }
    CStoreHouse* partnerStore = GetPlayerStoreHouse(partner);
    CStoreHouse* ownerStore = GetPlayerStoreHouse(owner);
    if (partnerStore == nullptr) return refuse(TradePostErrorNoStoreHouse, partner, 0);
    if (ownerStore == nullptr) return refuse(TradePostErrorNoStoreHouse, owner, 0);
    const CStockBehavior* partnerStock = GetOutStockBehavior(*partnerStore);
    const CStockBehavior* ownerStock = GetOutStockBehavior(*ownerStore);
    const CGoodAmount gives(deal.GivenGood, deal.GivenAmount);
    const CGoodAmount gets(deal.GotGood, deal.GotAmount);
    // When the partner's goods are generated, neither an entry nor an amount is required of its
    // stock, which may then even be null. Otherwise this test must come before partnerStock is
    // dereferenced below.
    if (!GenTradePartnerGoods && !HasEntryFor(partnerStock, gets.GoodType)) {
        return refuse(TradePostErrorLackingTradeGood, partner, gets.GoodType);
    }
    if (!HasEntryFor(ownerStock, gives.GoodType)) return refuse(TradePostErrorLackingTradeGood, owner, gives.GoodType);
    if (!ownerStock->HasAvailableAmount(gives)) return refuse(TradePostErrorLackingTradeGood, owner, gives.GoodType);
    if (!GenTradePartnerGoods && !partnerStock->HasAvailableAmount(gets)) {
        return refuse(TradePostErrorLackingTradeGood, partner, gets.GoodType);
    }
    if (!ownerStore->CanDepotTake(gets)) return refuse(TradePostErrorNoSpaceInStoreHouse, owner, gets.GoodType);
    // The owner must always have room for what it gets, but the partner's room matters only when
    // the overflow flag is off; it is on by default.
    if (!IgnoreTradePartnerStockOverflow && !partnerStore->CanDepotTake(gives)) {
        return refuse(TradePostErrorNoSpaceInStoreHouse, partner, gives.GoodType);
    }
    return TradePostErrorNone;
}

void CTradePostBehavior::ExecuteTrade() {
    int32_t player = 0;
    uint32_t good = 0;
    // Besides enforcing the rules, a passed check ensures that the storehouses and stocks
    // dereferenced below exist.
    if (CheckTrade(player, good) != TradePostErrorNone) return;
    const int32_t owner = GetOwningPlayer();
    STradeDefinition deal;
    GetPlayerSpecificTradeDefinition(ActiveTradeSlot, owner, deal);
    const CGoodAmount gives(deal.GivenGood, deal.GivenAmount);
    const CGoodAmount gets(deal.GotGood, deal.GotAmount);
    GetOutStockBehavior(*GetPlayerStoreHouse(owner))->RemoveGood(gives, false);
    // Generated goods are not taken from the partner's stock, yet the cart to the owner is still
    // sent.
    if (!GenTradePartnerGoods) GetOutStockBehavior(*GetPlayerStoreHouse(TradePartner))->RemoveGood(gets, false);
    SendGoodsCart(TradePartner, owner, gets);
    // The partner receives the adjusted amount: for a stored 10 and a factor of 1.3, 13 leave the
    // owner's stock and 13 travel.
    SendGoodsCart(owner, TradePartner, gives);
    // From here on CheckTrade refuses until the month number changes, which keeps the next
    // second's turn from trading again.
    LastMonthTraded = GetCurrentMonth();
}

}  // namespace EGL
