// The fire effect's sound, the seasonal proxy's choice by weather, and the
// swarms' retargeting and pursuit, on the small test logic.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Effects/EffectFire.h"
#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Effects/SeasonalEffectProxy.h"
#include "EGameLogic/Effects/SwarmEffect.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/SoundEvents.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Effects/tests/EffectTestSupport.h"
#include "EGameLogic/Testing/LogicTestWorld.h"

namespace FireAndSwarmTest {

using namespace EGL;
using LogicTest::CLogicWorld;

// Turns each 3D sound event into one line of text, in order of arrival, such as "start 21
// <emitter> looped"; events of other kinds are dropped. Tests compare whole lines, so the sound,
// the emitter and the loop flag are checked together.
class CSoundSink : public Tw::IPostEvent {
public:
    void PostEvent(Tw::CEvent& event) override {
        if (auto* sound = dynamic_cast<CEventSound3d*>(&event)) {
            Lines.push_back(std::string(sound->Start ? "start " : "stop ") + std::to_string(sound->SoundID) + " " +
                            std::to_string(sound->EmitterID) + (sound->Flag ? " looped" : ""));
        }
    }
    std::vector<std::string> Lines;
};

// The logic's turn with a precipitation of the test's choice.
class CWeatherTurn : public LogicTest::CTestTurn {
public:
    int32_t GetPrecipitation() const override { return Precipitation; }
    int32_t Precipitation = 0;
};

// The world's services with the sound and the logic replaced, so that tests can read the sounds
// sent and choose the weather.
class EffectKinds : public CLogicWorld {
protected:
    void SetUp() override {
        CLogicWorld::SetUp();
        // The set is copied, changed in two places and put back, which keeps the other services of
        // the base fixture. It has to follow the base SetUp, which prepares the world they belong
        // to.
        SEntityServices services = GetEntityServices();
        services.Sound = &m_Sounds;
        services.Logic = &m_Weather;
        SetEntityServices(services);
    }

    // Without a name, one is made from the length of the type list. The list grows with each type
    // added, so the names differ: the first is FX_Kind0 and, as slot 0 is filled with null first,
    // the next is FX_Kind2.
    uint32_t AddProps(CEffectProps* props, const char* name = nullptr) {
        const std::string fallback = "FX_Kind" + std::to_string(m_EffectsProps.GetEffects().size());
        return EffectTestSupport::AddEffectProps(m_EffectsProps, props, name != nullptr ? name : fallback);
    }

    // Two clocks are set to the same number before the effects run: the world's own turn and the
    // weather object that replaced it as the logic service. Left apart, they would give effects
    // different turns depending on which one is asked.
    void Turn(uint32_t turn) {
        m_Turn.Turn = turn;
        m_Weather.Turn = turn;
        m_Effects->ExecuteTurn();
    }

    void SaveAndLoad() { EffectTestSupport::SaveAndLoadEffects(*m_Effects); }

    CSoundSink m_Sounds;
    CWeatherTurn m_Weather;
};

TEST_F(EffectKinds, AFireStopsItsSoundEvenWhenItWasNeverBound) {
    auto* props = new CEffectFireProps();
    props->Class = CEffectFire::kClassId;
    props->SoundID = 21;
    // The name matters here: the fire made without a type at the end of the test finds this type
    // by it.
    const uint32_t type = AddProps(props, "FXFire");
    EXPECT_EQ(props->SpreadTime, 300);
    EXPECT_EQ(props->SpreadDelay, 300);
    EXPECT_EQ(props->SpreadRadius, 12.5f);
    CEntity* building = Create(LogicTest::TypeBuilding);
    const uint32_t bound = m_Effects->CreateEffect(type, C2DVector(10, 20), 0);
    const uint32_t unbound = m_Effects->CreateEffect(type, C2DVector(30, 40), 0);
    auto* fire = dynamic_cast<CEffectFire*>(m_Effects->LookupEntityByID(bound));
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->GetFireProps(), props);
    fire->BindToBurningEntity(0x7777);  // no such entity: nothing
    EXPECT_TRUE(m_Sounds.Lines.empty());
    fire->BindToBurningEntity(building->GetID());
    // Effects appear as sound emitters under their identifier with the top bit set, so the
    // expected lines are built from that value.
    const std::string boundHandle = std::to_string(bound | 0x80000000u);
    const std::string unboundHandle = std::to_string(unbound | 0x80000000u);
    EXPECT_EQ(m_Sounds.Lines, std::vector<std::string>{"start 21 " + boundHandle + " looped"});
    m_Effects->RemoveEffect(unbound);
    m_Effects->RemoveEffect(bound);
    Turn(1);
    const std::vector<std::string> expected = {"start 21 " + boundHandle + " looped",
                                               "stop 21 " + boundHandle + " looped",
                                               "stop 21 " + unboundHandle + " looped"};
    // The start stays in front; only the two stops are sorted, so the test does not depend on
    // which fire is destroyed first.
    std::vector<std::string> got = m_Sounds.Lines;
    std::sort(got.begin() + 1, got.end());
    EXPECT_EQ(got, expected);
    // A fire made without a type takes "FXFire" by name and has no props
    // until it is created from them: its stop names no sound.
    m_Sounds.Lines.clear();
    {
        CEffectFire bare;
        EXPECT_EQ(bare.EffectType, type);
        EXPECT_EQ(bare.GetFireProps(), nullptr);
    }
    ASSERT_EQ(m_Sounds.Lines.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the emitter open.
    EXPECT_EQ(m_Sounds.Lines[0].rfind("stop 0 ", 0), 0u);
}

TEST_F(EffectKinds, AFireKeepsItsSpreadingStateThroughASave) {
    auto* props = new CEffectFireProps();
    props->Class = CEffectFire::kClassId;
    const uint32_t type = AddProps(props);
    const uint32_t id = m_Effects->CreateEffect(type, C2DVector(10, 20), 0);
    auto* fire = dynamic_cast<CEffectFire*>(m_Effects->LookupEntityByID(id));
    ASSERT_NE(fire, nullptr);
    fire->LastSpreadTime = 55;
    fire->HasSpread = true;
    // Loading empties the table and makes new objects, so the old pointer is dead and the fire is
    // looked up again by its unchanged identifier. Its props must be the very same object, linked
    // again and not copied.
    SaveAndLoad();
    fire = dynamic_cast<CEffectFire*>(m_Effects->LookupEntityByID(id));
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->LastSpreadTime, 55);
    EXPECT_TRUE(fire->HasSpread);
    EXPECT_EQ(fire->GetFireProps(), props);
}

TEST_F(EffectKinds, AProxyStandsForTheEffectOfTheWeather) {
    const uint32_t dry = AddEffectType(0, 0.0f);
    const uint32_t wet = AddEffectType(0, 0.0f);
    const uint32_t white = AddEffectType(0, 0.0f);
    auto* props = new CSeasonalEffectProxyProps();
    props->Class = CSeasonalEffectProxy::kClassId;
    props->Effects = {dry, wet, white};
    const uint32_t proxy = AddProps(props);
    auto* noRain = new CSeasonalEffectProxyProps();
    // The middle entry is 0, so rain resolves to no effect at all instead of falling back to the
    // dry one. Class is not set, and the type still has to resolve as a proxy.
    noRain->Effects = {dry, 0, white};
    const uint32_t partial = AddProps(noRain);
    // Precipitation is the index into Effects, with -1 taken as 0. Types that are no proxy, and
    // numbers such as 9999 that name no type, come back unchanged.
    const struct {
        uint32_t type;
        int32_t precipitation;
        uint32_t resolved;
    } cases[] = {{proxy, 0, dry},   {proxy, 1, wet},   {proxy, 2, white}, {proxy, -1, dry},
                 {partial, 1, 0},   {partial, 2, white}, {dry, 1, dry},   {dry, 2, dry},
                 {9999, 1, 9999}};
    for (const auto& c : cases) {
        m_Weather.Precipitation = c.precipitation;
        EXPECT_EQ(ResolveSeasonalEffectType(c.type), c.resolved) << c.type << " " << c.precipitation;
    }
    SPreloadResourceIDs lists;
    // The empty entry must not reach the preload list, which would otherwise ask for effect 0.
    noRain->CollectResourceIDs(lists);
    EXPECT_EQ(lists.Effects, (std::vector<uint32_t>{dry, white}));
    // Creating an effect does not resolve its type: the precipitation is still 1 from the last
    // case, yet the result is the proxy itself and not the wet effect.
    EXPECT_NE(dynamic_cast<CSeasonalEffectProxy*>(m_Effects->LookupEntityByID(
                  m_Effects->CreateEffect(proxy, C2DVector(), 0))),
              nullptr);
}

class Swarms : public EffectKinds {
protected:
    // Adds a swarm type that differs only in class, interval, number of sub-swarms and target
    // types. An interval of 0 turns retargeting off.
    uint32_t AddSwarm(uint32_t classId, float interval, uint32_t targets, std::vector<uint32_t> types) {
        auto* props = new CSwarmEffectProps();
        props->Class = classId;
        props->TargetSwitchInterval = interval;
        props->NumberOfTargets = targets;
        props->Radius = 500.0f;
        props->SwarmSpeedInMeterPerSecond = 2.0f;  // 20 units a turn
        props->SwarmSpeedModifier = 1.5f;
        props->TargetTypes = std::move(types);
        return AddProps(props);
    }
};

// An interval of 2 s is 20 turns: the first retargeting is in the first turn
// more than 20 turns after the last.
TEST_F(Swarms, ASwarmRetargetsOneSubSwarmPerInterval) {
    // 200 units from the swarms, so inside their radius of 500 and clearly apart from their
    // starting targets.
    CEntity* flower = Create(LogicTest::TypeBuilding, C2DVector(1200, 1000));
    const uint32_t type = AddSwarm(CSwarmEffect::kClassId, 2.0f, 3, {LogicTest::TypeBuilding});
    const uint32_t never = AddSwarm(CSwarmEffect::kClassId, 0.0f, 3, {LogicTest::TypeBuilding});
    m_Turn.Turn = 5;
    auto* swarm = dynamic_cast<CSwarmEffect*>(m_Effects->LookupEntityByID(
        m_Effects->CreateEffect(type, C2DVector(1000, 1000), 0)));
    auto* idle = dynamic_cast<CSwarmEffect*>(m_Effects->LookupEntityByID(
        m_Effects->CreateEffect(never, C2DVector(1000, 1000), 0)));
    ASSERT_NE(swarm, nullptr);
    ASSERT_EQ(swarm->Slot.Targets.size(), 3u);
    EXPECT_EQ(swarm->Slot.SpeedModifier, 1.5f);
    // Creation leaves this at 0, as the idle swarm shows below. Without the line the first
    // retargeting would fall due in turn 21 instead of 26.
    swarm->LastUpdateTurn = 5;
    const auto moved = [&](const CSwarmEffect& s) {
        int count = 0;
        for (const C2DVector& t : s.Slot.Targets) count += t == flower->GetPosition() ? 1 : 0;
        return count;
    };
    // In turn 25 the difference is 25 - 5 = 20, which is not yet more than 20; turn 26 gives 21.
    for (uint32_t turn = 6; turn <= 25; ++turn) Turn(turn);
    EXPECT_EQ(moved(*swarm), 0);
    EXPECT_EQ(swarm->LastUpdateTurn, 5);
    Turn(26);
    EXPECT_EQ(moved(*swarm), 1);
    EXPECT_EQ(swarm->LastUpdateTurn, 26);
    // Counting from 26, the next retargetings fall due in turns 47, 68 and so on, 17 of them by
    // turn 400. At least two moved targets are asked for, not three, so the result does not hang
    // on which sub-swarms get picked.
    for (uint32_t turn = 27; turn <= 400; ++turn) Turn(turn);
    EXPECT_EQ(moved(*idle), 0);
    EXPECT_EQ(idle->LastUpdateTurn, 0);
    EXPECT_GE(moved(*swarm), 2);
    // The display gets the targets, no flags and the modifier.
    SSlotArgsSwarmEffect args;
    swarm->Slot.CopyArgs(args);
    EXPECT_EQ(args.SubSwarmPositions.size(), 3u);
    EXPECT_EQ(args.SubSwarmsInPersuit, 0u);
    EXPECT_EQ(args.PursuitSpeedFactor, 1.5f);
    // A negative modifier is refused and the earlier value stays.
    swarm->Slot.SetSpeedModifier(-1.0f);
    EXPECT_EQ(swarm->Slot.SpeedModifier, 1.5f);
}

// Three sub-swarms and one marked entity: sub-swarm 0 chases it, the others
// stay at their default targets; within a quarter step the entity is marked
// as under attack and told so, once.
TEST_F(Swarms, BeesChaseOneMarkedEntityPerSubSwarm) {
    // With no interval and no target types, nothing but the pursuit can move a sub-swarm in this
    // test.
    const uint32_t type = AddSwarm(CBeeSwarmEffect::kClassId, 0.0f, 3, {});
    CEntity* victim = Create(LogicTest::TypeSoldier, C2DVector(1050, 1000));
    int told = 0;
    // Counts whatever event it is given; registering it under the bee attack event is what limits
    // the count to that one.
    class CCount final : public IHandler<Tw::CEvent> {
    public:
        explicit CCount(int& count) : m_Count(count) {}
        void Handle(Tw::CEvent&) override { ++m_Count; }

    private:
        int& m_Count;
    };
    victim->AddEventHandler(CBeeSwarmEffect::kEventUnderBeeAttack, new CCount(told));
    const uint32_t id = m_Effects->CreateEffect(type, C2DVector(1000, 1000), 0);
    auto* bees = dynamic_cast<CBeeSwarmEffect*>(m_Effects->LookupEntityByID(id));
    ASSERT_NE(bees, nullptr);
    // This attachment is the mark: the bees pick their victims from the entities attached to them
    // in this way.
    bees->AttachEntity(ATTACHMENT_ENTTIY_IS_BEE_ATTACK_TARGET, victim->GetID(), 0, 0);
    Turn(1);
    EXPECT_NEAR(bees->SubSwarmPositions[0].X, 1020.0f, 1e-3f);
    EXPECT_EQ(bees->SubSwarmPositions[1], C2DVector(1000, 1000));
    EXPECT_EQ(bees->SubSwarmsInPersuit, (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(bees->Slot.UseSpeedModifierForTargets[0]);
    EXPECT_EQ(told, 0);
    Turn(2);  // 1040
    Turn(3);  // 10 left: on it, but not within a quarter step before the move
    EXPECT_EQ(told, 0);
    // The turn starts with the sub-swarm on its victim, a distance of 0 against a quarter step of
    // 20 / 4 = 5, so the attack is reported now. Turn 5 starts the same way and must not report it
    // again.
    Turn(4);
    Turn(5);
    EXPECT_EQ(bees->SubSwarmPositions[0], victim->GetPosition());
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(bees->ObservesEntity(ATTACHMENT_ENTTIY_UNDER_BEE_ATTACK, victim->GetID()));

    // The pursuit ends when the mark goes: the sub-swarm flies home.
    bees->DetachEntity(ATTACHMENT_ENTTIY_IS_BEE_ATTACK_TARGET, victim->GetID(), false);
    // Saved after the mark has gone but before a turn has noticed, so the position and the pursuit
    // flag seen next can come only from the stored state.
    SaveAndLoad();
    bees = dynamic_cast<CBeeSwarmEffect*>(m_Effects->LookupEntityByID(id));
    ASSERT_NE(bees, nullptr);
    EXPECT_EQ(bees->SubSwarmPositions[0], victim->GetPosition());
    EXPECT_EQ(bees->SubSwarmsInPersuit, (std::vector<bool>{true, false, false}));
    // The first turn without a mark clears the flag and takes one step back towards the default
    // target at 1000: 1050 - 20 = 1030.
    Turn(6);
    EXPECT_EQ(bees->SubSwarmsInPersuit, (std::vector<bool>{false, false, false}));
    EXPECT_NEAR(bees->Slot.Targets[0].X, 1030.0f, 1e-3f);
    EXPECT_FALSE(bees->Slot.UseSpeedModifierForTargets[0]);
}

// Lists saved at other lengths than the type's sub-swarms are brought to
// its number after a load, so no turn reads past them.
TEST_F(Swarms, LoadedListsFitTheSubSwarmsOfTheType) {
    const uint32_t type = AddSwarm(CBeeSwarmEffect::kClassId, 1.0f, 3, {LogicTest::TypeBuilding});
    const uint32_t id = m_Effects->CreateEffect(type, C2DVector(1000, 1000), 0);
    auto* bees = dynamic_cast<CBeeSwarmEffect*>(m_Effects->LookupEntityByID(id));
    ASSERT_NE(bees, nullptr);
    // One list too short, one empty and one too long for three sub-swarms, so both growing and
    // cutting are covered.
    bees->Slot.Targets.resize(1);
    bees->DefaultTargets.clear();
    bees->SubSwarmsInPersuit.resize(7, true);
    SaveAndLoad();
    bees = dynamic_cast<CBeeSwarmEffect*>(m_Effects->LookupEntityByID(id));
    ASSERT_NE(bees, nullptr);
    EXPECT_EQ(bees->Slot.Targets.size(), 3u);
    EXPECT_EQ(bees->Slot.UseSpeedModifierForTargets.size(), 3u);
    EXPECT_EQ(bees->DefaultTargets.size(), 3u);
    EXPECT_EQ(bees->SubSwarmsInPersuit.size(), 3u);
    EXPECT_EQ(bees->SubSwarmPositions.size(), 3u);
    // An interval of 1 s is 10 turns, so 50 turns bring several retargetings due, each of which
    // may index the repaired lists.
    for (uint32_t turn = 1; turn <= 50; ++turn) Turn(turn);
    // A type whose props are no swarm's gives a swarm without sub-swarms.
    const uint32_t plain = AddEffectType(CSwarmEffect::kClassId, 0.0f);
    auto* still = dynamic_cast<CSwarmEffect*>(m_Effects->LookupEntityByID(m_Effects->CreateEffect(plain, C2DVector(), 0)));
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->GetSubSwarmCount(), 0u);
    // With no sub-swarms there is nothing to pick or move, and the turn must leave the target list
    // empty.
    Turn(51);
    EXPECT_TRUE(still->Slot.Targets.empty());
}

}  // namespace FireAndSwarmTest
