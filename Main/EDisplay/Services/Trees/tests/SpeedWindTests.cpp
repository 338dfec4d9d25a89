// The wind parameter file and the tree wind: what a file sets and how its
// faults read, and how strength, gusts and impulses move the matrices.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "EDisplay/Services/Trees/SpeedWind.h"
#include "EDisplay/Services/Trees/SpeedWindParams.h"
#include "EDisplay/Services/Trees/WindController.h"
#include "EDisplay/Services/Trees/WindUtilities.h"

namespace {

using ED::CSpeedWind;
using ED::CSpeedWindParams;

TEST(SpeedWindFile, LinesSetTheirKeysAndBadLinesFailTheLoad) {
    const struct {
        const char* Text;
        bool Ok;
        int32_t Matrices;
        const char* Errors;
    } cases[] = {
        {"NumMatrices=4\nMaxBendAngle=35.5\n", true, 4, ""},
        {"NumMatrices=2\r\nNumLeafAngles=3\r\n", true, 2, ""},
        {"[Wind]\n\n  NumMatrices=9\n NotAKey\n", true, 4, ""},
        {"", true, 4, ""},
        {"NumMatrices =2\n", false, 4, "Unrecognized token [line 1, 'NumMatrices =2']"},
        {"NumMatrices=2\nWhat\nnummatrices=1\n", false, 2,
         "Unrecognized token [line 2, 'What']Unrecognized token [line 3, 'nummatrices=1']"},
        {"MaxBendAngle=lots\n", true, 4, ""},
    };
    for (const auto& c : cases) {
        CSpeedWindParams params;
        std::istringstream in(c.Text);
        EXPECT_EQ(params.Parse(in), c.Ok) << c.Text;
        EXPECT_EQ(params.GetErrorText(), c.Errors) << c.Text;
        EXPECT_EQ(params.NumMatrices, c.Matrices) << c.Text;
    }
    CSpeedWindParams params;
    std::istringstream in("MaxBendAngle=35.5\nNumLeafAngles=3\nRustleAngles.high=7\nMaxBendAngle=lots\nGustDuration.max=2\n");
    ASSERT_TRUE(params.Parse(in));
    EXPECT_EQ(params.MaxBendAngle, 0.0f);  // not a number reads as 0
    EXPECT_EQ(params.NumLeafAngles, 3);
    EXPECT_EQ(params.RustleAngles.High, 7.0f);
    EXPECT_EQ(params.GustDuration.High, 2.0f);
}

TEST(SpeedWindFile, FailedStreamsAndLongLinesEnd) {
    CSpeedWindParams failed;
    std::istringstream in("NumMatrices=2\n");
    in.setstate(std::ios::failbit);
    EXPECT_FALSE(failed.Parse(in));
    EXPECT_EQ(failed.GetMessageText(), "Empty data stream");

    // A line far beyond any fixed buffer is one line, and the parse ends.
    const std::string longLine = "NumMatrices=" + std::string(5000, '7');
    CSpeedWindParams params;
    std::istringstream lines(std::string(3000, 'x') + "\nNumLeafAngles=2\n" + longLine + "\n");
    EXPECT_FALSE(params.Parse(lines));
    EXPECT_EQ(params.GetErrorText(), "Unrecognized token [line 1, '" + std::string(3000, 'x') + "']");
    EXPECT_EQ(params.NumLeafAngles, 2);
}

TEST(SpeedWindLoad, AFailedLoadKeepsThePreviousParameters) {
    CSpeedWind wind;
    ASSERT_TRUE(wind.LoadText("NumMatrices=3\nNumLeafAngles=2\n", "config\\SpeedWind.ini"));
    EXPECT_EQ(wind.GetMatrixCount(), 3u);
    EXPECT_EQ(wind.GetNumLeafAngles(), 2);
    EXPECT_FALSE(wind.LoadText("NumMatrices=1\nBad line\n", "config\\SpeedWind.ini"));
    EXPECT_EQ(wind.GetMatrixCount(), 3u);
    EXPECT_EQ(wind.GetTokenErrorText(), "Unrecognized token [line 2, 'Bad line']");
    // Counts from a file are bounded: a negative one means none.
    ASSERT_TRUE(wind.LoadText("NumMatrices=-5\nNumLeafAngles=2000000000\n", "x"));
    EXPECT_EQ(wind.GetMatrixCount(), 0u);
    EXPECT_LE(wind.GetNumLeafAngles(), 64);
    ASSERT_TRUE(wind.LoadText("NumLeafAngles=0\n", "x"));
    EXPECT_EQ(wind.GetNumLeafAngles(), 0);
    const float up[3] = {1, 0, 0};
    wind.UpdateLeafAngleMatrices(up);
    wind.Advance(1.0f, 0.5f, 1, 0, 0);
}

TEST(WindController, StepsTowardsTheTargetWithACappedStep) {
    ED::CWindController a, b;
    a.SetGains(1, 0, 0, 0);
    b.SetGains(1, 0, 0, 0);
    a.Target = b.Target = 10.0;
    EXPECT_EQ(a.Step(0.0), 0.0);
    a.Step(5.0);
    b.Step(0.03);
    EXPECT_DOUBLE_EQ(a.Value, b.Value);
    EXPECT_NEAR(a.Value, 0.3, 1e-9);
}

TEST(SpeedWindAdvance, ATimeJumpAdvancesByTheCappedStep) {
    CSpeedWind wind;
    ASSERT_TRUE(wind.LoadText("", "x"));
    wind.Advance(0.0f, 0.5f, 1, 0, 0);
    // The first advance after a build starts from rest.
    EXPECT_EQ(wind.GetTimeStep(), 0.0f);
    for (float v : wind.GetMatrix(0)) EXPECT_TRUE(v == 0.0f || v == 1.0f);
    wind.Advance(7.5f, 0.5f, 1, 0, 0);
    EXPECT_FLOAT_EQ(wind.GetTimeStep(), 0.03f);
    wind.Advance(7.5f, 0.5f, 1, 0, 0);
    EXPECT_EQ(wind.GetTimeStep(), 0.0f);
    wind.Advance(7.51f, 0.5f, 1, 0, 0);
    EXPECT_NEAR(wind.GetTimeStep(), 0.01f, 1e-5f);
}

TEST(SpeedWindAdvance, NoWindNoBendAndGustsStayBelowOne) {
    CSpeedWind calm;
    ASSERT_TRUE(calm.LoadText("GustsPerMinute=0\n", "x"));
    for (int i = 0; i < 200; ++i) calm.Advance(0.02f * float(i), 0.0f, 1, 0, 0);
    EXPECT_EQ(calm.GetBlock(0).Bend.Target, 0.0);
    EXPECT_EQ(calm.GetStrength(), 0.0f);
    EXPECT_NEAR(calm.GetBlock(0).BendAngle, 0.0f, 1e-6f);

    // Gusts as often as can be, as strong as can be, on a strong wind.
    CSpeedWind gusty;
    ASSERT_TRUE(gusty.LoadText("GustsPerMinute=100000\nGustStrength.min=0.9\nGustStrength.max=0.9\n"
                               "GustResponsiveness.p=50\nGustResponsiveness.a=0\nGustDuration.min=0.1\n"
                               "GustDuration.max=0.1\n",
                               "x"));
    gusty.SetRandomSeed(7);
    float highest = 0.0f;
    bool gusted = false;
    for (int i = 0; i < 600; ++i) {
        highest = std::max(highest, gusty.Advance(0.03f * float(i), 0.8f, 1, 0, 0));
        gusted = gusted || gusty.GetGust().Target > 0.0;
        EXPECT_LE(gusty.GetGust().Target, 0.2 + 1e-6);
    }
    EXPECT_TRUE(gusted);
    EXPECT_GT(highest, 0.8f);
    EXPECT_LE(highest, 1.0f);
    // The tree bends towards the wind's strength times the largest angle.
    EXPECT_NEAR(gusty.GetBlock(0).Bend.Target, gusty.GetStrength() * 60.0f, 1e-3);
}

TEST(SpeedWindAdvance, ALeafImpulseReturnsToRestWithinHalfADegree) {
    CSpeedWind wind;
    // No new impulses, so only the one set here moves the leaf.
    ASSERT_TRUE(wind.LoadText("RockFrequency.low=0\nRockFrequency.high=0\nRockLowWind.p=5\nRockHighWind.p=5\n"
                              "RockLowWind.i=0\nRockHighWind.i=0\nRockHighWind.d=0\n",
                              "x"));
    wind.Advance(0.0f, 0.0f, 1, 0, 0);
    wind.SetRockTarget(0, 3.0);
    bool returned = false;
    for (int i = 1; i < 2000 && !returned; ++i) {
        const double before = wind.GetRockController(0).Value;
        wind.Advance(0.03f * float(i), 0.0f, 1, 0, 0);
        if (wind.GetRockController(0).Target == 0.0) {
            // It let go only once within half a degree of 3.
            EXPECT_LT(std::abs(before - 3.0), 0.5);
            returned = true;
        }
    }
    EXPECT_TRUE(returned);
    EXPECT_NE(wind.GetRockAngle(0), 0.0f);
}

TEST(SpeedWindMatrices, RotationsAndLeafAnglesFollowTheRowVectorRules) {
    // About Z by 90 degrees: x goes to y.
    ED::SWindMatrix m = CSpeedWind::Identity();
    CSpeedWind::RotateZ(m, 90.0f);
    EXPECT_NEAR(m[0], 0.0f, 1e-6f);
    EXPECT_NEAR(m[1], 1.0f, 1e-6f);
    // The axis-angle matrix about Z equals the Z rotation.
    const ED::SWindMatrix a = CSpeedWind::AxisAngle(90.0f, 0, 0, 1);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], m[i], 1e-6f) << i;

    CSpeedWind wind;
    ASSERT_TRUE(wind.LoadText("NumLeafAngles=2\n", "x"));
    const float towardsY[3] = {0, 1, 0};
    wind.UpdateLeafAngleMatrices(towardsY);
    ASSERT_EQ(wind.GetNumLeafAngles(), 2);
    // At rest: the 1.1 depth stretch turned by the azimuth only.
    const ED::SWindMatrix& leaf = wind.GetLeafAngleMatrix(1);
    EXPECT_NEAR(leaf[1], 1.0f, 1e-6f);
    EXPECT_NEAR(leaf[10], 1.1f, 1e-6f);
}

}  // namespace

TEST(WindController, TheFirstStepHasNoDTermAndTheAccelerationIsLimited) {
    // D alone: the first step changes nothing, the second follows the error's change.
    ED::CWindController d;
    d.SetGains(0, 0, 10, 0);
    d.Target = 1.0;
    EXPECT_EQ(d.Step(0.01), 0.0);
    d.Target = 0.0;
    // e1 = 0.01, e2 = 0: change = 0.01 * (0.01 - 0) * 10.
    EXPECT_NEAR(d.Step(0.01), 0.001, 1e-12);
    // P alone: unlimited it moves P * dt * error; with A the change per step
    // stays within last change +- dt^2 * A.
    ED::CWindController free, limited;
    free.SetGains(1, 0, 0, 0);
    limited.SetGains(1, 0, 0, 10);
    free.Target = limited.Target = 100.0;
    EXPECT_NEAR(free.Step(0.02), 2.0, 1e-12);
    EXPECT_NEAR(limited.Step(0.02), 0.004, 1e-12);
    EXPECT_NEAR(limited.Step(0.02), 0.012, 1e-12);
    // A step of half the last scales the last change by a half first.
    EXPECT_NEAR(limited.Step(0.01) - 0.012, 0.004 + 0.001, 1e-12);
}

TEST(WindUtilities, DefaultsMatrixAndRandomRange) {
    ED::CSpeedWindParams params;
    ASSERT_TRUE(params.SetValue("NumMatrices", "9"));
    ASSERT_TRUE(params.SetValue("RustleAngles.high", "1"));
    ED::SetWindDefaults(params);
    const auto gains = [](const ED::SWindGains& g) { return std::vector<float>{g.P, g.I, g.D, g.A}; };
    const auto range = [](const ED::SWindRange& r) { return std::vector<float>{r.Low, r.High}; };
    EXPECT_EQ(params.NumMatrices, 4);
    EXPECT_EQ(params.NumLeafAngles, 6);
    EXPECT_EQ((std::vector<float>{params.MaxBendAngle, params.BranchStrengthExponent, params.LeafStrengthExponent,
                                  params.GustsPerMinute}),
              (std::vector<float>{60, 3, 5, 15}));
    EXPECT_EQ(gains(params.BendLowWind), (std::vector<float>{3, 0, 0, 0.1f}));
    EXPECT_EQ(gains(params.BendHighWind), (std::vector<float>{3, 0, 0, 0.1f}));
    EXPECT_EQ(gains(params.VibrationLowWind), (std::vector<float>{1, 0, 0, 0.001f}));
    EXPECT_EQ(gains(params.VibrationHighWind), (std::vector<float>{10, 0, 0, 0.1f}));
    EXPECT_EQ(gains(params.GustResponsiveness), (std::vector<float>{2, 0, 0, 0.001f}));
    EXPECT_EQ(gains(params.RockLowWind), (std::vector<float>{0.2f, 0.01f, 0, 0}));
    EXPECT_EQ(gains(params.RockHighWind), (std::vector<float>{0.2f, 0.01f, 1, 0}));
    EXPECT_EQ(gains(params.RustleLowWind), (std::vector<float>{0.5f, 0.05f, 0, 0}));
    EXPECT_EQ(gains(params.RustleHighWind), (std::vector<float>{3, 6, 1, 0}));
    EXPECT_EQ(range(params.VibrationFrequency), (std::vector<float>{50, 1000}));
    EXPECT_EQ(range(params.VibrationAngles), (std::vector<float>{4, 3}));
    EXPECT_EQ(range(params.GustStrength), (std::vector<float>{0.05f, 0.45f}));
    EXPECT_EQ(range(params.GustDuration), (std::vector<float>{0.5f, 5}));
    EXPECT_EQ(range(params.RockFrequency), (std::vector<float>{10, 50}));
    EXPECT_EQ(range(params.RustleFrequency), (std::vector<float>{50, 500}));
    EXPECT_EQ(range(params.RockAngles), (std::vector<float>{4, 2}));
    EXPECT_EQ(range(params.RustleAngles), (std::vector<float>{3, 5}));

    ED::SWindMatrix rest{};
    ED::ResetWindMatrix(rest);
    EXPECT_EQ(rest, (ED::SWindMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.1f, 0, 0, 0, 0, 1}));
    ED::SWindMatrix a{}, b{}, out{};
    for (int i = 0; i < 16; ++i) a[i] = static_cast<float>(i), b[i] = static_cast<float>(i % 5) - 1.0f;
    ED::MultiplyWindMatrix(a, b, out);
    // Row 1 of a (4, 5, 6, 7) by column 2 of b (1, 0, -1, 3) and row 3 (12..15) by column 0 (-1, 3, 2, 1).
    EXPECT_EQ(out[4 * 1 + 2], 4 * 1 + 5 * 0 + 6 * -1 + 7 * 3);
    EXPECT_EQ(out[4 * 3 + 0], 12 * -1 + 13 * 3 + 14 * 2 + 15 * 1);
    ED::MultiplyWindMatrix(rest, a, out);
    EXPECT_FLOAT_EQ(out[9], 1.1f * 9.0f);

    // The 15-bit generator: its first values from seed 1 are 41 and 18467.
    Platform::Rand15 random(1);
    EXPECT_FLOAT_EQ(ED::RandomFloatInRange(random, 10.0f, 20.0f), 10.0f + 41.0f / 32767.0f * 10.0f);
    EXPECT_FLOAT_EQ(ED::RandomFloatInRange(random, 0.0f, 32767.0f), 18467.0f);
    for (int i = 0; i < 1000; ++i) {
        const float value = ED::RandomFloatInRange(random, -2.0f, 2.0f);
        ASSERT_GE(value, -2.0f);
        ASSERT_LE(value, 2.0f);
    }
}
