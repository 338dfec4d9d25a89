#pragma once
// Task types: the number of every kind of task-list step, with its constant
// name, and the task-type registry that says which argument class tasks of
// each type carry.  Files and saved data name task types by name through
// the task-type ID manager (key 0x2106257D), which the task-list manager
// fills from the registry.
//
// The registry is filled during static initialisation, one static object
// per task type (TaskTypeRegistry.cpp, from TaskTypeTable.inc); nothing is
// registered later.

#include <cstdint>
#include <vector>

namespace Tw {
class CIDManager;
}

namespace EGL {

constexpr uint32_t kTaskTypesIDManagerKey = 0x2106257Du;

enum ETaskType : uint32_t {
#define TW_TASK_TYPE(number, name, argsClass) name = number,
#include "EGameLogic/Tasks/TaskTypeTable.inc"
#undef TW_TASK_TYPE
};

// Registered task types and the highest task type.
constexpr uint32_t kTaskTypeCount = 551;
constexpr uint32_t kHighestTaskType = TASK_MERCHANT_ENTER_HQ;

struct STaskTypeEntry {
    const char* Name;        // constant text, never copied
    uint32_t ArgsClassID;    // class identifier of the argument class
    uint32_t TaskType;
};

// Appends an entry; checks nothing (duplicates fail when the names enter the
// task-type ID manager).
void RegisterTaskType(const char* name, uint32_t taskType, uint32_t argsClassId);
// The registry, in registration order; made empty on the first call.
std::vector<STaskTypeEntry>& GetTaskTypeRegistry();
// The argument class of the first entry whose name equals name exactly
// (case-sensitive); 0 when none does.
uint32_t GetTaskArgsClassOfTaskType(const char* name);
// The argument class registered for a task type number; 0 when none is.
uint32_t GetTaskArgsClassOfTaskType(uint32_t taskType);
// Whether the task type is one of the go-to task types (an interrupted walk
// rewinds to before the last of them).
bool IsGoToTaskType(uint32_t taskType);
// Registers every registry entry's name with its task type as the requested
// number; the ID manager's exception for a clash passes on.
void FillTaskTypeIDManager(Tw::CIDManager& manager);

// The static object that registers one task type.
struct CTaskTypeRegistration {
    CTaskTypeRegistration(const char* name, uint32_t taskType, uint32_t argsClassId) {
        RegisterTaskType(name, taskType, argsClassId);
    }
};

}  // namespace EGL
