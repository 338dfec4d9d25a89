#pragma once
// EGL::CTaskArgs: one step of a task list: the task type and whether the
// step runs even when its list is left before reaching it.  Subclasses add
// the values the handlers of their task types read.  Tasks belong to their
// task list and are shared by every entity that runs it: handlers only read
// them.
//
// Only the classes the entity base handles itself live here; the task lists
// bring the rest with their files.

#include <cstdint>
#include <vector>

#include "TwLib/Core/Object.h"

namespace EGL {

class CTaskArgs : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x7CE66308u;

    CTaskArgs() = default;
    CTaskArgs(uint32_t taskType, bool executeOnAbort) : TaskType(taskType), ExecuteOnAbort(executeOnAbort) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table: TaskType (by name, through the task-type ID manager)
    // and ExecuteOnAbort, both optional.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
    virtual bool IsExecuteOnAbort() const { return ExecuteOnAbort; }

    uint32_t TaskType = 0;
    bool ExecuteOnAbort = false;
};

// TASK_SET_ANIM and the other animation tasks.
class CTaskArgsAnimation : public CTaskArgs {
public:
    static constexpr uint32_t kClassId = 0x4D90ECB8u;

    CTaskArgsAnimation() = default;
    CTaskArgsAnimation(uint32_t taskType, uint32_t animId, bool playBackwards, uint32_t category, bool loop)
        : CTaskArgs(taskType, false), AnimID(animId), PlayBackwards(playBackwards), Category(category), Loop(loop) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }

    uint32_t AnimID = 0;
    bool PlayBackwards = false;
    uint32_t Category = 0;
    bool Loop = true;
};

// TASK_SET_MODEL.
class CTaskArgsModelID : public CTaskArgs {
public:
    static constexpr uint32_t kClassId = 0x3D17C8CDu;
    uint32_t GetClassIdentifier() const override { return kClassId; }

    uint32_t Model = 0;
};

// TASK_PLAY_SOUND and TASK_STOP_SOUND; the stop runs when its list is left.
class CTaskArgsSound : public CTaskArgs {
public:
    static constexpr uint32_t kClassId = 0x2CFEDFCDu;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    bool IsExecuteOnAbort() const override;

    uint32_t SoundID = 0;
    int32_t Volume = 0;
    bool Looped = false;
};

// TASK_SET_TASK_LIST and the other tasks naming one list.
class CTaskArgsTaskListID : public CTaskArgs {
public:
    static constexpr uint32_t kClassId = 0x6385EA0Du;
    uint32_t GetClassIdentifier() const override { return kClassId; }

    uint32_t TaskList = 0;
};

// One entry of a list of task lists.
struct STaskListWithProps {
    uint32_t Name = 0;  // task list
    uint32_t Type = 0;
};

// TASK_PUSH_RANDOM_TL: one of the lists is pushed, chosen at random;
// CheckType narrows the choice (0 none, 1 spouse animation, 2 workplace
// upgrade).
class CTaskArgsTaskListIDs : public CTaskArgs {
public:
    static constexpr uint32_t kClassId = 0xA05B0635u;
    uint32_t GetClassIdentifier() const override { return kClassId; }

    std::vector<STaskListWithProps> TaskLists;
    uint32_t CheckType = 0;
};

}  // namespace EGL
