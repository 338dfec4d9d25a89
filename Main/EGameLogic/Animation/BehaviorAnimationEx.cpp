/*
 * Picks the animation an entity plays from a category of its animation set, picks again when one
 * ends, and lets another animation take over for a time. Requests meet in SetAnimation, which
 * turns a category given without an animation into a concrete one through ResolveCategory and
 * hands the result to the base's StartAnimation. AnimCategory carries the category from one choice
 * to the next, and AnimToRestore is where the play event puts what it displaces. Both init methods
 * delete the entity when its props are not of the extended kind.
 */
#include "EGameLogic/Animation/BehaviorAnimationEx.h"

#include "EGameLogic/AnimSets/AnimationSets.h"
#include "EGameLogic/Animation/AnimationBehaviorProps.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/AnimationEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/System/MessageTracer.h"
#include "TwLib/Core/Downcast.h"

TW_REGISTER_CLASS(EGL::CBehaviorAnimationEx, EGL::CBehaviorAnimationEx::kClassId);

namespace EGL {
namespace {

// Gives an empty text for a missing manager or an unknown ID, so the trace line is still completed
// when a name cannot be found.
const char* AnimationExName(uint32_t key, uint32_t id) {
    const Tw::CIDManager* names = Tw::GetIDManagerByKey(key);
    return names != nullptr && names->IsValidID(id) ? names->GetName(id).c_str() : "";
}

// The animation to restore: a block whose task args are read only when the
// block is there (a saved state without it keeps none).
class CAnimToRestoreMember final : public Tw::ISerializationSerialize {
public:
    void Serialize(Tw::ISerializer* serializer, void* pointer, const char* name, uint32_t flags) override {
        const uint32_t version = serializer->BeginOfBlock(name, 1, 1, flags);
        // Only reading depends on the version: 0 leaves the args with the values they had, while
        // writing puts them out whatever the version. EndOfBlock runs in either case to close what
        // BeginOfBlock opened.
        if (version != 0 || !serializer->IsReading()) {
            static_cast<CTaskArgsAnimation*>(pointer)->CTaskArgsAnimation::Serialize(serializer, version);
        }
        serializer->EndOfBlock();
    }
};

}  // namespace

uint32_t ChooseCategoryAnimation(const char* caller, const CAnimCategory& category, const CEntity& entity) {
    // The pieces below join into one trace line, so their order matters and only the last one
    // carries the line break.
    Tw::CMessageTracer* tracer = Tw::GetMessageTracer();
    // The caller's name is a static text: the record keeps its pointer
    // (a copied text would be cut to a record's width).
    tracer->AddTraceRecord("%s calls GetAnim() for category ", reinterpret_cast<uintptr_t>(caller));
    tracer->AddTraceText(AnimationExName(CAnimCategory::kAnimCategoriesKey, category.Name));
    tracer->AddTraceRecord(" and player %d, EntityID %d of type ", static_cast<uintptr_t>(entity.PlayerID),
                           static_cast<uintptr_t>(entity.GetID()));
    tracer->AddTraceText(AnimationExName(kEntityTypesIDManagerKey, entity.EntityType));
    tracer->AddTraceRecord("\n");
    // Animation counts only for a category without random animations. With ranks 0, 3 and 1 for
    // the animations 3, 4 and 5, a draw of 3 among 4 gives animation 5.
    return category.HasRandomAnims ? category.GetRandomAnim(entity.PlayerID) : category.Animation;
}

void CBehaviorAnimationEx::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The static table is built on the first call and then serves every object of the class, so it
    // may hold offsets and shared helpers but nothing that belongs to one entity.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CBehaviorAnimationEx;
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<B, CBehaviorAnimation>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(B, AnimSet), CAnimationSets::kAnimSetsKey, "AnimSet", o);
        Tw::InitMemberDescriptor(b.Next(), Tw::MemberKindMemberObject, "AnimToRestore",
                                 TW_MEMBER_OFFSET(B, AnimToRestore), 0, o, 0, new CAnimToRestoreMember());
    });
    table.Serialize(serializer, this);
}

void CBehaviorAnimationEx::AttachToEntity(uint32_t entityId) {
    CBehaviorAnimation::AttachToEntity(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using B = CBehaviorAnimationEx;
    entity->AddEventHandler(kEventPlayAnimation, NewHandler<Tw::CEvent>(this, &B::HandleEventPlayAnimation));
    entity->AddEventHandler(kEventRestoreAnimation, NewHandler<Tw::CEvent>(this, &B::HandleEventRestoreAnimation));
    entity->AddEventHandler(kEventSetAnimSet, NewHandler<Tw::CEvent>(this, &B::HandleEventSetAnimSet));
    entity->AddTaskHandler(TASK_OVERRIDE_ANIM, NewHandler<CTaskArgs>(this, &B::HandleTaskOverrideAnim));
    entity->AddTaskHandler(TASK_RESTORE_ANIM, NewHandler<CTaskArgs>(this, &B::HandleTaskRestoreAnim));
}

// Null stands for props of another kind, and the callers check for it: the init methods delete the
// entity, while ResolveCategory goes on with the AnimSet it has.
const CAnimationBehaviorExProps* CBehaviorAnimationEx::ExProps() const {
    return Tw::Downcast<const CAnimationBehaviorExProps>(GetProps());
}

void CBehaviorAnimationEx::InitFromProperties(CBehaviorProps* props) {
    CBehaviorAnimation::InitFromProperties(props);
    CEntity* entity = GetEntity();
    // The base may already have deleted the entity over its props. Stopping here avoids a second
    // Delete and an animation started on a removed entity.
    if (entity == nullptr || entity->IsRemoved()) return;
    const CAnimationBehaviorExProps* own = ExProps();
    if (own == nullptr) {
        entity->Delete(false);
        return;
    }
    AnimSet = own->AnimSet;
    // The category is 0, so no set is searched and OnAnimationEnded finds no category to choose
    // from later. A default of 0 starts nothing.
    if (own->DefaultAnimation != 0) SetAnimation(own->DefaultAnimation, false, 0, false);
}

// Checks the props but takes neither AnimSet nor the default animation from them, since that would
// overwrite the loaded state.
void CBehaviorAnimationEx::InitAfterLoad(CBehaviorProps* props) {
    CBehaviorAnimation::InitAfterLoad(props);
    CEntity* entity = GetEntity();
    if (entity != nullptr && !entity->IsRemoved() && ExProps() == nullptr) entity->Delete(false);
}

// Goes from model to set to category entry; a missing entity, set collection, set or entry ends in
// 0. It also rewrites AnimSet, so a changed model takes effect at the next choice by category, not
// at once.
uint32_t CBehaviorAnimationEx::ResolveCategory(uint32_t category) {
    CEntity* entity = GetEntity();
    const CAnimationBehaviorExProps* own = ExProps();
    if (entity == nullptr) return 0;
    // The set follows the entity's current model.
    if (own != nullptr) AnimSet = own->GetAnimSetForModel(entity->ModelID);
    const auto* sets = Tw::Downcast<const CAnimationSets>(GetLogicPointers().AnimationSets);
    const SAnimSet* set = sets != nullptr ? sets->GetAnimSet(AnimSet) : nullptr;
    const CAnimCategory* entry = set != nullptr ? CAnimationSets::FindCategory(*set, category) : nullptr;
    if (entry == nullptr) return 0;
    return ChooseCategoryAnimation("CBehaviorAnimationEx::SetAnimation", *entry, *entity);
}

// A nonzero animation wins and its category is merely remembered. SetAnimation(7, false, 3, true)
// plays 7 and stores category 3; when 7 ends, the call becomes SetAnimation(0, false, 3, true) and
// category 3 is asked for a new one.
void CBehaviorAnimationEx::SetAnimation(uint32_t animation, bool playBackwards, uint32_t category, bool loop) {
    if (animation == 0 && category != 0) animation = ResolveCategory(category);
    AnimCategory = category;
    StartAnimation(animation, playBackwards, loop);
}

// The 0 forces a fresh choice from the remembered category; passing Animation would repeat the
// same one.
void CBehaviorAnimationEx::OnAnimationEnded() { SetAnimation(0, PlayBackwards, AnimCategory, Loop); }

void CBehaviorAnimationEx::Restore() {
    // The copy is needed because the record is emptied before the animation starts, which makes
    // IsAnimationOverridden false from then on.
    const CTaskArgsAnimation restore = AnimToRestore;
    AnimToRestore.AnimID = 0;
    AnimToRestore.Category = 0;
    SetAnimation(restore.AnimID, restore.PlayBackwards, restore.Category, restore.Loop);
}

void CBehaviorAnimationEx::HandleEventPlayAnimation(Tw::CEvent& event) {
    auto* play = dynamic_cast<CEventAnimation*>(&event);
    if (play == nullptr) return;
    // Must come before SetAnimation, which replaces the animation and category saved here. If 7
    // from category 3 is playing, the record holds both, so restoring plays 7 itself first and
    // category 3 decides again after it.
    AnimToRestore = CTaskArgsAnimation(TASK_OVERRIDE_ANIM, Animation, PlayBackwards, AnimCategory, Loop);
    SetAnimation(play->AnimID, play->PlayBackwards, play->AnimCategory, true);
}

// With nothing remembered there is nothing to go back to: the animation
// playing goes on (restoring the empty record would stop the entity's
// animation for good).
void CBehaviorAnimationEx::HandleEventRestoreAnimation(Tw::CEvent& /*event*/) {
    if (IsAnimationOverridden()) Restore();
}

void CBehaviorAnimationEx::HandleEventSetAnimSet(Tw::CEvent& event) {
    // Changes the set alone; the animation already playing goes on.
    if (auto* value = dynamic_cast<CEventValueInt*>(&event)) AnimSet = static_cast<uint32_t>(value->Value);
}

void CBehaviorAnimationEx::HandleTaskOverrideAnim(CTaskArgsAnimation& task) {
    AnimToRestore = CTaskArgsAnimation(TASK_OVERRIDE_ANIM, task.AnimID, task.PlayBackwards, task.Category, task.Loop);
    SetAnimation(task.AnimID, task.PlayBackwards, task.Category, task.Loop);
}

void CBehaviorAnimationEx::HandleTaskRestoreAnim(CTaskArgsExecuteOnAbort& /*task*/) {
    AnimToRestore.AnimID = 0;
    AnimToRestore.Category = 0;
    Restore();
}

}  // namespace EGL
