#include "EGameLogic/Tasks/TaskArgs.h"

#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {
namespace {

Tw::CMemberTable& TaskArgsMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CTaskArgs, TaskType), kTaskTypesIDManagerKey,
                                   "TaskType", Tw::SerializationFlagOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CTaskArgs, ExecuteOnAbort), "ExecuteOnAbort",
                               Tw::SerializationFlagOptional);
    });
    return table;
}

}  // namespace

void CTaskArgs::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    TaskArgsMemberTable().Serialize(serializer, this);
}

bool CTaskArgsSound::IsExecuteOnAbort() const { return TaskType == TASK_STOP_SOUND; }

}  // namespace EGL
