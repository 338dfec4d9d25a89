// The movement behaviors' speed rule and the path-point flags.

#include <gtest/gtest.h>

#include <vector>

#include "EGameLogic/MovingEntities/MovementSpeed.h"

namespace {

// The default speed is kept as a magnitude, so -350 reads back as 350. The factor scales whichever
// speed applies: 400 forced at factor 0.5 gives 200, while a forced -400 is ignored and the
// default gives 300 * 0.5 = 150. There is no lower threshold but zero, so 0.001 already counts as
// forced.
TEST(MovementSpeed, ForcedSpeedWinsWhileAboveZeroAndTheFactorAppliesToBoth) {
    EGL::CMovementSpeed speed;
    EXPECT_FLOAT_EQ(speed.GetSpeed(), 0.0f);
    speed.SetSpeed(-350.0f);
    EXPECT_FLOAT_EQ(speed.DefaultSpeed, 350.0f);
    struct SRow {
        float defaultSpeed, factor, forced, expected;
        bool hasForced;
    };
    const SRow rows[] = {
        {300.0f, 0.5f, 0.0f, 150.0f, false},
        {300.0f, 0.5f, 400.0f, 200.0f, true},
        {300.0f, 0.5f, -400.0f, 150.0f, false},
        {300.0f, 1.0f, 0.001f, 0.001f, true},
    };
    for (const SRow& row : rows) {
        speed.SetSpeed(row.defaultSpeed);
        speed.SetSpeedFactor(row.factor);
        speed.ForcedSpeed = row.forced;
        EXPECT_EQ(speed.HasForcedSpeed(), row.hasForced) << row.forced;
        EXPECT_FLOAT_EQ(speed.GetSpeed(), row.expected) << row.forced;
    }
}

TEST(MovementSpeed, PathPointFlagsTakeOnlyBitZeroOfTheMode) {
    EGL::SPathPoint point;
    EXPECT_EQ(point.Flags, 0x600u);
    EXPECT_FLOAT_EQ(point.Pos.X, 0.0f);
    const struct {
        uint32_t mode, flags;
    } rows[] = {{3, 0x700}, {2, 0x600}, {1, 0x700}, {0, 0x600}, {0xFFFFFFFEu, 0x600}};
    for (const auto& row : rows) {
        // Starting with all bits set shows that the old flags are replaced and not merged: what
        // remains is 0x600, plus 0x100 for an odd mode.
        point.Flags = 0xFFFFFFFFu;
        EGL::SetPathPointFlags(point, row.mode);
        EXPECT_EQ(point.Flags, row.flags) << row.mode;
    }
}

// Notes each computation it is asked for.
class CRecordingPath final : public EGL::IFinePathComputation {
public:
    bool ComputeFinePath(const EGL::C2DVector& from, const EGL::C2DVector& to, float startOrientation,
                         uintptr_t data) override {
        Orientations.push_back(startOrientation);
        EXPECT_EQ(from.X, 100.0f);
        EXPECT_EQ(to.Y, 900.0f);
        EXPECT_EQ(data, 42u);
        // The answer changes at 3.0 so that the test can tell whether the caller hands this result
        // back: a start at 1.57 gives true, one at 3.14 gives false.
        return startOrientation < 3.0f;
    }
    std::vector<float> Orientations;
};

TEST(MovementSpeed, FinePathStartsAlongTheDirection) {
    CRecordingPath path;
    const EGL::C2DVector from(100, 200);
    const EGL::C2DVector to(400, 900);
    EXPECT_TRUE(EGL::ComputeFinePathFacing(path, from, to, EGL::C2DVector(0, 5), 42));
    EXPECT_FALSE(EGL::ComputeFinePathFacing(path, from, to, EGL::C2DVector(-2, 0), 42));
    // A zero vector has no angle; the computation is still asked for, with orientation 0.
    EXPECT_TRUE(EGL::ComputeFinePathFacing(path, from, to, EGL::C2DVector(), 42));
    EXPECT_FALSE(EGL::ComputeFinePathFacing(path, from, to, EGL::C2DVector(1, -1), 42));
    ASSERT_EQ(path.Orientations.size(), 4u);
    EXPECT_NEAR(path.Orientations[0], 1.5707964f, 1e-5f);
    EXPECT_NEAR(path.Orientations[1], 3.1415927f, 1e-5f);
    EXPECT_EQ(path.Orientations[2], 0.0f);
    // Orientations are not negative: (1, -1) gives 7/4 pi, about 5.498, and not -0.785, which
    // would have made the call above answer true.
    EXPECT_NEAR(path.Orientations[3], 5.497787f, 1e-5f);
}

}  // namespace
