// The animation and movement behaviours over stand-ins of the logic's
// animation and moving-entity slots: the record reaches the driver (the
// knight's second model with its animation offset), the model moves the
// passed share of the turn between the turn's start and the logic's
// placement and turns the shorter way round.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Services/Animation/AnimationDriver.h"
#include "EDisplay/Services/Display/SmallServices.h"
#include "EDisplay/Services/DisplayEntities/AnimationBehaviors.h"
#include "EDisplay/Services/DisplayEntities/DisplayEntityFactory.h"
#include "EDisplay/Services/DisplayEntities/DisplaySettler.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/DisplayEntities/Knight.h"
#include "EDisplay/Services/DisplayEntities/MovementBehavior.h"
#include "EDisplay/Services/DisplayEntities/tests/NodeModel.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "EGameLogic/Animation/BehaviorAnimation.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "Platform/Kit/Scene/World.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwRwExt/Engine/AtomData.h"

namespace {

namespace Kit = Platform::Kit;

// Hands out whatever record the test last wrote to Args, so a test changes what the logic reports
// by assigning to it between two updates.
class CAnimationSlotStandIn final : public EGL::CAnimationSlot {
public:
    void CopyArgs(EGL::SSlotArgsAnimation& args) const override { args = Args; }
    EGL::SSlotArgsAnimation Args;
};

// X, Y and Orientation are the placement at the turn's start; the one the turn leads to comes from
// CAnimatedLogic::GetPlacement. The three waypoint lists stay empty unless a test is about paths.
class CMovingSlotStandIn final : public EGL::CMovingEntitySlot {
public:
    void CopyArgs(EGL::SSlotArgsMovingEntity& args) const override {
        args.X = X, args.Y = Y, args.Orientation = Orientation;
        args.CoarseWaypoints = Coarse, args.FineWaypoints = Fine, args.MarkedWaypoints = Marked;
    }
    float X = 0.0f, Y = 0.0f, Orientation = 0.0f;
    std::vector<EGL::C2DVector> Coarse, Fine, Marked;
};

// A settler whose animation behaviour is entry 0 and movement entry 1.
class CAnimatedLogic final : public EGL::IEntityDisplay {
public:
    EGL::ISlot* GetTypeSlotValue(uint32_t index) const override {
        return index == 0 ? static_cast<EGL::ISlot*>(&Animation) : index == 1 ? &Moving : nullptr;
    }
    void GetIDs(uint32_t& id, uint32_t& type, uint32_t& model, float& x, float& y) const override {
        // Type 5 is the key under which SetUp files m_Props; with another number here the entity's
        // properties would not be found under it.
        id = 0x1000B, type = 5, model = 0, x = X, y = Y;
    }
    void GetIdentity(uint32_t& type, uint32_t& id, int32_t& player, uint32_t& model) const override {
        type = 5, id = 0x1000B, player = 1, model = 0;
    }
    void GetPlacement(float& x, float& y, float& height, float& orientation, float& scale, uint8_t& flags) override {
        x = X, y = Y, height = 0, orientation = Orientation, scale = 1, flags = 0;
    }
    bool IsDoNotExecute() const override { return false; }
    uint32_t GetAccessCategoryMask() const override { return 0; }
    bool IsVisible() const override { return true; }

    // Mutable because GetTypeSlotValue is const and yet hands out pointers through which the slots
    // may be changed.
    mutable CAnimationSlotStandIn Animation;
    mutable CMovingSlotStandIn Moving;
    // Where the logic has the entity now, which is the end of the movement shown within the turn.
    float X = 0.0f, Y = 0.0f, Orientation = 0.0f;
};

// Builds a world, two small models and the properties of one entity type, and leaves the choice of
// display and animation class to Make. The entity is made over m_Logic itself, so what a test
// writes there afterwards is seen by the later updates that read it.
class AnimationBehaviorTest : public Kit::Testing::KitDataTest {
protected:
    void SetUp() override {
        KitDataTest::SetUp();
        ASSERT_GE(TwRw::RegisterAtomDataPlugin(), 0);
        ASSERT_TRUE(ED::RegisterClumpDisplayDataPlugin());
        // The box's larger corner comes first.
        m_World = Kit::World::Create(Kit::BBox{{1e6f, 1e6f, 1e6f}, {-1e6f, -1e6f, -1e6f}});
        m_Models[1] = EDEntityTest::MakeNodeModel("Body", 180.0f, {1, 2, 3}, {});
        m_Models[2] = EDEntityTest::MakeNodeModel("Armour", 180.0f, {1, 2, 3}, {});
        m_Context.World = m_World;
        m_Context.EntitiesProps = &m_All;
        // Counting first keeps operator[] from inserting an empty entry for an unknown id; such an
        // id gives null.
        m_Context.GetModel = [this](uint32_t id) { return m_Models.count(id) != 0 ? m_Models[id].get() : nullptr; };
        m_Props.Model = 1;
        m_Props.Model2 = 2;
        m_Props.Anims = {11, 12, 13, 14, 15};  // the knight's offset: 5 / 2
        // The two indices are those CAnimatedLogic::GetTypeSlotValue answers to: 0 for the
        // animation slot and 1 for the moving slot.
        m_AnimationEntry.BehaviorIndex = 0;
        m_MovementEntry.BehaviorIndex = 1;
        m_MovementEntry.Class = ED::CDisplayBehaviorMovement::kClassId;
        m_All.SetProps(5, &m_Props);
    }
    void TearDown() override {
        // The fixture's members outlive TearDown, so the models are released by hand here, while
        // the world and the base fixture's set-up still stand.
        m_Models.clear();
        Kit::World::Destroy(m_World);
        KitDataTest::TearDown();
    }
    // Makes an entity of the given display class with two behaviours, the given animation class
    // and the movement. The factory is built anew from m_Context on each call, so a test has to
    // finish changing the context before it calls this. Tests that call it in a loop let the
    // earlier entity go before the next call replaces the factory.
    std::unique_ptr<ED::CEntity> Make(uint32_t displayClass, uint32_t animationClass) {
        m_Props.Class = displayClass;
        m_AnimationEntry.Class = animationClass;
        m_Props.Behaviors = {&m_AnimationEntry, &m_MovementEntry};
        m_Factory = std::make_unique<ED::CDisplayEntityFactory>(m_Context);
        std::unique_ptr<ED::IVisibleDisplayEntity> made = m_Factory->CreateDisplayEntity(displayClass, m_Logic);
        // The list points at the fixture's own entries, so it holds them only while the entity is
        // being made.
        m_Props.Behaviors.clear();
        return std::unique_ptr<ED::CEntity>(dynamic_cast<ED::CEntity*>(made.release()));
    }
    // Finds the first behaviour that is a T or derives from it, and gives null if there is none.
    template <class T>
    T* Behaviour(ED::CEntity& entity) {
        for (ED::IBehavior* behaviour : entity.GetBehaviours()) {
            if (auto* found = dynamic_cast<T*>(behaviour)) return found;
        }
        return nullptr;
    }

    Kit::World* m_World = nullptr;
    CAnimatedLogic m_Logic;
    ED::CEntityProps m_Props;
    ED::CBehaviorProps m_AnimationEntry, m_MovementEntry;
    ED::CEntitiesProps m_All;
    std::map<uint32_t, std::unique_ptr<ED::CLoadedModel>> m_Models;
    ED::SEntityDisplayContext m_Context;
    std::unique_ptr<ED::CDisplayEntityFactory> m_Factory;
};

// Both animation classes are run through the same steps: a new turn reads the logic's record, and
// a frame within that turn goes on with the one already read.
TEST_F(AnimationBehaviorTest, TheDriverPlaysTheLogicsRecordTurnByTurn) {
    const struct {
        uint32_t display, behaviour;
        bool blended;
    } classes[] = {
        {ED::CDisplaySettler::kClassId, ED::CDisplayBehaviorAnimationNoBlending::kClassId, false},
        {ED::CDisplaySettler::kClassId, ED::CDisplayBehaviorAnimation::kClassId, true},
    };
    for (const auto& c : classes) {
        SCOPED_TRACE(c.behaviour);
        m_Logic.Animation.Args = EGL::SSlotArgsAnimation{7, 12, 10, 1.0f, 0, 1};
        auto settler = Make(c.display, c.behaviour);
        ASSERT_NE(settler, nullptr);
        // The blending behaviour is found by this type as well, since it derives from the one
        // without blending; only the driver's class tells the two apart.
        auto* behaviour = Behaviour<ED::CDisplayBehaviorAnimationNoBlending>(*settler);
        ASSERT_NE(behaviour, nullptr);
        ASSERT_NE(behaviour->GetDriver(), nullptr);
        EXPECT_EQ(dynamic_cast<ED::CBlendedAnimationDriver*>(behaviour->GetDriver()) != nullptr, c.blended);
        EXPECT_EQ(behaviour->GetDriver()->GetModelHierarchy(), settler->GetHierarchy());
        settler->Update(1, 0.1f);  // the next turn
        EXPECT_EQ(behaviour->GetDriver()->GetPlayState().Animation, 7u);
        // The record's second value, turn 12, becomes 1.2 s, because a turn lasts a tenth of a
        // second.
        EXPECT_FLOAT_EQ(behaviour->GetDriver()->GetPlayState().StartTime, 1.2f);
        m_Logic.Animation.Args.Animation = 9;
        settler->Update(1, 0.15f);  // within the turn: the record is not read
        EXPECT_EQ(behaviour->GetDriver()->GetPlayState().Animation, 7u);
        // The turn number goes from 1 to 5: the record is read when the turn has changed, not only
        // when it is the very next one.
        settler->Update(5, 0.5f);  // after a jump
        EXPECT_EQ(behaviour->GetDriver()->GetPlayState().Animation, 9u);
    }
}

// Before the logic's first turn (and in the editor, where turns stand
// still) the model is posed from the logic's record at once.
TEST_F(AnimationBehaviorTest, TheFirstFrameBeforeAnyTurnPlaysTheLogicsRecord) {
    m_Logic.Animation.Args = EGL::SSlotArgsAnimation{7, 0, 10, 1.0f, 0, 1};
    auto entity = Make(ED::CKnight::kClassId, ED::CKnightAnimationBehavior::kClassId);
    auto* behaviour = Behaviour<ED::CKnightAnimationBehavior>(*entity);
    ASSERT_NE(behaviour, nullptr);
    // The turn stays at 0 in both updates, so the record has to be taken up without a turn having
    // passed.
    entity->Update(0, 0.0f);
    EXPECT_EQ(behaviour->GetDriver()->GetPlayState().Animation, 7u);
    // Five animations give an offset of 5 / 2 = 2, so the second model plays 7 + 2 = 9.
    EXPECT_EQ(behaviour->GetSecondDriver()->GetPlayState().Animation, 9u);
    entity->Update(0, 0.05f);
    EXPECT_EQ(behaviour->GetDriver()->GetPlayState().Animation, 7u);
}

// The offset is half the number of animations, rounded down: 2 for five and 3 for six. The second
// driver adds it to the animation in the record, so 11 becomes 13 or 14.
TEST_F(AnimationBehaviorTest, TheKnightsSecondModelPlaysTheAnimationItsOffsetFurtherOn) {
    const struct {
        std::vector<uint32_t> anims;
        uint32_t offset;
    } cases[] = {{{11, 12, 13, 14, 15}, 2}, {{11, 12, 13, 14, 15, 16}, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.anims.size());
        m_Props.Anims = c.anims;
        m_Logic.Animation.Args = EGL::SSlotArgsAnimation{11, 3, 10, 1.0f, 0, 1};
        auto entity = Make(ED::CKnight::kClassId, ED::CKnightAnimationBehavior::kClassId);
        auto* knight = dynamic_cast<ED::CKnight*>(entity.get());
        ASSERT_NE(knight, nullptr);
        ASSERT_NE(knight->GetSecondHierarchy(), nullptr);
        auto* behaviour = Behaviour<ED::CKnightAnimationBehavior>(*knight);
        ASSERT_NE(behaviour, nullptr);
        ASSERT_NE(behaviour->GetSecondDriver(), nullptr);
        EXPECT_EQ(behaviour->GetSecondDriver()->GetModelHierarchy(), knight->GetSecondHierarchy());
        knight->Update(1, 0.1f);
        EXPECT_EQ(behaviour->GetDriver()->GetPlayState().Animation, 11u);
        EXPECT_EQ(behaviour->GetSecondDriver()->GetPlayState().Animation, 11u + c.offset);
        m_Logic.Animation.Args.Animation = 12;
        knight->Update(4, 0.4f);  // after a jump
        // The offset is applied again to each record read, so 12 gives 14 or 15.
        EXPECT_EQ(behaviour->GetSecondDriver()->GetPlayState().Animation, 12u + c.offset);

        // The model's resources go with the second model's skeleton only;
        // once the hierarchy is found anew both drivers play on it.
        knight->NotifyModelRemoved();
        EXPECT_EQ(behaviour->GetSecondDriver()->GetOwnHierarchy(), nullptr);
        EXPECT_NE(behaviour->GetDriver()->GetOwnHierarchy(), nullptr);
        // An update alone does not bring the second driver back; it stays without a hierarchy
        // until the entity's hierarchy is marked as changed.
        knight->Update(4, 0.45f);
        EXPECT_EQ(behaviour->GetSecondDriver()->GetOwnHierarchy(), nullptr) << "no new hierarchy: nothing to play on";
        // The mark only takes effect in the update after it, which binds the second driver to the
        // skeleton the knight has by then.
        knight->MarkHierarchyChanged();
        knight->Update(4, 0.46f);
        EXPECT_NE(behaviour->GetSecondDriver()->GetOwnHierarchy(), nullptr);
        EXPECT_EQ(behaviour->GetSecondDriver()->GetModelHierarchy(), knight->GetSecondHierarchy());
    }
}

// From 0.25 to 6.0 the direct way is 5.75, more than half a circle, so the turn goes back by
// 6.2831855 - 5.75 = 0.5331855. Half of that from 0.25 is -0.0165928, which is brought into the
// circle as 6.266593.
TEST(MovementOrientation, TurnsTheShorterWayRound) {
    const struct {
        float previous, current, fraction, expected;
    } cases[] = {
        {1.0f, 2.0f, 0.5f, 1.5f},
        {2.0f, 1.0f, 0.5f, 1.5f},
        {0.25f, 6.0f, 0.5f, 6.266593f},  // backwards over 0
        {6.0f, 0.25f, 0.5f, 6.266593f},  // forwards over 2 pi
        {6.2f, 0.1f, 0.5f, 6.2f + 0.5f * (0.1f + 6.2831855f - 6.2f) - 6.2831855f},
        {0.1f, 6.2f, 0.5f, 0.1f - 0.5f * (0.1f + 6.2831855f - 6.2f)},
        {1.0f, 2.0f, 0.0f, 1.0f},
        {1.0f, 2.0f, 1.0f, 2.0f},
    };
    for (const auto& c : cases) {
        // The angles are compared as plain numbers, so a result that is right but a full circle
        // off, such as -0.0165928 for 6.266593, fails.
        EXPECT_NEAR(ED::InterpolateOrientation(c.previous, c.current, c.fraction), c.expected, 1e-5f)
            << c.previous << " -> " << c.current << " at " << c.fraction;
    }
}

// Turn 10 starts at 1.0 s and lasts 0.1 s. At 1.025 s a quarter has passed, and from 1000 to 1100
// that gives 1025. The share is held between 0 and 1, so a time of 1.5 s shows the end and 0.5 s
// the start.
TEST_F(AnimationBehaviorTest, TheModelMovesThePassedShareOfTheTurn) {
    m_Logic.Moving.X = 1000.0f;
    m_Logic.Moving.Y = 2000.0f;
    m_Logic.Moving.Orientation = 1.0f;
    m_Logic.X = 1100.0f;
    m_Logic.Y = 2000.0f;
    m_Logic.Orientation = 2.0f;
    auto settler = Make(ED::CDisplaySettler::kClassId, ED::CDisplayBehaviorAnimation::kClassId);
    // The flag is already set once the entity is made, before any update.
    EXPECT_NE(settler->GetPlacementFlags() & ED::kPlacementMoving, 0u);
    const struct {
        uint32_t turn;
        float time, x;
    } cases[] = {
        {10, 1.0f, 1000.0f}, {10, 1.025f, 1025.0f}, {10, 1.075f, 1075.0f},
        {10, 1.5f, 1100.0f},  // a clock run on without turns: no further than the logic
        {10, 0.5f, 1000.0f},
    };
    for (const auto& c : cases) {
        settler->Update(c.turn, c.time);
        float x = 0, y = 0, z = 0;
        ASSERT_TRUE(settler->GetClumpPosition(x, y, z));
        EXPECT_NEAR(x, c.x, 0.01f) << c.time;
        // Y is the same at both ends, so it must not drift while X moves.
        EXPECT_NEAR(y, 2000.0f, 0.01f);
    }
    // Half-way through the turn the model has turned half-way.
    settler->Update(10, 1.05f);
    // The right axis in the world matrix gives the heading about z; from 1.0 to 2.0 half the turn
    // makes 1.5.
    const Kit::Matrix* m = settler->GetMainClump()->GetFrame()->GetLTM();
    EXPECT_NEAR(std::atan2(m->right.y, m->right.x), 1.5f, 1e-4f);
}

TEST_F(AnimationBehaviorTest, AMovingEntityDrawsItsPathsWhileTheLogicHandsThemOut) {
    // Declared before the settler and therefore destroyed after it, as the entity reaches it
    // through the context's function.
    ED::CPathVisualizer paths(nullptr);
    // Set before Make, which builds the factory from the context.
    m_Context.PathVisualizer = [&paths]() -> ED::IPathVisualizer* { return &paths; };
    m_Logic.X = 1100.0f, m_Logic.Y = 2000.0f;
    m_Logic.Moving.X = 1000.0f, m_Logic.Moving.Y = 2000.0f;
    m_Logic.Moving.Coarse = {{1500.0f, 2500.0f}};
    auto settler = Make(ED::CDisplaySettler::kClassId, ED::CDisplayBehaviorAnimation::kClassId);
    settler->Update(10, 1.05f);
    // The coarse list has a point by now, but without the fine list nothing is drawn, not even the
    // coarse path.
    EXPECT_TRUE(paths.GetPaths().empty()) << "no second list: the logic prints no paths";
    m_Logic.Moving.Fine = {{1200.0f, 2100.0f}, {1300.0f, 2200.0f}};
    m_Logic.Moving.Marked = {{1250.0f, 2150.0f}};
    settler->Update(10, 1.06f);
    settler->Update(10, 1.07f);  // every frame: kept once
    const auto& drawn = paths.GetPaths();
    // One path for each list, in the order coarse, fine, marked; the second update replaced the
    // paths of the first instead of adding to them.
    ASSERT_EQ(drawn.size(), 3u);
    // The planned path from where the logic has the entity, in red.
    ASSERT_EQ(drawn[0].size(), 2u);
    // The path starts at the logic's 1100, not at the slot's 1000 or the place shown half-way
    // between. That point and the one coarse waypoint make the two points.
    EXPECT_EQ(drawn[0][0].pos.x, 1100.0f);
    EXPECT_EQ(drawn[0][1].pos.x, 1500.0f);
    EXPECT_EQ(drawn[0][0].argb, 0xFFFF0000u);
    ASSERT_EQ(drawn[1].size(), 2u);
    // The fine path holds just its own waypoints, with no point for the entity put before them; it
    // is drawn in blue.
    EXPECT_EQ(drawn[1][0].pos.x, 1200.0f);
    EXPECT_EQ(drawn[1][0].argb, 0xFF0000FFu);
    ASSERT_EQ(drawn[2].size(), 1u);
    // The marked waypoints are drawn in green.
    EXPECT_EQ(drawn[2][0].argb, 0xFF00FF00u);
}

}  // namespace
