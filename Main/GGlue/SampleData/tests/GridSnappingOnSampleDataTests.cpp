// New entities of the sample types with blocked points stand on the grid.

#include <gtest/gtest.h>

#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

using GridSnappingOnSampleDataTest = CSampleLogicWorld;

// The rock barrier blocks two points: it stands at the centre of the square
// it is made in; a type without blocked points stays where it is made.
TEST_F(GridSnappingOnSampleDataTest, TypesWithBlockedPointsStandOnTheGrid) {
    const uint32_t rock = Make("D_AS_RockBarrier_Final", 1234.0f, 567.0f, 0);
    ASSERT_NE(rock, 0u);
    EXPECT_EQ(Entity(rock)->GetPosition(), EGL::C2DVector(1250, 550));
    const uint32_t flowers = Make("D_Flowers", 1234.0f, 567.0f, 0);
    ASSERT_NE(flowers, 0u);
    EXPECT_EQ(Entity(flowers)->GetPosition(), EGL::C2DVector(1234, 567));
}

}  // namespace
}  // namespace GGlue::SampleData
