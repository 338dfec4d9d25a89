// The task-type registry, filled by one static object per task type.

#include <cstring>

#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL {

std::vector<STaskTypeEntry>& GetTaskTypeRegistry() {
    // Made on the first registration, whichever file's statics come first;
    // freed at exit.
    static std::vector<STaskTypeEntry> registry;
    return registry;
}

// The name is kept as a pointer, so it must live as long as the registry; the table below passes
// string literals.
void RegisterTaskType(const char* name, uint32_t taskType, uint32_t argsClassId) {
    // The entry holds the class before the task type, the other way round than the parameters.
    // Both are uint32_t, so a swap would compile unnoticed.
    GetTaskTypeRegistry().push_back(STaskTypeEntry{name, argsClassId, taskType});
}

uint32_t GetTaskArgsClassOfTaskType(const char* name) {
    if (name == nullptr) return 0;
    for (const STaskTypeEntry& entry : GetTaskTypeRegistry()) {
        // Compares the text, not the pointers, so names read from files match too.
        if (std::strcmp(entry.Name, name) == 0) return entry.ArgsClassID;
    }
    return 0;
}

uint32_t GetTaskArgsClassOfTaskType(uint32_t taskType) {
    // Zero is no task type, so it is answered without a search.
    if (taskType == 0) return 0;
    for (const STaskTypeEntry& entry : GetTaskTypeRegistry()) {
        if (entry.TaskType == taskType) return entry.ArgsClassID;
    }
    return 0;
}

bool IsGoToTaskType(uint32_t taskType) {
    // The closing 0 ends the loop below, so new types belong before it; one placed after it would
    // never be found.
    static const uint32_t kGoToTaskTypes[] = {
        TASK_CHECK_FOLLOW_SUCCESS,
        TASK_DELIVER_WEAPON,
        TASK_FARMANIMAL_GO_TO_DESTINATION,
        TASK_FARMANIMAL_GO_TO_SOMEWHERE,
        TASK_FARMER_GO_TO_FIELD,
        TASK_FARMER_GO_TO_MEDICINE_PROVIDER,
        TASK_FARMER_GO_TO_PASTURE_TO_CURE,
        TASK_GO_TO_ALARM_BUILDING,
        TASK_GO_TO_BUILDING,
        TASK_GO_TO_COMPANY,
        TASK_GO_TO_CONSTRUCTION_SITE,
        TASK_GO_TO_FESTIVAL,
        TASK_GO_TO_HQ,
        TASK_GO_TO_MARKETPLACE,
        TASK_GOTO_NEAREST_RESOURCE,
        TASK_GO_TO_OBJECT,
        TASK_GO_TO_RESOURCE_SLOT,
        TASK_GO_TO_STORE_HOUSE,
        TASK_GO_TO_WORK_BUILDING,
        TASK_GO_TO_RESOURCE_BUILDING_OR_TO_SHALLOWWATER,
        TASK_MOVE_TO_CLOTHING_PROVIDER,
        TASK_MOVE_TO_ENTERTAINMENT_PROVIDER,
        TASK_MOVE_TO_HYGIENE_PROVIDER,
        TASK_MOVE_TO_MEDICINE_PROVIDER,
        TASK_MOVE_TO_NUTRITION_PROVIDER,
        TASK_MOVE_TO_WEALTH_PROVIDER,
        TASK_TRAVELER_LEAVE_CASTLE,
        TASK_TRAVELER_LEAVE_MARKETPLACE,
        TASK_GEOLOGIST_GO_TO_OBJECT,
        TASK_MERCHANT_GO_TO_STORE_HOUSE,
        TASK_MERCHANT_GO_TO_HQ,
        0,
    };
    if (taskType == 0) return false;
    for (const uint32_t* type = kGoToTaskTypes; *type != 0; ++type) {
        if (*type == taskType) return true;
    }
    return false;
}

// Works in registry order; if a clash throws, the entries before it are already registered in the
// manager.
void FillTaskTypeIDManager(Tw::CIDManager& manager) {
    for (const STaskTypeEntry& entry : GetTaskTypeRegistry()) manager.RegisterID(entry.Name, entry.TaskType);
}

namespace {

// Expands the same table as ETaskType, so numbers and names cannot drift apart. A name listed
// twice fails to compile, as it would define the same object twice; a repeated number does not.
// The objects share this source file with the lookup functions, so a program that links those gets
// the registrations as well.
#define TW_TASK_TYPE(number, name, argsClass) \
    const CTaskTypeRegistration g_TaskType_##name(#name, number, argsClass::kClassId);
#include "EGameLogic/Tasks/TaskTypeTable.inc"
#undef TW_TASK_TYPE

}  // namespace

}  // namespace EGL
