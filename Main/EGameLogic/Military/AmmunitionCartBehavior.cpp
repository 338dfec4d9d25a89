/*
 * Lets a cart carry a filler's load towards the unit that asked for it and leaves the giving
 * itself to the filler base class. Handlers registered on attach write TargetID, TargetPos and the
 * load, and Refill acts on them when it runs. Refill deals with an empty load first, then with
 * driving, and only then with the base search, so a pass that sends the cart off gives no
 * ammunition. The cart's own moves go through the same order event as foreign ones, and m_OwnMove
 * tells the two apart.
 */
#include "EGameLogic/Military/AmmunitionCartBehavior.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Military/CartCapture.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CAmmunitionCartBehaviorProps, EGL::CAmmunitionCartBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CAmmunitionCartBehavior, EGL::CAmmunitionCartBehavior::kClassId);

namespace EGL {

namespace {

constexpr int32_t kCartMaxApproachCells = 64;
// Must agree with the factor 0.01 in ApproachCells, which turns a range into cells; DriveToTarget
// multiplies the cells back with this value.
constexpr float kCartCellSize = 100.0f;

}  // namespace

void CAmmunitionCartBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CAmmunitionCartBehaviorProps, CAmmunitionFillerBehaviorProps>(b.Next(), nullptr,
                                                                                                  0);
    });
    table.Serialize(serializer, this);
}

void CAmmunitionCartBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CAmmunitionCartBehavior;
        Tw::InitMemberDescBaseClass<C, CAmmunitionFillerBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(C, TargetPos), "TargetPos", 0);
    });
    table.Serialize(serializer, this);
}

void CAmmunitionCartBehavior::AttachToEntity(uint32_t entityId) {
    // The base call stores EntityID and registers the initialization handler, but reports nothing
    // back, so the entity is looked up again before more handlers are added.
    CAmmunitionFillerBehavior::AttachToEntity(entityId);
    CEntity* entity = GetEntityIfValid(entityId);
    if (entity == nullptr) return;
    using C = CAmmunitionCartBehavior;
    entity->AddEventHandler(kQueryIsAmmunitionCart, NewHandler<Tw::CEvent>(this, &C::HandleQueryIsCart));
    entity->AddEventHandler(kOrderMove, NewHandler<Tw::CEvent>(this, &C::HandleOrderMove));
    entity->AddEventHandler(kEventRequestAmmunition, NewHandler<Tw::CEvent>(this, &C::HandleEventRequest));
    entity->AddEventHandler(kQueryAmmunition, NewHandler<Tw::CEvent>(this, &C::HandleQueryAmmunition));
    entity->AddEventHandler(kEventSetAmmunition, NewHandler<Tw::CEvent>(this, &C::HandleEventSetAmmunition));
    entity->AddEventHandler(kEventCapture, NewHandler<Tw::CEvent>(this, &C::HandleEventCapture));
}

int32_t CAmmunitionCartBehavior::ApproachCells(float range) {
    // Counts half cells, which the shift below halves again: a range of 1000 gives 20.5, then 21,
    // then 10 cells, while 1080 gives 22.1, then 22, then 11.
    const double cells = std::round(2.0 * static_cast<double>(range) * 0.01 + 0.5);
    // The negated test also catches NaN, which fails the comparison and ends here with 0 like a
    // negative count.
    if (!(cells >= 0.0)) return 0;
    // The limit of 1.0e9 has to come before the cast, because an infinite or huge double does not
    // fit the integer. The cell cap takes effect from a range of 6400 upwards.
    return static_cast<int32_t>(std::min(static_cast<int64_t>(std::min(cells, 1.0e9)) >> 1,
                                         int64_t{kCartMaxApproachCells}));
}

int32_t CAmmunitionCartBehavior::GetIdleUntil(int32_t turn) const {
    // An empty cart must not idle either, since Refill has to run once more to remove it.
    if (TargetID != 0 || AmmunitionAmount == 0) return turn;
    return CAmmunitionFillerBehavior::GetIdleUntil(turn);
}

void CAmmunitionCartBehavior::Refill(int32_t turn) {
    CEntity* cart = GetEntity();
    const CAmmunitionFillerBehaviorProps* props = GetFillerProps();
    if (cart == nullptr || props == nullptr || cart->IsRemoved()) return;
    // The base Refill below may spend the last unit, so an emptied cart is noticed here on its
    // next Refill, not in the same one.
    if (AmmunitionAmount == 0) {
        // Leaves through the logic's deletion queue; nothing more this turn.
        TargetID = 0;
        cart->Delete(false);
        return;
    }
    if (TargetID != 0) {
        CEntity* target = GetEntityIfValid(static_cast<uint32_t>(TargetID));
        if (target == nullptr || target->IsRemoved()) {
            TargetID = 0;
        } else {
            const float squaredRange = props->RefillingRange * props->RefillingRange;
            // A new order needs both the cart and its destination out of range. With a range of
            // 1000, a cart 3000 away whose TargetPos is 800 from the target keeps its course; once
            // the target is 1200 from that spot, the cart is sent again. If no place is found, the
            // cart goes on to the search and can still serve units nearby.
            if (cart->Position.GetSquaredDistance(target->Position) > squaredRange &&
                TargetPos.GetSquaredDistance(target->Position) > squaredRange && DriveToTarget(*cart, *target)) {
                return;
            }
        }
    }
    // With a target the cart does not idle, so Refill can run more often than a search is due;
    // this test keeps the base search to its schedule.
    if (TargetSearchRange.ForceSearch || turn >= TargetSearchRange.GetNextSearchTurn()) {
        CAmmunitionFillerBehavior::Refill(turn);
    }
}

bool CAmmunitionCartBehavior::DriveToTarget(CEntity& cart, CEntity& target) {
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (landscape == nullptr) return false;
    const int32_t size = cart.GetBlockSize();
    const int32_t sectorType = cart.GetPlayerSectorType();
    const int32_t sector = cart.GetPlayerSector(sectorType, size);
    // Refill has already checked the props, so they are used here without a test.
    const float reach = static_cast<float>(ApproachCells(GetFillerProps()->RefillingRange)) * kCartCellSize;
    C2DVector place;
    if (!landscape->FindNearestPositionInPlayerSector(target.Position, cart.PlayerID, sectorType, sector, size, reach,
                                                      place)) {
        return false;
    }
    CQueuedEventMove move(kOrderMove, 0, place);
    // HandleOrderMove has to run inside this HandleEvent call, while the flag is set. Otherwise it
    // would clear TargetID and the cart would forget its target with its first move.
    m_OwnMove = true;
    cart.HandleEvent(move);
    m_OwnMove = false;
    return true;
}

// --- events -------------------------------------------------------------------------------------

void CAmmunitionCartBehavior::HandleQueryIsCart(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = true;
}

void CAmmunitionCartBehavior::HandleOrderMove(Tw::CEvent& event) {
    auto* move = dynamic_cast<CQueuedEventPosition*>(&event);
    if (move == nullptr) return;
    if (!m_OwnMove) TargetID = 0;
    // Recorded for the cart's own moves too, because Refill compares it with the target's position
    // to see whether the drive still ends in range.
    TargetPos = move->Position;
}

void CAmmunitionCartBehavior::HandleEventRequest(Tw::CEvent& event) {
    // A later request replaces the earlier one. The ID is not checked here; Refill clears one that
    // no longer leads to a living entity.
    if (auto* request = dynamic_cast<CEvent1Entity*>(&event)) TargetID = request->EntityID;
}

void CAmmunitionCartBehavior::HandleQueryAmmunition(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventGoodAmount*>(&event);
    const CAmmunitionFillerBehaviorProps* props = GetFillerProps();
    if (query == nullptr || props == nullptr) return;
    query->GoodAmount.GoodType = props->AmmunitionType;
    query->GoodAmount.Amount = AmmunitionAmount < 0 ? kUnlimitedAmount : static_cast<uint32_t>(AmmunitionAmount);
}

void CAmmunitionCartBehavior::HandleEventSetAmmunition(Tw::CEvent& event) {
    auto* amount = dynamic_cast<CEventGoodAmount*>(&event);
    const CAmmunitionFillerBehaviorProps* props = GetFillerProps();
    if (amount == nullptr || props == nullptr || props->AmmunitionType == 0 ||
        amount->GoodAmount.GoodType != props->AmmunitionType) {
        return;
    }
    const uint32_t value = amount->GoodAmount.Amount;
    // The cap keeps a large finite amount from turning negative, which would read as unlimited:
    // 3000000000 becomes 2147483647, and only kUnlimitedAmount itself gives kUnlimited.
    AmmunitionAmount = value == kUnlimitedAmount ? CAmmunitionFillerBehaviorProps::kUnlimited
                                                 : static_cast<int32_t>(std::min<uint32_t>(value, INT32_MAX));
}

void CAmmunitionCartBehavior::HandleEventCapture(Tw::CEvent& event) {
    auto* capture = dynamic_cast<CEventCapture*>(&event);
    CEntity* self = GetEntity();
    const CAmmunitionFillerBehaviorProps* props = GetFillerProps();
    if (capture == nullptr || self == nullptr || props == nullptr) return;
    // Coded as in HandleQueryAmmunition, so that a receiver of kEventSetAmmunition can turn it
    // back into the same load, the unlimited one included.
    const uint32_t load = AmmunitionAmount < 0 ? kUnlimitedAmount : static_cast<uint32_t>(AmmunitionAmount);
    CaptureCart(*self, *capture, props->AmmunitionType, load, kEventSetAmmunition);
}

}  // namespace EGL
