#pragma once
// Task-argument classes that store more than their member table: the
// carrying hand and the move reason as words, the lists of task lists and
// the random animations as arrays of records.

#include <cstdint>
#include <vector>

#include "EGameLogic/Tasks/TaskArgs.h"

namespace EGL {

// TASK_TAKE_RESOURCE and the other tasks of one hand; "Hand" is stored as
// "left" or "right".
class CTaskArgsSelectCarryingHand : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x4580D1AAu)
    bool IsLeftHand = false;
    bool SaveCurrentGood = false;
};

// Always runs when its list is left, whatever its flag holds.
class CTaskArgsSelectCarryingHandExecuteOnAbort : public CTaskArgsSelectCarryingHand {
    EGL_TASK_ARGS_CLASS(0x888EAFB5u)
    bool IsExecuteOnAbort() const override { return true; }
};

class CTaskArgsPutResourceIntoHand : public CTaskArgsSelectCarryingHand {
    EGL_TASK_ARGS_CLASS(0xC446165Au)
    CGoodAmount GoodAmount;
};

// The go-to tasks with a reason; "Reason" is stored as a word.
class CTaskArgsMoveReason : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x749BDEB5u)
    enum EReason : uint32_t { ReasonNone = 0, ReasonEnterBuilding = 1, ReasonIdle = 2, ReasonFetchGoodFromOutStock = 3 };
    uint32_t Reason = ReasonNone;
    uint32_t TargetType = 0;
};

// One entry of a list of task lists.
class CTaskListWithProps : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0xFC5D6275u;
    CTaskListWithProps() = default;
    CTaskListWithProps(uint32_t name, uint32_t type) : Name(name), Type(type) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    uint32_t Name = 0;  // task list
    uint32_t Type = 0;
};

// TASK_PUSH_RANDOM_TL: one of the lists is pushed, chosen at random;
// CheckType narrows the choice.
class CTaskArgsTaskListIDs : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0xA05B0635u)
    enum ECheckType : uint32_t { CheckNone = 0, CheckSpouseAnimation = 1, CheckWorkplaceUpgrade = 2 };
    std::vector<CTaskListWithProps> TaskLists;
    uint32_t CheckType = CheckNone;
};

// TASK_SET_RANDOM_ANIM: one animation chosen by rank (entries of rank 0 or
// less are never chosen).
class CTaskArgsRandomAnimation : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0xC3ED9515u)
    struct SAnimation {
        int32_t Rank = 1;
        uint32_t AnimID = 0;
        uint32_t Category = 0;
        bool PlayBackwards = false;
        bool Loop = true;
    };
    std::vector<SAnimation> Animations;
    bool Repeat = false;
};

class CTaskArgsStateDependentRandomAnimation : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x6761F2B5u)
    CTaskArgsRandomAnimation IllAnimations;
    CTaskArgsRandomAnimation NormalAnimations;
};

}  // namespace EGL

#undef EGL_TASK_ARGS_CLASS
