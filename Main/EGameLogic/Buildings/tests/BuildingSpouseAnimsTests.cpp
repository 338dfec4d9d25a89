// The building's spouse animations on the upgradable buildings' mini world:
// the floors a spouse may take, the nodes each floor lists, the slot the
// display reads, the reset event and saving.

#include <string>

#include "EGameLogic/Buildings/BuildingSpouseAnimsBehavior.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Buildings/tests/UpgradeTestWorld.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Events/AnimationEvents.h"
#include "EGameLogic/Testing/SerializedObject.h"
#include "TwLib/System/Random16.h"

namespace BuildingTest {
namespace {

// Floor 0 lists node 10, floors 1 and 2 node 20.
class SpouseAnimsTest : public CUpgradeWorld {
protected:
    void SetUp() override {
        CUpgradeWorld::SetUp();
        m_Props.Nodes[0] = {10};
        m_Props.Nodes[1] = {20};
        m_Props.Nodes[2] = {20, 30};
    }
    CBuildingSpouseAnimsBehavior& Anims(CEntity& building) {
        auto* anims = new CBuildingSpouseAnimsBehavior();
        building.AddBehavior(anims);
        anims->InitFromProperties(&m_Props);
        return *anims;
    }
    // The next floor drawn among the count is the wanted one.
    static void DrawFloor(uint32_t wanted, uint32_t floors) {
        Tw::CRandom16& random = GetLogicRandom16("test");
        for (uint32_t seed = 1;; ++seed) {
            if (((seed * Tw::CRandom16::kMultiplier + 1u) >> 16) % floors == wanted) {
                random.Seed = seed;
                return;
            }
        }
    }
    static void Ask(CEntity& building, uint32_t spouse, uint32_t node) {
        CEventSpouseAnim event(CBuildingSpouseAnimsBehavior::kEventSpouseAnim, 0, node, static_cast<int32_t>(spouse), 0,
                               true);
        building.HandleEvent(event);
    }

    CBuildingSpouseAnimsProps m_Props;
};

}  // namespace

// A building that is not upgradable has one floor: a second spouse finds
// it taken; a stop frees it.
TEST_F(SpouseAnimsTest, APlainBuildingHasOneFloor) {
    CBuilding* house = Build(TypeHouse);
    CBuildingSpouseAnimsBehavior& anims = Anims(*house);
    EXPECT_EQ(anims.GetFloorCount(), 1u);
    const uint32_t first = Settler(C2DVector(4000, 4000))->GetID();
    const uint32_t second = Settler(C2DVector(4200, 4000))->GetID();
    Ask(*house, first, 10);
    EXPECT_EQ(anims.Vacant[0], first);
    EXPECT_EQ(anims.SlotArgs.PlaceIndex, 0);
    EXPECT_EQ(anims.SlotArgs.NodeID, 10);
    EXPECT_EQ(anims.SlotArgs.SpouseID, first);
    Ask(*house, second, 10);
    EXPECT_EQ(anims.Vacant[0], first);
    EXPECT_EQ(anims.SlotArgs.SpouseID, first);  // the refusal leaves the slot alone
    Ask(*house, first, 0);
    EXPECT_EQ(anims.Vacant[0], 0u);
    Ask(*house, second, 10);
    EXPECT_EQ(anims.Vacant[0], second);
}

// On a building with three floors the drawn floor's node list decides: a
// node only another floor lists is refused; a spouse who holds a floor
// keeps it on a repeated start; a taken floor passes the spouse on to the
// next free one.
TEST_F(SpouseAnimsTest, TheDrawnFloorDecidesAndARepeatedStartKeepsTheFloor) {
    auto* workshop = Make<CUpgradableBuilding>(TypeWorkshop);
    workshop->SetUpgradeLevel(2);
    CBuildingSpouseAnimsBehavior& anims = Anims(*workshop);
    ASSERT_EQ(anims.GetFloorCount(), 3u);
    const uint32_t wife = Settler(C2DVector(4000, 4000))->GetID();
    DrawFloor(1, 3);
    Ask(*workshop, wife, 10);  // floor 1 lists 20 only
    EXPECT_EQ(anims.Vacant, (std::vector<uint32_t>{0, 0, 0}));
    DrawFloor(1, 3);
    Ask(*workshop, wife, 20);
    EXPECT_EQ(anims.Vacant, (std::vector<uint32_t>{0, wife, 0}));
    DrawFloor(2, 3);
    Ask(*workshop, wife, 30);  // already on floor 1: kept
    EXPECT_EQ(anims.Vacant, (std::vector<uint32_t>{0, wife, 0}));
    EXPECT_EQ(anims.SlotArgs.PlaceIndex, 1);
    EXPECT_EQ(anims.SlotArgs.NodeID, 30);
    // Floor 1 drawn for another spouse, taken: she gets floor 2.
    const uint32_t other = Settler(C2DVector(4200, 4000))->GetID();
    DrawFloor(1, 3);
    Ask(*workshop, other, 20);
    EXPECT_EQ(anims.Vacant, (std::vector<uint32_t>{0, wife, other}));

    // The reset event clears the slot; the floors stay and are saved.
    CEventSpouseAnim reset(CBuildingSpouseAnimsBehavior::kEventResetSlot);
    workshop->HandleEvent(reset);
    EXPECT_EQ(anims.SlotArgs.SpouseID, 0u);
    EXPECT_EQ(anims.SlotArgs.NodeID, 0);
    CBuildingSpouseAnimsBehavior copy;
    EGL::Testing::ReadSerialized(copy, EGL::Testing::WriteSerialized(anims));
    EXPECT_EQ(copy.Vacant, anims.Vacant);
}

// Every floor's nodes once, floor 0's first.
TEST_F(SpouseAnimsTest, PropsAndTheirNodes) {
    std::vector<uint32_t> nodes;
    m_Props.CollectSpouseAnimNodes(nodes);
    EXPECT_EQ(nodes, (std::vector<uint32_t>{10, 20, 30}));
    EXPECT_EQ(m_Props.GetNodes(5), m_Props.Nodes[2]);
    // Without props requests are ignored.
    CBuilding* house = Build(TypeHouse);
    auto* bare = new CBuildingSpouseAnimsBehavior();
    house->AddBehavior(bare);
    Ask(*house, Settler(C2DVector(4000, 4000))->GetID(), 10);
    EXPECT_EQ(bare->Vacant, (std::vector<uint32_t>{0, 0, 0}));
}

}  // namespace BuildingTest
