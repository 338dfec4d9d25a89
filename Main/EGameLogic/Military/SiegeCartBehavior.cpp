/*
 * Runs a siege cart's assembly timer, its ammunition count and its answers about engines it can
 * turn into. AttachToEntity binds the handlers through which other code reaches the cart, and most
 * of them just unpack an event and call a public method. The timer is the shared state:
 * StartAssembly sets it and wakes the entity, IsUnderConstruction reads it, and ExecuteTurn turns
 * the result into the entity's flag and model. GetIdleUntil then lets the cart rest until the next
 * assembly. The props pointer may be null, so methods test it before use.
 */
#include "EGameLogic/Military/SiegeCartBehavior.h"

#include <algorithm>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Military/CartCapture.h"
#include "EGameLogic/Military/SiegeCartBehaviorProps.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CSiegeCartBehavior, EGL::CSiegeCartBehavior::kClassId);

namespace EGL {

namespace {

// Adapts the global logic turn to the turn source that CTimer asks for; it has no state, so one
// shared instance serves every cart.
struct SCartTurns final : ITurnSource {
    uint32_t GetCurrentTurn() const override { return static_cast<uint32_t>(GetLogicTurn()); }
};

const ITurnSource& CartTurns() {
    static SCartTurns turns;
    return turns;
}

}  // namespace

// The props pointer is not in the table, since InitAfterLoad sets it again from the type.
void CSiegeCartBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CSiegeCartBehavior;
        Tw::InitMemberDescBaseClass<C, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, AmmunitionAmount), "AmmunitionAmount", 0);
        Tw::InitMemberDescMemberObject<CTimer>(b.Next(), TW_MEMBER_OFFSET(C, ConstructionDelay), "ConstructionDelay",
                                               0);
    });
    table.Serialize(serializer, this);
}

void CSiegeCartBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using C = CSiegeCartBehavior;
    entity->AddEventHandler(kQueryCanBecome, NewHandler<Tw::CEvent>(this, &C::HandleQueryCanBecome));
    entity->AddEventHandler(kQueryCanBecomeHere, NewHandler<Tw::CEvent>(this, &C::HandleQueryCanBecomeHere));
    entity->AddEventHandler(kQueryAmmunition, NewHandler<Tw::CEvent>(this, &C::HandleQueryAmmunition));
    entity->AddEventHandler(kEventSetAmmunition, NewHandler<Tw::CEvent>(this, &C::HandleEventSetAmmunition));
    entity->AddEventHandler(kEventCapture, NewHandler<Tw::CEvent>(this, &C::HandleEventCapture));
    entity->AddEventHandler(kEventStartAssembly, NewHandler<Tw::CEvent>(this, &C::HandleEventStartAssembly));
    entity->AddEventHandler(kQueryUnderConstruction, NewHandler<Tw::CEvent>(this, &C::HandleQueryUnderConstruction));
    entity->AddEventHandler(kQueryProgress, NewHandler<Tw::CEvent>(this, &C::HandleQueryProgress));
    // The class has two bases, so the cast hands over the address of its slot part, which can
    // differ from that of the behavior.
    entity->SetTypeSlotValue(static_cast<CSiegeCartSlot*>(this), static_cast<uint32_t>(SlotIndex));
}

void CSiegeCartBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    m_CartProps = dynamic_cast<const CSiegeCartBehaviorProps*>(props);
    // A cart whose type names no good keeps an amount of 0, whatever amount the props give.
    if (m_CartProps != nullptr && m_CartProps->AmmunitionType != 0) AmmunitionAmount = m_CartProps->AmmunitionAmount;
}

void CSiegeCartBehavior::InitAfterLoad(CBehaviorProps* props) {
    CBehavior::InitAfterLoad(props);
    // Only the props pointer is refreshed. Setting the ammunition here as InitFromProperties does
    // would overwrite the loaded amount.
    m_CartProps = dynamic_cast<const CSiegeCartBehaviorProps*>(props);
}

uint32_t CSiegeCartBehavior::GetAmmunitionType() const {
    return m_CartProps != nullptr ? m_CartProps->AmmunitionType : 0;
}

bool CSiegeCartBehavior::IsUnderConstruction() const {
    // A loaded timer alone is not enough: the current props must also give a delay, which ensures
    // that callers may use m_CartProps after a true answer.
    return m_CartProps != nullptr && m_CartProps->ConstructionDelay > 0 && ConstructionDelay.IsRunning(CartTurns());
}

float CSiegeCartBehavior::GetProgress() const { return ConstructionDelay.GetFraction(CartTurns()); }

void CSiegeCartBehavior::StartAssembly(int32_t direction) {
    if (m_CartProps == nullptr || m_CartProps->ConstructionDelay < 1) return;
    ConstructionDelay.Set(m_CartProps->ConstructionDelay, direction);
    ConstructionDelay.Start(CartTurns());
    // A settled cart has reported INT32_MAX as its idle time, so without this wake-up ExecuteTurn
    // might not run to clear the flag and show the construction model.
    if (CEntity* entity = GetEntity()) entity->WakeUp();
}

bool CSiegeCartBehavior::CanBecomeAt(uint32_t engineType, const C2DVector& position) const {
    if (m_CartProps == nullptr || !m_CartProps->CanBecome(engineType)) return false;
    const SEntityServices& services = GetEntityServices();
    const CEntityProps* engine =
        services.EntitiesProps != nullptr ? services.EntitiesProps->GetProps(engineType) : nullptr;
    if (engine == nullptr || services.Landscape == nullptr) return false;
    // The test uses the block size of the future engine, not the cart's, because the engine must
    // fit on the spot.
    return !services.Landscape->IsPositionBlockedForSize(position, engine->BlockSize);
}

void CSiegeCartBehavior::ExecuteTurn(int32_t /*turn*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    if (IsUnderConstruction()) {
        entity->EntityFlags &= ~kFlagAssembled;
        // No null test is needed, as IsUnderConstruction is true only with props.
        entity->SetModel(m_CartProps->ConstructionModel);
    } else {
        entity->EntityFlags |= kFlagAssembled;
        entity->SetModel(entity->DefaultModelID);
    }
}

int32_t CSiegeCartBehavior::GetIdleUntil(int32_t turn) const {
    const CEntity* entity = GetEntity();
    if (entity == nullptr || IsUnderConstruction()) return turn;
    // When the delay ends, the flag is still cleared, so the cart is not settled yet and gets one
    // more turn, in which ExecuteTurn restores flag and model.
    const bool settled = (entity->EntityFlags & kFlagAssembled) != 0 && entity->ModelID == entity->DefaultModelID;
    return settled ? INT32_MAX : turn;
}

void CSiegeCartBehavior::CopyArgs(SSlotArgsSiegeCart& args) const {
    args.Progress = GetProgress();
    args.ConstructionDelayRunning = IsUnderConstruction();
}

// --- events -------------------------------------------------------------------------------------

void CSiegeCartBehavior::HandleQueryCanBecome(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventEntityTypeGetBool*>(&event)) {
        query->Result = m_CartProps != nullptr && m_CartProps->CanBecome(query->EntityType);
    }
}

void CSiegeCartBehavior::HandleQueryCanBecomeHere(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventPositionAndEntityTypeGetBool*>(&event)) {
        query->Result = CanBecomeAt(query->EntityType, query->Position);
    }
}

void CSiegeCartBehavior::HandleQueryAmmunition(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGoodAmount*>(&event)) {
        query->GoodAmount.GoodType = GetAmmunitionType();
        // A negative amount counts as 0; cast directly, -1 would become 4294967295.
        query->GoodAmount.Amount = static_cast<uint32_t>(std::max(AmmunitionAmount, 0));
    }
}

void CSiegeCartBehavior::HandleEventSetAmmunition(Tw::CEvent& event) {
    auto* amount = dynamic_cast<CEventGoodAmount*>(&event);
    const uint32_t type = GetAmmunitionType();
    // An amount of another good is ignored, and a cart without an ammunition type accepts none.
    if (amount == nullptr || type == 0 || amount->GoodAmount.GoodType != type) return;
    // Amounts beyond the signed range are capped: 3000000000 is kept as 2147483647 and does not
    // turn negative.
    AmmunitionAmount = static_cast<int32_t>(std::min<uint32_t>(amount->GoodAmount.Amount, INT32_MAX));
}

void CSiegeCartBehavior::HandleEventCapture(Tw::CEvent& event) {
    auto* capture = dynamic_cast<CEventCapture*>(&event);
    CEntity* self = GetEntity();
    if (capture == nullptr || self == nullptr) return;
    CaptureCart(*self, *capture, GetAmmunitionType(), static_cast<uint32_t>(std::max(AmmunitionAmount, 0)),
                kEventSetAmmunition);
}

void CSiegeCartBehavior::HandleEventStartAssembly(Tw::CEvent& event) {
    if (auto* value = dynamic_cast<CEventValueInt*>(&event)) StartAssembly(value->Value);
}

void CSiegeCartBehavior::HandleQueryUnderConstruction(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventGetValueBool*>(&event);
    // A true result is left alone, so another handler's busy answer to the same query is not
    // overwritten by an idle cart.
    if (query != nullptr && !query->Result) query->Result = IsUnderConstruction();
}

void CSiegeCartBehavior::HandleQueryProgress(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueFloat*>(&event)) query->Result = GetProgress();
}

}  // namespace EGL
