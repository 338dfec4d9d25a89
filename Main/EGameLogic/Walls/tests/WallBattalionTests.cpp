// A battalion standing on a wall: the places it took on the segment.

#include <gtest/gtest.h>

#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Settlers/SettlerProps.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Walls/tests/WallTestWorld.h"

namespace WallTest {
namespace {

// The first id after the wall types of the test world, so it collides with none of them.
constexpr uint32_t kTypeLeader = TypeLastWall + 1;

class WallBattalionTest : public CWallWorld {
protected:
    void SetUp() override {
        // The base world has to stand before a type can be added to it.
        CWallWorld::SetUp();
        AddType<CSettlerProps>(kTypeLeader, "XW_Leader",
                               "<Class>EGL::CMilitaryLeader</Class><MaxHealth>200</MaxHealth>"
                               "<AccessCategory>AccessCategorySoldier</AccessCategory>");
    }
    CMilitaryLeader* Leader(C2DVector position) {
        return dynamic_cast<CMilitaryLeader*>(Create(kTypeLeader, position, 1, 0, CMilitaryLeader::kClassId));
    }
    // Each call makes its own two turrets, 1300 apart, so segments at different heights share no
    // post.
    CWallSegmentBase* MountableSegment(float y) {
        return Segment(Turret(C2DVector(4000, y)), Turret(C2DVector(5300, y)));
    }
};

TEST_F(WallBattalionTest, ALeaderDyingOnAWallFreesTheSegmentsPlaces) {
    CWallSegmentBase* mounted = MountableSegment(5000);
    CWallSegmentBase* other = MountableSegment(8000);
    ASSERT_NE(mounted, nullptr);
    ASSERT_NE(other, nullptr);
    for (CWallSegmentBase* segment : {mounted, other}) {
        // Both segments start with two places taken, so a release on the wrong one would show.
        segment->TakeNextSoldierSlot();
        segment->TakeNextSoldierSlot();
    }
    CMilitaryLeader* onWall = Leader(mounted->Position);
    ASSERT_NE(onWall, nullptr);
    // The leader is created without soldiers.
    onWall->CanExistWithoutSoldiers = true;
    // This link is what ties the leader to one segment; the leader on the ground has none.
    onWall->AttachEntity(ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, mounted->GetID(), 0, 0);
    CMilitaryLeader* onGround = Leader(C2DVector(6000, 6000));
    ASSERT_NE(onGround, nullptr);

    Tw::CEvent died(CMilitaryLeader::kEventDied);
    // The unlinked leader dies first, and both counts must stay at 2.
    onGround->HandleEvent(died);
    EXPECT_EQ(mounted->SoldierSlotsInUse, 2u);
    EXPECT_EQ(other->SoldierSlotsInUse, 2u);

    onWall->HandleEvent(died);
    EXPECT_EQ(mounted->SoldierSlotsInUse, 0u);
    // With no place in use all three are free, so one was left before.
    EXPECT_EQ(mounted->GetFreeSoldierSlotCount(), 3u);
    // Only the segment the leader stood on.
    EXPECT_EQ(other->SoldierSlotsInUse, 2u);
}

}  // namespace
}  // namespace WallTest
