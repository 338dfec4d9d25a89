// Two generic behaviors on a running logic over the sample data: the
// sample flag foundation carries one flag that it makes when it is
// complete (never a second), and foundation and flag go together; the
// sample hunter follows an entity until it is near and facing it, too far
// away or out of time; together with an interactive object they run the
// same after a save and load.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EGameLogic/Attachments/FoundationBehavior.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Knights/InteractiveObjectBehavior.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Movement/BehaviorFollow.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"
#include "TwLib/Events/Event.h"

namespace GGlue::SampleData {
namespace {

using EGL::CBehaviorFollow;
using EGL::CFoundationBehavior;

// Drives foundation and follow behaviors through events sent to entities of a running logic world,
// then checks the effects on entities, attachments and health. Each fixture makes its main entity
// in SetUp and keeps only its id, so the accessors look the entity up again on every call. Some
// effects must show as soon as an event has been handled, while others are checked after Turns has
// moved the logic on. The last test needs no helper of its own and compares whole snapshots, so a
// difference in any saved state counts.
class FoundationOnSampleDataTest : public CSampleLogicWorld {
protected:
    void SetUp() override {
        CSampleLogicWorld::SetUp();
        m_Foundation = Make("B_X_FlagFoundation", 3000.0f, 3000.0f, 1);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may use
        // Foundation() without checking it again.
        ASSERT_NE(Foundation(), nullptr);
    }
    CFoundationBehavior* Foundation() const {
        return BehaviorOf<CFoundationBehavior>(m_Foundation);
    }
    // Sends an event that carries nothing but its id. The foundation must still exist, since the
    // looked-up pointer is used unchecked.
    void Send(uint32_t id) {
        Tw::CEvent event(id);
        Entity(m_Foundation)->HandleEvent(event);
    }
    uint32_t m_Foundation = 0;
};

TEST_F(FoundationOnSampleDataTest, TheCompleteFoundationCarriesOneTopEntityAtItsOffset) {
    // No turn has run since Make, so the flag has to be there already.
    const uint32_t top = Foundation()->GetTopEntity();
    ASSERT_NE(Entity(top), nullptr) << "made when the building was complete";
    // Comparing the whole list checks number and identity together: a second flag fails, and so
    // does a replacement with a new id.
    EXPECT_EQ(AllOf("D_Flag"), std::vector<uint32_t>{top});
    // The foundation stands at (3000, 3000), so the flag's offset is (+50, -50).
    EXPECT_EQ(Entity(top)->Position, EGL::C2DVector(3050.0f, 2950.0f));
    EXPECT_TRUE(Entity(top)->ObservesEntity(EGL::ATTACHMENT_TOP_ENTITY_FOUNDATION, m_Foundation));
    // The later building events ask again: still one top entity.
    for (uint32_t id : {0x16003u, CFoundationBehavior::kEventCreateTop, CFoundationBehavior::kEventCreateTopAgain}) {
        Send(id);
        EXPECT_EQ(AllOf("D_Flag"), std::vector<uint32_t>{top}) << std::hex << id;
    }
    // Removed, then made anew.
    Send(CFoundationBehavior::kEventRemoveTop);
    // The flag need not be gone when the event returns, only after one more turn.
    Turns(1);
    EXPECT_EQ(Entity(top), nullptr);
    EXPECT_EQ(Foundation()->GetTopEntity(), 0u);
    EXPECT_GT(Entity(m_Foundation)->Health, 0) << "a removed top entity does not hurt the foundation";
    Send(CFoundationBehavior::kEventCreateTop);
    // Only the count is checked here, because the new flag may have any id.
    EXPECT_EQ(AllOf("D_Flag").size(), 1u);
    EXPECT_NE(Foundation()->GetTopEntity(), 0u);
}

TEST_F(FoundationOnSampleDataTest, FoundationAndTopEntityGoTogether) {
    const uint32_t top = Foundation()->GetTopEntity();
    ASSERT_NE(Entity(top), nullptr);
    Entity(top)->Delete(false);
    Turns(1);
    const EGL::CEntity* foundation = Entity(m_Foundation);
    // Both outcomes count as destroyed: the entity is already gone, or it is still present with no
    // health. The null test comes first so that Health is not read from a missing entity.
    EXPECT_TRUE(foundation == nullptr || foundation->Health == 0) << "destroying the top destroys the foundation";
    // And the other way round.
    const uint32_t second = Make("B_X_FlagFoundation", 6000.0f, 6000.0f, 1);
    ASSERT_NE(second, 0u);
    // The flag's id has to be read before the delete, because afterwards there may be no
    // foundation left to ask.
    const uint32_t secondTop = Entity(second)->GetBehavior<CFoundationBehavior>()->GetTopEntity();
    ASSERT_NE(Entity(secondTop), nullptr);
    Entity(second)->Delete(false);
    Turns(1);
    EXPECT_EQ(Entity(secondTop), nullptr);
}

class FollowOnSampleDataTest : public CSampleLogicWorld {
protected:
    void SetUp() override {
        CSampleLogicWorld::SetUp();
        m_Hunter = Make("U_Hunter", 3000.0f, 3000.0f, 1);
        ASSERT_NE(Follow(), nullptr);
        Turns(1);
    }
    EGL::CMovingEntity* Hunter() const { return EntityAs<EGL::CMovingEntity>(m_Hunter); }
    CBehaviorFollow* Follow() const { return Entity(m_Hunter)->GetBehavior<CBehaviorFollow>(); }
    // Success and failure are distances, and seconds is the time limit, where 0 means none. The
    // event is handled within the call, so Status() can be read straight afterwards without
    // running a turn.
    void Start(uint32_t target, float success, float failure, int32_t seconds) {
        EGL::CEventFollowInfo follow(CBehaviorFollow::kEventFollow, static_cast<int32_t>(target), success, failure,
                                     seconds);
        Hunter()->HandleEvent(follow);
    }
    // Asks by query event, which the handler answers by filling in Result, so the test also covers
    // the query path and not just the stored field.
    int32_t Status() const {
        EGL::CEventGetValueInt query(CBehaviorFollow::kQueryStatus);
        Entity(m_Hunter)->HandleEvent(query);
        return query.Result;
    }
    // Turns until the follow ends (at most the limit); the turns run.
    int32_t RunWhileFollowing(int32_t limit) {
        int32_t turns = 0;
        while (Status() == CBehaviorFollow::FollowRunning && turns < limit) {
            Turns(1);
            ++turns;
        }
        return turns;
    }
    uint32_t m_Hunter = 0;
};

TEST_F(FollowOnSampleDataTest, AFollowThatCannotSucceedFailsAtOnce) {
    const uint32_t stones = Make("D_Stones", 3500.0f, 3000.0f, 0);
    struct SCase {
        uint32_t Target;
        float Success;
        float Failure;
    };
    // The cases are a failure distance below the success distance, one equal to it, an id the test
    // never made, and id 0. The stones are 500 away, which is also beyond the failure distances 50
    // and 100.
    for (const SCase& c : {SCase{stones, 100.0f, 50.0f}, SCase{stones, 100.0f, 100.0f}, SCase{999999u, 100.0f, 5000.0f},
                           SCase{0u, 100.0f, 5000.0f}}) {
        Start(c.Target, c.Success, c.Failure, 0);
        EXPECT_EQ(Status(), CBehaviorFollow::FollowFailed) << c.Target << " " << c.Success << " " << c.Failure;
        // A refused follow must leave no attachment behind, and the next case starts on the same
        // hunter.
        EXPECT_EQ(Hunter()->ObservedEntities.Count(EGL::ATTACHMENT_FOLLOWER_FOLLOWED), 0u);
    }
}

TEST_F(FollowOnSampleDataTest, TheHunterWalksUpToItsTargetAndFacesIt) {
    const uint32_t stones = Make("D_Stones", 5000.0f, 3000.0f, 0);
    // The stones are 2000 away, between success at 200 and failure at 6000, so the follow has to
    // run and the hunter must cover about 1800.
    Start(stones, 200.0f, 6000.0f, 0);
    ASSERT_EQ(Status(), CBehaviorFollow::FollowRunning);
    // With a limit of 0 seconds no end turn is set, which shows as -1.
    EXPECT_EQ(Follow()->TimeOutTurn, -1);
    EXPECT_TRUE(Hunter()->ObservesEntity(EGL::ATTACHMENT_FOLLOWER_FOLLOWED, stones));
    const int32_t turns = RunWhileFollowing(600);
    ASSERT_LT(turns, 600);
    EXPECT_EQ(Status(), CBehaviorFollow::FollowSucceeded);
    const EGL::C2DVector to = Entity(stones)->Position - Hunter()->Position;
    EXPECT_LE(std::sqrt(to.X * to.X + to.Y * to.Y), 200.0f);
    // The angle from hunter to stones is compared with the hunter's orientation in radians; 0.4 is
    // about 23 degrees.
    EXPECT_LE(EGL::AngleDifference(std::atan2(to.Y, to.X), Hunter()->Orientation), 0.4f);
    EXPECT_EQ(Hunter()->ObservedEntities.Count(EGL::ATTACHMENT_FOLLOWER_FOLLOWED), 0u);
}

TEST_F(FollowOnSampleDataTest, ATimeLimitOfThreeSecondsEndsTheFollowThirtyTurnsLater) {
    // At 5000 away the stones are meant to stay out of reach for the whole time limit, so that
    // time alone ends the follow.
    const uint32_t stones = Make("D_Stones", 8000.0f, 3000.0f, 0);
    const int32_t started = EGL::GetLogicTurn();
    Start(stones, 100.0f, 9000.0f, 3);
    ASSERT_EQ(Status(), CBehaviorFollow::FollowRunning);
    // Ten turns make a second, so 3 seconds give 30 turns counted from the turn of the start
    // event.
    EXPECT_EQ(Follow()->TimeOutTurn, started + 30);
    while (EGL::GetLogicTurn() < started + 29) Turns(1);
    EXPECT_EQ(Status(), CBehaviorFollow::FollowRunning) << "still following in turn " << EGL::GetLogicTurn();
    // Stops at the first turn in which the status changes, so the turn check below pins the end to
    // exactly started + 30, not merely within five turns.
    RunWhileFollowing(5);
    EXPECT_EQ(Status(), CBehaviorFollow::FollowFailed);
    EXPECT_EQ(EGL::GetLogicTurn(), started + 30);
}

TEST_F(FollowOnSampleDataTest, AHunterNearButFacingAwayTurnsFirstAndThenSucceeds) {
    const uint32_t stones = Make("D_Stones", 3080.0f, 3000.0f, 0);
    // The stones lie 80 away in direction 0, well within 150, but the hunter faces pi. Distance
    // alone would succeed at once; the angle keeps the follow running.
    Hunter()->SetOrientation(3.14159265f);
    Start(stones, 150.0f, 1000.0f, 0);
    EXPECT_EQ(Status(), CBehaviorFollow::FollowRunning) << "facing away by more than 0.4";
    const EGL::C2DVector before = Hunter()->Position;
    RunWhileFollowing(100);
    EXPECT_EQ(Status(), CBehaviorFollow::FollowSucceeded);
    EXPECT_LE(EGL::AngleDifference(0.0f, Hunter()->Orientation), 0.4f);
    // Compared exactly with the copy taken before the turning, so even a small step would fail.
    EXPECT_EQ(Hunter()->Position, before) << "turned on the spot";
}

TEST_F(FollowOnSampleDataTest, TheFollowedEntityGoingEndsTheFollow) {
    const uint32_t stones = Make("D_Stones", 6000.0f, 3000.0f, 0);
    Start(stones, 100.0f, 9000.0f, 0);
    Turns(5);
    ASSERT_EQ(Status(), CBehaviorFollow::FollowRunning);
    Entity(stones)->Delete(false);
    Turns(2);
    EXPECT_EQ(Status(), CBehaviorFollow::FollowFailed);
    // A stop order ends a follow too.
    const uint32_t other = Make("D_Stones", 6000.0f, 4000.0f, 0);
    // The same hunter takes a new follow after a failed one, and its status must go back to
    // running.
    Start(other, 100.0f, 9000.0f, 0);
    ASSERT_EQ(Status(), CBehaviorFollow::FollowRunning);
    Tw::CEvent stop(CBehaviorFollow::kEventStop);
    Hunter()->HandleEvent(stop);
    EXPECT_EQ(Status(), CBehaviorFollow::FollowFailed);
}


// A chest that a knight walks to, a hunter following a deer and a flag
// foundation run two thousand turns: straight on, and again from the same
// start with a save and load halfway, to the same state.
class ObjectsFoundationsAndFollowsLongRunTest : public CSampleLogicWorld {};

TEST_F(ObjectsFoundationsAndFollowsLongRunTest, TwoThousandTurnsEndTheSameAfterALoadHalfway) {
    const uint32_t chest = Make("D_X_Chest", 3000.0f, 3000.0f, 0);
    const uint32_t knight = Make("H_Knight_Wisdom", 6000.0f, 3000.0f, 1);
    const uint32_t hunter = Make("U_Hunter", 2000.0f, 6000.0f, 1);
    const uint32_t deer = Make("A_Deer", 5000.0f, 7000.0f, 0);
    const uint32_t foundation = Make("B_X_FlagFoundation", 7500.0f, 7500.0f, 1);
    for (uint32_t id : {chest, knight, hunter, deer, foundation}) ASSERT_NE(id, 0u);
    EGL::CEvent1Entity go(0x1501D, static_cast<int32_t>(chest));
    Entity(knight)->HandleEvent(go);
    // The deer starts about 3162 away, between 300 and 20000, so the follow begins as running. The
    // limit of 150 seconds is 1500 turns, which ends within the 2010 turns of the straight run.
    EGL::CEventFollowInfo follow(CBehaviorFollow::kEventFollow, static_cast<int32_t>(deer), 300.0f, 20000.0f, 150);
    Entity(hunter)->HandleEvent(follow);
    ASSERT_EQ(Entity(hunter)->GetBehavior<CBehaviorFollow>()->FollowStatus, CBehaviorFollow::FollowRunning);
    // The snapshot is taken with walk and follow already under way, so the restored run has to
    // pick up actions in progress.
    Turns(10);
    const std::string start = WriteSnapshot("objects-start");
    ASSERT_FALSE(start.empty());
    Turns(2000);
    const std::string straight = WriteSnapshot("objects-straight");
    // The knight stands by the chest, which is open to its player.
    const auto* object = EGL::GetInteractiveObjectBehavior(Entity(chest));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->InteractionStates[1], EGL::CInteractiveObjectBehavior::InteractionOpenTold);
    // Reaching the deer and failing are both accepted; the follow just must not outlive its limit.
    EXPECT_NE(Entity(hunter)->GetBehavior<CBehaviorFollow>()->FollowStatus, CBehaviorFollow::FollowRunning)
        << "150 s are over";
    // Goes back to the state after turn ten, so 1000 + 1000 turns cover the same stretch as the
    // straight 2000. Entity and behavior pointers from before must not be used after this.
    Restore(start);
    Turns(1000);
    Reload();
    Turns(1000);
    const std::string resumed = WriteSnapshot("objects-resumed");
    ExpectSameSnapshots(straight, resumed);
    RemoveSnapshots({start, straight, resumed});
}

}  // namespace
}  // namespace GGlue::SampleData
