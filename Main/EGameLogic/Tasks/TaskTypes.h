#pragma once
// The task types the entity itself handles, and the task-type ID manager's
// key (task types are stored by name through it).

#include <cstdint>

namespace EGL {

constexpr uint32_t kTaskTypesIDManagerKey = 0x2106257Du;

enum ETaskType : uint32_t {
    TASK_SET_ANIM = 4,
    TASK_PLAY_SOUND = 11,
    TASK_SET_TASK_LIST = 12,
    TASK_STOP_SOUND = 13,
    TASK_RESET_TASK_LIST_TIMER = 14,
    TASK_SET_MODEL = 16,
    TASK_PUSH_RANDOM_TL = 19,
};

}  // namespace EGL
