// The settler's script callbacks through the running logic and its Lua
// state: the spawn callbacks of a settler the logic creates, and the
// four-integer callbacks the flee reaction raises.

#include <string>

#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/tests/GameLogicTestSupport.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/SettlerProps.h"

namespace GameLogicTest {
namespace {

// The name registration, the props table and the creator all use this number, so they must agree
// on it.
constexpr uint32_t kSettlerType = 3;

// Adds one settler type to the base fixture before a test calls Create(). The type exists only as
// a registered name and a props entry; the settler itself is made in the test.
class CSettlerCallbackTest : public CGameLogicTest {
protected:
    void SetUp() override {
        CGameLogicTest::SetUp();
        Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
        // Registration must give back exactly this number, because the props below are stored
        // under it.
        ASSERT_EQ(types->RegisterID("PU_TestSettler", kSettlerType), kSettlerType);
        m_SettlerProps.Class = EGL::CSettler::kClassId;
        m_SettlerProps.ForceNoPlayer = false;
        m_EntitiesProps.SetProps(kSettlerType, &m_SettlerProps);
    }
    // SetProps takes this by address, so it is a fixture member and outlives SetUp.
    EGL::CSettlerProps m_SettlerProps;
};

TEST_F(CSettlerCallbackTest, ASettlerTheLogicCreatesCallsTheSpawnCallbacks) {
    MakeLuaState();
    Create();
    // Both functions append to their string, so a second call would lengthen it and fail the
    // comparison.
    Run("spawned = '' queued = '' "
        "function GameCallback_SettlerSpawned(p, id) spawned = spawned .. p .. ',' .. id end "
        "function GameCallback_Feedback_SettlerSpawned(p, id) queued = queued .. p .. ',' .. id end");
    EGL::CEntityCreator creator;
    creator.EntityType = kSettlerType;
    creator.PlayerID = 1;
    creator.Position = EGL::C2DVector(500, 500);
    const uint32_t id = m_Logic->CreateEntity(creator, true);
    ASSERT_NE(id, 0u);
    EXPECT_NE(dynamic_cast<EGL::CSettler*>(EGL::GetEntityManager()->LookupEntityByID(id)), nullptr);
    EXPECT_EQ(Global("spawned"), "1," + std::to_string(id));
    // The feedback callback is still waiting here; only the flush below runs it, while the other
    // one has already run inside CreateEntity.
    EXPECT_EQ(Global("queued"), "");
    m_Logic->FlushScriptCalls();
    EXPECT_EQ(Global("queued"), "1," + std::to_string(id));
}

TEST_F(CSettlerCallbackTest, FourIntegerCallbacksRunAtOnceOrAtTheEndOfTheTurn) {
    MakeLuaState();
    Create();
    Run("now = '' later = '' "
        "function GameCallback_SettlerFlees(a, b, c, d) now = a .. ',' .. b .. ',' .. c .. ',' .. d end "
        "function GameCallback_Feedback_SettlerFlees(a, b, c, d) later = a .. ',' .. b .. ',' .. c .. ',' .. d end");
    // The last argument picks the time: false runs the function within the call, true holds it
    // until FlushScriptCalls. Four different numbers also reveal swapped arguments.
    m_Logic->CallScriptCallback4("GameCallback_SettlerFlees", 1, 2, 3, 4, false);
    m_Logic->CallScriptCallback4("GameCallback_Feedback_SettlerFlees", 5, 6, 7, 8, true);
    EXPECT_EQ(Global("now"), "1,2,3,4");
    EXPECT_EQ(Global("later"), "");
    m_Logic->FlushScriptCalls();
    EXPECT_EQ(Global("later"), "5,6,7,8");
}

}  // namespace
}  // namespace GameLogicTest
