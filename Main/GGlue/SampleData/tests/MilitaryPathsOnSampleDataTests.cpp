// The military unit paths on the running logic over the sample data: a
// battering ram (a big unit of three squares) searches with the big units'
// costs.  While it avoids collisions its fine path keeps clear of a standing
// unit as large as itself, but not of a smaller one, which it leaves to the
// walk to step around; while it does not, it heads straight through both.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Movement/MilitaryMovementBehavior.h"
#include "EGameLogic/Movement/MilitaryUnitPath.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

constexpr uint32_t kEventMoveToPosition = 0x20049;
constexpr uint32_t kEventMoveStep = 0x2000C;

class MilitaryPathsOnSampleDataTest : public CSampleLogicWorld {
protected:
    static EGL::CMilitaryMovementBehavior* MovementOf(uint32_t id) {
        EGL::CEntity* unit = Entity(id);
        return unit != nullptr ? unit->GetBehavior<EGL::CMilitaryMovementBehavior>() : nullptr;
    }
    // The way the ram's first fine path takes towards a target 4,000 east,
    // searched while avoiding collisions or not.
    std::vector<EGL::C2DVector> FirstFinePath(uint32_t ram, bool avoid) {
        EGL::CMilitaryMovementBehavior* movement = MovementOf(ram);
        EXPECT_NE(movement, nullptr);
        if (movement == nullptr || movement->GetFinePath() == nullptr) return {};
        movement->GetFinePath()->AvoidingCollisions = avoid;
        EGL::CEventPosition move(kEventMoveToPosition, Entity(ram)->Position + EGL::C2DVector(4000.0f, 0.0f));
        Entity(ram)->HandleEvent(move);
        EGL::CEventThousandthsGetInteger step(kEventMoveStep, 100);
        Entity(ram)->HandleEvent(step);
        const EGL::CMilitaryUnitPath* path = movement->GetFinePath();
        EXPECT_EQ(path->CanbeSmoothed, !avoid);
        return std::vector<EGL::C2DVector>(path->WayPoints.begin(), path->WayPoints.end());
    }
    static float Closest(const std::vector<EGL::C2DVector>& way, const EGL::C2DVector& to) {
        float closest = 1e9f;
        for (const EGL::C2DVector& p : way) closest = std::min(closest, p.GetDistance(to));
        return closest;
    }
};

TEST_F(MilitaryPathsOnSampleDataTest, ABigUnitAvoidingCollisionsKeepsClearOfUnitsAsLargeAsItself) {
    const EGL::C2DVector obstacle(4500.0f, 4000.0f);
    struct SCase {
        const char* What;
        const char* Standing;
        bool Avoid;
        bool KeptClear;
    };
    const SCase cases[] = {
        {"another ram", "U_MilitaryBatteringRam", true, true},
        {"another ram, not avoiding", "U_MilitaryBatteringRam", false, false},
        {"a mercenary", "U_MilitaryMercenary", true, false},
    };
    for (const SCase& c : cases) {
        const uint32_t ram = Make("U_MilitaryBatteringRam", 2500.0f, 4000.0f, 1);
        const uint32_t standing = Make(c.Standing, obstacle.X, obstacle.Y, 1);
        ASSERT_TRUE(ram != 0 && standing != 0) << c.What;
        Turns(1);
        ASSERT_EQ(Entity(ram)->GetBlockSize(), 3) << c.What;
        ASSERT_EQ(MovementOf(ram)->GetFinePath()->GetClassIdentifier(), EGL::CMilitaryBigUnitPath::kClassId);
        const std::vector<EGL::C2DVector> way = FirstFinePath(ram, c.Avoid);
        ASSERT_GE(way.size(), 2u) << c.What;
        // Within the ram's size (three squares) of the standing unit every
        // square costs 512 more: the way passes further off.
        EXPECT_EQ(Closest(way, obstacle) > 300.0f, c.KeptClear) << c.What << ": " << Closest(way, obstacle);
        Entity(ram)->Delete(false);
        Entity(standing)->Delete(false);
        Turns(1);
    }
}

}  // namespace
}  // namespace GGlue::SampleData
