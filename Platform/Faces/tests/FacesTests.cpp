#include <gtest/gtest.h>

#include "Platform/Faces/Faces.h"

namespace {

TEST(Faces, StartsAndShutsDown) {
    namespace Faces = Platform::Faces;
    const uint32_t before = Faces::GetStartupCount();
    Faces::Startup();
    EXPECT_TRUE(Faces::IsStarted());
    EXPECT_EQ(Faces::GetStartupCount(), before + 1);
    Faces::Shutdown();
    EXPECT_FALSE(Faces::IsStarted());
}

}  // namespace
