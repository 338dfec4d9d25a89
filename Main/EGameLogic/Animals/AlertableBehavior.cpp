/*
 * Lets an entity look around itself at intervals and sends events when others enter or leave its
 * alert radius. ExecuteTurn counts turns and runs Check once TurnsTillAlert is reached;
 * GetIdleUntil and CatchUpIdleTurns allow the turns that would only count to be skipped. Who is
 * inside is not stored in the behavior but as attachments from the other entities to this one,
 * which Check both reads and changes. The settings come from the props, while the on/off switch
 * belongs to the behavior and is changed by an event or by tasks.
 */
#include "EGameLogic/Animals/AlertableBehavior.h"

#include <algorithm>
#include <climits>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CAlertableBehaviorProps, EGL::CAlertableBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CAlertableBehavior, EGL::CAlertableBehavior::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kAlertOptional = Tw::SerializationFlagOptional;

// Collects every entity offered.
class CAlertCollector : public IEntitySearchPredicate {
public:
    // Applies no filter beyond null: the category goes to the search as a mask, and Check makes
    // the finer tests itself.
    bool Consider(CEntity* entity) override {
        if (entity == nullptr) return false;
        Count(entity);
        return true;
    }
};

}  // namespace

void CAlertableBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CAlertableBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, Radius), "Radius", kAlertOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, TurnsTillAlert), "TurnsTillAlert", kAlertOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, AlertEnabled), "AlertEnabled", kAlertOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, EnterRadiusFactor), "EnterRadiusFactor", kAlertOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, LeaveRadiusFactor), "LeaveRadiusFactor", kAlertOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, RequiredFamiliarityToAvoidAlert),
                                   kEntityCategoriesIDManagerKey, "RequiredFamiliarityToAvoidAlert", kAlertOptional);
    });
    table.Serialize(serializer, this);
    // The access category by name; props without one write an empty name,
    // and a name that is none of the categories reads as none.
    const char* known = GetAccessCategoryName(AlertableByCategory);
    Tw::CStr name(known != nullptr ? known : "");
    serializer->SerializeStr(name, "AlertableByCategory", 0);
    // When writing, the member already holds the right value, so only reading goes on to turn the
    // name back into an index.
    if (!serializer->IsReading()) return;
    AlertableByCategory = kNoCategory;
    // Walks the indexes from 0 until one has no name, so the category names must be numbered
    // without gaps to be found.
    for (uint32_t i = 0; GetAccessCategoryName(i) != nullptr; ++i) {
        if (name == GetAccessCategoryName(i)) AlertableByCategory = i;
    }
}

// Stores the counter and the switch but not the props pointer, which InitAfterLoad sets again.
void CAlertableBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using A = CAlertableBehavior;
        Tw::InitMemberDescBaseClass<A, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(A, TurnsCounter), "TurnsCounter", kAlertOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(A, AlertEnabled), "AlertEnabled", kAlertOptional);
    });
    table.Serialize(serializer, this);
}

void CAlertableBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    // Without an entity the ID is still stored, but no handlers are added.
    if (entity == nullptr) return;
    using A = CAlertableBehavior;
    entity->AddEventHandler(kEventSetEnabled, NewHandler<Tw::CEvent>(this, &A::HandleEventSetEnabled));
    entity->AddTaskHandler(TASK_ENABLE_ALERT, NewHandler<CTaskArgs>(this, &A::HandleTaskEnable));
    entity->AddTaskHandler(TASK_DISABLE_ALERT, NewHandler<CTaskArgs>(this, &A::HandleTaskDisable));
}

void CAlertableBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    // Props of another type give null, and IsActive then keeps the behavior off.
    m_AlertProps = dynamic_cast<const CAlertableBehaviorProps*>(props);
    if (m_AlertProps != nullptr) AlertEnabled = m_AlertProps->AlertEnabled;
}

// Unlike InitFromProperties this does not copy AlertEnabled, since that would overwrite the switch
// state read from the save.
void CAlertableBehavior::InitAfterLoad(CBehaviorProps* props) {
    CBehavior::InitAfterLoad(props);
    m_AlertProps = dynamic_cast<const CAlertableBehaviorProps*>(props);
}

// The null test has to stay first because the other conditions read the props. A required
// familiarity of 0, a radius of 0, or an access category that is 0 or has no name each turns the
// behavior off.
bool CAlertableBehavior::IsActive() const {
    return m_AlertProps != nullptr && m_AlertProps->RequiredFamiliarityToAvoidAlert != 0 && m_AlertProps->Radius != 0 &&
           GetAccessCategoryName(m_AlertProps->AlertableByCategory) != nullptr &&
           m_AlertProps->AlertableByCategory != 0 && AlertEnabled;
}

int32_t CAlertableBehavior::GetIdleUntil(int32_t turn) const {
    if (!IsActive()) return INT32_MAX;
    // The turns in between only count.
    const int64_t left = static_cast<int64_t>(m_AlertProps->TurnsTillAlert) - TurnsCounter;
    return static_cast<int32_t>(std::min<int64_t>(int64_t{turn} + std::max<int64_t>(left, 1), INT32_MAX));
}

void CAlertableBehavior::CatchUpIdleTurns(int32_t turns, int32_t /*lastTurn*/) {
    const CEntity* self = GetEntity();
    // A turns value of 0 or less must be refused before the cast below, which would turn a
    // negative number into a huge one. Skipped turns are only added up, as the check itself is
    // left to ExecuteTurn.
    if (self == nullptr || self->IsRemoved() || !IsActive() || turns <= 0) return;
    TurnsCounter = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{TurnsCounter} + static_cast<uint64_t>(turns), UINT32_MAX));
}

void CAlertableBehavior::ExecuteTurn(int32_t /*turn*/) {
    CEntity* self = GetEntity();
    if (self == nullptr || self->IsRemoved() || !IsActive()) return;
    // With TurnsTillAlert 10 nine turns return here and the tenth checks; with 0 or 1 every turn
    // checks. While the behavior is inactive the counter stands still and later goes on from the
    // same value.
    if (++TurnsCounter < m_AlertProps->TurnsTillAlert) return;
    TurnsCounter = 0;
    Check(*self);
}

// Reads m_AlertProps without a test, so it may only be called after IsActive has returned true.
// The position is taken once, and both passes measure from it.
void CAlertableBehavior::Check(CEntity& self) {
    const CAlertableBehaviorProps& props = *m_AlertProps;
    const uint32_t category = props.RequiredFamiliarityToAvoidAlert;
    const C2DVector at = self.GetPosition();
    const float radius = static_cast<float>(props.Radius);
    // Two factors allow a band between entering and leaving. With radius 10, an enter factor of 1
    // and a leave factor of 1.5, others enter up to 10 and leave beyond 15, so one moving between
    // them causes no repeated events.
    const float leave = radius * props.LeaveRadiusFactor;
    const float enter = radius * props.EnterRadiusFactor;

    // Leaving first.
    std::vector<int32_t> attached;
    // The IDs are gathered into a separate list first, because the loop detaches entities while it
    // runs.
    CEntity::CollectAttachedIDs(self.ObserverEntities, ATTACHMENT_ENTITY_WITHIN_ALERT_RADIUS, attached);
    for (const int32_t id : attached) {
        CEntity* other = id > 0 ? GetEntityIfValid(static_cast<uint32_t>(id)) : nullptr;
        // Squared distances are compared, so a leave distance of 15 is tested as 225, and an
        // entity exactly at the limit stays attached.
        if (other == nullptr || other->GetPosition().GetSquaredDistance(at) <= leave * leave) continue;
        // The attachment changes before the events go out, so handlers already see the new state.
        // Each side is sent the ID of the other.
        other->DetachEntity(ATTACHMENT_ENTITY_WITHIN_ALERT_RADIUS, self.GetID(), false);
        CEventEntityAlerted toOther(kEventLeft, category, static_cast<int32_t>(self.GetID()));
        other->HandleEvent(toOther);
        CEventEntityAlerted toSelf(kEventLeft, category, static_cast<int32_t>(other->GetID()));
        self.HandleEvent(toSelf);
    }

    // Then entering.
    m_Found.clear();
    CAlertCollector collector;
    collector.SetResults(&m_Found);
    // The search takes a bit mask of categories: category 3 becomes 1 << 3, which is 8.
    FindEntitiesInRange(collector, at, enter, 1u << props.AlertableByCategory);
    // The loop walks a copy because the event handlers it calls run other code, which must not
    // disturb the list being walked.
    const std::vector<uint32_t> found = m_Found;
    for (const uint32_t id : found) {
        CEntity* other = GetEntityIfValid(id);
        // Each ID is looked up again, since a handler called for an earlier one may have removed
        // this entity. Entities already attached are passed over, so the entered events are sent
        // once per stay and not at every check.
        if (other == nullptr || other == &self || other->IsRemoved() ||
            other->GetPosition().GetSquaredDistance(at) > enter * enter ||
            other->ObservesEntity(ATTACHMENT_ENTITY_WITHIN_ALERT_RADIUS, self.GetID())) {
            continue;
        }
        CEventQueryAvoidAlert query(kQueryAvoidAlert, category);
        other->HandleEvent(query);
        // An entity that avoids the alert is not attached, so the next check asks it again if it
        // is still in range.
        if (query.AvoidAlert) continue;
        other->AttachEntity(ATTACHMENT_ENTITY_WITHIN_ALERT_RADIUS, self.GetID(), 0, 0);
        CEventEntityAlerted toOther(kEventEntered, category, static_cast<int32_t>(self.GetID()));
        other->HandleEvent(toOther);
        CEventEntityAlerted toSelf(kEventEntered, category, static_cast<int32_t>(id));
        self.HandleEvent(toSelf);
    }
}

void CAlertableBehavior::HandleEventSetEnabled(Tw::CEvent& event) {
    // Events that carry no bool value are ignored.
    if (const auto* value = dynamic_cast<const CEventValueBool*>(&event)) SetEnabled(value->Value);
}

void CAlertableBehavior::SetEnabled(bool enabled) {
    // The turns counted while asleep count before the switch.
    if (CEntity* self = GetEntity()) self->WakeUp();
    AlertEnabled = enabled;
}

// Both tasks go through SetEnabled, so they too wake the entity before the switch changes.
void CAlertableBehavior::HandleTaskEnable(CTaskArgs& /*task*/) { SetEnabled(true); }
void CAlertableBehavior::HandleTaskDisable(CTaskArgs& /*task*/) { SetEnabled(false); }

}  // namespace EGL
