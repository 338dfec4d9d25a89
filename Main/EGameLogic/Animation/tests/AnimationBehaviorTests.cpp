// The animation behavior's waits, random animations and random waits on a
// settler that runs them from its task list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EGameLogic/Animation/AnimationBehaviorProps.h"
#include "EGameLogic/Animation/BehaviorAnimation.h"
#include "EGameLogic/Animation/BehaviorAnimationEx.h"
#include "EGameLogic/Animation/BehaviorAnimationExFaceFX.h"
#include "EGameLogic/Events/AnimationEvents.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "TwLib/Checksums/Crc32Msb.h"
#include "EGameLogic/AnimSets/AnimationSets.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/AnimProps.h"
#include "EGameLogic/Settlers/tests/SettlerTestWorld.h"
#include "EGameLogic/Testing/CountingBehaviors.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskArgsStored.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Testing/TestSupport.h"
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

// Answers the cooldown question with a fixed end.
class CCooldownAnswer : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x51AB0A11u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override {
        EntityID = static_cast<int32_t>(entityId);
        GetEntity()->AddEventHandler(CBehaviorAnimation::kEventGetCooldown,
                                     NewHandler<Tw::CEvent>(this, &CCooldownAnswer::Answer));
    }
    void Answer(Tw::CEvent& event) {
        auto& cooldown = dynamic_cast<CEventGetCooldown&>(event);
        cooldown.EndTurn = EndTurn;
        cooldown.AdditionalThousandths = Thousandths;
    }
    uint32_t EndTurn = 0;
    uint32_t Thousandths = 0;
};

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
    template <class Behavior = CBehaviorAnimation>
    Behavior& Animated(uint32_t animation) {
        m_Calls.Turn = 100;
        CSettler* settler = Worker();
        auto* behavior = new Behavior();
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
    CAnimationBehaviorExProps m_Props;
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
        const std::string text = Tw::Testing::TracedWhile([&] {
            EXPECT_EQ(
                ChooseCategoryAnimation("CCivilUnitBehavior::SetSpouseAnimationAtWorkplace", *c.category, *settler),
                c.chosen);
        });
        EXPECT_EQ(text.rfind("CCivilUnitBehavior::SetSpouseAnimationAtWorkplace calls GetAnim() for category ", 0), 0u)
            << text;
        EXPECT_NE(text.find(" and player 3, EntityID " + std::to_string(settler->GetID()) + " of type "),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find('\n', text.find(" of type ")), std::string::npos) << text;
    }
}

// The cooldown-aware wait ends at the earlier of the animation's point and
// the entity's cooldown end; an entity that does not answer ends it at once.
TEST_F(AnimationBehaviorTest, ACooldownCutsTheWaitShortButNeverLengthensIt) {
    struct SCase {
        bool answers;
        uint32_t endTurn;
        uint32_t thousandths;
        int32_t turn;
        int32_t thousandthInTurn;
        int32_t stepTurn;
    };
    for (const SCase& c : {SCase{true, 105, 300, 105, 300, 105}, SCase{true, 120, 0, 110, 500, 110},
                           SCase{true, 110, 900, 110, 900, 110}, SCase{false, 0, 0, 0, 0, 101}}) {
        SCOPED_TRACE(testing::Message() << c.answers << " " << c.endTurn);
        CBehaviorAnimation& animation = Animated(kSevenTurns);
        if (c.answers) {
            auto* answer = new CCooldownAnswer();
            answer->EndTurn = c.endTurn;
            answer->Thousandths = c.thousandths;
            m_Settler->AddBehavior(answer);
        }
        auto* wait = new CTaskArgsThousandths();
        wait->TaskType = TASK_COOLDOWN_AWARE_WAIT_FOR_ANIM;
        wait->Thousandths = 1500;
        RunList(wait);
        EXPECT_EQ(animation.TurnToWaitFor, c.turn);
        EXPECT_EQ(animation.ThousandsInTurnToWaitFor, c.thousandthInTurn);
        EXPECT_EQ(TurnOfTheStepAfterTheWait(), c.stepTurn);
    }
}

// The display's speed is the movement speed over the animation's own walk
// speed, or over the default walk speed where it has none; without a speed
// or an animation it stays as it is.  The checksum is the wait's end.
TEST_F(AnimationBehaviorTest, TheSpeedFollowsTheWalkSpeedAndTheChecksumTheWait) {
    m_Anims.GetAnimList()[kSevenTurns].WalkSpeed = 120;
    struct SCase {
        uint32_t animation;
        float speed;
        float modifier;
        float restarted;  // after the animation starts again at that speed
    };
    // A new animation paces itself by the last speed (1.0 at first), so a
    // speed of 0 leaves the 1/120 of the start until the next animation.
    for (const SCase& c : {SCase{kSevenTurns, 300.0f, 2.5f, 2.5f}, SCase{kUnknown, 360.0f, 1.5f, 1.5f},
                           SCase{kSevenTurns, 0.0f, 1.0f / 120.0f, 1.0f}, SCase{0, 480.0f, 1.0f, 1.0f}}) {
        CBehaviorAnimation& animation = Animated(c.animation);
        animation.SetMovementSpeed(c.speed);
        EXPECT_FLOAT_EQ(animation.SpeedModifier, c.modifier) << c.animation << " " << c.speed;
        EXPECT_FLOAT_EQ(animation.MovementSpeed, c.speed);
        animation.SetAnimation(c.animation, false, 0, true);
        EXPECT_FLOAT_EQ(animation.SpeedModifier, c.restarted) << c.animation << " " << c.speed;
    }
    CBehaviorAnimation& animation = Animated(kSevenTurns);
    animation.TurnToWaitFor = 0x01020304;
    animation.ThousandsInTurnToWaitFor = 500;
    const uint8_t bytes[8] = {0x04, 0x03, 0x02, 0x01, 0xF4, 0x01, 0, 0};
    uint32_t crc = 77;
    animation.AddToChecksum(crc);
    EXPECT_EQ(crc, Tw::UpdateCrc32Msb(77, bytes, sizeof bytes));
}

// A repeating random list chooses again each time an animation has run its
// length and keeps repeating; an empty list changes nothing; props that
// are no animation props delete the entity.
TEST_F(AnimationBehaviorTest, RepeatingRandomAnimationsChooseAgainWhenEachEnds) {
    CBehaviorAnimation& animation = Animated(kSevenTurns);
    auto* random = new CTaskArgsRandomAnimation();
    random->TaskType = TASK_SET_RANDOM_ANIM;
    random->Repeat = true;
    random->Animations.push_back({});
    random->Animations.back().AnimID = kSevenTurns;
    random->Animations.back().Loop = false;
    RunList(random);
    EXPECT_EQ(animation.Animation, kSevenTurns);
    EXPECT_FALSE(animation.Loop);
    EXPECT_TRUE(animation.RepeatinglySetRandomAnimation);
    ASSERT_EQ(animation.RandomAnimations.size(), 1u);
    EXPECT_EQ(animation.StartTurn, 100);
    m_Calls.Turn = 107;
    animation.ExecuteTurn(107);
    EXPECT_EQ(animation.StartTurn, 100);
    m_Calls.Turn = 108;
    animation.ExecuteTurn(108);
    EXPECT_EQ(animation.StartTurn, 108);
    EXPECT_TRUE(animation.RepeatinglySetRandomAnimation);

    CBehaviorAnimation& other = Animated(kUnknown);
    auto* empty = new CTaskArgsRandomAnimation();
    empty->TaskType = TASK_SET_RANDOM_ANIM;
    empty->Repeat = true;
    RunList(empty);
    EXPECT_EQ(other.Animation, kUnknown);
    EXPECT_FALSE(other.RepeatinglySetRandomAnimation);

    CSettler* settler = Worker();
    auto* wrong = new CBehaviorAnimation();
    settler->AddBehavior(wrong);
    CBehaviorProps notAnimation;
    wrong->InitFromProperties(&notAnimation);
    EXPECT_TRUE(settler->IsRemoved());
}

// The facial record holds the body's animation, readable as the plain
// record too, and the facial animation with the turn it was asked for.
TEST_F(AnimationBehaviorTest, TheFacialRecordHoldsBodyAndFace) {
    auto& face = Animated<CBehaviorAnimationExFaceFX>(kSevenTurns);
    m_Calls.Turn = 123;
    CEventFaceFXAnimation event(CBehaviorAnimationExFaceFX::kEventFaceFXAnimation, "smile_big", "Faces");
    m_Settler->HandleEvent(event);
    const CAnimationFaceFXSlot* facial = &face;
    EXPECT_EQ(facial->GetSlotID(), static_cast<int32_t>(0xB399A555u));
    SSlotArgsAnimationFaceFX args;
    facial->CopyArgs(args);
    EXPECT_EQ(args.Animation, kSevenTurns);
    EXPECT_EQ(args.StartTurn, 100);
    EXPECT_EQ(args.Duration, 7);
    EXPECT_EQ(args.AnimName, "smile_big");
    EXPECT_EQ(args.AnimGroupName, "Faces");
    EXPECT_EQ(args.FaceFXStartTurn, 123);
    const auto* plain = dynamic_cast<const CAnimationSlot*>(facial);
    ASSERT_NE(plain, nullptr);
    SSlotArgsAnimation body;
    plain->CopyArgs(body);
    EXPECT_EQ(body.Animation, kSevenTurns);
    EXPECT_EQ(body.Loop, 1);
}

}  // namespace
}  // namespace SettlerTest
