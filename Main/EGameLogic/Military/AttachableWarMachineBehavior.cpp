/*
 * Makes an entity answer yes to the war-machine query and takes its stored data from the guardable
 * classes. Both classes are registered under their class ids, serializing goes through a table
 * that names only the base class, and attaching hooks the one handler to the entity.
 */
#include "EGameLogic/Military/AttachableWarMachineBehavior.h"

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

TW_REGISTER_CLASS(EGL::CAttachableWarMachineBehaviorProps, EGL::CAttachableWarMachineBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CAttachableWarMachineBehavior, EGL::CAttachableWarMachineBehavior::kClassId);

namespace EGL {

void CAttachableWarMachineBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built on the first call and shared by all objects of the class; its single entry hands the
    // work to the base, because this class adds no fields to store.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CAttachableWarMachineBehaviorProps, CGuardableBehaviorProps>(b.Next(), nullptr,
                                                                                                  0);
    });
    table.Serialize(serializer, this);
}

void CAttachableWarMachineBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CAttachableWarMachineBehavior, CGuardableBehavior>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
}

void CAttachableWarMachineBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    entity->AddEventHandler(kQueryIsAttachableWarMachine,
                            NewHandler<Tw::CEvent>(this, &CAttachableWarMachineBehavior::HandleQueryIsAttachableWarMachine));
}

void CAttachableWarMachineBehavior::HandleQueryIsAttachableWarMachine(Tw::CEvent& event) {
    // An event of another type fails the cast and keeps its content unchanged.
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = true;
}

}  // namespace EGL
