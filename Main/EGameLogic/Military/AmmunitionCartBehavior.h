#pragma once
// EGL::CAmmunitionCartBehavior: an ammunition filler on wheels.  A unit that
// asks for ammunition (0x200D5) becomes the cart's target: the cart drives
// near it on its own unless it or the place it was sent to is in range; a
// move order of the player drops the target.  Its load can be read, set and
// is kept when the cart is captured; an empty cart leaves the map.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Military/AmmunitionFillerBehavior.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CAmmunitionCartBehaviorProps : public CAmmunitionFillerBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x752FCB85u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
};

class CAmmunitionCartBehavior : public CAmmunitionFillerBehavior {
public:
    static constexpr uint32_t kClassId = 0xDEB35185u;
    static constexpr uint32_t kQueryIsAmmunitionCart = 0x200D4;
    static constexpr uint32_t kOrderMove = 0x30007;
    static constexpr uint32_t kEventRequestAmmunition = 0x200D5;
    static constexpr uint32_t kQueryAmmunition = 0x20039;
    static constexpr uint32_t kEventSetAmmunition = 0x2003A;
    static constexpr uint32_t kEventCapture = 0x200C8;
    // The load as a good amount: the unlimited load is the largest amount.
    static constexpr uint32_t kUnlimitedAmount = 0xFFFFFFFFu;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    // The cart watches its target every turn; without a target it waits for
    // its next search (a request for ammunition wakes it).
    int32_t GetIdleUntil(int32_t turn) const override;
    void Refill(int32_t turn) override;

    // The radius in cells around the target where the cart looks for a
    // place to stand: half the range in cells, rounded.
    static int32_t ApproachCells(float range);
    bool IsMovingOnItsOwn() const { return m_OwnMove; }

    C2DVector TargetPos;

private:
    // True when the cart was sent towards its target.
    bool DriveToTarget(CEntity& cart, CEntity& target);
    void HandleQueryIsCart(Tw::CEvent& event);
    void HandleOrderMove(Tw::CEvent& event);
    void HandleEventRequest(Tw::CEvent& event);
    void HandleQueryAmmunition(Tw::CEvent& event);
    void HandleEventSetAmmunition(Tw::CEvent& event);
    void HandleEventCapture(Tw::CEvent& event);

    // Not stored: set only while the cart orders its own move.
    bool m_OwnMove = false;
};

}  // namespace EGL
