// The sample bee hive on a running logic: its swarm of bees is there only
// while honey grows (the weather of a month in which it does not grow takes
// it away), its alert is switched on with the swarm and off without it, a
// save and load makes no second swarm, and removing the hive removes the
// swarm.  The same rule as a behaviour on another entity.

#include <gtest/gtest.h>

#include <vector>

#include "EGameLogic/Animals/AlertableBehavior.h"
#include "EGameLogic/Animals/BeeHive.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"
#include "TwLib/IDManager/IDManager.h"

namespace GGlue::SampleData {
namespace {

// The alert switches the hive hears.
struct SAlertSwitches {
    std::vector<bool> Values;
    void OnEvent(Tw::CEvent& event) {
        if (auto* value = dynamic_cast<EGL::CEventValueBool*>(&event)) Values.push_back(value->Value);
    }
};

class BeeHiveTest : public CSampleLogicWorld {
protected:
    void SetUp() override {
        CSampleLogicWorld::SetUp();
        EGL::CStaticClimateZoneID::GetList().ResolveAll();
        Seasons().LoadClimateZone(EGL::CLIMATE_ZONE_GENERIC.GetID());
        const uint32_t honey = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey)->GetIDByName("G_HoneyComb");
        for (int32_t month = 1; month <= 12; ++month) {
            (Seasons().IsGoodTypeGrowingInMonth(honey, month) ? m_Growing : m_NotGrowing) = month;
        }
        ASSERT_NE(m_Growing, 0);
        ASSERT_NE(m_NotGrowing, 0);
    }
    EGL::CSeasonsHandler& Seasons() { return *Logic().GetSeasonsHandler(); }
    // The weather of the month stands in for the drawn one.
    void WeatherOf(bool honeyGrows) {
        Seasons().InitWeatherEventFromMonth(honeyGrows ? m_Growing : m_NotGrowing);
        Seasons().ActivateWeatherEvent();
    }

    int32_t m_Growing = 0;
    int32_t m_NotGrowing = 0;
};

TEST_F(BeeHiveTest, TheSwarmIsThereOnlyWhileHoneyGrowsAndGoesWithTheHive) {
    WeatherOf(false);
    const uint32_t hive = Make("B_Beehive", 3000.0f, 3000.0f, 1);
    ASSERT_NE(EntityAs<EGL::CBeeHive>(hive), nullptr);
    SAlertSwitches alert;
    Entity(hive)->AddEventHandler(EGL::CAlertableBehavior::kEventSetEnabled,
                                  EGL::NewHandler<Tw::CEvent>(&alert, &SAlertSwitches::OnEvent));
    Turns(20);
    EXPECT_EQ(EntityAs<EGL::CBeeHive>(hive)->BeeEffect, 0);
    EXPECT_EQ(LiveEffects("FX_BeeSwarm"), 0);
    EXPECT_TRUE(alert.Values.empty());

    // The first check in a month in which honey grows makes the swarm and
    // switches the alert on.
    WeatherOf(true);
    Turns(10);
    EXPECT_NE(EntityAs<EGL::CBeeHive>(hive)->BeeEffect, 0);
    EXPECT_EQ(LiveEffects("FX_BeeSwarm"), 1);
    EXPECT_EQ(alert.Values, std::vector<bool>{true});

    // A save and load keeps the swarm and makes no second one.
    const int32_t swarm = EntityAs<EGL::CBeeHive>(hive)->BeeEffect;
    Reload();
    Turns(30);
    EXPECT_EQ(EntityAs<EGL::CBeeHive>(hive)->BeeEffect, swarm);
    EXPECT_EQ(LiveEffects("FX_BeeSwarm"), 1);

    // Without honey growing the swarm goes; removing the hive takes a new
    // one with it.
    SAlertSwitches after;
    Entity(hive)->AddEventHandler(EGL::CAlertableBehavior::kEventSetEnabled,
                                  EGL::NewHandler<Tw::CEvent>(&after, &SAlertSwitches::OnEvent));
    WeatherOf(false);
    Turns(10);
    EXPECT_EQ(EntityAs<EGL::CBeeHive>(hive)->BeeEffect, 0);
    EXPECT_EQ(LiveEffects("FX_BeeSwarm"), 0);
    WeatherOf(true);
    Turns(10);
    EXPECT_EQ(after.Values, (std::vector<bool>{false, true}));
    EXPECT_EQ(LiveEffects("FX_BeeSwarm"), 1);
    Entity(hive)->Delete(false);
    Turns(1);
    EXPECT_EQ(LiveEffects("FX_BeeSwarm"), 0);
}

TEST_F(BeeHiveTest, TheBehaviourKeepsTheSameRuleAndNeedsBothProps) {
    const uint32_t swarmType = Tw::GetIDManagerByKey(EGL::kEffectTypesIDManagerKey)->GetIDByName("FX_BeeSwarm");
    ASSERT_NE(swarmType, 0u);
    EGL::CBeeHiveBehaviorProps props;
    props.Swarm.SwarmEffect = swarmType;
    // A rock with the behaviour is a hive.
    WeatherOf(true);
    const uint32_t rock = Make("D_Rock", 3000.0f, 3000.0f, 0);
    auto* hive = new EGL::CBeeHiveBehavior();
    Entity(rock)->AddBehavior(hive);
    hive->AttachToEntity(rock);
    hive->InitFromProperties(&props);
    Turns(2);
    EXPECT_NE(hive->BeeEffect, 0);
    EXPECT_EQ(LiveEffects("FX_BeeSwarm"), 1);
    WeatherOf(false);
    Turns(2);
    EXPECT_EQ(hive->BeeEffect, 0);
    EXPECT_EQ(LiveEffects("FX_BeeSwarm"), 0);
    WeatherOf(true);
    Turns(2);
    Entity(rock)->Delete(false);
    Turns(1);
    EXPECT_EQ(LiveEffects("FX_BeeSwarm"), 0);

    // Props without a swarm effect or a good delete the entity.
    for (const bool withEffect : {false, true}) {
        EGL::CBeeHiveBehaviorProps lacking;
        lacking.Swarm.SwarmEffect = withEffect ? swarmType : 0;
        if (withEffect) lacking.Swarm.GoodType = 0;
        const uint32_t other = Make("D_Rock", 3500.0f, 3000.0f, 0);
        auto* behaviour = new EGL::CBeeHiveBehavior();
        Entity(other)->AddBehavior(behaviour);
        behaviour->AttachToEntity(other);
        behaviour->InitFromProperties(&lacking);
        EXPECT_EQ(Entity(other), nullptr) << withEffect;
        Turns(1);
    }
}

}  // namespace
}  // namespace GGlue::SampleData
