// A building's part animations on sub-hierarchies of its nodes 600 .. 603,
// and carried goods at a settler's nodes 800 and 801.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Props/GoodDisplayProps.h"
#include "EDisplay/Services/Behaviours/BuildingAnimationBehavior.h"
#include "EDisplay/Services/Behaviours/CarryBehavior.h"
#include "EDisplay/Services/Behaviours/tests/BehaviourTestWorld.h"
#include "EDisplay/Services/DisplayEntities/DisplayBuilding.h"
#include "EDisplay/Services/DisplayEntities/DisplayStaticWithHierarchy.h"
#include "EDisplay/Services/Effects/ParticleEffectSlot.h"
#include "Platform/Kit/Scene/Animation.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Writer/AnimationWriter.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

using EDBehaviourTest::CStandInSlot;
namespace Kit = Platform::Kit;

// The number is read from the end of the name: Sails601 gives 601, and Door604 gives 604 although
// that lies outside the parts 600 to 603. Animation 0 needs no name and takes 600 plus the index,
// so index 2 gives 602. A name without a number at its end, one shorter than three characters and
// a null name all give -1.
TEST(BuildingSubAnimation, TheNodeComesFromTheNamesLastThreeCharacters) {
    const struct {
        uint32_t animation;
        const char* name;
        int index;
        int32_t node;
    } cases[] = {
        {0, nullptr, 2, 602},       {5, "B_Mill_Sails601", 0, 601}, {5, "B_Mill_Door604", 1, 604},
        {5, "B_Mill_Idle", 0, -1},  {5, "60", 0, -1},               {5, nullptr, 0, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ED::BuildingSubAnimationNode(c.animation, c.name, c.index), c.node) << (c.name ? c.name : "-");
    }
}

// Start turn 10 stands for 1.0 s, so at 1.5 s the part is 0.5 s in. At 3.5 s, 2.5 s have passed in
// a 2 s animation: looping gives 0.5, otherwise the end at 2.0 is held. Backwards at 1.5 s gives
// 2.0 - 0.5 = 1.5. At 0.5 s the elapsed -0.5 wraps to 1.5, and a duration of 0 gives 0.
TEST(BuildingSubAnimation, TimeWrapsWhenLoopingAndHoldsTheEndOtherwise) {
    const struct {
        int32_t startTurn;
        uint8_t loop, backwards;
        float duration, time, expected;
    } cases[] = {
        {10, 0, 0, 2.0f, 1.5f, 0.5f},  {10, 0, 0, 2.0f, 3.0f, 0.0f},  // exactly the end wraps to 0
        {10, 0, 0, 2.0f, 3.5f, 2.0f},  {10, 1, 0, 2.0f, 3.5f, 0.5f},
        {10, 0, 1, 2.0f, 1.5f, 1.5f},  {10, 0, 0, 0.0f, 1.5f, 0.0f},
        {10, 0, 0, 2.0f, 0.5f, 1.5f},  // before its start: wrapped into the animation
    };
    for (const auto& c : cases) {
        EGL::SSlotArgsAnimation record;
        record.StartTurn = c.startTurn;
        record.Loop = c.loop;
        record.PlayBackwards = c.backwards;
        EXPECT_NEAR(ED::BuildingSubAnimationTime(record, c.duration, c.time), c.expected, 1e-5f) << c.time;
    }
}

// Registers the animation names under the display's own key, so that a part's node can be derived
// from an animation ID by way of its name. The animations sit in a map which the test offers
// through its lookup.
class BuildingBehaviours : public EDBehaviourTest::BehaviourWorld {
protected:
    void SetUp() override {
        BehaviourWorld::SetUp();
        m_Names = std::make_unique<Tw::CIDManager>(ED::kAnimationsIDManagerKey, "Animations");
        // Each animation has one node and lasts 2 s, except for the wheel with three nodes and the
        // bell with 1 s.
        m_Animations[m_Names->RegisterID("B_Mill_Sails601")] = Kit::Writer::MakeTurningAnimation(1, 2.0f, 5, 1.0f);
        m_Animations[m_Names->RegisterID("B_Mill_Door604")] = Kit::Writer::MakeTurningAnimation(1, 2.0f, 5, 1.0f);
        m_Animations[m_Names->RegisterID("B_Mill_Wheel602")] = Kit::Writer::MakeTurningAnimation(3, 2.0f, 5, 1.0f);
        m_Animations[m_Names->RegisterID("B_Mill_Bell603")] = Kit::Writer::MakeTurningAnimation(1, 1.0f, 5, 1.0f);
    }
    void TearDown() override {
        m_Names.reset();
        BehaviourWorld::TearDown();
    }
    uint32_t Id(const char* name) const { return m_Names->GetIDByName(name); }

    std::unique_ptr<Tw::CIDManager> m_Names;
    std::map<uint32_t, Kit::Animation> m_Animations;
};

TEST_F(BuildingBehaviours, PartsPlayOnTheSubHierarchiesOfTheirNodes) {
    AddModel(1, "B_Mill", {600, 601, 602, 603});
    // The slot and the props are declared before the mill, so they outlive it.
    CStandInSlot<EGL::CMultiSubAnimsSlot, EGL::SSlotArgsMultiSubAnims> slot;
    m_Logic.Slots[0] = &slot;
    ED::CBehaviorProps props;
    props.Class = ED::CDisplayBehaviorBuildingAnimation::kClassId;
    auto mill = Make(ED::CDisplayBuilding::kClassId, {&props});
    ASSERT_NE(mill, nullptr);
    auto* behaviour = Behaviour<ED::CDisplayBehaviorBuildingAnimation>(*mill);
    ASSERT_NE(behaviour, nullptr);
    // Set before the first Update, so that the parts come from the fixture's map from the start.
    behaviour->SetAnimationLookup([this](uint32_t id) -> Kit::Animation* {
        const auto found = m_Animations.find(id);
        return found != m_Animations.end() ? &found->second : nullptr;
    });

    auto& sub = slot.Value.SubAnims;
    sub[0] = {{Id("B_Mill_Sails601"), 10, 0, 1.0f, 0, 1}, 1};  // node 601
    sub[1] = {{Id("B_Mill_Door604"), 10, 0, 1.0f, 0, 1}, 1};   // outside 600 .. 603
    sub[2] = {{Id("B_Mill_Wheel602"), 10, 0, 1.0f, 0, 1}, 1};  // three nodes against one
    sub[3] = {{Id("B_Mill_Bell603"), 10, 0, 1.0f, 1, 0}, 1};   // backwards, held at its end
    // Two turns run before the checks; further below, the turn that meets a changed hierarchy
    // leaves the parts empty and the next one makes them.
    mill->Update(24, 2.4f);
    mill->Update(25, 2.5f);
    ASSERT_NE(behaviour->GetSubHierarchy(0), nullptr);
    EXPECT_EQ(behaviour->GetSubNode(0), 601);
    EXPECT_EQ(behaviour->GetSubHierarchy(0)->Nodes()[0].nodeID, 601);
    // 2.5 s less the start at 1.0 s.
    EXPECT_NEAR(behaviour->GetSubHierarchy(0)->Interpolator().GetCurrentTime(), 1.5f, 1e-5f);
    EXPECT_EQ(behaviour->GetSubHierarchy(1), nullptr);
    // A refused part is stored with animation 0, although the slot still reports one.
    EXPECT_EQ(behaviour->GetStored(1).Animation.Animation, 0u);
    EXPECT_EQ(behaviour->GetSubHierarchy(2), nullptr);
    EXPECT_EQ(behaviour->GetStored(2).Animation.Animation, 0u);
    ASSERT_NE(behaviour->GetSubHierarchy(3), nullptr);
    // 1.5 s have passed in a 1 s animation, so the time is held at 1 and then counted back from
    // the end.
    EXPECT_NEAR(behaviour->GetSubHierarchy(3)->Interpolator().GetCurrentTime(), 0.0f, 1e-5f);  // 1 - 1

    // Within the turn the part runs on.
    mill->Update(25, 2.75f);
    EXPECT_NEAR(behaviour->GetSubHierarchy(0)->Interpolator().GetCurrentTime(), 1.75f, 1e-5f);

    // A hierarchy found anew drops the parts; the next turn makes them
    // again on it.
    auto* building = dynamic_cast<ED::CDisplayStaticWithHierarchy*>(mill.get());
    building->MarkHierarchyChanged();
    mill->Update(26, 2.6f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(behaviour->GetSubHierarchy(i), nullptr) << i;
    mill->Update(27, 2.7f);
    ASSERT_NE(behaviour->GetSubHierarchy(0), nullptr);
    // 2.7 - 1.0: a part made again takes its time from the record's start turn and does not begin
    // anew at 0.
    EXPECT_NEAR(behaviour->GetSubHierarchy(0)->Interpolator().GetCurrentTime(), 1.7f, 1e-5f);

    // Stopped (inactive) a part stands at its animation's start.
    sub[0].Active = 0;
    // Left active, the part would reach 1.85 at 2.85 s; the second call checks that an update
    // within the turn does not set it going again.
    mill->Update(28, 2.8f);
    mill->Update(28, 2.85f);
    EXPECT_EQ(behaviour->GetStored(0).Active, 0);
    EXPECT_NEAR(behaviour->GetSubHierarchy(0)->Interpolator().GetCurrentTime(), 0.0f, 1e-5f);
}

TEST_F(BuildingBehaviours, CarriedGoodsHangAtNodes800And801) {
    AddModel(1, "U_Carrier", {800, 801});
    AddModel(50, "G_Wood", {});
    AddModel(51, "G_Stone", {});
    ED::CDisplayGoodProps none, wood, stone;
    wood.Model = 50;
    stone.Model = 51;
    ED::CGoodsProps goods;
    // The place in the list is the good's number, which the slot's record carries: none is 0, wood
    // 1 and stone 2.
    goods.AppendGoodProps(&none);
    goods.AppendGoodProps(&wood);
    goods.AppendGoodProps(&stone);
    // Set before Make, which builds the factory from the context.
    m_Context.GoodsProps = &goods;
    CStandInSlot<EGL::CGoodTypeSlot, EGL::SSlotArgsGoodType> slot;
    m_Logic.Slots[0] = &slot;
    ED::CBehaviorProps props;
    props.Class = ED::CCarryBehavior::kClassId;
    auto carrier = Make(ED::CDisplayStaticWithHierarchy::kClassId, {&props});
    auto* carry = Behaviour<ED::CCarryBehavior>(*carrier);
    ASSERT_NE(carry, nullptr);

    slot.Value = {1, 0};
    carrier->Update(1, 0.1f);
    EXPECT_EQ(carry->GetFirst().GetModelID(), 50u);
    ASSERT_NE(carry->GetFirst().GetClump(), nullptr);
    // The good's frame is a child of the node's frame, so it moves with the carrier.
    EXPECT_EQ(carry->GetFirst().GetClump()->GetFrame()->GetParent(), ED::FindNodeFrame(carrier->GetMainClump(), 800));
    EXPECT_EQ(carry->GetSecond().GetClump(), nullptr);

    // The same good keeps its model; a second good joins at 801.
    const Kit::Clump* first = carry->GetFirst().GetClump();
    slot.Value = {1, 2};
    carrier->Update(2, 0.2f);
    // The equal pointer shows that the clump was kept and not made again from the same model.
    EXPECT_EQ(carry->GetFirst().GetClump(), first);
    EXPECT_EQ(carry->GetSecond().GetModelID(), 51u);
    EXPECT_EQ(carry->GetSecond().GetClump()->GetFrame()->GetParent(), ED::FindNodeFrame(carrier->GetMainClump(), 801));

    // Within the turn nothing changes; good 0 takes the good away.
    slot.Value = {0, 2};
    // The turn number is unchanged, so the wood stays although the slot already says 0.
    carrier->Update(2, 0.25f);
    EXPECT_EQ(carry->GetFirst().GetModelID(), 50u);
    carrier->Update(3, 0.3f);
    EXPECT_EQ(carry->GetFirst().GetClump(), nullptr);
    // Removing the main model takes the second good with it, though the slot still reports good 2.
    carrier->NotifyModelRemoved();
    EXPECT_EQ(carry->GetSecond().GetClump(), nullptr);
}

}  // namespace
