// The display's entities follow the sample map's as it is edited: an entity
// placed, deleted, undone or redone changes the map's digest and has the
// display refill its cells once; a frame without a change refills nothing.

#include <gtest/gtest.h>

#include "MapEditor/Tools/SupportEntityDisplay.h"
#include "MapEditor/Tools/tests/EntityToolFixture.h"

namespace {

using EntityDisplaySupport = EntityToolTest::CEntityToolTest;

TEST_F(EntityDisplaySupport, EveryChangeOfTheMapsEntitiesRefillsTheDisplayOnce) {
    int refills = 0;
    CSupport_EntityDisplay support([&refills] { ++refills; });
    EXPECT_TRUE(support.Update());
    EXPECT_FALSE(support.Update());
    EXPECT_EQ(refills, 1);
    const uint64_t opened = MapEntitiesDigest();
    EXPECT_NE(opened, 0u);

    const std::vector<uint32_t> rocks = OfType("D_Rock");
    ASSERT_FALSE(rocks.empty());
    EGL::CEntityCreator creator = Describe(rocks[0]);
    creator.Name = "";
    creator.Position = creator.Position + EGL::C2DVector(800.0f, 0.0f);
    BeginUndoGroup();
    const uint32_t placed = CreateEntityWithUndo(creator, false);
    ASSERT_NE(placed, 0u);
    const uint64_t withPlaced = MapEntitiesDigest();
    EXPECT_NE(withPlaced, opened);
    EXPECT_TRUE(support.Update());
    EXPECT_FALSE(support.Update());
    EXPECT_EQ(refills, 2);

    // Undone: the map's entities are those it was opened with again.
    UndoActionGroup();
    EXPECT_EQ(MapEntitiesDigest(), opened);
    EXPECT_TRUE(support.Update());
    RedoActionGroup();
    EXPECT_TRUE(support.Update());
    EXPECT_EQ(refills, 4);

    // A deletion.
    BeginUndoGroup();
    ASSERT_TRUE(DeleteEntityWithUndo(rocks[1]));
    EXPECT_TRUE(support.Update());
    EXPECT_FALSE(support.Update());
    EXPECT_EQ(refills, 5);
}

}  // namespace
