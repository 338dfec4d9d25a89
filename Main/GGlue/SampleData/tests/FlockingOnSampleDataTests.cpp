// The sample deer flock on the running logic: deer near each other join
// one flock up to their type's limit, a dead leader hands the flock to the
// last living member, a type without mates cannot flock, and a re-planned
// step keeps to the type's turn limit and step length.  Deer flee a wolf
// through their flock (their flight list brackets flock movement), and a
// herd with wolves among it runs the same after a save and load halfway.
// A deer steers off ice, off repelling ground and off squares it cannot
// reach, walks straight to a point of interest that lies round a long way,
// stays out of crowds, shuns known enemies in its path search and plays its
// walking animation by speed.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "EGameLogic/Animals/Animal.h"
#include "EGameLogic/Animals/AnimalProps.h"
#include "EGameLogic/Animals/FlockingBehavior.h"
#include "EGameLogic/Animals/FlockingSteering.h"
#include "EGameLogic/Animals/AnimalMovementBehavior.h"
#include "EGameLogic/Animation/BehaviorAnimation.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "EGameLogic/Props/BlockingRect.h"
#include "EGameLogic/Props/WaterTypeProps.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"
#include "Pathfinding/Grid/Grid.h"
#include "Pathfinding/Tiling/Tiling.h"

namespace GGlue::SampleData {
namespace {

using EGL::C2DVector;
using EGL::CFlockingBehavior;
using EGL::CFlockingBehaviorProps;
namespace FS = EGL::FlockingSteering;

// The fixture lends tests the deer's type props, which are const to the game and shared by the
// deer made from them, so a value changed here acts on animals made later and on those already
// alive. Tests therefore set the props first, make their animals, and run turns or call the flock
// directly. TearDown writes the old values back, which keeps one test's changes out of the next.
class FlockingTest : public CScriptFunctionsTest {
protected:
    static CFlockingBehavior* Flock(uint32_t id) {
        return BehaviorOf<CFlockingBehavior>(id);
    }
    // The sample deer's props, changed for one test and put back after it.
    CFlockingBehaviorProps& DeerProps() {
        // The probe is made just to reach the props through its behaviour. They belong to the
        // type, not to the animal, so the pointer is still good after the probe is deleted. The
        // probe needs working props itself: call this before breaking them, not after.
        const uint32_t probe = Make("A_Deer", 500.0f, 500.0f, 0);
        auto* props = const_cast<CFlockingBehaviorProps*>(Flock(probe)->GetFlockingProps());
        Entity(probe)->Delete(false);
        // The first call in a test does the saving. LoneDeer calls this again after Limit is
        // already 1, and saving a second time would store that 1 as the value to put back.
        if (m_Props == nullptr) m_Saved = *props;  // as the data has them
        m_Props = props;
        return *props;
    }
    void TearDown() override {
        // Both pointers stay null in a test that never asked for the props, and then nothing is
        // written. The restoring comes before the base TearDown, while the game the props came
        // from is still up.
        if (m_Props != nullptr) *m_Props = m_Saved;
        // Of the animal props just ShyRange is saved and restored. A test that changes another
        // field of them has to put it back itself.
        if (m_AnimalProps != nullptr) m_AnimalProps->ShyRange = m_SavedShyRange;
        CScriptFunctionsTest::TearDown();
    }
    // Places the deer row by row, three to a row and 200 apart. Deer 4, for example, gets column 1
    // and row 1, which is (3200, 3200). Limits are read from the shared props, so set those before
    // calling.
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
        // The current value is stored on each call, unlike in DeerProps, so call this once per
        // test and before changing ShyRange.
        m_SavedShyRange = props->ShyRange;
        m_AnimalProps = props;
        return *props;
    }
    EGL::CLandscape& Land() { return *Logic().GetLandscape()->GetTerrainLandscape(); }
    // Deep water of a freezing kind over the low-res cells [x0, x1) x
    // [y0, y1) (four squares a side each), frozen or open.
    void Flood(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool frozen) {
        EGL::CLandscape& land = Land();
        const EGL::CWaterProps* water = Logic().GetInitRecord().WaterProps;
        ASSERT_NE(water, nullptr);
        uint32_t freezing = 0;
        while (freezing < 64 && !water->GetWaterTypeProps(freezing).Freezes) ++freezing;
        // The loop above stops at the first water type that freezes, or at 64 when none does. A
        // failing ASSERT here returns from this helper alone, and the calling test goes on without
        // the water.
        ASSERT_LT(freezing, 64u);
        for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = x0; x < x1; ++x) {
                const EGL::CTerrainCursorLowRes cell(x, y);
                land.GetTerrainLowRes()->SetWaterType(cell, freezing);
                // The height is absolute, so the ground height at the cell's corner is added in.
                // Low-res cell 10 begins at high-res square 40, hence the factor 4.
                land.GetTerrainLowRes()->SetWaterHeight(cell, land.GetTerrainHiRes()->GetHeight(4 * x, 4 * y) + 3000u);
            }
        }
        // One rebuild follows after all cells are written, and the frozen state is set last, over
        // the finished water.
        land.RebuildAll();
        land.SetWaterFrozen(frozen);
    }
    // A lone deer at the position, facing the angle, standing, rested,
    // without cruising.
    uint32_t LoneDeer(const C2DVector& at, float facing) {
        // Limit and CruisingDistance are changed in the shared props and stay so until TearDown,
        // so deer made later in the same test do not flock either.
        CFlockingBehaviorProps& props = DeerProps();
        props.Limit = 1;
        props.CruisingDistance = 0.0f;
        const uint32_t id = Make("A_Deer", at.X, at.Y, 0);
        auto* deer = EntityAs<EGL::CAnimal>(id);
        deer->SetOrientation(facing);
        // A walk ordered to the place where the deer already stands ends any walk under way. With
        // the cooldown at 0 as well, a test can call UpdateFlock at once and see a step planned
        // from rest.
        deer->MoveToPosition(deer->GetPosition(), 0, EGL::CAnimal::kTaskStateWalking);
        Flock(id)->MoveCooldownTurns = 0;
        Flock(id)->LastMovementTurn = EGL::GetLogicTurn();
        return id;
    }
    // Flock sizes by leader.
    static std::map<uint32_t, uint32_t> Flocks(const std::vector<uint32_t>& animals) {
        std::map<uint32_t, uint32_t> sizes;
        // A deer without mates counts as its own leader, so it shows up as a flock of one. Six
        // deer under a limit of 4 might give one leader with 4 and another with 2.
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
    // Just the largest flock is fixed by the limit; how the remaining deer group themselves is
    // left open. With six deer there are more than any of the limits allows, so the limit and not
    // the herd's size is what stops the growth.
    for (const SCase c : {SCase{1, 1}, SCase{2, 2}, SCase{4, 4}}) {
        props.Limit = c.Limit;
        const std::vector<uint32_t> deer = Herd(6);
        Turns(200);
        uint32_t largest = 0;
        for (const auto& [leader, size] : Flocks(deer)) {
            // The size the leader reports is compared with a count of the deer that name it, so
            // both directions of the link have to agree.
            EXPECT_EQ(Flock(leader)->GetFlockSize(), size) << c.Limit;
            largest = std::max(largest, size);
        }
        EXPECT_EQ(largest, c.LargestFlock) << c.Limit;
        // The herd must be gone before the next case puts new deer on the same spots, or old and
        // new deer could join up and spoil the count.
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
    // Members are attached to their leader, so they are found among the leader's observers. The
    // leader is not attached to itself, which is why four deer give three entries.
    EGL::CEntity::CollectAttachedIDs(Entity(leader)->ObserverEntities, EGL::ATTACHMENT_FLOCK_MEMBER_LEADER, members);
    ASSERT_EQ(members.size(), 3u);
    // At least 200 turns have run, so this stamp is far above 30. The check below 30 further down
    // can then hold only if the leader's death sets the value back.
    for (const uint32_t id : deer) Flock(id)->LastSearchForFlockMatesTurn = EGL::GetLogicTurn();
    // Damage equal to the full health kills at once. No turn runs before the checks, so the
    // handover has to be complete when Hurt returns. The heir is the last entry of the list as
    // collected before the death.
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
        // Each case starts from the intact props, so exactly one value is broken at a time and the
        // named fault alone accounts for the deletion.
        props = good;
        c.Break(props);
        const uint32_t deer = Make("A_Deer", 3000.0f, 3000.0f, 0);
        Turns(1);
        EGL::CEntity* entity = Entity(deer);
        // After one turn the animal may be gone altogether or still be there marked as removed;
        // both count as deleted.
        EXPECT_TRUE(entity == nullptr || entity->IsRemoved()) << c.What;
    }
    // The counter-check: the same deer at the same spot survives with the intact props, so neither
    // the place nor the way it is made causes the deletions above.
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
    // The limits lie on a line that falls by 22.5 degrees per unit of TurnRadius. A radius of 1.5
    // gives 45 - 11.25 = 33.75, whereas dividing 45 by the radius would give 30.
    for (const SCase c : {SCase{1.0f, 45.0f}, SCase{1.5f, 33.75f}, SCase{2.0f, 22.5f}}) {
        props.TurnRadius = c.TurnRadius;
        deer->SetOrientation(0.0f);
        // One deer serves all three cases. The previous case left it turned and with a step
        // ordered, so facing, walk and cooldown are reset before the next plan.
        deer->MoveToPosition(deer->GetPosition(), 0, EGL::CAnimal::kTaskStateWalking);
        flock->MoveCooldownTurns = 0;
        flock->LastMovementTurn = EGL::GetLogicTurn();
        // Its point of interest lies far to the north.
        flock->SetPointOfInterest(deer->GetPosition() + C2DVector(0.0f, 3000.0f));
        flock->UpdateFlock(EGL::GetLogicTurn());
        const C2DVector step = deer->TargetPos - deer->GetPosition();
        EXPECT_NEAR(step.GetLength(), props.MaxMoveDistance, 1.0f) << c.TurnRadius;
        // The deer faces along +X and its goal lies along +Y, a turn of 90 degrees. That is more
        // than each of the limits, so the planned step must be cut to exactly the limit. The
        // factor turns radians into degrees.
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
    // The wolf starts 400 away, inside the flee distance of 600, so no movement is needed for it
    // to be noticed.
    ASSERT_TRUE(RunUntil(20, [&] { return (flock->FlockingBehaviorFlags & CFlockingBehavior::kFlagEnemyNear) != 0; }));
    EXPECT_TRUE(deer->IsFleeing());
    EXPECT_EQ(flock->Enemies, std::vector<uint32_t>{wolf});
    EXPECT_NEAR(flock->DangerCenter.GetDistance(Entity(wolf)->GetPosition()), 0.0f, 1.0f);
    // Pushed away from the wolf by the perception range less its distance.
    const C2DVector away = deer->GetPosition() - Entity(wolf)->GetPosition();
    const C2DVector push = flock->Influences[CFlockingBehavior::InfluenceEnemy];
    // The push weakens with distance: at 400 it would be 1000 - 400 = 600 long, and it fades to
    // nothing at the perception range. The length says nothing about direction, so the positive
    // dot product below checks that it points away from the wolf.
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
    // The wolf stands 400 away in all cases. A negative flee distance falls back on the shy range,
    // while 0 means no flight even with a shy range of 600. A positive one replaces the shy range:
    // 500 makes the deer flee without any shy range, and 300 keeps it calm although the shy range
    // is 600. Hunting, or counting the wolf's type as a mate, switches the fear off.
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
        // The wolf is made before the deer so that its type can be in the mate list when the deer
        // is created. Resetting the props at the top of the loop takes it out again for the next
        // case.
        if (c.WolfIsMate) props.Mates.push_back(Entity(wolf)->EntityType);
        const uint32_t id = Make("A_Deer", 3000.0f, 3000.0f, 0);
        CFlockingBehavior* flock = Flock(id);
        ASSERT_NE(flock, nullptr) << c.What;
        flock->SetHunting(c.Hunting);
        // A calm case runs through all 30 turns, so a deer that takes fright late would still be
        // caught.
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
            // An animal that no longer yields a flocking behaviour is skipped, since over 2000
            // turns the herd need not stay complete.
            if (flock != nullptr && (flock->FlockingBehaviorFlags & CFlockingBehavior::kFlagEnemyNear) != 0) {
                ++fleeingTurns;
            }
        }
    }
    // Without any flight the snapshots could match while the fleeing code never ran, and the
    // comparison would prove little.
    EXPECT_GT(fleeingTurns, 0);
    const std::string straight = WriteSnapshot("flock-straight");
    Restore(start);
    Turns(1000);
    Reload();
    Turns(1000);
    const std::string resumed = WriteSnapshot("flock-resumed");
    ExpectSameSnapshots(straight, resumed);
    // A second unbroken run from the same start. If it differs from the first, the run itself does
    // not repeat; if just the resumed one differs, the cause lies in the save and load halfway.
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
    // Ten turns make a second, so 1.5 seconds are 15 turns. Zero and negative times still take one
    // turn, because the flock starts again in a later turn and not within the event.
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
        // The cap of 100 turns ends the loop if the flock never comes back; the turn count below
        // then fails instead of the test hanging.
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
        // 20 turns are longer than the longest cool-down here, 15, so a cool-down wrongly begun by
        // the switch-off would have ended and shown itself.
        Turns(20);
        EXPECT_FALSE(flock->IsFlockActive()) << c.Seconds;
        Entity(id)->Delete(false);
        Turns(1);
    }
}

TEST_F(FlockingTest, ADeerOnIceMakesForFirmGroundAheadOrGoesBack) {
    // With squares 100 wide the ice covers 4000 to 6400 on both axes. The deer at (4500, 5200) is
    // 500 from the western edge but 1900 from the eastern one.
    Flood(10, 10, 16, 16, true);  // squares 40 to 63 each way
    const uint32_t id = LoneDeer(C2DVector(4500.0f, 5200.0f), 0.0f);
    CFlockingBehavior* flock = Flock(id);
    ASSERT_EQ(flock->ClassifyGround(*Entity(id), C2DVector(4500.0f, 5200.0f), 0), CFlockingBehavior::GroundIce);
    ASSERT_EQ(flock->ClassifyGround(*Entity(id), C2DVector(3500.0f, 5200.0f), 0), CFlockingBehavior::GroundNormal);
    struct SCase {
        float Facing;
        C2DVector Escape;
    };
    // Firm ground lies within sight to the west; eastwards only ice, so the
    // deer heads back to where it last stood off the ice (south).
    const float pi = 3.14159265f;
    for (const SCase c : {SCase{pi, C2DVector(-1000.0f, 0.0f)}, SCase{0.0f, C2DVector(0.0f, -1000.0f)}}) {
        Entity(id)->SetOrientation(c.Facing);
        // Set by hand straight south of the deer, so that going back gives the plain push (0,
        // -1000). No turn runs inside the loop that could replace it.
        flock->LastIceFreePosition = C2DVector(4500.0f, 3000.0f);
        flock->UpdateFlock(EGL::GetLogicTurn());
        EXPECT_EQ(flock->GetGround(), CFlockingBehavior::GroundIce) << c.Facing;
        EXPECT_NE(flock->FlockingBehaviorFlags & CFlockingBehavior::kFlagOnIce, 0u) << c.Facing;
        const C2DVector escape = flock->Influences[CFlockingBehavior::InfluenceIce];
        EXPECT_NEAR(escape.X, c.Escape.X, 1.0f) << c.Facing;
        EXPECT_NEAR(escape.Y, c.Escape.Y, 1.0f) << c.Facing;
    }
    // On firm ground the flag and the push go.
    Entity(id)->SetPosition(C2DVector(3500.0f, 5200.0f));
    flock->UpdateFlock(EGL::GetLogicTurn());
    EXPECT_EQ(flock->FlockingBehaviorFlags & CFlockingBehavior::kFlagOnIce, 0u);
    EXPECT_EQ(flock->Influences[CFlockingBehavior::InfluenceIce], C2DVector());
    // Its turns keep the last position off the ice.
    Turns(1);
    EXPECT_EQ(flock->ClassifyGround(*Entity(id), flock->LastIceFreePosition, 0), CFlockingBehavior::GroundNormal);
    // The value set by hand above had an X of 4500, so an X below 4000 shows that it was renewed
    // where the deer stands now.
    EXPECT_LT(flock->LastIceFreePosition.X, 4000.0f);
}

TEST_F(FlockingTest, ADeerOnASquareItCannotReachGoesToTheNearestItCanOrVanishes) {
    Flood(10, 10, 16, 16, false);
    struct SCase {
        C2DVector At;
        bool Stays;
    };
    // The shore lies 500 away from the first, 1200 (beyond its perception
    // range) from the second.
    for (const SCase c : {SCase{C2DVector(4500.0f, 5200.0f), true}, SCase{C2DVector(5200.0f, 5200.0f), false}}) {
        // The deer is set up on dry ground and then moved into the open water, so it is complete
        // before its square becomes one it cannot reach.
        const uint32_t id = LoneDeer(C2DVector(3000.0f, 3000.0f), 0.0f);
        auto* deer = EntityAs<EGL::CAnimal>(id);
        deer->SetPosition(c.At);
        EGL::CTaskArgs update(EGL::TASK_UPDATE_POSITION_IN_FLOCK, false);
        CFlockingBehavior* flock = Flock(id);
        ASSERT_EQ(flock->ClassifyGround(*deer, c.At, 0), CFlockingBehavior::GroundUnreachable) << c.At.X;
        // The task may delete the deer before it returns. After it, deer and flock may point to
        // nothing, so look the animal up by its id before using them again.
        deer->HandleTask(update);
        if (!c.Stays) {
            EXPECT_EQ(Entity(id), nullptr) << c.At.X;
            continue;
        }
        ASSERT_NE(Entity(id), nullptr);
        EXPECT_TRUE(deer->IsMoving());
        EXPECT_LT(deer->TargetPos.X, 4000.0f);
        EXPECT_LE(deer->TargetPos.GetDistance(c.At), 1000.0f);
        EXPECT_EQ(flock->ClassifyGround(*deer, deer->TargetPos, 0), CFlockingBehavior::GroundNormal);
        Entity(id)->Delete(false);
        Turns(1);
    }
}

TEST_F(FlockingTest, ADeerOnRepellingGroundIsPushedToTheNearestSquareOffIt) {
    const EGL::CBlockingRect area[1] = {{C2DVector(-250.0f, -250.0f), C2DVector(250.0f, 250.0f)}};
    // The corners are relative to the centre, so the area spans 2750 to 3250 on both axes. The
    // first deer stands inside it, the second 300 beyond its eastern edge.
    Land().SetRepellingAreas(C2DVector(3000.0f, 3000.0f), area, 0.0f);
    struct SCase {
        C2DVector At;
        bool Pushed;
    };
    for (const SCase c : {SCase{C2DVector(3050.0f, 3050.0f), true}, SCase{C2DVector(3550.0f, 3050.0f), false}}) {
        const uint32_t id = LoneDeer(c.At, 0.0f);
        Flock(id)->UpdateFlock(EGL::GetLogicTurn());
        const C2DVector push = Flock(id)->Influences[CFlockingBehavior::InfluenceRepelling];
        EXPECT_EQ(FS::IsZero(push), !c.Pushed) << c.At.X;
        if (c.Pushed) {
            // The push is an offset from the deer to the square it should reach, so adding it to
            // the position must land on ground that does not repel.
            const C2DVector to = c.At + push;
            EXPECT_FALSE(Land().IsRepellingSquare(static_cast<int32_t>(std::floor(to.X / 100.0f)),
                                                  static_cast<int32_t>(std::floor(to.Y / 100.0f))));
            // The nearest such square: just beyond the edge, 200 away.
            EXPECT_LE(push.GetLength(), 500.0f);
        }
        Entity(id)->Delete(false);
        Turns(1);
    }
}

TEST_F(FlockingTest, APointOfInterestRoundALongWayIsWalkedToStraight) {
    struct SCase {
        const char* What;
        float Distance;
        bool RecentFlight;
        bool Straight;
    };
    const SCase cases[] = {
        {"near", 900.0f, false, false},
        {"far", 3000.0f, false, true},
        {"far, just fled", 3000.0f, true, false},
    };
    Turns(60);  // past the first look at the way
    for (const SCase& c : cases) {
        const uint32_t id = LoneDeer(C2DVector(3000.0f, 3000.0f), 0.0f);
        CFlockingBehavior* flock = Flock(id);
        flock->SetPointOfInterest(C2DVector(3000.0f + c.Distance, 3000.0f));
        // A flight turn of 0 counts as long past, since at least 60 turns have gone by. A flight
        // in the current turn keeps the deer to ordinary flock steps for now.
        flock->LastTurnStartedFleeing = c.RecentFlight ? EGL::GetLogicTurn() : 0;
        flock->UpdateFlock(EGL::GetLogicTurn());
        const C2DVector target = EntityAs<EGL::CAnimal>(id)->TargetPos;
        EXPECT_EQ(target.IsNearlyEqual(flock->PointOfInterest, 1.0f), c.Straight) << c.What;
        if (!c.Straight) EXPECT_LE(target.GetDistance(Entity(id)->GetPosition()), 401.0f) << c.What;
        // The long way is noted until the walk straight there is ordered.
        EXPECT_EQ((flock->FlockingBehaviorFlags & CFlockingBehavior::kFlagLongPath) != 0, c.RecentFlight) << c.What;
        Entity(id)->Delete(false);
        Turns(1);
    }
}

TEST_F(FlockingTest, ADeerAloneOnItsSquareDoesNotStepIntoACrowd) {
    for (const bool crowd : {false, true}) {
        const uint32_t id = LoneDeer(C2DVector(3000.0f, 3050.0f), 0.0f);
        std::vector<uint32_t> others;
        if (crowd) {
            // A full step east, which the tests here bound between 350 and 401, ends near x 3400,
            // right beside these three at 3420.
            for (const float dy : {-60.0f, 0.0f, 60.0f}) others.push_back(Make("A_Deer", 3420.0f, 3050.0f + dy, 0));
        }
        Turns(1);
        auto* deer = EntityAs<EGL::CAnimal>(id);
        deer->SetOrientation(0.0f);
        deer->MoveToPosition(deer->GetPosition(), 0, EGL::CAnimal::kTaskStateWalking);
        Flock(id)->MoveCooldownTurns = 0;
        // The point is 900 away, the distance that counts as near in the test above, so the deer
        // plans a flock step and does not walk straight there.
        Flock(id)->SetPointOfInterest(C2DVector(3900.0f, 3050.0f));
        ASSERT_FALSE(deer->IsMoving());
        Flock(id)->UpdateFlock(EGL::GetLogicTurn());
        // Without the crowd it steps its full step towards the point.
        EXPECT_EQ(deer->IsMoving() && deer->TargetPos.GetDistance(deer->GetPosition()) > 350.0f, !crowd) << crowd;
        for (const uint32_t other : others) Entity(other)->Delete(false);
        Entity(id)->Delete(false);
        Turns(1);
    }
}

TEST_F(FlockingTest, ThePathSearchOfAFearfulDeerShunsItsKnownEnemies) {
    DeerProps().Limit = 1;
    const uint32_t id = Make("A_Deer", 3000.0f, 3000.0f, 0);
    const uint32_t wolf = Make("A_Wolf", 3400.0f, 3000.0f, 0);
    CFlockingBehavior* flock = Flock(id);
    ASSERT_TRUE(RunUntil(20, [&] { return !flock->Enemies.empty(); }));
    // Its walks are searched with its own cost, after a load too.
    EXPECT_EQ(Entity(id)->GetBehavior<EGL::CAnimalMovementBehavior>()->GetTileCost(), &CFlockingBehavior::PathTileCost);
    Reload();
    // Loading replaces the entities, so the behaviour pointer from before is stale and has to be
    // fetched again by id.
    flock = Flock(id);
    ASSERT_NE(flock, nullptr);
    EXPECT_EQ(Entity(id)->GetBehavior<EGL::CAnimalMovementBehavior>()->GetTileCost(), &CFlockingBehavior::PathTileCost);
    EXPECT_FALSE(flock->Enemies.empty());
    const C2DVector w = Entity(wolf)->GetPosition();
    // Builds a tile from an offset in squares to the wolf's own square, with positions divided by
    // the square width of 100. The wolf's position is taken once, after the load, and no turn runs
    // afterwards.
    const auto tile = [&](int32_t dx, int32_t dy) {
        EPath::STile t;
        t.Anchor = EPath::PackCell(static_cast<int32_t>(w.X / 100.0f) + dx, static_cast<int32_t>(w.Y / 100.0f) + dy);
        return t;
    };
    struct SCase {
        const char* What;
        int32_t FromDx, FromDy, ToDx, ToDy;  // squares from the wolf's
        bool Hunting;
        int32_t Cost;
    };
    // A straight square costs 6 and a diagonal one 2 more; nearness to a known enemy multiplies
    // the sum by 16, and the result is halved. Three straight squares cost 18 / 2 = 9 far off and
    // 18 * 16 / 2 = 144 near the wolf; with one of them diagonal it is 20 * 16 / 2 = 160. Hunting
    // drops the factor, so the first way costs 9 again.
    const SCase cases[] = {
        {"three straight, near the wolf", 0, -3, 0, 0, false, 3 * 6 * 16 / 2},
        {"three across and one diagonal, near it", 0, 0, 3, 1, false, (3 * 6 + 2) * 16 / 2},
        {"three straight, far from it", 40, 0, 40, 3, false, 3 * 6 / 2},
        {"near it while hunting", 0, -3, 0, 0, true, 3 * 6 / 2},
    };
    for (const SCase& c : cases) {
        flock->SetHunting(c.Hunting);
        EXPECT_EQ(CFlockingBehavior::PathTileCost(tile(c.FromDx, c.FromDy), tile(c.ToDx, c.ToDy), flock), c.Cost)
            << c.What;
    }
}

TEST_F(FlockingTest, AMovingDeerPlaysItsWalkingAnimationBySpeedAndIdlesStandingStill) {
    CFlockingBehaviorProps& props = DeerProps();
    props.Limit = 1;
    ASSERT_EQ(props.SpeedToAnimationMap.size(), 2u);
    struct SCase {
        float Factor;
        uint32_t Animation;
    };
    // The deer walks at 300; its run needs 400.
    const SCase cases[] = {{1.0f, props.SpeedToAnimationMap[0].Animation},
                           {1.5f, props.SpeedToAnimationMap[1].Animation}};
    for (const SCase& c : cases) {
        props.HuntSpeedModifier = c.Factor;
        const uint32_t id = Make("A_Deer", 3000.0f, 3000.0f, 0);
        auto* deer = EntityAs<EGL::CAnimal>(id);
        CFlockingBehavior* flock = Flock(id);
        Turns(1);
        EGL::CTaskArgs start(EGL::TASK_START_FLOCKING, false);
        deer->HandleTask(start);
        // Hunting makes HuntSpeedModifier count, so the flag is set before the walk is ordered.
        // The goal is 4000 away, far enough that the deer is still walking after the 8 turns.
        flock->SetHunting(true);
        flock->SetPointOfInterest(C2DVector(7000.0f, 3000.0f));
        deer->MoveToPosition(flock->PointOfInterest, 0, EGL::CAnimal::kTaskStateWalking);
        Turns(8);
        auto* animation = deer->GetBehavior<EGL::CBehaviorAnimation>();
        ASSERT_TRUE(deer->IsMoving()) << c.Factor;
        EXPECT_EQ(animation->Animation, c.Animation) << c.Factor;
        deer->MoveToPosition(deer->GetPosition(), 0, EGL::CAnimal::kTaskStateWalking);
        Turns(2);
        // Which idle animation plays is left open: it must differ from the walking one and come
        // from a category.
        EXPECT_NE(animation->Animation, c.Animation) << c.Factor;
        EXPECT_NE(animation->AnimCategory, 0u) << c.Factor;
        deer->Delete(false);
        Turns(1);
    }
}

}  // namespace
}  // namespace GGlue::SampleData
