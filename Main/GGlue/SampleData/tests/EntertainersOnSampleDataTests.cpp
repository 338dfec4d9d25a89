// The sample entertainer cart on the running logic: hired for a player, it
// drives to the marketplace, takes an entertainer position, performs with
// its juggler, effects and entertainment, settlers watching it are told
// when the performance ends, and it drives back and goes; a save and load
// in the middle changes nothing of that.  The marketplace takes one
// entertainer at a time; a cart sent back by nobody known stays its
// owner's.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "EGameLogic/Buildings/Marketplace.h"
#include "EGameLogic/Civil/EntertainerBehavior.h"
#include "EGameLogic/Civil/EntertainerBehaviorProps.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/Festivals.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

using EGL::CEntertainerBehavior;
using EGL::CEntertainerBehaviorProperties;

EGL::CStaticGoodTypeID s_Play("G_Play");
EGL::CStaticTaskListID s_Waiting("TL_ACTOR_BEGIN_PLAY");
EGL::CStaticTaskListID s_Leave("TL_ENTERTAINER_CART_LEAVE");

constexpr float kSpawnX = 1500.0f;

// The processing flags of the defend orders an entity heard.
struct SOrders {
    void Hear(Tw::CEvent& event) {
        if (const auto* order = dynamic_cast<const EGL::CQueuedEvent*>(&event)) Heard.push_back(order->ProcessingFlag);
    }
    std::vector<int32_t> Heard;
};
constexpr float kSpawnY = 4000.0f;

class EntertainersOnSampleDataTest : public CScriptFunctionsTest {
protected:
    void MakeMarketplace() {
        m_Marketplace = Make("B_Marketplace", 5000.0f, 4000.0f);
        ASSERT_NE(m_Marketplace, 0u);
        ASSERT_NE(Marketplace(), nullptr);
        // Its market slots stand a few turns later.
        ASSERT_TRUE(RunUntil([&] { return Marketplace()->GetMarketSlotPosition(2).X != 0.0f; }, 20));
    }
    EGL::CMarketplace* Marketplace() { return EntityAs<EGL::CMarketplace>(m_Marketplace); }
    // A cart hired through the script function, as the trade code hires it.
    uint32_t Hire(float x = kSpawnX, float y = kSpawnY) {
        const std::string id = Eval("Logic.HireEntertainer(Entities.U_EntertainerCart, 1, " + std::to_string(x) +
                                    ", " + std::to_string(y) + ")");
        return static_cast<uint32_t>(std::stoul(id));
    }
    static CEntertainerBehavior* Cart(uint32_t id) {
        return BehaviorOf<CEntertainerBehavior>(id);
    }
    static uint32_t ListOf(uint32_t id) {
        const EGL::CTaskList* list = Entity(id)->GetCurrentTaskList();
        return list != nullptr ? list->GetNumber() : 0;
    }
    // Turns until the condition holds; false when it did not within the
    // limit.
    bool RunUntil(const std::function<bool()>& done, int32_t limit) {
        for (int32_t i = 0; i < limit; ++i) {
            if (done()) return true;
            Turns(1);
        }
        return done();
    }
    bool Performs(uint32_t cart) {
        const CEntertainerBehavior* behavior = Cart(cart);
        return behavior != nullptr && behavior->PerformanceStartTurn != 0;
    }
    // A settler beside the cart that takes it as its entertainment, then
    // remembers it and registers for the end of its performance, as the
    // entertainment task list does.
    uint32_t Spectator(uint32_t cart) {
        const EGL::C2DVector near = Entity(cart)->Position + EGL::C2DVector(250.0f, -250.0f);
        const uint32_t id = Make("U_Broommaker", near.X, near.Y);
        EXPECT_NE(id, 0u);
        if (id == 0) return 0;
        EGL::CEntity* settler = Entity(id);
        settler->AttachEntity(EGL::ATTACHMENT_SETTLER_PROVIDER, cart, 0, 0);
        settler->SetTaskList(s_Waiting.GetID(), false, true);
        for (uint32_t task : {EGL::TASK_REMEMBER_ENTERTAINER, EGL::TASK_REGISTER_FOR_END_OF_PERFORMANCE_NOTIFICATION}) {
            EGL::CTaskArgs args(task, false);
            settler->HandleTask(args);
        }
        return id;
    }
    static bool Watches(uint32_t settler, uint32_t cart) {
        EGL::CEntity* entity = Entity(settler);
        return entity != nullptr && entity->ObservesEntity(EGL::ATTACHMENT_NOTIFY_ON_PERFORMANCE_END, cart);
    }

    uint32_t m_Marketplace = 0;
};

// The whole visit: the cart takes the marketplace's highest entertainer
// position, drives there, faces the marketplace, puts up its fireworks and
// its juggler and offers six plays; a watching settler is linked for the
// end.  From the last turn of the performance on, everything comes down,
// the settler goes back to its own life, the cart leaves for the place it
// came from and goes.
TEST_F(EntertainersOnSampleDataTest, AHiredCartPerformsAtTheMarketplaceAndLeaves) {
    MakeMarketplace();
    const uint32_t cart = Hire();
    ASSERT_NE(cart, 0u);
    CEntertainerBehavior* behavior = Cart(cart);
    ASSERT_NE(behavior, nullptr);
    EXPECT_EQ(Entity(cart)->GetAttachedEntityOfType(EGL::ATTACHMENT_MARKETPLACE_ENTERTAINER), m_Marketplace);
    ASSERT_TRUE(RunUntil([&] { return Performs(cart); }, 600));
    behavior = Cart(cart);
    EXPECT_TRUE(behavior->RegisteredForPositionOnMarketplace);
    EXPECT_EQ(behavior->PositionOnMarketplace, 2u);
    const EGL::C2DVector slot = Marketplace()->GetMarketSlotPosition(2);
    EXPECT_NEAR(Entity(cart)->Position.X, slot.X, 1.0f);
    EXPECT_NEAR(Entity(cart)->Position.Y, slot.Y, 1.0f);
    EXPECT_EQ(behavior->Effects.size(), 1u);
    EXPECT_EQ(EGL::GetOutStockBehavior(*Entity(cart))->GetStoredAmount(s_Play.GetID()), 6u);
    EXPECT_EQ(Entity(cart)->SlaveModelID, behavior->GetEntertainerProps()->EntertainerCartAtMarketSlot);
    const auto performers =
        Entity(cart)->ObserverEntities.Count(EGL::ATTACHMENT_ENTERTAINER_PERFORMING_ENTERTAINER);
    EXPECT_EQ(performers, 1u);
    const uint32_t juggler = static_cast<uint32_t>(
        Entity(cart)->ObserverEntities.GetLast(EGL::ATTACHMENT_ENTERTAINER_PERFORMING_ENTERTAINER));
    ASSERT_NE(Entity(juggler), nullptr);
    EXPECT_EQ(Entity(juggler)->EntityType, TypeOf("U_Juggler"));

    const uint32_t settler = Spectator(cart);
    ASSERT_TRUE(Watches(settler, cart));
    const int32_t end = behavior->PerformanceStartTurn + 300;
    ASSERT_LT(static_cast<int32_t>(Logic().GetCurrentTurn()), end - 20);
    ASSERT_TRUE(RunUntil([&] { return static_cast<int32_t>(Logic().GetCurrentTurn()) >= end - 1; }, 400));
    EXPECT_TRUE(Watches(settler, cart));
    EXPECT_EQ(ListOf(settler), s_Waiting.GetID());
    EXPECT_NE(ListOf(cart), s_Leave.GetID());

    // The check runs once a second: by then the performance is over.
    ASSERT_TRUE(RunUntil([&] { return ListOf(cart) == s_Leave.GetID(); }, 15));
    Turns(1);
    behavior = Cart(cart);
    EXPECT_FALSE(Watches(settler, cart));
    // Back in its own life (a settler without a home leaves at once).
    EXPECT_TRUE(Entity(settler) == nullptr || ListOf(settler) != s_Waiting.GetID());
    EXPECT_EQ(Entity(juggler), nullptr);
    EXPECT_TRUE(behavior->Effects.empty());
    EXPECT_FALSE(behavior->RegisteredForPositionOnMarketplace);
    EXPECT_TRUE(Marketplace()->EntertainerPositions.empty());
    EXPECT_EQ(Marketplace()->CountEntertainers(), 0u);
    EXPECT_EQ(EGL::GetOutStockBehavior(*Entity(cart))->GetStoredAmount(s_Play.GetID()), 0u);
    EXPECT_FLOAT_EQ(behavior->TargetPosition.X, kSpawnX);
    EXPECT_FLOAT_EQ(behavior->TargetPosition.Y, kSpawnY);
    ASSERT_TRUE(RunUntil([&] { return Entity(cart) == nullptr; }, 600));
}

// Saved and loaded while the settler watches, the visit ends in the same
// state, byte for byte, as without the break: the cart goes back to the
// place it was hired at, not to the map's corner.
TEST_F(EntertainersOnSampleDataTest, ASaveAndLoadDuringThePerformanceResumesTheSame) {
    MakeMarketplace();
    const uint32_t cart = Hire();
    ASSERT_NE(cart, 0u);
    ASSERT_TRUE(RunUntil([&] { return Performs(cart); }, 600));
    const uint32_t settler = Spectator(cart);
    ASSERT_TRUE(Watches(settler, cart));
    const std::string start = WriteSnapshot("entertainer-start");
    ASSERT_FALSE(start.empty());
    Turns(400);
    const std::string straight = WriteSnapshot("entertainer-straight");
    ASSERT_NE(Entity(cart), nullptr);
    EXPECT_EQ(ListOf(cart), s_Leave.GetID());
    const EGL::C2DVector leaving = Entity(cart)->Position;
    Restore(start);
    Turns(100);
    Reload();
    ASSERT_NE(Cart(cart), nullptr);
    EXPECT_TRUE(Watches(settler, cart));
    EXPECT_TRUE(Cart(cart)->RegisteredForPositionOnMarketplace);
    Turns(300);
    const std::string resumed = WriteSnapshot("entertainer-resumed");
    ASSERT_NE(Entity(cart), nullptr);
    EXPECT_FALSE(Watches(settler, cart));
    EXPECT_NEAR(Entity(cart)->Position.X, leaving.X, 1.0f);
    EXPECT_NEAR(Entity(cart)->Position.Y, leaving.Y, 1.0f);
    ExpectSameSnapshots(straight, resumed);
    RemoveSnapshots({start, straight, resumed});
}

// The marketplace takes one entertainer at a time: the first cart gets the
// highest position (2); a second one attached to it is refused a position
// and goes without performing.
TEST_F(EntertainersOnSampleDataTest, TheMarketplaceTakesOneEntertainerAndGivesItTheHighestPosition) {
    MakeMarketplace();
    const uint32_t first = Hire();
    ASSERT_NE(first, 0u);
    Turns(2);
    ASSERT_NE(Cart(first), nullptr);
    EXPECT_TRUE(Cart(first)->RegisteredForPositionOnMarketplace);
    EXPECT_EQ(Cart(first)->PositionOnMarketplace, 2u);

    const uint32_t second = Make("U_EntertainerCart", kSpawnX, kSpawnY + 600.0f);
    ASSERT_NE(second, 0u);
    // Hired further away, so that it has a way to drive back.
    Cart(second)->SetPositionAndPlayer(EGL::C2DVector(kSpawnX, kSpawnY + 1800.0f), 1);
    Entity(second)->AttachEntity(EGL::ATTACHMENT_MARKETPLACE_ENTERTAINER, m_Marketplace,
                                 CEntertainerBehavior::kEventSentBack, 0);
    EGL::CTaskArgsExecuteOnAbort ask;
    ask.TaskType = EGL::TASK_REGISTER_FOR_ENTERTAINER_POSITION;
    Entity(second)->HandleTask(ask);
    EXPECT_FALSE(Cart(second)->RegisteredForPositionOnMarketplace);
    ASSERT_EQ(Marketplace()->EntertainerPositions.size(), 1u);
    EXPECT_EQ(Marketplace()->EntertainerPositions[0], 2u);
    EGL::CTaskArgs go(EGL::TASK_GO_TO_MARKETPLACE, false);
    Entity(second)->HandleTask(go);
    EXPECT_EQ(ListOf(second), s_Leave.GetID());
    EXPECT_EQ(Entity(second)->GetAttachedEntityOfType(EGL::ATTACHMENT_MARKETPLACE_ENTERTAINER), 0u);
    EXPECT_EQ(Marketplace()->EntertainerPositions.size(), 1u);
}

// The behavior's own rules on a cart of its own props: the performance is
// over from the turn its length is reached on; the keep-out range falls
// back to the festivals' default; ending a performance twice takes nothing
// down the second time; without a leave task list the cart goes at once;
// a settler registering after the end is not linked and goes back to its
// own life.
TEST_F(EntertainersOnSampleDataTest, ThePerformanceEndsOnTimeAndOnce) {
    const uint32_t cart = Make("U_EntertainerCart", 3000.0f, 3000.0f);
    ASSERT_NE(cart, 0u);
    CEntertainerBehavior* behavior = Cart(cart);
    ASSERT_NE(behavior, nullptr);
    EGL::CBehaviorProps* sample = behavior->GetProps();
    CEntertainerBehaviorProperties props = *dynamic_cast<const CEntertainerBehaviorProperties*>(sample);
    props.PerformanceDurationInSeconds = 60;
    props.PostFrameworkTL = 0;
    props.KeepOutRange = -1.0f;
    behavior->InitFromProperties(&props);
    behavior->PerformanceStartTurn = 1000;
    for (const auto& [turn, over] : {std::pair{1599, false}, {1600, true}, {1601, true}}) {
        EXPECT_EQ(behavior->IsPerformanceOver(turn), over) << turn;
    }
    const EGL::CFestivalsProperties* festivals = EGL::GetLogicPointers().FestivalsProps;
    ASSERT_NE(festivals, nullptr);
    EGL::CEventGetValueFloat range(0x20079);
    Entity(cart)->HandleEvent(range);
    EXPECT_FLOAT_EQ(range.Result, festivals->EntertainerKeepOutRange);

    // An effect of its own and a watching settler; the first end takes
    // both, the second finds nothing.
    behavior->PerformanceStartTurn = static_cast<int32_t>(Logic().GetCurrentTurn());
    const uint32_t settler = Make("U_Actor", 3400.0f, 3000.0f);
    ASSERT_NE(settler, 0u);
    EXPECT_FALSE(behavior->RegisterForPerformanceEnd(*Entity(settler)));
    EXPECT_FALSE(behavior->RegisterForPerformanceEnd(*Entity(settler)));
    EXPECT_EQ(Entity(cart)->ObserverEntities.Count(EGL::ATTACHMENT_NOTIFY_ON_PERFORMANCE_END), 1u);
    // Its guard hears the order to defend as the performance starts.
    const uint32_t guard = Make("U_Actor", 3000.0f, 3400.0f);
    ASSERT_NE(guard, 0u);
    Entity(guard)->AttachEntity(EGL::ATTACHMENT_LEADER_GUARDTARGET, cart, 0, 0);
    SOrders orders;
    Entity(guard)->AddEventHandler(0x30004, EGL::NewHandler<Tw::CEvent>(&orders, &SOrders::Hear));
    EGL::CTaskArgs start(EGL::TASK_START_PERFORMANCE, false);
    Entity(cart)->HandleTask(start);
    EXPECT_EQ(orders.Heard, std::vector<int32_t>{0});
    EXPECT_EQ(behavior->PerformanceStartTurn, static_cast<int32_t>(Logic().GetCurrentTurn()));

    EGL::CTaskArgs effects(EGL::TASK_CREATE_ENTERTAINER_EFFECTS, false);
    Entity(cart)->HandleTask(effects);
    ASSERT_EQ(behavior->Effects.size(), 1u);
    behavior->EndPerformance();
    EXPECT_TRUE(behavior->Effects.empty());
    EXPECT_FALSE(Watches(settler, cart));
    behavior->EndPerformance();
    EXPECT_TRUE(behavior->Effects.empty());

    // Over: registering links nothing, and the task sends the settler home.
    behavior->PerformanceStartTurn = static_cast<int32_t>(Logic().GetCurrentTurn()) - 600;
    EXPECT_TRUE(behavior->RegisterForPerformanceEnd(*Entity(settler)));
    EXPECT_FALSE(Watches(settler, cart));
    Entity(settler)->AttachEntity(EGL::ATTACHMENT_NOTIFY_ON_PERFORMANCE_END, cart, 0, 0x20078);
    EGL::CTaskArgs registering(EGL::TASK_REGISTER_FOR_END_OF_PERFORMANCE_NOTIFICATION, false);
    Entity(settler)->HandleTask(registering);
    EXPECT_FALSE(Watches(settler, cart));

    EGL::CTaskArgs check(EGL::TASK_CHECK_IF_PERFORMANCE_IS_OVER, false);
    Entity(cart)->HandleTask(check);
    Turns(1);
    EXPECT_EQ(Entity(cart), nullptr);
}

// A cart sent back while nothing records who sent it stays with its owner
// (no player of a missing entity is asked for); with no owner either it
// only notes that it was sent back.
TEST_F(EntertainersOnSampleDataTest, ACartSentBackByNobodyKnownStaysItsOwners) {
    MakeMarketplace();
    const uint32_t cart = Hire();
    ASSERT_NE(cart, 0u);
    Turns(2);
    ASSERT_EQ(Cart(cart)->BirthplaceId, -1);
    ASSERT_EQ(Cart(cart)->Owner, 1);
    Cart(cart)->Owner = -1;
    Tw::CEvent sentBack(CEntertainerBehavior::kEventSentBack);
    Entity(cart)->HandleEvent(sentBack);
    ASSERT_NE(Cart(cart), nullptr);
    EXPECT_TRUE(Cart(cart)->WasSentBack);
    EXPECT_EQ(Entity(cart)->PlayerID, 1);

    // Owned by player 2, the unknown sender's cart passes to player 2.
    Cart(cart)->Owner = 2;
    Entity(cart)->HandleEvent(sentBack);
    EXPECT_EQ(Entity(cart), nullptr);
    uint32_t passed = 0;
    EGL::CEntityManager* manager = EGL::GetEntityManager();
    for (int32_t n = 1; n <= manager->GetHighestUsedSlot() && passed == 0; ++n) {
        const EGL::CEntity* entity = manager->GetSlot(n).Item;
        if (entity != nullptr && !entity->IsRemoved() && entity->EntityType == TypeOf("U_EntertainerCart")) {
            passed = entity->GetID();
        }
    }
    ASSERT_NE(passed, 0u);
    EXPECT_EQ(Entity(passed)->PlayerID, 2);
    EXPECT_EQ(Cart(passed)->Owner, 2);
    EXPECT_TRUE(Cart(passed)->WasSentBack);
}

// At a festival a settler picks the performing cart to watch, starts the
// watching task list, and walks out of the cart's keep-out range onto the
// ring just beyond it; without a task list it picks nothing.
TEST_F(EntertainersOnSampleDataTest, AFestivalGuestWatchesTheCartFromBeyondItsKeepOutRange) {
    MakeMarketplace();
    const uint32_t cart = Hire();
    ASSERT_NE(cart, 0u);
    ASSERT_TRUE(RunUntil([&] { return Performs(cart); }, 600));
    // A festival under way (how one starts is the marketplace's business).
    Marketplace()->HostingFestival = true;
    Marketplace()->FestivalEndTurn = static_cast<int32_t>(Logic().GetCurrentTurn()) + 3000;
    ASSERT_TRUE(Marketplace()->IsFestivalActive());
    const EGL::C2DVector near = Entity(cart)->Position + EGL::C2DVector(150.0f, 0.0f);
    const uint32_t guest = Make("U_Actor", near.X, near.Y);
    ASSERT_NE(guest, 0u);
    const auto watched = [&] { return Entity(guest)->GetAttachedEntityOfType(EGL::ATTACHMENT_ENTERTAINMENT_AT_FESTIVAL); };

    EGL::CTaskArgsTaskListID check;
    check.TaskType = EGL::TASK_CHECK_FOR_FESTIVAL_ENTERTAINMENT;
    Entity(guest)->HandleTask(check);
    EXPECT_EQ(watched(), 0u);
    check.TaskList = s_Waiting.GetID();
    Entity(guest)->HandleTask(check);
    EXPECT_EQ(watched(), cart);
    EXPECT_EQ(ListOf(guest), s_Waiting.GetID());

    EGL::CTaskArgs go(EGL::TASK_GO_TO_SPECTATOR_POSITION, false);
    Entity(guest)->HandleTask(go);
    const float keepOut = EGL::GetLogicPointers().FestivalsProps->EntertainerKeepOutRange;
    const auto distance = [&] { return Entity(guest)->Position.GetDistance(Entity(cart)->Position); };
    ASSERT_TRUE(RunUntil([&] { return distance() >= keepOut; }, 100));
    Turns(10);
    EXPECT_GE(distance(), keepOut);
    EXPECT_LE(distance(), keepOut + 50.0f + 1.0f);
}

}  // namespace
}  // namespace GGlue::SampleData
