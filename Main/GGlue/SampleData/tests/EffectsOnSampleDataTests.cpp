// The logic effects of the sample data on a running logic: fires, swarms
// over the pits and flowers, arrows and catapult stones, the seasonal
// chimney smoke, and a long run of swarms, fires and shots that goes on the
// same after a save and load.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "EGameLogic/Effects/ArrowEffect.h"
#include "EGameLogic/Effects/EffectFire.h"
#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Effects/ProjectileEffectCreator.h"
#include "EGameLogic/Effects/SeasonalEffectProxy.h"
#include "EGameLogic/Effects/SplashEffect.h"
#include "EGameLogic/Effects/SwarmEffect.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/VisualSlots/PermanentEffectBehavior.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Testing/TestSupport.h"

namespace GGlue::SampleData {
namespace {

using EffectsOnSampleDataTest = CSampleLogicWorld;

uint32_t SampleEffectType(const char* name) {
    return Tw::GetIDManagerByKey(EGL::kEffectTypesIDManagerKey)->GetIDByName(name);
}

EGL::CEffect* SampleEffect(uint32_t id) { return EGL::GetEffectManager()->LookupEntityByID(id); }

// The live effects of a type.
std::vector<EGL::CEffect*> SampleEffectsOfType(uint32_t type) {
    std::vector<EGL::CEffect*> found;
    const EGL::CEffectManager& effects = *EGL::GetEffectManager();
    for (int32_t slot = 1; slot <= effects.GetHighestUsedSlot(); ++slot) {
        EGL::CEffect* effect = effects.GetSlot(slot).Item;
        if (effect != nullptr && !effect->IsRemovedFromLogic() && effect->EffectType == type) found.push_back(effect);
    }
    return found;
}

EGL::CProjectileEffectCreator SampleShot(const char* type, EGL::CEntity& shooter, EGL::CEntity& target,
                                         int32_t damage) {
    EGL::CProjectileEffectCreator shot;
    shot.Type = SampleEffectType(type);
    shot.Position = shooter.GetPosition();
    shot.StartPos = shooter.GetPosition();
    shot.TargetPos = target.GetPosition();
    shot.FiringEntityID = static_cast<int32_t>(shooter.GetID());
    shot.TargetEntityID = static_cast<int32_t>(target.GetID());
    shot.Damage = damage;
    return shot;
}

TEST_F(EffectsOnSampleDataTest, TheEffectTypesMakeTheirClassesWithTheirProps) {
    const EGL::CEffectsProps& all = *EGL::GetEffectManager()->GetEffectsProps();
    const auto* fire = dynamic_cast<const EGL::CEffectFireProps*>(all.GetEffects()[SampleEffectType("FXFire")]);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->SpreadTime, 100);
    EXPECT_EQ(fire->SpreadRadius, 300.0f);
    EXPECT_NE(fire->SoundID, 0u);
    const auto* bees = dynamic_cast<const EGL::CSwarmEffectProps*>(all.GetEffects()[SampleEffectType("FX_BeeSwarm")]);
    ASSERT_NE(bees, nullptr);
    EXPECT_EQ(bees->TargetTypes, (std::vector<uint32_t>{TypeOf("D_Flowers"), TypeOf("B_Beehive")}));
    const auto* stone =
        dynamic_cast<const EGL::CSplashEffectProps*>(all.GetEffects()[SampleEffectType("FX_CatapultStone")]);
    ASSERT_NE(stone, nullptr);
    EXPECT_EQ(stone->DamageRadiusList.size(), 3u);
    EXPECT_EQ(stone->ImpactEffectID, SampleEffectType("FXCrushBuildingFloor"));
    // Dry weather on a new map: the proxy stands for the chimney smoke.
    EXPECT_EQ(EGL::ResolveSeasonalEffectType(SampleEffectType("FX_SeasonalChimneySmoke")),
              SampleEffectType("FX_ChimneySmoke"));

    const uint32_t id = Logic().CreateEffect(SampleEffectType("FXFire"), EGL::C2DVector(3000, 3000), 1);
    auto* made = dynamic_cast<EGL::CEffectFire*>(SampleEffect(id));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetFireProps(), fire);
    EXPECT_TRUE(made->Expires());
    made->BindToBurningEntity(Make("B_Tavern", 3000.0f, 3000.0f));
    Turns(302);  // 30 s and the tick after
    EXPECT_EQ(SampleEffect(id), nullptr);
}

TEST_F(EffectsOnSampleDataTest, AnArrowHurtsItsTargetAndLeavesItsImpact) {
    EGL::CEntity* bow = Entity(Make("U_MilitaryBow", 2000.0f, 2000.0f, 1));
    EGL::CEntity* woodcutter = Entity(Make("U_Woodcutter", 2600.0f, 2000.0f, 2));
    ASSERT_NE(bow, nullptr);
    ASSERT_NE(woodcutter, nullptr);
    const int32_t health = woodcutter->Health;
    const uint32_t id = EGL::GetEffectManager()->CreateEffect(SampleShot("FX_Arrow", *bow, *woodcutter, 7));
    ASSERT_NE(dynamic_cast<EGL::CArrowEffect*>(SampleEffect(id)), nullptr);
    Turns(3);  // 600 units at 150 a turn: still flying
    EXPECT_EQ(woodcutter->Health, health);
    Turns(3);
    EXPECT_EQ(SampleEffect(id), nullptr);
    EXPECT_EQ(woodcutter->Health, health - 7);
    const std::vector<EGL::CEffect*> impacts = SampleEffectsOfType(SampleEffectType("FX_ArrowImpact"));
    ASSERT_EQ(impacts.size(), 1u);
    EXPECT_EQ(impacts[0]->Position, woodcutter->GetPosition());
}

// Bowmen ordered to attack an enemy battalion shoot: arrows from their
// soldiers at the enemy, each leaving its impact where it lands.
TEST_F(EffectsOnSampleDataTest, BowmenShootArrowsAtAnEnemyBattalion) {
    MakeHostile(1, 2);
    const uint32_t bows = Logic().CreateBattalion(TypeOf("U_MilitaryBow"), EGL::C2DVector(3000, 3000), 0.0f, 1, 6,
                                                  false);
    const uint32_t swords = Logic().CreateBattalion(TypeOf("U_MilitarySword"), EGL::C2DVector(3000, 4200), 0.0f, 2,
                                                    6, false);
    ASSERT_NE(bows, 0u);
    ASSERT_NE(swords, 0u);
    Turns(2);
    EGL::CQueuedEventAttack order(EGL::CStationaryFightBehavior::kOrderAttack, 0, static_cast<int32_t>(swords));
    Entity(bows)->HandleEvent(order);
    const uint32_t arrowType = SampleEffectType("FX_Arrow");
    std::vector<EGL::CEffect*> arrows;
    for (int32_t turn = 0; turn < 300 && arrows.empty(); ++turn) {
        Turns(1);
        arrows = SampleEffectsOfType(arrowType);
    }
    ASSERT_FALSE(arrows.empty());
    const auto* arrow = dynamic_cast<const EGL::CArrowEffect*>(arrows.front());
    ASSERT_NE(arrow, nullptr);
    // The battalion's leader shoots for its soldiers.
    EXPECT_EQ(static_cast<uint32_t>(arrow->FiringEntityID), bows);
    const EGL::CEntity* target = Entity(static_cast<uint32_t>(arrow->TargetEntityID));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->PlayerID, 2);
    const uint32_t id = arrow->GetID();
    for (int32_t turn = 0; turn < 30 && SampleEffect(id) != nullptr; ++turn) Turns(1);
    EXPECT_EQ(SampleEffect(id), nullptr);
    EXPECT_FALSE(SampleEffectsOfType(SampleEffectType("FX_ArrowImpact")).empty());
}

// A leader is never hurt by a splash, its soldiers are.
TEST_F(EffectsOnSampleDataTest, ACatapultStoneSparesLeaders) {
    EGL::CEntity* shooter = Entity(Make("U_MilitaryBow", 1000.0f, 1000.0f, 1));
    EGL::CEntity* leader = Entity(Make("U_MilitaryLeader", 2000.0f, 1000.0f, 2));
    EGL::CEntity* sword = Entity(Make("U_MilitarySword", 2050.0f, 1000.0f, 2));
    ASSERT_NE(shooter, nullptr);
    ASSERT_NE(leader, nullptr);
    ASSERT_NE(sword, nullptr);
    const int32_t leaderHealth = leader->Health;
    const int32_t swordHealth = sword->Health;
    EGL::GetEffectManager()->CreateEffect(SampleShot("FX_CatapultStone", *shooter, *leader, 10));
    Turns(20);
    EXPECT_EQ(leader->Health, leaderHealth);
    EXPECT_EQ(sword->Health, swordHealth - 10);
    EXPECT_EQ(SampleEffectsOfType(SampleEffectType("FXCrushBuildingFloor")).size(), 1u);
}

// The pit of the sample map carries its flies, which leave with it.
TEST_F(EffectsOnSampleDataTest, APitCarriesItsFliesAsLongAsItStands) {
    const uint32_t pit = Make("D_Pit", 4000.0f, 4000.0f, 0);
    ASSERT_NE(pit, 0u);
    const auto* permanent = Entity(pit)->GetBehavior<EGL::CPermanentEffectBehavior>();
    ASSERT_NE(permanent, nullptr);
    ASSERT_EQ(permanent->Effects.size(), 1u);
    const uint32_t flies = static_cast<uint32_t>(permanent->Effects[0]);
    auto* swarm = dynamic_cast<EGL::CSwarmEffect*>(SampleEffect(flies));
    ASSERT_NE(swarm, nullptr);
    EXPECT_EQ(swarm->Position, Entity(pit)->GetPosition());
    EXPECT_EQ(swarm->Slot.Targets.size(), 2u);
    Turns(100);
    // The flies found their pit (the only target near).
    EXPECT_NE(std::count(swarm->Slot.Targets.begin(), swarm->Slot.Targets.end(), Entity(pit)->GetPosition()), 0);
    Entity(pit)->Delete(false);
    Turns(2);
    EXPECT_EQ(SampleEffect(flies), nullptr);
}

// Left to themselves for 3,000 turns: bees chasing a settler marked as
// their target, flies over a pit and a dead deer, a catapult crewed by a
// battalion bombarding an enemy barracks (stones in flight, their splash
// and the dust of each impact, which expires; the barracks mends between
// hits), and a fire lit on a tavern every 400 turns that burns out after
// its 30 s.  Saved and loaded halfway, with a fire burning and a stone in
// the air, the logic ends in the same state, byte for byte, as without the
// break.
TEST_F(EffectsOnSampleDataTest, SwarmsFiresAndShotsGoOnTheSameAfterASaveAndLoad) {
    MakeHostile(1, 2);
    ASSERT_NE(Make("D_Pit", 2000.0f, 2000.0f, 0), 0u);
    ASSERT_NE(Make("R_ME_DeadDeer01", 2300.0f, 2100.0f, 0), 0u);
    ASSERT_NE(Make("D_Flowers", 5000.0f, 5000.0f, 0), 0u);
    ASSERT_NE(Make("D_Flowers", 5300.0f, 5200.0f, 0), 0u);
    const uint32_t bees = Logic().CreateEffect(SampleEffectType("FX_BeeSwarm"), EGL::C2DVector(5100, 5100), 0);
    ASSERT_NE(dynamic_cast<EGL::CBeeSwarmEffect*>(SampleEffect(bees)), nullptr);
    const uint32_t woodcutter = Make("U_Woodcutter", 5600.0f, 5100.0f, 1);
    ASSERT_NE(woodcutter, 0u);
    SampleEffect(bees)->AttachEntity(EGL::ATTACHMENT_ENTTIY_IS_BEE_ATTACK_TARGET, woodcutter, 0, 0);
    const uint32_t catapult = Make("U_MilitaryCatapult", 1500.0f, 5000.0f, 1);
    ASSERT_NE(catapult, 0u);
    // A battalion behind it crews it.
    const uint32_t crew =
        Logic().CreateBattalion(TypeOf("U_MilitarySword"), EGL::C2DVector(1500.0f, 4400.0f), 0.0f, 1, 6, false);
    ASSERT_NE(crew, 0u);
    Entity(crew)->AttachEntity(EGL::ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, catapult, 0, 0);
    const uint32_t barracks = Make("B_Barracks", 1500.0f, 7500.0f, 2);
    const uint32_t tavern = Make("B_Tavern", 8000.0f, 2000.0f, 1);
    ASSERT_NE(barracks, 0u);
    ASSERT_NE(tavern, 0u);
    const int32_t barracksHealth = Entity(barracks)->Health;

    // The fires lit, with the turn of each.
    std::vector<std::pair<uint32_t, uint32_t>> fires;
    int32_t stonesSeen = 0;
    int32_t lowestBarracks = barracksHealth;
    const auto run = [&](int32_t turns) {
        for (int32_t i = 0; i < turns; ++i) {
            const uint32_t turn = Logic().GetCurrentTurn();
            if (turn % 400 == 100) {
                const uint32_t fire = Logic().CreateEffect(SampleEffectType("FXFire"), Entity(tavern)->Position, 1);
                auto* burning = dynamic_cast<EGL::CEffectFire*>(SampleEffect(fire));
                ASSERT_NE(burning, nullptr);
                burning->BindToBurningEntity(tavern);
                fires.emplace_back(fire, turn);
            }
            Turns(1);
            stonesSeen += SampleEffectsOfType(SampleEffectType("FX_CatapultStone")).empty() ? 0 : 1;
            if (const EGL::CEntity* target = Entity(barracks)) {
                lowestBarracks = std::min(lowestBarracks, target->Health);
            }
        }
    };
    Turns(20);
    const std::string start = WriteSnapshot("effects-start");
    ASSERT_FALSE(start.empty());
    run(3000);
    const std::string straight = WriteSnapshot("effects-straight");
    auto* chased = dynamic_cast<EGL::CBeeSwarmEffect*>(SampleEffect(bees));
    ASSERT_NE(chased, nullptr);
    EXPECT_TRUE(chased->ObservesEntity(EGL::ATTACHMENT_ENTTIY_UNDER_BEE_ATTACK, woodcutter));
    // The stones hit (the barracks mends between hits).
    EXPECT_GT(stonesSeen, 0);
    EXPECT_LT(lowestBarracks, barracksHealth);
    // Each fire burns out in the first turn more than 300 turns after it was lit.
    ASSERT_GE(fires.size(), 7u);
    const uint32_t now = Logic().GetCurrentTurn();
    for (const auto& [fire, lit] : fires) EXPECT_EQ(SampleEffect(fire) != nullptr, lit + 300 >= now) << lit;

    Restore(start);
    fires.clear();
    run(1500);
    // On to the next stone in the air (one leaves every 40 turns).
    int32_t more = 0;
    for (; more < 40 && SampleEffectsOfType(SampleEffectType("FX_CatapultStone")).empty(); ++more) run(1);
    ASSERT_LT(more, 40);
    ASSERT_FALSE(fires.empty());
    ASSERT_NE(SampleEffect(fires.back().first), nullptr);  // burning through the save
    Reload();
    run(1500 - more);
    const std::string resumed = WriteSnapshot("effects-resumed");
    const std::string a = Tw::Testing::ReadFileBytes(straight);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == Tw::Testing::ReadFileBytes(resumed)) << "the saved states differ";
    std::error_code error;
    for (const std::string& path : {start, straight, resumed}) std::filesystem::remove(path, error);
}

}  // namespace
}  // namespace GGlue::SampleData
