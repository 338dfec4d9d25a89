#pragma once
// ED::CBehaviorProps: the props of one display behavior of an entity type
// (the base of every display behavior's props), and ED::IBehavior, the
// display behavior interface as far as the type data needs it: the
// priority that orders the behaviors of a type.

#include <cstdint>

#include "TwLib/Core/Object.h"

namespace ED {

// Priorities that display behavior classes answer.
constexpr int32_t kBehaviorPriorityMovement = 25;
constexpr int32_t kBehaviorPriorityAnimation = 50;
constexpr int32_t kBehaviorPriorityDefault = 100;
constexpr int32_t kBehaviorPriorityFaceFXSlaveMovement = 200;

class IBehavior : public Tw::IObject {
public:
    // The update order key of the behavior's class.
    virtual int32_t GetPriority() const { return kBehaviorPriorityDefault; }
};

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
};

}  // namespace ED
