#pragma once
// EGL::CBehaviorAnimationEx: the animation behavior of settlers and other
// entities with an animation set.  An animation asked for by category
// ("Walk", "Idle", "Work" ...) is taken from the entity's set for its
// current model, chosen per player where the category offers a choice, and
// chosen again each time it has run its length; an animation can be
// overridden for a while and restored.

#include <cstdint>

#include "EGameLogic/Animation/BehaviorAnimation.h"
#include "EGameLogic/Tasks/TaskArgs.h"

namespace EGL {

class CAnimationBehaviorExProps;
class CAnimCategory;
class CEntity;
class CTaskArgsExecuteOnAbort;

// The category's animation for the entity's player (drawn where the
// category offers a choice).  Leaves the trace line "<caller> calls GetAnim()
// for category <name> and player <n>, EntityID <id> of type <type name>";
// caller must be a static text (the trace keeps its pointer).
uint32_t ChooseCategoryAnimation(const char* caller, const CAnimCategory& category, const CEntity& entity);

class CBehaviorAnimationEx : public CBehaviorAnimation {
public:
    static constexpr uint32_t kClassId = 0xA4947238u;
    static constexpr uint32_t kEventPlayAnimation = 0x20021;
    static constexpr uint32_t kEventRestoreAnimation = 0x20022;
    static constexpr uint32_t kEventSetAnimSet = 0x12006;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The base's members, then "AnimSet" and the block "AnimToRestore".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    // Props that are no extended animation props delete the entity;
    // otherwise the default animation starts.
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;

    // Without an animation, the category's animation of the set for the
    // entity's model and player.
    void SetAnimation(uint32_t animation, bool playBackwards, uint32_t category, bool loop) override;
    void OnAnimationEnded() override;
    bool IsAnimationOverridden() const override {
        return AnimToRestore.AnimID != 0 || AnimToRestore.Category != 0;
    }

    uint32_t AnimSet = 0;
    CTaskArgsAnimation AnimToRestore;

private:
    const CAnimationBehaviorExProps* ExProps() const;
    // The category's animation for the entity's player; 0 when the set has
    // no such category.
    uint32_t ResolveCategory(uint32_t category);
    void Restore();
    void HandleEventPlayAnimation(Tw::CEvent& event);
    void HandleEventRestoreAnimation(Tw::CEvent& event);
    void HandleEventSetAnimSet(Tw::CEvent& event);
    void HandleTaskOverrideAnim(CTaskArgsAnimation& task);
    void HandleTaskRestoreAnim(CTaskArgsExecuteOnAbort& task);
};

}  // namespace EGL
