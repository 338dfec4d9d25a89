/*
 * Describes the stored form of the task-argument classes and enters each class in the class
 * factory. Each Serialize builds a static member table on its first call and hands every later
 * object to that same table. Static objects also record the base class of each derived class
 * during start-up, and IsTaskArgsClassOrDerived follows those records to tell whether one class
 * identifier descends from another. A class therefore needs three things that agree: its table,
 * its factory entry and its parent record.
 */
#include "EGameLogic/Tasks/TaskArgs.h"

#include <map>

#include "EGameLogic/Tasks/TaskList.h"

#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {
namespace {

// Keys of the vocabularies task arguments name.
constexpr uint32_t kTaskListsKey = 0x044356DDu;
// ID members refer to their vocabulary by such a key, which has to equal the key its ID manager is
// constructed with, or names and numbers cannot be matched.
constexpr uint32_t kAnimationsKey = 0xA0773D5Du;
constexpr uint32_t kAnimCategoriesKey = 0xE2E1812Du;
constexpr uint32_t kEffectTypesKey = 0x94849E7Du;
constexpr uint32_t kSoundsKey = 0xDBC9684Du;
constexpr uint32_t kEntityTypesKey = 0x68D5322Du;
constexpr uint32_t kEntityCategoriesKey = 0x6C908ECDu;
constexpr uint32_t kGoodsKey = 0xD9EDD2FDu;
constexpr uint32_t kGoodCategoriesKey = 0xAF65A62Du;
constexpr uint32_t kModelsKey = 0xC861F72Du;
constexpr uint32_t kAttachmentTypesKey = 0xFAEF7D2Du;
// Same key as the manager that holds the CStaticHistoryTaskTypeID entries; the logger key below
// likewise belongs to CStaticLoggerTaskID.
constexpr uint32_t kHistoryTaskTypesKey = 0xA7159DFDu;
constexpr uint32_t kLoggerTaskTypesKey = 0x5D3FBE55u;

// The usual flag of a member. MaxRange and HistoryTaskType pass 0 instead, and LoggerTaskType
// passes the flag that its ID must exist.
constexpr uint32_t kArgsOpt = Tw::SerializationFlagOptional;

// Class identifier -> base class identifier of every task-argument class.
std::map<uint32_t, uint32_t>& TaskArgsParents() {
    // A local static is constructed on first use. The parent records are written by constructors
    // of static objects, whose order across source files is not fixed, so a plain global map could
    // be used before it exists.
    static std::map<uint32_t, uint32_t> parents;
    return parents;
}

}  // namespace

CTaskArgsClassParent::CTaskArgsClassParent(uint32_t classId, uint32_t baseClassId) {
    // Assignment means that a second record for the same class replaces the first.
    TaskArgsParents()[classId] = baseClassId;
}

// Climbs from classId through the recorded bases until it meets baseClassId. For CTaskArgsSubAnim
// and CTaskArgs it goes 0x23F8242D, 0x4D90ECB8, 0x7CE66308 and matches in the third round.
// Identifier 0 gives false, even when compared with 0.
bool IsTaskArgsClassOrDerived(uint32_t classId, uint32_t baseClassId) {
    // The chains are a few classes deep; the bound only guards the walk.
    for (int depth = 0; depth < 16 && classId != 0; ++depth) {
        // Compared before the lookup, so a class counts as derived from itself even if it has no
        // record, as is the case for the root CTaskArgs.
        if (classId == baseClassId) return true;
        auto found = TaskArgsParents().find(classId);
        // No record means the root or an unknown class; in both cases there is nothing further up
        // to compare.
        if (found == TaskArgsParents().end()) return false;
        classId = found->second;
    }
    // Reached when a recorded base is 0 or after 16 steps without a match, so even records that
    // form a loop end in false.
    return false;
}

// One member table per class: its base first, then its own members.
#define EGL_TASK_ARGS_TABLE(Class, Base, ...)                                                 \
    void Class::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {               \
        using Self = Class;                                                                  \
        static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {                    \
            Tw::InitMemberDescBaseClass<Self, Base>(b.Next(), nullptr, kArgsOpt);                \
            __VA_ARGS__                                                                      \
        });                                                                                  \
        table.Serialize(serializer, this);                                                   \
    }                                                                                        \
    TW_REGISTER_CLASS(EGL::Class, Class::kClassId);                                          \
    static const CTaskArgsClassParent s_Parent_##Class(Class::kClassId, Base::kClassId);
// These helpers use the names b and Self, so they work only inside the builder lambda of
// EGL_TASK_ARGS_TABLE. The field name itself becomes the stored name through #member: renaming
// AnimID in the class would also rename it in every stored form.
#define TA_ID(member, key, flags) \
    Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(Self, member), key, #member, flags);
// Takes no flags, so integer members are always optional; only the ID and float helpers let a
// class ask for something stricter.
#define TA_I32(member) Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(Self, member), #member, kArgsOpt);
#define TA_U32(member) Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(Self, member), #member, kArgsOpt);
#define TA_F32(member, flags) Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(Self, member), #member, flags);
#define TA_BOOL(member) Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(Self, member), #member, kArgsOpt);
// For members that are objects with a stored form of their own, such as Position and GoodAmount.
#define TA_OBJ(Type, member) \
    Tw::InitMemberDescMemberObject<Type>(b.Next(), TW_MEMBER_OFFSET(Self, member), #member, kArgsOpt);

// Written out by hand because the macro always starts with a base class row, and this is the root
// of the task arguments.
void CTaskArgs::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built once, on the first call. The lambda sees only offsets and no object, so the table fits
    // every instance.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CTaskArgs, TaskType), kTaskTypesIDManagerKey,
                                   "TaskType", kArgsOpt);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CTaskArgs, ExecuteOnAbort), "ExecuteOnAbort", kArgsOpt);
    });
    table.Serialize(serializer, this);
}
// No parent record goes with this one: the climb in IsTaskArgsClassOrDerived is meant to end here.
TW_REGISTER_CLASS(EGL::CTaskArgs, CTaskArgs::kClassId);

// The member helpers stand side by side without commas because each expands to a complete
// statement. The second argument must be the direct base: CTaskArgsEntityTypeAndPos names
// CTaskArgsEntityType, and with CTaskArgs instead it would lose EntityType from its stored form
// and a link from its parent chain. A class without members of its own, such as
// CTaskArgsExecuteOnAbort, leaves the last argument empty. The rows follow the order given here,
// which can differ from the class: CTaskArgsGoodProviderTL lists ProviderCategory before Good.
EGL_TASK_ARGS_TABLE(CTaskArgs2AnimCategories, CTaskArgs,
                    TA_ID(AnimCategory1, kAnimCategoriesKey, kArgsOpt) TA_ID(AnimCategory2, kAnimCategoriesKey, kArgsOpt))
EGL_TASK_ARGS_TABLE(CTaskArgs2Integers, CTaskArgs, TA_I32(Value1) TA_I32(Value2))
EGL_TASK_ARGS_TABLE(CTaskArgs2TaskListIDs, CTaskArgs,
                    TA_ID(TaskList1, kTaskListsKey, kArgsOpt) TA_ID(TaskList2, kTaskListsKey, kArgsOpt))
EGL_TASK_ARGS_TABLE(CTaskArgsAnimation, CTaskArgs,
                    TA_ID(AnimID, kAnimationsKey, kArgsOpt) TA_ID(Category, kAnimCategoriesKey, kArgsOpt)
                        TA_BOOL(PlayBackwards) TA_BOOL(Loop))
EGL_TASK_ARGS_TABLE(CTaskArgsAttachmentType, CTaskArgs, TA_ID(AttachmentType, kAttachmentTypesKey, kArgsOpt))
EGL_TASK_ARGS_TABLE(CTaskArgsDependentAnims, CTaskArgs,
                    TA_ID(IllAnimCategory, kAnimCategoriesKey, kArgsOpt)
                        TA_ID(NormalAnimCategory, kAnimCategoriesKey, kArgsOpt))
EGL_TASK_ARGS_TABLE(CTaskArgsEffectType, CTaskArgs, TA_ID(EffectType, kEffectTypesKey, kArgsOpt))
EGL_TASK_ARGS_TABLE(CTaskArgsEntityCategory, CTaskArgs, TA_ID(EntityCategory, kEntityCategoriesKey, kArgsOpt))
EGL_TASK_ARGS_TABLE(CTaskArgsEntityType, CTaskArgs, TA_ID(EntityType, kEntityTypesKey, kArgsOpt))
EGL_TASK_ARGS_TABLE(CTaskArgsEntityTypeAndPos, CTaskArgsEntityType, TA_OBJ(C2DVector, Position))
EGL_TASK_ARGS_TABLE(CTaskArgsExecuteOnAbort, CTaskArgs, )
EGL_TASK_ARGS_TABLE(CTaskArgsFloat, CTaskArgs, TA_F32(Value, kArgsOpt))
EGL_TASK_ARGS_TABLE(CTaskArgsFloatAttachmentType, CTaskArgsAttachmentType, TA_F32(FloatValue, kArgsOpt))
EGL_TASK_ARGS_TABLE(CTaskArgsFloatExecuteOnAbort, CTaskArgs, TA_F32(Value, kArgsOpt))
EGL_TASK_ARGS_TABLE(CTaskArgsGenderSpecificTL, CTaskArgs,
                    TA_ID(Male, kTaskListsKey, kArgsOpt) TA_ID(Female, kTaskListsKey, kArgsOpt))
EGL_TASK_ARGS_TABLE(CTaskArgsGoodAmount, CTaskArgs, TA_OBJ(CGoodAmount, GoodAmount))
EGL_TASK_ARGS_TABLE(CTaskArgsGoodCategory, CTaskArgs, TA_ID(GoodCategory, kGoodCategoriesKey, kArgsOpt))
EGL_TASK_ARGS_TABLE(CTaskArgsGoodProviderTL, CTaskArgs,
                    TA_ID(ProviderCategory, kEntityCategoriesKey, kArgsOpt) TA_ID(Good, kGoodsKey, kArgsOpt)
                        TA_ID(TaskList, kTaskListsKey, kArgsOpt))
EGL_TASK_ARGS_TABLE(CTaskArgsGoodType, CTaskArgs, TA_ID(GoodType, kGoodsKey, kArgsOpt))
EGL_TASK_ARGS_TABLE(CTaskArgsInteger, CTaskArgs, TA_I32(Value))
EGL_TASK_ARGS_TABLE(CTaskArgsModelID, CTaskArgs, TA_ID(Model, kModelsKey, kArgsOpt))
EGL_TASK_ARGS_TABLE(CTaskArgsMoveToNeedProviderFailed, CTaskArgs,
                    TA_ID(TaskListMoveToCastleFailed, kTaskListsKey, kArgsOpt)
                        TA_ID(TaskListMoveFailed, kTaskListsKey, kArgsOpt))
EGL_TASK_ARGS_TABLE(CTaskArgsOrientation, CTaskArgs, TA_F32(Orientation, kArgsOpt))
EGL_TASK_ARGS_TABLE(CTaskArgsParticleEffectIndex, CTaskArgs, TA_I32(EffectIndex))
EGL_TASK_ARGS_TABLE(CTaskArgsParticleEffectIndexAndType, CTaskArgsParticleEffectIndex,
                    TA_ID(EffectType, kEffectTypesKey, kArgsOpt))
EGL_TASK_ARGS_TABLE(CTaskArgsPosition, CTaskArgs, TA_OBJ(C2DVector, Position))
EGL_TASK_ARGS_TABLE(CTaskArgsPosAndOrientation, CTaskArgsPosition, TA_F32(Orientation, kArgsOpt))
EGL_TASK_ARGS_TABLE(CTaskArgsPositionAndTarget, CTaskArgsPosition, TA_ID(TargetType, kAttachmentTypesKey, kArgsOpt))
EGL_TASK_ARGS_TABLE(CTaskArgsRandomPosition, CTaskArgs, TA_F32(MinRange, kArgsOpt) TA_F32(MaxRange, 0))
EGL_TASK_ARGS_TABLE(CTaskArgsRandomWaitForAnim, CTaskArgs, TA_I32(LowerBound) TA_I32(UpperBound))
EGL_TASK_ARGS_TABLE(CTaskArgsSound, CTaskArgs, TA_ID(SoundID, kSoundsKey, kArgsOpt) TA_I32(Volume) TA_BOOL(Looped))
EGL_TASK_ARGS_TABLE(CTaskArgsSpouseBuildingAnimation, CTaskArgs,
                    TA_ID(BuildingAnimCategory, kAnimCategoriesKey, kArgsOpt) TA_U32(BuildingNodeID)
                        TA_ID(SpouseAnimCategory, kAnimCategoriesKey, kArgsOpt) TA_BOOL(LoopSpouseAnim))
EGL_TASK_ARGS_TABLE(CTaskArgsSubAnim, CTaskArgsAnimation, TA_I32(SubAnimIdx))
EGL_TASK_ARGS_TABLE(CTaskArgsTargetType, CTaskArgs, TA_ID(TargetType, kAttachmentTypesKey, kArgsOpt))
EGL_TASK_ARGS_TABLE(CTaskArgsTaskHistoryEntry, CTaskArgs,
                    TA_ID(HistoryTaskType, kHistoryTaskTypesKey, 0) TA_ID(DestinationEntityType, kEntityTypesKey, kArgsOpt)
                        TA_ID(GoodType, kGoodsKey, kArgsOpt) TA_BOOL(AddEvenIfSameCurrent) TA_I32(Amount))
EGL_TASK_ARGS_TABLE(CTaskArgsTaskListID, CTaskArgs, TA_ID(TaskList, kTaskListsKey, kArgsOpt))
EGL_TASK_ARGS_TABLE(CTaskArgsTaskListIDExecuteOnAbort, CTaskArgsExecuteOnAbort, TA_ID(TaskList, kTaskListsKey, kArgsOpt))
EGL_TASK_ARGS_TABLE(CTaskArgsTaskLogEntry, CTaskArgs,
                    TA_ID(LoggerTaskType, kLoggerTaskTypesKey, Tw::SerializationFlagIDMustExist))
EGL_TASK_ARGS_TABLE(CTaskArgsThousandths, CTaskArgs, TA_I32(Thousandths))
EGL_TASK_ARGS_TABLE(CTaskArgsUVAnim, CTaskArgs, TA_U32(SlotIndex) TA_BOOL(Activate))
EGL_TASK_ARGS_TABLE(CTaskArgsWayPoint, CTaskArgs, TA_U32(WayPoint))

// The work step's members are named after their slot: Effect1_Time,
// Sound2_Volume, EffectToSpawn1_Duration and so on.
void CTaskArgsStateWorkWaitUntil::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Filled by hand because the TA_ helpers derive the stored name from a field name, while these
    // fields are array elements whose names depend on the slot.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using Self = CTaskArgsStateWorkWaitUntil;
        Tw::InitMemberDescBaseClass<Self, CTaskArgs>(b.Next(), nullptr, kArgsOpt);
        auto i32 = [&b](uint32_t offset, const char* name) { Tw::InitMemberDescInt32(b.Next(), offset, name, kArgsOpt); };
        auto id = [&b](uint32_t offset, uint32_t key, const char* name) {
            Tw::InitIDMemberDescriptor(b.Next(), offset, key, name, kArgsOpt);
        };
        // First index is the slot, second the field, in the order the loop below uses them. Slots
        // count from 0 in the array and from 1 in the names.
        static const char* const kEffectNames[4][3] = {
            {"Effect1_EffectNumber", "Effect1_Time", "Effect1_Duration"},
            {"Effect2_EffectNumber", "Effect2_Time", "Effect2_Duration"},
            {"Effect3_EffectNumber", "Effect3_Time", "Effect3_Duration"},
            {"Effect4_EffectNumber", "Effect4_Time", "Effect4_Duration"}};
        const uint32_t effects = TW_MEMBER_OFFSET(Self, Effects);
        for (uint32_t i = 0; i < 4; ++i) {
            // SEffect holds three 32-bit values, 12 bytes in all. For i = 2 the slot starts 24
            // bytes into Effects and its Time lies at 28, stored as "Effect3_Time".
            const uint32_t at = effects + i * static_cast<uint32_t>(sizeof(SEffect));
            i32(at + offsetof(SEffect, EffectNumber), kEffectNames[i][0]);
            i32(at + offsetof(SEffect, Time), kEffectNames[i][1]);
            i32(at + offsetof(SEffect, Duration), kEffectNames[i][2]);
        }
        static const char* const kSoundNames[2][3] = {{"Sound1_ID", "Sound1_Time", "Sound1_Volume"},
                                                      {"Sound2_ID", "Sound2_Time", "Sound2_Volume"}};
        const uint32_t sounds = TW_MEMBER_OFFSET(Self, Sounds);
        for (uint32_t i = 0; i < 2; ++i) {
            const uint32_t at = sounds + i * static_cast<uint32_t>(sizeof(SSound));
            // The sound is the only field of the slot stored by name through a vocabulary; time
            // and volume are plain integers.
            id(at + offsetof(SSound, ID), kSoundsKey, kSoundNames[i][0]);
            i32(at + offsetof(SSound, Time), kSoundNames[i][1]);
            i32(at + offsetof(SSound, Volume), kSoundNames[i][2]);
        }
        // The effect type is stored under the bare slot name, "EffectToSpawn1", and the other
        // fields add a suffix to it.
        static const char* const kSpawnNames[2][4] = {
            {"EffectToSpawn1", "EffectToSpawn1_EffectNumber", "EffectToSpawn1_Time", "EffectToSpawn1_Duration"},
            {"EffectToSpawn2", "EffectToSpawn2_EffectNumber", "EffectToSpawn2_Time", "EffectToSpawn2_Duration"}};
        const uint32_t spawns = TW_MEMBER_OFFSET(Self, EffectsToSpawn);
        for (uint32_t i = 0; i < 2; ++i) {
            // SSpawn has four 32-bit values, so the second slot starts at 16 and its Duration lies
            // 28 bytes into EffectsToSpawn.
            const uint32_t at = spawns + i * static_cast<uint32_t>(sizeof(SSpawn));
            id(at + offsetof(SSpawn, EffectType), kEffectTypesKey, kSpawnNames[i][0]);
            i32(at + offsetof(SSpawn, EffectNumber), kSpawnNames[i][1]);
            i32(at + offsetof(SSpawn, Time), kSpawnNames[i][2]);
            i32(at + offsetof(SSpawn, Duration), kSpawnNames[i][3]);
        }
    });
    table.Serialize(serializer, this);
}
// This line and the next do by hand what EGL_TASK_ARGS_TABLE does for the other classes. Without
// the parent record, IsTaskArgsClassOrDerived would deny that this class derives from CTaskArgs.
TW_REGISTER_CLASS(EGL::CTaskArgsStateWorkWaitUntil, CTaskArgsStateWorkWaitUntil::kClassId);
static const CTaskArgsClassParent s_Parent_CTaskArgsStateWorkWaitUntil(CTaskArgsStateWorkWaitUntil::kClassId,
                                                                        CTaskArgs::kClassId);

// One class serves both starting and stopping, so the task type decides. The stored ExecuteOnAbort
// flag is ignored: a play step with the flag set still returns false.
bool CTaskArgsSound::IsExecuteOnAbort() const { return TaskType == TASK_STOP_SOUND; }

}  // namespace EGL
