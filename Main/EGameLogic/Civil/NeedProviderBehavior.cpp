/*
 * Connects a visitor's query event to a task list held in the props. The base class does all the
 * work, and each need kind supplies just its class ID and the event it listens to. On attaching,
 * the behavior registers one handler for that event; when the event arrives, the handler writes
 * the list's ID into it for the asker to read.
 */
#include "EGameLogic/Civil/NeedProviderBehavior.h"

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CNeedProviderBehaviorProps, EGL::CNeedProviderBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CNeedProviderBehavior, EGL::CNeedProviderBehavior::kClassId);

// The need classes are aliases of one template: they register under the
// names the data uses.
namespace {
// The class ID is the template's own argument, so each alias registers a distinct class although
// they share one body.
const Tw::TClassRegistration<EGL::CNeedProviderNutrition> s_NeedProviderNutritionRegistration{EGL::CNeedProviderNutrition::kClassId, "EGL::CNeedProviderNutrition"};
const Tw::TClassRegistration<EGL::CNeedProviderHygiene> s_NeedProviderHygieneRegistration{EGL::CNeedProviderHygiene::kClassId, "EGL::CNeedProviderHygiene"};
const Tw::TClassRegistration<EGL::CNeedProviderEntertainment> s_NeedProviderEntertainmentRegistration{EGL::CNeedProviderEntertainment::kClassId, "EGL::CNeedProviderEntertainment"};
const Tw::TClassRegistration<EGL::CNeedProviderWealth> s_NeedProviderWealthRegistration{EGL::CNeedProviderWealth::kClassId, "EGL::CNeedProviderWealth"};
const Tw::TClassRegistration<EGL::CNeedProviderMedicine> s_NeedProviderMedicineRegistration{EGL::CNeedProviderMedicine::kClassId, "EGL::CNeedProviderMedicine"};
}  // namespace

namespace EGL {

void CNeedProviderBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CNeedProviderBehaviorProps, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CNeedProviderBehaviorProps, FulfillTL),
                                   kTaskListsIDManagerKey, "FulfillTL", Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

// There is no state of its own to save, as the task list is read from the props whenever it is
// asked for.
void CNeedProviderBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    Tw::SerializeBaseClassOnly<CNeedProviderBehavior, CBehavior>(serializer, this);
}

void CNeedProviderBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    // GetQueryEvent is virtual: the base kind gives 0 and registers nothing, while
    // CNeedProviderNutrition gives 0x2002F and is called for that event alone.
    if (entity == nullptr || GetQueryEvent() == 0) return;
    entity->AddEventHandler(GetQueryEvent(), NewHandler<Tw::CEvent>(this, &CNeedProviderBehavior::HandleEventQuery));
}

// Props that are null or of another class fail the cast and count as no task list.
uint32_t CNeedProviderBehavior::GetFulfillTaskList() const {
    const auto* props = dynamic_cast<const CNeedProviderBehaviorProps*>(GetProps());
    return props != nullptr ? props->FulfillTL : 0;
}

// Result is overwritten even when the list is 0, so a value the asker put there beforehand does
// not survive. An event of another class is ignored.
void CNeedProviderBehavior::HandleEventQuery(Tw::CEvent& event) {
    // The asker is not checked: whoever asks gets the list.
    if (auto* query = dynamic_cast<CEventGetValueUnsigned*>(&event)) query->Result = GetFulfillTaskList();
}

}  // namespace EGL
