// The entity selection tool's double click over the sample map's rocks and
// the process's selection: it opens the property dialog of the one selected
// entity, and nothing else.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "MapEditor/Tools/EntitySelection/ToolEntitySelection.h"
#include "MapEditor/Tools/SupportSelectionMark.h"
#include "MapEditor/Tools/Undo/tests/UndoMapTest.h"
#include "TwLib/Events/InputEvents.h"

namespace {

constexpr uint32_t kSelectionToolStatics = 1u << 9;
constexpr int32_t kSelectionToolLeft = 1;
constexpr int32_t kSelectionToolRight = 2;
constexpr int32_t kSelectionToolCtrl = 17;

class CToolEntitySelectionTest : public UndoMapTest::CUndoMapTest {
protected:
    void SetUp() override {
        CUndoMapTest::SetUp();
        m_Filter = GetSelectionMark().GetCategoryFilter();
        GetSelectionMark().SetCategoryFilter(kSelectionToolStatics);
        CTool_EntitySelection::SetPropertiesOpener([this](uint32_t id) { m_Opened.push_back(id); });
        const uint32_t rock = Type("D_Rock");
        const EGL::CEntityManager* entities = EGL::GetEntityManager();
        for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
            const EGL::CEntity* entity = entities->GetSlot(slot).Item;
            if (entity != nullptr && entity->EntityType == rock) m_Rocks.push_back(entity->GetID());
        }
        ASSERT_GE(m_Rocks.size(), 2u) << "the sample map's rocks";
    }
    void TearDown() override {
        CTool_EntitySelection::SetPropertiesOpener(nullptr);
        GetSelectionMark().Clear();
        GetSelectionMark().SetCategoryFilter(m_Filter);
        CUndoMapTest::TearDown();
    }
    bool Click(int32_t button, int32_t clicks) {
        return m_Tool.HandleInput(Tw::CMouseEvent(Tw::EventMouseButtonDown, button, clicks, 200, 150, 0));
    }
    bool Ctrl(bool down) {
        return m_Tool.HandleInput(Tw::CKeyEvent(down ? Tw::EventKeyDown : Tw::EventKeyUp, kSelectionToolCtrl));
    }

    CTool_EntitySelection m_Tool;
    std::vector<uint32_t> m_Rocks;
    std::vector<uint32_t> m_Opened;
    uint32_t m_Filter = 0;
};

TEST_F(CToolEntitySelectionTest, ALeftDoubleClickOpensTheOneSelectedEntitysDialog) {
    // Nothing selected: the double click is the tool's all the same.
    EXPECT_TRUE(Click(kSelectionToolLeft, 2));
    EXPECT_TRUE(m_Opened.empty());
    ASSERT_TRUE(GetSelectionMark().Add(m_Rocks[1]));
    EXPECT_TRUE(Click(kSelectionToolLeft, 2));
    EXPECT_EQ(m_Opened, std::vector<uint32_t>{m_Rocks[1]});
    // A single click and the right button's double click open nothing.
    m_Opened.clear();
    Click(kSelectionToolLeft, 1);
    EXPECT_FALSE(Click(kSelectionToolRight, 2));
    EXPECT_TRUE(m_Opened.empty());
    // Two selected: which one is meant is not known.
    ASSERT_TRUE(GetSelectionMark().Add(m_Rocks[0]));
    EXPECT_TRUE(Click(kSelectionToolLeft, 2));
    EXPECT_TRUE(m_Opened.empty());
}

TEST_F(CToolEntitySelectionTest, WhileCtrlIsHeldADoubleClickOpensNothing) {
    ASSERT_TRUE(GetSelectionMark().Add(m_Rocks[0]));
    EXPECT_TRUE(Ctrl(true));
    EXPECT_TRUE(Click(kSelectionToolLeft, 2));
    EXPECT_TRUE(m_Opened.empty());
    EXPECT_TRUE(Ctrl(false));
    EXPECT_TRUE(Click(kSelectionToolLeft, 2));
    EXPECT_EQ(m_Opened, std::vector<uint32_t>{m_Rocks[0]});
    // A tool made current again forgets a Ctrl whose release it missed.
    Ctrl(true);
    m_Tool.Activate();
    m_Opened.clear();
    Click(kSelectionToolLeft, 2);
    EXPECT_EQ(m_Opened, std::vector<uint32_t>{m_Rocks[0]});
}

}  // namespace
