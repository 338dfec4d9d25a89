/*
 * Loads small hand-written task category files through the manager and checks the priorities, the
 * numbering, a missing required element, and a save followed by a fresh load. The tests write
 * their XML through the fixture's data folder first and then load it by the manager's own file
 * name. The fixture makes a new manager for each test, so no test sees the categories of another.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EGameLogic/Props/TaskCategoryProps.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "GGlue/TaskCategories/TaskCategoryMgr.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

using namespace GGlue;
using GGlue::Testing::CDataFolder;
using GGlue::Testing::MessageOf;

std::string Category(const char* attributes, const char* logic) {
    return std::string("<Category ") + attributes + "><Logic classname=\"EGL::CTaskCategoryProps\">" + logic +
           "</Logic></Category>";
}

class TaskCategoriesTest : public ::testing::Test {
protected:
    // Declared before the manager, so the data folder is still there when the manager is
    // destroyed.
    CDataFolder m_Data;
    std::unique_ptr<ITaskCategoryMgr> m_Manager{CreateTaskCategoryMgr()};
};

TEST_F(TaskCategoriesTest, PrioritiesAreReadAndGapsGetDefaults) {
    // TC_Work gives no value and takes number 1, while TC_Flee asks for 4. That leaves 2 and 3 as
    // gaps, and the table needs five entries, 0 to 4.
    m_Data.WriteXml("Config\\TaskCategories.xml",
                    "<root><TaskCategories>" + Category("id=\"TC_Work\"", "<Priority>10</Priority>") +
                        Category("id=\"TC_Flee\" value=\"4\"", "<Priority>-5</Priority>") +
                        "</TaskCategories></root>");
    m_Manager->LoadTaskCategories(g_TaskCategoriesFileName);
    EXPECT_EQ(Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(kTaskCategoriesIDManagerKey)),
              m_Manager->GetTaskCategoryIDManager());
    EXPECT_EQ(GetTaskCategoryIDManager(), m_Manager->GetTaskCategoryIDManager());
    const EGL::CTaskCategoriesProps& props = *m_Manager->GetTaskCategoriesProps();
    ASSERT_EQ(props.GetTaskCategories().size(), 5u);
    EXPECT_EQ(props.GetTaskCategoryProps(1).Priority, 10);
    EXPECT_EQ(props.GetTaskCategoryProps(4).Priority, -5);
    // Numbers 0, 2 and 3 are slots that no category filled, and 5 lies past the end of the table;
    // the lookup must answer with priority 0 for all of them.
    for (uint32_t id : {0u, 2u, 3u, 5u}) EXPECT_EQ(props.GetTaskCategoryProps(id).Priority, 0) << id;
    for (const EGL::CTaskCategoryProps* entry : props.GetTaskCategories()) EXPECT_NE(entry, nullptr);
}

TEST_F(TaskCategoriesTest, PriorityIsRequired) {
    m_Data.WriteXml("Config\\TaskCategories.xml",
                    "<root><TaskCategories>" + Category("id=\"TC_Work\"", "") + "</TaskCategories></root>");
    EXPECT_NE(MessageOf([&] { m_Manager->LoadTaskCategories(g_TaskCategoriesFileName); })
                  .find("Element not found: Priority"),
              std::string::npos);
}

TEST_F(TaskCategoriesTest, SaveKeepsTheCategoriesOfTheFile) {
    m_Data.WriteXml("Config\\TaskCategories.xml",
                    "<root><TaskCategories>" + Category("id=\"TC_Work\"", "<Priority>10</Priority>") +
                        Category("id=\"TC_Rest\"", "<Priority>2</Priority>") + "</TaskCategories></root>");
    m_Manager->LoadTaskCategories(g_TaskCategoriesFileName);
    m_Manager->SaveTaskCategories(m_Data.DiskPath("Config/TaskCategories.xml").c_str());

    // The old manager is destroyed in a step of its own, because resetting straight to a new one
    // would build the second manager while the first was still alive.
    m_Manager.reset();
    m_Manager.reset(CreateTaskCategoryMgr());
    m_Manager->LoadTaskCategories(g_TaskCategoriesFileName);
    EXPECT_EQ(m_Manager->GetTaskCategoryIDManager()->GetIDByName("TC_Rest"), 2u);
    EXPECT_EQ(m_Manager->GetTaskCategoriesProps()->GetTaskCategoryProps(1).Priority, 10);
    EXPECT_EQ(m_Manager->GetTaskCategoriesProps()->GetTaskCategoryProps(2).Priority, 2);
}

}  // namespace
