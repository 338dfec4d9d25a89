// The outer-rim building over stand-in models and the upgrade part of a
// logic upgradable building: the parts walked per state, the upgrades on
// the main model's nodes 210 and 211 (its origin without them), the
// scaffold of an upgrade and the rubble a collapse leaves, the clip heights
// of the first construction, the fire split from the top part down, the
// emitters of a level and the colours of the parts.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Props/OuterRimBuildingProps.h"
#include "EDisplay/Services/DisplayEntities/DisplayEntityFactory.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/DisplayEntities/OuterRimBuilding.h"
#include "EDisplay/Services/DisplayEntities/tests/BuildingStandIns.h"
#include "EDisplay/Services/DisplayEntities/tests/NodeModel.h"
#include "EDisplay/Services/Effects/ParticleEffectSlot.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/World.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwRwExt/Engine/AtomData.h"

namespace {

namespace Kit = Platform::Kit;

enum : uint32_t {
    kRimMain = 60, kRimBare, kRimUp1, kRimUp2, kRimSite1, kRimRubble1, kRimSite, kRimLights0, kRimLights2
};

// Records the parts a walk visits.
class CRimVisitLog final : public ED::COuterRimBuildingComponentFunctor {
public:
    void OnMain() override { Log += "M "; }
    void OnUpgrade1() override { Log += "U1 "; }
    void OnNoUpgrade1() override { Log += "N1 "; }
    void OnUpgrade2() override { Log += "U2 "; }
    void OnNoUpgrade2() override { Log += "N2 "; }
    void OnUpgrade1Site() override { Log += "S1 "; }
    void OnUpgrade2Site() override { Log += "S2"; }
    std::string Log;
};

class OuterRimBuildingTest : public Kit::Testing::KitDataTest {
protected:
    void SetUp() override {
        KitDataTest::SetUp();
        ASSERT_GE(TwRw::RegisterAtomDataPlugin(), 0);
        ASSERT_TRUE(ED::RegisterClumpDisplayDataPlugin());
        m_World = Kit::World::Create(Kit::BBox{{1e6f, 1e6f, 1e6f}, {-1e6f, -1e6f, -1e6f}});
        // Each node's frame stands at x = its ID (NodeModel): node 210 at
        // x 210, node 211 at x 211.  Every model's fire node 300 carries
        // an emitter.
        m_Models[kRimMain] = EDEntityTest::MakeNodeModel("Main", 200, {210, 211, 300, 301}, {300});
        m_Models[kRimBare] = EDEntityTest::MakeNodeModel("Bare", 200, {300}, {});
        m_Models[kRimUp1] = EDEntityTest::MakeNodeModel("Up1", 120, {300}, {300});
        m_Models[kRimUp2] = EDEntityTest::MakeNodeModel("Up2", 260, {300}, {300});
        m_Models[kRimSite1] = EDEntityTest::MakeNodeModel("Site1", 150, {}, {});
        m_Models[kRimRubble1] = EDEntityTest::MakeNodeModel("Rubble1", 30, {}, {});
        m_Models[kRimSite] = EDEntityTest::MakeNodeModel("Site", 100, {300}, {});
        m_Models[kRimLights0] = EDEntityTest::MakeNodeModel("Lights0", 10, {}, {});
        m_Models[kRimLights2] = EDEntityTest::MakeNodeModel("Lights2", 10, {}, {});
        m_Context.World = m_World;
        m_Context.EntitiesProps = &m_All;
        m_Context.GetModel = [this](uint32_t id) { return m_Models.count(id) != 0 ? m_Models[id].get() : nullptr; };
        m_Context.BuildingParticles = &m_Particles;
        m_Props.Model = kRimMain;
        m_Props.ConstructionSite = kRimSite;
        m_Props.FireCountConstructionSite = 1;
        m_Props.Upgrade1 = kRimUp1, m_Props.Upgrade2 = kRimUp2;
        // Upgrade 2 has no scaffold and no rubble of its own: upgrade 1's.
        m_Props.Upgrade1_Site = kRimSite1;
        m_Props.Upgrade1_Destroyed = kRimRubble1;
        m_Props.Main_Lights = kRimLights0, m_Props.Upgrade2_Lights = kRimLights2;
        // Upgrade 2 counts a node its model has not got.
        m_Props.FireCountMain = 1, m_Props.FireCountUpgrade1 = 1, m_Props.FireCountUpgrade2 = 2;
        m_Props.Class = ED::COuterRimBuilding::kClassId;
        m_All.SetProps(4, &m_Props);
        m_Logic.Upgrade = &m_UpgradePart;
    }
    void TearDown() override {
        m_Models.clear();
        Kit::World::Destroy(m_World);
        KitDataTest::TearDown();
    }
    std::unique_ptr<ED::COuterRimBuilding> Make() {
        if (m_Factory == nullptr) m_Factory = std::make_unique<ED::CDisplayEntityFactory>(m_Context);
        std::unique_ptr<ED::IVisibleDisplayEntity> made =
            m_Factory->CreateDisplayEntity(ED::COuterRimBuilding::kClassId, m_Logic);
        return std::unique_ptr<ED::COuterRimBuilding>(dynamic_cast<ED::COuterRimBuilding*>(made.release()));
    }
    // The logic's upgrade state: the level and the upgrade's progress.
    void SetLevel(int32_t level, float upgrade = 1.0f) {
        m_Upgradable.NumberOfUpgrades = level;
        m_Upgradable.UpgradeProgress = upgrade;
        m_Logic.Part.Progress = upgrade;
    }
    // The logic collapses the top upgrade: the level drops and the display
    // shows the fall until the logic's progress is back at 1.
    void Collapse(int32_t level) {
        SetLevel(level);
        m_Logic.Part.Progress = 0.9f;
        m_Upgradable.NrOfFloorsDestroyed = 1;
        m_Upgradable.HandlingUpgradedFloorCollapse = true;
    }
    // A building that is neither upgrading, cancelling nor collapsing.
    void ResetUpgradeState() {
        m_Upgradable.NrOfFloorsDestroyed = 0;
        m_Upgradable.HandlingUpgradedFloorCollapse = false;
        m_Upgradable.IsCancellingUpgrade = false;
        m_Upgradable.IsCancellingUpgradeDisplay = false;
    }
    static std::string Visits(ED::COuterRimBuilding& building, bool topOnly) {
        CRimVisitLog log;
        building.ForEachOuterRimPart(log, topOnly);
        return log.Log;
    }
    static std::string Shown(Kit::Clump* clump) { return EDEntityTest::ShownModelName(clump); }
    static float WorldX(Kit::Clump* clump) { return clump->GetFrame()->GetLTM()->pos.x; }

    Kit::World* m_World = nullptr;
    EGL::CUpgradableBuilding m_Upgradable;
    EGL::IUpgradableBuildingDisplay m_UpgradePart{m_Upgradable};
    EDEntityTest::CBuildingLogic m_Logic;
    EDEntityTest::CBuildingParticleSpy m_Particles;
    ED::COuterRimBuildingProps m_Props;
    ED::CEntitiesProps m_All;
    std::map<uint32_t, std::unique_ptr<ED::CLoadedModel>> m_Models;
    ED::SEntityDisplayContext m_Context;
    std::unique_ptr<ED::CDisplayEntityFactory> m_Factory;
};

TEST_F(OuterRimBuildingTest, TheWalkVisitsThePartsOfEachState) {
    const struct {
        const char* State;
        int32_t Level;
        float Upgrade;
        bool Collapsing;
        const char* All;
        const char* Top;
    } cases[] = {
        {"level 0", 0, 1.0f, false, "M N1 S1 S2", "M N1 S1 S2"},
        {"level 1", 1, 1.0f, false, "U1 N2 M S1 S2", "U1 N2 S1 S2"},
        {"level 2", 2, 1.0f, false, "U2 U1 M S1 S2", "U2 S1 S2"},
        {"upgrading to 2", 2, 0.5f, false, "U2 U1 M S1 S2", "U2 S1 S2"},
        // Upgrade 2 still shows while it falls.
        {"upgrade 2 collapsing", 1, 1.0f, true, "U2 U1 M S1 S2", "U2 S1 S2"},
        {"upgrade 1 collapsing", 0, 1.0f, true, "U1 N2 M S1 S2", "U1 N2 S1 S2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.State);
        ResetUpgradeState();
        SetLevel(c.Collapsing ? c.Level + 1 : c.Level);
        auto building = Make();
        ASSERT_NE(building, nullptr);
        building->Update(1, 0.1f);
        if (c.Collapsing) {
            Collapse(c.Level);
        } else {
            SetLevel(c.Level, c.Upgrade);
        }
        building->Update(2, 0.2f);
        EXPECT_EQ(building->IsModelSwapPending(), c.Collapsing);
        EXPECT_EQ(Visits(*building, false), c.All);
        EXPECT_EQ(Visits(*building, true), c.Top);
    }
}

TEST_F(OuterRimBuildingTest, TheUpgradesSitOnTheMainModelsNodesOrAtItsOriginWithoutThem) {
    m_Logic.X = 1000.0f;
    SetLevel(2);
    auto building = Make();
    building->Update(1, 0.1f);
    EXPECT_EQ(Shown(building->GetMainClump()), "Main");
    ASSERT_EQ(Shown(building->GetUpgradeClump(1)), "Up1");
    ASSERT_EQ(Shown(building->GetUpgradeClump(2)), "Up2");
    EXPECT_FLOAT_EQ(WorldX(building->GetMainClump()), 1000.0f);
    EXPECT_FLOAT_EQ(WorldX(building->GetUpgradeClump(1)), 1210.0f);
    EXPECT_FLOAT_EQ(WorldX(building->GetUpgradeClump(2)), 1211.0f);
    EXPECT_EQ(building->GetUpgradeSiteClump(1), nullptr);
    EXPECT_EQ(building->GetUpgradeSiteClump(2), nullptr);
    // The tallest part; the part a level counts from.
    EXPECT_FLOAT_EQ(building->GetModelHeight(), 260.0f);
    EXPECT_EQ(building->GetOuterRimPart(2), building->GetUpgradeClump(2));
    EXPECT_EQ(building->GetOuterRimPart(7), building->GetMainClump());
    // The building's place is the top node: 210 at level 2.
    Kit::Vec3 at{};
    building->GetMainPosition(at);
    EXPECT_FLOAT_EQ(at.x, 1210.0f);
    // One level less: upgrade 2 goes, and the place is node 211.
    SetLevel(1);
    m_Upgradable.IsCancellingUpgradeDisplay = true;  // not a collapse
    building->Update(2, 0.2f);
    EXPECT_EQ(building->GetUpgradeClump(2), nullptr);
    building->GetMainPosition(at);
    EXPECT_FLOAT_EQ(at.x, 1211.0f);

    ResetUpgradeState();
    m_Props.Model = kRimBare;
    auto bare = Make();
    bare->Update(1, 0.1f);
    ASSERT_EQ(Shown(bare->GetUpgradeClump(1)), "Up1");
    EXPECT_FLOAT_EQ(WorldX(bare->GetUpgradeClump(1)), 1000.0f);
}

TEST_F(OuterRimBuildingTest, AnUpgradeStandsInTheScaffoldOfItsNodeWhichFallsBackToUpgradeOnes) {
    SetLevel(1);
    auto building = Make();
    building->Update(1, 0.1f);
    SetLevel(2, 0.5f);
    building->Update(2, 0.25f);
    ASSERT_TRUE(building->IsUpgrading());
    ASSERT_LT(building->GetConstructionProgress(), 1.0f);
    EXPECT_EQ(Shown(building->GetUpgradeClump(2)), "Up2");
    ASSERT_EQ(Shown(building->GetUpgradeSiteClump(2)), "Site1");
    EXPECT_FLOAT_EQ(WorldX(building->GetUpgradeSiteClump(2)), 211.0f);
    EXPECT_EQ(building->GetUpgradeSiteClump(1), nullptr);
    EXPECT_EQ(building->GetConstructionSiteClump(), nullptr);
    // The new upgrade is cut at the building's stored height, the finished
    // parts below it are not.
    building->SetClipHeight(42.0f);
    EXPECT_FLOAT_EQ(building->GetClipHeight(building->GetUpgradeClump(2)), 42.0f);
    EXPECT_EQ(building->GetClipHeight(building->GetUpgradeClump(1)), -1.0f);
    EXPECT_FLOAT_EQ(building->GetClipHeight(nullptr), 42.0f);
    // The night model of an upgrading building is the level's below.
    EXPECT_EQ(building->GetNightClump(), nullptr);  // no light wanted

    SetLevel(2);
    building->Update(3, 0.3f);
    EXPECT_EQ(building->GetUpgradeSiteClump(2), nullptr);
    EXPECT_EQ(building->GetClipHeight(building->GetUpgradeClump(2)), -1.0f);
}

TEST_F(OuterRimBuildingTest, ACollapseBurstsAndLeavesTheRubbleOfTheLostUpgradeButACancelDoesNot) {
    const struct {
        int32_t From;
        int32_t Node;  // where the rubble lies
    } cases[] = {{1, 210}, {2, 211}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.From);
        ResetUpgradeState();
        SetLevel(c.From);
        auto building = Make();
        building->Update(1, 0.1f);
        building->Update(2, 0.2f);
        Collapse(c.From - 1);
        building->Update(3, 0.3f);
        EXPECT_TRUE(building->IsCollapseRunning());
        EXPECT_TRUE(building->IsModelSwapPending());
        // The fallen upgrade shows until the swap.
        EXPECT_NE(building->GetUpgradeClump(static_cast<uint32_t>(c.From)), nullptr);
        m_Upgradable.HandlingUpgradedFloorCollapse = false;
        m_Logic.Part.Progress = 1.0f;
        for (uint32_t turn = 4; turn < 8; ++turn) building->Update(turn, 0.1f * float(turn));
        ASSERT_FALSE(building->IsModelSwapPending());
        EXPECT_EQ(building->GetUpgradeClump(static_cast<uint32_t>(c.From)), nullptr);
        Kit::Clump* rubble = building->GetUpgradeSiteClump(static_cast<uint32_t>(c.From));
        ASSERT_EQ(Shown(rubble), "Rubble1");  // upgrade 2 has none of its own
        EXPECT_FLOAT_EQ(WorldX(rubble), float(c.Node));
        EXPECT_EQ(building->GetUpgradeSiteClump(c.From == 1 ? 2 : 1), nullptr);
    }

    // A cancelled upgrade drops the level without a burst or rubble.
    ResetUpgradeState();
    SetLevel(2, 0.3f);
    auto cancelled = Make();
    cancelled->Update(1, 0.1f);
    m_Upgradable.IsCancellingUpgradeDisplay = true;
    m_Upgradable.IsCancellingUpgrade = true;
    SetLevel(1);
    cancelled->Update(2, 0.2f);
    EXPECT_FALSE(cancelled->IsCollapseRunning());
    EXPECT_FALSE(cancelled->IsModelSwapPending());
    EXPECT_EQ(cancelled->GetUpgradeClump(2), nullptr);
    EXPECT_EQ(cancelled->GetUpgradeSiteClump(2), nullptr);
}

TEST_F(OuterRimBuildingTest, TheFirstConstructionRaisesTheSiteToTwoFifthsThenTheBuilding) {
    m_Logic.Part.Ever = false;
    SetLevel(0);
    m_Logic.Part.Progress = 0.2f;
    auto building = Make();
    building->Update(1, 0.1f);
    Kit::Clump* site = building->GetConstructionSiteClump();
    ASSERT_EQ(Shown(site), "Site");
    EXPECT_FLOAT_EQ(building->GetClipHeight(site), 50.0f);  // half of 100 at half of 40 %
    EXPECT_EQ(building->GetClipHeight(building->GetMainClump()), 0.0f);
    // Fire at the site's nodes while it stands alone.
    ED::CEntity::FrameList fires;
    building->GetFireFrames(fires, 0);
    EXPECT_EQ(fires, ED::CEntity::FrameList{ED::FindNodeFrame(site, 300)});

    m_Logic.Part.Progress = 0.7f;
    building->Update(2, 0.25f);
    const float progress = building->GetConstructionProgress();
    ASSERT_GT(progress, 0.4f);
    ASSERT_LT(progress, 1.0f);
    EXPECT_EQ(building->GetClipHeight(site), -1.0f);
    EXPECT_FLOAT_EQ(building->GetClipHeight(building->GetMainClump()),
                    (progress - 0.4f) / 0.6f * building->GetModelHeight());

    m_Logic.Part.Progress = 1.0f;
    m_Logic.Part.Ever = true;
    building->Update(3, 0.4f);
    EXPECT_EQ(building->GetConstructionSiteClump(), nullptr);
    EXPECT_EQ(building->GetClipHeight(building->GetMainClump()), -1.0f);
}

TEST_F(OuterRimBuildingTest, FireAndDamageSplitOverThePartsFromTheTopCountingMissingNodes) {
    SetLevel(2);
    auto building = Make();
    building->Update(1, 0.1f);
    const auto node = [](Kit::Clump* clump) { return ED::FindNodeFrame(clump, 300); };
    Kit::Clump* up2 = building->GetUpgradeClump(2);
    Kit::Clump* up1 = building->GetUpgradeClump(1);
    Kit::Clump* main = building->GetMainClump();
    // Four nodes from the top: up2's 300 and its missing 301, up1's 300,
    // the main model's 300.  Fire takes half, damage the rest.
    ED::CEntity::FrameList damage, fire;
    building->SplitFireNodes(1.0f, 0.5f, damage, fire);
    EXPECT_EQ(fire, ED::CEntity::FrameList{node(up2)});
    EXPECT_EQ(damage, (ED::CEntity::FrameList{node(up1), node(main)}));
    // Damage below the fire takes nothing more; a quarter takes one node.
    damage.clear(), fire.clear();
    building->SplitFireNodes(0.25f, 0.5f, damage, fire);
    EXPECT_EQ(fire.size(), 1u);
    EXPECT_TRUE(damage.empty());
    damage.clear(), fire.clear();
    building->SplitFireNodes(0.75f, 0.0f, damage, fire);
    EXPECT_TRUE(fire.empty());
    EXPECT_EQ(damage, (ED::CEntity::FrameList{node(up2), node(up1)}));
    // All levels: every part with its own count.
    ED::CEntity::FrameList all;
    building->CollectAllFireFrames(all, true);
    EXPECT_EQ(all, (ED::CEntity::FrameList{node(main), node(up1), node(up2)}));
}

TEST_F(OuterRimBuildingTest, StoppedEmittersKeepThoseOfTheFinishedPartsBelowTheTop) {
    const auto emitting = [](Kit::Clump* clump) {
        for (Kit::Atomic* atomic : clump->Atomics()) {
            if (atomic->GetParticleData() != nullptr) {
                return (atomic->GetParticleData()->emitters[0]->Flags() & Kit::EMITTER_EMIT) != 0;
            }
        }
        ADD_FAILURE() << "no emitter";
        return false;
    };
    const struct {
        int32_t Level;
        bool Main, Up1;
    } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Level);
        SetLevel(c.Level);
        m_Logic.Part.Inside = false;
        auto building = Make();
        building->Update(1, 0.1f);
        ASSERT_FALSE(building->AreEmittersRunning());
        EXPECT_EQ(emitting(building->GetMainClump()), c.Main);
        // A settler goes in: every part emits.
        m_Logic.Part.Inside = true;
        building->Update(2, 0.2f);
        ASSERT_TRUE(building->AreEmittersRunning());
        EXPECT_TRUE(emitting(building->GetMainClump()));
        if (c.Level >= 1) EXPECT_TRUE(emitting(building->GetUpgradeClump(1)));
        if (c.Level >= 2) EXPECT_TRUE(emitting(building->GetUpgradeClump(2)));
        m_Logic.Part.Inside = false;
        building->Update(3, 0.3f);
        ASSERT_FALSE(building->AreEmittersRunning());
        EXPECT_EQ(emitting(building->GetMainClump()), c.Main);
        if (c.Level >= 1) EXPECT_EQ(emitting(building->GetUpgradeClump(1)), c.Up1);
        if (c.Level >= 2) EXPECT_FALSE(emitting(building->GetUpgradeClump(2)));
    }
}

TEST(OuterRimBuildingColour, EachPartTakesItsShareOfTheDamageFromTheTopAndTheTints) {
    const struct {
        const char* Case;
        ED::SOuterRimColourInput In;
        float R, G, B;
    } cases[] = {
        {"whole", {}, 1.0f, 1.0f, 1.0f},
        // Level 2 at half health: the top part is as dark as the type lets
        // it be, the middle one half dark, the main model untouched.
        {"top", {false, false, false, 0, {}, 0.5f, 1.0f, 2, 2, 0.6f}, 0.4f, 0.4f, 0.4f},
        {"middle", {false, false, false, 0, {}, 0.5f, 1.0f, 2, 1, 0.6f}, 0.5f, 0.5f, 0.5f},
        {"bottom", {false, false, false, 0, {}, 0.5f, 1.0f, 2, 0, 0.6f}, 1.0f, 1.0f, 1.0f},
        // Not while it is built.
        {"building", {false, false, false, 0, {}, 0.5f, 0.5f, 2, 2, 0.6f}, 1.0f, 1.0f, 1.0f},
        {"knocked down", {false, true, false, 0, {}, 1.0f, 1.0f, 0, 0, 0.6f}, 0.56f, 0.41f, 0.2f},
        {"highlighted", {true, false, false, 0, {}, 1.0f, 1.0f, 0, 0, 0.6f}, 2.0f, 0.5f, 0.5f},
        // The dirt blended in with the option on, only then.
        {"dirt blended", {false, false, true, 1.0f, {0.4f, 0.5f, 0.3f}, 1.0f, 1.0f, 0, 0, 0.6f}, 0.76f, 0.8f, 0.72f},
        {"dirt not blended", {false, false, false, 1.0f, {0.4f, 0.5f, 0.3f}, 1.0f, 1.0f, 0, 0, 0.6f}, 1.0f, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const Platform::Gfx::Vec4 colour = ED::OuterRimPartColour(c.In);
        EXPECT_NEAR(colour.x, c.R, 1e-5f);
        EXPECT_NEAR(colour.y, c.G, 1e-5f);
        EXPECT_NEAR(colour.z, c.B, 1e-5f);
        EXPECT_EQ(colour.w, 1.0f);
    }
}

}  // namespace
