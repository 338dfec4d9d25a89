// Entity placement over the sample map's types and entities: the spacing of
// objects that bear doodads (the sample campfire bears a herb patch) and the
// outlines of a building type that the placer and the selection draw.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EGameLogic/Entities/EntityCreator.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "MapEditor/Tools/Undo/tests/UndoMapTest.h"

namespace {

using EGL::C2DVector;

class CEntityPlacementMapTest : public UndoMapTest::CUndoMapTest {};

// The sample map's campfire.
const C2DVector kCampfire(6600.0f, 4300.0f);

TEST_F(CEntityPlacementMapTest, ObjectsBearingDoodadsStayFiftyApart) {
    const uint32_t campfire = Type("D_Campfire");
    const uint32_t flowers = Type("D_Flowers");
    EXPECT_TRUE(HasDoodadEntity(campfire));
    EXPECT_FALSE(HasDoodadEntity(flowers));
    EXPECT_FALSE(HasDoodadEntity(Type("D_Rock")));

    struct SCase {
        uint32_t Type;
        float Dx, Dy;
        bool Placed;
    };
    const SCase cases[] = {
        {campfire, 30.0f, 0.0f, false},   // within 50 of the other campfire
        {campfire, 30.0f, 40.0f, false},  // 50 exactly
        {campfire, 0.0f, 60.0f, true},
        {flowers, 30.0f, 0.0f, true},  // flowers bear no doodad
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(CanPlaceEntity(c.Type, 0, kCampfire.X + c.Dx, kCampfire.Y + c.Dy, 0.0f, false), c.Placed)
            << c.Type << " at " << c.Dx << ", " << c.Dy;
    }

    // A refused placement makes nothing and records nothing.
    EGL::CEntityCreator creator;
    creator.EntityType = campfire;
    creator.Position = kCampfire + C2DVector(20.0f, 20.0f);
    BeginUndoGroup();
    const size_t recorded = GetUndoHistory().GetUndoList().size();
    EXPECT_EQ(CreateEntityWithUndo(creator, false), 0u);
    EXPECT_EQ(GetUndoHistory().GetUndoList().size(), recorded);
    creator.Position = kCampfire + C2DVector(0.0f, 300.0f);
    const uint32_t second = CreateEntityWithUndo(creator, false);
    ASSERT_NE(second, 0u);
    EXPECT_TRUE(EntityHasDoodadEntity(second));
    // Now the first campfire's place is refused from the second's side too.
    EXPECT_FALSE(CanPlaceEntity(campfire, 0, kCampfire.X, kCampfire.Y + 340.0f, 0.0f, false));
    UndoActionGroup();
    EXPECT_FALSE(IsValidEntity(second));
    EXPECT_TRUE(CanPlaceEntity(campfire, 0, kCampfire.X, kCampfire.Y + 340.0f, 0.0f, false));
}

void ExpectCorners(const std::vector<C2DVector>& actual, const std::vector<C2DVector>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].X, expected[i].X, 0.01f) << "corner " << i;
        EXPECT_NEAR(actual[i].Y, expected[i].Y, 0.01f) << "corner " << i;
    }
}

TEST_F(CEntityPlacementMapTest, ABuildingsOutlineIsItsDoorSquareAndFootprintTurnedWithIt) {
    // The bakery: door at (0, -300), a blocking rectangle of 250 about its
    // centre.
    const uint32_t bakery = Type("B_Bakery");
    const C2DVector at(4000.0f, 5000.0f);
    std::vector<C2DVector> outline, blocked;
    GetBuildingOutlines(at, 0.0f, bakery, true, outline, blocked);
    ExpectCorners(outline, {{-96, 204},   {96, 204},   {96, 396},   {-96, 396},    // the door's square
                            {250, 250},   {-250, 250}, {-250, -250}, {250, -250}});  // its footprint
    EXPECT_TRUE(blocked.empty());

    // A quarter turn turns every corner with the building.
    std::vector<C2DVector> turned, turnedBlocked;
    GetBuildingOutlines(at, static_cast<float>(M_PI / 2), bakery, true, turned, turnedBlocked);
    std::vector<C2DVector> expected;
    for (const C2DVector& corner : outline) expected.emplace_back(-corner.Y, corner.X);
    ExpectCorners(turned, expected);

    // Other types have none.
    std::vector<C2DVector> rock, rockBlocked;
    GetBuildingOutlines(at, 0.0f, Type("D_Rock"), false, rock, rockBlocked);
    EXPECT_TRUE(rock.empty());
    EXPECT_TRUE(rockBlocked.empty());
}

TEST_F(CEntityPlacementMapTest, TheGroundThatANeighbourTakesIsOutlinedRelativeToThePlace) {
    const uint32_t bakery = Type("B_Bakery");
    const C2DVector at(4000.0f, 5000.0f);
    std::vector<C2DVector> outline, before;
    GetBuildingOutlines(at, 0.0f, bakery, false, outline, before);
    ASSERT_NE(Place("B_Bakery", 5000.0f, 5000.0f), 0u);
    std::vector<C2DVector> blocked;
    outline.clear();
    GetBuildingOutlines(at, 0.0f, bakery, false, outline, blocked);
    ASSERT_EQ(blocked.size() % 4, 0u);
    ASSERT_GE(blocked.size(), before.size() + 4);
    // Among the quads (the sample's wall pieces give theirs too): the
    // neighbour's build-blocking rectangle (350) grown by 50, 1000 to the
    // east.
    const std::vector<C2DVector> neighbour = {{600, -400}, {600, 400}, {1400, -400}, {1400, 400}};
    int found = 0;
    for (size_t quad = 0; quad < blocked.size(); quad += 4) {
        bool same = true;
        for (size_t i = 0; i < 4; ++i) {
            same = same && std::fabs(blocked[quad + i].X - neighbour[i].X) < 0.01f &&
                   std::fabs(blocked[quad + i].Y - neighbour[i].Y) < 0.01f;
        }
        found += same ? 1 : 0;
    }
    EXPECT_EQ(found, 1);
}

}  // namespace
