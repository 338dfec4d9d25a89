// The replace-upgrade building over stand-in models and the upgrade part of
// a logic upgradable building: the model of each level (a level out of
// range shows level 0), the scaffold of an upgrade, the destroyed model
// from the health threshold on with its collapse burst, and the clip
// heights of the first construction.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Props/ReplaceUpgradeBuildingProps.h"
#include "EDisplay/Services/DisplayEntities/DisplayEntityFactory.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/DisplayEntities/ReplaceUpgradeBuilding.h"
#include "EDisplay/Services/Models/ModelSway.h"
#include "EDisplay/Services/Models/tests/SwayWeather.h"
#include "EDisplay/Services/Animation/AnimationDriver.h"
#include "EDisplay/Services/Behaviours/WellBehavior.h"
#include "EDisplay/Services/DisplayEntities/Well.h"
#include "EDisplay/Services/DisplayEntities/tests/BuildingStandIns.h"
#include "EDisplay/Services/DisplayEntities/tests/NodeModel.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "Platform/Kit/Scene/Animation.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Scene/World.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwLib/Errors/Exception.h"
#include "TwRwExt/Engine/AtomData.h"

namespace {

namespace Kit = Platform::Kit;

// The ids run without gaps from 40 (kReplaceMain0) to 52 (kReplaceKnightB). SetUp finds each name
// at id minus 40 in its table, so a new enumerator needs its name at the same place there.
enum : uint32_t {
    kReplaceMain0 = 40, kReplaceMain1, kReplaceMain2, kReplaceMain3, kReplaceMain4, kReplaceRuin0, kReplaceScaffold1,
    kReplaceSite, kReplaceNight1, kReplaceBanner0, kReplaceBanner1, kReplaceKnightA, kReplaceKnightB
};
// The owner's knight type.
constexpr uint32_t kReplaceKnightType = 77;

class ReplaceUpgradeBuildingTest : public Kit::Testing::KitDataTest {
protected:
    void SetUp() override {
        KitDataTest::SetUp();
        // Both plugins are registered before the first model is built below. Zero already counts
        // as success here; only a negative result is a failure, and a failed assertion in SetUp
        // keeps the test body from running.
        ASSERT_GE(TwRw::RegisterAtomDataPlugin(), 0);
        ASSERT_TRUE(ED::RegisterClumpDisplayDataPlugin());
        // The box takes its upper corner first and its lower corner second.
        m_World = Kit::World::Create(Kit::BBox{{1e6f, 1e6f, 1e6f}, {-1e6f, -1e6f, -1e6f}});
        const char* names[] = {"Main0", "Main1",   "Main2",   "Main3",   "Main4",   "Ruin0",  "Scaffold1",
                               "Site",  "Night1",  "Banner0", "Banner1", "KnightA", "KnightB"};
        for (uint32_t id = kReplaceMain0; id <= kReplaceKnightB; ++id) {
            // The size argument differs for each model, from 100 for id 40 to 112 for id 52, so a
            // value taken from the wrong model does not match by chance.
            m_Models[id] = EDEntityTest::MakeNodeModel(names[id - kReplaceMain0], 100.0f + float(id - kReplaceMain0), {300, 301}, {});
        }
        m_Context.World = m_World;
        m_Context.EntitiesProps = &m_All;
        // The count check keeps an unknown id from being inserted as an empty entry by operator[];
        // it gives null instead. The map is searched at each call, so a test may replace a model
        // after SetUp, as the banner tests do.
        m_Context.GetModel = [this](uint32_t id) { return m_Models.count(id) != 0 ? m_Models[id].get() : nullptr; };
        m_Context.BuildingParticles = &m_Particles;
        // Reads the field at each call, so a test changes the wind between two updates by
        // assigning m_Wind. The argument does not matter.
        m_Context.WindStrength = [this](float) { return m_Wind; };
        m_Context.PlayerKnightType = [](int32_t player) { return player == 1 ? kReplaceKnightType : 0u; };
        m_Props.Model = kReplaceMain0;
        m_Props.ConstructionSite = kReplaceSite;
        m_Props.FireNodeCount = 2;
        // Upgrades[i] is the model of level i + 1, because level 0 uses Model: Upgrades[0] is
        // shown at level 1 and Upgrades[3] at level 4. Level 5 has no entry and falls back to
        // Main0.
        m_Props.Upgrades[0] = kReplaceMain1, m_Props.Upgrades[1] = kReplaceMain2, m_Props.Upgrades[2] = kReplaceMain3;
        m_Props.Upgrades[3] = kReplaceMain4;
        m_Props.UpgradeSites[0] = kReplaceScaffold1;
        m_Props.Destroyed = kReplaceRuin0;
        m_Props.LightModels[0] = kReplaceNight1;
        m_Props.Class = ED::CReplaceUpgradeBuilding::kClassId;
        // Registered by address under type 4. Tests go on changing m_Props after this, and the
        // next building made sees the change.
        m_All.SetProps(4, &m_Props);
        m_Logic.Upgrade = &m_UpgradePart;
    }
    // The models go first, while the world and the kit they were made with still exist. The
    // buildings are locals of the test bodies, so they have already left the world by now.
    void TearDown() override {
        m_Models.clear();
        Kit::World::Destroy(m_World);
        KitDataTest::TearDown();
    }
    // The first call creates the factory from m_Context and later calls reuse it, so a test that
    // needs another callback, such as Weather, sets it before its first call.
    std::unique_ptr<ED::CReplaceUpgradeBuilding> Make() {
        if (m_Factory == nullptr) m_Factory = std::make_unique<ED::CDisplayEntityFactory>(m_Context);
        std::unique_ptr<ED::IVisibleDisplayEntity> made =
            m_Factory->CreateDisplayEntity(ED::CReplaceUpgradeBuilding::kClassId, m_Logic);
        // The result takes over the object the factory made. An entity of another class comes out
        // as null, which the first test asserts against.
        return std::unique_ptr<ED::CReplaceUpgradeBuilding>(dynamic_cast<ED::CReplaceUpgradeBuilding*>(made.release()));
    }
    // The upgrade's progress is kept in two places, the upgradable building and the logic part,
    // and both must agree. The level already counts a running upgrade: SetLevel(1, 0.5f) is a
    // building halfway from level 0 to level 1, and the default of 1 means finished.
    void SetLevel(int32_t level, float upgrade = 1.0f) {
        m_Upgradable.NumberOfUpgrades = level;
        m_Upgradable.UpgradeProgress = upgrade;
        m_Logic.Part.Progress = upgrade;
    }
    static std::string Shown(Kit::Clump* clump) { return EDEntityTest::ShownModelName(clump); }

    Kit::World* m_World = nullptr;
    EGL::CUpgradableBuilding m_Upgradable;
    // Has to stay below m_Upgradable, since members are initialised in the order of their
    // declaration and this one is built from it.
    EGL::IUpgradableBuildingDisplay m_UpgradePart{m_Upgradable};
    EDEntityTest::CBuildingLogic m_Logic;
    EDEntityTest::CBuildingParticleSpy m_Particles;
    ED::CReplaceUpgradeBuildingProps m_Props;
    ED::CEntitiesProps m_All;
    std::map<uint32_t, std::unique_ptr<ED::CLoadedModel>> m_Models;
    ED::SEntityDisplayContext m_Context;
    std::unique_ptr<ED::CDisplayEntityFactory> m_Factory;
    float m_Wind = 0.0f;
};

// Five is the first level past the four upgrades, so it tests the edge of the range, and 9 lies
// well beyond it. Each case makes a new building already at its level with a finished upgrade,
// which is why no scaffold may appear.
TEST_F(ReplaceUpgradeBuildingTest, EachLevelShowsItsOwnModelAndALevelOutOfRangeShowsLevelZero) {
    const struct {
        int32_t Level;
        const char* Model;
    } cases[] = {{0, "Main0"}, {1, "Main1"}, {2, "Main2"}, {3, "Main3"}, {4, "Main4"}, {5, "Main0"}, {9, "Main0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Level);
        SetLevel(c.Level);
        auto building = Make();
        ASSERT_NE(building, nullptr);
        building->Update(1, 0.1f);
        EXPECT_EQ(Shown(building->GetMainClump()), c.Model);
        EXPECT_EQ(building->GetConstructionSiteClump(), nullptr);
    }
}

TEST_F(ReplaceUpgradeBuildingTest, AnUpgradeShowsTheNewModelUnderItsScaffoldUntilItIsFinished) {
    SetLevel(0);
    auto building = Make();
    building->Update(1, 0.1f);
    SetLevel(1, 0.5f);
    // The new model need not appear in the same update that notices the level, so two turns pass
    // before the checks. The assertion after them makes sure that no swap is still waiting.
    building->Update(2, 0.25f);
    building->Update(3, 0.35f);
    ASSERT_FALSE(building->IsModelSwapPending());
    ASSERT_TRUE(building->IsUpgrading());
    EXPECT_EQ(Shown(building->GetMainClump()), "Main1");
    EXPECT_EQ(Shown(building->GetConstructionSiteClump()), "Scaffold1");
    EXPECT_TRUE(building->WasScaffoldShown());
    // Above level 0 the scaffold stands whole; only it is cut from above.
    EXPECT_EQ(building->GetClipHeight(building->GetConstructionSiteClump()), -1.0f);
    // The sign of z tells which side of the clip height is cut away: 1 for the scaffold, -1 for
    // the building. A clip height of -1 means no clipping, which the finished building reports at
    // the end too.
    EXPECT_EQ(building->GetDirection(building->GetConstructionSiteClump()).z, 1.0f);
    EXPECT_EQ(building->GetDirection(building->GetMainClump()).z, -1.0f);

    SetLevel(1);
    // One update with the progress back at 1 is enough to remove the scaffold and to reset the
    // record that it was shown.
    building->Update(4, 0.4f);
    EXPECT_EQ(Shown(building->GetMainClump()), "Main1");
    EXPECT_EQ(building->GetConstructionSiteClump(), nullptr);
    EXPECT_FALSE(building->WasScaffoldShown());
    EXPECT_EQ(building->GetClipHeight(building->GetMainClump()), -1.0f);
}

TEST_F(ReplaceUpgradeBuildingTest, TheDestroyedModelShowsFromTheThresholdOnAndBurstsOnlyWhenItIsReached) {
    for (const bool explode : {true, false}) {
        SCOPED_TRACE(explode);
        m_Props.ExplodeOnDestroyedModel = explode;
        // The pass before leaves the health at 0.5, so each pass starts again from an undamaged
        // building.
        m_Logic.Part.Health = 1.0f;
        SetLevel(0);
        auto building = Make();
        // The building first has to stand undamaged, because the burst belongs to the moment the
        // threshold is reached, not to the destroyed model as such.
        building->Update(1, 0.1f);
        building->Update(2, 0.2f);
        ASSERT_EQ(Shown(building->GetMainClump()), "Main0");
        // Exactly at the threshold.
        m_Logic.Part.Health = m_Props.ShowDestroyedModelAt;
        // The comparison includes the threshold itself: health equal to ShowDestroyedModelAt
        // already shows the ruin.
        building->Update(3, 0.3f);
        EXPECT_EQ(Shown(building->GetMainClump()), "Ruin0");
        // The property decides only about the burst; the ruin is shown in both passes.
        EXPECT_EQ(building->IsCollapseRunning(), explode);
        // Repaired above it: the normal model again.
        m_Logic.Part.Health = 0.5f;
        // The test leaves ShowDestroyedModelAt at its default, which must lie below 0.5 for this
        // step to count as repaired.
        building->Update(4, 0.4f);
        EXPECT_EQ(Shown(building->GetMainClump()), "Main0");
    }
}

TEST_F(ReplaceUpgradeBuildingTest, ATypeWithoutADestroyedModelKeepsItsModelWhenDamaged) {
    // Id 0 stands for no destroyed model. Without this case a change could swap in a missing model
    // at low health and leave the building with nothing to show.
    m_Props.Destroyed = 0;
    SetLevel(0);
    auto building = Make();
    building->Update(1, 0.1f);
    m_Logic.Part.Health = 0.05f;
    building->Update(2, 0.2f);
    EXPECT_EQ(Shown(building->GetMainClump()), "Main0");
}

TEST_F(ReplaceUpgradeBuildingTest, TheFirstConstructionClipsTheBuildingFromTwoFifthsOfItsProgressOn) {
    // With Ever false the progress belongs to the first construction and not to an upgrade, so the
    // level 0 model itself is clipped.
    m_Logic.Part.Ever = false;
    SetLevel(0, 0.2f);
    auto building = Make();
    building->Update(1, 0.1f);
    // A progress of 0.2 is still below 0.4, the part of the construction in which the building's
    // clip height stays at 0.
    EXPECT_EQ(building->GetClipHeight(building->GetMainClump()), 0.0f);
    // By the end of the turn the shown progress reaches the logic's.
    m_Logic.Part.Progress = 0.7f;
    building->Update(2, 0.25f);
    // The shown progress runs after the logic's value within a turn, so the test reads it back
    // instead of assuming 0.7. The two checks below keep it between 0.4 and 1, where the height
    // formula applies.
    const float progress = building->GetConstructionProgress();
    EXPECT_GT(progress, 0.4f);
    ASSERT_LT(progress, 1.0f);
    // The last 0.6 of the progress is spread over the whole model height. At 0.7 the clip height
    // would be 0.3 / 0.6, half the height, and at 1 the full height.
    EXPECT_FLOAT_EQ(building->GetClipHeight(building->GetMainClump()),
                    (progress - 0.4f) * building->GetModelHeight() / 0.6f);
}

TEST_F(ReplaceUpgradeBuildingTest, TheOwnersKnightChoosesAModelFromTheThirdLevelOn) {
    auto mapping = [](uint32_t knight, uint32_t model) {
        auto props = std::make_unique<ED::CKnightModelProps>();
        props->KnightEntity = knight, props->Model = model;
        return props;
    };
    // At level 3 with both mappings for the owner's knight the first one wins, giving KnightA.
    // When the first is for knight 12 it is passed over and the second gives KnightB. Level 2 is
    // too low, and level 5 is out of range and counts as level 0, so neither has a knight's model.
    const struct {
        int32_t Level;
        uint32_t FirstKnight;  // the first mapping's knight (the second maps the owner's to KnightB)
        const char* Shown;
    } cases[] = {{2, kReplaceKnightType, ""},       {3, kReplaceKnightType, "KnightA"}, {4, kReplaceKnightType, "KnightA"},
                 {3, 12, "KnightB"},                {5, kReplaceKnightType, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Level);
        // The properties outlive each case, so mappings left from the one before would come first
        // and win.
        m_Props.KnightModels.clear();
        m_Props.KnightModels.push_back(mapping(c.FirstKnight, kReplaceKnightA));
        m_Props.KnightModels.push_back(mapping(kReplaceKnightType, kReplaceKnightB));
        SetLevel(c.Level);
        auto building = Make();
        building->Update(1, 0.1f);
        EXPECT_EQ(Shown(building->GetKnightClump()), c.Shown);
        // The level falls below three: the knight's model goes.
        SetLevel(1);
        // The same building is updated again, so this tests the removal of a model already shown,
        // not just the choice made at creation.
        building->Update(2, 0.2f);
        EXPECT_EQ(building->GetKnightClump(), nullptr);
    }
    // No mapping for the owner's knight: none at any level.
    m_Props.KnightModels.clear();
    m_Props.KnightModels.push_back(mapping(12, kReplaceKnightA));
    SetLevel(3);
    auto building = Make();
    building->Update(1, 0.1f);
    // The chosen id is 0 as well, so the clump is absent because no mapping fits and not because a
    // model could not be found.
    EXPECT_EQ(building->GetKnightModel(), 0u);
    EXPECT_EQ(building->GetKnightClump(), nullptr);
}

TEST_F(ReplaceUpgradeBuildingTest, TheBannerOfTheLevelChangesItsAnimationOnlyWhenTheWindCrossesAThreshold) {
    // The banner's place in the list is its level: the first entry belongs to level 0 and the
    // second to level 1.
    for (const uint32_t model : {kReplaceBanner0, kReplaceBanner1}) {
        auto banner = std::make_unique<ED::CBannerProps>();
        banner->Model = model;
        banner->AnimationNoWind = 501, banner->AnimationNormalWind = 502, banner->AnimationStrongWind = 503;
        m_Props.Banners.push_back(std::move(banner));
    }
    // These replace the banner models of SetUp, and must do so before Make, since the building
    // takes its banner from what the lookup returns.
    m_Models[kReplaceBanner0] = EDEntityTest::MakeNodeModel("Banner0", 50.0f, {1, 2}, {});
    m_Models[kReplaceBanner1] = EDEntityTest::MakeNodeModel("Banner1", 50.0f, {1, 2}, {});
    SetLevel(0);
    m_Wind = 0.1f;
    auto building = Make();
    building->Update(1, 0.1f);
    ASSERT_EQ(Shown(building->GetBannerClump()), "Banner0");
    ASSERT_NE(building->GetBannerDriver(), nullptr);
    EXPECT_EQ(building->GetBannerAnimation(), 501u);
    // A threshold belongs to the stronger wind: 0.19 still plays 501 but 0.2 plays 502, and 0.69
    // still plays 502 but 0.7 plays 503. The last step falls from 1.5 to 0 and goes straight to
    // 501 without passing through 502.
    const struct {
        float Wind;
        uint32_t Animation;
    } steps[] = {{0.19f, 501}, {0.2f, 502}, {0.5f, 502}, {0.69f, 502}, {0.7f, 503}, {1.5f, 503}, {0.0f, 501}};
    uint32_t turn = 2;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Wind);
        m_Wind = step.Wind;
        building->Update(turn, 0.1f * float(turn));
        EXPECT_EQ(building->GetBannerAnimation(), step.Animation);
        // The building's record and the driver's play state are checked apart, because the record
        // could change without the driver being told.
        EXPECT_EQ(building->GetBannerDriver()->GetPlayState().Animation, step.Animation);
        ++turn;
    }
    // The next level has its own banner; at the destroyed model it is taken down.
    SetLevel(1);
    building->Update(turn, 0.1f * float(turn));
    EXPECT_EQ(Shown(building->GetBannerClump()), "Banner1");
    m_Logic.Part.Health = m_Props.ShowDestroyedModelAt;
    building->Update(turn + 1, 0.1f * float(turn + 1));
    EXPECT_EQ(building->GetBannerClump(), nullptr);
    EXPECT_EQ(building->GetBannerDriver(), nullptr);
    EXPECT_EQ(building->GetBannerAnimation(), 0u);
}

TEST_F(ReplaceUpgradeBuildingTest, ABannerWithoutAnimationSwaysInTheWind) {
    auto banner = std::make_unique<ED::CBannerProps>();
    // No animation ids are set, so the banner gets no driver and the building turns the cloth's
    // frame itself.
    banner->Model = kReplaceBanner0;
    m_Props.Banners.push_back(std::move(banner));
    // The cloth hangs below the banner's sway node.
    m_Models[kReplaceBanner0] = EDEntityTest::MakeNodeModel("Banner0", 50.0f, {250}, {});
    Kit::Frame* pole = m_Models[kReplaceBanner0]->Clump->GetFrame()->Children().front();
    Kit::Frame* cloth = Kit::Frame::Create();
    cloth->SetHAnimNodeID(1);
    pole->AddChild(cloth);
    // Declared before the building so that it outlives it; the context callback hands out only its
    // address.
    EDSwayTest::CSwayWeather weather(0.3f, 1.0f);
    m_Context.Weather = [&weather]() -> ED::IWeather* { return &weather; };
    SetLevel(0);
    auto building = Make();
    // Walks the shown clump from its root to the pole and on to the cloth, anew at each call. The
    // angle of the right axis in the x-y plane is the turn about z, and 57.29578 converts it to
    // degrees.
    const auto clothAngle = [&building] {
        Kit::Frame* shown = building->GetBannerClump()->GetFrame()->Children().front()->Children().front();
        return std::atan2(shown->GetMatrix()->right.y, shown->GetMatrix()->right.x) * 57.29578f;
    };
    // The turn stays 1 while the time moves on, so the sway has to follow the time and not the
    // turn. The repeated 2.0 would show a turn added onto the last frame's, as the angle would
    // then double.
    for (const float time : {2.0f, 2.0f, 30.0f, 31.5f}) {
        SCOPED_TRACE(time);
        building->Update(1, time);
        ASSERT_EQ(Shown(building->GetBannerClump()), "Banner0");
        EXPECT_EQ(building->GetBannerDriver(), nullptr);
        // Twice the sway of the wind now, whatever it was the frame before.
        const float sway = ED::SwayAngle(&weather, time);
        // GetBannerSway reports the plain sway while the cloth is turned by twice that: a sway of
        // 3 degrees turns the cloth by 6.
        EXPECT_NEAR(building->GetBannerSway(), sway, 1e-5f);
        EXPECT_NEAR(clothAngle(), 2.0f * sway, 1e-3f);
    }
    // A taken-down banner comes back at rest before it sways again.
    m_Logic.Part.Health = m_Props.ShowDestroyedModelAt;
    building->Update(2, 32.0f);
    EXPECT_EQ(building->GetBannerClump(), nullptr);
    EXPECT_EQ(building->GetBannerSway(), 0.0f);
}

TEST_F(ReplaceUpgradeBuildingTest, AnAnimatedBannerSwaysOnTopOfItsAnimation) {
    auto banner = std::make_unique<ED::CBannerProps>();
    banner->Model = kReplaceBanner0;
    // The same animation for every wind keeps the wind strength out of this test.
    banner->AnimationNoWind = banner->AnimationNormalWind = banner->AnimationStrongWind = 601;
    m_Props.Banners.push_back(std::move(banner));
    // A pole top (the sway node 250) 100 up, the cloth (node 1) below it.
    m_Models[kReplaceBanner0] = EDEntityTest::MakeNodeModel("Banner0", 50.0f, {}, {});
    Kit::Frame* root = m_Models[kReplaceBanner0]->Clump->GetFrame();
    Kit::Frame* top = Kit::Frame::Create();
    Kit::Frame* cloth = Kit::Frame::Create();
    top->SetHAnimNodeID(250), cloth->SetHAnimNodeID(1);
    root->AddChild(top), top->AddChild(cloth);
    // The order of the ids gives the node index: 0 is the pole top and 1 the cloth. The
    // animation's node list below follows the same order. The pop flag on the cloth ends the
    // chain, so the cloth is the pole top's child.
    const int32_t ids[2] = {250, 1};
    const uint32_t flags[2] = {0, Kit::HANIMNODE_POP};
    Kit::HAnimHierarchy* hierarchy = Kit::HAnimHierarchy::Create(2, flags, ids, Kit::HANIM_UPDATEMODELLINGMATRICES, 36);
    root->SetHAnimHierarchy(hierarchy);
    hierarchy->Attach();
    // The animation holds the pole top 100 up and the cloth turned by
    // 0.3 rad about z.
    Kit::Animation animation;
    animation.SetDuration(1.0f);
    animation.Nodes().resize(2);
    for (int node = 0; node < 2; ++node) {
        animation.Nodes()[node].keys.resize(2);
        // Both keys hold the same pose, so the animation gives the same result at any time and the
        // sway is the only thing that changes between steps.
        for (int k = 0; k < 2; ++k) {
            Kit::AnimKey& key = animation.Nodes()[node].keys[k];
            key.time = float(k);
            key.rotation[0] = key.rotation[1] = 0.0f;
            // A quaternion holds half the angle, so sin and cos of 0.15 make a turn of 0.3 rad
            // about z, with the real part in the last place.
            key.rotation[2] = node == 1 ? std::sin(0.15f) : 0.0f;
            key.rotation[3] = node == 1 ? std::cos(0.15f) : 1.0f;
            key.translation[0] = key.translation[1] = 0.0f;
            key.translation[2] = node == 0 ? 100.0f : 0.0f;
        }
    }
    // The lookups below capture this by reference, so clearing it later makes the animation
    // unavailable without another lookup.
    bool usable = true;
    EDSwayTest::CSwayWeather weather(0.3f, 1.0f);
    m_Context.Weather = [&weather]() -> ED::IWeather* { return &weather; };
    SetLevel(0);
    auto building = Make();
    building->SetBannerAnimationLookup([&](uint32_t id) { return id == 601 && usable ? &animation : nullptr; });
    // Reads the hierarchy's matrix and not the frame's, because the playing animation writes its
    // pose there. The result refers to the live array and changes with the next update.
    const auto clothMatrix = [&building]() -> const Platform::Gfx::Matrix& {
        Kit::HAnimHierarchy* shown = building->GetBannerClump()->GetFrame()->GetHAnimHierarchy();
        return shown->Matrices()[shown->IDGetIndex(1)];
    };
    for (const float time : {2.0f, 2.0f, 30.0f, 31.5f}) {
        SCOPED_TRACE(time);
        building->Update(1, time);
        ASSERT_NE(building->GetBannerDriver(), nullptr);
        ASSERT_TRUE(building->GetBannerDriver()->PosesModel());
        // The animation's turn and twice the sway of the wind now, about
        // the cloth's own place: the frames before do not add up.
        const float sway = ED::SwayAngle(&weather, time);
        // With a sway of zero the checks below would pass even if no sway were put on top of the
        // animation.
        ASSERT_NE(sway, 0.0f);
        EXPECT_NEAR(building->GetBannerSway(), sway, 1e-5f);
        const Platform::Gfx::Matrix& m = clothMatrix();
        EXPECT_NEAR(std::atan2(m.m[0][1], m.m[0][0]) * 57.29578f, 0.3f * 57.29578f + 2.0f * sway, 1e-3f);
        // Turning the cloth about its own place must not move it, so it stays 100 above the
        // banner's root. A turn about another point would shift its position.
        EXPECT_NEAR(m.m[3][2] - building->GetBannerClump()->GetFrame()->GetLTM()->pos.z, 100.0f, 1e-3f);
    }
    // An animation that cannot be played writes nothing, so nothing is
    // turned on top either.
    usable = false;
    // A new building is needed because the old one's matrices already hold a pose. clothMatrix
    // captures the variable by reference, so from here on it reads the new building.
    building = Make();
    building->SetBannerAnimationLookup([&](uint32_t id) { return id == 601 && usable ? &animation : nullptr; });
    building->Update(1, 40.0f);
    ASSERT_NE(building->GetBannerDriver(), nullptr);
    EXPECT_FALSE(building->GetBannerDriver()->PosesModel());
    // Has to be a copy: a reference would be compared with itself after the update and always
    // match.
    const Platform::Gfx::Matrix before = clothMatrix();
    building->Update(2, 41.0f);
    EXPECT_EQ(std::memcmp(&before, &clothMatrix(), sizeof before), 0);
}

TEST(ReplaceUpgradeColour, DamageDarkensUpToTheTypesLimitAndKnockDownAndHighlightTint) {
    // The darkness is 1 minus the health, held at MaxDarkness, and the remaining brightness
    // multiplies the tints. The last row has health 0.5 and limit 0.25, so the brightness is 0.75:
    // red is 0.56 * 2 * 0.75 = 0.84, green 0.41 * 0.5 * 0.75 = 0.15375 and blue 0.2 * 0.5 * 0.75 =
    // 0.075.
    const struct {
        bool Highlighted, KnockedDown, Swap;
        float Health, Progress, MaxDarkness;
        float R, G, B;
    } cases[] = {
        {false, false, false, 1.0f, 1.0f, 0.5f, 1.0f, 1.0f, 1.0f},
        {false, false, false, 0.75f, 1.0f, 0.5f, 0.75f, 0.75f, 0.75f},
        {false, false, false, 0.25f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f},      // held at the darkness limit
        {false, false, false, 0.25f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f},      // under construction: no darkening
        {false, false, true, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},        // a swap waits: the full limit
        {true, false, false, 1.0f, 1.0f, 0.5f, 2.0f, 0.5f, 0.5f},
        {false, true, false, 1.0f, 1.0f, 0.5f, 0.56f, 0.41f, 0.2f},
        {true, true, false, 0.5f, 1.0f, 0.25f, 0.84f, 0.15375f, 0.075f},
    };
    for (const auto& c : cases) {
        ED::SReplaceColourInput in;
        in.Highlighted = c.Highlighted, in.KnockedDown = c.KnockedDown, in.SwapPending = c.Swap;
        in.Health = c.Health, in.Progress = c.Progress, in.MaxDarkness = c.MaxDarkness;
        const Platform::Gfx::Vec4 colour = ED::ReplaceUpgradeColour(in);
        SCOPED_TRACE(testing::Message() << c.Highlighted << c.KnockedDown << c.Swap << " " << c.Health);
        EXPECT_FLOAT_EQ(colour.x, c.R);
        EXPECT_FLOAT_EQ(colour.y, c.G);
        EXPECT_FLOAT_EQ(colour.z, c.B);
        EXPECT_EQ(colour.w, 1.0f);
    }
}

// Hands out whatever Value holds at the time of the call, so a test gives the well a new amount by
// assigning it between updates.
class CReplaceWellSlot final : public EGL::CWellSlot {
public:
    void CopyArgs(EGL::SSlotArgsWell& args) const override { args = Value; }
    EGL::SSlotArgsWell Value;
};

TEST_F(ReplaceUpgradeBuildingTest, AWellBlendsItsShownWaterToEachNewAmountOverFiveSeconds) {
    CReplaceWellSlot slot;
    slot.Value = {10, 40};
    m_Logic.Slot = &slot;
    ED::CBehaviorProps water;
    water.Class = ED::CWellBehavior::kClassId;
    water.BehaviorIndex = 2;
    m_Props.Behaviors = {&water};
    m_Props.Class = ED::CWell::kClassId;
    SetLevel(1);
    // Make is not used here because it asks the factory for the plain building class; the factory
    // itself is set up in the same way.
    if (m_Factory == nullptr) m_Factory = std::make_unique<ED::CDisplayEntityFactory>(m_Context);
    std::unique_ptr<ED::IVisibleDisplayEntity> made = m_Factory->CreateDisplayEntity(ED::CWell::kClassId, m_Logic);
    // The list holds the address of a local, so it is emptied once the well is made and does not
    // outlast that local in the fixture's properties.
    m_Props.Behaviors.clear();
    auto* well = dynamic_cast<ED::CWell*>(made.get());
    ASSERT_NE(well, nullptr);
    // It is a replace-upgrade building: the level's model.
    well->Update(1, 10.0f);
    EXPECT_EQ(Shown(well->GetMainClump()), "Main1");
    // The first amount is taken over at once; a blend from zero would still show 0 here.
    EXPECT_EQ(well->GetWaterAmount(), 10.0f);
    EXPECT_EQ(well->GetWaterCapacity(), 40u);
    slot.Value = {20, 50};
    // The capacity changes at once, while the amount only starts its blend at time 10 and
    // therefore still reads 10.
    well->Update(2, 10.0f);
    EXPECT_EQ(well->GetWaterCapacity(), 50u);
    EXPECT_FLOAT_EQ(well->GetWaterAmount(), 10.0f);
    // Half of the five seconds has passed, so the amount is 10 + (20 - 10) * 0.5 = 15. The turn
    // has not changed, which shows that the blend runs on time.
    well->Update(2, 12.5f);
    EXPECT_FLOAT_EQ(well->GetWaterAmount(), 15.0f);
    well->Update(2, 15.0f);
    EXPECT_FLOAT_EQ(well->GetWaterAmount(), 20.0f);
    // A new turn with the same amount must not start another blend.
    well->Update(3, 16.0f);
    EXPECT_FLOAT_EQ(well->GetWaterAmount(), 20.0f);
}

TEST_F(ReplaceUpgradeBuildingTest, TheBuildingIsNotStoredWithAMap) {
    SetLevel(0);
    auto building = Make();
    // Both a quiet return and an exception of an unrelated type fail this check.
    EXPECT_THROW(building->Serialize(nullptr, 1), Tw::CException);
}

}  // namespace
