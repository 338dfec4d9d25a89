// The sample animals walk on the running logic: a deer wanders on its own
// inside its territory, and the factor the flocking sets on its movement
// (switched off here) scales the distance it covers, across a save and load too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "EGameLogic/Animals/Animal.h"
#include "EGameLogic/Animals/AnimalMovementBehavior.h"
#include "EGameLogic/Animals/FlockingBehavior.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

using EGL::C2DVector;

class AnimalWalkTest : public CScriptFunctionsTest {
protected:
    static EGL::CAnimalMovementBehavior* Movement(uint32_t id) {
        return BehaviorOf<EGL::CAnimalMovementBehavior>(id);
    }
};

TEST_F(AnimalWalkTest, ADeerWandersOnItsOwnInsideItsTerritory) {
    const C2DVector home(3000.0f, 3000.0f);
    const uint32_t deer = Make("A_Deer", home.X, home.Y, 0);
    ASSERT_NE(deer, 0u);
    ASSERT_NE(Movement(deer), nullptr);
    EXPECT_TRUE(Movement(deer)->SmoothPath);
    EXPECT_TRUE(Movement(deer)->GetStraighten());
    EXPECT_TRUE(Movement(deer)->SplinePathEnds);
    float farthest = 0.0f;
    float walked = 0.0f;
    int32_t walks = 0;
    bool wasMoving = false;
    C2DVector last = home;
    for (int32_t i = 0; i < 1500; ++i) {
        Turns(1);
        ASSERT_NE(Entity(deer), nullptr);
        const C2DVector now = Entity(deer)->GetPosition();
        walked += now.GetDistance(last);
        last = now;
        farthest = std::max(farthest, now.GetDistance(home));
        const bool moving = EntityAs<EGL::CAnimal>(deer)->IsMoving();
        if (moving && !wasMoving) ++walks;
        wasMoving = moving;
    }
    // A short walk (its wander range is at most a square) every 15 to 30
    // seconds, grazing between them.
    EXPECT_GE(walks, 4);
    EXPECT_GT(walked, 60.0f);
    EXPECT_LE(farthest, 2000.0f + 100.0f);  // its type's territory radius
}

TEST_F(AnimalWalkTest, TheFlockingFactorScalesTheDistanceWalked) {
    struct SCase {
        float Factor;
        float Walked = 0.0f;
    };
    SCase cases[] = {{1.0f}, {0.5f}, {1.5f}};
    float y = 2000.0f;
    for (SCase& c : cases) {
        const C2DVector start(2000.0f, y);
        y += 1500.0f;
        const uint32_t deer = Make("A_Deer", start.X, start.Y, 0);
        ASSERT_NE(deer, 0u);
        Turns(1);
        // The flocking sets the factor each turn: switched off, it leaves
        // the factor as set here.
        Entity(deer)->GetBehavior<EGL::CFlockingBehavior>()->SetEnabled(false, EGL::GetLogicTurn());
        Movement(deer)->FlockingSpeedModifier = c.Factor;
        EntityAs<EGL::CAnimal>(deer)->MoveToPosition(start + C2DVector(4000.0f, 0.0f), 0,
                                                     EGL::CAnimal::kTaskStateWalking);
        Turns(20);
        c.Walked = Entity(deer)->GetPosition().GetDistance(start);
        Entity(deer)->Delete(false);
    }
    ASSERT_GT(cases[0].Walked, 200.0f);
    EXPECT_NEAR(cases[1].Walked / cases[0].Walked, 0.5f, 0.08f);
    EXPECT_NEAR(cases[2].Walked / cases[0].Walked, 1.5f, 0.12f);
}

TEST_F(AnimalWalkTest, TheFlockingFactorIsKeptAcrossASaveAndLoad) {
    const uint32_t deer = Make("A_Deer", 3000.0f, 3000.0f, 0);
    ASSERT_NE(deer, 0u);
    Movement(deer)->FlockingSpeedModifier = 0.75f;
    Reload();
    ASSERT_NE(Movement(deer), nullptr);
    EXPECT_FLOAT_EQ(Movement(deer)->FlockingSpeedModifier, 0.75f);
}

}  // namespace
}  // namespace GGlue::SampleData
