// The animation behavior's waits, random animations and random waits on a
// settler that runs them from its task list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EGameLogic/Animation/AnimationBehaviorProps.h"
#include "EGameLogic/Animation/BehaviorAnimation.h"
#include "EGameLogic/Animation/BehaviorAnimationEx.h"
#include "EGameLogic/AnimSets/AnimationSets.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/AnimProps.h"
#include "EGameLogic/Settlers/tests/SettlerTestWorld.h"
#include "EGameLogic/Testing/CountingBehaviors.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/System/MessageTracer.h"
#include "TwLib/System/Random16.h"

namespace SettlerTest {
namespace {

constexpr uint32_t kSevenTurns = 7;  // an animation 7 turns long
constexpr uint32_t kUnknown = 9;     // an animation the props give no length
constexpr uint32_t kWaitList = 230;

Tw::CRandom16 g_AnimationRandom;
Tw::CRandom16& AnimationTestRandom(const char*) { return g_AnimationRandom; }

// A seed from which the next draw among n gives r.
uint32_t SeedDrawing(uint32_t r, uint32_t n) {
    for (uint32_t seed = 0;; ++seed) {
        Tw::CRandom16 probe;
        probe.Seed = seed;
        if (probe.Random(n) == r) return seed;
    }
}

class AnimationBehaviorTest : public CSettlerWorld {
protected:
    void SetUp() override {
        CSettlerWorld::SetUp();
        m_PreviousRandom = SetRandom16Getter(&AnimationTestRandom);
        m_Anims.GetAnimList().resize(10);
        m_Anims.GetAnimList()[kSevenTurns].Duration = 7;
        m_SavedAnims = GetMutableLogicPointers().AnimsProps;
        GetMutableLogicPointers().AnimsProps = &m_Anims;
    }
    void TearDown() override {
        GetMutableLogicPointers().AnimsProps = m_SavedAnims;
        SetRandom16Getter(m_PreviousRandom);
        CSettlerWorld::TearDown();
    }

    // A settler with the behavior, at turn 100 playing the animation.
    CBehaviorAnimation& Animated(uint32_t animation) {
        m_Calls.Turn = 100;
        CSettler* settler = Worker();
        auto* behavior = new CBehaviorAnimation();
        settler->AddBehavior(behavior);
        behavior->InitFromProperties(&m_Props);
        behavior->SetAnimation(animation, false, 0, true);
        m_Settler = settler;
        return *behavior;
    }
    // The settler runs the task, then TASK_FARMER_HARVEST, then waits long.
    void RunList(CTaskArgs* first) {
        auto* list = new CTaskList(kWaitList);
        list->AddTask(first);
        list->AddTask(new CTaskArgs(TASK_FARMER_HARVEST, false));
        auto* wait = new CTaskArgsThousandths();
        wait->TaskType = TASK_WAIT;
        wait->Thousandths = 100000;
        list->AddTask(wait);
        Tw::CIDManager* lists = Tw::GetIDManagerByKey(kTaskListsIDManagerKey);
        if (lists->GetIDByName("TL_ANIMATION_WAIT") == 0) lists->RegisterID("TL_ANIMATION_WAIT", kWaitList);
        m_TaskLists.Get()->ReplaceTaskList("TL_ANIMATION_WAIT", list);
        ASSERT_TRUE(m_Settler->SetTaskList(kWaitList, false, true));
    }
    // The first turn in which the step after the wait runs (0: not by 200).
    int32_t TurnOfTheStepAfterTheWait() {
        auto* counter = new LogicTest::CTaskRunCounter(TASK_FARMER_HARVEST);
        m_Settler->AddBehavior(counter);
        while (counter->Runs == 0 && m_Calls.Turn < 200) {
            ++m_Calls.Turn;
            m_Settler->ExecuteTurn();
        }
        return counter->Runs != 0 ? static_cast<int32_t>(m_Calls.Turn) : 0;
    }

    CAnimsProps m_Anims;
    CAnimsProps* m_SavedAnims = nullptr;
    CAnimationBehaviorProps m_Props;
    CSettler* m_Settler = nullptr;
    Random16Getter m_PreviousRandom = nullptr;
};

// A wait of t thousandths of the animation's length ends in the turn
// StartTurn + t * length / 1000 at the thousandth that is left; an
// animation without a known length counts 10 turns.
TEST_F(AnimationBehaviorTest, AWaitEndsAtItsThousandthsOfTheAnimationsLength) {
    struct SCase {
        uint32_t animation;
        int32_t thousandths;
        int32_t turn;
        int32_t thousandthInTurn;
    };
    for (const SCase& c : {SCase{kSevenTurns, 1500, 110, 500}, SCase{kUnknown, 1000, 110, 0},
                           SCase{kSevenTurns, 2000, 114, 0}, SCase{0, 300, 103, 0}}) {
        SCOPED_TRACE(c.thousandths);
        CBehaviorAnimation& animation = Animated(c.animation);
        auto* wait = new CTaskArgsThousandths();
        wait->TaskType = TASK_WAIT_FOR_ANIM;
        wait->Thousandths = c.thousandths;
        RunList(wait);
        EXPECT_EQ(animation.TurnToWaitFor, c.turn);
        EXPECT_EQ(animation.ThousandsInTurnToWaitFor, c.thousandthInTurn);
        EXPECT_EQ(m_Settler->CurrentTaskState, CBehaviorAnimation::kTaskStateWaitForAnim);
        EXPECT_EQ(TurnOfTheStepAfterTheWait(), c.turn);
    }
}

// Ranks 0, 3 and 1: draws 0 to 2 choose the second animation, 3 the third;
// with every rank 0 nothing is chosen and nothing drawn.
TEST_F(AnimationBehaviorTest, RandomAnimationsAreChosenByRank) {
    CBehaviorAnimation& animation = Animated(kSevenTurns);
    animation.RandomAnimations = {{0, 3, 0, false, true}, {3, 4, 0, false, true}, {1, 5, 0, false, true}};
    for (const auto& [draw, chosen] : {std::pair{0u, 4u}, {1u, 4u}, {2u, 4u}, {3u, 5u}}) {
        g_AnimationRandom.Seed = SeedDrawing(draw, 4);
        animation.SetRandomAnimation();
        EXPECT_EQ(animation.Animation, chosen) << draw;
    }
    for (auto& entry : animation.RandomAnimations) entry.Rank = 0;
    g_AnimationRandom.Seed = 17;
    animation.SetRandomAnimation();
    EXPECT_EQ(animation.Animation, 5u);
    EXPECT_EQ(g_AnimationRandom.Seed, 17u);
}

// A random wait lasts LowerBound to UpperBound lengths of the animation,
// both bounds included; without a range it lasts LowerBound lengths and
// draws nothing; bounds of 0 do not wait at all.
TEST_F(AnimationBehaviorTest, RandomWaitsLastWholeLengthsBetweenTheirBounds) {
    struct SCase {
        int32_t lower;
        int32_t upper;
        uint32_t draw;  // among upper - lower + 1
        int32_t lengths;
        bool draws;
    };
    for (const SCase& c : {SCase{2, 5, 0, 2, true}, SCase{2, 5, 3, 5, true}, SCase{2, 2, 0, 2, false},
                           SCase{3, 1, 0, 3, false}}) {
        SCOPED_TRACE(testing::Message() << c.lower << ".." << c.upper << " draw " << c.draw);
        CBehaviorAnimation& animation = Animated(kSevenTurns);
        const uint32_t seed = c.draws ? SeedDrawing(c.draw, static_cast<uint32_t>(c.upper - c.lower + 1)) : 33u;
        g_AnimationRandom.Seed = seed;
        auto* wait = new CTaskArgsRandomWaitForAnim();
        wait->TaskType = TASK_RANDOM_WAIT_FOR_ANIM;
        wait->LowerBound = c.lower;
        wait->UpperBound = c.upper;
        RunList(wait);
        EXPECT_EQ(animation.TurnToWaitFor, 100 + 7 * c.lengths);
        EXPECT_EQ(g_AnimationRandom.Seed != seed, c.draws);
    }
    CBehaviorAnimation& animation = Animated(kSevenTurns);
    auto* none = new CTaskArgsRandomWaitForAnim();
    none->TaskType = TASK_RANDOM_WAIT_FOR_ANIM;
    none->UpperBound = 0;
    RunList(none);
    EXPECT_NE(m_Settler->CurrentTaskState, CBehaviorAnimation::kTaskStateWaitForAnim);
    EXPECT_EQ(animation.TurnToWaitFor, 0);
}

// A category's animation is its fixed one, or one drawn by rank where it
// offers a choice; each choice leaves one trace line naming the caller, the
// player and the entity.
TEST_F(AnimationBehaviorTest, ACategorysAnimationIsChosenAndTraced) {
    CSettler* settler = Worker(C2DVector(5000, 5000), 3);
    CAnimCategory fixed;
    fixed.Animation = kSevenTurns;
    CAnimCategory drawn;
    drawn.HasRandomAnims = true;
    drawn.TotalRank = 4;
    drawn.RandomAnims = {{3, 0, 0}, {4, 3, 0}, {5, 1, 0}};
    struct SCase {
        const CAnimCategory* category;
        uint32_t draw;
        uint32_t chosen;
    };
    for (const SCase& c : {SCase{&fixed, 0, kSevenTurns}, SCase{&drawn, 3, 5}}) {
        g_AnimationRandom.Seed = SeedDrawing(c.draw, 4);
        // The tracer records only while started.
        Tw::CMessageTracer* tracer = Tw::GetMessageTracer();
        tracer->Start();
        const int32_t first = tracer->GetWriteIndex();
        EXPECT_EQ(ChooseCategoryAnimation("CCivilUnitBehavior::SetSpouseAnimationAtWorkplace", *c.category, *settler),
                  c.chosen);
        std::string text;
        char line[512];
        for (int32_t i = first; i < tracer->GetWriteIndex(); ++i) {
            Tw::FormatTraceRecord(line, sizeof line, tracer->GetRecord(i));
            text += line;
        }
        tracer->Stop();
        EXPECT_EQ(text.rfind("CCivilUnitBehavior::SetSpouseAnimationAtWorkplace calls GetAnim() for category ", 0), 0u)
            << text;
        EXPECT_NE(text.find(" and player 3, EntityID " + std::to_string(settler->GetID()) + " of type "),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find('\n', text.find(" of type ")), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace SettlerTest
