/*
 * Sends a cart with one good from one player to another. Two free functions send goods that the
 * sender has already given up and touch no stock, while the class method takes the goods out of a
 * building first and puts them back if no cart comes of it. Both ways check the good and the
 * players, choose a building to leave from and a cart type, create the cart for the receiver and
 * then tell it of its journey through a fixed series of events. The sender needs a storehouse in
 * either case, even when the cart leaves from another building.
 */
#include "EGameLogic/Civil/GoodsCartDispatch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL {

namespace {

using BuildingSupport::LookupEntity;

CStaticEntityTypeID g_GoldCartType("U_GoldCart");
CStaticEntityTypeID g_ResourceMerchantType("U_ResourceMerchant");
CStaticEntityTypeID g_MarketerType("U_Marketer");

bool PlayerExists(int32_t player) {
    const IPlayersForEntities* players = GetEntityServices().Players;
    return players != nullptr && players->PlayerExists(player);
}

// Type 0 is refused before the ID manager is asked, and without a goods manager no good counts as
// valid.
bool IsValidGood(uint32_t goodType) {
    const Tw::CIDManager* goods = Tw::GetIDManagerByKey(kGoodsIDManagerKey);
    return goodType != 0 && goods != nullptr && goods->IsValidID(goodType);
}

// The cast also gives null for an entity that is not a building, so callers need only one null
// check.
CBuilding* PlayerBuilding(uint32_t id) { return dynamic_cast<CBuilding*>(LookupEntity(id)); }

CBuilding* StoreHouseOf(int32_t player) {
    const CEntityManager* manager = GetEntityManager();
    return manager != nullptr ? PlayerBuilding(manager->GetStoreHouseID(player)) : nullptr;
}

CBuilding* HeadquartersOf(int32_t player) {
    const CEntityManager* manager = GetEntityManager();
    return manager != nullptr ? PlayerBuilding(manager->GetHeadquartersID(player)) : nullptr;
}

// Whether the receiver's stock for the good has room for the amount (false
// without a stock or an entry for it).
bool ReceiverHasRoomFor(int32_t receiver, const CGoodAmount& goods) {
    const IPlayersForEntities* players = GetEntityServices().Players;
    const CPlayerStatus* status = players != nullptr ? players->GetStatusOfPlayer(receiver) : nullptr;
    const IGoodStock* stock = status != nullptr ? status->GetStockForGood(goods.GoodType) : nullptr;
    return stock != nullptr && stock->CanStoreAmount(goods.GoodType, goods.Amount);
}

// The building a cart leaves from: for gold the headquarters when there are
// any, else the storehouse.
CBuilding* LeaveBuilding(int32_t sender, bool gold) {
    CBuilding* headquarters = gold ? HeadquartersOf(sender) : nullptr;
    return headquarters != nullptr ? headquarters : StoreHouseOf(sender);
}

// Gold always goes by gold cart, whatever room the receiver has. For other goods the room is
// judged once, at dispatch: with room for the whole amount it is a resource merchant, else a
// marketer.
uint32_t CartType(int32_t receiver, const CGoodAmount& goods, bool gold) {
    if (gold) return g_GoldCartType;
    return ReceiverHasRoomFor(receiver, goods) ? g_ResourceMerchantType : g_MarketerType;
}

// Makes the cart for the receiver at the building's free leave position,
// facing away from the building, and tells it of its journey.
uint32_t DispatchCart(CBuilding& from, uint32_t type, int32_t sender, int32_t receiver, const CGoodAmount& goods,
                      const int32_t* extraGold, bool setOff) {
    if (type == 0) return 0;
    CEntityCreator creator;
    creator.EntityType = type;
    creator.PlayerID = receiver;
    creator.Position = from.GetFreeLeavePosition();
    // The vector from building to leave position gives the heading in radians: an offset of (3, 0)
    // gives 0, one of (0, 3) about 1.57.
    const C2DVector away = creator.Position - from.Position;
    creator.Orientation = std::atan2(away.Y, away.X);
    creator.Scale = 1.0f;
    const uint32_t id = BuildingSupport::CreateEntity(creator);
    CEntity* cart = LookupEntity(id);
    if (cart == nullptr) return 0;
    TellCartOfJourney(*cart, sender, receiver, goods, extraGold, setOff);
    // An event handler may have removed the cart during the telling, so its ID counts only while
    // it is still registered.
    return cart->IsRegistered() ? id : 0;
}

// Takes the goods out of the first of the buildings' out-stocks that has
// them all; the building, or null when none had them.
CBuilding* TakeGoods(std::initializer_list<CBuilding*> buildings, const CGoodAmount& goods) {
    // Amounts are not pooled: for 10 units, stocks of 6 and 4 both fail. Null buildings are
    // skipped, and a building listed twice is merely tried again.
    for (CBuilding* building : buildings) {
        CStockBehavior* stock = building != nullptr ? GetOutStockBehavior(*building) : nullptr;
        if (stock != nullptr && stock->RemoveGood(goods, false)) return building;
    }
    return nullptr;
}

}  // namespace

void TellCartOfJourney(CEntity& cart, int32_t sender, int32_t receiver, const CGoodAmount& goods,
                       const int32_t* extraGold, bool setOff) {
    CEventGoodAmount cargo(EVENT_CART_CARGO, goods);
    CEventValueInt hirer(EVENT_CART_HIRER, receiver);
    CEventValueInt home(EVENT_CART_SENDER, sender);
    CEventValueInt owner(EVENT_CART_OWNER, receiver);
    CEventValueInt extra(EVENT_CART_EXTRA_GOLD, extraGold != nullptr ? *extraGold : 0);
    Tw::CEvent start(EVENT_CART_SET_OFF);
    // The order matters: cargo, hirer, sender and owner come before the start, so the cart knows
    // its journey when it sets off. A null extraGold sends no such event, whereas a pointer to 0
    // sends one with the value 0.
    Tw::CEvent* events[] = {&cargo, &hirer, &home, &owner, extraGold != nullptr ? &extra : nullptr,
                            setOff ? &start : nullptr};
    for (Tw::CEvent* event : events) {
        if (event == nullptr) continue;
        // Any event may take the cart out of the world, so this is checked again before each one
        // and the rest are dropped.
        if (!cart.IsRegistered()) return;
        cart.HandleEvent(*event);
    }
}

namespace {

// A cart with goods the sender has given up, from its storehouse (gold:
// its headquarters first); 0 when none left.
uint32_t DispatchGivenUpGoods(int32_t sender, int32_t receiver, const CGoodAmount& goods, const int32_t* extraGold,
                              bool setOffAlways) {
    // No stock is changed on this path, so a result of 0 puts nothing back; the goods remain the
    // caller's concern.
    if (!IsValidGood(goods.GoodType) || goods.Amount == 0 || !PlayerExists(sender) || !PlayerExists(receiver)) return 0;
    if (StoreHouseOf(sender) == nullptr) return 0;
    const bool gold = goods.GoodType == BuildingSupport::GoldGoodType();
    CBuilding* from = LeaveBuilding(sender, gold);
    if (from == nullptr) return 0;
    const uint32_t type = CartType(receiver, goods, gold);
    // Without setOffAlways only a resource merchant is told to start; a gold cart or marketer gets
    // its journey data but no start event.
    return DispatchCart(*from, type, sender, receiver, goods, extraGold, setOffAlways || type == g_ResourceMerchantType);
}

}  // namespace

// Every cart type is told to set off, and no extra gold event is sent.
uint32_t SendGoodsCart(int32_t sender, int32_t receiver, const CGoodAmount& goods) {
    return DispatchGivenUpGoods(sender, receiver, goods, nullptr, true);
}

uint32_t SendGoodsCartWithGold(int32_t sender, int32_t receiver, const CGoodAmount& goods, int32_t extraGold) {
    return DispatchGivenUpGoods(sender, receiver, goods, &extraGold, false);
}

bool CGoodsCartDispatch::SendGoodsCart(int32_t sender, uint32_t fromBuilding, int32_t receiver,
                                       const CGoodAmount& goods, uint32_t knightShare) {
    if (!IsValidGood(goods.GoodType) || goods.Amount == 0 || !PlayerExists(sender) || !PlayerExists(receiver)) {
        return false;
    }
    CBuilding* storeHouse = StoreHouseOf(sender);
    if (storeHouse == nullptr) return false;
    const bool gold = goods.GoodType == BuildingSupport::GoldGoodType();
    CBuilding* given = PlayerBuilding(fromBuilding);
    // A building of another player is treated as if none had been given; the call goes on with the
    // default one.
    if (given != nullptr && given->PlayerID != sender) given = nullptr;
    // This is only where the cart appears. The goods may come from the storehouse or headquarters
    // instead if this building lacks them.
    CBuilding* from = given != nullptr ? given : LeaveBuilding(sender, gold);
    // The goods go first: a cart only leaves with goods that were there.
    CBuilding* source = TakeGoods({from, storeHouse, HeadquartersOf(sender)}, goods);
    if (source == nullptr) return false;
    const uint32_t type = CartType(receiver, goods, gold);
    // The share is unsigned but the event carries a signed value, so it is capped: 3000000000
    // becomes 2147483647 rather than turning negative.
    const int32_t extra = static_cast<int32_t>(std::min<uint32_t>(knightShare, INT32_MAX));
    // Unlike SendGoodsCartWithGold, a gold cart starts at once here too; only a marketer is left
    // without the start event.
    const bool setOff = type == g_ResourceMerchantType || type == g_GoldCartType;
    if (DispatchCart(*from, type, sender, receiver, goods, &extra, setOff) != 0) return true;
    // No cart could be made: the goods stay where they were.
    if (CStockBehavior* stock = GetOutStockBehavior(*source)) stock->AddGood(goods, false, true, true);
    return false;
}

CGoodsCartDispatch& GetGoodsCartDispatch() {
    // Created on the first call and shared by all callers from then on.
    static CGoodsCartDispatch dispatch;
    return dispatch;
}

}  // namespace EGL
