/*
 * Builds the idle command, saves it and answers its formation; the task list kept by the
 * constructor is the one Serialize stores and Start plays.
 */
#include "EGameLogic/Military/Commands/MilIdleCommand.h"

#include "EGameLogic/Military/SoldierFightBehaviorProps.h"

#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilIdleCommand, EGL::CMilIdleCommand::kClassId);

namespace EGL {

CMilIdleCommand::CMilIdleCommand(CBaseFightBehavior* owner, uint32_t taskList) : TaskList(taskList) {
    m_Owner = owner;
}

void CMilIdleCommand::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    // Built once, on the first call, and shared by all instances, so it may hold member offsets
    // but nothing of a single object.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CMilIdleCommand, CMilCommand>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CMilIdleCommand, TaskList), kTaskListsIDManagerKey,
                                   "TaskList", 0);
    });
    (void)version;
    table.Serialize(serializer, this);
}

// Leaves the position as the caller passed it.
uint32_t CMilIdleCommand::GetFormation(C2DVector& /*position*/) const {
    return SoldierFormationOf(m_Owner, &CSoldierFightBehaviorProps::StandFormation);
}

}  // namespace EGL
