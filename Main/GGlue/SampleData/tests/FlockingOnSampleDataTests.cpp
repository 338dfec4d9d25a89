// The sample deer flock on the running logic: deer near each other join
// one flock up to their type's limit, a dead leader hands the flock to the
// last living member, a type without mates cannot flock, and a re-planned
// step keeps to the type's turn limit and step length.  Deer flee a wolf
// through their flock (their flight list brackets flock movement), and a
// herd with wolves among it runs the same after a save and load halfway.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "EGameLogic/Animals/Animal.h"
#include "EGameLogic/Animals/AnimalProps.h"
#include "EGameLogic/Animals/FlockingBehavior.h"
#include "EGameLogic/Animals/FlockingSteering.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

using EGL::C2DVector;
using EGL::CFlockingBehavior;
using EGL::CFlockingBehaviorProps;

class FlockingTest : public CScriptFunctionsTest {
protected:
    static CFlockingBehavior* Flock(uint32_t id) {
        EGL::CEntity* entity = Entity(id);
        return entity != nullptr ? entity->GetBehavior<CFlockingBehavior>() : nullptr;
    }
    // The sample deer's props, changed for one test and put back after it.
    CFlockingBehaviorProps& DeerProps() {
        const uint32_t probe = Make("A_Deer", 500.0f, 500.0f, 0);
        auto* props = const_cast<CFlockingBehaviorProps*>(Flock(probe)->GetFlockingProps());
        Entity(probe)->Delete(false);
        m_Saved = *props;
        m_Props = props;
        return *props;
    }
    void TearDown() override {
        if (m_Props != nullptr) *m_Props = m_Saved;
        if (m_AnimalProps != nullptr) m_AnimalProps->ShyRange = m_SavedShyRange;
        CScriptFunctionsTest::TearDown();
    }
    std::vector<uint32_t> Herd(int32_t count) {
        std::vector<uint32_t> deer;
        for (int32_t i = 0; i < count; ++i) {
            deer.push_back(Make("A_Deer", 3000.0f + 200.0f * static_cast<float>(i % 3),
                                3000.0f + 200.0f * static_cast<float>(i / 3), 0));
        }
        return deer;
    }
    // The sample deer's animal props; their shy range is put back after the
    // test.
    EGL::CAnimalProps& DeerAnimalProps() {
        const uint32_t probe = Make("A_Deer", 500.0f, 500.0f, 0);
        auto* props = const_cast<EGL::CAnimalProps*>(EntityAs<EGL::CAnimal>(probe)->GetAnimalProps());
        Entity(probe)->Delete(false);
        m_SavedShyRange = props->ShyRange;
        m_AnimalProps = props;
        return *props;
    }
    // Flock sizes by leader.
    static std::map<uint32_t, uint32_t> Flocks(const std::vector<uint32_t>& animals) {
        std::map<uint32_t, uint32_t> sizes;
        for (const uint32_t id : animals) ++sizes[Flock(id)->GetFlockLeader()];
        return sizes;
    }

private:
    CFlockingBehaviorProps* m_Props = nullptr;
    CFlockingBehaviorProps m_Saved;
    EGL::CAnimalProps* m_AnimalProps = nullptr;
    float m_SavedShyRange = 0.0f;
};

TEST_F(FlockingTest, DeerNearEachOtherFlockUpToTheirLimit) {
    struct SCase {
        uint32_t Limit;
        uint32_t LargestFlock;
    };
    CFlockingBehaviorProps& props = DeerProps();
    for (const SCase c : {SCase{1, 1}, SCase{2, 2}, SCase{4, 4}}) {
        props.Limit = c.Limit;
        const std::vector<uint32_t> deer = Herd(6);
        Turns(200);
        uint32_t largest = 0;
        for (const auto& [leader, size] : Flocks(deer)) {
            EXPECT_EQ(Flock(leader)->GetFlockSize(), size) << c.Limit;
            largest = std::max(largest, size);
        }
        EXPECT_EQ(largest, c.LargestFlock) << c.Limit;
        for (const uint32_t id : deer) Entity(id)->Delete(false);
        Turns(1);
    }
}

TEST_F(FlockingTest, ADeadLeaderHandsTheFlockToTheLastLivingMember) {
    DeerProps().Limit = 4;
    const std::vector<uint32_t> deer = Herd(4);
    Turns(200);
    const auto flocks = Flocks(deer);
    ASSERT_EQ(flocks.size(), 1u);
    const uint32_t leader = flocks.begin()->first;
    std::vector<int32_t> members;
    EGL::CEntity::CollectAttachedIDs(Entity(leader)->ObserverEntities, EGL::ATTACHMENT_FLOCK_MEMBER_LEADER, members);
    ASSERT_EQ(members.size(), 3u);
    for (const uint32_t id : deer) Flock(id)->LastSearchForFlockMatesTurn = EGL::GetLogicTurn();
    Entity(leader)->Hurt(Entity(leader)->Health);
    const uint32_t heir = static_cast<uint32_t>(members.back());
    EXPECT_EQ(Flock(heir)->GetFlockLeader(), heir);
    for (const int32_t id : members) {
        EXPECT_EQ(Flock(static_cast<uint32_t>(id))->GetFlockLeader(), heir) << id;
        // Told that the leader is gone: the next mate search comes within
        // an interval.
        EXPECT_LT(Flock(static_cast<uint32_t>(id))->LastSearchForFlockMatesTurn, 30) << id;
    }
    EXPECT_EQ(Flock(heir)->GetFlockSize(), 3u);
}

TEST_F(FlockingTest, PropsThatCannotFlockDeleteTheAnimal) {
    CFlockingBehaviorProps& props = DeerProps();
    const CFlockingBehaviorProps good = props;
    struct SCase {
        const char* What;
        void (*Break)(CFlockingBehaviorProps&);
    };
    const SCase cases[] = {
        {"no mates", [](CFlockingBehaviorProps& p) { p.Mates.clear(); }},
        {"no separation", [](CFlockingBehaviorProps& p) { p.SeparationDistance = 0.0f; }},
        {"no step", [](CFlockingBehaviorProps& p) { p.MaxMoveDistance = 0.0f; }},
        {"no perception", [](CFlockingBehaviorProps& p) { p.PerceptionRange = -1.0f; }},
        {"no update distance", [](CFlockingBehaviorProps& p) { p.MoveDistanceTillFlockingUpdate = 0.0f; }},
    };
    for (const SCase& c : cases) {
        props = good;
        c.Break(props);
        const uint32_t deer = Make("A_Deer", 3000.0f, 3000.0f, 0);
        Turns(1);
        EGL::CEntity* entity = Entity(deer);
        EXPECT_TRUE(entity == nullptr || entity->IsRemoved()) << c.What;
    }
    props = good;
    const uint32_t deer = Make("A_Deer", 3000.0f, 3000.0f, 0);
    Turns(1);
    ASSERT_NE(Entity(deer), nullptr);
    EXPECT_FALSE(Entity(deer)->IsRemoved());
}

TEST_F(FlockingTest, AReplannedStepKeepsToTheTurnLimitAndStepLength) {
    CFlockingBehaviorProps& props = DeerProps();
    props.CruisingDistance = 0.0f;  // no cruising push
    const uint32_t id = Make("A_Deer", 3000.0f, 3000.0f, 0);
    auto* deer = EntityAs<EGL::CAnimal>(id);
    CFlockingBehavior* flock = Flock(id);
    struct SCase {
        float TurnRadius;
        float MaxTurnDegrees;
    };
    for (const SCase c : {SCase{1.0f, 45.0f}, SCase{1.5f, 33.75f}, SCase{2.0f, 22.5f}}) {
        props.TurnRadius = c.TurnRadius;
        deer->SetOrientation(0.0f);
        deer->MoveToPosition(deer->GetPosition(), 0, EGL::CAnimal::kTaskStateWalking);
        flock->MoveCooldownTurns = 0;
        flock->LastMovementTurn = EGL::GetLogicTurn();
        // Its point of interest lies far to the north.
        flock->SetPointOfInterest(deer->GetPosition() + C2DVector(0.0f, 3000.0f));
        flock->UpdateFlock(EGL::GetLogicTurn());
        const C2DVector step = deer->TargetPos - deer->GetPosition();
        EXPECT_NEAR(step.GetLength(), props.MaxMoveDistance, 1.0f) << c.TurnRadius;
        EXPECT_NEAR(step.GetAngle() * 57.29578f, c.MaxTurnDegrees, 0.1f) << c.TurnRadius;
    }
}

TEST_F(FlockingTest, ADeerFleesAWolfThroughItsFlockAndCalmsDownAfterwards) {
    DeerProps().Limit = 1;
    const uint32_t id = Make("A_Deer", 3000.0f, 3000.0f, 0);
    const uint32_t wolf = Make("A_Wolf", 3400.0f, 3000.0f, 0);
    auto* deer = EntityAs<EGL::CAnimal>(id);
    CFlockingBehavior* flock = Flock(id);
    ASSERT_NE(flock, nullptr);
    // The flock flees, not the animal on its own.
    EXPECT_FALSE(deer->FleeingEnabled);
    EXPECT_FLOAT_EQ(flock->GetFleeDistance(), 600.0f);
    ASSERT_TRUE(RunUntil(20, [&] { return (flock->FlockingBehaviorFlags & CFlockingBehavior::kFlagEnemyNear) != 0; }));
    EXPECT_TRUE(deer->IsFleeing());
    EXPECT_EQ(flock->Enemies, std::vector<uint32_t>{wolf});
    EXPECT_NEAR(flock->DangerCenter.GetDistance(Entity(wolf)->GetPosition()), 0.0f, 1.0f);
    // Pushed away from the wolf by the perception range less its distance.
    const C2DVector away = deer->GetPosition() - Entity(wolf)->GetPosition();
    const C2DVector push = flock->Influences[CFlockingBehavior::InfluenceEnemy];
    EXPECT_NEAR(push.GetLength(), 1000.0f - away.GetLength(), 1.0f);
    EXPECT_GT(push.X * away.X + push.Y * away.Y, 0.0f);
    // It runs off (faster than it walks) until the wolf is out of its flee
    // distance, and then goes back to its idle list.
    const float start = away.GetLength();
    ASSERT_TRUE(RunUntil(300, [&] { return deer->GetPosition().GetDistance(Entity(wolf)->GetPosition()) > 600.0f; }));
    EXPECT_GT(deer->GetPosition().GetDistance(Entity(wolf)->GetPosition()), start);
    EXPECT_TRUE(RunUntil(300, [&] { return !deer->IsFleeing(); }));
}

TEST_F(FlockingTest, WhatMakesAnAnimalFearAnother) {
    struct SCase {
        const char* What;
        float FleeDistance;
        float ShyRange;
        bool Hunting;
        bool WolfIsMate;
        bool Flees;
    };
    const SCase cases[] = {
        {"shy range", -1.0f, 600.0f, false, false, true},
        {"no flee distance, no shy range", -1.0f, 0.0f, false, false, false},
        {"flee distance 0", 0.0f, 600.0f, false, false, false},
        {"own flee distance", 500.0f, 0.0f, false, false, true},
        {"wolf beyond the flee distance", 300.0f, 600.0f, false, false, false},
        {"hunting", -1.0f, 600.0f, true, false, false},
        {"wolf of a mate type", -1.0f, 600.0f, false, true, false},
    };
    CFlockingBehaviorProps& props = DeerProps();
    EGL::CAnimalProps& animal = DeerAnimalProps();
    const CFlockingBehaviorProps good = props;
    for (const SCase& c : cases) {
        props = good;
        props.Limit = 1;
        props.FleeDistance = c.FleeDistance;
        animal.ShyRange = c.ShyRange;
        const uint32_t wolf = Make("A_Wolf", 3400.0f, 3000.0f, 0);
        if (c.WolfIsMate) props.Mates.push_back(Entity(wolf)->EntityType);
        const uint32_t id = Make("A_Deer", 3000.0f, 3000.0f, 0);
        CFlockingBehavior* flock = Flock(id);
        ASSERT_NE(flock, nullptr) << c.What;
        flock->SetHunting(c.Hunting);
        const bool fled = RunUntil(
            30, [&] { return (flock->FlockingBehaviorFlags & CFlockingBehavior::kFlagEnemyNear) != 0; });
        EXPECT_EQ(fled, c.Flees) << c.What;
        EXPECT_EQ(EntityAs<EGL::CAnimal>(id)->IsFleeing(), c.Flees) << c.What;
        if (!c.Flees) {
            EXPECT_TRUE(flock->Enemies.empty()) << c.What;
            EXPECT_EQ(flock->Influences[CFlockingBehavior::InfluenceEnemy], C2DVector()) << c.What;
        }
        Entity(id)->Delete(false);
        Entity(wolf)->Delete(false);
        Turns(1);
    }
}

TEST_F(FlockingTest, DeerAndWolvesRunTheSameAfterASaveAndLoadHalfway) {
    std::vector<uint32_t> animals = Herd(5);
    for (const float x : {3900.0f, 4300.0f}) animals.push_back(Make("A_Wolf", x, 3300.0f, 0));
    Turns(2);
    const std::string start = WriteSnapshot("flock-start");
    ASSERT_FALSE(start.empty());
    // The run sees deer flee.
    int32_t fleeingTurns = 0;
    for (int32_t turn = 0; turn < 2000; ++turn) {
        Turns(1);
        for (const uint32_t id : animals) {
            const CFlockingBehavior* flock = Flock(id);
            if (flock != nullptr && (flock->FlockingBehaviorFlags & CFlockingBehavior::kFlagEnemyNear) != 0) {
                ++fleeingTurns;
            }
        }
    }
    EXPECT_GT(fleeingTurns, 0);
    const std::string straight = WriteSnapshot("flock-straight");
    Restore(start);
    Turns(1000);
    Reload();
    Turns(1000);
    const std::string resumed = WriteSnapshot("flock-resumed");
    ExpectSameSnapshots(straight, resumed);
    Restore(start);
    Turns(2000);
    const std::string again = WriteSnapshot("flock-again");
    ExpectSameSnapshots(straight, again);
    RemoveSnapshots({start, straight, resumed, again});
}

TEST_F(FlockingTest, AfterAnAttackTheCoolDownKeepsTheFlockOffAndThenStartsItAgain) {
    struct SCase {
        float Seconds;
        int32_t Turns;
    };
    CFlockingBehaviorProps& props = DeerProps();
    for (const SCase c : {SCase{1.5f, 15}, SCase{0.0f, 1}, SCase{-3.0f, 1}}) {
        props.AttackCoolDownInSeconds = c.Seconds;
        const uint32_t id = Make("A_Deer", 3000.0f, 3000.0f, 0);
        CFlockingBehavior* flock = Flock(id);
        Turns(1);
        flock->SetEnabled(false, EGL::GetLogicTurn());
        Tw::CEvent coolDown(CFlockingBehavior::kEventAttackCoolDown);
        Entity(id)->HandleEvent(coolDown);
        const int32_t start = EGL::GetLogicTurn();
        ASSERT_NE(flock->FlockingBehaviorFlags & CFlockingBehavior::kFlagCoolDown, 0u) << c.Seconds;
        int32_t off = 0;
        while (!flock->IsFlockActive() && off < 100) {
            Turns(1);
            ++off;
        }
        EXPECT_EQ(EGL::GetLogicTurn() - start, c.Turns) << c.Seconds;
        if (c.Turns > 1) {
            EXPECT_NE(flock->FlockingBehaviorFlags & CFlockingBehavior::kFlagRetreatDone, 0u) << c.Seconds;
        }
        EXPECT_EQ(flock->FlockingBehaviorFlags & CFlockingBehavior::kFlagCoolDown, 0u) << c.Seconds;
        // A later switch-off is no cool-down: the flock stays off.
        flock->SetEnabled(false, EGL::GetLogicTurn());
        Turns(20);
        EXPECT_FALSE(flock->IsFlockActive()) << c.Seconds;
        Entity(id)->Delete(false);
        Turns(1);
    }
}

}  // namespace
}  // namespace GGlue::SampleData
