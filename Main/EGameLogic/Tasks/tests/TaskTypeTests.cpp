// The task-type registry, the task-type ID manager and the go-to set.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskListMgr.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

// The rows come from TaskTypeList.inc by position, so the field order here must match the order of
// the values in that file.
struct SListedTaskType {
    uint32_t Number;
    const char* Name;
    const char* ArgsClass;
};

const SListedTaskType kListedTaskTypes[] = {
#include "EGameLogic/Tasks/tests/TaskTypeList.inc"
};

TEST(TaskTypes, EveryListedTypeIsFoundByNameAndNumberWithItsArgumentClass) {
    ASSERT_EQ(std::size(kListedTaskTypes), EGL::kTaskTypeCount);
    EXPECT_EQ(EGL::GetTaskTypeRegistry().size(), EGL::kTaskTypeCount);
    EGL::CTaskListMgr manager;
    Tw::CIDManager* ids = manager.GetTaskTypeIDManager();
    // The lookup by key must give the very ID manager this task list manager owns, which also
    // shows that building the manager registered it.
    ASSERT_EQ(Tw::GetIDManagerByKey(EGL::kTaskTypesIDManagerKey), ids);
    std::set<uint32_t> listed;
    for (const SListedTaskType& type : kListedTaskTypes) {
        SCOPED_TRACE(type.Name);
        listed.insert(type.Number);
        EXPECT_EQ(ids->GetIDByName(type.Name), type.Number);
        EXPECT_STREQ(ids->GetName(type.Number).c_str(), type.Name);
        const uint32_t classId = Tw::GetClassFactory()->GetClassIDByName(type.ArgsClass);
        // The argument lookups return 0 for an unknown type, so without this stop a class missing
        // from the factory and a missing task type would compare as equal.
        ASSERT_NE(classId, 0u) << type.ArgsClass;
        EXPECT_EQ(EGL::GetTaskArgsClassOfTaskType(type.Name), classId);
        EXPECT_EQ(EGL::GetTaskArgsClassOfTaskType(type.Number), classId);
    }
    // The gaps have no name.
    for (uint32_t number = 1; number <= EGL::kHighestTaskType; ++number) {
        if (listed.count(number) == 0) EXPECT_TRUE(ids->GetName(number).IsEmpty()) << number;
    }
    // The eight unused numbers and the listed ones must together fill 1 to kHighestTaskType. Since
    // `listed` is a set, a number given twice in the list is counted once and leaves the sum
    // short.
    EXPECT_EQ(std::set<uint32_t>({79, 310, 354, 526, 527, 528, 529, 530}).size() + listed.size(),
              static_cast<size_t>(EGL::kHighestTaskType));
    EXPECT_EQ(ids->GetIDByName("TASK_MERCHANT_ENTER_HQ"), 559u);
    EXPECT_EQ(ids->GetIDByName("TASK_NOTIFIY_COMPANY_OF_PRESENCE"), 378u);
    EXPECT_EQ(ids->GetIDByName("TASK_GOTO_NEAREST_RESOURCE"), 272u);
}

TEST(TaskTypes, ArgumentClassLookupIsExactAndCaseSensitive) {
    EXPECT_EQ(EGL::GetTaskArgsClassOfTaskType("TASK_SET_POS"), 0x2F706FDDu);
    EXPECT_EQ(EGL::GetTaskArgsClassOfTaskType("TASK_WAIT"), 0x230862D8u);
    EXPECT_EQ(EGL::GetTaskArgsClassOfTaskType("task_set_pos"), 0u);
    EXPECT_EQ(EGL::GetTaskArgsClassOfTaskType("TASK_SET_POS "), 0u);
    EXPECT_EQ(EGL::GetTaskArgsClassOfTaskType(static_cast<const char*>(nullptr)), 0u);
    // 79 is one of the unused numbers, so the lookup by number misses in the same way as the
    // lookup by name.
    EXPECT_EQ(EGL::GetTaskArgsClassOfTaskType(79u), 0u);
}

TEST(TaskTypes, GoToSetHoldsThe31GoToTasks) {
    EXPECT_TRUE(EGL::IsGoToTaskType(EGL::TASK_GO_TO_HQ));
    EXPECT_FALSE(EGL::IsGoToTaskType(EGL::TASK_GO_TO_POS));
    EXPECT_FALSE(EGL::IsGoToTaskType(0));
    uint32_t count = 0;
    // The range runs from 0 to one past the highest type, so a set that wrongly takes in either
    // edge changes the count.
    for (uint32_t type = 0; type <= EGL::kHighestTaskType + 1; ++type) count += EGL::IsGoToTaskType(type) ? 1 : 0;
    EXPECT_EQ(count, 31u);
    EXPECT_TRUE(EGL::IsGoToTaskType(EGL::TASK_GOTO_NEAREST_RESOURCE));
    EXPECT_TRUE(EGL::IsGoToTaskType(EGL::TASK_MERCHANT_GO_TO_HQ));
}

// A second entry for a name or a number fails the manager's creation with
// the ID manager's message, and leaves no manager registered behind.
TEST(TaskTypes, ADuplicateRegistrationMakesManagerCreationFail) {
    struct SCase {
        const char* Name;
        uint32_t Number;
        const char* Expected;
    };
    // The first case reuses a listed name under a new number. The second gives a new name to
    // number 1, which belongs to TASK_SET_POS.
    const SCase cases[] = {
        {"TASK_SET_POS", 600, "already registered"},
        {"TASK_NOT_THERE", 1, "already used"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EGL::RegisterTaskType(c.Name, c.Number, EGL::CTaskArgs::kClassId);
        const std::string message = Tw::Testing::MessageOf([] { EGL::CTaskListMgr manager; });
        // The registry is shared by all tests in the process, so the extra entry is removed before
        // any check. pop_back finds it because registering appends at the end.
        EGL::GetTaskTypeRegistry().pop_back();
        EXPECT_NE(message.find(c.Expected), std::string::npos) << message;
        EXPECT_NE(message.find("<nameless>"), std::string::npos) << message;
        EXPECT_EQ(Tw::GetIDManagerByKey(EGL::kTaskTypesIDManagerKey), nullptr);
        EXPECT_EQ(Tw::GetIDManagerByKey(EGL::CTaskListMgr::kReservedIDManagerKey), nullptr);
    }
    // The same name with the same number is no clash.
    EGL::RegisterTaskType("TASK_SET_POS", 1, EGL::CTaskArgsPosAndOrientation::kClassId);
    EXPECT_NO_THROW({ EGL::CTaskListMgr manager; });
    EGL::GetTaskTypeRegistry().pop_back();
}

}  // namespace
