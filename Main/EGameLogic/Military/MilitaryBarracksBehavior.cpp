/*
 * Connects a barracks entity to the outside by events: AttachToEntity registers the handlers, and
 * a handler finds the barracks anew, passes the request on and writes the answer into the event.
 * Once a second the same object tries automatic production, as far as its props allow it. Requests
 * that need the barracks do nothing when the entity is none, and the sender's values stay as they
 * were. The display gets a copy of the rally point and of a flag kept here.
 */
#include "EGameLogic/Military/MilitaryBarracksBehavior.h"

#include "EGameLogic/Buildings/BarracksBuilding.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Core/Downcast.h"

namespace EGL {

TW_REGISTER_CLASS(EGL::CMilitaryBarracksBehaviorProps, CMilitaryBarracksBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CMilitaryBarracksBehavior, CMilitaryBarracksBehavior::kClassId);

void CMilitaryBarracksBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built on the first call and used for every object afterwards; it holds member offsets, not
    // addresses, so one table fits them all.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        using P = CMilitaryBarracksBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, EnableAutoProduction), "EnableAutoProduction", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, EnableAutoProductionWhenFull),
                               "EnableAutoProductionWhenFull", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, StartAutoProduction), "StartAutoProduction", o);
    });
    table.Serialize(serializer, this);
}

void CMilitaryBarracksBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntityIfValid(entityId);
    // The ID is kept even when the entity is gone; then no handler and no slot is set.
    if (entity == nullptr) return;
    using B = CMilitaryBarracksBehavior;
    entity->AddEventHandler(EVENT_EVERY_SECOND, NewHandler<Tw::CEvent>(this, &B::HandleEventSecond));
    entity->AddEventHandler(EVENT_GET_RALLY_POINT, NewHandler<Tw::CEvent>(this, &B::HandleEventGetRallyPoint));
    entity->AddEventHandler(EVENT_SET_RALLY_POINT, NewHandler<Tw::CEvent>(this, &B::HandleEventSetRallyPoint));
    entity->AddEventHandler(EVENT_QUERY_AUTO_PRODUCTION_ALLOWED,
                            NewHandler<Tw::CEvent>(this, &B::HandleEventAutoProductionAllowed));
    entity->AddEventHandler(EVENT_SWITCH_AUTO_PRODUCTION,
                            NewHandler<Tw::CEvent>(this, &B::HandleEventSwitchAutoProduction));
    entity->AddEventHandler(EVENT_QUERY_AUTO_PRODUCTION_ON, NewHandler<Tw::CEvent>(this, &B::HandleEventAutoProductionOn));
    entity->AddEventHandler(EVENT_QUERY_CAN_PRODUCE, NewHandler<Tw::CEvent>(this, &B::HandleEventCanProduce));
    entity->AddEventHandler(EVENT_PRODUCE, NewHandler<Tw::CEvent>(this, &B::HandleEventProduce));
    entity->AddEventHandler(EVENT_SET_DISPLAY_FLAG, NewHandler<Tw::CEvent>(this, &B::HandleEventSetDisplayFlag));
    // The object has two base classes, so its CBarracksSlot part need not start at the object's
    // own address; the cast hands over the right part.
    entity->SetTypeSlotValue(static_cast<CBarracksSlot*>(this), static_cast<uint32_t>(SlotIndex));
}

void CMilitaryBarracksBehavior::OnEntityRemoved(bool /*keepEffect*/) { m_DisplayFlag = false; }

const CMilitaryBarracksBehaviorProps* CMilitaryBarracksBehavior::GetBarracksBehaviorProps() const {
    return Tw::Downcast<const CMilitaryBarracksBehaviorProps>(m_Props);
}

CBarracksBuilding* CMilitaryBarracksBehavior::GetBarracks() const { return CastEntityToBarracksBuilding(GetEntity()); }

bool CMilitaryBarracksBehavior::IsAutoProductionAllowed() const {
    const CMilitaryBarracksBehaviorProps* props = GetBarracksBehaviorProps();
    // One of the two flags is enough; without props the answer is no.
    return props != nullptr && (props->EnableAutoProduction || props->EnableAutoProductionWhenFull);
}

void CMilitaryBarracksBehavior::SwitchAutoProduction(bool on) {
    const CMilitaryBarracksBehaviorProps* props = GetBarracksBehaviorProps();
    CBarracksBuilding* barracks = GetBarracks();
    if (props == nullptr || barracks == nullptr) return;
    // The flag for the full case goes first, the general one second; both are bools, so a swap
    // would compile unnoticed.
    barracks->SwitchAutoProduction(on, props->EnableAutoProductionWhenFull, props->EnableAutoProduction);
}

void CMilitaryBarracksBehavior::CheckAutoProduction() {
    const CMilitaryBarracksBehaviorProps* props = GetBarracksBehaviorProps();
    CBarracksBuilding* barracks = GetBarracks();
    if (props == nullptr || barracks == nullptr || !IsAutoProductionAllowed()) return;
    // Tested at every check, not just the first: with StartAutoProduction set, a barracks that is
    // found off is told to switch on again.
    if (props->StartAutoProduction && !barracks->IsAutoProductionOn()) SwitchAutoProduction(true);
    // The automatic path asks for type 0 with true; a question from outside goes through
    // HandleEventCanProduce with its own type and false.
    if (barracks->CanProduce(0, true)) barracks->Produce(0);
}

// Without a barracks the two coordinates keep the values the arguments were made with.
SSlotArgsBarracksBehavior CMilitaryBarracksBehavior::GetSlotArgs() const {
    SSlotArgsBarracksBehavior args;
    args.Flag = m_DisplayFlag;
    // The stored point: the display only reads (the look-up may move it).
    if (const CBarracksBuilding* barracks = GetBarracks()) {
        args.RallyPointX = barracks->RallyPoint.X;
        args.RallyPointY = barracks->RallyPoint.Y;
    }
    return args;
}

void CMilitaryBarracksBehavior::HandleEventSecond(Tw::CEvent& /*event*/) { CheckAutoProduction(); }

void CMilitaryBarracksBehavior::HandleEventGetRallyPoint(CEventGetPosition& event) {
    // Unlike GetSlotArgs, this goes through the barracks' look-up and may so change the stored
    // point.
    if (CBarracksBuilding* barracks = GetBarracks()) event.Position = barracks->GetRallyPoint();
}

void CMilitaryBarracksBehavior::HandleEventSetRallyPoint(CEventPosition& event) {
    if (CBarracksBuilding* barracks = GetBarracks()) barracks->SetRallyPoint(event.Position);
}

void CMilitaryBarracksBehavior::HandleEventAutoProductionAllowed(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = IsAutoProductionAllowed();
}

void CMilitaryBarracksBehavior::HandleEventSwitchAutoProduction(Tw::CEvent& event) {
    if (auto* value = dynamic_cast<CEventValueBool*>(&event)) SwitchAutoProduction(value->Value);
}

void CMilitaryBarracksBehavior::HandleEventAutoProductionOn(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventGetValueBool*>(&event);
    CBarracksBuilding* barracks = GetBarracks();
    // Without a barracks Result keeps what the sender put in, so the sender's preset is the
    // answer.
    if (query != nullptr && barracks != nullptr) query->Result = barracks->IsAutoProductionOn();
}

void CMilitaryBarracksBehavior::HandleEventCanProduce(CEventEntityTypeGetBool& event) {
    if (CBarracksBuilding* barracks = GetBarracks()) event.Result = barracks->CanProduce(event.EntityType, false);
}

// The type comes in either unsigned value event: the player's recruiting
// command sends the plain one.
void CMilitaryBarracksBehavior::HandleEventProduce(Tw::CEvent& event) {
    CBarracksBuilding* barracks = GetBarracks();
    if (barracks == nullptr) return;
    // The two event classes are tried one after the other, and an event of neither class produces
    // nothing.
    if (auto* value = dynamic_cast<CEventValueUnsignedB*>(&event)) {
        barracks->Produce(value->Value);
    } else if (auto* plain = dynamic_cast<CEventValueUnsigned*>(&event)) {
        barracks->Produce(plain->Value);
    }
}

void CMilitaryBarracksBehavior::HandleEventSetDisplayFlag(Tw::CEvent& event) {
    if (auto* value = dynamic_cast<CEventValueBool*>(&event)) m_DisplayFlag = value->Value;
}

}  // namespace EGL
