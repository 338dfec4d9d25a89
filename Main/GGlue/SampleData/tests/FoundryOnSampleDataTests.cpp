// The sample siege engine workshop as a foundry on the running logic: the
// build progress it keeps (clamped to 0..100), the machine on order made at
// its door and sent out, and no machine without an order.

#include <gtest/gtest.h>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Military/FoundryBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

using EGL::CFoundryBehavior;

class FoundryOnSampleDataTest : public CSampleLogicWorld {
protected:
    static int32_t Progress(uint32_t foundry) {
        EGL::CEventGetValueInt query(CFoundryBehavior::EVENT_GET_PROGRESS);
        Entity(foundry)->HandleEvent(query);
        return query.Result;
    }
    static void Tell(uint32_t foundry, uint32_t eventId) {
        Tw::CEvent event(eventId);
        Entity(foundry)->HandleEvent(event);
    }
};

TEST_F(FoundryOnSampleDataTest, TheProgressIsKeptWithin0And100AndSurvivesALoad) {
    const uint32_t foundry = Make("B_SiegeEngineWorkshop", 4000.0f, 4000.0f, 1);
    ASSERT_NE(Entity(foundry), nullptr);
    EXPECT_EQ(Progress(foundry), 100);
    for (const auto& [set, read] : {std::pair{-5, 0}, std::pair{250, 100}, std::pair{42, 42}}) {
        EGL::CEventValueInt value(CFoundryBehavior::EVENT_SET_PROGRESS, set);
        Entity(foundry)->HandleEvent(value);
        EXPECT_EQ(Progress(foundry), read) << set;
    }
    Entity(foundry)->GetBehavior<CFoundryBehavior>()->OrderedType = TypeOf("U_MilitaryCatapult");
    Reload();
    EXPECT_EQ(Progress(foundry), 42);
    EGL::CEventGetValueInt ordered(CFoundryBehavior::EVENT_GET_ORDERED_TYPE);
    Entity(foundry)->HandleEvent(ordered);
    EXPECT_EQ(ordered.Result, static_cast<int32_t>(TypeOf("U_MilitaryCatapult")));
}

// Without an order nothing is made; the ordered catapult comes out at the
// door, linked to the foundry and leaving it, and the order is cleared.
TEST_F(FoundryOnSampleDataTest, TheOrderedMachineIsMadeAtTheDoorAndSentOut) {
    const uint32_t foundry = Make("B_SiegeEngineWorkshop", 4000.0f, 4000.0f, 1);
    ASSERT_NE(Entity(foundry), nullptr);
    const size_t before = AllOf("U_MilitaryCatapult").size();
    Tell(foundry, CFoundryBehavior::EVENT_CREATE_ORDERED);
    EXPECT_EQ(AllOf("U_MilitaryCatapult").size(), before);

    auto* behavior = Entity(foundry)->GetBehavior<CFoundryBehavior>();
    behavior->OrderedType = TypeOf("U_MilitaryCatapult");
    Tell(foundry, CFoundryBehavior::EVENT_CREATE_ORDERED);
    const std::vector<uint32_t> made = AllOf("U_MilitaryCatapult");
    ASSERT_EQ(made.size(), before + 1);
    EGL::CEntity* catapult = Entity(made.back());
    EXPECT_EQ(catapult->PlayerID, 1);
    EXPECT_TRUE(catapult->ObservesEntity(EGL::ATTACHMENT_FIGHTER_BARRACKS, foundry));
    const EGL::C2DVector door = EGL::CEntity::CastEntityToBuilding(Entity(foundry))->GetDoorPosition();
    EXPECT_LT((catapult->Position - door).GetLength(), 400.0f);
    EXPECT_EQ(behavior->OrderedType, 0u);
    Turns(50);
    EXPECT_NE(Entity(made.back()), nullptr);
}

}  // namespace
}  // namespace GGlue::SampleData
