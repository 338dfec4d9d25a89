// The sample deer notices settlers around it: a settler coming within the
// radius is linked and both sides are told, one in the band between the
// enter and the leave radius stays as it is, one beyond the leave radius
// is dropped; the check runs every TurnsTillAlert turns, stands still while
// switched off, and a settler that asks to be ignored never is noticed.

#include <gtest/gtest.h>

#include <vector>

#include "EGameLogic/Animals/AlertableBehavior.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

using EGL::C2DVector;
using EGL::CAlertableBehavior;
using EGL::CAlertableBehaviorProps;

// What a settler hears of the deer, and its answer to the query.
struct SListener {
    bool Avoid = false;
    std::vector<uint32_t> Heard;
    void OnEvent(Tw::CEvent& event) {
        if (auto* query = dynamic_cast<EGL::CEventQueryAvoidAlert*>(&event)) {
            query->AvoidAlert = Avoid;
            return;
        }
        Heard.push_back(event.GetEventId());
    }
};

class AlertableTest : public CScriptFunctionsTest {
protected:
    void SetUp() override {
        CScriptFunctionsTest::SetUp();
        m_Deer = Make("A_Deer", 3000.0f, 3000.0f, 0);
        ASSERT_NE(m_Deer, 0u);
        ASSERT_NE(Alert(), nullptr);
        m_Props = const_cast<CAlertableBehaviorProps*>(
            dynamic_cast<const CAlertableBehaviorProps*>(Alert()->GetProps()));
        ASSERT_NE(m_Props, nullptr);
        m_Saved = *m_Props;
        // Keep the deer where it is (no wandering, no flight).
        Entity(m_Deer)->ClearTaskListStack();
    }
    void TearDown() override {
        if (m_Props != nullptr) *m_Props = m_Saved;
        CScriptFunctionsTest::TearDown();
    }
    // Woken first: a sleeping deer counts its turns when it wakes.
    CAlertableBehavior* Alert() {
        Entity(m_Deer)->WakeUp();
        return Entity(m_Deer)->GetBehavior<CAlertableBehavior>();
    }
    uint32_t Settler(float distance, SListener& listener) {
        const uint32_t id = Make("U_Woodcutter", 3000.0f + distance, 3000.0f, 1);
        EGL::CEntity* entity = Entity(id);
        for (const uint32_t event : {CAlertableBehavior::kEventEntered, CAlertableBehavior::kEventLeft,
                                     CAlertableBehavior::kQueryAvoidAlert}) {
            entity->AddEventHandler(event, EGL::NewHandler<Tw::CEvent>(&listener, &SListener::OnEvent));
        }
        entity->ClearTaskListStack();
        return id;
    }
    bool Noticed(uint32_t settler) {
        return Entity(settler)->ObservesEntity(EGL::ATTACHMENT_ENTITY_WITHIN_ALERT_RADIUS, m_Deer);
    }
    void Place(uint32_t settler, float distance) { Entity(settler)->SetPosition(C2DVector(3000.0f + distance, 3000.0f)); }

    uint32_t m_Deer = 0;
    CAlertableBehaviorProps* m_Props = nullptr;
    CAlertableBehaviorProps m_Saved;
};

TEST_F(AlertableTest, ASettlerIsNoticedInsideAndDroppedBeyondTheLeaveRadius) {
    SListener listener;
    const uint32_t settler = Settler(500.0f, listener);
    Turns(10);
    EXPECT_TRUE(Noticed(settler));
    EXPECT_EQ(listener.Heard, std::vector<uint32_t>{CAlertableBehavior::kEventEntered});
    // Between 800 (enter) and 1200 (leave): neither added nor removed.
    Place(settler, 1000.0f);
    Turns(20);
    EXPECT_TRUE(Noticed(settler));
    Place(settler, 1300.0f);
    Turns(10);
    EXPECT_FALSE(Noticed(settler));
    EXPECT_EQ(listener.Heard, (std::vector<uint32_t>{CAlertableBehavior::kEventEntered, CAlertableBehavior::kEventLeft}));
    // Back in the band from outside: not noticed either.
    Place(settler, 1000.0f);
    Turns(20);
    EXPECT_FALSE(Noticed(settler));
}

TEST_F(AlertableTest, TheCheckRunsEveryTurnsTillAlertTurns) {
    struct SCase {
        uint32_t TurnsTillAlert;
        int32_t NoticedAfter;  // turns
    };
    for (const SCase c : {SCase{0, 1}, SCase{1, 1}, SCase{10, 10}}) {
        m_Props->TurnsTillAlert = c.TurnsTillAlert;
        Alert()->TurnsCounter = 0;
        SListener listener;
        const uint32_t settler = Settler(400.0f, listener);
        Turns(c.NoticedAfter - 1);
        EXPECT_FALSE(Noticed(settler)) << c.TurnsTillAlert;
        Turns(1);
        EXPECT_TRUE(Noticed(settler)) << c.TurnsTillAlert;
        Entity(settler)->Delete(false);
        Turns(1);
    }
}

TEST_F(AlertableTest, SwitchedOffTheCounterStandsStillAndNothingIsNoticed) {
    Turns(3);
    const uint32_t counter = Alert()->TurnsCounter;
    EGL::CEventValueBool off(CAlertableBehavior::kEventSetEnabled, false);
    Entity(m_Deer)->HandleEvent(off);
    SListener listener;
    const uint32_t settler = Settler(300.0f, listener);
    Turns(30);
    EXPECT_EQ(Alert()->TurnsCounter, counter);
    EXPECT_FALSE(Noticed(settler));
    EXPECT_TRUE(listener.Heard.empty());
    EGL::CTaskArgs enable(EGL::TASK_ENABLE_ALERT, false);
    Entity(m_Deer)->HandleTask(enable);
    Turns(1);
    EXPECT_EQ(Alert()->TurnsCounter, counter + 1);
    Turns(10);
    EXPECT_TRUE(Noticed(settler));
}

TEST_F(AlertableTest, ASettlerThatAsksToBeIgnoredIsNeverNoticed) {
    SListener listener;
    listener.Avoid = true;
    const uint32_t settler = Settler(300.0f, listener);
    Turns(40);
    EXPECT_FALSE(Noticed(settler));
    EXPECT_TRUE(listener.Heard.empty());
}

}  // namespace
}  // namespace GGlue::SampleData
