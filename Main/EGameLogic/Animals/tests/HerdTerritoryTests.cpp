// The herd territories' position check when the logic has no landscape:
// an error naming the territory that asked, never a crash.

#include <gtest/gtest.h>

#include <string>

#include "EGameLogic/Animals/HerdTerritory.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "TwLib/Errors/Exception.h"

namespace {

TEST(HerdTerritory, WithoutALandscapeThePositionCheckReportsWhoAsked) {
    ASSERT_EQ(EGL::CGameLogic::Get(), nullptr);
    EGL::CEntity spawner;
    for (const char* caller : {"EGL::CHerbivoreTerritoryBehavior::ValidatePosition",
                               "EGL::CCarnivoreTerritoryBehavior::ValidatePosition"}) {
        try {
            EGL::HerdTerritory::ValidatePosition(spawner, caller);
            ADD_FAILURE() << "no error for " << caller;
        } catch (const Tw::CException& error) {
            EXPECT_EQ(std::string(error.what()), std::string("Couldn't get CLandscape in ") + caller);
        }
    }
}

}  // namespace
