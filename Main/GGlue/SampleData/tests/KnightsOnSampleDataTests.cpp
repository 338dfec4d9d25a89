// Knights on a running logic over the sample data: the sample knight lies
// comatose for the logic's resurrection time and stands up with full
// health, talks to NPCs and objects within reach (which tells the script),
// is ported to its castle, and charges and uses its ranged effect ability,
// whose charge survives a save and load.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Knights/HeroBehavior.h"
#include "EGameLogic/Knights/RangedEffectAbility.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

namespace fs = std::filesystem;
using EGL::CHeroAbility;
using EGL::CHeroBehavior;
using EGL::CRangedEffectAbility;

// Drives one knight of player 1 through a running logic and checks its state after events, tasks
// and turns. SetUp creates the knight and defines script callbacks that append to the script table
// Calls, so that a test reads through TakeCalls which of them ran and in what order. The helpers
// look the knight up by its id on each use, which keeps them usable after Reload. Queries travel
// as events that bring their answer back in Result, commands as events or tasks, and Turns lets
// the logic act on them. The derived fixture at the end repeats this set-up over changed logic
// data.
class KnightsOnSampleDataTest : public CScriptFunctionsTest {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, which is why the tests use
    // Knight(), Hero() and Ability() without checking them first.
    void SetUp() override {
        CScriptFunctionsTest::SetUp();
        m_Knight = Make("H_Knight_Wisdom", 3000.0f, 3000.0f, 1);
        ASSERT_NE(m_Knight, 0u);
        ASSERT_NE(Hero(), nullptr);
        ASSERT_NE(Ability(), nullptr);
        // Each stub writes a word of its own and then its arguments in the order received. The
        // order differs between them: 'npc' and 'object' put the knight first, while 'on' puts the
        // NPC first and then the player.
        Run("Calls = {}\n"
            "function GameCallback_OnKnightComatose(p, k) table.insert(Calls, 'coma ' .. p .. ' ' .. k) end\n"
            "function GameCallback_Feedback_OnKnightComatose(p, k) table.insert(Calls, 'told ' .. p .. ' ' .. k) end\n"
            "function GameCallback_NPCInteraction(k, n) table.insert(Calls, 'npc ' .. k .. ' ' .. n) end\n"
            "function GameCallback_OnNPCInteraction(n, p) table.insert(Calls, 'on ' .. n .. ' ' .. p) end\n"
            "function GameCallback_ObjectInteraction(k, o) table.insert(Calls, 'object ' .. k .. ' ' .. o) end\n");
    }
    EGL::CEntity* Knight() const { return Entity(m_Knight); }
    // Dereferences Knight() unchecked, as the query helpers do, so the knight must exist; after a
    // Reload a test has to assert that first.
    CHeroBehavior* Hero() const { return Knight()->GetBehavior<CHeroBehavior>(); }
    CRangedEffectAbility* Ability() const { return Knight()->GetBehavior<CRangedEffectAbility>(); }
    float Progress() const {
        EGL::CEventGetValueFloat query(CHeroBehavior::kQueryResurrectionProgress);
        Knight()->HandleEvent(query);
        return query.Result;
    }
    // The query carries an ability number besides its id, because the same query ids serve
    // different abilities; a query for an ability the knight lacks leaves the result at 0.
    int32_t AbilityQuery(uint32_t id, int32_t ability = CHeroAbility::AbilityRangedEffect) const {
        EGL::CEventHeroAbilityGetInteger query(id, ability);
        Knight()->HandleEvent(query);
        return query.Result;
    }
    int32_t IntQuery(uint32_t id) const {
        EGL::CEventGetValueInt query(id);
        Knight()->HandleEvent(query);
        return query.Result;
    }
    // Puts the charge at a chosen value without waiting for turns to pass. Nothing is clamped
    // here: the range is kept by the ability that receives the event.
    void SetCharge(int32_t seconds, int32_t ability = CHeroAbility::AbilityRangedEffect) {
        EGL::CEventHeroAbilityInteger set(CHeroAbility::kEventSetSecondsCharged, seconds, ability);
        Knight()->HandleEvent(set);
    }
    // Hands a single task straight to the knight, so a test sees the task's own effect without the
    // walk that would lead up to it.
    void RunTask(uint32_t type) {
        EGL::CTaskArgs task(type, false);
        Knight()->HandleTask(task);
    }
    void Send(uint32_t event, uint32_t target) {
        EGL::CEvent1Entity send(event, static_cast<int32_t>(target));
        Knight()->HandleEvent(send);
    }
    uint32_t Partner(int32_t type) const { return Knight()->GetAttachedEntityOfType(type); }

    uint32_t m_Knight = 0;
};

TEST_F(KnightsOnSampleDataTest, AKnockedOutKnightLiesComatoseForTheResurrectionTimeWithoutCharging) {
    const int32_t duration = EGL::GetLogicPropertiesOrDefaults().GetHeroResurrectionTime();
    // The turn counts below are worked out from this value: 20000 ms at 100 ms a turn make 200
    // turns. Other data must stop the test here rather than fail further down.
    ASSERT_EQ(duration, 20000);
    EXPECT_EQ(Progress(), 1.0f);
    EXPECT_EQ(IntQuery(CHeroBehavior::kQueryResurrectionTime), duration);
    // A new ability starts fully charged, so it has to be emptied first; otherwise the later check
    // for 0 could not show that the coma holds the charge back.
    SetCharge(0);
    Knight()->Hurt(Knight()->Health);
    Turns(1);
    ASSERT_TRUE(Hero()->IsComatose());
    EXPECT_EQ(Knight()->Health, 0);
    EXPECT_EQ(Knight()->CurrentEntityState, EGL::CEntity::kEntityStateBusy);
    const std::string id = std::to_string(m_Knight);
    // One entry of each kind, in this order: the comatose callback runs before the feedback one,
    // and neither runs twice.
    EXPECT_EQ(TakeCalls(), "'coma 1 " + id + ";told 1 " + id + "'");
    int32_t turns = 0;
    // The limit of 1000 keeps a knight that never stands up from hanging the test.
    while (Hero()->IsComatose() && turns < 1000) {
        Turns(1);
        ++turns;
        // Counting the knock-out's turn, 99 more make 100 turns or 10000 ms, half of the 20000.
        // The progress is then 0.5 and the reported time 10000.
        if (turns == 99) {
            EXPECT_FLOAT_EQ(Progress(), 0.5f);
            EXPECT_EQ(IntQuery(CHeroBehavior::kQueryResurrectionTime), duration / 2);
        }
    }
    // A full turn adds 100 ms: 200 turns, the first of them the knock-out's.
    EXPECT_EQ(turns + 1, 200);
    EXPECT_EQ(Knight()->Health, Knight()->GetMaxHealth());
    EXPECT_EQ(Knight()->CurrentEntityState, EGL::CEntity::kEntityStateNormal);
    // Out of a coma the progress reads 1 again, as it did before the knock-out, and the time
    // passed is back at 0, so that a second coma would start from the beginning.
    EXPECT_EQ(Progress(), 1.0f);
    EXPECT_EQ(Hero()->ResurrectionTimePassed, 0);
    EXPECT_EQ(AbilityQuery(CHeroAbility::kQuerySecondsCharged), 0) << "no charge while comatose";
    // A hundred turns are ten seconds. Accepting 9 leaves room for where within a second the
    // charging starts.
    Turns(100);
    EXPECT_GE(AbilityQuery(CHeroAbility::kQuerySecondsCharged), 9);
    EXPECT_EQ(IntQuery(CHeroBehavior::kQuerySpawnTurn), Hero()->SpawnTurn);
    EXPECT_TRUE(EntityAs<EGL::CSettler>(m_Knight) != nullptr);
}

TEST_F(KnightsOnSampleDataTest, TheAbilityAnswersForItsOwnNumberAndClampsTheCharge) {
    EXPECT_EQ(AbilityQuery(CHeroAbility::kQueryHasAbility), 1);
    EXPECT_EQ(AbilityQuery(CHeroAbility::kQueryHasAbility, CHeroAbility::AbilityPlaceBomb), 0);
    EXPECT_EQ(AbilityQuery(CHeroAbility::kQueryRechargeTime), 60);
    EXPECT_EQ(AbilityQuery(CHeroAbility::kQuerySecondsCharged), 60) << "a new ability is ready";
    struct SCase {
        int32_t Set;
        int32_t Ability;
        int32_t Stored;
    };
    // The cases build on each other and must keep their order. 100 is cut to the recharge time of
    // 60 and -5 is raised to 0; the last one addresses ability 3, is ignored, and so finds the 0
    // that the case before it left.
    for (const SCase& c : {SCase{30, 7, 30}, SCase{100, 7, 60}, SCase{-5, 7, 0}, SCase{20, 3, 0}}) {
        SetCharge(c.Set, c.Ability);
        EXPECT_EQ(AbilityQuery(CHeroAbility::kQuerySecondsCharged), c.Stored) << c.Set << " for " << c.Ability;
    }
    // The charge is still 0 from the last case, so consuming fails. At the full 60 it succeeds and
    // takes the whole charge.
    EXPECT_FALSE(Ability()->IsRecharged());
    EXPECT_FALSE(Ability()->ConsumeCharge());
    SetCharge(60);
    EXPECT_TRUE(Ability()->ConsumeCharge());
    EXPECT_EQ(Ability()->SecondsCharged, 0);
}

TEST_F(KnightsOnSampleDataTest, TheRangedEffectMarksHealsAndFollowsWhoIsInRange) {
    MakeHostile(1, 2);
    // Three of the soldiers stand 400 from the knight and one stands 3000 away. The hostile one is
    // as near as the two that get healed, so its missing mark can only come from its player, not
    // from its distance.
    const uint32_t wounded = Make("U_MilitarySword", 3400.0f, 3000.0f, 1);
    const uint32_t scratched = Make("U_MilitarySword", 3000.0f, 3400.0f, 1);
    const uint32_t far = Make("U_MilitarySword", 6000.0f, 3000.0f, 1);
    const uint32_t hostile = Make("U_MilitarySword", 3000.0f, 2600.0f, 2);
    for (uint32_t id : {wounded, scratched, far, hostile}) ASSERT_NE(id, 0u);
    const int32_t maximum = Entity(wounded)->GetMaxHealth();
    // With more than 10 points, 30 % is at least 3 after truncation, so the healing shows up in
    // whole health points.
    ASSERT_GT(maximum, 10);
    // The two healths test different things: from 1 the full amount is visible, while one point
    // below the maximum the healing has to be cut. With a maximum of 100 they would end at 31 and
    // at 100, not 129.
    Entity(wounded)->SetHealth(1);
    Entity(scratched)->SetHealth(maximum - 1);
    // Not recharged: nothing happens.
    SetCharge(59);
    Tw::CEvent use(CRangedEffectAbility::kEventUse);
    Knight()->HandleEvent(use);
    EXPECT_EQ(IntQuery(CRangedEffectAbility::kQuerySecondsLeft), 0);
    EXPECT_EQ(Entity(wounded)->Health, 1);

    SetCharge(60);
    Knight()->HandleEvent(use);
    EXPECT_EQ(AbilityQuery(CHeroAbility::kQuerySecondsCharged), 0);
    EXPECT_EQ(IntQuery(CRangedEffectAbility::kQuerySecondsLeft), 20);
    EXPECT_EQ(IntQuery(CRangedEffectAbility::kQueryDuration), 20);
    // A mark is an attachment that the knight holds to the affected entity, so it is asked of the
    // knight and not of the entity.
    auto marked = [&](uint32_t id) { return Knight()->ObservesEntity(EGL::ATTACHMENT_HERO_AFFECTED, id); };
    EXPECT_TRUE(marked(m_Knight)) << "the knight is one of its own player's";
    EXPECT_TRUE(marked(wounded));
    EXPECT_TRUE(marked(scratched));
    EXPECT_FALSE(marked(far));
    EXPECT_FALSE(marked(hostile)) << "hostiles are not affected by this ability";
    // Healed by 30 % of the maximum, never above it.
    EXPECT_EQ(Entity(wounded)->Health, 1 + static_cast<int32_t>(0.3 * maximum));
    EXPECT_EQ(Entity(scratched)->Health, maximum);
    EGL::CEventGetValueFloat damage(CRangedEffectAbility::kQueryDamageFactor);
    EGL::CEventGetValueFloat armor(CRangedEffectAbility::kQueryArmorFactor);
    Knight()->HandleEvent(damage);
    Knight()->HandleEvent(armor);
    EXPECT_EQ(damage.Result, 1.25f);
    EXPECT_EQ(armor.Result, 1.5f);

    // Walking out loses the mark, walking in gains it, at the next second.
    Entity(wounded)->SetPosition(EGL::C2DVector(7000.0f, 3000.0f));
    // The new place is about 283 from the knight, well inside the 400 that was in range before,
    // while the wounded soldier now stands 4000 away.
    Entity(far)->SetPosition(EGL::C2DVector(3200.0f, 3200.0f));
    Turns(10);
    EXPECT_FALSE(marked(wounded));
    EXPECT_TRUE(marked(far));
    EXPECT_EQ(IntQuery(CRangedEffectAbility::kQuerySecondsLeft), 19);
    // With the ten turns before, these make 200 turns or 20 seconds, the whole duration of the
    // effect.
    Turns(190);
    EXPECT_EQ(IntQuery(CRangedEffectAbility::kQuerySecondsLeft), 0);
    EXPECT_EQ(Knight()->ObservedEntities.Count(EGL::ATTACHMENT_HERO_AFFECTED), 0u) << "the marks end with the use";
}

TEST_F(KnightsOnSampleDataTest, TheSavedChargeAndUseSurviveALoad) {
    SetCharge(60);
    Tw::CEvent use(CRangedEffectAbility::kEventUse);
    Knight()->HandleEvent(use);
    // Five seconds leave both values partly run. The asserts below make sure of it, since a charge
    // of 0 or 60 could not be told from one that the load had reset.
    Turns(50);
    const int32_t charged = AbilityQuery(CHeroAbility::kQuerySecondsCharged);
    const int32_t left = IntQuery(CRangedEffectAbility::kQuerySecondsLeft);
    ASSERT_GT(charged, 0);
    ASSERT_LT(charged, 60);
    ASSERT_GT(left, 0);
    Reload();
    ASSERT_NE(Knight(), nullptr);
    EXPECT_EQ(AbilityQuery(CHeroAbility::kQuerySecondsCharged), charged) << "a load does not recharge the ability";
    EXPECT_EQ(IntQuery(CRangedEffectAbility::kQuerySecondsLeft), left);
    // The numbers alone are not enough: after the load the ability must also have its props again.
    ASSERT_NE(Ability(), nullptr);
    EXPECT_NE(Ability()->GetRangedProps(), nullptr);
}

TEST_F(KnightsOnSampleDataTest, AnNpcTalksOnlyWhenMarkedAndCloserThanTheInteractionDistance) {
    const float reach = EGL::GetLogicPropertiesOrDefaults().GetNPCInteractionDistance();
    ASSERT_GT(reach, 0.0f);
    struct SCase {
        float Distance;
        bool Npc;
        bool Talks;
    };
    // The middle case stands exactly at the interaction distance and must stay silent, so the
    // comparison is a strict less-than. The last one is near enough but lacks the mark.
    for (const SCase& c : {SCase{reach - 1.0f, true, true}, SCase{reach, true, false}, SCase{100.0f, false, false}}) {
        const uint32_t npc = Make("U_Spouse", 3000.0f + c.Distance, 3000.0f, 0);
        ASSERT_NE(npc, 0u);
        if (c.Npc) Entity(npc)->EntityFlags |= EGL::CSettler::kFlagMarked;
        // Attaching the partner directly, instead of sending the interaction event, gives the task
        // its target without starting a walk.
        Knight()->AttachEntity(EGL::ATTACHMENT_HERO_NPC, npc, 0, 0);
        // Both are put on exact spots right before the task, because in the first two cases a
        // single unit of distance decides the outcome.
        Knight()->SetPosition(EGL::C2DVector(3000.0f, 3000.0f));
        Entity(npc)->SetPosition(EGL::C2DVector(3000.0f + c.Distance, 3000.0f));
        RunTask(EGL::TASK_INTERACT_WITH_NPC);
        // The partner is released in all three cases, whether the NPC talked or not.
        EXPECT_EQ(Partner(EGL::ATTACHMENT_HERO_NPC), 0u) << c.Distance;
        const std::string on = "'on " + std::to_string(npc) + " 1'";
        // The immediate call comes at once, the queued one at the turn's end.
        EXPECT_EQ(TakeCalls(), c.Talks ? on : "''") << c.Distance << " " << c.Npc;
        Turns(1);
        EXPECT_EQ(TakeCalls(), c.Talks ? "'npc " + std::to_string(m_Knight) + " " + std::to_string(npc) + "'" : "''");
        Entity(npc)->Delete(false);
        Turns(1);
    }
}

TEST_F(KnightsOnSampleDataTest, TheKnightWalksToTheLatestNpcAndEndsTheInteraction) {
    const uint32_t first = Make("U_Spouse", 5000.0f, 3000.0f, 0);
    const uint32_t second = Make("U_Spouse", 3000.0f, 4500.0f, 0);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    Send(CHeroBehavior::kEventInteractWithNpc, first);
    Send(CHeroBehavior::kEventInteractWithNpc, second);
    // The second event replaces the first partner instead of adding to it, so one attachment is
    // left and the knight has one goal.
    EXPECT_EQ(Knight()->ObservedEntities.Count(EGL::ATTACHMENT_HERO_NPC), 1u);
    EXPECT_EQ(Partner(EGL::ATTACHMENT_HERO_NPC), second);
    int32_t turns = 0;
    while (Partner(EGL::ATTACHMENT_HERO_NPC) != 0 && turns < 600) {
        Turns(1);
        ++turns;
    }
    // Tells an interaction that ended by itself from a loop that ran into its limit.
    ASSERT_LT(turns, 600);
    ASSERT_NE(Entity(second), nullptr);
    EXPECT_LT(Knight()->Position.GetDistance(Entity(second)->Position),
              EGL::GetLogicPropertiesOrDefaults().GetNPCInteractionDistance());
    // Beside the second settler the knight is about 2500 from the first, so 1500 leaves a wide
    // margin and still rules out a walk to the wrong one.
    EXPECT_GT(Knight()->Position.GetDistance(Entity(first)->Position), 1500.0f);
    // A settler that is no NPC does not talk.
    Turns(1);
    EXPECT_EQ(TakeCalls(), "''");
}

TEST_F(KnightsOnSampleDataTest, TheKnightWalksToAnObjectAndUsesIt) {
    const uint32_t object = Make("U_Spouse", 3000.0f, 5000.0f, 0);
    ASSERT_NE(object, 0u);
    Send(CHeroBehavior::kEventInteractWithObject, object);
    EXPECT_EQ(Partner(EGL::ATTACHMENT_HERO_INTERACTIVE_OBJECT), object);
    std::string calls;
    // TakeCalls empties the list, so the calls of all turns are joined here; the loop stops at the
    // first that mentions an object.
    for (int32_t turns = 0; turns < 600 && calls.find("object") == std::string::npos; ++turns) {
        Turns(1);
        calls += TakeCalls();
    }
    EXPECT_NE(calls.find("object " + std::to_string(m_Knight) + " " + std::to_string(object)), std::string::npos)
        << calls;
    EXPECT_EQ(Partner(EGL::ATTACHMENT_HERO_INTERACTIVE_OBJECT), 0u);
    // A vanished object ends the interaction without a call.
    Send(CHeroBehavior::kEventInteractWithObject, object);
    // The object goes before a turn has passed, so the knight has its partner set but finds
    // nothing there to use.
    Entity(object)->Delete(false);
    Turns(50);
    EXPECT_EQ(TakeCalls(), "''");
}

TEST_F(KnightsOnSampleDataTest, TheKnightIsPortedToItsCastleOnlyWhenItHasOne) {
    const EGL::C2DVector start = Knight()->Position;
    RunTask(EGL::TASK_PORT_KNIGHT_TO_CASTLE);
    EXPECT_EQ(Knight()->Position, start) << "no headquarters: the knight stays";
    const uint32_t castle = Make("B_Castle", 6500.0f, 6500.0f, 1);
    ASSERT_NE(castle, 0u);
    // The same task is run again, so the castle made in between is what causes the move to its
    // entrance.
    RunTask(EGL::TASK_PORT_KNIGHT_TO_CASTLE);
    EXPECT_EQ(Knight()->Position, EGL::CEntity::CastEntityToBuilding(Entity(castle))->GetEntrancePosition());
}

// A logic whose resurrection time is 0: the coma ends at once, and the
// progress never divides by the zero.
class KnightsWithoutResurrectionTimeTest : public KnightsOnSampleDataTest {
protected:
    // Writes a changed copy of logic.xml into a temporary folder and returns that folder as the
    // overlay. If the searched text is not found, the copy keeps its old time, and the first
    // ASSERT of the test reports it.
    std::string Overlay() override {
        // The process id in the name keeps test processes running side by side out of each other's
        // folder.
        m_Overlay = fs::path(::testing::TempDir()) / ("knights-no-coma-" + std::to_string(::getpid()));
        fs::create_directories(m_Overlay / "config");
        std::ifstream in(fs::path(GGlue::Testing::SampleSharedDataFolder()) / "config" / "logic.xml");
        std::stringstream text;
        text << in.rdbuf();
        std::string logic = text.str();
        const std::string from = "<HeroResurrectionTime>20000</HeroResurrectionTime>";
        const size_t at = logic.find(from);
        if (at != std::string::npos) logic.replace(at, from.size(), "<HeroResurrectionTime>0</HeroResurrectionTime>");
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the path is returned.
        std::ofstream(m_Overlay / "config" / "logic.xml") << logic;
        return m_Overlay.string();
    }
    // The base is torn down first, so the folder is removed after the logic is done with it. The
    // error_code overload keeps a failed removal from throwing.
    void TearDown() override {
        KnightsOnSampleDataTest::TearDown();
        std::error_code error;
        fs::remove_all(m_Overlay, error);
    }
    fs::path m_Overlay;
};

TEST_F(KnightsWithoutResurrectionTimeTest, TheProgressIsWholeAndTheComaEndsAtOnce) {
    ASSERT_EQ(EGL::GetLogicPropertiesOrDefaults().GetHeroResurrectionTime(), 0);
    // Setting the state directly allows the progress to be asked during a coma, before a turn can
    // end it; this is the moment when passed time and duration are both 0.
    Knight()->SetCurrentTaskState(CHeroBehavior::kStateComatose);
    ASSERT_TRUE(Hero()->IsComatose());
    EXPECT_EQ(Progress(), 1.0f);
    Knight()->Hurt(Knight()->Health);
    Turns(3);
    EXPECT_FALSE(Hero()->IsComatose());
    EXPECT_EQ(Knight()->Health, Knight()->GetMaxHealth());
}

}  // namespace
}  // namespace GGlue::SampleData
