// The replace-upgrade building over stand-in models and the upgrade part of
// a logic upgradable building: the model of each level (a level out of
// range shows level 0), the scaffold of an upgrade, the destroyed model
// from the health threshold on with its collapse burst, and the clip
// heights of the first construction.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "EDisplay/Props/ReplaceUpgradeBuildingProps.h"
#include "EDisplay/Services/DisplayEntities/DisplayEntityFactory.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/DisplayEntities/ReplaceUpgradeBuilding.h"
#include "EDisplay/Services/DisplayEntities/tests/BuildingStandIns.h"
#include "EDisplay/Services/DisplayEntities/tests/NodeModel.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/World.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwLib/Errors/Exception.h"
#include "TwRwExt/Engine/AtomData.h"

namespace {

namespace Kit = Platform::Kit;

enum : uint32_t { kReplaceMain0 = 40, kReplaceMain1, kReplaceMain2, kReplaceMain3, kReplaceMain4, kReplaceRuin0, kReplaceScaffold1, kReplaceSite, kReplaceNight1 };

class ReplaceUpgradeBuildingTest : public Kit::Testing::KitDataTest {
protected:
    void SetUp() override {
        KitDataTest::SetUp();
        ASSERT_GE(TwRw::RegisterAtomDataPlugin(), 0);
        ASSERT_TRUE(ED::RegisterClumpDisplayDataPlugin());
        m_World = Kit::World::Create(Kit::BBox{{1e6f, 1e6f, 1e6f}, {-1e6f, -1e6f, -1e6f}});
        const char* names[] = {"Main0", "Main1", "Main2", "Main3", "Main4", "Ruin0", "Scaffold1", "Site", "Night1"};
        for (uint32_t id = kReplaceMain0; id <= kReplaceNight1; ++id) {
            m_Models[id] = EDEntityTest::MakeNodeModel(names[id - kReplaceMain0], 100.0f + float(id - kReplaceMain0), {300, 301}, {});
        }
        m_Context.World = m_World;
        m_Context.EntitiesProps = &m_All;
        m_Context.GetModel = [this](uint32_t id) { return m_Models.count(id) != 0 ? m_Models[id].get() : nullptr; };
        m_Context.BuildingParticles = &m_Particles;
        m_Props.Model = kReplaceMain0;
        m_Props.ConstructionSite = kReplaceSite;
        m_Props.FireNodeCount = 2;
        m_Props.Upgrades[0] = kReplaceMain1, m_Props.Upgrades[1] = kReplaceMain2, m_Props.Upgrades[2] = kReplaceMain3;
        m_Props.Upgrades[3] = kReplaceMain4;
        m_Props.UpgradeSites[0] = kReplaceScaffold1;
        m_Props.Destroyed = kReplaceRuin0;
        m_Props.LightModels[0] = kReplaceNight1;
        m_Props.Class = ED::CReplaceUpgradeBuilding::kClassId;
        m_All.SetProps(4, &m_Props);
        m_Logic.Upgrade = &m_UpgradePart;
    }
    void TearDown() override {
        m_Models.clear();
        Kit::World::Destroy(m_World);
        KitDataTest::TearDown();
    }
    std::unique_ptr<ED::CReplaceUpgradeBuilding> Make() {
        if (m_Factory == nullptr) m_Factory = std::make_unique<ED::CDisplayEntityFactory>(m_Context);
        std::unique_ptr<ED::IVisibleDisplayEntity> made =
            m_Factory->CreateDisplayEntity(ED::CReplaceUpgradeBuilding::kClassId, m_Logic);
        return std::unique_ptr<ED::CReplaceUpgradeBuilding>(dynamic_cast<ED::CReplaceUpgradeBuilding*>(made.release()));
    }
    void SetLevel(int32_t level, float upgrade = 1.0f) {
        m_Upgradable.NumberOfUpgrades = level;
        m_Upgradable.UpgradeProgress = upgrade;
        m_Logic.Part.Progress = upgrade;
    }
    static std::string Shown(Kit::Clump* clump) { return EDEntityTest::ShownModelName(clump); }

    Kit::World* m_World = nullptr;
    EGL::CUpgradableBuilding m_Upgradable;
    EGL::IUpgradableBuildingDisplay m_UpgradePart{m_Upgradable};
    EDEntityTest::CBuildingLogic m_Logic;
    EDEntityTest::CBuildingParticleSpy m_Particles;
    ED::CReplaceUpgradeBuildingProps m_Props;
    ED::CEntitiesProps m_All;
    std::map<uint32_t, std::unique_ptr<ED::CLoadedModel>> m_Models;
    ED::SEntityDisplayContext m_Context;
    std::unique_ptr<ED::CDisplayEntityFactory> m_Factory;
};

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
    building->Update(2, 0.25f);
    building->Update(3, 0.35f);
    ASSERT_FALSE(building->IsModelSwapPending());
    ASSERT_TRUE(building->IsUpgrading());
    EXPECT_EQ(Shown(building->GetMainClump()), "Main1");
    EXPECT_EQ(Shown(building->GetConstructionSiteClump()), "Scaffold1");
    EXPECT_TRUE(building->WasScaffoldShown());
    // Above level 0 the scaffold stands whole.
    EXPECT_EQ(building->GetClipHeight(building->GetConstructionSiteClump()), -1.0f);

    SetLevel(1);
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
        m_Logic.Part.Health = 1.0f;
        SetLevel(0);
        auto building = Make();
        building->Update(1, 0.1f);
        building->Update(2, 0.2f);
        ASSERT_EQ(Shown(building->GetMainClump()), "Main0");
        // Exactly at the threshold.
        m_Logic.Part.Health = m_Props.ShowDestroyedModelAt;
        building->Update(3, 0.3f);
        EXPECT_EQ(Shown(building->GetMainClump()), "Ruin0");
        EXPECT_EQ(building->IsCollapseRunning(), explode);
        // Repaired above it: the normal model again.
        m_Logic.Part.Health = 0.5f;
        building->Update(4, 0.4f);
        EXPECT_EQ(Shown(building->GetMainClump()), "Main0");
    }
}

TEST_F(ReplaceUpgradeBuildingTest, ATypeWithoutADestroyedModelKeepsItsModelWhenDamaged) {
    m_Props.Destroyed = 0;
    SetLevel(0);
    auto building = Make();
    building->Update(1, 0.1f);
    m_Logic.Part.Health = 0.05f;
    building->Update(2, 0.2f);
    EXPECT_EQ(Shown(building->GetMainClump()), "Main0");
}

TEST_F(ReplaceUpgradeBuildingTest, TheFirstConstructionClipsTheBuildingFromTwoFifthsOfItsProgressOn) {
    m_Logic.Part.Ever = false;
    SetLevel(0, 0.2f);
    auto building = Make();
    building->Update(1, 0.1f);
    EXPECT_EQ(building->GetClipHeight(building->GetMainClump()), 0.0f);
    // By the end of the turn the shown progress reaches the logic's.
    m_Logic.Part.Progress = 0.7f;
    building->Update(2, 0.25f);
    const float progress = building->GetConstructionProgress();
    EXPECT_GT(progress, 0.4f);
    ASSERT_LT(progress, 1.0f);
    EXPECT_FLOAT_EQ(building->GetClipHeight(building->GetMainClump()),
                    (progress - 0.4f) * building->GetModelHeight() / 0.6f);
}

TEST_F(ReplaceUpgradeBuildingTest, TheBuildingIsNotStoredWithAMap) {
    SetLevel(0);
    auto building = Make();
    EXPECT_THROW(building->Serialize(nullptr, 1), Tw::CException);
}

}  // namespace
