/*
 * Checks predicates on entities and on plain integers. A soldier created in the test world must
 * report the position and orientation it was given, then count as blocked while an attachment of a
 * blocking kind is present. The second test runs two integer predicates over a table and needs no
 * world.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "EGameLogic/Search/EntityTests.h"
#include "EGameLogic/Testing/LogicTestWorld.h"

namespace {

using namespace EGL;

class EntityTests : public LogicTest::CLogicWorld {};

TEST_F(EntityTests, PlaceAndAttachmentBlockers) {
    CEntity* unit = Create(LogicTest::TypeSoldier, C2DVector(1200, 3400));
    unit->SetOrientation(std::numbers::pi_v<float>);
    float x = 0, y = 0, orientation = 0;
    GetEntityPositionAndOrientation(*unit, x, y, orientation);
    EXPECT_EQ(x, 1200.0f);
    EXPECT_EQ(y, 3400.0f);
    EXPECT_FLOAT_EQ(orientation, std::numbers::pi_v<float>);

    CEntity* blocked = Create(LogicTest::TypeBuilding, C2DVector(2000, 2000));
    EXPECT_TRUE(IsNotBlockedByAttachment(*unit));
    // Each round detaches what it attached, so every kind is tested alone and the second check
    // shows that the block ends with the attachment.
    for (const int32_t type : {CEntityAttachments::kEntityBlockingWallSegment,
                               CEntityAttachments::kBattalionBlockingSiegeTower,
                               CEntityAttachments::kEntityBlockingMountableBuilding}) {
        unit->AttachEntity(type, blocked->GetID(), 0, 0);
        EXPECT_FALSE(IsNotBlockedByAttachment(*unit)) << type;
        unit->DetachEntity(type, blocked->GetID(), false);
        EXPECT_TRUE(IsNotBlockedByAttachment(*unit)) << type;
    }
    // Standing on a wall is no blocking.
    unit->AttachEntity(CEntityAttachments::kEntityOnWallSegment, blocked->GetID(), 0, 0);
    EXPECT_TRUE(IsNotBlockedByAttachment(*unit));
}

// The rows fit one rule: a value is refused when it is zero or has one of its three lowest bits
// set. So 9 (8 + 1) is refused, while 8 and -8, whose low three bits are clear, are not.
TEST(EntityFlagTests, TargetRefusalAndNeitherZeroNorOne) {
    const struct {
        int32_t Value;
        bool Refused;
        bool NeitherZeroNorOne;
    } cases[] = {{0, true, false}, {1, true, false}, {2, true, true},   {4, true, true},
                 {8, false, true}, {9, true, true},  {16, false, true}, {-8, false, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsMilitaryTargetRefused(c.Value), c.Refused) << c.Value;
        EXPECT_EQ(IsNeitherZeroNorOne(c.Value), c.NeitherZeroNorOne) << c.Value;
    }
}

}  // namespace
