// Settlers shown with slave models and the behaviours that carry, place
// and pose the slaves: the slaves follow the logic's slave models and the
// settler's word, the slave animation maps the settler's animation, the
// movement slaves put a slave where the settler stands or tow it as a cart
// hitched at node 802, and carried goods hang on the slave the props name.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "EDisplay/Props/AnimationSlaveProps.h"
#include "EDisplay/Props/CartBehaviorProps.h"
#include "EDisplay/Props/GoodDisplayProps.h"
#include "EDisplay/Props/SettlerWithSlaveProps.h"
#include "EDisplay/Props/SmallBehaviorProps.h"
#include "EDisplay/Services/Animation/AnimationDriver.h"
#include "EDisplay/Services/Behaviours/CarryBehavior.h"
#include "EDisplay/Services/Behaviours/MovementSlaveBehaviors.h"
#include "EDisplay/Services/Behaviours/tests/BehaviourTestWorld.h"
#include "EDisplay/Services/DisplayEntities/AnimationBehaviors.h"
#include "EDisplay/Services/DisplayEntities/DisplaySettlerWithSlave.h"
#include "EDisplay/Services/Effects/ParticleEffectSlot.h"
#include "EGameLogic/Animation/BehaviorAnimation.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"

namespace {

using EDBehaviourTest::CStandInSlot;
namespace Kit = Platform::Kit;

// These are the keys of m_Models. Key 1 is the settler's own model; the others are slaves or the
// carried good.
constexpr uint32_t kSlaveBody = 1, kSlaveCart = 2, kSlaveBarrow = 3, kSlaveRider = 4, kSlaveGood = 50;

// Fixture for a settler with up to two slave models. Tests change m_Type, m_Logic and the slots
// first and then call MakeSettler, because the entity reads its type and first state while it is
// made; later changes to the logic show at the next Update.
class SlaveSettlers : public EDBehaviourTest::BehaviourWorld {
protected:
    void SetUp() override {
        BehaviourWorld::SetUp();
        UseTypeProps(m_Type);
        m_Logic.Settler = true;
        // The heights all differ, so a model height read from the settler tells which model it
        // came from. The node lists matter too: 800 carries goods, 802 is the hitch, and only the
        // cart has the seat 810.
        m_Models[kSlaveBody] = EDEntityTest::MakeNodeModel("U_Body", 200.0f, {800, 801, 802}, {});
        m_Models[kSlaveCart] = EDEntityTest::MakeNodeModel("U_Cart", 260.0f, {800, 801, 802, 810}, {});
        m_Models[kSlaveBarrow] = EDEntityTest::MakeNodeModel("U_Barrow", 120.0f, {800, 802}, {});
        m_Models[kSlaveRider] = EDEntityTest::MakeNodeModel("U_Rider", 100.0f, {1, 2}, {});
        m_Type.Model2 = kSlaveCart;
    }
    void TearDown() override {
        // The entity has to go before the base class takes its world down; left to the member's
        // destructor it would be destroyed only afterwards.
        m_Made.reset();
        BehaviourWorld::TearDown();
    }
    // The fixture owns the settler and the result is only a view of it, null if the entity is of
    // another class. A second call destroys the previous settler, so pointers to it or its
    // behaviours must not be used after that.
    ED::CDisplaySettlerWithSlave* MakeSettler(const std::vector<ED::CBehaviorProps*>& behaviours) {
        m_Made = Make(ED::CDisplaySettlerWithSlave::kClassId, behaviours);
        return dynamic_cast<ED::CDisplaySettlerWithSlave*>(m_Made.get());
    }
    // The settler carries good 1 (a model of its own) in its first hand.
    void CarryWood() {
        m_Models[kSlaveGood] = EDEntityTest::MakeNodeModel("G_Wood", 20.0f, {}, {});
        m_Wood.Model = kSlaveGood;
        // Goods are found by their position in the list, so an empty entry takes place 0 and wood
        // becomes good 1, the number in the slot record.
        m_Goods.AppendGoodProps(&m_NoGood);
        m_Goods.AppendGoodProps(&m_Wood);
        m_Context.GoodsProps = &m_Goods;
        m_Carried.Value = {1, 0};
        // This takes slot 0 of the logic, so a test that needs a further slot must put it
        // elsewhere.
        m_Logic.Slots[0] = &m_Carried;
    }
    // Node 0 stands for the clump's own frame. A node the model lacks gives a point far outside
    // the world instead of a null frame being read; the clump itself must not be null.
    static Kit::Vec3 WorldOf(Kit::Clump* clump, int32_t node) {
        Kit::Frame* frame = node != 0 ? ED::FindNodeFrame(clump, node) : clump->GetFrame();
        return frame != nullptr ? frame->GetLTM()->pos : Kit::Vec3{-1e9f, -1e9f, -1e9f};
    }

    ED::CDisplaySettlerWithSlaveProps m_Type;
    ED::CDisplayGoodProps m_NoGood, m_Wood;
    ED::CGoodsProps m_Goods;
    CStandInSlot<EGL::CGoodTypeSlot, EGL::SSlotArgsGoodType> m_Carried;
    // Declared last, so that even without TearDown the entity would be destroyed before the props
    // and the slot above it.
    std::unique_ptr<ED::CEntity> m_Made;
};

// The bool of the slave getters picks the slave: false is the first, from Model2, and true the
// second, from Model3.
TEST_F(SlaveSettlers, SlavesFollowTheLogicsModelsWhileTheSettlerShowsThem) {
    auto* settler = MakeSettler({});
    ASSERT_NE(settler, nullptr);
    // The logic names no slave: the type's Model2; hidden until the settler
    // says so.
    EXPECT_EQ(settler->GetSlaveModel(false), kSlaveCart);
    EXPECT_EQ(settler->GetSlaveClump(false), nullptr);
    EXPECT_FALSE(settler->NeedsRecreation());

    m_Logic.SettlerPart.Marked = true;
    settler->Update(0, 0.0f);
    ASSERT_NE(settler->GetSlaveClump(false), nullptr);
    EXPECT_STREQ(settler->GetSlaveModelName(false), "U_Cart");
    EXPECT_NE(settler->GetSlaveHierarchy(false), nullptr);
    EXPECT_EQ(settler->GetSlaveClump(true), nullptr);  // no Model3
    // 260 is the cart's height; the settler's own model is 200 high, which is what comes back once
    // the slave is hidden.
    EXPECT_FLOAT_EQ(settler->GetModelHeight(), 260.0f);
    // Where node 802 of the settler's model stands (1000 + 802).
    float x = 0, y = 0, h = 0;
    settler->GetPosition(x, y, h);
    EXPECT_FLOAT_EQ(x, 1802.0f);
    EXPECT_FLOAT_EQ(y, 2000.0f);

    // Another slave model in the logic asks for a new display entity; the
    // entity itself follows it in the meantime.
    m_Logic.Slave1 = kSlaveBarrow;
    // This compares the logic with the present slave at the moment of the call, so it is true
    // before any update and false again once the entity has changed its slave.
    EXPECT_TRUE(settler->NeedsRecreation());
    // The turn is still 0: slave models are followed at each of these updates and do not wait for
    // a new turn.
    settler->Update(0, 0.05f);
    EXPECT_STREQ(settler->GetSlaveModelName(false), "U_Barrow");
    EXPECT_FALSE(settler->NeedsRecreation());
    EXPECT_TRUE(settler->IsHierarchyChanged());

    // Hidden: both slaves go, the settler's own model stays.
    m_Logic.SettlerPart.Marked = false;
    settler->Update(0, 0.1f);
    EXPECT_EQ(settler->GetSlaveClump(false), nullptr);
    EXPECT_EQ(settler->GetSlaveHierarchy(false), nullptr);
    EXPECT_NE(settler->GetMainClump(), nullptr);
    EXPECT_FLOAT_EQ(settler->GetModelHeight(), 200.0f);
}

// A slave that is always visible exists as soon as the settler is made, before the first update.
// Being static it gets no hierarchy, and the same clump must survive both a repeated and a new
// turn.
TEST_F(SlaveSettlers, AStaticSlaveIsMadeOnceAndNeverBound) {
    m_Type.StaticSlave = true;
    m_Type.SlaveAlwaysVisible = true;
    m_Logic.Settler = false;  // always visible needs no settler part
    auto* settler = MakeSettler({});
    ASSERT_NE(settler, nullptr);
    Kit::Clump* slave = settler->GetSlaveClump(false);
    ASSERT_NE(slave, nullptr);
    EXPECT_EQ(settler->GetSlaveHierarchy(false), nullptr);
    settler->Update(0, 0.05f);
    settler->Update(1, 0.1f);
    EXPECT_EQ(settler->GetSlaveClump(false), slave);
    EXPECT_EQ(settler->GetSlaveHierarchy(false), nullptr);
}

// Taking a static slave away lets every behaviour go of its model
// resources; the settler's own animation takes its skeleton up again.
TEST_F(SlaveSettlers, TheSettlerPlaysOnWhenItsStaticSlaveGoes) {
    m_Type.StaticSlave = true;
    m_Logic.SettlerPart.Marked = true;
    CStandInSlot<EGL::CAnimationSlot, EGL::SSlotArgsAnimation> slot;
    slot.Value = EGL::SSlotArgsAnimation{10, 0, 10, 1.0f, 0, 1};
    m_Logic.Slots[0] = &slot;
    ED::CBehaviorProps props;
    props.Class = ED::CDisplayBehaviorAnimation::kClassId;
    auto* settler = MakeSettler({&props});
    ASSERT_NE(settler, nullptr);
    auto* animation = Behaviour<ED::CDisplayBehaviorAnimation>(*settler);
    settler->Update(1, 0.1f);
    ASSERT_NE(animation->GetDriver()->GetOwnHierarchy(), nullptr);
    m_Logic.SettlerPart.Marked = false;
    // Hiding the slave takes effect within the running turn. The skeleton is checked only after
    // one more update, which gives the animation the chance to take it up again.
    settler->Update(1, 0.15f);
    EXPECT_EQ(settler->GetSlaveClump(false), nullptr);
    settler->Update(2, 0.2f);
    EXPECT_NE(animation->GetDriver()->GetOwnHierarchy(), nullptr);
    EXPECT_EQ(animation->GetDriver()->GetPlayState().Animation, 10u);
}

TEST_F(SlaveSettlers, SlaveModelsPlayTheMappedAnimationsOrKeepTheirPose) {
    m_Type.Model3 = kSlaveBarrow;
    m_Logic.SettlerPart.Marked = true;
    CStandInSlot<EGL::CAnimationSlot, EGL::SSlotArgsAnimation> slot;
    slot.Value = EGL::SSlotArgsAnimation{10, 4, 10, 1.0f, 0, 1};
    m_Logic.Slots[0] = &slot;
    ED::CAnimationBehaviorSlaveProps props;
    props.Class = ED::CAnimationBehaviorSlave::kClassId;
    // The key is the settler's animation and the pair holds those of the first and second slave. A
    // 0 in the pair, or a key that is missing such as 12, leaves the slave in its pose.
    props.Mapping[10] = {20, 21};
    props.Mapping[11] = {22, 0};
    auto* settler = MakeSettler({&props});
    ASSERT_NE(settler, nullptr);
    auto* behaviour = Behaviour<ED::CAnimationBehaviorSlave>(*settler);
    ASSERT_NE(behaviour, nullptr);

    const struct {
        uint32_t master, first, second;
    } cases[] = {{10, 20, 21}, {11, 22, 0}, {12, 0, 0}};
    uint32_t turn = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.master);
        // A new animation in the slot goes with a new turn, so that the behaviour takes up the
        // changed record.
        slot.Value.Animation = c.master;
        settler->Update(turn, 0.1f * static_cast<float>(turn));
        ++turn;
        EXPECT_EQ(behaviour->GetDriver()->GetPlayState().Animation, c.master);
        ASSERT_NE(behaviour->GetSlaveDriver(1), nullptr);
        ASSERT_NE(behaviour->GetSlaveDriver(2), nullptr);
        // The drivers must be bound to the hierarchies the settler holds now, also for a slave
        // that has no animation to play: no animation does not mean no driver.
        EXPECT_EQ(behaviour->GetSlaveDriver(1)->GetModelHierarchy(), settler->GetSlaveHierarchy(false));
        EXPECT_EQ(behaviour->GetSlaveDriver(2)->GetModelHierarchy(), settler->GetSlaveHierarchy(true));
        EXPECT_EQ(behaviour->GetSlaveDriver(1)->GetPlayState().Animation, c.first);
        EXPECT_EQ(behaviour->GetSlaveDriver(2)->GetPlayState().Animation, c.second);
    }

    // Slaves hidden: their drivers go at the next update, the settler's
    // plays on.
    m_Logic.SettlerPart.Marked = false;
    // Two updates are needed: slaves are changed after the behaviours have run, so the first one
    // removes the slaves and only in the second does the behaviour find them gone and drop their
    // drivers.
    settler->Update(turn, 0.1f * static_cast<float>(turn));
    settler->Update(turn + 1, 0.1f * static_cast<float>(turn + 1));
    EXPECT_EQ(behaviour->GetSlaveDriver(1), nullptr);
    EXPECT_EQ(behaviour->GetSlaveDriver(2), nullptr);
    EXPECT_NE(behaviour->GetDriver()->GetOwnHierarchy(), nullptr);
}

TEST_F(SlaveSettlers, TheStaticMovementSlaveStandsWhereTheSettlerStands) {
    m_Logic.SettlerPart.Marked = true;
    CStandInSlot<EGL::CMovingEntitySlot, EGL::SSlotArgsMovingEntity> moving;
    // The slot gives the place at the start of the turn and the logic the place at its end. Turn 1
    // begins at 0.1 s and lasts 0.1 s, so 0.15 s is halfway: 900 + (1000 - 900) / 2 = 950.
    moving.Value.X = 900.0f;
    moving.Value.Y = 2000.0f;
    m_Logic.Slots[0] = &moving;
    ED::CBehaviorProps props;
    props.Class = ED::CMovementBehaviorSlaveStatic::kClassId;
    // Run with an animated and with a static slave, since the place must not depend on whether the
    // slave has a hierarchy. The type is set before the settler is made anew.
    for (const bool still : {false, true}) {
        SCOPED_TRACE(still);
        m_Type.StaticSlave = still;
        auto* settler = MakeSettler({&props});
        ASSERT_NE(settler, nullptr);
        settler->Update(1, 0.15f);  // half the turn: x = 950
        const Kit::Vec3 body = WorldOf(settler->GetMainClump(), 0);
        const Kit::Vec3 slave = WorldOf(settler->GetSlaveClump(false), 0);
        EXPECT_FLOAT_EQ(body.x, 950.0f);
        EXPECT_FLOAT_EQ(slave.x, 950.0f);
        EXPECT_FLOAT_EQ(slave.y, 2000.0f);
    }
}

TEST_F(SlaveSettlers, TheCartHangsAtTheHitchAndSnapsToTheAngleLock) {
    m_Type.Model3 = kSlaveRider;
    m_Logic.SettlerPart.Marked = true;
    CStandInSlot<EGL::CMovingEntitySlot, EGL::SSlotArgsMovingEntity> moving;
    // Start and end of the movement are the same point, so nothing is moved and no turning step is
    // added; only the lock can turn the cart here.
    moving.Value.X = m_Logic.X;
    moving.Value.Y = m_Logic.Y;
    m_Logic.Slots[0] = &moving;
    // No rotation set is filled in, so the default lock of 60 degrees applies.
    ED::CMovementBehaviorSlaveCartProps props;
    props.Class = ED::CMovementBehaviorSlaveCart::kClassId;
    auto* settler = MakeSettler({&props});
    ASSERT_NE(settler, nullptr);
    auto* cart = Behaviour<ED::CMovementBehaviorSlaveCart>(*settler);
    ASSERT_NE(cart, nullptr);
    // Compares world positions: the cart's node 802 must lie on the settler's node 802, whatever
    // the angle between the two, and the second slave's origin on the cart's node 810.
    const auto hitched = [&] {
        const Kit::Vec3 master = WorldOf(settler->GetMainClump(), 802);
        const Kit::Vec3 own = WorldOf(settler->GetSlaveClump(false), 802);
        EXPECT_NEAR(own.x, master.x, 0.01f);
        EXPECT_NEAR(own.y, master.y, 0.01f);
        EXPECT_NEAR(own.z, master.z, 0.01f);
        // The rider on the cart's node 810.
        const Kit::Vec3 seat = WorldOf(settler->GetSlaveClump(false), 810);
        const Kit::Vec3 rider = WorldOf(settler->GetSlaveClump(true), 0);
        EXPECT_NEAR(rider.x, seat.x, 0.01f);
        EXPECT_NEAR(rider.y, seat.y, 0.01f);
    };
    settler->Update(1, 0.1f);
    EXPECT_NEAR(cart->GetCartPlacement().Orientation, 0.0f, 1e-5f);
    hitched();

    // The settler turns a quarter round on the spot: the cart, 90 degrees
    // behind, is first brought to the 60-degree lock (30 degrees).
    const float quarter = 1.5707964f;
    // The logic and the slot both get the new angle, so there is nothing to blend between and the
    // settler faces 90 degrees at once.
    m_Logic.Orientation = quarter;
    moving.Value.Orientation = quarter;
    settler->Update(2, 0.2f);
    EXPECT_NEAR(cart->GetCartPlacement().Orientation, 0.0f, 1e-5f);  // follows the settler a frame behind
    // Now the cart sees the settler's 90 degrees. The gap of 90 is beyond the lock, so the cart
    // goes to 90 - 60 = 30; the placement is in radians, hence the factor to degrees.
    settler->Update(3, 0.3f);
    EXPECT_NEAR(cart->GetCartPlacement().Orientation * 57.29578f, 30.0f, 1e-3f);
    hitched();
}

// A number in the props names the carrier: 1 the first slave, 2 the second, 0 none. With both
// slaves shown WithTwoSlavesUse counts first and WithOneSlaveUse is taken if that is 0; if both
// are 0, or the slaves are hidden, the goods hang on the settler. A settler's model on the carry
// list shows no goods, even where a slave would have carried them.
TEST_F(SlaveSettlers, GoodsHangOnTheSlaveThePropsName) {
    m_Type.Model3 = kSlaveBarrow;
    CarryWood();

    enum { kOwn, kFirst, kSecond, kNone };
    const struct {
        bool visible;
        uint32_t withOne, withTwo;
        bool barred;  // the settler's model is on the carry list
        int on;
    } cases[] = {
        {true, 0, 2, false, kSecond}, {true, 1, 0, false, kFirst}, {true, 0, 0, false, kOwn},
        {false, 1, 2, false, kOwn},   {true, 0, 2, true, kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.visible << c.withOne << c.withTwo << c.barred);
        // Visibility is set before the settler is made, so one update is enough here; a slave that
        // appears later needs one more, as the next test shows.
        m_Logic.SettlerPart.Marked = c.visible;
        // m_Type is shared by all cases, so the list is emptied before each one.
        m_Type.DisableCarryResources.clear();
        if (c.barred) m_Type.DisableCarryResources.push_back(kSlaveBody);
        ED::CCarryBehaviorProps props;
        props.Class = ED::CCarryBehavior::kClassId;
        props.WithOneSlaveUse = c.withOne;
        props.WithTwoSlavesUse = c.withTwo;
        auto* settler = MakeSettler({&props});
        ASSERT_NE(settler, nullptr);
        settler->Update(1, 0.1f);
        const ED::CAttachedModel& good = Behaviour<ED::CCarryBehavior>(*settler)->GetFirst();
        if (c.on == kNone) {
            EXPECT_EQ(good.GetClump(), nullptr);
            continue;
        }
        ASSERT_NE(good.GetClump(), nullptr);
        Kit::Clump* carrier = c.on == kOwn     ? settler->GetMainClump()
                              : c.on == kFirst ? settler->GetSlaveClump(false)
                                               : settler->GetSlaveClump(true);
        // 800 is the node of the first hand, and all possible carriers have it; being parented to
        // the right clump's node is what proves who carries.
        EXPECT_EQ(good.GetClump()->GetFrame()->GetParent(), ED::FindNodeFrame(carrier, 800));
    }
}

TEST_F(SlaveSettlers, GoodsMoveOntoTheSlaveWhenItAppears) {
    CarryWood();
    ED::CCarryBehaviorProps props;
    props.Class = ED::CCarryBehavior::kClassId;
    props.WithOneSlaveUse = 1;
    auto* settler = MakeSettler({&props});
    ASSERT_NE(settler, nullptr);
    // The reference stays good through the updates, as it belongs to the behaviour and the settler
    // is not made again; the clump behind it may change and is therefore asked for each time.
    const ED::CAttachedModel& good = Behaviour<ED::CCarryBehavior>(*settler)->GetFirst();
    settler->Update(1, 0.1f);
    ASSERT_NE(good.GetClump(), nullptr);
    EXPECT_EQ(good.GetClump()->GetFrame()->GetParent(), ED::FindNodeFrame(settler->GetMainClump(), 800));
    m_Logic.SettlerPart.Marked = true;
    settler->Update(1, 0.15f);  // the cart is made after the behaviours
    // Only in this update does the behaviour meet the finished cart, and the good must then leave
    // the settler's node 800 for the cart's.
    settler->Update(2, 0.2f);
    ASSERT_NE(good.GetClump(), nullptr);
    EXPECT_EQ(good.GetClump()->GetFrame()->GetParent(), ED::FindNodeFrame(settler->GetSlaveClump(false), 800));
}

}  // namespace
