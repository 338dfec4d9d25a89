// The display building over a stand-in of the logic building's display
// part: the construction site and the building rising with the progress,
// the night model, fire and damage at the fire nodes, the collapse burst
// and the emitters that follow the occupancy; and the out-stock pile over
// a stand-in of the logic's out-stock slot.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Props/BuildingProps.h"
#include "EDisplay/Props/OutStockBehaviorProps.h"
#include "EDisplay/Services/DisplayEntities/DisplayBuilding.h"
#include "EDisplay/Services/DisplayEntities/DisplayEntityFactory.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/DisplayEntities/OutStockBehavior.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Scene/World.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "EDisplay/Services/DisplayEntities/tests/BuildingStandIns.h"
#include "EDisplay/Services/DisplayEntities/tests/NodeModel.h"
#include "TwLib/IDManager/IDGroups.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwRwExt/Engine/AtomData.h"

namespace {

namespace Kit = Platform::Kit;

// The logic's out-stock slot.
class COutStockStandIn final : public EGL::COutStockSlot {
public:
    // The arguments point at this slot's own goods and do not copy them. Limit and capacity are
    // both 20, so one good is a twentieth of the pile by either measure.
    void CopyArgs(EGL::SSlotArgsOutStock& args) const override {
        args.Stock = &Stock;
        args.GrowFraction = 0.0f;
        args.CurrentMaxAmountOnStock = 20;
        args.MaxAmountOnStock = 20;
        args.ModelIndex = 0;
    }
    std::vector<EGL::CGoodAmount> Stock;
};

using EDEntityTest::CBuildingLogic;
using EDEntityTest::CBuildingParticleSpy;

constexpr uint32_t kBuildingModel = 5, kSiteModel = 6, kNightModel = 7;

// A test sets the logic's part, calls Update with a turn and a time in seconds, and reads back
// clumps, clip heights and the particles the spy recorded. A turn lasts a tenth of a second, so
// the two arguments have to advance together.
class DisplayBuildingTest : public Kit::Testing::KitDataTest {
protected:
    void SetUp() override {
        KitDataTest::SetUp();
        ASSERT_GE(TwRw::RegisterAtomDataPlugin(), 0);
        ASSERT_TRUE(ED::RegisterClumpDisplayDataPlugin());
        m_World = Kit::World::Create(Kit::BBox{{1e6f, 1e6f, 1e6f}, {-1e6f, -1e6f, -1e6f}});
        // The house is 400 high and has emitters at nodes 100, 300 and 500. A node's x is its own
        // number, which the pile test uses to tell where the pile stands.
        m_Models[kBuildingModel] =
            EDEntityTest::MakeNodeModel("House", 400.0f, {100, 199, 300, 301, 302, 303, 304, 305, 500}, {100, 300, 500});
        m_Models[kSiteModel] = EDEntityTest::MakeNodeModel("Site", 200.0f, {}, {});
        m_Models[kNightModel] = EDEntityTest::MakeNodeModel("Night", 400.0f, {}, {});
        m_Context.World = m_World;
        m_Context.EntitiesProps = &m_All;
        // An id that is not in the map gives null. Looking it up with operator[] alone would add
        // an empty entry.
        m_Context.GetModel = [this](uint32_t id) { return m_Models.count(id) != 0 ? m_Models[id].get() : nullptr; };
        // Answers for the lights and gives 0 for any other name. m_Lights is read at the call, so
        // a test can change it between two updates.
        m_Context.EnvironmentValue = [this](const char* name) {
            return std::string(name) == "LightsEnable" ? m_Lights : 0.0f;
        };
        // The comma operator stores both sizes first and then returns true.
        m_Context.WorldExtent = [](float& w, float& h) { return w = h = 25600.0f, true; };
        m_Context.BuildingParticles = &m_Particles;
        m_Props.Model = kBuildingModel;
        m_Props.Model2 = kNightModel;
        m_Props.ConstructionSite = kSiteModel;
        // The model also has nodes 304 and 305. With a count of 4 the fire nodes in use are 300 to
        // 303.
        m_Props.FireNodeCount = 4;
        m_Props.Class = ED::CDisplayBuilding::kClassId;
        m_All.SetProps(4, &m_Props);
    }
    void TearDown() override {
        // The models are released before the world is destroyed and before the base class takes
        // the Kit down.
        m_Models.clear();
        Kit::World::Destroy(m_World);
        KitDataTest::TearDown();
    }
    // The factory stays in the fixture after the call, so a test can make a second entity from it,
    // as the last one does.
    std::unique_ptr<ED::CDisplayBuilding> Make() {
        m_Factory = std::make_unique<ED::CDisplayEntityFactory>(m_Context);
        std::unique_ptr<ED::IVisibleDisplayEntity> made = m_Factory->CreateDisplayEntity(ED::CDisplayBuilding::kClassId, m_Logic);
        return std::unique_ptr<ED::CDisplayBuilding>(dynamic_cast<ED::CDisplayBuilding*>(made.release()));
    }

    Kit::World* m_World = nullptr;
    CBuildingLogic m_Logic;
    CBuildingParticleSpy m_Particles;
    ED::CBuildingProps m_Props;
    ED::CEntitiesProps m_All;
    std::map<uint32_t, std::unique_ptr<ED::CLoadedModel>> m_Models;
    ED::SEntityDisplayContext m_Context;
    std::unique_ptr<ED::CDisplayEntityFactory> m_Factory;
    float m_Lights = 0.0f;
};

TEST_F(DisplayBuildingTest, TheSiteRisesFirstAndTheBuildingOutOfTheGroundAfter) {
    m_Logic.Part.Progress = 0.2f;
    // Together with a progress below 1 this makes a building that has never been finished, which
    // is what calls for the construction site.
    m_Logic.Part.Ever = false;
    // The display lists the entity only once it is made.
    bool listed = false;
    // The lambda reads the flag by reference: it answers no while the building is being made and
    // yes from the line after Make. Making the building must therefore not depend on the entity
    // being listed.
    m_Context.IsValidEntity = [&listed](uint32_t) { return listed; };
    auto building = Make();
    ASSERT_NE(building, nullptr);
    listed = true;
    building->Update(1, 0.1f);
    Kit::Clump* site = building->GetConstructionSiteClump();
    ASSERT_NE(site, nullptr);
    // The first update takes over the logic's progress whole and does not climb to it from 0.
    EXPECT_EQ(building->GetConstructionProgress(), 0.2f);
    EXPECT_FLOAT_EQ(building->GetClipHeight(site), 100.0f);  // half the site's 200
    // A clip height of 0 keeps the building in the ground while the site is still rising. A
    // finished part reads -1, which is no height but means that nothing is clipped.
    EXPECT_EQ(building->GetClipHeight(building->GetMainClump()), 0.0f);
    // Dust rises at the fire nodes while it is built.
    EXPECT_EQ(m_Particles.Nodes(1), (std::vector<int32_t>{300, 301, 302, 303}));

    m_Logic.Part.Progress = 0.7f;
    building->Update(2, 0.3f);  // a whole turn on: the logic's progress at once
    EXPECT_NEAR(building->GetConstructionProgress(), 0.7f, 1e-5f);
    // The numbers fit a site that is complete at 0.4: 0.2 / 0.4 is half the site, and (0.7 - 0.4)
    // / 0.6 is half the building.
    EXPECT_NEAR(building->GetClipHeight(building->GetMainClump()), 200.0f, 0.01f);  // half the building's 400
    // The site is up in full by now and no longer clipped, but it stays until the building is
    // finished.
    EXPECT_EQ(building->GetClipHeight(site), -1.0f);

    m_Logic.Part.Progress = 1.0f;
    m_Logic.Part.Ever = true;
    building->Update(3, 0.3f);
    EXPECT_EQ(building->GetConstructionSiteClump(), nullptr);
    EXPECT_EQ(building->GetClipHeight(building->GetMainClump()), -1.0f);
}

TEST_F(DisplayBuildingTest, TheDustStaysOnWhatHasRisenAndTheCrushEffectFollowsTheBuilding) {
    // Without a site the building rises over the whole progress, so 0.25 already shows 100 of its
    // 400.
    m_Props.ConstructionSite = 0;
    m_Context.TerrainHeight = [](float, float) { return 50.0f; };
    std::vector<std::pair<int32_t, Kit::Vec3>> moves;
    // Records each move in order, so the size of the list tells how many updates moved the effect.
    m_Context.MoveEffect = [&moves](int32_t id, float x, float y, float z) { moves.push_back({id, {x, y, z}}); };
    m_Logic.X = 1000.0f, m_Logic.Y = 2000.0f;
    m_Logic.Part.Progress = 0.25f;
    m_Logic.Part.Ever = false;
    m_Logic.Part.Crush = 77;
    auto building = Make();
    // Collects the height limit the spy holds for each dust particle. at() throws for a particle
    // that was never given one, and the length of the result checks that all four nodes have dust.
    const auto limits = [this, &building] {
        std::vector<float> out;
        for (const ED::SBuildingParticle& dust : building->GetDustParticles()) out.push_back(m_Particles.Limits.at(dust.Handle));
        return out;
    };
    // A quarter of the 400 high building has risen on the ground at 50.
    building->Update(1, 0.1f);
    EXPECT_EQ(limits(), std::vector<float>(4, 150.0f));
    m_Logic.Part.Progress = 0.5f;
    building->Update(2, 0.3f);
    // Half of 400 over the ground at 50 gives 250. The particles' limits move on with the
    // building.
    EXPECT_EQ(limits(), std::vector<float>(4, 250.0f));
    // Two updates, two moves: the effect is placed anew on each update, also when the building has
    // not moved. Its height is the terrain's and not that of the risen part.
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves.back().first, 77);
    EXPECT_FLOAT_EQ(moves.back().second.x, 1000.0f);
    EXPECT_FLOAT_EQ(moves.back().second.y, 2000.0f);
    EXPECT_FLOAT_EQ(moves.back().second.z, 50.0f);
    // Destroyed, it no longer carries the effect.
    m_Logic.Part.Health = 0.0f;
    building->Update(3, 0.4f);
    // A second update after the destruction, so that a move that came one frame late would be
    // noticed too.
    building->Update(4, 0.5f);
    EXPECT_EQ(moves.size(), 2u);
}

TEST_F(DisplayBuildingTest, TheShownProgressClosesOnTheLogicsWithinATurn) {
    m_Logic.Part.Progress = 0.5f;
    auto building = Make();
    // With no progress shown yet, 0.5 is taken over at once, although half of turn 9 has still to
    // run.
    building->Update(9, 0.95f);
    EXPECT_FLOAT_EQ(building->GetConstructionProgress(), 0.5f);
    m_Logic.Part.Progress = 0.6f;
    building->Update(10, 1.05f);
    // Turn 10 runs from 1.0 to 1.1 s, so half of it is over at 1.05 and half the gap is closed:
    // 0.5 + 0.1 * 0.5 = 0.55.
    EXPECT_FLOAT_EQ(building->GetConstructionProgress(), 0.55f);
    building->Update(10, 1.08f);
    // Each update starts from the progress shown last and not from that at the start of the turn.
    // At 1.08 it is 0.55 + 0.05 * 0.8 = 0.59, where a straight line would give 0.58.
    EXPECT_FLOAT_EQ(building->GetConstructionProgress(), 0.59f);
}

TEST_F(DisplayBuildingTest, TheNightModelShowsAboveTheThresholdOfAFinishedUnharmedBuilding) {
    auto building = Make();
    EXPECT_FLOAT_EQ(building->GetNightThreshold(), 0.3f);  // at x = y = 0
    // The threshold itself is not enough, just above it is. A light value over 1 still counts,
    // while any fire or a health below 1 turns the night model off whatever the lights say.
    const struct {
        float lights, fire, health;
        bool night;
    } cases[] = {
        {0.3f, 0.0f, 1.0f, false}, {0.31f, 0.0f, 1.0f, true}, {1.5f, 0.0f, 1.0f, true},
        {0.31f, 0.25f, 1.0f, false}, {0.31f, 0.0f, 0.75f, false}, {0.0f, 0.0f, 1.0f, false},
    };
    // Each case is a turn of its own with a matching time, so no case is judged within the turn of
    // the one before.
    uint32_t turn = 1;
    for (const auto& c : cases) {
        m_Lights = c.lights;
        m_Logic.Part.Fire = c.fire;
        m_Logic.Part.Health = c.health;
        building->Update(turn, 0.1f * turn);
        ++turn;
        EXPECT_EQ(building->IsNightModelShown(), c.night) << c.lights << " " << c.fire << " " << c.health;
        // The night clump is looked at just where one is expected, and its model tells that it is
        // the night one and not another clump of the building.
        if (c.night) EXPECT_EQ(ED::GetLoadedModel(building->GetNightClump()), m_Models[kNightModel].get());
    }
}

TEST_F(DisplayBuildingTest, FireAndDamageTakeTheFireNodesAndTheCollapseBurstLastsTwoSeconds) {
    auto building = Make();
    building->Update(1, 0.1f);
    EXPECT_TRUE(m_Particles.Alive.empty());
    // Four nodes: fire 0.25 burns at the first, health 0.5 damages the next.
    m_Logic.Part.Fire = 0.25f;
    m_Logic.Part.Health = 0.5f;
    // The counts fit shares of the four nodes: 4 * 0.25 = 1 burns, 4 * 0.5 = 2 are harmed in all,
    // and the burning one is taken off, which leaves 1 for the damage.
    building->Update(2, 0.2f);
    EXPECT_EQ(m_Particles.Nodes(2), std::vector<int32_t>{300});
    EXPECT_EQ(m_Particles.Nodes(3), std::vector<int32_t>{301});
    // More fire starts on the next node; the damage keeps its one
    // particle, as the lists follow the counts of their nodes.
    m_Logic.Part.Fire = 0.5f;
    m_Logic.Part.Health = 0.25f;
    building->Update(3, 0.3f);
    EXPECT_EQ(m_Particles.Nodes(2), (std::vector<int32_t>{300, 301}));
    // Three are harmed and two of them burn, so the damage still has one particle. It is not moved
    // on, so node 301 now carries fire and damage together.
    EXPECT_EQ(m_Particles.Nodes(3), std::vector<int32_t>{301});

    // Destroyed: the smoke bursts at every fire node for two seconds.
    m_Logic.Part.Health = 0.0f;
    building->Update(4, 0.5f);
    EXPECT_TRUE(building->IsDestroyed());
    // The destroyed building is hidden through the same flag the camera uses, and the smoke takes
    // its place.
    EXPECT_TRUE(building->IsCameraCulled());
    ASSERT_EQ(building->GetSmokeParticles().size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(building->GetSmokeParticles()[i].Frame->GetHAnimNodeID(), int32_t(300 + i));
    building->Update(5, 1.5f);
    // Has to hold before the next lines, which read the first smoke particle by index.
    ASSERT_TRUE(building->IsCollapseRunning());
    // Half-way, the smoke has sunk by an eighth of its height over the ground.
    const uint32_t first = building->GetSmokeParticles()[0].Handle;
    // Checked first because operator[] on the map would add a position of 0 for a particle that
    // was never moved.
    ASSERT_EQ(m_Particles.Moved.count(first), 1u);
    // The smoke started at 100, and an eighth of that is 12.5.
    EXPECT_FLOAT_EQ(m_Particles.Moved[first].z, 87.5f);
    building->Update(25, 2.5f);  // 2 s after the start
    // Exactly two seconds still count as running. The times 0.5, 2.5 and 2.5625 are exact as
    // floats, so no rounding decides the edge.
    EXPECT_TRUE(building->IsCollapseRunning());
    building->Update(26, 2.5625f);
    EXPECT_FALSE(building->IsCollapseRunning());
    // The handle was kept from before, as it is the spy and not the building that tells whether
    // the particle is gone.
    EXPECT_FALSE(m_Particles.Exists(first));
}

TEST_F(DisplayBuildingTest, EmittersRunWhileASettlerIsInsideExceptAtTheKeptNodes) {
    auto building = Make();
    // Finds the atomic that has particle data at the given node and reads the emit flag of its
    // first emitter. A node without one is reported as a failure, since a plain false would look
    // like a stopped emitter.
    const auto emitting = [&](int32_t node) {
        for (Kit::Atomic* atomic : building->GetMainClump()->Atomics()) {
            if (atomic->GetParticleData() != nullptr && atomic->GetFrame()->GetHAnimNodeID() == node) {
                return (atomic->GetParticleData()->emitters[0]->Flags() & Kit::EMITTER_EMIT) != 0;
            }
        }
        ADD_FAILURE() << "no emitter at " << node;
        return false;
    };
    building->Update(1, 0.1f);
    EXPECT_FALSE(building->AreEmittersRunning());
    EXPECT_FALSE(emitting(300));
    // Nodes 100 and 500 keep emitting in the empty building, while 300 waits for a settler.
    EXPECT_TRUE(emitting(100));
    EXPECT_TRUE(emitting(500));
    m_Logic.Part.Inside = true;
    building->Update(2, 0.2f);
    EXPECT_TRUE(building->AreEmittersRunning());
    EXPECT_TRUE(emitting(300));
    // An unfinished building stops every emitter.
    m_Logic.Part.Progress = 0.5f;
    building->Update(3, 0.35f);
    // The settler is still inside, so it is the progress that stops the emitters, and this time
    // the kept nodes stop as well.
    EXPECT_FALSE(emitting(300));
    EXPECT_FALSE(emitting(100));
    EXPECT_FALSE(emitting(500));
}

TEST_F(DisplayBuildingTest, TheOutStockPileShowsTheVariantOfTheAmountAtItsNode) {
    // Made under the models' key so that the display can find it. The props below give just
    // Pile01, and the other variants are reached from there.
    Tw::CIDManager models{ED::kModelsIDManagerKey};
    for (const char* name : {"Pile01", "Pile02", "Pile03", "Pile04"}) {
        const uint32_t id = models.RegisterID(name);
        m_Models[id] = EDEntityTest::MakeNodeModel(name, 20.0f, {}, {});
    }
    COutStockStandIn stock;
    m_Logic.Slot = &stock;
    // These props have to outlive the building: FloorValue is changed after Make and the next
    // update already follows it. Being declared first, they are destroyed after it.
    ED::COutStockBehaviorProps pileProps;
    pileProps.Class = ED::COutStockBehavior::kClassId;
    pileProps.BehaviorIndex = 2;
    pileProps.StockModel = models.GetIDByName("Pile01");
    m_Props.Behaviors.push_back(&pileProps);
    auto building = Make();
    // The behaviour was made during Make, so the list can be emptied at once and the fixture's
    // props keep no pointer to a local.
    m_Props.Behaviors.clear();
    ASSERT_EQ(building->GetBehaviours().size(), 1u);
    const auto* behaviour = dynamic_cast<const ED::COutStockBehavior*>(building->GetBehaviours()[0]);
    ASSERT_NE(behaviour, nullptr);
    const auto shown = [&]() -> std::string {
        Kit::Clump* pileClump = behaviour->GetPile().GetClump();
        const ED::CLoadedModel* model = pileClump != nullptr ? ED::GetLoadedModel(pileClump) : nullptr;
        return model != nullptr ? model->Name : "";
    };
    // Reads through the pile's clump, so it may be called just while a pile is shown.
    const auto playerByte = [&] {
        return TwRw::GetAtomData(behaviour->GetPile().GetClump()->Atomics()[0])->PlayerColor;
    };

    // Limit 20 and capacity 20: 7 goods are three tenths of the pile.
    stock.Stock = {EGL::CGoodAmount{1, 7}};
    building->Update(1, 0.1f);
    // 7 / 20 * 10 = 3.5, which the floor rule cuts to 3.
    EXPECT_EQ(behaviour->GetShownCount(), 3u);
    EXPECT_EQ(shown(), "Pile03");
    // At the out-stock node, on a frame of its own, in the world.
    Kit::Clump* pileClump = behaviour->GetPile().GetClump();
    EXPECT_FLOAT_EQ(pileClump->GetFrame()->GetLTM()->pos.x, 199.0f);
    EXPECT_EQ(pileClump->GetFrame()->GetParent(), nullptr);
    EXPECT_EQ(pileClump->GetWorld(), m_World);
    EXPECT_EQ(behaviour->GetPile().GetNodeID(), 199);
    // The low seven bits are the player. The top bit is masked out here as it has a meaning of its
    // own, checked further down.
    EXPECT_EQ(playerByte() & 0x7F, 1);
    // Rounded up without the floor rule.
    pileProps.FloorValue = false;
    stock.Stock = {EGL::CGoodAmount{1, 6}};
    building->Update(2, 0.2f);
    // 6 / 20 * 10 is exactly 3 and stays 3, while the 7 goods that follow give 3.5 and go up to 4.
    // Rounding up thus adds nothing to a whole number.
    EXPECT_EQ(shown(), "Pile03");
    stock.Stock = {EGL::CGoodAmount{1, 7}};
    building->Update(3, 0.3f);
    EXPECT_EQ(shown(), "Pile04");
    // A variant that is not there shows nothing.
    stock.Stock = {EGL::CGoodAmount{1, 19}};
    building->Update(4, 0.4f);
    // 19 / 20 * 10 = 9.5 goes up to 10, and no Pile10 is registered. The count is still kept, so
    // it alone does not tell whether a pile is visible.
    EXPECT_EQ(behaviour->GetShownCount(), 10u);
    EXPECT_EQ(shown(), "");
    // Remembered in the fog: the top bit of the pile's player byte.
    stock.Stock = {EGL::CGoodAmount{1, 2}};
    building->Update(5, 0.5f);
    building->SetRememberedInFog(true);
    // Still turn 5 and the same stock: the mark reaches the pile that is already there.
    building->Update(5, 0.55f);
    ASSERT_EQ(shown(), "Pile01");
    EXPECT_EQ(playerByte() & 0x80, 0x80);
    // Culled by the close camera for a frame (the building clears the flag
    // after its behaviours): no pile in that frame, the pile again after.
    building->SetCameraCulled(true);
    building->Update(5, 0.6f);
    EXPECT_EQ(shown(), "");
    EXPECT_FALSE(building->IsCameraCulled());
    building->Update(5, 0.7f);
    EXPECT_EQ(shown(), "Pile01");
    // An empty stock removes the pile.
    stock.Stock.clear();
    building->Update(6, 0.8f);
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(behaviour->GetShownCount(), ED::COutStockBehavior::kNothingShown);
}

TEST(BuildingBanners, TheStateFollowsTheCountAndTheModelTheTable) {
    // A count of 0 or less is state 1 even when the maximum is 0 too, so that test comes first.
    // From the maximum up the state is 3, and anything between is 2.
    const struct {
        int32_t count, maximum;
        uint32_t state;
    } cases[] = {{0, 3, 1}, {-2, 3, 1}, {1, 3, 2}, {2, 3, 2}, {3, 3, 3}, {4, 3, 3}, {0, 0, 1}, {1, 0, 3}};
    for (const auto& c : cases) EXPECT_EQ(ED::GetBannerState(c.count, c.maximum), c.state) << c.count << "/" << c.maximum;

    Tw::CIDManager states, models;
    // The order matters: the ids given out here have to match the states 1, 2 and 3, as the lookup
    // below finds "Full" under 3.
    for (const char* name : {"Empty", "Occupied", "Full"}) states.RegisterID(name);
    models.RegisterID("Flag_Low");
    models.RegisterID("Flag_High");
    Tw::CIDGroupsEx groups(&states, &models);
    const uint32_t small = groups.AddGroup("Small");
    groups.AddItem(small, "Full", "Flag_High");
    EXPECT_EQ(ED::GetBannerModel(groups, small, 3), models.GetIDByName("Flag_High"));
    EXPECT_EQ(ED::GetBannerModel(groups, small, 1), 0u);       // not given
    EXPECT_EQ(ED::GetBannerModel(groups, small + 1, 3), 0u);   // no such group
    EXPECT_EQ(ED::GetBannerModel(groups, small, 9), 0u);       // no such state
}

TEST_F(DisplayBuildingTest, AnAttachedModelFollowsItsNodeUntilAnotherReplacesIt) {
    auto building = Make();
    building->Attach(building->GetMainClump(), kSiteModel, 300, 1, false);
    Kit::Clump* attached = building->GetAttachedModel().GetClump();
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(attached->GetFrame()->GetParent()->GetHAnimNodeID(), 300);
    EXPECT_EQ(attached->GetWorld(), m_World);
    building->Attach(building->GetMainClump(), kSiteModel, 300, 1, false);
    // Asking for the same model at the same node again must not make a new clump, as a caller may
    // repeat the call.
    EXPECT_EQ(building->GetAttachedModel().GetClump(), attached);  // the same: kept
    building->Attach(building->GetMainClump(), kNightModel, 777, 1, true);  // no such node: the clump's frame
    ASSERT_NE(building->GetAttachedModel().GetClump(), nullptr);
    EXPECT_EQ(ED::GetLoadedModel(building->GetAttachedModel().GetClump()), m_Models[kNightModel].get());
    EXPECT_EQ(building->GetAttachedModel().GetClump()->GetFrame()->GetParent(), nullptr);  // a frame of its own
    // No update has run, so the building has put neither a site nor a night model into the world,
    // and exactly two clumps are its own.
    const size_t clumps = m_World->Clumps().size();
    building.reset();
    EXPECT_EQ(m_World->Clumps().size(), clumps - 2);  // the building and the attached model
}

// Without the logic's building part (another entity kind) the building
// shows its model and nothing else.
TEST_F(DisplayBuildingTest, WithoutTheLogicsBuildingPartOnlyTheModelShows) {
    // In a building with the logic's part this progress would bring up the site and clip the
    // model. The entity made below has no such part and must not show it.
    m_Logic.Part.Progress = 0.2f;
    m_Props.Decal = kSiteModel;
    auto building = Make();
    ASSERT_NE(building->GetDecalClump(), nullptr);
    // Implements the bare entity interface with the same type 4, so it gets the same props,
    // construction site included.
    class CPlainLogic final : public EGL::IEntityDisplay {
    public:
        EGL::ISlot* GetTypeSlotValue(uint32_t) const override { return nullptr; }
        void GetIDs(uint32_t& id, uint32_t& type, uint32_t& model, float& x, float& y) const override {
            id = 0x1000A, type = 4, model = 0, x = y = 0;
        }
        void GetIdentity(uint32_t& type, uint32_t& id, int32_t& player, uint32_t& model) const override {
            type = 4, id = 0x1000A, player = 1, model = 0;
        }
        void GetPlacement(float& x, float& y, float& h, float& o, float& s, uint8_t& f) override {
            x = y = h = o = 0, s = 1, f = 0;
        }
        bool IsDoNotExecute() const override { return false; }
        uint32_t GetAccessCategoryMask() const override { return 0; }
        bool IsVisible() const override { return true; }
    } plain;
    std::unique_ptr<ED::IVisibleDisplayEntity> made = m_Factory->CreateDisplayEntity(ED::CDisplayBuilding::kClassId, plain);
    auto* other = dynamic_cast<ED::CDisplayBuilding*>(made.get());
    ASSERT_NE(other, nullptr);
    other->Update(1, 0.1f);
    EXPECT_NE(other->GetMainClump(), nullptr);
    EXPECT_EQ(other->GetConstructionSiteClump(), nullptr);
    // Without a part to ask, the building counts as finished: full progress and no clipping.
    EXPECT_EQ(other->GetConstructionProgress(), 1.0f);
    EXPECT_EQ(other->GetClipHeight(other->GetMainClump()), -1.0f);
}

}  // namespace
