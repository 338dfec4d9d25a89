// The "Logic" functions over the merchants of buildings and their offers:
// listing merchants and offers, reading an offer, changing its price or
// amount, removing offers, and each merchant behavior's state per player.
// An offer ID is the merchant's index (or, where a good is looked up, its
// MerchantID) shifted left by 16, or-ed with the offer's index.  Player
// indices 0 to 8 address the price lists, counts and states; others are
// refused.

#include <memory>
#include <vector>

#include "EGameLogic/Civil/BuildingMerchantBehavior.h"
#include "EGameLogic/Civil/BuildingMerchants.h"
#include "EGameLogic/Civil/Offer.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"
#include "Script/Bindings/ScriptBinding.h"

namespace EGL::OfferScript {
namespace {

constexpr uint32_t kOfferIndexMask = 0xFFFFu;
constexpr int32_t kOfferIndexShift = 16;

IBuildingMerchants* MerchantsOf(CEntity* entity) {
    return entity != nullptr ? FindBehaviorInterface<IBuildingMerchants>(*entity) : nullptr;
}

// The building's first merchant of the kind; for another kind its first
// merchant of any kind.
IMerchant* MerchantOfKind(CEntity* entity, int32_t kind) {
    if (entity == nullptr) return nullptr;
    for (uint32_t i = 0; i < entity->GetBehaviorCount(); ++i) {
        auto* merchant = dynamic_cast<IMerchant*>(entity->GetBehavior(i));
        if (merchant == nullptr) continue;
        if (kind < IMerchant::KindGoodTrader || kind > IMerchant::KindEntertainerTrader) return merchant;
        if (merchant->GetMerchantKind() == kind) return merchant;
    }
    return nullptr;
}

// An index argument of 0 or more (offer indices use their low 16 bits).
bool Index(CScriptCall& call, int index, uint32_t& value) {
    value = 0;
    if (!call.IsNumber(index) || call.Int(index) < 0) return call.Fail("argument %d is no index", index);
    value = static_cast<uint32_t>(call.Int(index));
    return true;
}

bool PlayerIndex(CScriptCall& call, int index, int32_t& player) {
    return call.Player(index, player, true);
}

// The offer at the index of the merchant; null when there is none.
COffer* OfferAt(const IMerchant* merchant, uint32_t index) {
    return merchant != nullptr ? merchant->GetOffer(index & kOfferIndexMask) : nullptr;
}

// What an offer sells: the good, the leader type or the entertainer type.
uint32_t OfferedType(const COffer& offer) {
    if (const auto* goods = dynamic_cast<const CGoodTraderOffer*>(&offer)) return goods->Good.GoodType;
    if (const auto* mercenaries = dynamic_cast<const CMercenaryOffer*>(&offer)) return mercenaries->LeaderType;
    if (const auto* entertainer = dynamic_cast<const CEntertainerOffer*>(&offer)) return entertainer->EntertainerType;
    return 0;
}

double PriceCount(const COffer& offer, int32_t player) {
    const CGoodAmounts* prices = offer.GetPriceList(player);
    return prices != nullptr ? static_cast<double>(prices->GetCount()) : 0.0;
}

// The offer of an offer ID: the merchant at its high half in the merchant
// behavior, the offer at its low half.
COffer* OfferByID(CEntity* entity, double offerId) {
    IBuildingMerchants* merchants = MerchantsOf(entity);
    if (merchants == nullptr || !(offerId >= 0.0 && offerId <= 4294967295.0)) return nullptr;
    const auto id = static_cast<uint32_t>(offerId);
    return OfferAt(merchants->GetMerchant(id >> kOfferIndexShift), id & kOfferIndexMask);
}

// --- merchants ------------------------------------------------------------------------------

int GetNumberOfMerchantsScript(lua_State* L) {
    CScriptCall call(L, "GetNumberOfMerchants");
    const IBuildingMerchants* merchants = MerchantsOf(call.EntityByID(1));
    return call.PushNumber(merchants != nullptr ? merchants->GetMerchantCount() : 0);
}

int IsMerchantOpenedScript(lua_State* L) {
    CScriptCall call(L, "IsMerchantOpened");
    return call.PushBool(MerchantsOf(call.EntityByID(1)) != nullptr);
}

int PushMerchantIsOfKind(lua_State* L, const char* name, IMerchant::EKind kind) {
    CScriptCall call(L, name);
    IBuildingMerchants* merchants = MerchantsOf(call.EntityByID(1));
    uint32_t index = 0;
    if (merchants == nullptr || !Index(call, 2, index)) return call.PushBool(false);
    const IMerchant* merchant = merchants->GetMerchant(index);
    return call.PushBool(merchant != nullptr && merchant->GetMerchantKind() == kind);
}

int IsGoodTraderScript(lua_State* L) { return PushMerchantIsOfKind(L, "IsGoodTrader", IMerchant::KindGoodTrader); }
int IsMercenaryTraderScript(lua_State* L) {
    return PushMerchantIsOfKind(L, "IsMercenaryTrader", IMerchant::KindMercenaryTrader);
}
int IsEntertainerTraderScript(lua_State* L) {
    return PushMerchantIsOfKind(L, "IsEntertainerTrader", IMerchant::KindEntertainerTrader);
}

int IsMercenaryBuildingScript(lua_State* L) {
    CScriptCall call(L, "IsMercenaryBuilding");
    CEntity* entity = call.EntityByID(1);
    const IMerchant* merchant = MerchantOfKind(entity, IMerchant::KindMercenaryTrader);
    return call.PushBool(merchant != nullptr && merchant->GetMerchantKind() == IMerchant::KindMercenaryTrader);
}

// GetMerchantOfferIDs(building, merchant [, player]): the player (1 when
// absent) must exist.
int GetMerchantOfferIDsScript(lua_State* L) {
    CScriptCall call(L, "GetMerchantOfferIDs");
    IBuildingMerchants* merchants = MerchantsOf(call.EntityByID(1));
    uint32_t index = 0;
    int32_t player = 1;
    if (merchants == nullptr || !Index(call, 2, index)) return 0;
    if (!call.IsAbsent(3)) {
        if (!call.ExistingPlayer(3, player)) return 0;
    } else {
        const CGameLogic* logic = CGameLogic::Get();
        if (logic == nullptr || logic->GetPlayers() == nullptr || !logic->GetPlayers()->DoesPlayerExist(player)) return 0;
    }
    IMerchant* merchant = merchants->GetMerchant(index);
    if (merchant == nullptr || index > kOfferIndexMask) return 0;
    const size_t count = merchant->GetOfferCount();
    std::vector<uint32_t> ids;
    for (size_t i = 0; i <= kOfferIndexMask && i < count; ++i) {
        ids.push_back(index << kOfferIndexShift | static_cast<uint32_t>(i));
    }
    return call.PushIDs(ids);
}

int GetGoodTraderOfferForGoodTypeScript(lua_State* L) {
    CScriptCall call(L, "GetGoodTraderOfferForGoodType");
    IMerchant* trader = MerchantOfKind(call.Entity(1), IMerchant::KindGoodTrader);
    if (trader == nullptr) return 0;
    const uint32_t good = call.IsNumber(2) && call.Int(2) > 0 ? static_cast<uint32_t>(call.Int(2)) : 0u;
    for (uint32_t i = 0; i < trader->GetOfferCount() && i <= kOfferIndexMask; ++i) {
        const auto* offer = dynamic_cast<const CGoodTraderOffer*>(trader->GetOffer(i));
        if (offer != nullptr && offer->Good.GoodType == good) {
            return call.PushNumber((trader->GetMerchantID() & kOfferIndexMask) << kOfferIndexShift | i);
        }
    }
    return 0;
}

// --- reading offers ----------------------------------------------------------------------------

// The offer at (building, offer index, player index) of the kind's merchant.
COffer* KindOffer(CScriptCall& call, IMerchant::EKind kind, int32_t& player) {
    CEntity* entity = call.EntityByID(1);
    uint32_t index = 0;
    if (entity == nullptr || !Index(call, 2, index) || !PlayerIndex(call, 3, player)) return nullptr;
    return OfferAt(MerchantOfKind(entity, kind), index);
}

int GetGoodTraderOfferScript(lua_State* L) {
    CScriptCall call(L, "GetGoodTraderOffer");
    int32_t player = 0;
    const auto* offer = dynamic_cast<const CGoodTraderOffer*>(KindOffer(call, IMerchant::KindGoodTrader, player));
    if (offer == nullptr) return 0;
    return call.PushNumbers({static_cast<double>(offer->Good.GoodType), static_cast<double>(offer->Good.Amount),
                             static_cast<double>(offer->Amount), PriceCount(*offer, player)});
}

int PushMercenaryOffer(lua_State* L, const char* name) {
    CScriptCall call(L, name);
    int32_t player = 0;
    const auto* offer = dynamic_cast<const CMercenaryOffer*>(KindOffer(call, IMerchant::KindMercenaryTrader, player));
    if (offer == nullptr) return 0;
    return call.PushNumbers({static_cast<double>(offer->LeaderType),
                             static_cast<double>(static_cast<int32_t>(offer->SoldierCount)),
                             static_cast<double>(offer->Amount), PriceCount(*offer, player)});
}

int GetMercenaryTraderOfferScript(lua_State* L) { return PushMercenaryOffer(L, "GetMercenaryTraderOffer"); }
int GetMercenaryOfferScript(lua_State* L) { return PushMercenaryOffer(L, "GetMercenaryOffer"); }

int GetEntertainerTraderOfferScript(lua_State* L) {
    CScriptCall call(L, "GetEntertainerTraderOffer");
    int32_t player = 0;
    const auto* offer =
        dynamic_cast<const CEntertainerOffer*>(KindOffer(call, IMerchant::KindEntertainerTrader, player));
    if (offer == nullptr) return 0;
    return call.PushNumbers({static_cast<double>(offer->EntertainerType), static_cast<double>(offer->Amount),
                             PriceCount(*offer, player)});
}

// The offer at (building, offer index, -, kind); the kind must be one of
// the three.
COffer* OfferOfKindArgument(CScriptCall& call, int kindIndex, bool byName) {
    CEntity* entity = byName ? call.Entity(1) : call.EntityByID(1);
    uint32_t index = 0;
    if (entity == nullptr || !Index(call, 2, index)) return nullptr;
    const int32_t kind = call.Int(kindIndex);
    if (!call.IsNumber(kindIndex) || kind < IMerchant::KindGoodTrader || kind > IMerchant::KindEntertainerTrader) {
        return call.Fail("argument %d is no offer kind", kindIndex), nullptr;
    }
    return OfferAt(MerchantOfKind(entity, kind), index);
}

int GetGoodOfOfferScript(lua_State* L) {
    CScriptCall call(L, "GetGoodOfOffer");
    const COffer* offer = OfferOfKindArgument(call, 4, true);
    return offer != nullptr ? call.PushNumber(OfferedType(*offer)) : 0;
}

int GetPriceOfOfferScript(lua_State* L) {
    CScriptCall call(L, "GetPriceOfOffer");
    const COffer* offer = OfferOfKindArgument(call, 4, true);
    return offer != nullptr ? call.PushNumber(offer->Amount) : 0;
}

int GetOfferCountScript(lua_State* L) {
    CScriptCall call(L, "GetOfferCount");
    const COffer* offer = OfferOfKindArgument(call, 4, false);
    int32_t player = 0;
    if (offer == nullptr || !PlayerIndex(call, 3, player)) return 0;
    return call.PushNumber(offer->CountTable[player]);
}

int GetPriceForOfferIDScript(lua_State* L) {
    CScriptCall call(L, "GetPriceForOfferID");
    CEntity* entity = call.EntityByID(1);
    int32_t player = 0;
    if (entity == nullptr || !call.IsNumber(2) || !PlayerIndex(call, 3, player)) return 0;
    const COffer* offer = OfferByID(entity, call.Lua().ToNumber(2));
    return offer != nullptr ? call.PushGoodAmounts(offer->PriceTable[player], true) : 0;
}

// --- changing offers ----------------------------------------------------------------------

// ChangePriceOfGoodTraderOffer(building, offer, good, amount, player): the
// player's prices become the one pair.
int ChangePriceOfGoodTraderOfferScript(lua_State* L) {
    CScriptCall call(L, "ChangePriceOfGoodTraderOffer");
    CEntity* entity = call.Entity(1);
    uint32_t index = 0;
    uint32_t good = 0;
    int32_t player = 0;
    if (entity == nullptr || !Index(call, 2, index) || !call.GoodType(3, good) || !PlayerIndex(call, 5, player)) {
        return 0;
    }
    if (!call.IsNumber(4) || call.Int(4) < 0) return call.Fail("argument 4 is no amount of 0 or more"), 0;
    COffer* offer = OfferAt(MerchantOfKind(entity, IMerchant::KindGoodTrader), index);
    if (offer != nullptr) offer->PriceTable[player].Amounts = {CGoodAmount(good, static_cast<uint32_t>(call.Int(4)))};
    return 0;
}

// ModifyTraderOffer(building, offer ID, amount, good, price, player): the
// Amount is set; the price of the good is set in every entry of it, or
// appended once when the player's list has none.
int ModifyTraderOfferScript(lua_State* L) {
    CScriptCall call(L, "ModifyTraderOffer");
    CEntity* entity = call.Entity(1);
    int32_t player = 0;
    if (entity == nullptr || !call.IsNumber(2) || !call.IsNumber(3) || !PlayerIndex(call, 6, player)) return 0;
    if (call.Int(5) < 0) return call.Fail("argument 5 is no amount of 0 or more"), 0;
    auto* merchants = dynamic_cast<CBuildingMerchantBehavior*>(MerchantsOf(entity));
    const double offerId = call.Lua().ToNumber(2);
    if (merchants == nullptr || !(offerId >= 0.0 && offerId <= 4294967295.0)) return 0;
    const uint32_t good = call.IsNumber(4) && call.Int(4) > 0 ? static_cast<uint32_t>(call.Int(4)) : 0u;
    CGoodAmounts prices;
    prices.Amounts.emplace_back(good, static_cast<uint32_t>(call.Int(5)));
    merchants->ModifyOfferByID(static_cast<uint32_t>(offerId), prices, call.Int(3), player);
    return 0;
}

// RemoveOffer(building, kind, offer): any other kind names the first
// merchant of the building.
int RemoveOfferScript(lua_State* L) {
    CScriptCall call(L, "RemoveOffer");
    CEntity* entity = call.Entity(1);
    uint32_t index = 0;
    if (entity == nullptr || !Index(call, 3, index)) return 0;
    IMerchant* merchant = MerchantOfKind(entity, call.IsNumber(2) ? call.Int(2) : -1);
    if (merchant == nullptr) return 0;
    merchant->RemoveOffer(index & kOfferIndexMask);
    return 0;
}

int RemoveAllOffersScript(lua_State* L) {
    CScriptCall call(L, "RemoveAllOffers");
    CEntity* entity = call.Entity(1);
    for (const auto kind : {IMerchant::KindGoodTrader, IMerchant::KindMercenaryTrader, IMerchant::KindEntertainerTrader}) {
        if (IMerchant* merchant = MerchantOfKind(entity, kind)) merchant->RemoveAllOffers();
    }
    return 0;
}

// --- merchant states per player -------------------------------------------------------------

int GetTraderPlayerStateScript(lua_State* L) {
    CScriptCall call(L, "GetTraderPlayerState");
    const IBuildingMerchants* merchants = MerchantsOf(call.Entity(1));
    int32_t player = 0;
    if (merchants == nullptr || !PlayerIndex(call, 2, player)) return 0;
    return call.PushNumber(merchants->GetPlayerState(player));
}

int SetTraderPlayerStateScript(lua_State* L) {
    CScriptCall call(L, "SetTraderPlayerState");
    IBuildingMerchants* merchants = MerchantsOf(call.Entity(1));
    int32_t player = 0;
    if (merchants == nullptr || !PlayerIndex(call, 2, player)) return 0;
    if (!call.IsNumber(3)) return call.Fail("argument 3 is no state"), 0;
    merchants->SetPlayerState(player, call.Int(3));
    return 0;
}

// --- creating offers ----------------------------------------------------------------------

// The building's merchant behavior of the class; null (reported) when none.
template <class T>
T* MerchantBehaviorOf(CScriptCall& call) {
    CEntity* entity = call.Entity(1);
    T* merchant = entity != nullptr ? entity->GetBehavior<T>() : nullptr;
    if (entity != nullptr && merchant == nullptr) call.Fail("entity %u has no merchant of this kind", entity->GetID());
    return merchant;
}

// An entity type argument that may be 0 (none).
bool OptionalEntityType(CScriptCall& call, int index, uint32_t& type) {
    type = 0;
    if (call.IsAbsent(index) || (call.IsNumber(index) && call.Int(index) == 0)) return true;
    return call.EntityType(index, type);
}

// The common part of a new offer: Amount and AmountLimit from argument 2,
// every player index's price one pair of the good of argument 3 (amount
// 0), the refresh rate from its argument.  False (reported) for a bad one.
bool FillNewOffer(CScriptCall& call, COffer& offer, int refreshIndex) {
    uint32_t priceGood = 0;
    if (!call.IsNumber(2)) return call.Fail("argument 2 is no amount");
    if (!call.GoodType(3, priceGood)) return false;
    offer.Amount = call.Int(2);
    offer.AmountLimit = offer.Amount;
    offer.SetPriceForAll(CGoodAmount(priceGood, 0));
    offer.RefreshRate = call.IsNumber(refreshIndex) ? call.Int(refreshIndex) : 0;
    return true;
}

// Appends the offer to the merchant; its ID, or -1.
int PushNewOffer(CScriptCall& call, CBuildingMerchantType* merchant, std::unique_ptr<COffer> offer) {
    if (merchant == nullptr || offer == nullptr) return call.PushNumber(-1);
    const int32_t index = merchant->AddOffer(offer.release(), -1);
    return call.PushNumber(index < 0 ? -1.0 : static_cast<double>(merchant->GetOfferID(static_cast<uint32_t>(index))));
}

// AddGoodTraderOffer(building, amount, price good, -, good, good amount, -,
// refresh rate, marketer type, delivery type).
int AddGoodTraderOfferScript(lua_State* L) {
    CScriptCall call(L, "AddGoodTraderOffer");
    auto* merchant = MerchantBehaviorOf<CBuildingGoodTrader>(call);
    auto offer = std::make_unique<CGoodTraderOffer>();
    if (merchant == nullptr || !FillNewOffer(call, *offer, 8) || !call.GoodType(5, offer->Good.GoodType) ||
        !OptionalEntityType(call, 9, offer->GoodTraderTypeMarketer) ||
        !OptionalEntityType(call, 10, offer->GoodTraderTypeDelivery)) {
        return call.PushNumber(-1);
    }
    if (!call.IsNumber(6) || call.Int(6) < 0) return call.Fail("argument 6 is no amount of 0 or more"), call.PushNumber(-1);
    offer->Good.Amount = static_cast<uint32_t>(call.Int(6));
    return PushNewOffer(call, merchant, std::move(offer));
}

// AddMercenaryTraderOffer(building, amount, price good, -, leader type,
// soldier count, -, refresh rate): a soldier count below 0 is refused.
int AddMercenaryTraderOfferScript(lua_State* L) {
    CScriptCall call(L, "AddMercenaryTraderOffer");
    auto* merchant = MerchantBehaviorOf<CBuildingMercenaryBehavior>(call);
    auto offer = std::make_unique<CMercenaryOffer>();
    if (merchant == nullptr || !FillNewOffer(call, *offer, 8) || !call.EntityType(5, offer->LeaderType)) {
        return call.PushNumber(-1);
    }
    if (!call.IsNumber(6) || call.Int(6) < 0) {
        return call.Fail("argument 6 is no soldier count of 0 or more"), call.PushNumber(-1);
    }
    offer->SoldierCount = static_cast<uint32_t>(call.Int(6));
    return PushNewOffer(call, merchant, std::move(offer));
}

// AddEntertainerTraderOffer(building, amount, price good, -, entertainer
// type, -, refresh rate).
int AddEntertainerTraderOfferScript(lua_State* L) {
    CScriptCall call(L, "AddEntertainerTraderOffer");
    auto* merchant = MerchantBehaviorOf<CBuildingEntertainerBehavior>(call);
    auto offer = std::make_unique<CEntertainerOffer>();
    if (merchant == nullptr || !FillNewOffer(call, *offer, 7) || !call.EntityType(5, offer->EntertainerType)) {
        return call.PushNumber(-1);
    }
    return PushNewOffer(call, merchant, std::move(offer));
}

// The three offer makers stand in the "Logic" table of both states.
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "AddGoodTraderOffer", AddGoodTraderOfferScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "AddMercenaryTraderOffer", AddMercenaryTraderOfferScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "AddEntertainerTraderOffer",
                    AddEntertainerTraderOfferScript);

#define OFFER_BOTH(name, function) ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", name, function)

OFFER_BOTH("GetNumberOfMerchants", GetNumberOfMerchantsScript);
OFFER_BOTH("IsMerchantOpened", IsMerchantOpenedScript);
OFFER_BOTH("IsGoodTrader", IsGoodTraderScript);
OFFER_BOTH("IsMercenaryTrader", IsMercenaryTraderScript);
OFFER_BOTH("IsEntertainerTrader", IsEntertainerTraderScript);
OFFER_BOTH("IsMercenaryBuilding", IsMercenaryBuildingScript);
OFFER_BOTH("GetMerchantOfferIDs", GetMerchantOfferIDsScript);
OFFER_BOTH("GetGoodTraderOfferForGoodType", GetGoodTraderOfferForGoodTypeScript);
OFFER_BOTH("GetGoodTraderOffer", GetGoodTraderOfferScript);
OFFER_BOTH("GetMercenaryTraderOffer", GetMercenaryTraderOfferScript);
OFFER_BOTH("GetMercenaryOffer", GetMercenaryOfferScript);
OFFER_BOTH("GetEntertainerTraderOffer", GetEntertainerTraderOfferScript);
OFFER_BOTH("GetGoodOfOffer", GetGoodOfOfferScript);
OFFER_BOTH("GetPriceOfOffer", GetPriceOfOfferScript);
OFFER_BOTH("GetOfferCount", GetOfferCountScript);
OFFER_BOTH("GetPriceForOfferID", GetPriceForOfferIDScript);
OFFER_BOTH("ChangePriceOfGoodTraderOffer", ChangePriceOfGoodTraderOfferScript);
OFFER_BOTH("ModifyTraderOffer", ModifyTraderOfferScript);
OFFER_BOTH("RemoveOffer", RemoveOfferScript);
OFFER_BOTH("RemoveAllOffers", RemoveAllOffersScript);
OFFER_BOTH("GetTraderPlayerState", GetTraderPlayerStateScript);
OFFER_BOTH("SetTraderPlayerState", SetTraderPlayerStateScript);

}  // namespace
}  // namespace EGL::OfferScript
