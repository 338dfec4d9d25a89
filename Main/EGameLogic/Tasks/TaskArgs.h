#pragma once
// EGL::CTaskArgs: one step of a task list: the task type and whether the
// step runs even when its list is left before reaching it.  Subclasses add
// the values the handlers of their task types read.  Tasks belong to their
// task list and are shared by every entity that runs it: handlers only read
// them.
//
// Every class is made by the class factory under its class identifier and
// its full name ("EGL::CTaskArgsAnimation"); its stored form is its member
// table, base members first (TaskType, ExecuteOnAbort, then the members of
// each class down to its own).  Members that name things of the game (task
// types, task lists, animations, goods ...) are numbers here and names in
// every stored form, through the ID manager of their vocabulary.  The
// classes with a stored form of their own are in TaskArgsStored.h.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "TwLib/Core/Object.h"

namespace EGL {

#define EGL_TASK_ARGS_CLASS(Id)                                                \
public:                                                                       \
    static constexpr uint32_t kClassId = Id;                                  \
    uint32_t GetClassIdentifier() const override { return kClassId; }         \
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

// Enters a task-argument class with its base class at start-up (for the
// check that a task's class fits its task type, IsTaskArgsClassOrDerived).
struct CTaskArgsClassParent {
    CTaskArgsClassParent(uint32_t classId, uint32_t baseClassId);
};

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

class CTaskArgs2AnimCategories : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0xB19B6AA5u)
    uint32_t AnimCategory1 = 0;
    uint32_t AnimCategory2 = 0;
};

class CTaskArgs2Integers : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x58747925u)
    int32_t Value1 = 0;
    int32_t Value2 = 0;
};

class CTaskArgs2TaskListIDs : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0xDBBA0AB5u)
    uint32_t TaskList1 = 0;
    uint32_t TaskList2 = 0;
};

// TASK_SET_ANIM and the other animation tasks.
class CTaskArgsAnimation : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x4D90ECB8u)
    CTaskArgsAnimation() = default;
    CTaskArgsAnimation(uint32_t taskType, uint32_t animId, bool playBackwards, uint32_t category, bool loop)
        : CTaskArgs(taskType, false), AnimID(animId), PlayBackwards(playBackwards), Category(category), Loop(loop) {}

    uint32_t AnimID = 0;
    bool PlayBackwards = false;
    uint32_t Category = 0;
    bool Loop = true;
};

class CTaskArgsAttachmentType : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x8CB0D96Du)
    uint32_t AttachmentType = 0;
};

class CTaskArgsDependentAnims : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x22191D53u)
    uint32_t IllAnimCategory = 0;
    uint32_t NormalAnimCategory = 0;
};

class CTaskArgsEffectType : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x442AFA07u)
    uint32_t EffectType = 0;
};

class CTaskArgsEntityCategory : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0xF992FEADu)
    uint32_t EntityCategory = 0;
};

class CTaskArgsEntityType : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x999044ADu)
    uint32_t EntityType = 0;
};

class CTaskArgsEntityTypeAndPos : public CTaskArgsEntityType {
    EGL_TASK_ARGS_CLASS(0x4C44439Du)
    C2DVector Position;
};

// Runs when its list is left, unless the file says otherwise.
class CTaskArgsExecuteOnAbort : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0xAC151B73u)
    CTaskArgsExecuteOnAbort() { ExecuteOnAbort = true; }
};

class CTaskArgsFloat : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0xA2787EEDu)
    float Value = 0.0f;
};

class CTaskArgsFloatAttachmentType : public CTaskArgsAttachmentType {
    EGL_TASK_ARGS_CLASS(0x2E3EB333u)
    float FloatValue = 0.0f;
};

// Always runs when its list is left, whatever its flag holds.
class CTaskArgsFloatExecuteOnAbort : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0xE3FF7703u)
    bool IsExecuteOnAbort() const override { return true; }
    float Value = 0.0f;
};

class CTaskArgsGenderSpecificTL : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x384BEA85u)
    uint32_t Male = 0;
    uint32_t Female = 0;
};

class CTaskArgsGoodAmount : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x7FC8BFA3u)
    CGoodAmount GoodAmount;
};

class CTaskArgsGoodCategory : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0xBF04C37Du)
    uint32_t GoodCategory = 0;
};

class CTaskArgsGoodProviderTL : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x7D29E743u)
    uint32_t Good = 0;
    uint32_t ProviderCategory = 0;
    uint32_t TaskList = 0;
};

class CTaskArgsGoodType : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x1E3B7668u)
    uint32_t GoodType = 0;
};

class CTaskArgsInteger : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0xB3F8356Du)
    int32_t Value = 0;
};

// TASK_SET_MODEL.
class CTaskArgsModelID : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x3D17C8CDu)
    uint32_t Model = 0;
};

class CTaskArgsMoveToNeedProviderFailed : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x99FC21B4u)
    uint32_t TaskListMoveToCastleFailed = 0;
    uint32_t TaskListMoveFailed = 0;
};

class CTaskArgsOrientation : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x58D7BB45u)
    float Orientation = 0.0f;
};

class CTaskArgsParticleEffectIndex : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0xBFC2EBB7u)
    int32_t EffectIndex = 0;
};

class CTaskArgsParticleEffectIndexAndType : public CTaskArgsParticleEffectIndex {
    EGL_TASK_ARGS_CLASS(0xF92B2027u)
    uint32_t EffectType = 0;
};

class CTaskArgsPosition : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x5CC25F38u)
    C2DVector Position;
};

class CTaskArgsPosAndOrientation : public CTaskArgsPosition {
    EGL_TASK_ARGS_CLASS(0x2F706FDDu)
    float Orientation = 0.0f;
};

class CTaskArgsPositionAndTarget : public CTaskArgsPosition {
    EGL_TASK_ARGS_CLASS(0xC9A11128u)
    uint32_t TargetType = 0;
};

// MaxRange is required.
class CTaskArgsRandomPosition : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x437269E5u)
    float MinRange = 0.0f;
    float MaxRange = 0.0f;
};

class CTaskArgsRandomWaitForAnim : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0xEAA8FC97u)
    int32_t LowerBound = 0;
    int32_t UpperBound = 1;
};

// TASK_PLAY_SOUND and TASK_STOP_SOUND; the stop runs when its list is left.
class CTaskArgsSound : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x2CFEDFCDu)
    bool IsExecuteOnAbort() const override;

    uint32_t SoundID = 0;
    int32_t Volume = 0;
    bool Looped = false;
};

class CTaskArgsSpouseBuildingAnimation : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x94A394C5u)
    uint32_t BuildingAnimCategory = 0;
    uint32_t BuildingNodeID = 0;
    uint32_t SpouseAnimCategory = 0;
    bool LoopSpouseAnim = false;
};

// The effects, sounds and spawned effects of a timed work step.
class CTaskArgsStateWorkWaitUntil : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x3EDCCCE5u)
    struct SEffect {
        int32_t EffectNumber = 0;
        int32_t Time = 0;
        int32_t Duration = 0;
    };
    struct SSound {
        uint32_t ID = 0;
        int32_t Time = 0;
        int32_t Volume = 127;
    };
    struct SSpawn {
        uint32_t EffectType = 0;
        int32_t EffectNumber = 0;
        int32_t Time = 0;
        int32_t Duration = 0;
    };
    SEffect Effects[4];
    SSound Sounds[2];
    SSpawn EffectsToSpawn[2];
};

// Runs when its list is left exactly when it names no animation.
class CTaskArgsSubAnim : public CTaskArgsAnimation {
    EGL_TASK_ARGS_CLASS(0x23F8242Du)
    bool IsExecuteOnAbort() const override { return AnimID == 0; }
    int32_t SubAnimIdx = 0;
};

class CTaskArgsTargetType : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x9B0B7F68u)
    uint32_t TargetType = 0;
};

// HistoryTaskType is required.
class CTaskArgsTaskHistoryEntry : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x9FC10ABDu)
    uint32_t HistoryTaskType = 1;
    uint32_t DestinationEntityType = 0;
    uint32_t GoodType = 0;
    bool AddEvenIfSameCurrent = false;
    int32_t Amount = 0;
};

// TASK_SET_TASK_LIST and the other tasks naming one list.
class CTaskArgsTaskListID : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x6385EA0Du)
    uint32_t TaskList = 0;
};

class CTaskArgsTaskListIDExecuteOnAbort : public CTaskArgsExecuteOnAbort {
    EGL_TASK_ARGS_CLASS(0x00BA1FA5u)
    uint32_t TaskList = 0;
};

// LoggerTaskType is required and must be a known log type.
class CTaskArgsTaskLogEntry : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0xDFBEC325u)
    uint32_t LoggerTaskType = 0;
};

// A duration in thousandths of a second.
class CTaskArgsThousandths : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x230862D8u)
    int32_t Thousandths = 0;
};

// Runs when its list is left exactly when it switches the slot off.
class CTaskArgsUVAnim : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0x3631D59Du)
    bool IsExecuteOnAbort() const override { return !Activate; }
    uint32_t SlotIndex = 0;
    bool Activate = false;
};

class CTaskArgsWayPoint : public CTaskArgs {
    EGL_TASK_ARGS_CLASS(0xD67A00F5u)
    uint32_t WayPoint = 0;
};

}  // namespace EGL

#include "EGameLogic/Tasks/TaskArgsStored.h"
