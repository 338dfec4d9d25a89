/*
 * Answers guard queries sent to an entity as events, by writing into the event object itself. The
 * radius and the formation come straight from the props on each call, so the behavior holds no
 * copy that could go stale. The radius is checked once, when the props are read, and the getters
 * rely on that.
 */
#include "EGameLogic/Civil/GuardableBehavior.h"

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Props/MilitaryFormation.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CGuardableBehaviorProps, EGL::CGuardableBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CGuardableBehavior, EGL::CGuardableBehavior::kClassId);

namespace EGL {

namespace {

// Far beyond any guard circle (a map is at most some hundred thousand wide).
constexpr float kMaxGuardRadius = 1.0e6f;

}  // namespace

void CGuardableBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CGuardableBehaviorProps;
        constexpr uint32_t optional = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, GuardRadius), "GuardRadius", optional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, GuardFormationID), kFormationTypeIDManagerKey,
                                   "GuardFormationID", optional);
    });
    // The table has to run before the range check, which tests the value just read. A radius of
    // -5, one of 2000000 and a NaN all become 0, not the nearest limit; the NaN fails because its
    // comparisons are false. Writing changes nothing.
    table.Serialize(serializer, this);
    // The guards stand on a circle of this radius: a negative or no number
    // would put them nowhere.
    if (serializer->IsReading() && !(GuardRadius >= 0.0f && GuardRadius <= kMaxGuardRadius)) GuardRadius = 0.0f;
}

void CGuardableBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using C = CGuardableBehavior;
    entity->AddEventHandler(kEventGuardableQuery, NewHandler<Tw::CEvent>(this, &C::HandleGuardableQuery));
    entity->AddEventHandler(kEventGuardRadius, NewHandler<Tw::CEvent>(this, &C::HandleGuardRadius));
}

float CGuardableBehavior::GetGuardRadius() const {
    const auto* props = dynamic_cast<const CGuardableBehaviorProps*>(GetProps());
    return props != nullptr ? props->GuardRadius : 0.0f;
}

// No event carries the formation; it is had only through this call.
uint32_t CGuardableBehavior::GetGuardFormation() const {
    const auto* props = dynamic_cast<const CGuardableBehaviorProps*>(GetProps());
    return props != nullptr ? props->GuardFormationID : 0;
}

// A 7 becomes 1 and a 0 stays 0, which keeps another handler's veto. An event of another class is
// left untouched.
void CGuardableBehavior::HandleGuardableQuery(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventGuardableQuery*>(&event);
    if (query != nullptr && query->Value != 0) query->Value = 1;
}

void CGuardableBehavior::HandleGuardRadius(Tw::CEvent& event) {
    if (auto* value = dynamic_cast<CEventGetValueFloat*>(&event)) value->Result = GetGuardRadius();
}

}  // namespace EGL
