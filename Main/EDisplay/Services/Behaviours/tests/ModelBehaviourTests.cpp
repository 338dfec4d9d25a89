// The behaviours that change a model's look from a logic record: the
// banner of a building's fill state, camouflage, fading and the falling
// tree.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "EDisplay/Props/BuildingBannerStates.h"
#include "EDisplay/Props/SmallBehaviorProps.h"
#include "EDisplay/Services/Behaviours/AlphaBlendingBehavior.h"
#include "EDisplay/Services/Behaviours/BannerBehavior.h"
#include "EDisplay/Services/Behaviours/CamouflageBehavior.h"
#include "EDisplay/Services/Behaviours/TreeBehavior.h"
#include "EDisplay/Services/Behaviours/tests/BehaviourTestWorld.h"
#include "EDisplay/Services/DisplayEntities/DisplayStaticEntity.h"
#include "EGameLogic/Attachments/LimitedAttachmentBehavior.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDGroups.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

using EDBehaviourTest::CStandInSlot;
namespace Kit = Platform::Kit;

class ModelBehaviours : public EDBehaviourTest::BehaviourWorld {};

TEST_F(ModelBehaviours, TheBannerShowsTheModelOfTheFillStateAtItsNode) {
    // The groups are built on raw pointers to both ID managers, so these are declared first and
    // outlive them.
    std::unique_ptr<Tw::CIDManager> states(ED::CreateBuildingBannerStates());
    Tw::CIDManager models;
    models.RegisterID("B_Tavern");
    Tw::CIDGroupsEx groups(states.get(), &models);
    const uint32_t group = groups.AddGroup("Banner_Small");
    groups.AddItem(group, "BuildingBannerStatusEmpty", "Banner_Empty");
    groups.AddItem(group, "BuildingBannerStatusOccupied", "Banner_Occupied");
    groups.AddItem(group, "BuildingBannerStatusFull", "Banner_Full");
    // The IDs are read back by name instead of being written as numbers, so the models added
    // below, the group's items and the expected values agree on them.
    const uint32_t empty = models.GetIDByName("Banner_Empty");
    const uint32_t occupied = models.GetIDByName("Banner_Occupied");
    const uint32_t full = models.GetIDByName("Banner_Full");
    AddModel(1, "B_Tavern", {20});
    AddModel(empty, "Banner_Empty", {});
    AddModel(occupied, "Banner_Occupied", {});
    AddModel(full, "Banner_Full", {});
    m_Context.BuildingBannerGroups = &groups;

    CStandInSlot<EGL::CLimitedAttachmentSlot, EGL::SSlotArgsLimitedAttachment> slot;
    m_Logic.Slots[0] = &slot;
    ED::CLimitedAttachmentBannerBehaviorProps props;
    props.Class = ED::CLimitedAttachmentBannerBehavior::kClassId;
    props.Banner = group;
    props.Node = 20;
    auto building = Make(ED::CDisplayStaticEntity::kClassId, {&props});
    ASSERT_NE(building, nullptr);
    auto* banner = Behaviour<ED::CLimitedAttachmentBannerBehavior>(*building);
    ASSERT_NE(banner, nullptr);

    // A count of zero or below is empty, a count at or above the limit is full and what lies
    // between is occupied: with a limit of 4, -1 is empty, 3 occupied and 5 full.
    const struct {
        int32_t count, limit;
        uint32_t model;
    } cases[] = {{0, 4, empty}, {-1, 4, empty}, {1, 4, occupied}, {3, 4, occupied}, {4, 4, full}, {5, 4, full}};
    // Each case needs a turn of its own, because the banner is chosen again only when the turn
    // changes.
    uint32_t turn = 1;
    for (const auto& c : cases) {
        slot.Value = {c.count, c.limit};
        building->Update(turn, 0.1f * static_cast<float>(turn));
        ++turn;
        EXPECT_EQ(banner->GetBanner().GetModelID(), c.model) << c.count << " of " << c.limit;
        ASSERT_NE(banner->GetBanner().GetClump(), nullptr);
        // The model ID alone would not show that the banner is attached, so the parent frame is
        // compared with that of node 20, which the props name.
        EXPECT_EQ(banner->GetBanner().GetClump()->GetFrame()->GetParent(),
                  ED::FindNodeFrame(building->GetMainClump(), 20));
    }
    // Within a turn the banner stays; the model's release takes it away.
    slot.Value = {0, 4};
    // After six cases turn is 7, so this repeats turn 6 at 0.65 s. The slot already says empty,
    // yet the full banner of the last case has to stay.
    building->Update(turn - 1, 0.1f * static_cast<float>(turn) - 0.05f);
    EXPECT_EQ(banner->GetBanner().GetModelID(), full);
    building->NotifyModelRemoved();
    EXPECT_EQ(banner->GetBanner().GetClump(), nullptr);
    EXPECT_THROW(banner->Serialize(nullptr, 1), Tw::CException);
}

TEST_F(ModelBehaviours, TheLogicsAttachmentLimitReachesTheBannerThroughItsSlot) {
    EGL::CLimitedAttachmentBehavior logic;
    EGL::ISlot* slot = static_cast<EGL::CLimitedAttachmentSlot*>(&logic);
    EXPECT_EQ(slot->GetSlotID(), 331624813);
    ASSERT_NE(dynamic_cast<EGL::CLimitedAttachmentSlot*>(slot), nullptr);
    // The record starts with sevens so that the zeros expected below prove that CopyArgs wrote
    // both fields.
    EGL::SSlotArgsLimitedAttachment args{7, 7};
    dynamic_cast<EGL::CLimitedAttachmentSlot*>(slot)->CopyArgs(args);
    EXPECT_EQ(args.Current, 0);  // no attachment types: (0, 0)
    EXPECT_EQ(args.Limit, 0);
}

TEST_F(ModelBehaviours, CamouflageBuildsTheCamouflageModelAndAsksForARebuildWhenItChanges) {
    AddModel(1, "Body", {});
    AddModel(9, "Bush", {});
    CStandInSlot<EGL::CCamouflageSlot, EGL::SSlotArgsCamouflage> slot;
    m_Logic.Slots[0] = &slot;
    ED::CCamouflageBehaviorProps props;
    props.Class = ED::CCamouflageBehavior::kClassId;
    props.CamouflageModelID = 9;
    props.CamouflageAlpha = 80;

    // The model is picked while the entity is made, so the slot has to be filled before Make;
    // changing it later does not swap the model in place.
    slot.Value.Camouflaged = 1;
    auto hidden = Make(ED::CDisplayStaticEntity::kClassId, {&props});
    ASSERT_NE(hidden, nullptr);
    // Asked keeps the arguments the behaviour passed in, which shows that the player is filled in
    // before the slot is asked.
    EXPECT_EQ(slot.Asked.Player, 3);  // the viewing player
    EXPECT_EQ(std::string(hidden->GetModelName()), "Bush");

    slot.Value.Camouflaged = 0;
    auto shown = Make(ED::CDisplayStaticEntity::kClassId, {&props});
    EXPECT_EQ(std::string(shown->GetModelName()), "Body");

    // Seen through: the camouflage alpha; else opaque.  No rebuild while
    // the camouflage stays.
    slot.Value = {0, 0, 1};
    shown->Update(1, 0.1f);
    EXPECT_EQ(shown->GetAlpha(), 80);
    EXPECT_FALSE(shown->IsMarkedForRecreation());
    slot.Value = {0, 0, 0};
    shown->Update(2, 0.2f);
    EXPECT_EQ(shown->GetAlpha(), 255);
    EXPECT_FALSE(shown->IsMarkedForRecreation());
    // The second value is the camouflage flag and the third the seen-through flag. This entity was
    // made uncamouflaged, so the flag now disagrees with its model and the update marks it for
    // recreation.
    slot.Value = {0, 1, 0};
    shown->Update(3, 0.3f);
    EXPECT_TRUE(shown->IsMarkedForRecreation());
    EXPECT_THROW(Behaviour<ED::CCamouflageBehavior>(*shown)->Serialize(nullptr, 1), Tw::CException);
}

// The fade record reads from, to, duration, start. At 10.5 a quarter of the 2 s has passed: 255 -
// 255 * 0.25 = 191.25, cut to 191; at 11 it is 127.5, cut to 127. At exactly the start nothing
// changes yet, and after the end the target value holds.
TEST(AlphaBlend, FadesTruncatedAndLeavesAFadeNotYetStartedAlone) {
    const EGL::SSlotArgsAlphaBlending fade{255, 0, 2.0f, 10.0f};
    const struct {
        float time;
        bool changes;
        int32_t alpha;
    } cases[] = {
        {9.0f, false, 0},  {10.0f, false, 0}, {10.5f, true, 191},  // 255 - 63.75
        {11.0f, true, 127}, {12.0f, true, 0},  {20.0f, true, 0},
    };
    for (const auto& c : cases) {
        // Alpha is compared only where a change is reported; the zeros in the other rows are
        // fillers.
        int32_t alpha = -1;
        EXPECT_EQ(ED::AlphaBlendAt(fade, c.time, alpha), c.changes) << c.time;
        if (c.changes) EXPECT_EQ(alpha, c.alpha) << c.time;
    }
    // A fade of no duration reaches its target at its start.
    int32_t alpha = -1;
    // With no duration there is no share of time to work out, and unlike the fade above this one
    // already counts at the very moment of its start.
    EXPECT_TRUE(ED::AlphaBlendAt({0, 200, 0.0f, 5.0f}, 5.0f, alpha));
    EXPECT_EQ(alpha, 200);
}

TEST_F(ModelBehaviours, AFadeSetsTheModelsAlpha) {
    AddModel(1, "Body", {});
    CStandInSlot<EGL::CAlphaBlendingSlot, EGL::SSlotArgsAlphaBlending> slot;
    slot.Value = {255, 55, 1.0f, 5.0f};
    m_Logic.Slots[0] = &slot;
    ED::CBehaviorProps props;
    props.Class = ED::CAlphaBlendingBehavior::kClassId;
    auto entity = Make(ED::CDisplayStaticEntity::kClassId, {&props});
    // The turn stays 0 through all three updates, so the alpha must follow the time alone: half of
    // the way from 255 to 55 is 155 at 5.5 s, and at 7 s the fade is long over.
    entity->Update(0, 4.0f);  // not started yet
    EXPECT_EQ(entity->GetAlpha(), 255);
    entity->Update(0, 5.5f);
    EXPECT_EQ(entity->GetAlpha(), 155);
    entity->Update(0, 7.0f);
    EXPECT_EQ(entity->GetAlpha(), 55);
}

// The fall speeds up: half of the three seconds gives 22.5 degrees, an eighth of the full 180. A
// time before the start counts as upright, and one after the end stays at 180.
TEST(TreeFall, ReachesHalfARoundTurnAtThreeSecondsAndStays) {
    const struct {
        float seconds, angle;
    } cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {1.5f, 22.5f}, {3.0f, 180.0f}, {10.0f, 180.0f}};
    for (const auto& c : cases) EXPECT_NEAR(ED::TreeFallAngle(c.seconds), c.angle, 1e-4f) << c.seconds;
}

TEST_F(ModelBehaviours, AFallingTreeTipsOverAndSinks) {
    AddModel(1, "Pine", {});
    ED::CBehaviorProps props;
    props.Class = ED::CTreeBehavior::kClassId;
    auto tree = Make(ED::CDisplayStaticEntity::kClassId, {&props});
    ASSERT_NE(tree, nullptr);
    auto* behaviour = Behaviour<ED::CTreeBehavior>(*tree);
    tree->Update(1, 0.1f);
    const Kit::Matrix* standing = tree->GetMainClump()->GetFrame()->GetLTM();
    EXPECT_NEAR(standing->at.z, 1.0f, 1e-5f);
    EXPECT_NEAR(standing->pos.z, 0.0f, 1e-3f);

    m_Logic.Height = 2.0f;  // the fall began at 2 s
    // The angle comes from the time since the fall began, 3.5 - 2 = 1.5 s, and not from the turn;
    // the next update in the same turn is 4 s into the fall and so at the end.
    tree->Update(2, 3.5f);
    EXPECT_NEAR(behaviour->GetAngle(), 22.5f, 1e-3f);
    tree->Update(2, 6.0f);
    // The world matrix is asked for again after the updates. At 180 degrees the model's up axis
    // points down, hence -1, and the tree has sunk by 40 without leaving its place in x.
    const Kit::Matrix* fallen = tree->GetMainClump()->GetFrame()->GetLTM();
    EXPECT_NEAR(behaviour->GetAngle(), 180.0f, 1e-3f);
    EXPECT_NEAR(fallen->at.z, -1.0f, 1e-4f);
    EXPECT_NEAR(fallen->pos.z, -40.0f, 1e-3f);
    EXPECT_NEAR(fallen->pos.x, 1000.0f, 1e-3f);
}

}  // namespace
