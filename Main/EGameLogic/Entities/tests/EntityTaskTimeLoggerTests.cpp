// The task time logger as a behavior of an entity: it counts the entity's
// logging tasks and shifts its months on the entity's every-second event.

#include <gtest/gtest.h>

#include <memory>

#include "EGameLogic/Entities/tests/EntityTestWorld.h"
#include "EGameLogic/Entities/tests/TestBehaviors.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/SeasonsHandlerProps.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTimeLogger.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Events/Event.h"

namespace EntityTest {
namespace {

using namespace EGL;

using EntityTaskTimeLogger = CEntityWorld;

TEST_F(EntityTaskTimeLogger, CountsTheEntitysLoggingTasksByTheLogicsMonth) {
    std::unique_ptr<CBehaviorProps> props(NewBehaviorProps(CTaskTimeLogger::kClassId, 0));
    Props(TypePlain).Behaviors = {props.get()};
    CEntity* entity = Create(TypePlain);
    Props(TypePlain).Behaviors.clear();
    ASSERT_NE(entity, nullptr);
    CTaskTimeLogger* logger = entity->GetBehavior<CTaskTimeLogger>();
    ASSERT_NE(logger, nullptr);
    CSeasonsHandlerProps seasons;
    seasons.MonthDuration = 120;  // seconds: 1200 turns
    CSeasonsHandlerProps* previous = GetMutableLogicPointers().SeasonsProps;
    GetMutableLogicPointers().SeasonsProps = &seasons;

    m_Logic.Turn = 100;
    CTaskArgsTaskLogEntry work;
    work.TaskType = TASK_START_LOGGING;
    work.LoggerTaskType = 12;
    entity->HandleTask(work);
    EXPECT_EQ(logger->GetCurrentTask(), 12);
    // A task of another class under the type never reaches the logger.
    m_Logic.Turn = 150;
    CTaskArgs plain(TASK_START_LOGGING, false);
    entity->HandleTask(plain);
    EXPECT_EQ(logger->CurrentTaskStartTurn, 100u);

    m_Logic.Turn = 1200;
    Tw::CEvent second(EVENT_ENTITY_EVERY_SECOND);
    entity->HandleEvent(second);
    EXPECT_EQ(logger->GetMonthLog(1)[12], 1100u);
    EXPECT_EQ(logger->GetMonthLog(1)[0], 100u);
    // Without seasons there is no month to shift.
    GetMutableLogicPointers().SeasonsProps = nullptr;
    m_Logic.Turn = 2400;
    entity->HandleEvent(second);
    EXPECT_EQ(logger->GetMonthLog(1)[12], 1100u);
    GetMutableLogicPointers().SeasonsProps = previous;
}

}  // namespace
}  // namespace EntityTest
