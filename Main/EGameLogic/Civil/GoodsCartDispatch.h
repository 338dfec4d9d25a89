#pragma once
// The goods carts between players.  SendGoodsCart sends goods that their
// sender has already given up (a merchant's payment, a trade post's deal)
// from one player's storehouse (gold: from the headquarters) to another
// player; CGoodsCartDispatch serves the storehouse's trades and gifts, and
// takes the goods out of the sender's stocks itself before a cart leaves.
//
// A cart is made for the receiving player at the leave position of the
// building it leaves from and told, in this order, of its cargo (0x2003A),
// the player it works for (0x20036), the sender (0x2003F), its owner
// (0x20107) and, where the dispatch says so, the extra gold (0x200F8) and
// that it sets off (0x2011E).

#include <cstdint>

#include "EGameLogic/Buildings/GoodsCarts.h"
#include "EGameLogic/Props/GoodAmounts.h"

namespace EGL {

// Cart events.
enum EGoodsCartEvent : uint32_t {
    EVENT_CART_CARGO = 0x2003A,
    EVENT_CART_HIRER = 0x20036,
    EVENT_CART_SENDER = 0x2003F,
    EVENT_CART_OWNER = 0x20107,
    EVENT_CART_EXTRA_GOLD = 0x200F8,
    EVENT_CART_SET_OFF = 0x2011E,
};

class CEntity;

// Tells a new cart (or carrier) of its journey in the order above: the
// extra gold only when given, the start only when setOff.
void TellCartOfJourney(CEntity& cart, int32_t sender, int32_t receiver, const CGoodAmount& goods,
                       const int32_t* extraGold, bool setOff);

// The goods cart: nothing when the good is no good, the amount is 0, a
// player does not exist or the sender has no storehouse.  Answers the
// cart's ID, 0 when none left.
uint32_t SendGoodsCart(int32_t sender, int32_t receiver, const CGoodAmount& goods);

// Goods the sender has already given up (a trade gatherer's load) with the
// extra gold the cart reports: only a resource merchant sets off at once.
// The same conditions as SendGoodsCart; the cart's ID, 0 when none left.
uint32_t SendGoodsCartWithGold(int32_t sender, int32_t receiver, const CGoodAmount& goods, int32_t extraGold);

class CGoodsCartDispatch final : public IGoodsCarts {
public:
    // The goods leave the given building (0: the storehouse, and for gold
    // the headquarters first) and are taken out of its out-stock, else out
    // of the storehouse's or the headquarters'; when no stock can give them
    // no cart leaves.  knightShare is the part of the goods the sender's
    // knight added (the cart reports it as extra gold).
    bool SendGoodsCart(int32_t sender, uint32_t fromBuilding, int32_t receiver, const CGoodAmount& goods,
                       uint32_t knightShare) override;
};

// The logic's dispatch (one for the process: it keeps no state).
CGoodsCartDispatch& GetGoodsCartDispatch();

}  // namespace EGL
