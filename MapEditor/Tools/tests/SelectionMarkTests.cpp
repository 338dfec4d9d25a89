// The editor's selection over the sample map's entities (rocks and fences
// of the static access category, the wall's pieces buildings) and a fake
// display with its two render flags and its selection list.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Walls/WallManager.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/EntityTypeEditorData.h"
#include "MapEditor/Tools/SupportSelectionMark.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "MapEditor/Tools/Undo/tests/UndoMapTest.h"
#include "MapEditor/Tools/tests/TypeFileText.h"

namespace {

// Checks which entities a selection mark accepts, in what order it holds them and when it tells a
// display. Each test finds entities in the sample map, sets a category filter and adds their
// identifiers; an add depends on the filter, the display's flags and the type's editor data. The
// fake display only records what it is handed, so the tests read the outcome from it and from the
// mark. A filter must be set before anything can be added. All but the last test use the fixture's
// own mark; that one uses the process's.
constexpr uint32_t kBuildings = 1u << 7;
// Category bits combine into one filter mask: 128 | 512 = 640 admits buildings and statics alike.
constexpr uint32_t kStatics = 1u << 9;

class CFakeSelectionDisplay final : public ISelectionDisplay {
public:
    bool DrawsObjects() const override { return Objects; }
    bool DrawsInvisibleObjects() const override { return Invisible; }
    // Keeps the latest list and counts the calls, so a repeated call with the same identifiers
    // still shows up in the count.
    void ShowSelection(const std::vector<uint32_t>& ids) override {
        Shown = ids;
        ++Shows;
    }
    bool Objects = true;
    bool Invisible = false;
    std::vector<uint32_t> Shown;
    int Shows = 0;
};

class CSelectionMarkTest : public UndoMapTest::CUndoMapTest {
protected:
    // The map must have at least one turret, as front() on an empty list is undefined.
    uint32_t Turret() const { return EGL::GetWallManager()->GetTurrets().front(); }
    // The sample map's first entity of the type.
    static uint32_t First(const char* name) {
        const uint32_t type = Type(name);
        const EGL::CEntityManager* entities = EGL::GetEntityManager();
        // Slots count from 1 up to and including the highest used one, and a slot in between may
        // be empty, hence the null check below.
        for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
            const EGL::CEntity* entity = entities->GetSlot(slot).Item;
            if (entity != nullptr && entity->EntityType == type) return entity->GetID();
        }
        // The failure is not fatal: the test runs on with 0, an identifier the mark refuses.
        ADD_FAILURE() << name;
        return 0;
    }

    // Declared before the mark, which is given its address: members are built in this order and
    // destroyed in reverse.
    CFakeSelectionDisplay m_Display;
    CSupport_SelectionMark m_Mark{&m_Display};
};

TEST_F(CSelectionMarkTest, TheCategoryFilterDecidesWhatMayBeSelected) {
    const uint32_t rock = First("D_Rock");
    const uint32_t turret = Turret();
    // Nothing passes the filter it starts with.
    for (const uint32_t id : {rock, turret}) EXPECT_FALSE(m_Mark.Add(id));
    m_Mark.SetCategoryFilter(kBuildings);
    EXPECT_TRUE(m_Mark.Add(turret));
    EXPECT_FALSE(m_Mark.Add(rock));
    EXPECT_FALSE(m_Mark.PassesCategoryFilter(rock));
    m_Mark.SetCategoryFilter(kStatics | kBuildings);
    EXPECT_TRUE(m_Mark.Contains(turret));
    // A filter without buildings lets the turret go.
    m_Mark.SetCategoryFilter(kStatics);
    EXPECT_FALSE(m_Mark.Contains(turret));
    EXPECT_TRUE(m_Mark.Add(rock));
    // A count of 1 shows that the turret was really dropped, not just hidden by the filter.
    EXPECT_EQ(m_Mark.GetCount(), 1u);
    EXPECT_FALSE(m_Mark.Add(0));
    // The low 16 bits still equal the rock's, so a match on these alone must not be enough.
    EXPECT_FALSE(m_Mark.Add(rock + 0x10000u));
}

TEST_F(CSelectionMarkTest, IdentifiersAreKeptOnceInAscendingOrder) {
    m_Mark.SetCategoryFilter(kBuildings | kStatics);
    const uint32_t rock = First("D_Rock");
    const uint32_t fence = First("D_Fence");
    const uint32_t turret = Turret();
    for (const uint32_t id : {turret, rock, fence}) ASSERT_TRUE(m_Mark.Add(id));
    EXPECT_FALSE(m_Mark.Add(rock));
    std::vector<uint32_t> sorted = {turret, rock, fence};
    std::sort(sorted.begin(), sorted.end());
    // The stale 99 shows that copying replaces the vector's content instead of appending to it.
    std::vector<uint32_t> copied = {99};
    EXPECT_EQ(m_Mark.CopySelectionTo(copied), 3u);
    EXPECT_EQ(copied, sorted);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(m_Mark.GetAt(i), sorted[i]);
    // Past the end the answer is 0, which cannot be mistaken for a selected entity because Add
    // refuses 0.
    EXPECT_EQ(m_Mark.GetAt(3), 0u);
    EXPECT_TRUE(m_Mark.Remove(fence));
    EXPECT_FALSE(m_Mark.Remove(fence));
    EXPECT_EQ(m_Mark.GetCount(), 2u);
    m_Mark.Clear();
    EXPECT_EQ(m_Mark.GetCount(), 0u);
}

// Render flag 16 gates visible entities, 28 invisible ones; what is
// selected stays selected when a flag changes.
TEST_F(CSelectionMarkTest, WhatTheDisplayHidesCannotBeSelected) {
    m_Mark.SetCategoryFilter(kStatics);
    const uint32_t rock = First("D_Rock");
    const uint32_t fence = First("D_Fence");
    ASSERT_TRUE(m_Mark.Add(rock));
    m_Display.Objects = false;
    EXPECT_FALSE(m_Mark.Add(fence));
    EXPECT_TRUE(m_Mark.Contains(rock));
    m_Display.Objects = true;
    EGL::CEntity* hidden = GetEntity(fence);
    hidden->EntityFlags &= ~EGL::CEntity::kFlagVisible;
    // Objects are drawn again here, so the refusal comes from the cleared visible flag alone.
    EXPECT_FALSE(m_Mark.Add(fence));
    m_Display.Invisible = true;
    // With the two flags swapped, the hidden fence is accepted: an invisible entity does not also
    // need the objects flag.
    m_Display.Objects = false;
    EXPECT_TRUE(m_Mark.Add(fence));
}

TEST_F(CSelectionMarkTest, TypesLeftOutOfTheToolsListsCannotBeSelected) {
    m_Mark.SetCategoryFilter(kStatics);
    const uint32_t rock = First("D_Rock");
    CreateEntityTypeEditorData();
    std::unique_ptr<Tw::ISerializationReader> reader =
        OpenTypeFileText("<MapEditor><ShowInTree>false</ShowInTree></MapEditor>");
    ReadEntityTypeEditorData(Type("D_Rock"), reader.get());
    reader->EndOfBlock();
    EXPECT_FALSE(m_Mark.Add(rock));
    // Once the editor data is gone, nothing leaves the type out and the same rock can be added.
    DeleteEntityTypeEditorData();
    EXPECT_TRUE(m_Mark.Add(rock));
}

TEST_F(CSelectionMarkTest, TheDisplayIsToldOfChangesOnly) {
    m_Mark.SetCategoryFilter(kStatics | kBuildings);
    m_Mark.UpdateSelectionDisplay();
    // The first update reports even an empty selection; the second finds nothing new and stays
    // silent.
    EXPECT_EQ(m_Display.Shows, 1);
    EXPECT_TRUE(m_Display.Shown.empty());
    m_Mark.UpdateSelectionDisplay();
    EXPECT_EQ(m_Display.Shows, 1);
    const uint32_t turret = Turret();
    const uint32_t rock = First("D_Rock");
    m_Mark.Add(turret);
    m_Mark.Add(rock);
    m_Mark.UpdateSelectionDisplay();
    // Two adds and one update raise the count from 1 to 2, so adding does not itself call the
    // display.
    EXPECT_EQ(m_Display.Shows, 2);
    EXPECT_EQ(m_Display.Shown, (std::vector<uint32_t>{std::min(turret, rock), std::max(turret, rock)}));
}

// Deleting an entity with the editing operations takes it out of the
// process's selection; an undone placement leaves its identifier there.
TEST_F(CSelectionMarkTest, ADeletedEntityLeavesTheSelection) {
    // Deletion acts on the process's mark, not the fixture's, so its filter is saved here and put
    // back at the end for whatever runs next.
    CSupport_SelectionMark& mark = GetSelectionMark();
    const uint32_t filter = mark.GetCategoryFilter();
    mark.SetCategoryFilter(kStatics);
    const uint32_t rock = First("D_Rock");
    ASSERT_TRUE(mark.Add(rock));
    BeginUndoGroup();
    EXPECT_TRUE(DeleteEntityWithUndo(rock));
    EXPECT_FALSE(mark.Contains(rock));
    mark.Clear();
    mark.SetCategoryFilter(filter);
}

}  // namespace
