/*
 * Checks the roads themselves and the manager that holds them: the marked band, creation,
 * splitting at points and at territory borders, ownership, turning trails into road, and saving
 * and loading. The fake world records marks, unmarks and clearings, so a test can see what a road
 * did to the map as well as its own state. The saving tests write the manager's table and then the
 * regions, destroy the manager, and read both back in that order into a new one. The destruction
 * has to come first because a second manager is refused while one lives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "EGameLogic/Roads/tests/RoadTestSupport.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using EGL::C2DVector;
using RoadTest::CRoadTest;

class RoadsTest : public CRoadTest {};

TEST_F(RoadsTest, TheBandIsTheRoadWidenedBy120OnEitherSide) {
    // Corners are given in the frame of the start point, with x along the road: 0 to the length of
    // 1000, and the width on both sides in y.
    const EGL::SRoadArea band = EGL::GetRoadBand(C2DVector(0, 0), C2DVector(1000, 0), false);
    EXPECT_FLOAT_EQ(band.CornerA.X, 0.0f);
    EXPECT_FLOAT_EQ(band.CornerA.Y, -120.00001f);
    EXPECT_FLOAT_EQ(band.CornerB.X, 1000.0f);
    EXPECT_FLOAT_EQ(band.CornerB.Y, 120.00001f);
    EXPECT_EQ(band.Orientation, 0.0f);
    EXPECT_EQ(band.Centre, C2DVector(0, 0));

    // A road marks that band and clears what stands on it.
    const uint32_t id = MakeRoad(0, 0, 1000, 0, 1, true);
    ASSERT_NE(id, 0u);
    ASSERT_EQ(World.Marks.size(), 1u);
    EXPECT_EQ(World.Marks[0].CornerB, band.CornerB);
    EXPECT_TRUE(World.Marks[0].IsTrail);
    ASSERT_EQ(World.Cleared.size(), 1u);
    EXPECT_EQ(World.Cleared[0].second, C2DVector(1000, 0));
    EXPECT_TRUE(Road(id)->IsRegistered());
    // The low 16 bits are the slot in the manager's table. The first road gets slot 1, which
    // leaves ID 0 free to mean no road.
    EXPECT_EQ(id & 0xFFFFu, 1u);
}

TEST_F(RoadsTest, StartEqualToEndMakesNoRoad) {
    EXPECT_EQ(MakeRoad(500, 500, 500, 500), 0u);
    // The refusal has to come before the marking, or the grid would keep a mark that no road owns.
    EXPECT_TRUE(World.Marks.empty());
    EXPECT_EQ(Manager->GetNumberOfItems(), 0);
}

TEST_F(RoadsTest, PointsThatAreNoNumbersMakeNoRoad) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN is unequal to everything, itself included, so the check for equal ends cannot catch it.
    EXPECT_EQ(MakeRoad(nan, 0, 100, 100), 0u);
    EXPECT_EQ(MakeRoad(0, 0, inf, 100), 0u);
    EXPECT_EQ(Manager->GetNumberOfItems(), 0);
}

// A stored road may reach far beyond the map (no new one is made so): the
// border walk covers only the map (it would take 1e28 steps otherwise).
TEST_F(RoadsTest, TheBorderWalkOfAFarRoadStaysOnTheMap) {
    // Off the map the function answers 256. On it the border runs between columns 99 and 100.
    World.Territory = [](int32_t column, int32_t row) -> uint32_t {
        return column < 0 || row < 0 || column >= 512 || row >= 512 ? 256u : (column < 100 ? 1u : 2u);
    };
    // The far end is a finite number but off the map, so the manager refuses the road.
    EXPECT_EQ(MakeRoad(500, 700, 1e30f, 700), 0u);
    // Calling the constructor directly gets round that refusal. The road still registers with the
    // manager, which is how the ID finds it below.
    const uint32_t id = (new EGL::CRoad(false, C2DVector(500, 700), C2DVector(1e30f, 700), 1, true))->GetRoadID();
    ASSERT_NE(id, 0u);
    // Halfway between the two columns at 9900 and 10000.
    EXPECT_EQ(Road(id)->FindTerritoryBorderPoint(), C2DVector(9950, 700));
    Manager->SplitRoadAtTerritoryBorders(id);
    // At the border and where the map ends.
    EXPECT_EQ(Manager->GetNumberOfItems(), 3);
    float x = 0;
    float y = 0;
    int32_t code = -1;
    EXPECT_FALSE(Regions().CheckRoadPlacement(1, false, 1e30f, 900, x, y, 500, 900, -1.0f, code));
    EXPECT_EQ(code, 8);
}

TEST_F(RoadsTest, SplitRoadOnlyAtInnerPointsOfSplittableRoads) {
    const uint32_t id = MakeRoad(1000, 1000, 3000, 1000);
    // Preset to 1, so the zeros below prove that a refused split clears both outputs.
    uint32_t first = 1;
    uint32_t second = 1;
    // The road's own end is no inner point: one of the pieces would have no length.
    EGL::SplitRoad(id, C2DVector(3000, 1000), first, second);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 0u);
    EXPECT_NE(Road(id), nullptr);

    // Splitting deletes the old road, so a road that may not be deleted may not be split either.
    Road(id)->Deletable = false;
    EGL::SplitRoad(id, C2DVector(2000, 1000), first, second);
    EXPECT_EQ(second, 0u);
    EXPECT_NE(Road(id), nullptr);
    Road(id)->Deletable = true;

    EGL::SplitRoad(id, C2DVector(2000, 1000), first, second);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, id);
    EXPECT_NE(second, id);
    EXPECT_EQ(Road(id), nullptr);
    EXPECT_EQ(Road(first)->GetEndPoint(), C2DVector(2000, 1000));
    EXPECT_EQ(Road(second)->GetStartPoint(), C2DVector(2000, 1000));
    // The pieces can be split again.
    EXPECT_TRUE(Road(second)->CanBeSplit);
    // The old road left the grid and the regions; overlapping roads are
    // marked again.
    EXPECT_EQ(World.Unmarks.size(), 1u);
    EXPECT_GE(World.Remarks, 1);
    const auto& list = Regions().GetRegion(0)->RoadVector;
    EXPECT_EQ(std::count(list.begin(), list.end(), Road(first)), 1);
    // Two entries are the two pieces; a third would be a pointer to the deleted road.
    EXPECT_EQ(list.size(), 2u);

    // An unknown ID also clears the outputs, which still hold the pieces from above.
    EGL::SplitRoad(0xABCDu, C2DVector(1, 1), first, second);
    EXPECT_EQ(first, 0u);
}

TEST_F(RoadsTest, TerritoryBordersSplitOnlyFarFromTheEnds) {
    // The border lies between columns 12 and 13, at x = (1200 + 1300) / 2 = 1250.
    World.Territory = [](int32_t column, int32_t) -> uint32_t { return column < 13 ? 1u : 2u; };
    // Territory 1 belongs to player 3 and territory 2 to player 4, both different from the roads'
    // own player 1, so a change of owner shows.
    World.Owners = {{1, 3}, {2, 4}};
    // Crossing 50 from the start: kept whole.
    const uint32_t near = MakeRoad(1200, 500, 2000, 500);
    Manager->SplitRoadAtTerritoryBorders(near);
    EXPECT_NE(Road(near), nullptr);

    // Crossing 250 and 350 from the ends: split at the midpoint of the two
    // cells on either side.
    const uint32_t far = MakeRoad(1000, 900, 1600, 900);
    Manager->SplitRoadAtTerritoryBorders(far);
    EXPECT_EQ(Road(far), nullptr);
    std::vector<EGL::CRoad*> roads = Manager->GetRoads();
    // The road kept whole and the two pieces of the other.
    ASSERT_EQ(roads.size(), 3u);
    bool found = false;
    for (EGL::CRoad* road : roads) found |= road->GetStartPoint() == C2DVector(1250, 900);
    EXPECT_TRUE(found);

    const uint32_t inside = MakeRoad(300, 300, 900, 300);
    // A road takes the owner of a territory when both its ends lie in it; otherwise its player
    // stays.
    Manager->AssignRoadOwnersFromTerritories();
    EXPECT_EQ(Road(inside)->PlayerID, 3);
    for (EGL::CRoad* road : Manager->GetRoads()) {
        // The split point's cell is already the far territory's: the first
        // piece has its ends in two territories and keeps its player.
        if (road->GetStartPoint() == C2DVector(1000, 900)) EXPECT_EQ(road->PlayerID, 1);
        // From 1250 to 1600 both ends are in territory 2, so player 4 gets the piece.
        if (road->GetStartPoint() == C2DVector(1250, 900)) EXPECT_EQ(road->PlayerID, 4);
        if (road->GetStartPoint() == C2DVector(1200, 500)) EXPECT_EQ(road->PlayerID, 1);  // two territories
    }
    // A null road is accepted and reports that nothing was split.
    EXPECT_FALSE(EGL::SplitRoadAtTerritoryBorders(nullptr));
}

TEST_F(RoadsTest, TurningATrailIntoRoadRemarksAndTouches) {
    const uint32_t id = MakeRoad(1000, 1000, 2000, 1000, 1, true);
    // Making the trail already raised both counters, so the checks below compare against these
    // values.
    const uint32_t changes = Regions().NumberOfChanges;
    const uint32_t counter = Regions().GetRegion(0)->ModificationCounter;
    // Setting the kind it already has must not count as a change, or displays watching the
    // counters would redraw for nothing.
    Road(id)->SetIsTrail(true);
    EXPECT_EQ(Regions().NumberOfChanges, changes);
    Road(id)->SetIsTrail(false);
    EXPECT_FALSE(Road(id)->IsTrail);
    ASSERT_EQ(World.Unmarks.size(), 1u);
    // The old area is taken off as a trail before the new one is marked as road. Unmarking with
    // the new kind would not match what was marked.
    EXPECT_TRUE(World.Unmarks[0].IsTrail);
    EXPECT_FALSE(World.Marks.back().IsTrail);
    EXPECT_EQ(World.Remarks, 1);
    EXPECT_EQ(Regions().NumberOfChanges, changes + 1);
    EXPECT_EQ(Regions().GetRegion(0)->ModificationCounter, counter + 1);
}

TEST_F(RoadsTest, CellsPointsAndCreators) {
    const uint32_t id = MakeRoad(1000, 1000, 3000, 1000, 2, true);
    EXPECT_EQ(EGL::FindRoadAtCell(20, 10), id);
    // Row 14 is y = 1400, 400 beside the road; row 10 is on it.
    EXPECT_EQ(EGL::FindRoadAtCell(20, 14), 0u);
    // Half a unit aside is tolerated, which absorbs rounding; 100 is not.
    EXPECT_TRUE(Road(id)->IsPointOnRoad(C2DVector(2000, 1000.5f)));
    EXPECT_FALSE(Road(id)->IsPointOnRoad(C2DVector(2000, 1100)));
    EGL::CRoadCreator creator;
    Road(id)->FillCreator(creator);
    EXPECT_EQ(creator.Start, C2DVector(1000, 1000));
    EXPECT_EQ(creator.End, C2DVector(3000, 1000));
    EXPECT_EQ(creator.PlayerID, 2);
    EXPECT_TRUE(creator.Trail);
}

TEST_F(RoadsTest, ASecondManagerIsRefused) { EXPECT_EQ(EGL::CRoadManager::Create(), nullptr); }

// Writes the manager's table and the regions, then reads them into a fresh
// manager: same roads under the same IDs, same region lists.
TEST_F(RoadsTest, ManagerAndRegionsRoundTrip) {
    // The two roads differ in player, kind and flags, so a field that is lost or mixed up shows
    // after loading.
    const uint32_t a = MakeRoad(100, 100, 5000, 100, 1, false);
    const uint32_t b = MakeRoad(7000, 7000, 7000, 9000, 2, true);
    Road(b)->Deletable = false;
    Road(b)->CanBeSplit = false;
    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(1, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        // The table goes before the regions, since the region lists refer to roads that must exist
        // when they are read.
        Manager->SerializeState(writer.get());
        Regions().Serialize(writer.get());
        writer->EndOfBlock();
        writer->Finish();
    }
    // Taken now because the regions are destroyed together with the manager.
    const uint32_t changes = Regions().NumberOfChanges;
    std::vector<size_t> sizes;
    for (int32_t i = 0; i < Regions().GetRegionCount(); ++i) sizes.push_back(Regions().GetRegion(i)->RoadVector.size());
    // Needed as a step of its own: in the assignment below Create runs before the old manager
    // would be released, and would return null.
    Manager.reset();
    Manager = EGL::CRoadManager::Create();
    // The grid must have the stored size before the regions are read, otherwise reading throws.
    Manager->Reset(512, 512);
    // Writing left the position at the end of the data.
    stream.SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    Manager->SerializeState(reader.get());
    Regions().Serialize(reader.get());
    reader->EndOfBlock();

    ASSERT_NE(Road(a), nullptr);
    ASSERT_NE(Road(b), nullptr);
    EXPECT_EQ(Road(a)->GetEndPoint(), C2DVector(5000, 100));
    EXPECT_EQ(Road(b)->PlayerID, 2);
    EXPECT_TRUE(Road(b)->IsTrail);
    EXPECT_FALSE(Road(b)->Deletable);
    EXPECT_FALSE(Road(b)->CanBeSplit);
    EXPECT_TRUE(Road(a)->CanBeSplit);
    // The counter is restored as stored; loading doesn't count as a change.
    EXPECT_EQ(Regions().NumberOfChanges, changes);
    for (int32_t i = 0; i < Regions().GetRegionCount(); ++i) {
        EXPECT_EQ(Regions().GetRegion(i)->RoadVector.size(), sizes[static_cast<size_t>(i)]) << i;
    }
    // The entry must point to the newly loaded object, not merely be present.
    EXPECT_EQ(Regions().GetRegion(1)->RoadVector.front(), Road(a));
    // A new road after loading takes a free slot, not a loaded one.
    const uint32_t c = MakeRoad(300, 300, 900, 300);
    EXPECT_NE(c & 0xFFFFu, a & 0xFFFFu);
    EXPECT_NE(c & 0xFFFFu, b & 0xFFFFu);
}

// A stored region list may name a road twice or in a region its band does
// not reach; such entries are dropped on reading, so deleting the road
// afterwards leaves no region pointing at it.
TEST_F(RoadsTest, StoredRegionEntriesOutsideTheBandAreDropped) {
    const uint32_t a = MakeRoad(100, 100, 5000, 100, 1, false);
    const int32_t own = Regions().GetRegionIndex(C2DVector(100, 100));
    const int32_t far = Regions().GetRegionCount() - 1;
    ASSERT_GE(own, 0);
    ASSERT_NE(own, far);
    // Spoils the lists by hand: the road now stands twice in region 0 and once in the last region,
    // index 255, at the opposite corner of the map.
    Regions().GetRegion(own)->RoadVector.push_back(Road(a));
    Regions().GetRegion(far)->RoadVector.push_back(Road(a));
    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(1, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        Manager->SerializeState(writer.get());
        Regions().Serialize(writer.get());
        writer->EndOfBlock();
        writer->Finish();
    }
    Manager.reset();
    Manager = EGL::CRoadManager::Create();
    Manager->Reset(512, 512);
    stream.SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    Manager->SerializeState(reader.get());
    Regions().Serialize(reader.get());
    reader->EndOfBlock();

    ASSERT_NE(Road(a), nullptr);
    EXPECT_EQ(std::count(Regions().GetRegion(own)->RoadVector.begin(), Regions().GetRegion(own)->RoadVector.end(),
                         Road(a)),
              1);
    EXPECT_TRUE(Regions().GetRegion(far)->RoadVector.empty());
    // Deleting takes the road out of the regions it belongs to, so an entry elsewhere or a second
    // copy could be left dangling. The loop looks through the whole grid for one.
    Manager->DeleteRoad(a);
    for (int32_t i = 0; i < Regions().GetRegionCount(); ++i) {
        EXPECT_TRUE(Regions().GetRegion(i)->RoadVector.empty()) << i;
    }
}

TEST_F(RoadsTest, RegionsOfAMapOfAnotherSizeAreRefused) {
    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(0, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        Regions().Serialize(writer.get());
        writer->EndOfBlock();
        writer->Finish();
    }
    // 64 squares give 2 by 2 regions, against the 16 by 16 in the stream.
    Regions().Init(64, 64);
    stream.SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    // The mismatch has to end in an exception; filling the smaller grid from the larger data would
    // put roads in wrong places.
    EXPECT_THROW(Regions().Serialize(reader.get()), Tw::CException);
}

}  // namespace
