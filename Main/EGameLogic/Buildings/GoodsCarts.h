#pragma once
// EGL::IGoodsCarts: the carts that bring goods from one player to another,
// for a trade or gold sent as a gift.  The economy's cart behaviors answer
// it through the entity services; without them no cart leaves.

#include <cstdint>

#include "EGameLogic/Props/GoodAmounts.h"

namespace EGL {

class IGoodsCarts {
public:
    virtual ~IGoodsCarts() = default;
    // A cart with the goods leaves the building of the sending player
    // (0: the sender's own choice of building) for the receiving player;
    // knightShare of the amount is the sender's knight's bonus.  False when
    // no cart left.
    virtual bool SendGoodsCart(int32_t sender, uint32_t fromBuilding, int32_t receiver, const CGoodAmount& goods,
                               uint32_t knightShare) = 0;
};

}  // namespace EGL
