// The towed cart's turn after its master.

#include <gtest/gtest.h>

#include "EDisplay/Services/Behaviours/CartFollow.h"

namespace {

// After its key the set holds the lock angle (60), the low angle (10) and two movement factors,
// 0.2 for a wider gap and 0.1 within the low angle. The cart turns by the distance moved times the
// factor: 10 moved gives 2, or 1 within the low angle, which covers the 0.5 of the first case. The
// gap is taken the short way round, so 358 against 5 is 7 and not 353.
TEST(CartFollow, SnapsToTheLockAndTurnsTheShorterWay) {
    const ED::SCartRotationSet set{0, 60.0f, 10.0f, 0.2f, 0.1f};
    const struct {
        float master, cart, moved, expected;
        const char* what;
    } cases[] = {
        {90.0f, 89.5f, 10.0f, 90.0f, "within the step: takes the master's"},
        {90.0f, 200.0f, 10.0f, 148.0f, "beyond the lock: snapped to 150, then 2 towards"},
        {200.0f, 90.0f, 10.0f, 142.0f, "behind beyond the lock: snapped to 140, then 2 towards"},
        {90.0f, 120.0f, 10.0f, 118.0f, "inside the lock, ahead: back by the step"},
        {120.0f, 90.0f, 10.0f, 92.0f, "inside the lock, behind: on by the step"},
        {90.0f, 95.0f, 30.0f, 92.0f, "within the low angle: back by the low factor's 3"},
        {10.0f, 350.0f, 10.0f, 352.0f, "across 0: forwards through 360"},
        {350.0f, 10.0f, 10.0f, 8.0f, "across 0 the other way: backwards"},
        {5.0f, 358.0f, 10.0f, 359.0f, "across 0 within the low angle (wraps round 360): the low factor"},
        {5.0f, 300.0f, 10.0f, 307.0f, "across 0, 65 apart the short way: snapped to 305, then on"},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(ED::CartFollowOrientation(c.master, c.cart, c.moved, set), c.expected, 1e-3f) << c.what;
    }
}

TEST(CartFollow, AMasterWithoutASetTakesTheDefaults) {
    ED::CMovementBehaviorSlaveCartProps props;
    // Only key 7 gets an entry, with values that differ from the defaults, so the lookup of key 8
    // shows that a missing key does not borrow a neighbour's set.
    props.Sets[7] = ED::SCartRotationSet{7, 30.0f, 5.0f, 0.5f, 0.25f};
    EXPECT_FLOAT_EQ(props.GetSet(7).AngleLock, 30.0f);
    const ED::SCartRotationSet& other = props.GetSet(8);
    EXPECT_FLOAT_EQ(other.AngleLock, 60.0f);
    EXPECT_FLOAT_EQ(other.LowRotationAngle, 10.0f);
    EXPECT_FLOAT_EQ(other.MovementToRotationFactor, 0.1f);
    EXPECT_FLOAT_EQ(other.MovementToLowRotationFactor, 0.1f);
}

}  // namespace
