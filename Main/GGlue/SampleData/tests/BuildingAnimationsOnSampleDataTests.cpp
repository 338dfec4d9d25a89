// The parts of the sample buildings animated on their own: every sample
// building that the display animates part by part has the logic's record
// of those parts at the display's entry, and the bath attendant turns the
// baths' water wheel (part 0) while he works: each work starts it where
// the last one stopped it, so over work after work it turns unbroken, and
// called away he leaves it standing.

#include <gtest/gtest.h>

#include <string>

#include "EGameLogic/AnimSets/AnimationSets.h"
#include "EGameLogic/Animation/BehaviorAnimation.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "EGameLogic/Tasks/TaskListItem.h"
#include "EGameLogic/VisualSlots/BehaviorMultiSubAnims.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"
#include "TwLib/IDManager/IDManager.h"

namespace GGlue::SampleData {
namespace {

class BuildingAnimationsOnSampleDataTest : public CSampleLogicWorld {
protected:
    static uint32_t WaterWheel() {
        const Tw::CIDManager* animations = Tw::GetIDManagerByKey(EGL::CAnimCategory::kAnimationsKey);
        return animations != nullptr ? animations->GetIDByName("B_Baths_Pump600") : 0;
    }
};

}  // namespace

// A sample building of each kind that lists the display's part animations
// offers the parts' record at that entry, all parts at rest.
TEST_F(BuildingAnimationsOnSampleDataTest, EachAnimatedSampleBuildingOffersItsPartsAtTheDisplaysEntry) {
    float x = 2000.0f;
    for (const char* type : {"B_Baths", "B_Bakery", "B_Castle", "B_Woodcutter", "B_BroomMaker", "B_Blacksmith"}) {
        const uint32_t id = Make(type, x, 3000.0f);
        x += 1500.0f;
        ASSERT_NE(id, 0u) << type;
        auto* parts = Entity(id)->GetBehavior<EGL::CBehaviorMultiSubAnims>();
        ASSERT_NE(parts, nullptr) << type;
        EXPECT_EQ(parts->SlotIndex, 0) << type;
        EXPECT_EQ(dynamic_cast<const EGL::CMultiSubAnimsSlot*>(Entity(id)->GetTypeSlotValue(0)), parts) << type;
        for (const auto& part : parts->Args.SubAnims) EXPECT_EQ(part.Active, 0) << type;
    }
}

TEST_F(BuildingAnimationsOnSampleDataTest, TheBathAttendantTurnsTheWaterWheelWhileHeWorks) {
    const uint32_t wheelAnimation = WaterWheel();
    ASSERT_NE(wheelAnimation, 0u);
    const uint32_t baths = Make("B_Baths", 4000.0f, 4500.0f);
    const uint32_t attendant = Make("U_BathAttendant", 4000.0f, 5600.0f);
    ASSERT_NE(baths, 0u);
    ASSERT_NE(attendant, 0u);
    const auto* parts = Entity(baths)->GetBehavior<EGL::CBehaviorMultiSubAnims>();
    ASSERT_NE(parts, nullptr);
    EntityAs<EGL::CBuilding>(baths)->AddWorker(*Entity(attendant));
    auto* worker = Entity(attendant)->GetBehavior<EGL::CWorkerBehavior>();
    ASSERT_NE(worker, nullptr);
    worker->ReturnToFramework();
    const auto& wheel = parts->Args.SubAnims[0];
    const auto* body = Entity(attendant)->GetBehavior<EGL::CBehaviorAnimation>();
    ASSERT_NE(body, nullptr);

    // He walks in and starts the wheel with his first work.
    int32_t walked = 0;
    while (wheel.Active == 0 && walked < 1000) {
        Turns(1);
        ++walked;
    }
    ASSERT_EQ(wheel.Active, 1) << "no work in " << walked << " turns";
    EXPECT_EQ(wheel.Animation.Animation, wheelAnimation);
    EXPECT_EQ(wheel.Animation.Loop, 1);
    const int32_t started = wheel.Animation.StartTurn;

    // Work after work, each stopping the wheel at its end and the next
    // starting it again at once where it stood: it turns on unbroken.
    int32_t works = 0;
    int32_t waitEnd = body->TurnToWaitFor;
    for (int turn = 0; turn < 400; ++turn) {
        Turns(1);
        EXPECT_EQ(wheel.Active, 1) << "turn " << turn;
        EXPECT_EQ(wheel.Animation.StartTurn, started) << "turn " << turn;
        for (int other = 1; other < 4; ++other) EXPECT_EQ(parts->Args.SubAnims[other].Active, 0);
        if (body->TurnToWaitFor != waitEnd) ++works;
        waitEnd = body->TurnToWaitFor;
    }
    EXPECT_GE(works, 3);

    // Called away in the middle of a work (his list is left): the wheel
    // stops where it stands and keeps how far it turned.
    const EGL::CTaskList* list = Entity(attendant)->GetCurrentTaskList();
    ASSERT_NE(list, nullptr);
    const Tw::CIDManager* lists = Tw::GetIDManagerByKey(0x044356DDu);
    ASSERT_NE(lists, nullptr);
    ASSERT_EQ(std::string(lists->GetName(Entity(attendant)->GetCurrentTaskListItem()->TaskListID).c_str()),
              "TL_BATH_ATTENDANT_WORK");
    const uint32_t idle = lists->GetIDByName("TL_WORKER_IDLE_NO_WORK");
    ASSERT_NE(idle, 0u);
    ASSERT_TRUE(Entity(attendant)->SetTaskList(idle, false, true));
    EXPECT_EQ(wheel.Active, 0);
    EXPECT_EQ(wheel.Animation.StartTurn, started);
    EXPECT_EQ(wheel.Animation.Duration, parts->Args.Count - started);
    EXPECT_GE(wheel.Animation.Duration, 400);
}

}  // namespace GGlue::SampleData
