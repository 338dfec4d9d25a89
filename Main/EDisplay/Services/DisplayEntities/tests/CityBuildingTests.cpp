// The city house and the castle over stand-in component models and the
// upgrade part of a logic upgradable building: the parts walked per state,
// the floors a level shows (one more while a collapsed floor waits for its
// swap), the collapse burst of a floor collapse that a cancelled upgrade
// does not start, the clip heights while it is built, the fire split over
// the floors and the roof, the colours of the parts, the rise of a
// repaired top, the castle's part models, old part and scaffold, and the
// spouses a house shows in its floors.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Props/CastleBuildingProps.h"
#include "EDisplay/Props/CityBuildingProps.h"
#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Props/RallyPointBehaviorProps.h"
#include "EDisplay/Services/Behaviours/RallyPointBehavior.h"
#include "EDisplay/Services/Behaviours/SpouseAnimBehavior.h"
#include "EDisplay/Services/Behaviours/WealthBehavior.h"
#include "EDisplay/Services/DisplayEntities/CastleBuilding.h"
#include "EDisplay/Services/DisplayEntities/CityBuilding.h"
#include "EDisplay/Services/DisplayEntities/CityBuildingColour.h"
#include "EDisplay/Services/DisplayEntities/DisplayEntityFactory.h"
#include "EDisplay/Services/DisplayEntities/DisplaySettler.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/DisplayEntities/tests/BuildingStandIns.h"
#include "EDisplay/Services/DisplayEntities/tests/NodeModel.h"
#include "EDisplay/Services/Effects/ParticleEffectSlot.h"
#include "EDisplay/Services/Effects/ParticleSystemEffect.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Entities/DisplaySlots.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Scene/World.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwRwExt/Engine/AtomData.h"

namespace {

namespace Kit = Platform::Kit;

struct SCityNode {
    int32_t Id;
    Kit::Vec3 At;
};

// A model of one triangle with child frames (and hierarchy nodes) at the
// given places.
std::unique_ptr<ED::CLoadedModel> MakeCityModel(const char* name, float height, const std::vector<SCityNode>& nodes) {
    auto model = std::make_unique<ED::CLoadedModel>();
    Kit::Clump* clump = Kit::Clump::Create();
    clump->SetFrame(Kit::Frame::Create());
    Kit::Geometry* g = Kit::Geometry::Create(3, 0, 0, 0);
    Kit::Atomic* atomic = Kit::Atomic::Create();
    atomic->SetGeometry(g, 0)->SetFrame(clump->GetFrame());
    clump->AddAtomic(atomic);
    Kit::Geometry::Destroy(g);
    std::vector<int32_t> ids;
    for (const SCityNode& node : nodes) {
        Kit::Frame* frame = Kit::Frame::Create();
        frame->SetHAnimNodeID(node.Id);
        frame->Translate(node.At, Kit::Combine::Replace);
        clump->GetFrame()->AddChild(frame);
        ids.push_back(node.Id);
    }
    EDEntityTest::AttachSiblingHierarchy(clump, ids);
    model->Clump = clump;
    model->Name = name;
    model->Height = height;
    return model;
}

enum : uint32_t {
    kFloor1 = 20, kFloor2, kFloor3, kRoof, kRuin1, kRuin2, kYard, kSite, kScaffold,
    kKeep1, kKeep2, kDepot, kCastleSite, kSpouseModel, kLuxury1, kLuxury2, kFlag,
};

// Records the parts a walk visits.
class CVisitLog final : public ED::CCityBuildingComponentFunctor {
public:
    void OnYard() override { Log += "Y "; }
    void OnFloor(uint32_t i) override { Log += "F" + std::to_string(i) + " "; }
    void OnMissingFloor(uint32_t i) override { Log += "M" + std::to_string(i) + " "; }
    void OnGable() override { Log += "G "; }
    void OnRoof() override { Log += "R "; }
    void OnRuinedTop() override { Log += "T "; }
    void OnUpgradeSite() override { Log += "S"; }
    void OnNoUpgradeSite() override { Log += "-"; }
    std::string Log;
};

class CityBuildingTest : public Kit::Testing::KitDataTest {
protected:
    void SetUp() override {
        KitDataTest::SetUp();
        ASSERT_GE(TwRw::RegisterAtomDataPlugin(), 0);
        ASSERT_TRUE(ED::RegisterClumpDisplayDataPlugin());
        m_World = Kit::World::Create(Kit::BBox{{1e6f, 1e6f, 1e6f}, {-1e6f, -1e6f, -1e6f}});
        m_Models[kFloor1] = MakeCityModel("Floor1", 300, {{210, {0, 0, 300}}, {300, {-50, 0, 150}}, {301, {50, 0, 150}}});
        m_Models[kFloor2] = MakeCityModel("Floor2", 200, {{210, {0, 0, 200}}, {300, {-40, 0, 100}}, {301, {40, 0, 100}}});
        m_Models[kFloor3] = MakeCityModel("Floor3", 150, {{210, {0, 0, 150}}, {300, {0, 0, 80}}});
        m_Models[kRoof] = MakeCityModel("Roof", 100, {{300, {0, 0, 60}}, {301, {0, 30, 60}}});
        m_Models[kRuin1] = MakeCityModel("Ruin1", 40, {});
        m_Models[kRuin2] = MakeCityModel("Ruin2", 40, {});
        m_Models[kYard] = MakeCityModel("Yard", 20, {});
        m_Models[kSite] = MakeCityModel("Site", 250, {{300, {0, 0, 50}}, {301, {0, 0, 90}}});
        m_Models[kScaffold] = MakeCityModel("Scaffold", 120, {});
        m_Models[kKeep1] = MakeCityModel("Keep1", 400, {{1, {0, 0, 0}}});
        m_Models[kKeep2] = MakeCityModel("Keep2", 500, {{1, {0, 0, 0}}});
        m_Models[kDepot] = MakeCityModel("Depot", 180, {});
        m_Models[kCastleSite] = MakeCityModel("CastleSite", 300, {});
        m_Context.World = m_World;
        m_Context.EntitiesProps = &m_All;
        m_Context.GetModel = [this](uint32_t id) { return m_Models.count(id) != 0 ? m_Models[id].get() : nullptr; };
        m_Context.BuildingParticles = &m_Particles;
        m_Context.DisplayEntity = [this](uint32_t id) { return id == kSpouseID ? m_Spouse.get() : nullptr; };
        m_Props.Model = kFloor1;
        m_Props.ConstructionSite = kSite;
        m_Props.FireCountConstructionSite = 2;
        m_Props.Floor[0] = kFloor1, m_Props.Floor[1] = kFloor2, m_Props.Floor[2] = kFloor3;
        m_Props.Roof[0] = kRoof;
        m_Props.RoofDestroyed[0] = kRuin1, m_Props.RoofDestroyed[1] = kRuin2;
        m_Props.Yard[0] = kYard;
        m_Props.UpgradeSite[0] = kScaffold;
        m_Props.FireCountFloor[0] = 2, m_Props.FireCountFloor[1] = 2, m_Props.FireCountFloor[2] = 1;
        m_Props.FireCountRoof = 2;
        m_Props.Class = ED::CCityBuilding::kClassId;
        m_All.SetProps(4, &m_Props);
        m_Logic.Upgrade = &m_UpgradePart;
    }
    void TearDown() override {
        m_Models.clear();
        Kit::World::Destroy(m_World);
        KitDataTest::TearDown();
    }
    template <class T = ED::CCityBuilding>
    std::unique_ptr<T> Make() {
        // One factory: the entities it made keep its context.
        if (m_Factory == nullptr) m_Factory = std::make_unique<ED::CDisplayEntityFactory>(m_Context);
        std::unique_ptr<ED::IVisibleDisplayEntity> made = m_Factory->CreateDisplayEntity(T::kClassId, m_Logic);
        return std::unique_ptr<T>(dynamic_cast<T*>(made.release()));
    }
    // The logic's upgrade state: the level and the upgrade's progress.
    void SetLevel(int32_t level, float upgrade = 1.0f) {
        m_Upgradable.NumberOfUpgrades = level;
        m_Upgradable.UpgradeProgress = upgrade;
        m_Logic.Part.Progress = upgrade;
    }
    std::string Visits(ED::CCityBuilding& house) {
        CVisitLog log;
        house.ForEachComponent(log);
        return log.Log;
    }
    static std::string Shown(Kit::Clump* clump) { return EDEntityTest::ShownModelName(clump); }

    Kit::World* m_World = nullptr;
    EGL::CUpgradableBuilding m_Upgradable;
    EGL::IUpgradableBuildingDisplay m_UpgradePart{m_Upgradable};
    EDEntityTest::CBuildingLogic m_Logic;
    EDEntityTest::CBuildingParticleSpy m_Particles;
    ED::CCityBuildingProps m_Props;
    ED::CEntitiesProps m_All;
    std::map<uint32_t, std::unique_ptr<ED::CLoadedModel>> m_Models;
    ED::SEntityDisplayContext m_Context;
    std::unique_ptr<ED::CDisplayEntityFactory> m_Factory;
    // The spouse a house may show (the display entity the context finds).
    static constexpr uint32_t kSpouseID = 0x20001;
    std::unique_ptr<ED::CEntity> m_Spouse;
};

TEST_F(CityBuildingTest, AFinishedHouseStacksItsFloorsAndPutsTheRoofOnTop) {
    SetLevel(1);
    auto house = Make();
    ASSERT_NE(house, nullptr);
    house->Update(1, 0.1f);
    EXPECT_EQ(Visits(*house), "Y F0 F1 M2 G R T -");
    EXPECT_EQ(house->GetFloorCount(), 2u);
    EXPECT_EQ(Shown(house->GetYardClump()), "Yard");
    EXPECT_EQ(Shown(house->GetFloorClump(0)), "Floor1");
    EXPECT_EQ(Shown(house->GetFloorClump(1)), "Floor2");
    EXPECT_EQ(house->GetFloorClump(2), nullptr);
    EXPECT_EQ(Shown(house->GetRoofClump()), "Roof");
    EXPECT_EQ(house->GetConstructionSiteClump(), nullptr);
    // Each floor sits on the node 210 of the one below: the roof at 500.
    EXPECT_FLOAT_EQ(house->GetFloorClump(1)->GetFrame()->GetLTM()->pos.z, 300.0f);
    EXPECT_FLOAT_EQ(house->GetRoofClump()->GetFrame()->GetLTM()->pos.z, 500.0f);
    // The height: each floor up to its node 210, then the roof.
    EXPECT_FLOAT_EQ(house->GetModelHeight(), 600.0f);
    EXPECT_FLOAT_EQ(house->GetStackedHeight(2), 500.0f);

    // The next upgrade: the scaffold stands on the second floor while the
    // third is built.
    SetLevel(2, 0.5f);
    house->Update(2, 0.3f);
    EXPECT_TRUE(house->IsUpgrading());
    EXPECT_EQ(Visits(*house), "Y F0 F1 F2 G R T S");
    EXPECT_EQ(Shown(house->GetFloorClump(2)), "Floor3");
    ASSERT_EQ(Shown(house->GetConstructionSiteClump()), "Scaffold");  // level 2 falls back to the first
    EXPECT_FLOAT_EQ(house->GetConstructionSiteClump()->GetFrame()->GetLTM()->pos.z, 500.0f);
    // The finished floors are whole, the new one and the roof clip.
    EXPECT_EQ(house->GetClipHeight(house->GetFloorClump(0)), -1.0f);
    EXPECT_EQ(house->GetClipHeight(house->GetConstructionSiteClump()), -1.0f);
    EXPECT_GT(house->GetClipHeight(house->GetFloorClump(2)), 0.0f);
}

// The roof is placed again only when the parts changed, not every turn.
TEST_F(CityBuildingTest, TheRoofIsPlacedAgainOnlyWhenThePartsChanged) {
    SetLevel(1);
    auto house = Make();
    house->Update(1, 0.1f);
    Kit::Frame* roof = house->GetRoofClump()->GetFrame();
    roof->Translate({0, 0, 50}, Kit::Combine::PostConcat);
    house->Update(2, 0.2f);
    EXPECT_FLOAT_EQ(roof->GetLTM()->pos.z, 550.0f);
    EXPECT_FALSE(house->ArePartsDirty());
    // A level more: the roof goes on the new top floor.
    SetLevel(2);
    house->Update(3, 0.3f);
    EXPECT_EQ(house->GetRoofClump()->GetFrame(), roof);
    EXPECT_FLOAT_EQ(roof->GetLTM()->pos.z, 650.0f);
    EXPECT_FALSE(house->ArePartsDirty());
}

TEST_F(CityBuildingTest, AFloorCollapseShowsTheFallingFloorUntilTheSwapAndBurstsButACancelDoesNot) {
    SetLevel(2);
    auto house = Make();
    house->Update(1, 0.1f);
    ASSERT_EQ(house->GetFloorCount(), 3u);
    // The top floor collapses: the level drops without a cancel, and the
    // logic runs the collapse down from progress 1.
    m_Logic.Part.Fire = 0.5f;
    house->Update(2, 0.2f);
    EXPECT_EQ(house->GetFireParticles().size(), 3u);  // half of the seven fire nodes
    SetLevel(1);
    m_Logic.Part.Progress = 0.9f;
    m_Upgradable.NrOfFloorsDestroyed = 1;
    m_Upgradable.HandlingUpgradedFloorCollapse = true;
    house->Update(3, 0.4f);
    EXPECT_TRUE(house->IsModelSwapPending());
    EXPECT_TRUE(house->IsRoofDestroyed());
    EXPECT_EQ(house->GetFloorCount(), 3u);  // L + 2 while the swap is pending
    EXPECT_NE(house->GetFloorClump(2), nullptr);
    EXPECT_TRUE(house->IsCollapseRunning());
    EXPECT_TRUE(house->GetFireParticles().empty());
    EXPECT_TRUE(house->GetDamageParticles().empty());

    // A cancelled upgrade drops the level too, but nothing collapses.
    m_Upgradable.NrOfFloorsDestroyed = 0;
    m_Upgradable.HandlingUpgradedFloorCollapse = false;
    SetLevel(2, 0.3f);
    auto other = Make();
    other->Update(1, 0.1f);
    m_Upgradable.IsCancellingUpgradeDisplay = true;
    m_Upgradable.IsCancellingUpgrade = true;
    SetLevel(1);
    other->Update(2, 0.3f);
    EXPECT_FALSE(other->IsCollapseRunning());
    EXPECT_FALSE(other->IsRoofDestroyed());
    EXPECT_EQ(other->GetFloorCount(), 2u);
    EXPECT_EQ(other->GetFloorClump(2), nullptr);
}

TEST_F(CityBuildingTest, TheSiteRisesToFortyPercentThenTheHouse) {
    m_Logic.Part.Ever = false;
    m_Logic.Part.Progress = 0.2f;
    auto house = Make();
    house->Update(1, 0.1f);
    EXPECT_EQ(Visits(*house), "Y F0 M1 M2 G R T S");
    Kit::Clump* site = house->GetConstructionSiteClump();
    ASSERT_EQ(Shown(site), "Site");
    EXPECT_FLOAT_EQ(house->GetClipHeight(site), 125.0f);  // half of 250 at half of 40 %
    EXPECT_EQ(house->GetClipHeight(house->GetFloorClump(0)), 0.0f);
    EXPECT_EQ(house->GetClipHeight(house->GetRoofClump()), 0.0f);
    EXPECT_EQ(m_Particles.Nodes(1), (std::vector<int32_t>{300, 301}));  // dust at the site's fire nodes

    // At exactly 40 % the site stands whole and its dust goes on.
    m_Particles.Alive.clear();
    m_Logic.Part.Progress = 0.4f;
    auto at40 = Make();
    at40->Update(1, 0.1f);
    at40->Update(1, 0.15f);
    site = at40->GetConstructionSiteClump();
    EXPECT_FLOAT_EQ(at40->GetClipHeight(site), 250.0f);
    EXPECT_EQ(at40->GetClipHeight(at40->GetFloorClump(0)), 0.0f);
    const std::map<uint32_t, std::pair<int32_t, int32_t>> dust = m_Particles.Alive;
    ASSERT_EQ(dust.size(), 2u);
    // Past it the site is whole, the house rises and that dust stops.
    m_Logic.Part.Progress = 0.7f;
    at40->Update(2, 0.3f);
    EXPECT_EQ(at40->GetClipHeight(site), -1.0f);
    EXPECT_NEAR(at40->GetClipHeight(at40->GetFloorClump(0)), 0.5f * at40->GetModelHeight(), 0.01f);
    for (const auto& [handle, particle] : dust) EXPECT_FALSE(m_Particles.Exists(handle));

    m_Logic.Part.Progress = 1.0f;
    m_Logic.Part.Ever = true;
    at40->Update(3, 0.4f);
    EXPECT_EQ(at40->GetConstructionSiteClump(), nullptr);
    EXPECT_EQ(at40->GetClipHeight(at40->GetFloorClump(0)), -1.0f);
}

TEST_F(CityBuildingTest, FireAndDamageSplitOverTheFloorsFromTheTopWithTheRoof) {
    SetLevel(1);
    auto house = Make();
    house->Update(1, 0.1f);
    const auto frame = [](Kit::Clump* clump, int32_t node) { return ED::FindNodeFrame(clump, node); };
    Kit::Clump* top = house->GetFloorClump(1);
    Kit::Clump* roof = house->GetRoofClump();
    Kit::Clump* bottom = house->GetFloorClump(0);
    // Six nodes: the top floor's interleaved with the roof's, then the
    // bottom floor's.  Fire 0.5 takes three, damage up to 0.75 one more.
    ED::CEntity::FrameList damage, fire;
    house->SplitFireNodes(0.75f, 0.5f, damage, fire);
    EXPECT_EQ(fire, (ED::CEntity::FrameList{frame(top, 300), frame(roof, 300), frame(top, 301)}));
    EXPECT_EQ(damage, (ED::CEntity::FrameList{frame(roof, 301)}));
    damage.clear(), fire.clear();
    house->SplitFireNodes(1.0f, 0.0f, damage, fire);
    EXPECT_TRUE(fire.empty());
    ASSERT_EQ(damage.size(), 6u);
    EXPECT_EQ(damage[4], frame(bottom, 300));
    // Damage below the fire takes nothing more.
    damage.clear(), fire.clear();
    house->SplitFireNodes(0.25f, 0.5f, damage, fire);
    EXPECT_EQ(fire.size(), 3u);
    EXPECT_TRUE(damage.empty());
}

TEST_F(CityBuildingTest, ARepairedTopRisesOverTenTurns) {
    SetLevel(1);
    m_Upgradable.NrOfFloorsDestroyed = 1;
    auto house = Make();
    house->Update(1, 0.1f);
    EXPECT_TRUE(house->IsRoofDestroyed());
    EXPECT_EQ(Shown(house->GetRoofClump()), "Ruin2");  // the level's own destroyed roof
    m_Upgradable.NrOfFloorsDestroyed = 0;
    house->Update(2, 0.2f);
    EXPECT_FALSE(house->IsRoofDestroyed());
    EXPECT_TRUE(house->IsRiseRunning());
    EXPECT_EQ(Shown(house->GetRoofClump()), "Roof");
    // Two turns into the rise, half-way through the turn: 15 % of the top
    // above the floors.
    house->Update(3, 0.35f);
    // The clip height the rise stores (a finished house draws whole).
    const auto stored = [&] { return house->ED::CDisplayStaticEntity::GetClipHeight(nullptr); };
    const float floors = house->GetStackedHeight(2), height = house->GetModelHeight();
    EXPECT_NEAR(stored(), floors + (height - floors) * 0.15f, 0.01f);
    for (uint32_t turn = 4; turn <= 12; ++turn) house->Update(turn, 0.1f * float(turn));
    EXPECT_FALSE(house->IsRiseRunning());
    EXPECT_EQ(stored(), -1.0f);
}

// The night model of the level shows when the lights call for it, only on
// a finished house (or one being upgraded), never on a construction site.
TEST_F(CityBuildingTest, TheNightModelShowsOnAFinishedHouseWhenTheLightsAreOn) {
    m_Props.LightFloor[0] = kRuin1;
    float lights = 0.0f;
    m_Context.EnvironmentValue = [&lights](const char*) { return lights; };
    auto house = Make();
    house->Update(1, 0.1f);
    EXPECT_EQ(house->GetNightClump(), nullptr);
    lights = 1.0f;
    house->Update(2, 0.2f);
    EXPECT_EQ(Shown(house->GetNightClump()), "Ruin1");
    lights = 0.0f;
    house->Update(3, 0.3f);
    EXPECT_EQ(house->GetNightClump(), nullptr);

    lights = 1.0f;
    m_Logic.Part.Ever = false;
    m_Logic.Part.Progress = 0.5f;
    auto site = Make();
    site->Update(1, 0.1f);
    site->Update(2, 0.2f);
    EXPECT_EQ(site->GetNightClump(), nullptr);
}

// Knocked down before an upgrade finished: debris flies from the fire
// nodes of every level and of the roof for two seconds.
TEST_F(CityBuildingTest, AHouseKnockedDownUnfinishedThrowsDebrisForTwoSeconds) {
    constexpr int32_t kDebris = 4;
    SetLevel(1, 0.5f);
    auto house = Make();
    house->Update(1, 0.1f);
    EXPECT_TRUE(m_Particles.Nodes(kDebris).empty());
    m_Logic.Part.KnockDown = true;
    house->Update(2, 0.3f);
    EXPECT_TRUE(house->IsKnockedDown());
    EXPECT_EQ(m_Particles.Nodes(kDebris), (std::vector<int32_t>{300, 301, 300, 301, 300, 301}));
    house->Update(22, 2.3f);
    EXPECT_TRUE(house->IsDebrisRunning());
    house->Update(23, 2.35f);
    EXPECT_FALSE(house->IsDebrisRunning());
    EXPECT_TRUE(m_Particles.Nodes(kDebris).empty());
}

// The logic's wealth flags and rally point as the display reads them.
class CCityWealthSlot final : public EGL::CBuildingWealthSlot {
public:
    void CopyArgs(EGL::SSlotArgsBuildingWealth& args) const override { args = Value; }
    EGL::SSlotArgsBuildingWealth Value;
};
class CCityRallySlot final : public EGL::CBarracksSlot {
public:
    void CopyArgs(EGL::SSlotArgsBarracksBehavior& args) const override { args = Value; }
    EGL::SSlotArgsBarracksBehavior Value;
};

TEST_F(CityBuildingTest, LuxuryItemsFadeInAndOutOverThreeSecondsAndGoWithTheHousesModel) {
    constexpr int32_t kEffect = 4;  // the wealth effect starts where the debris does
    m_Models[kLuxury1] = MakeCityModel("Luxury1", 50, {});
    m_Models[kLuxury2] = MakeCityModel("Luxury2", 50, {});
    for (uint32_t level = 0; level < 3; ++level) {
        m_Props.LuxuryModel[0][level] = kLuxury1;
        m_Props.LuxuryModel[1][level] = kLuxury2;
    }
    CCityWealthSlot slot;
    slot.Value.Slots[0] = true;  // there when the house is first shown
    m_Logic.Slot = &slot;
    ED::CBehaviorProps wealth;
    wealth.Class = ED::CWealthBehavior::kClassId;
    wealth.BehaviorIndex = 2;
    m_Props.Behaviors = {&wealth};
    SetLevel(0);
    auto house = Make();
    m_Props.Behaviors.clear();
    ASSERT_NE(house, nullptr);
    const ED::CWealthBehavior* items = house->GetWealthBehavior();
    ASSERT_NE(items, nullptr);
    house->Update(1, 1.5f);
    ASSERT_EQ(Shown(items->GetItemClump(0)), "Luxury1");
    EXPECT_EQ(items->GetItemClump(1), nullptr);
    // It started fading in at 0: half-way at 1.5 s, and no effect for it.
    EXPECT_FLOAT_EQ(items->GetItemFade(0), 0.5f);
    EXPECT_TRUE(m_Particles.Nodes(kEffect).empty());

    // The second good arrives: its item fades in with the effect.  The
    // first frame past the fade's end is not cut at 1; the next is 1.
    slot.Value.Slots[1] = true;
    house->Update(2, 10.0f);
    ASSERT_EQ(Shown(items->GetItemClump(1)), "Luxury2");
    EXPECT_FLOAT_EQ(items->GetItemFade(1), 0.0f);
    EXPECT_FALSE(m_Particles.Nodes(kEffect).empty());
    house->Update(2, 11.5f);
    EXPECT_FLOAT_EQ(items->GetItemFade(1), 0.5f);
    house->Update(2, 13.6f);
    EXPECT_NEAR(items->GetItemFade(1), 3.6f / 3.0f, 1e-5f);
    house->Update(2, 13.7f);
    EXPECT_EQ(items->GetItemFade(1), 1.0f);

    // The first good is used up: its item fades out over 3 s and goes.
    slot.Value.Slots[0] = false;
    house->Update(3, 20.0f);
    EXPECT_FALSE(items->IsItemShown(0));
    EXPECT_FLOAT_EQ(items->GetItemFade(0), 1.0f);
    house->Update(3, 21.5f);
    EXPECT_FLOAT_EQ(items->GetItemFade(0), 0.5f);
    house->Update(3, 23.0f);
    EXPECT_EQ(items->GetItemClump(0), nullptr);
    EXPECT_NE(items->GetItemClump(1), nullptr);

    // A house being knocked down shows none.
    m_Logic.Part.KnockDown = true;
    house->Update(4, 30.0f);
    EXPECT_EQ(items->GetItemClump(1), nullptr);
    m_Logic.Slot = nullptr;
}

TEST_F(CityBuildingTest, TheRallyPointFlagShowsOnlyToTheOwnerWhileOneIsSet) {
    m_Models[kFlag] = MakeCityModel("Flag", 260, {});
    CCityRallySlot slot;
    slot.Value = {true, 800.0f, -300.0f};
    m_Logic.Slot = &slot;
    ED::CRallyPointBehaviorProps rally;
    rally.Class = ED::CRallyPointBehavior::kClassId;
    rally.BehaviorIndex = 2;
    rally.RallyPointModel = kFlag;
    m_Props.Behaviors = {&rally};
    m_Context.TerrainHeight = [](float x, float y) { return x == 800.0f && y == -300.0f ? 42.0f : 0.0f; };
    m_Context.ViewingPlayer = 1;  // the house's owner
    // Still being built: the flag is never cut.
    m_Logic.Part.Ever = false;
    SetLevel(0);
    m_Logic.Part.Progress = 0.5f;
    auto house = Make();
    m_Props.Behaviors.clear();
    ASSERT_NE(house, nullptr);
    const ED::CRallyPointBehavior* flag = house->GetRallyPointBehavior();
    ASSERT_NE(flag, nullptr);
    house->Update(1, 0.1f);
    ASSERT_EQ(Shown(flag->GetFlagClump()), "Flag");
    const Kit::Vec3 at = flag->GetFlagClump()->GetFrame()->GetLTM()->pos;
    EXPECT_FLOAT_EQ(at.x, 800.0f);
    EXPECT_FLOAT_EQ(at.y, -300.0f);
    EXPECT_FLOAT_EQ(at.z, 42.0f);
    EXPECT_EQ(house->GetClipHeight(flag->GetFlagClump()), -1.0f);
    // It follows the point.
    slot.Value.RallyPointX = 900.0f;
    house->Update(1, 0.15f);
    EXPECT_FLOAT_EQ(flag->GetFlagClump()->GetFrame()->GetLTM()->pos.x, 900.0f);
    // Another player's view never shows it.
    m_Factory->GetContext().ViewingPlayer = 2;
    house->Update(2, 0.2f);
    EXPECT_EQ(flag->GetFlagClump(), nullptr);
    m_Factory->GetContext().ViewingPlayer = 1;
    house->Update(2, 0.25f);
    EXPECT_NE(flag->GetFlagClump(), nullptr);
    // No rally point: no flag.
    slot.Value.Flag = false;
    house->Update(3, 0.3f);
    EXPECT_EQ(flag->GetFlagClump(), nullptr);
    m_Logic.Slot = nullptr;
}

TEST(CityBuildingColour, DirtDamageKnockDownAndHighlightTintTheParts) {
    ED::CCityBuildingProps props;
    props.RoofColorMultiply = {0.5f, 0.6f, 0.7f, 0.9f};
    const struct {
        float need, lo, hi, dirt;
    } dirt[] = {{0.2f, 0.3f, 0.7f, 1.0f}, {0.3f, 0.3f, 0.7f, 1.0f}, {0.5f, 0.3f, 0.7f, 0.5f}, {0.7f, 0.3f, 0.7f, 0.0f}};
    for (const auto& d : dirt) EXPECT_FLOAT_EQ(ED::CityBuildingDirt(d.need, d.lo, d.hi), d.dirt) << d.need;

    const auto colour = [&](ED::SCityColourInput in) {
        const ED::SCityColourOutput out = ED::ComputeCityBuildingColour(props, in);
        return std::vector<float>(out.Colour, out.Colour + 4);
    };
    ED::SCityColourInput roof;
    roof.IsRoof = true;
    EXPECT_EQ(colour(roof), (std::vector<float>{0.5f, 0.6f, 0.7f, 0.9f}));
    roof.RoofDestroyed = true;
    EXPECT_EQ(colour(roof), (std::vector<float>{1, 1, 1, 1}));
    ED::SCityColourInput knocked;
    knocked.KnockedDown = true;
    EXPECT_EQ(colour(knocked), (std::vector<float>{0.56f, 0.41f, 0.2f, 1}));
    // Health 0.75 over three floors: 0.75 darkness spread from the top,
    // the top floor at most 0.5, the middle one 0.75 - 1 < 0: none.
    ED::SCityColourInput floor;
    floor.Health = 0.75f;
    floor.FloorCount = 3;
    floor.Floor = 2;
    EXPECT_FLOAT_EQ(colour(floor)[0], 0.5f);
    floor.Floor = 1;
    EXPECT_FLOAT_EQ(colour(floor)[0], 1.0f);
    floor.Health = 0.25f;  // 2.25 spread: the middle floor 1.25, capped at 0.5
    EXPECT_FLOAT_EQ(colour(floor)[0], 0.5f);
    floor.Progress = 0.5f;  // a house being built is not darkened
    EXPECT_FLOAT_EQ(colour(floor)[0], 1.0f);
    ED::SCityColourInput gable;
    gable.IsGable = true;
    gable.Health = 0.9f;
    gable.FloorCount = 2;
    EXPECT_FLOAT_EQ(colour(gable)[1], 0.8f);  // 0.2, under the roof's cap 0.4
    ED::SCityColourInput lit;
    lit.Highlighted = true;
    EXPECT_EQ(colour(lit), (std::vector<float>{2, 0.5f, 0.5f, 1}));
}

class CastleBuildingTest : public CityBuildingTest {
protected:
    void SetUp() override {
        CityBuildingTest::SetUp();
        m_Castle.Keep.Model1 = kKeep1, m_Castle.Keep.Model2 = kKeep2, m_Castle.Keep.Model3 = kKeep2;
        m_Castle.Keep.Model4 = kKeep2;
        m_Castle.Keep.UpgradeSiteModel1 = kCastleSite;
        m_Castle.Depot.Model1 = kDepot;
        m_Castle.Class = ED::CCastleBuilding::kClassId;
        m_All.SetProps(4, &m_Castle);
    }
    ED::CCastleBuildingProps m_Castle;
};

TEST_F(CastleBuildingTest, TheKeepGrowsOutOfItsOldModelInsideTheScaffold) {
    auto castle = Make<ED::CCastleBuilding>();
    ASSERT_NE(castle, nullptr);
    castle->Update(1, 0.1f);
    EXPECT_EQ(Shown(castle->GetMainClump()), "Keep1");
    EXPECT_EQ(Shown(castle->GetPartClump(ED::CCastleBuildingProps::PartDepot)), "Depot");
    EXPECT_EQ(castle->GetPartClump(ED::CCastleBuildingProps::PartTreasury), nullptr);
    EXPECT_FLOAT_EQ(castle->GetModelHeight(), 400.0f);

    // The keep's first upgrade: the old keep stays, the new one rises in
    // the scaffold under the clip plane; the depot stays whole.
    SetLevel(1, 0.25f);
    castle->Update(2, 0.3f);
    EXPECT_EQ(Shown(castle->GetOldPartClump()), "Keep1");
    EXPECT_EQ(Shown(castle->GetMainClump()), "Keep2");
    EXPECT_EQ(Shown(castle->GetConstructionSiteClump()), "CastleSite");
    EXPECT_NEAR(castle->GetClipHeight(castle->GetMainClump()), 0.25f * 500.0f, 0.01f);
    EXPECT_EQ(castle->GetClipHeight(castle->GetOldPartClump()), -1.0f);
    EXPECT_EQ(castle->GetClipHeight(castle->GetPartClump(ED::CCastleBuildingProps::PartDepot)), -1.0f);
    EXPECT_FALSE(castle->IsHierarchyRefreshed());

    SetLevel(1, 1.0f);
    castle->Update(3, 0.4f);
    EXPECT_EQ(castle->GetOldPartClump(), nullptr);
    EXPECT_EQ(castle->GetConstructionSiteClump(), nullptr);
    EXPECT_EQ(Shown(castle->GetMainClump()), "Keep2");
    EXPECT_TRUE(castle->IsHierarchyRefreshed());
    EXPECT_EQ(castle->GetClipHeight(castle->GetMainClump()), -1.0f);
}

TEST_F(CastleBuildingTest, AnUpgradeUnderWayWhenTheCastleIsMadeShowsTheOldKeepAndScaffold) {
    SetLevel(3, 0.5f);
    auto castle = Make<ED::CCastleBuilding>();
    EXPECT_EQ(Shown(castle->GetOldPartClump()), "Keep2");
    EXPECT_EQ(Shown(castle->GetConstructionSiteClump()), "CastleSite");  // level 3 falls back to the first
    // Finished at the first update: neither remains.
    SetLevel(3, 1.0f);
    castle->Update(1, 0.1f);
    EXPECT_EQ(castle->GetOldPartClump(), nullptr);
    EXPECT_EQ(castle->GetConstructionSiteClump(), nullptr);
}

}  // namespace

// --- spouses shown in a house's floors

namespace {

// The logic's spouse record as its slot offers it.
class CSpouseSlotStandIn final : public EGL::CBuildingSpouseAnimsSlot {
public:
    void CopyArgs(EGL::SSlotArgsBuildingSpouseAnims& args) const override { args = Record; }
    EGL::SSlotArgsBuildingSpouseAnims Record;
};

// A settler standing in the street at (700, 800).
class CSpouseLogic final : public EGL::IEntityDisplay {
public:
    EGL::ISlot* GetTypeSlotValue(uint32_t) const override { return nullptr; }
    void GetIDs(uint32_t& id, uint32_t& type, uint32_t& model, float& x, float& y) const override {
        id = 0x20001, type = 5, model = 0, x = 700, y = 800;
    }
    void GetIdentity(uint32_t& type, uint32_t& id, int32_t& player, uint32_t& model) const override {
        type = 5, id = 0x20001, player = 1, model = 0;
    }
    void GetPlacement(float& x, float& y, float& height, float& orientation, float& scale, uint8_t& flags) override {
        x = 700, y = 800, height = 0, orientation = 0, scale = 1, flags = 0;
    }
    bool IsDoNotExecute() const override { return false; }
    uint32_t GetAccessCategoryMask() const override { return 0; }
    bool IsVisible() const override { return true; }
    void* QueryDisplayPart(uint32_t) override { return nullptr; }
};

class SpouseAnimTest : public CityBuildingTest {
protected:
    void SetUp() override {
        CityBuildingTest::SetUp();
        m_Models[kSpouseModel] = MakeCityModel("Spouse", 180, {});
        m_SpouseProps.Model = kSpouseModel;
        m_SpouseProps.Class = ED::CDisplaySettler::kClassId;
        m_All.SetProps(5, &m_SpouseProps);
        m_Logic.Slot = &m_Slot;
        m_BehaviorProps.BehaviorIndex = 2;
    }
    void TearDown() override {
        m_Behavior.reset();
        m_Spouse.reset();
        m_House.reset();
        CityBuildingTest::TearDown();
    }
    // A level-1 house with the behaviour and the spouse in the street.
    void MakeHouse(bool withSpouse = true) {
        SetLevel(1);
        m_House = Make();
        ASSERT_NE(m_House, nullptr);
        m_House->Update(1, 0.1f);
        if (withSpouse) {
            std::unique_ptr<ED::IVisibleDisplayEntity> made =
                m_Factory->CreateDisplayEntity(ED::CDisplaySettler::kClassId, m_SpouseLogic);
            m_Spouse.reset(dynamic_cast<ED::CEntity*>(made.release()));
            ASSERT_NE(m_Spouse, nullptr);
            ASSERT_STREQ(m_Spouse->GetModelName(), "Spouse");
        }
        m_Behavior = std::make_unique<ED::CBuildingBehaviorSpouseAnim>();
        m_Behavior->SetAnimationLookup([](uint32_t) -> Kit::Animation* { return nullptr; });
        m_Behavior->Init(m_House.get(), &m_BehaviorProps);
    }
    void Record(int32_t place, int32_t node, uint32_t spouse = kSpouseID, uint32_t animation = 0) {
        m_Slot.Record.PlaceIndex = place;
        m_Slot.Record.NodeID = node;
        m_Slot.Record.SpouseID = spouse;
        m_Slot.Record.Animation = animation;
        m_Slot.Record.StartTurn = 30;
        m_Slot.Record.Duration = 12;
    }
    Kit::Vec3 SpouseAt() const { return m_Spouse->GetMainClump()->GetFrame()->GetMatrix()->pos; }
    const ED::CBuildingBehaviorSpouseAnim::SPlace& Place(size_t i) const { return m_Behavior->GetPlaces()[i]; }

    ED::CEntityProps m_SpouseProps;
    CSpouseLogic m_SpouseLogic;
    CSpouseSlotStandIn m_Slot;
    ED::CBehaviorProps m_BehaviorProps;
    std::unique_ptr<ED::CCityBuilding> m_House;
    std::unique_ptr<ED::CBuildingBehaviorSpouseAnim> m_Behavior;
};

}  // namespace

TEST_F(SpouseAnimTest, ASpouseIsPlacedAtTheNodeOfItsFloorAnimatedAndHandedBack) {
    MakeHouse();
    ASSERT_EQ(m_Behavior->GetPlaces().size(), 3u);
    EXPECT_FLOAT_EQ(SpouseAt().x, 700.0f);

    // The second floor's node 300: the node's place inside the floor,
    // then the floor's own place on the house.
    Record(1, 300);
    m_Behavior->UpdateNextTurn(2, 0.2f);
    Kit::Clump* floor = m_House->GetFloorClump(1);
    const Kit::Vec3 root = floor->GetFrame()->GetMatrix()->pos;
    EXPECT_EQ(Place(1).SpouseID, kSpouseID);
    EXPECT_EQ(Place(1).Model, m_Spouse->GetMainClump());
    ASSERT_NE(Place(1).Driver, nullptr);
    EXPECT_FLOAT_EQ(SpouseAt().x, root.x - 40.0f);
    EXPECT_FLOAT_EQ(SpouseAt().z, root.z + 100.0f);
    // The building places it now: its own placement leaves it there.
    EXPECT_TRUE(m_Spouse->IsPlacementFrozen());
    m_Spouse->RefreshPlacement();
    EXPECT_FLOAT_EQ(SpouseAt().x, root.x - 40.0f);

    // The next record animates it from the turn it names.
    Record(1, 300, kSpouseID, 77);
    m_Behavior->UpdateNextTurn(3, 0.3f);
    EXPECT_EQ(Place(1).Driver->GetPlayState().Animation, 77u);
    EXPECT_FLOAT_EQ(Place(1).Driver->GetPlayState().StartTime, 3.0f);
    // Within the turn the node keeps the place it had when the spouse came.
    Kit::Frame* node = Place(1).Node;
    ASSERT_NE(node, nullptr);
    node->Translate(Kit::Vec3{5, 5, 5}, Kit::Combine::Replace);
    m_Behavior->UpdateWithinTurn(3, 0.35f);
    EXPECT_FLOAT_EQ(node->GetMatrix()->pos.x, -40.0f);
    EXPECT_FLOAT_EQ(node->GetMatrix()->pos.z, 100.0f);

    // Node 0 leaves the place: the spouse goes back to its logic placement.
    Record(1, 0);
    m_Behavior->UpdateNextTurn(4, 0.4f);
    EXPECT_EQ(Place(1).SpouseID, 0u);
    EXPECT_EQ(Place(1).Driver, nullptr);
    EXPECT_EQ(Place(1).Model, nullptr);
    EXPECT_FALSE(m_Spouse->IsPlacementFrozen());
    EXPECT_FLOAT_EQ(SpouseAt().x, 700.0f);
    EXPECT_FLOAT_EQ(SpouseAt().y, 800.0f);
}

TEST_F(SpouseAnimTest, AFloorThatGoesReleasesItsSpouse) {
    MakeHouse();
    Record(1, 301);
    m_Behavior->UpdateNextTurn(2, 0.2f);
    ASSERT_TRUE(m_Spouse->IsPlacementFrozen());
    // Down to the main floor: the second floor's place lets the spouse go
    // even though the record still names it (it is beyond the level now).
    SetLevel(0);
    m_House->Update(3, 0.3f);
    ASSERT_EQ(m_House->GetUpgradeLevel(), 0u);
    m_Behavior->UpdateNextTurn(3, 0.3f);
    EXPECT_EQ(Place(1).SpouseID, 0u);
    EXPECT_EQ(Place(1).Driver, nullptr);
    EXPECT_FALSE(m_Spouse->IsPlacementFrozen());
    EXPECT_FLOAT_EQ(SpouseAt().x, 700.0f);
}

TEST_F(SpouseAnimTest, RecordsThatPlaceNobodyLeaveThePlacesFree) {
    const struct {
        const char* what;
        int32_t place, node;
        uint32_t spouse;
        bool withSpouse;
    } cases[] = {
        {"no spouse in the record", 0, 300, 0, true},
        {"a place above the house's level", 2, 300, kSpouseID, true},
        {"a negative place", -1, 300, kSpouseID, true},
        {"a spouse the display does not show", 0, 300, kSpouseID, false},
        {"node 0 on a free place", 0, 0, kSpouseID, true},
    };
    for (const auto& c : cases) {
        m_Behavior.reset();
        m_Spouse.reset();
        MakeHouse(c.withSpouse);
        Record(c.place, c.node, c.spouse);
        m_Behavior->UpdateNextTurn(2, 0.2f);
        for (const auto& place : m_Behavior->GetPlaces()) {
            EXPECT_EQ(place.SpouseID, 0u) << c.what;
            EXPECT_EQ(place.Driver, nullptr) << c.what;
        }
        if (m_Spouse != nullptr) EXPECT_FALSE(m_Spouse->IsPlacementFrozen()) << c.what;
    }
}

TEST_F(SpouseAnimTest, ANodeTheFloorLacksKeepsTheSpouseAtItsOriginWithoutAnimation) {
    MakeHouse();
    Record(0, 999);
    m_Behavior->UpdateNextTurn(2, 0.2f);
    EXPECT_EQ(Place(0).SpouseID, kSpouseID);
    EXPECT_EQ(Place(0).Driver, nullptr);
    EXPECT_TRUE(m_Spouse->IsPlacementFrozen());
    EXPECT_TRUE(Kit::MatrixIsIdentityKit(*m_Spouse->GetMainClump()->GetFrame()->GetMatrix()));
}
