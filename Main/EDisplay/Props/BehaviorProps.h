#pragma once
// ED::CBehaviorProps: the props of one display behavior of an entity type
// (the base of every display behavior's props), and ED::IBehavior, the
// display behavior interface: a small component of a display entity that
// keeps one aspect of its model in step with the logic.  The entity creates
// its behaviors in the order of its type's props list (ascending priority),
// initialises them once its model exists, updates them every frame and
// deletes them from the last to the first.

#include <cstdint>
#include <vector>

#include "TwLib/Core/Object.h"

namespace ED {

class CBehaviorProps;
class CEntity;

// Priorities that display behavior classes answer.
constexpr int32_t kBehaviorPriorityMovement = 25;
constexpr int32_t kBehaviorPriorityAnimation = 50;
constexpr int32_t kBehaviorPriorityDefault = 100;
constexpr int32_t kBehaviorPriorityFaceFXSlaveMovement = 200;

class IBehavior : public Tw::IObject {
public:
    // Display behaviors are not saved; Serialize does nothing unless a
    // class refuses it (RaiseNotSerializable).
    void Serialize(Tw::ISerializer* /*serializer*/, uint32_t /*version*/) override {}
    uint32_t GetSerializationVersion() const override { return 0; }

    // Right after creation, before the entity makes its model.  A behavior
    // may set the model override (a model ID; 0: the entity's own model).
    virtual void OnCreated(CEntity* /*entity*/, const CBehaviorProps* /*props*/, uint32_t& /*modelOverride*/) {}
    // Once the entity's model exists.
    virtual void Init(CEntity* entity, const CBehaviorProps* props) = 0;
    // The turn is the same as in the previous update.
    virtual void UpdateWithinTurn(uint32_t turn, float time) = 0;
    // The turn is exactly one more than in the previous update.
    virtual void UpdateNextTurn(uint32_t turn, float time) { UpdateWithinTurn(turn, time); }
    // Any other turn (skipped or repeated turns, a loaded game).
    virtual void UpdateAfterJump(uint32_t turn, float time) { UpdateNextTurn(turn, time); }
    // Before the entity's model is released or replaced.
    virtual void ReleaseModelResources() {}
    // The update order key of the behavior's class.
    virtual int32_t GetPriority() const { return kBehaviorPriorityDefault; }
};

// Throws the error "The class with ID (%d) is not serializable!" for a
// display object that must not be saved.
[[noreturn]] void RaiseNotSerializable(uint32_t classId);

class CBehaviorProps : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x1F78996Du;

    uint32_t Class = 0;          // class of the display behavior; 0: none
    int32_t BehaviorIndex = -1;  // entry of the type's behavior list, set by the loader
    int32_t Priority = kBehaviorPriorityDefault;  // set by the loader from the class
    bool Debug = false;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // Adds the models and animations the behavior will show, so that the
    // display loads them ahead; nothing by default.
    virtual void CollectPreloadHints(std::vector<uint32_t>& /*models*/, std::vector<uint32_t>& /*animations*/) const {}
};

}  // namespace ED
