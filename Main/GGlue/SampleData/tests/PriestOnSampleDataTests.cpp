// The sample priest at the sample cathedral on the running logic: the
// donations he takes, the asking of the attendees one after another, the
// collect he keeps or drops, its delivery into the headquarters (past a
// full treasury too) and a sermon from its start to its end.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/Cathedral.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Settlers/PriestBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskListItem.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

using EGL::CGoodAmount;
using EGL::CPriestBehavior;

EGL::CStaticGoodTypeID s_PriestGold("G_Gold");
EGL::CStaticGoodTypeID s_PriestWood("G_Wood");
EGL::CStaticTaskListID s_Sermon("TL_PRIEST_SERMON");
EGL::CStaticTaskListID s_PriestFramework("TL_PRIEST_FRAMEWORK");

class PriestTest : public CScriptFunctionsTest {
protected:
    void SetUp() override {
        CScriptFunctionsTest::SetUp();
        m_Castle = Make("B_Castle", 3000.0f, 3000.0f);
        m_Cathedral = Make("B_Cathedral", 6500.0f, 3000.0f);
        ASSERT_NE(m_Castle, 0u);
        ASSERT_NE(m_Cathedral, 0u);
        m_Priest = Make("U_Priest", 6500.0f, 2500.0f);
        ASSERT_NE(m_Priest, 0u);
        ASSERT_NE(Priest(), nullptr);
        EntityAs<EGL::CBuilding>(m_Cathedral)->AddWorker(*Entity(m_Priest));
    }
    CPriestBehavior* Priest() { return Entity(m_Priest)->GetBehavior<CPriestBehavior>(); }
    CGoodAmount Hand() { return Priest()->GetCarriedGood(CPriestBehavior::kRightHand); }
    void Donate(uint32_t amount) {
        EGL::CEventValueUnsigned donation(CPriestBehavior::kEventDonation, amount);
        Entity(m_Priest)->HandleEvent(donation);
    }
    EGL::CStockBehavior& Treasury() { return *EGL::GetOutStockBehavior(*Entity(m_Castle)); }
    uint32_t TaskList(uint32_t id) {
        const EGL::STaskListItem* item = Entity(id)->GetCurrentTaskListItem();
        return item != nullptr ? item->TaskListID : 0;
    }
    // A worker of the tavern waiting at the sermon for its turn to pay.
    uint32_t Attendee(float x) {
        const uint32_t id = Make("U_Barkeeper", x, 2400.0f);
        EXPECT_NE(id, 0u);
        Entity(id)->AttachEntity(EGL::ATTACHMENT_WORKER_PRIEST_SERMON, m_Priest, 0, 0);
        Entity(id)->GetBehavior<EGL::CWorkerBehavior>()->WaitingToPayCollect = true;
        return id;
    }
    static bool Waiting(uint32_t id) { return Entity(id)->GetBehavior<EGL::CWorkerBehavior>()->WaitingToPayCollect; }
    uint32_t m_Castle = 0;
    uint32_t m_Cathedral = 0;
    uint32_t m_Priest = 0;
};

// Donations add up as gold; a good of another kind in the hand gives way
// to gold first.
TEST_F(PriestTest, DonationsAddUpAsGold) {
    const uint32_t gold = s_PriestGold.GetID();
    Donate(5);
    EXPECT_EQ(Hand(), CGoodAmount(gold, 5));
    Donate(3);
    EXPECT_EQ(Hand(), CGoodAmount(gold, 8));
    Priest()->SetCarriedGood(CGoodAmount(s_PriestWood.GetID(), 4), CPriestBehavior::kRightHand);
    Donate(5);
    EXPECT_EQ(Hand(), CGoodAmount(gold, 5));
}

// Without attendees the collect ends at once; with two, the first is asked
// at the start and the second ten turns later, each once.
TEST_F(PriestTest, AttendeesAreAskedOneAfterAnother) {
    EXPECT_EQ(Priest()->CollectState(1000), -2);
    const uint32_t first = Attendee(6000.0f);
    const uint32_t second = Attendee(6200.0f);
    Priest()->CollectWaitStarted = static_cast<uint32_t>(Logic().GetCurrentTurn());
    Priest()->NotifyNextAttendee();
    EXPECT_FALSE(Waiting(first));
    EXPECT_TRUE(Waiting(second));
    Priest()->CollectWaitStarted -= 3;
    EXPECT_EQ(Priest()->CollectState(1000), -1);
    EXPECT_TRUE(Waiting(second)) << "not before the ten turns are over";
    Priest()->CollectWaitStarted -= 7;
    EXPECT_EQ(Priest()->CollectState(1000), -1);
    EXPECT_FALSE(Waiting(second));
}

// The collect is kept as gold and reported; without gold the priest goes
// back to his framework.
TEST_F(PriestTest, TheCollectIsKeptOnlyAsGold) {
    Run("gained = '' function GameCallback_Feedback_GainedCollect(p, b, d) gained = gained .. p .. ',' .. b .. ',' .. d end");
    Priest()->TakeCollect();
    EXPECT_EQ(TaskList(m_Priest), s_PriestFramework.GetID());
    Donate(7);
    Priest()->TakeCollect();
    EXPECT_EQ(Hand(), CGoodAmount(s_PriestGold.GetID(), 7));
    Turns(1);
    EXPECT_EQ(Eval("gained"), "'1,7,0'");
}

// Delivered into a treasury with room (also one without gold yet), the
// collect counts as the month's collect; a full treasury takes what fits
// and the script hears of the limit at the end of the turn, as of every
// feedback.
TEST_F(PriestTest, TheCollectReachesTheTreasuryEvenWhenItIsFull) {
    Run("limits = '' function GameCallback_Feedback_TreasuryLimitReached(p, hq) limits = limits .. p .. ',' .. hq end");
    const uint32_t gold = s_PriestGold.GetID();
    EGL::CStockBehavior& treasury = Treasury();
    EGL::CPlayerStatus& status = *Logic().GetPlayers()->GetPlayerStatus(1);
    const uint32_t start = treasury.GetStoredAmount(gold);
    const int32_t collects = status.GetStatistics().MonthlyLog.GetCollectTotal();
    Donate(12);
    Priest()->DeliverCollect();
    EXPECT_EQ(treasury.GetStoredAmount(gold), start + 12);
    EXPECT_EQ(status.GetStatistics().MonthlyLog.GetCollectTotal(), collects + 12);
    EXPECT_FALSE(Priest()->IsCarryingGood(CPriestBehavior::kRightHand, false));

    const uint32_t max = treasury.GetMaxAmountOfGood(gold);
    ASSERT_TRUE(treasury.AddGood(CGoodAmount(gold, max - treasury.GetStoredAmount(gold)), true, false, false));
    Donate(9);
    Priest()->DeliverCollect();
    EXPECT_EQ(treasury.GetStoredAmount(gold), max);
    EXPECT_EQ(Eval("limits"), "''") << "queued, not called at once";
    Turns(1);
    EXPECT_EQ(Eval("limits"), "'1," + std::to_string(m_Castle) + "'");
}

// The cathedral asks the priest whether he is ready: near its entrance,
// with empty hands.
TEST_F(PriestTest, ThePriestIsReadyNearTheEntranceWithEmptyHands) {
    const EGL::C2DVector entrance = EntityAs<EGL::CBuilding>(m_Cathedral)->GetEntrancePosition();
    Entity(m_Priest)->SetPosition(entrance);
    EXPECT_TRUE(Priest()->IsReadyForSermon());
    Donate(1);
    EXPECT_FALSE(Priest()->IsReadyForSermon());
    Priest()->ClearCarriedGood(CPriestBehavior::kRightHand, false);
    Entity(m_Priest)->SetPosition(EGL::C2DVector(entrance.X + 150.0f, entrance.Y));
    EXPECT_FALSE(Priest()->IsReadyForSermon());
}

// A sermon without attendees: the priest runs the sermon list, which ends
// the sermon at once and tells the script.
TEST_F(PriestTest, ASermonRunsToItsEnd) {
    Run("ended = '' function GameCallback_Feedback_OnSermonFinished(p, n) ended = ended .. p .. ',' .. n end");
    EGL::CCathedral& cathedral = *EntityAs<EGL::CCathedral>(m_Cathedral);
    cathedral.SermonActive = true;
    Tw::CEvent start(CPriestBehavior::kEventStartSermon);
    Entity(m_Priest)->HandleEvent(start);
    EXPECT_EQ(TaskList(m_Priest), s_Sermon.GetID());
    Turns(5);
    EXPECT_FALSE(cathedral.SermonActive);
    EXPECT_EQ(Eval("ended"), "'1,0'");
}

}  // namespace
}  // namespace GGlue::SampleData
