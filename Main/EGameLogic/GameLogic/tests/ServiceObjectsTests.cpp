// The service objects the logic lends the display, the sound and the
// task-list tooling, over a game logic with its real parts and a new map.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/GameLogic/tests/GameLogicMapTestSupport.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Resources/ResourceDoodad.h"
#include "EGameLogic/Resources/ResourceDoodadProps.h"
#include "EGameLogic/Services/DisplayServices.h"
#include "EGameLogic/Services/OPEInterface.h"
#include "EGameLogic/Services/ResourceEntity.h"
#include "EGameLogic/Services/SeasonsDisplay.h"
#include "EGameLogic/Services/SoundInterface.h"
#include "TwLib/Core/ClassFactory.h"

namespace {

using EGL::C2DVector;

// The base fixture's props fill types 1 to 4, so the types added here begin at 5. SetUp registers
// each under a name and stops if the manager answers with another number.
constexpr uint32_t kWoodType = 5;      // a resource of wood
constexpr uint32_t kCityType = 6;      // a city building (category 3)
constexpr uint32_t kHQType = 7;        // a headquarters (category 6)
constexpr uint32_t kStoneType = 8;     // a resource of stone
// These goods link the resource props, through GoodType, to the names registered with the goods'
// ID manager.
constexpr uint32_t kWoodGood = 2;
constexpr uint32_t kStoneGood = 3;

// The calendar as the seasons handler would report it.
class CSeasonsFake final : public EGL::ISeasonsDisplay {
public:
    // Answers that do not depend on Month or Zone are fixed at 0 or false.
    int32_t GetPrecipitationState() const override { return 0; }
    int32_t GetNextPrecipitationState() const override { return 0; }
    int32_t GetOldPrecipitationState() const override { return 0; }
    int32_t GetMonth() const override { return Month; }
    // Months run from 1 to 12 and wrap: 7 gives 7 + 1 = 8, and 12 gives 0 + 1 = 1.
    int32_t GetNextMonth() const override { return Month % 12 + 1; }
    int32_t GetSeasonTransitionStartTurn() const override { return 0; }
    int32_t GetSeasonTransitionEndTurn() const override { return 0; }
    int32_t GetClimateZoneID() const override { return Zone; }
    // Month 1 alone is winter. The season IDs are read at each call, so they must be resolved
    // before a test relies on the answer.
    int32_t GetSeasonOfMonth(int32_t month) const override {
        return static_cast<int32_t>(month == 1 ? EGL::SEASON_WINTER.GetID() : EGL::SEASON_SUMMER.GetID());
    }
    int32_t GetLastRainStartTurn() const override { return 0; }
    int32_t GetRainStopTurn() const override { return 0; }
    int32_t GetLastSnowStartTurn() const override { return 0; }
    int32_t GetSnowStopTurn() const override { return 0; }
    int32_t GetLastIceFreezeTurn() const override { return 0; }
    int32_t GetLastIceThawTurn() const override { return 0; }
    bool IsWaterFrozen() const override { return false; }
    bool IsShallowWaterFlooded() const override { return false; }

    int32_t Month = 1;
    // -1 stands for no zone loaded, so a fresh fake is not in winter although its month is 1.
    int32_t Zone = -1;
};

// Adds two resources and two buildings to the map fixture and builds a game logic over them. The
// logic is handed the addresses of members of the fixture and m_EntitiesProps holds raw pointers
// to the props, so the members have to outlive the logic; TearDown therefore destroys it first.
// Tests place entities with Make, reach them with Entity and ask the service objects about them.
class CServiceObjectsTest : public MapTest::CMapTest {
protected:
    void SetUp() override {
        // The base goes first: m_Props and m_Lua, used below, are not filled in here.
        CMapTest::SetUp();
        Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
        for (const auto& [type, name] : std::vector<std::pair<uint32_t, const char*>>{
                 {kWoodType, "R_Wood"}, {kCityType, "B_City"}, {kHQType, "B_HQ"}, {kStoneType, "R_Stone"}}) {
            ASSERT_EQ(types->RegisterID(name, type), type);
        }
        // The order counts: wood becomes m_Resources[0] and stone m_Resources[1], and the SetProps
        // calls below pick them by index.
        for (uint32_t good : {kWoodGood, kStoneGood}) {
            auto& props = m_Resources.emplace_back(std::make_unique<EGL::CResourceDoodadProperties>());
            props->Class = EGL::CResourceDoodad::kClassId;
            props->GoodType = good;
            props->Capacity = 10;
            props->AccessCategory = 8;  // resource doodad
            props->ForceNoPlayer = false;
        }
        // Again picked by index below: category 3 becomes m_Buildings[0], the city building, and
        // category 6 m_Buildings[1], the headquarters.
        for (uint32_t category : {3u, 6u}) {
            auto& props = m_Buildings.emplace_back(std::make_unique<EGL::CBuildingProps>());
            props->Class = EGL::CBuilding::kClassId;
            props->AccessCategory = 7;
            props->ForceNoPlayer = false;
            props->EntityCategories = {category};
            // The mask repeats the category as a bit: category 3 gives 8 and category 6 gives 64.
            // The 1 is 64 bits wide so that categories from 32 up would fit as well.
            props->CategoryMask = uint64_t{1} << category;
        }
        m_EntitiesProps.Reset(types);
        // Every registered type gets its props: 1 to 4 from the base fixture here, 5 to 8 from the
        // objects made above.
        for (uint32_t type = 1; type < 5; ++type) m_EntitiesProps.SetProps(type, m_Props[type].get());
        m_EntitiesProps.SetProps(kWoodType, m_Resources[0].get());
        m_EntitiesProps.SetProps(kStoneType, m_Resources[1].get());
        m_EntitiesProps.SetProps(kCityType, m_Buildings[0].get());
        m_EntitiesProps.SetProps(kHQType, m_Buildings[1].get());

        Tw::CIDManager* goods = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey);
        // A name lookup that answers 0 means unknown. The manager is found by key and not made
        // here, so a name it already has is left alone.
        if (goods->GetIDByName("G_Wood") == 0) goods->RegisterID("G_Wood", kWoodGood);
        if (goods->GetIDByName("G_Stone") == 0) goods->RegisterID("G_Stone", kStoneGood);
        m_Goods.SetGoodTypeIDManager(goods);
        m_Goods.IndexGoods();

        // The braces zero every field not set below. Both script states are the same Lua state
        // here.
        EGL::SGameLogicInit init{};
        init.EntitiesProps = &m_EntitiesProps;
        init.GoodsProps = &m_Goods;
        init.GlobalScriptState = m_Lua;
        init.LocalScriptState = m_Lua;
        m_Logic = EGL::CreateGameLogic(init);
        ASSERT_NE(m_Logic, nullptr);
        // 129 grid points a side leave 128 steps of 100 units each, which gives the 12,800.
        m_Logic->CreateNewMap(EGL::SNewMapSize{129, 129});  // 12,800 world units
    }

    void TearDown() override {
        // The logic goes while the base fixture and the props it points to still exist.
        Destroy();
        CMapTest::TearDown();
    }

    // Answers the new entity's ID; the tests take 0 as a failed creation.
    uint32_t Make(uint32_t type, const C2DVector& position, int32_t player = 1) {
        EGL::CEntityCreator creator;
        creator.EntityType = type;
        creator.Position = position;
        creator.PlayerID = player;
        return m_Logic->CreateEntity(creator, true);
    }
    // Pass the ID of a living entity, as the tests use the answer without looking at it first.
    EGL::CEntity* Entity(uint32_t id) { return EGL::GetEntityManager()->LookupEntityByID(id); }

    // Held by pointer so that the addresses given to m_EntitiesProps stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<EGL::CResourceDoodadProperties>> m_Resources;
    std::vector<std::unique_ptr<EGL::CBuildingProps>> m_Buildings;
    EGL::CGoodsProps m_Goods;
};

// The nearby search reaches 6,399 world units at most, however wide the
// radius asked.
TEST_F(CServiceObjectsTest, WoodSearchIsClampedToTheNearbySearchRange) {
    EGL::ISoundInterface& sound = *m_Logic->GetSoundInterface();
    const C2DVector centre(3000, 3000);
    ASSERT_NE(Make(kWoodType, C2DVector(9500, 3000)), 0u);  // 6,500 away
    // The radius of 10,000 would cover this tree; only the clamp to 6,399 keeps it out.
    EXPECT_FALSE(sound.HasWoodResourcesNear(centre.X, centre.Y, 10000.0f, 1));
    ASSERT_NE(Make(kWoodType, C2DVector(9300, 3000)), 0u);  // 6,300 away
    EXPECT_TRUE(sound.HasWoodResourcesNear(centre.X, centre.Y, 10000.0f, 1));
    // The last argument is the least number of resources wanted. One tree is in reach, so 0 and 1
    // are met and 2 is not.
    EXPECT_TRUE(sound.HasWoodResourcesNear(centre.X, centre.Y, 10000.0f, 0));
    EXPECT_FALSE(sound.HasWoodResourcesNear(centre.X, centre.Y, 10000.0f, 2));
    EXPECT_FALSE(sound.HasWoodResourcesNear(centre.X, centre.Y, 0.0f, 1));
    EXPECT_FALSE(sound.HasWoodResourcesNear(centre.X, centre.Y, -5.0f, 1));
    // Below the limit the radius asked for counts: the nearer tree is 6,300 away, outside 6,000.
    EXPECT_FALSE(sound.HasWoodResourcesNear(centre.X, centre.Y, 6000.0f, 1));
    // Other resources do not count.
    ASSERT_NE(Make(kStoneType, C2DVector(3100, 3000)), 0u);
    EXPECT_FALSE(sound.HasWoodResourcesNear(centre.X, centre.Y, 6000.0f, 1));
}

TEST_F(CServiceObjectsTest, CityDensityWeighsBuildingsByDistance) {
    EGL::ISoundInterface& sound = *m_Logic->GetSoundInterface();
    // Starts as true so that the false below shows that the call writes the flag even when it
    // finds nothing.
    bool hq = true;
    EXPECT_EQ(sound.GetCityDensity(3000, 3000, 1000, hq), 0.0f);
    EXPECT_FALSE(hq);
    ASSERT_NE(Make(kCityType, C2DVector(3000, 3000), 2), 0u);  // at the centre: 1
    ASSERT_NE(Make(kCityType, C2DVector(4000, 3000), 2), 0u);  // at the rim: 0
    ASSERT_NE(Make(kCityType, C2DVector(3500, 3000), 1), 0u);  // half way: 0.5
    // A building weighs 1 - distance / radius, whoever owns it: 1 + 0 + (1 - 500 / 1000) = 1.5.
    EXPECT_FLOAT_EQ(sound.GetCityDensity(3000, 3000, 1000, hq), 1.5f);
    // Player 2 leads with a weight of 1 against player 1's 0.5.
    EXPECT_FALSE(hq);  // player 2 leads and has no headquarters
    ASSERT_NE(Make(kHQType, C2DVector(8000, 8000), 2), 0u);
    // The headquarters lies far outside the radius, so the density stays the same, yet the flag
    // turns true: the leader's headquarters counts wherever it stands.
    EXPECT_FLOAT_EQ(sound.GetCityDensity(3000, 3000, 1000, hq), 1.5f);
    EXPECT_TRUE(hq);
    // Hidden buildings are left out.
    const uint32_t hidden = Make(kCityType, C2DVector(3000, 3100), 2);
    // Visible, it would add 1 - 100 / 1000 = 0.9 and bring the density to 2.4.
    Entity(hidden)->SetVisible(false);
    EXPECT_FLOAT_EQ(sound.GetCityDensity(3000, 3000, 1000, hq), 1.5f);
    // A radius of 0 gives no density and clears the flag, though player 2 still has a
    // headquarters.
    EXPECT_EQ(sound.GetCityDensity(3000, 3000, 0, hq), 0.0f);
    EXPECT_FALSE(hq);
}

TEST_F(CServiceObjectsTest, WinterFollowsTheSeasonOfTheMonth) {
    Tw::CIDManager* seasons = Tw::GetIDManagerByKey(0x54670157u);
    std::unique_ptr<Tw::CIDManager> owned;
    // When no manager exists under the key, the test makes one and owned keeps it until the test
    // ends.
    if (seasons == nullptr) seasons = (owned = std::make_unique<Tw::CIDManager>(0x54670157u)).get();
    if (seasons->GetIDByName("Winter") == 0) seasons->RegisterID("Winter", 1);
    if (seasons->GetIDByName("Summer") == 0) seasons->RegisterID("Summer", 2);
    // Resolving comes after both names are registered. The check below makes sure the two IDs
    // differ, since the fake tells the seasons apart by them alone.
    EGL::CStaticSeasonID::GetList().ResolveAll();
    ASSERT_NE(EGL::SEASON_WINTER.GetID(), EGL::SEASON_SUMMER.GetID());

    CSeasonsFake calendar;
    EGL::ISoundInterface sound(&calendar);
    EXPECT_FALSE(sound.IsWinter());  // no zone loaded yet
    calendar.Zone = 0;
    EXPECT_TRUE(sound.IsWinter());
    calendar.Month = 7;
    EXPECT_FALSE(sound.IsWinter());
    EXPECT_EQ(sound.GetClimateZoneID(), 0);
    // Without a calendar the answers fall back to no winter and zone -1.
    EGL::ISoundInterface without;
    EXPECT_FALSE(without.IsWinter());
    EXPECT_EQ(without.GetClimateZoneID(), -1);
}

TEST_F(CServiceObjectsTest, DisplayFlagsChooseVisibleOrHiddenEntities) {
    EGL::IEntitiesDisplay& display = *m_Logic->GetEntitiesDisplay();
    const uint32_t shown = Make(kCityType, C2DVector(2000, 2000));
    const uint32_t hidden = Make(kCityType, C2DVector(2500, 2000));
    Make(kCityType, C2DVector(9000, 9000));  // outside the area
    Entity(hidden)->SetVisible(false);
    // Bit 0 of the flags lets hidden entities in and bit 1 leaves visible ones out. So 0 gives the
    // visible, 1 both, 3 the hidden, and 2 nothing at all.
    const auto walk = [&](uint32_t flags) {
        std::vector<uint32_t> ids;
        // The caller owns the iterator. The first two arguments are the centre: the shown building
        // at (2000, 2000) lies 1000 from it on both axes, and the edge still counts.
        std::unique_ptr<EGL::CEntityIterator> it(display.CreateEntityAreaIterator(3000, 3000, 1000, 1000, flags));
        while (it->Next()) ids.push_back(it->GetCurrentID());
        return ids;
    };
    EXPECT_EQ(walk(0), std::vector<uint32_t>{shown});
    EXPECT_EQ(walk(1), (std::vector<uint32_t>{shown, hidden}));
    EXPECT_TRUE(walk(2).empty());
    EXPECT_EQ(walk(3), std::vector<uint32_t>{hidden});
    // The cast compares the same base-class pointer that the display hands out.
    EXPECT_EQ(display.GetEntityDisplay(shown), static_cast<EGL::IEntityDisplay*>(Entity(shown)));
    EXPECT_EQ(display.GetEntityDisplay(0x7FFF0000u), nullptr);

    // Bit 7 selects access category 7, which SetUp gave the buildings. With flags 0 the hidden
    // building is left out here too.
    std::unique_ptr<EGL::IEntityDisplayIterator> region(display.CreateEntityRegionIterator(0, 0, 1u << 7, 0));
    std::vector<uint32_t> inRegion;
    while (region->Next()) {
        uint32_t id = 0, type = 0, model = 0;
        float x = 0, y = 0;
        region->Current()->GetIDs(id, type, model, x, y);
        inRegion.push_back(id);
    }
    EXPECT_EQ(inRegion, std::vector<uint32_t>{shown});

    // No effect lives: the effect iterator is empty from either corner form.
    EGL::IEffectsDisplay& effects = *m_Logic->GetEffectsDisplay();
    std::unique_ptr<EGL::IEffectIDIterator> area(effects.CreateEffectAreaIterator(0, 0, 12800, 12800));
    EXPECT_FALSE(area->Next());
    EXPECT_EQ(area->GetCurrentID(), 0u);
    std::unique_ptr<EGL::IEffectIDIterator> corners(
        effects.CreateEffectAreaIteratorFromCorners(C2DVector(12800, 0), C2DVector(0, 12800)));
    EXPECT_FALSE(corners->Next());
    EXPECT_EQ(effects.GetEffectDisplay(1), nullptr);
}

TEST_F(CServiceObjectsTest, OnlyAmbientSoundEntitiesHaveASoundPart) {
    EGL::IEntitiesSound& sound = *m_Logic->GetEntitiesSound();
    const uint32_t building = Make(kCityType, C2DVector(2000, 2000));
    EXPECT_EQ(sound.GetEntitySound(building), nullptr);
    EXPECT_EQ(sound.GetEntitySound(0), nullptr);
    // Nobody's exploration is known here: no position counts as seen.
    EXPECT_FALSE(sound.IsPositionVisible(C2DVector(2000, 2000), 1));
    std::unique_ptr<EGL::IEntitySoundIterator> it(sound.CreateEntitySoundIterator());
    ASSERT_NE(it, nullptr);
    EXPECT_FALSE(it->Next());
    // Starts with an entry to show that the call empties the list before filling it.
    std::vector<uint32_t> music = {5};
    m_Logic->GetSoundInterface()->GetLocationSoundEntityIDs(music);
    EXPECT_TRUE(music.empty());
    // The values start out different from the defaults, so the checks show that a call that fails
    // still resets its outputs.
    float x = 1, y = 1;
    std::string name = "x";
    EXPECT_FALSE(m_Logic->GetSoundInterface()->GetLocationSoundMusic(building, x, y, name));
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(name, "");
}

// The hook test only compares the addresses of these two.
void WatchNothing(const EGL::CTaskList*, uint32_t) {}
bool WatchAll(const EGL::CTaskList*, uint32_t) { return true; }

TEST_F(CServiceObjectsTest, TaskTypesAndHooks) {
    EGL::IOPEInterface& ope = *m_Logic->GetOPEInterface();
    std::vector<EGL::STaskTypeEntry> types;
    ASSERT_FALSE(ope.GetTaskTypes(types).empty());
    EXPECT_EQ(types.size(), EGL::GetTaskTypeRegistry().size());
    const EGL::STaskTypeEntry& last = types.back();
    // Looking up a listed entry's name must lead back to its type; an unknown name and a null one
    // both give 0.
    EXPECT_EQ(ope.GetTaskTypeByName(last.Name), last.TaskType);
    EXPECT_EQ(ope.GetTaskTypeByName("NoSuchTask"), 0u);
    EXPECT_EQ(ope.GetTaskTypeByName(nullptr), 0u);

    // The setter answers with the hook now in place, not the one before it.
    EXPECT_EQ(ope.SetTaskListWatchFilter(&WatchAll), &WatchAll);
    EXPECT_EQ(ope.SetTaskListEndHook(&WatchNothing), &WatchNothing);
    EXPECT_EQ(EGL::GetTaskListWatchHooks().Watch, &WatchAll);
    EXPECT_EQ(EGL::GetTaskListWatchHooks().ListStarted, &WatchNothing);
    // The hooks are reached through a free function and not through this logic, so they are
    // cleared before the test ends.
    ope.SetTaskListWatchFilter(nullptr);
    ope.SetTaskListEndHook(nullptr);
    EXPECT_EQ(EGL::GetTaskListWatchHooks().Watch, nullptr);

    // Without a building nothing starts.
    EXPECT_EQ(ope.StartWorkersInFirstBuilding(1), 0u);
    const uint32_t near = Make(kCityType, C2DVector(1000, 1000));
    Make(kCityType, C2DVector(5000, 5000));
    // With two buildings of player 1 on the map, the one made first is answered.
    EXPECT_EQ(ope.StartWorkersInFirstBuilding(1), near);
}

}  // namespace
