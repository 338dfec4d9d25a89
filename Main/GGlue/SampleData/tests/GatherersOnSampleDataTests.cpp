// The sample gatherers on the running logic: a woodcutter fells the oaks
// around his hut inside his player's territory and fills its out-stock; the
// share each gatherer needs of a resource, the extraction of what is left,
// the far search beyond the search regions and a resource the season
// withholds, with the script's report of it.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/FarmerGathererBuildingProps.h"
#include "EGameLogic/Buildings/GathererBuilding.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Resources/ResourceDoodad.h"
#include "EGameLogic/Resources/SpawnPlacement.h"
#include "EGameLogic/Resources/TreeBehavior.h"
#include "EGameLogic/Settlers/GathererBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"
#include "TwLib/Testing/TestSupport.h"

namespace GGlue::SampleData {
namespace {

EGL::CStaticGoodTypeID s_GatheredWood("G_Wood");
EGL::CStaticGoodTypeID s_GatheredCarcass("G_Carcass");
EGL::CStaticGoodTypeID s_GatheredHerb("G_Herb");

// Sets a value of the shared type data for one test and puts it back.
template <class T>
class CTypeValue {
public:
    CTypeValue(T& value, T changed) : m_Value(value), m_Old(value) { m_Value = changed; }
    ~CTypeValue() { m_Value = m_Old; }

private:
    T& m_Value;
    T m_Old;
};

class GatherersOnSampleDataTest : public CScriptFunctionsTest {
protected:
    void SetUp() override {
        CScriptFunctionsTest::SetUp();
        // Player 1 owns the whole map but its border.
        EGL::CTerritoryManager& territories = *Logic().GetTerritories();
        const uint32_t id = territories.CreateTerritory(1, "Woods", 0xFF00FF00u);
        for (int32_t y = 1; y < kMapSide - 1; ++y) {
            for (int32_t x = 1; x < kMapSide - 1; ++x) territories.SetTerritoryIDAt(id, x, y);
        }
        territories.RecomputeTerritory(id, true);
    }
    // The storehouse, the workplace of the type and its worker, who goes to
    // work there.
    uint32_t MakeWorkplace(const char* building, const char* worker, float x, float y) {
        if (m_Store == 0) m_Store = Make("B_StoreHouse", 1500.0f, 1500.0f);
        m_Hut = Make(building, x, y);
        m_Worker = Make(worker, x, y - 700.0f);
        if (m_Store == 0 || m_Hut == 0 || m_Worker == 0) return 0;
        EntityAs<EGL::CBuilding>(m_Hut)->AddWorker(*Entity(m_Worker));
        Gatherer().ReturnToFramework();
        return m_Hut;
    }
    EGL::CGathererBehavior& Gatherer() { return *Entity(m_Worker)->GetBehavior<EGL::CGathererBehavior>(); }
    EGL::CGathererBehaviorProps& GathererProps() {
        return *dynamic_cast<EGL::CGathererBehaviorProps*>(Gatherer().GetProps());
    }
    EGL::CResourceDoodad& Doodad(uint32_t id) { return *EntityAs<EGL::CResourceDoodad>(id); }
    uint32_t Stored(uint32_t building, uint32_t good) {
        EGL::CStockBehavior* stock = EGL::GetOutStockBehavior(*Entity(building));
        return stock != nullptr ? stock->GetStoredAmount(good) : 0;
    }

    uint32_t m_Store = 0;
    uint32_t m_Hut = 0;
    uint32_t m_Worker = 0;
};

}  // namespace

// The woodcutter walks to the nearest oak, fells wood and carries it into his
// hut's out-stock, and from there to the storehouse; stored and read back
// halfway, the settlement ends in the same state, byte for byte.
TEST_F(GatherersOnSampleDataTest, TheWoodcutterFellsOaksIntoHisHutAcrossASaveAndLoad) {
    ASSERT_NE(MakeWorkplace("B_Woodcutter", "U_Woodcutter", 4000.0f, 4000.0f), 0u);
    const uint32_t near = Make("T_Oak", 5200.0f, 4600.0f, 0);
    const uint32_t far = Make("T_Oak", 2500.0f, 6500.0f, 0);
    ASSERT_NE(near, 0u);
    ASSERT_NE(far, 0u);
    const uint32_t full = Doodad(near).Amount;
    Turns(20);
    const std::string start = WriteSnapshot("woods-start");
    ASSERT_FALSE(start.empty());
    Turns(2400);
    const std::string straight = WriteSnapshot("woods-straight");
    const uint32_t wood = Stored(m_Hut, s_GatheredWood.GetID());
    // Between two searches the woodcutter takes the hut's wood to the
    // storehouse.
    const uint32_t delivered = Stored(m_Store, s_GatheredWood.GetID());
    EXPECT_GE(wood + delivered, 2u);
    EXPECT_GE(delivered, 1u);
    // The wood came from the near oak; the far one was left alone.
    ASSERT_NE(Entity(near), nullptr);
    const uint32_t carried = Gatherer().GetCarriedGood(EGL::CCivilUnitBehavior::kRightHand).Amount;
    EXPECT_EQ(Doodad(near).Amount + wood + delivered + carried, full);
    EXPECT_EQ(Doodad(far).Amount, full);
    Restore(start);
    Turns(1200);
    Reload();
    Turns(1200);
    const std::string resumed = WriteSnapshot("woods-resumed");
    EXPECT_TRUE(Tw::Testing::ReadFileBytes(straight) == Tw::Testing::ReadFileBytes(resumed)) << "the saved states differ";
    EXPECT_EQ(Stored(m_Hut, s_GatheredWood.GetID()), wood);
    for (const std::string& path : {start, straight, resumed}) {
        std::error_code error;
        std::filesystem::remove(path, error);
    }
}

// A gatherer takes a resource while each linked gatherer (and he) still gets
// a full extraction: 10 left and 4 a trip take two gatherers, not three.
TEST_F(GatherersOnSampleDataTest, AResourceTakesGatherersWhileEachGetsAFullShare) {
    const uint32_t oak = Make("T_Oak", 3000.0f, 3000.0f, 0);
    ASSERT_NE(oak, 0u);
    Doodad(oak).SetAmount(10);
    const EGL::CNotTooManyGatherers share(4);
    std::vector<uint32_t> linked;
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(share.Test(Entity(oak)), i < 3 && i * 4 < 10) << i << " gatherers linked";
        linked.push_back(Make("U_Woodcutter", 2000.0f + 200.0f * static_cast<float>(i), 2000.0f));
        ASSERT_NE(linked.back(), 0u);
        Entity(linked.back())->AttachEntity(EGL::ATTACHMENT_ENTITY_RESOURCE, oak, 0, 0);
    }
    EXPECT_FALSE(share.Test(Entity(oak)));  // 3 x 4 = 12 is more than 10
    EXPECT_FALSE(share.Test(nullptr));
}

// An extraction of 4 from an oak with 3 left takes the 3 into the right hand
// and leaves it empty.
TEST_F(GatherersOnSampleDataTest, AnExtractionTakesWhatIsLeftWhenLessThanItsAmount) {
    ASSERT_NE(MakeWorkplace("B_Woodcutter", "U_Woodcutter", 4000.0f, 4000.0f), 0u);
    const uint32_t oak = Make("T_Oak", 4800.0f, 4800.0f, 0);
    ASSERT_NE(oak, 0u);
    CTypeValue<uint32_t> amount(GathererProps().ExtractionAmount, 4u);
    Doodad(oak).SetAmount(3);
    ASSERT_TRUE(Gatherer().ClaimResource(oak));
    EXPECT_EQ(Gatherer().LastUsedResource, static_cast<int32_t>(oak));
    EXPECT_TRUE(Entity(m_Worker)->ObservesEntity(EGL::ATTACHMENT_ENTITY_RESOURCE, oak));
    Gatherer().ExtractResource();
    const EGL::CGoodAmount carried = Gatherer().GetCarriedGood(EGL::CCivilUnitBehavior::kRightHand);
    EXPECT_EQ(carried.GoodType, s_GatheredWood.GetID());
    EXPECT_EQ(carried.Amount, 3u);
    EXPECT_EQ(EGL::GetResourceAvailability(Entity(oak)), EGL::ResourceNothing);
    // The claim is forgotten once the load is taken.
    EXPECT_FALSE(Entity(m_Worker)->ObservesEntityOfType(EGL::ATTACHMENT_ENTITY_RESOURCE));
    EXPECT_EQ(Gatherer().NrTimesGatheredAtResource, 0u);
}

// Two gatherers at one oak stand at two different places.
TEST_F(GatherersOnSampleDataTest, TwoGatherersAtOneResourceTakeDifferentPlaces) {
    ASSERT_NE(MakeWorkplace("B_Woodcutter", "U_Woodcutter", 4000.0f, 4000.0f), 0u);
    const uint32_t first = m_Worker;
    ASSERT_NE(MakeWorkplace("B_Woodcutter", "U_Woodcutter", 6000.0f, 4000.0f), 0u);
    const uint32_t second = m_Worker;
    const uint32_t oak = Make("T_Oak", 5000.0f, 5000.0f, 0);
    Turns(1);
    m_Worker = first;
    ASSERT_TRUE(Gatherer().ClaimResource(oak));
    const EGL::C2DVector firstPlace = Gatherer().ResourceSlotPosition;
    m_Worker = second;
    ASSERT_TRUE(Gatherer().ClaimResource(oak));
    const EGL::C2DVector secondPlace = Gatherer().ResourceSlotPosition;
    EXPECT_GT(firstPlace.GetSquaredDistance(secondPlace), 100.0f * 100.0f);
    // Each answers the place it holds when asked.
    EGL::CEventGetValueFloat held(EGL::CGathererBehavior::kEventGetResourceSlot);
    held.Result = -1.0f;
    Entity(second)->HandleEvent(held);
    EXPECT_FLOAT_EQ(held.Result, Gatherer().ResourceSlot);
}

// With a range of 8000 the far search reaches an oak 7,500 away by walking
// every entity; the near search is cut to the search regions' 6399.
TEST_F(GatherersOnSampleDataTest, TheFarSearchReachesBeyondTheSearchRegions) {
    ASSERT_NE(MakeWorkplace("B_Woodcutter", "U_Woodcutter", 1200.0f, 1500.0f), 0u);
    const auto* type = EGL::GetGathererBuildingProperties(Entity(m_Hut)->EntityType);
    ASSERT_NE(type, nullptr);
    CTypeValue<float> range(const_cast<EGL::CGathererBuildingProperties*>(type)->MaxEffectRange, 8000.0f);
    const EGL::C2DVector entrance = EntityAs<EGL::CBuilding>(m_Hut)->GetEntrancePosition();
    const uint32_t oak = Make("T_Oak", entrance.X + 6000.0f, entrance.Y + 4500.0f, 0);
    ASSERT_NE(oak, 0u);
    EXPECT_FALSE(Gatherer().FindResource(false).Found());
    const EGL::SGathererTarget far = Gatherer().FindResource(true);
    EXPECT_EQ(far.EntityID, oak);
    EXPECT_GT(far.Distance, 7000.0f);
    // The facade's search collects what it accepts.
    std::vector<uint32_t> candidates;
    const EGL::SGathererTarget listed =
        EGL::CGathererBehavior::FindResourceInRange(entrance, 8000.0f, 1, s_GatheredWood.GetID(), &candidates);
    EXPECT_EQ(listed.EntityID, oak);
    EXPECT_EQ(candidates, std::vector<uint32_t>{oak});
    EXPECT_FALSE(EGL::CGathererBehavior::FindResourceInRange(entrance, 6000.0f, 1, s_GatheredWood.GetID(), nullptr).Found());
    // Outside the player's territory nothing is found.
    EXPECT_FALSE(EGL::CGathererBehavior::FindResourceInRange(entrance, 8000.0f, 2, s_GatheredWood.GetID(), nullptr).Found());
}

// A shoal under ice is never chosen: the search notes the season, and the
// fisher's report to the script carries it.
TEST_F(GatherersOnSampleDataTest, AResourceTheSeasonWithholdsIsNeverChosenAndReported) {
    Run("Reports = {} function GameCallback_Feedback_GathererCannotFindResource(p, b, g, s) "
        "Reports[#Reports + 1] = s end");
    ASSERT_NE(MakeWorkplace("B_FishingHut", "U_Fisher", 4000.0f, 4000.0f), 0u);
    const uint32_t fish = Make("R_Fish", 4700.0f, 5200.0f, 0);
    ASSERT_NE(fish, 0u);
    EGL::CLandscape* landscape = Logic().GetLandscape()->GetTerrainLandscape();
    ASSERT_NE(landscape, nullptr);
    EXPECT_EQ(Gatherer().FindResource(false).EntityID, fish);
    EXPECT_FALSE(Gatherer().HasSeasonallyUnavailableResource);
    landscape->SetWaterFrozen(true);
    EXPECT_FALSE(Gatherer().FindResource(false).Found());
    EXPECT_TRUE(Gatherer().HasSeasonallyUnavailableResource);
    // The fisher's decision finds nothing, tells the script why at the end of
    // the turn and notes the missing good.
    EGL::CTaskArgs decide(EGL::TASK_START_WORK_IF_SOMETHING_TODO, false);
    Entity(m_Worker)->HandleTask(decide);
    EXPECT_FALSE(Entity(m_Worker)->ObservesEntityOfType(EGL::ATTACHMENT_ENTITY_RESOURCE));
    EXPECT_NE(Gatherer().MissingGoodType, 0u);
    Turns(1);
    EXPECT_EQ(Eval("Reports[1]"), "1");
    EXPECT_EQ(Doodad(fish).Amount, Doodad(fish).Capacity);
}

// The hunter gathers the carcass of a deer into his hut, load by load (and
// on to the storehouse), and nothing of it is lost on the way.
TEST_F(GatherersOnSampleDataTest, TheHunterGathersACarcassIntoHisHut) {
    ASSERT_NE(MakeWorkplace("B_HuntersHut", "U_Hunter", 4000.0f, 4000.0f), 0u);
    ASSERT_TRUE(Gatherer().IsHunter());
    const uint32_t carcass = Make("R_ME_DeadDeer01", 5000.0f, 4600.0f, 0);
    ASSERT_NE(carcass, 0u);
    const uint32_t full = Doodad(carcass).Amount;
    ASSERT_GE(full, 2u);
    // A carcass is a resource of the hunter's good: the search finds it.
    EXPECT_EQ(Gatherer().FindResource(false).EntityID, carcass);
    Turns(2400);
    const uint32_t meat = Stored(m_Hut, s_GatheredCarcass.GetID()) + Stored(m_Store, s_GatheredCarcass.GetID());
    EXPECT_GE(meat, 2u);
    // What the hunter carries: the load in his hand and those stacked under
    // it on the way to the storehouse.
    uint32_t carried = Gatherer().GetCarriedGood(EGL::CCivilUnitBehavior::kRightHand).Amount;
    for (uint32_t i = 0; i < Gatherer().GetCarriedStackCount(EGL::CCivilUnitBehavior::kRightHand); ++i) {
        carried += Gatherer().GetCarriedStackItem(i, EGL::CCivilUnitBehavior::kRightHand).Amount;
    }
    const uint32_t left = Entity(carcass) != nullptr ? Doodad(carcass).Amount : 0;
    EXPECT_EQ(left + meat + carried, full);
}

// A standing resource is no doodad: a claim puts an entity of its doodad
// type in its place, full, with its script name, and links that.
TEST_F(GatherersOnSampleDataTest, AClaimTurnsAStandingResourceIntoItsDoodad) {
    ASSERT_NE(MakeWorkplace("B_HerbGatherer", "U_HerbGatherer", 4000.0f, 4000.0f), 0u);
    const uint32_t standing = Make("D_Campfire", 5000.0f, 4600.0f, 0);
    ASSERT_NE(standing, 0u);
    Entity(standing)->SetName("Fireplace");
    const EGL::C2DVector place = Entity(standing)->GetPosition();
    ASSERT_TRUE(Gatherer().ClaimResource(standing));
    const EGL::CEntity* old = Entity(standing);
    EXPECT_TRUE(old == nullptr || old->IsRemoved());
    const uint32_t made = static_cast<uint32_t>(Gatherer().LastUsedResource);
    ASSERT_NE(made, standing);
    EGL::CResourceDoodad& doodad = Doodad(made);
    EXPECT_EQ(doodad.EntityType, TypeOf("R_Herbs"));
    EXPECT_EQ(doodad.GetResourceGoodType(), s_GatheredHerb.GetID());
    EXPECT_EQ(doodad.Amount, doodad.Capacity);
    EXPECT_GT(doodad.Amount, 0u);
    EXPECT_FLOAT_EQ(doodad.GetPosition().X, place.X);
    EXPECT_FLOAT_EQ(doodad.GetPosition().Y, place.Y);
    EXPECT_STREQ(doodad.Name.c_str(), "Fireplace");
    EXPECT_TRUE(Entity(m_Worker)->ObservesEntity(EGL::ATTACHMENT_ENTITY_RESOURCE, made));
    // An entity whose type names no doodad is refused and stays.
    EXPECT_FALSE(Gatherer().ClaimResource(m_Hut));
    EXPECT_NE(Entity(m_Hut), nullptr);
}

// A woodcutter's claim turns a standing beech into its wood, which learns
// the beech's type: it keeps the beech's footprint blocked, falls at the
// first share taken and, once empty, leaves a sapling that will grow back
// into a beech.
TEST_F(GatherersOnSampleDataTest, AClaimedBeechKeepsItsFootprintAndLeavesASapling) {
    ASSERT_NE(MakeWorkplace("B_Woodcutter", "U_Woodcutter", 4000.0f, 4000.0f), 0u);
    const uint32_t beech = TypeOf("T_Beech");
    const uint32_t standing = Make("T_Beech", 5200.0f, 4600.0f, 0);
    ASSERT_NE(standing, 0u);
    const EGL::C2DVector place = Entity(standing)->GetPosition();
    EXPECT_FALSE(EGL::CanPlaceEntityTypeAt(beech, place, 0.0f, false));
    const float reach = Entity(standing)->GetBlockingReach();
    ASSERT_TRUE(Gatherer().ClaimResource(standing));
    const uint32_t wood = static_cast<uint32_t>(Gatherer().LastUsedResource);
    ASSERT_NE(wood, standing);
    EXPECT_EQ(Doodad(wood).EntityType, TypeOf("R_BeechWood"));
    EGL::CTreeBehavior* tree = Entity(wood)->GetBehavior<EGL::CTreeBehavior>();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->OriginalEntityType, beech);
    EXPECT_FALSE(EGL::CanPlaceEntityTypeAt(beech, place, 0.0f, false));
    // Its blocking reaches as far as the beech's did, not as far as a wood
    // that knows no tree.
    const uint32_t bare = Make("R_BeechWood", 7000.0f, 7000.0f, 0);
    EXPECT_GT(reach, Entity(bare)->GetBlockingReach());
    EXPECT_FLOAT_EQ(Entity(wood)->GetBlockingReach(), reach);
    // The first share the woodcutter takes fells the beech (its leaves
    // fall); later shares fell nothing.
    const uint32_t full = Doodad(wood).Capacity;
    const int leaves = LiveEffects("FX_TreeFallLeaves");
    Gatherer().ExtractResource();
    EXPECT_EQ(Doodad(wood).Amount, full - 1);
    EXPECT_EQ(LiveEffects("FX_TreeFallLeaves"), leaves + 1);
    EXPECT_EQ(Entity(wood)->ModelID, EGL::GetTypeModelForState(*Entity(wood), beech, 1));
    ASSERT_TRUE(Gatherer().ClaimResource(wood));
    Gatherer().ExtractResource();
    EXPECT_EQ(Doodad(wood).Amount, full - 2);
    EXPECT_EQ(LiveEffects("FX_TreeFallLeaves"), leaves + 1);
    Doodad(wood).SetAmount(0);
    Turns(1);
    EXPECT_EQ(Entity(wood), nullptr);
    const std::vector<uint32_t> saplings = AllOf("T_BeechSapling");
    ASSERT_EQ(saplings.size(), 1u);
    EXPECT_EQ(Entity(saplings.front())->GetPosition().GetDistance(place), 0.0f);
}

// What a resource can deliver: nothing when empty; a shoal under ice is
// frozen over (1) until the ice goes; a resource that cannot freeze over
// (an oak, a standing beech by its wood's type) stays available (2).
TEST_F(GatherersOnSampleDataTest, TheAvailabilityFollowsTheAmountAndTheIce) {
    EGL::CLandscape* landscape = Logic().GetLandscape()->GetTerrainLandscape();
    ASSERT_NE(landscape, nullptr);
    const uint32_t fish = Make("R_Fish", 4700.0f, 5200.0f, 0);
    const uint32_t emptyFish = Make("R_Fish", 6700.0f, 5200.0f, 0);
    const uint32_t oak = Make("T_Oak", 3000.0f, 3000.0f, 0);
    const uint32_t beech = Make("T_Beech", 5000.0f, 3000.0f, 0);
    Doodad(emptyFish).SetAmount(0);
    struct SCase {
        bool Frozen;
        uint32_t Resource;
        EGL::EResourceAvailability Expected;
    };
    const SCase cases[] = {
        {false, fish, EGL::ResourceAvailable},      {true, fish, EGL::ResourceFrozenOver},
        {true, emptyFish, EGL::ResourceNothing},    {true, oak, EGL::ResourceAvailable},
        {true, beech, EGL::ResourceAvailable},      {false, emptyFish, EGL::ResourceNothing},
    };
    for (const SCase& c : cases) {
        landscape->SetWaterFrozen(c.Frozen);
        EXPECT_EQ(EGL::GetResourceAvailability(Entity(c.Resource)), c.Expected)
            << Entity(c.Resource)->EntityType << (c.Frozen ? " frozen" : "");
    }
}

}  // namespace GGlue::SampleData
