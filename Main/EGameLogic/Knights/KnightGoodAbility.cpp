/*
 * Runs the knight abilities that keep a good in the knight's out-stock for a limited time. The
 * activation event consumes a charge, then starts the task list, the effect and the stock; the end
 * task leads to EndAbility, which undoes the effect and the stock and detaches the settlers. Both
 * halves depend on the props taken when the behavior is initialised or loaded, and the effect's ID
 * is carried from one to the other in EffectID. The handlers exist only once AttachToEntity has
 * run on a valid entity.
 */
#include "EGameLogic/Knights/KnightGoodAbility.h"

#include <vector>

#include "EGameLogic/Attachments/Attachable.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Props/AbilityAndSlotBehaviorProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Events/Event.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CKnightHealAbility, EGL::CKnightHealAbility::kClassId);
TW_REGISTER_CLASS(EGL::CKnightFoodAbility, EGL::CKnightFoodAbility::kClassId);
TW_REGISTER_CLASS(EGL::CKnightBardAbility, EGL::CKnightBardAbility::kClassId);

namespace EGL {

namespace {

// The IDs of the entities attached to the knight under the type.
std::vector<int32_t> KnightObservers(CEntity& knight, int32_t type) {
    // The IDs are copied out first because callers detach entities while they go through them,
    // which can change the attachments a direct walk would be reading.
    std::vector<int32_t> ids;
    CAttachablePart::CollectAttachedIDs(knight.ObserverEntities, type, ids);
    return ids;
}

}  // namespace

void CKnightGoodAbility::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CKnightGoodAbility, CHeroAbility>(b.Next(), nullptr, 0);
        // Saved so that EndAbility can still remove, after loading, an effect started before the
        // save. The props and stock pointers are not in the table: InitAfterLoad takes the props
        // again and the stock is looked up on demand.
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CKnightGoodAbility, EffectID), "EffectID", 1);
    });
    table.Serialize(serializer, this);
}

void CKnightGoodAbility::AttachToEntity(uint32_t entityId) {
    CHeroAbility::AttachToEntity(entityId);
    if (CEntity* entity = GetEntity()) {
        entity->AddTaskHandler(TASK_SET_MOTIVATE_ANIM,
                               NewHandler<CTaskArgs>(this, &CKnightGoodAbility::HandleTaskSetMotivateAnim));
    }
}

// Needs an attached entity, since without one neither handler is registered. The end task reaches
// the virtual EndAbility, so an override such as the bard's runs as well.
void CKnightGoodAbility::RegisterActivation(uint32_t activateEvent, uint32_t endTask) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using C = CKnightGoodAbility;
    entity->AddEventHandler(activateEvent, NewHandler<Tw::CEvent>(this, &C::HandleEventCommandActivateAbility));
    entity->AddTaskHandler(endTask, NewHandler<CTaskArgs>(this, &C::HandleTaskEndAbility));
}

void CKnightGoodAbility::InitFromProperties(CBehaviorProps* props) {
    CHeroAbility::InitFromProperties(props);
    // Props of another class leave this null, which the handlers and EndAbility test before they
    // use it.
    m_GoodProps = dynamic_cast<const CKnightGoodAbilityProps*>(props);
}

void CKnightGoodAbility::InitAfterLoad(CBehaviorProps* props) {
    CHeroAbility::InitAfterLoad(props);
    m_GoodProps = dynamic_cast<const CKnightGoodAbilityProps*>(props);
}

CStockBehavior* CKnightGoodAbility::GetKnightOutStock() {
    // The flag, not the pointer, marks the lookup as done, so a knight without an out-stock is not
    // searched again. A missing knight leaves the flag unset and the next call tries once more.
    if (!m_OutStockLookedUp) {
        const CEntity* knight = GetEntity();
        if (knight == nullptr) return nullptr;
        m_OutStock = GetOutStockBehavior(*knight);
        m_OutStockLookedUp = true;
    }
    return m_OutStock;
}

void CKnightGoodAbility::HandleEventCommandActivateAbility(Tw::CEvent& /*event*/) {
    CEntity* knight = GetEntity();
    // ConsumeCharge stands last in the condition, so a missing knight or missing props cost no
    // charge.
    if (knight == nullptr || m_GoodProps == nullptr || !ConsumeCharge()) return;
    const SEntityServices& services = GetEntityServices();
    const auto knightId = static_cast<int32_t>(knight->GetID());
    if (services.CommandQueue != nullptr) {
        CNetEventEntityIDAndInteger used(kEventAbilityUsed, knight->PlayerID, knightId, GetAbilityID());
        services.CommandQueue->PostEvent(used);
    }
    knight->SetTaskList(m_GoodProps->TaskList, true, true);
    // An effect type of 0 means the ability has none, and EffectID is then left as it was.
    if (m_GoodProps->Effect != 0 && services.Logic != nullptr) {
        EffectID = static_cast<int32_t>(services.Logic->CreateEffect(m_GoodProps->Effect, knight->Position, 0));
    }
    if (CStockBehavior* stock = GetKnightOutStock()) {
        stock->AddGood(CGoodAmount(m_GoodProps->AnimationGood, m_GoodProps->AnimationGoodAmount), false, false, true);
    }
    if (const char* name = GetBeginCallbackName(); name != nullptr && services.Logic != nullptr) {
        services.Logic->CallScriptCallback5(name, knight->PlayerID, 0, 0, 0, 0, true);
    }
}

void CKnightGoodAbility::HandleTaskSetMotivateAnim(CTaskArgs& /*task*/) {
    CEntity* knight = GetEntity();
    if (knight == nullptr || m_GoodProps == nullptr) return;
    // The task carries no animation of its own; the one from the props is passed on as a
    // TASK_SET_ANIM.
    CTaskArgsAnimation animation(TASK_SET_ANIM, m_GoodProps->Animation, false, 0, true);
    knight->HandleTask(animation);
}

void CKnightGoodAbility::HandleTaskEndAbility(CTaskArgs& /*task*/) { EndAbility(); }

void CKnightGoodAbility::EndAbility() {
    CEntity* knight = GetEntity();
    if (knight == nullptr) return;
    if (CStockBehavior* stock = GetKnightOutStock(); stock != nullptr && m_GoodProps != nullptr) {
        const uint32_t good = m_GoodProps->AnimationGood;
        // What is available now is removed, not the amount put in at the start: with 10 added and
        // 3 since taken, the remaining 7 go.
        const uint32_t available = stock->GetAvailableAmount(good);
        if (available > 0) stock->RemoveGood(CGoodAmount(good, available), false);
    }
    const SEntityServices& services = GetEntityServices();
    if (EffectID != 0) {
        if (services.Logic != nullptr) services.Logic->RemoveEffect(static_cast<uint32_t>(EffectID));
        // Cleared so that a second end does not remove the same effect again.
        EffectID = 0;
    }
    const auto knightId = static_cast<int32_t>(knight->GetID());
    for (int32_t id : KnightObservers(*knight, ATTACHMENT_SETTLER_PROVIDER)) {
        CEntity* settler = GetEntityIfValid(static_cast<uint32_t>(id));
        if (settler == nullptr) continue;
        // The settler is detached before it hears of the release, so it no longer hangs on the
        // knight while it handles the event.
        settler->DetachEntity(ATTACHMENT_SETTLER_PROVIDER, knight->GetID(), false);
        CEvent1Entity released(kEventProviderReleased, knightId);
        settler->HandleEvent(released);
    }
    if (const char* name = GetEndCallbackName(); name != nullptr && services.Logic != nullptr) {
        services.Logic->CallScriptCallback5(name, 0, 0, 0, 0, 0, true);
    }
}

void CKnightConcreteGoodAbility::InitFromProperties(CBehaviorProps* props) {
    CKnightGoodAbility::InitFromProperties(props);
    // Runs after the base has taken its props, because a mismatch here deletes the knight.
    TakeOwnProps(props);
}

void CKnightConcreteGoodAbility::InitAfterLoad(CBehaviorProps* props) {
    CKnightGoodAbility::InitAfterLoad(props);
    TakeOwnProps(props);
}

void CKnightConcreteGoodAbility::TakeOwnProps(CBehaviorProps* props) {
    m_OwnProps = dynamic_cast<const CKnightGoodAbilityProps*>(props);
    if (m_OwnProps != nullptr) return;
    // The IsRemoved test keeps a knight that is already going away from being deleted a second
    // time.
    if (CEntity* knight = GetEntity(); knight != nullptr && !knight->IsRemoved()) knight->Delete(false);
}

void CKnightConcreteGoodAbility::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CKnightConcreteGoodAbility, CKnightGoodAbility>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
}

void CKnightBardAbility::EndAbility() {
    // The base part withdraws the good and releases the settlers that came for it. The listeners
    // hang on the knight under another attachment type, so they need a pass of their own, and they
    // are sent no release event.
    CKnightGoodAbility::EndAbility();
    CEntity* knight = GetEntity();
    if (knight == nullptr) return;
    for (int32_t id : KnightObservers(*knight, ATTACHMENT_SETTLER_BARD)) {
        if (CEntity* listener = GetEntityIfValid(static_cast<uint32_t>(id))) {
            listener->DetachEntity(ATTACHMENT_SETTLER_BARD, knight->GetID(), false);
        }
    }
}

}  // namespace EGL
