// The turn: its order, the random source, the time, the tracer, the
// profiling report and the deletion of queued objects.

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/tests/GameLogicTestSupport.h"
#include "EGameLogic/Core/RandomSource.h"
#include "Script/Bindings/ScriptBinding.h"
#include "TwLib/Log/LogWriter.h"
#include "Script/Bindings/ScriptBinding.h"
#include "TwLib/System/MessageTracer.h"

namespace GameLogicTest {

namespace {

using CGameLogicTurn = CGameLogicTest;

// The text of the tracer's records from index first on, one per line.
std::string TurnTraceText(int32_t first, int32_t end) {
    std::string text;
    char line[512];
    for (int32_t i = first; i < end; ++i) {
        Tw::FormatTraceRecord(line, sizeof line, Tw::GetMessageTracer()->GetRecord(i));
        text += line;
    }
    return text;
}

TEST_F(CGameLogicTurn, EveryPartIsTickedInTheTurnsOrder) {
    MakeLuaState();
    Create();
    auto players = std::make_unique<CLoggedPlayers>(m_Log, "players");
    m_Logic->SetPlayerManager(std::move(players));
    EGL::CEntityCreator creator;
    creator.EntityType = kLoggedType;
    const uint32_t entity = m_Logic->CreateEntity(creator, false);
    Run("function Recorded(...) Order = (Order or '') .. 'flush;' end");
    m_Logic->QueueScriptCall("Recorded");
    // An object queued for deletion during the turn is deleted at its end.
    struct SDeletedLast : Tw::IObject {
        TLog* Log = nullptr;
        ~SDeletedLast() override { Log->push_back("delete queued object"); }
        uint32_t GetClassIdentifier() const override { return 0; }
    };
    auto* queued = new SDeletedLast();
    queued->Log = &m_Log;
    m_Logic->QueueObjectForDeletion(queued);

    m_Log.clear();
    const int32_t traceStart = Tw::GetMessageTracer()->GetWriteIndex();
    m_Logic->ExecuteTurn();
    EXPECT_EQ(m_Log, (TLog{"turn meta-formations", "turn entity " + std::to_string(entity), "turn effects",
                           "turn AI 1", "turn scripting", "turn seasons", "turn players", "turn weather",
                           "delete queued object"}));
    EXPECT_EQ(Global("Order"), "flush;");
    EXPECT_EQ(m_Logic->GetCurrentTurn(), 1u);
    EXPECT_TRUE(m_Logic->IsBetweenTurns());
    EXPECT_EQ(TurnTraceText(traceStart, Tw::GetMessageTracer()->GetWriteIndex()),
              "CGameLogic::ExecuteTurn() called! New turn: 1\nSingle precision at start of turn\n"
              "Single precision at end of turn\n");
}

// From seed 1000 the generator steps through the seeds of the sequence; the
// values are the upper halves, taken modulo the range afterwards.
TEST_F(CGameLogicTurn, RandomDrawsFromSeed1000AreTraced) {
    Create();
    EXPECT_EQ(m_Logic->GetRNG().Seed, 1000u);
    const uint32_t expectedValues[] = {64880, 64192, 17598, 46873, 55491};
    const uint32_t expectedSeeds[] = {0xFD70B289u, 0xFAC0C10Eu};
    int32_t trace = Tw::GetMessageTracer()->GetWriteIndex();
    uint32_t seedBefore = 1000;
    for (int i = 0; i < 5; ++i) {
        const uint32_t value = m_Logic->GetRandom16("Caller(int)").Step();
        EXPECT_EQ(value, expectedValues[i]) << i;
        if (i < 2) {
            EXPECT_EQ(m_Logic->GetRNG().Seed, expectedSeeds[i]) << i;
        }
        char expected[256];
        snprintf(expected, sizeof expected,
                 "CGameLogic::GetRandom16() called from Caller(int), RandomSeed is %u before the random call, "
                 "CurrentTurn is 0\n",
                 seedBefore);
        EXPECT_EQ(TurnTraceText(trace, trace + 1), expected);
        ++trace;
        seedBefore = m_Logic->GetRNG().Seed;
    }
    // The integer draw takes the value modulo the range: 64880 % 10 = 0.
    Tw::CRandom16& rng = m_Logic->GetRandom16("Caller(int)");
    rng.Seed = 1000;
    EXPECT_EQ(rng.Random(10), 0u);
    EXPECT_EQ(m_Logic->GetRNG().Seed, expectedSeeds[0]);
    // The props' random source is the logic's while the logic exists.
    const uint32_t seed = m_Logic->GetRNG().Seed;
    EGL::GetLogicRandom16("Props()").Step();
    EXPECT_NE(m_Logic->GetRNG().Seed, seed);
}

TEST_F(CGameLogicTurn, ScriptTimeAndRandomFunctions) {
    MakeLuaState();
    Create();
    Run("t0, ms0, turn0 = Logic.GetTime(), Logic.GetTimeMs(), Logic.GetCurrentTurn()");
    EXPECT_EQ(Global("t0"), "0");
    for (int i = 0; i < 15; ++i) m_Logic->ExecuteTurn();
    Run("t, ms, turn = Logic.GetTime(), Logic.GetTimeMs(), Logic.GetCurrentTurn()");
    EXPECT_EQ(Global("t"), "1.5");
    EXPECT_EQ(Global("ms"), "1500");
    EXPECT_EQ(Global("turn"), "15");

    // GetRandom: a draw modulo the range in the global state; 0 without a
    // positive range, and the generator does not step.
    uint32_t seed = m_Logic->GetRNG().Seed;
    Tw::CRandom16 copy;
    copy.Seed = seed;
    const uint32_t expected = copy.Random(6);
    Run("r = Logic.GetRandom(6)");
    EXPECT_EQ(Global("r"), std::to_string(expected));
    EXPECT_EQ(m_Logic->GetRNG().Seed, copy.Seed);
    seed = m_Logic->GetRNG().Seed;
    Run("z, n = Logic.GetRandom(0), Logic.GetRandom(-3)");
    EXPECT_EQ(Global("z"), "0");
    EXPECT_EQ(Global("n"), "0");
    EXPECT_EQ(m_Logic->GetRNG().Seed, seed);
}

TEST_F(CGameLogicTurn, GetRandomAnswersZeroInTheLocalState) {
    MakeLuaState();
    EScr::CLuaState* local = EScr::CreateLuaState(nullptr, 0);
    EScr::RegisterScriptBindings(EScr::GetLogicGlobalScriptBindingList(), local, "Logic");
    EGL::SGameLogicInit init = MakeInit();
    init.LocalScriptState = local;
    Create(init);
    const uint32_t seed = m_Logic->GetRNG().Seed;
    ASSERT_TRUE(local->RunString("r = Logic.GetRandom(100)"));
    lua_getglobal(local->GetLua(), "r");
    EXPECT_EQ(lua_tointeger(local->GetLua(), -1), 0);
    EXPECT_EQ(m_Logic->GetRNG().Seed, seed);
    Destroy();
    EScr::CloseLuaState(local);
}

TEST_F(CGameLogicTurn, WithoutALogicTheScriptFunctionsReturnNothing) {
    MakeLuaState();
    Run("a, b = Logic.GetCurrentTurn(), Logic.GetRandom(5)");
    EXPECT_EQ(Global("a"), "nil");
    EXPECT_EQ(Global("b"), "nil");
}

// A type name is copied into the tracer: a "%" in it stays text, and the
// record stays readable after the logic and its type data are gone.
TEST_F(CGameLogicTurn, EntityCreationIsTracedWithTheTypesNameAsText) {
    Create();
    EGL::CEntityCreator creator;
    creator.EntityType = kLoggedType;
    const int32_t trace = Tw::GetMessageTracer()->GetWriteIndex();
    const uint32_t id = m_Logic->CreateEntity(creator, true);
    ASSERT_NE(id, 0u);
    creator.EntityType = 999;  // no props
    EXPECT_EQ(m_Logic->CreateEntity(creator, true), 0u);
    creator.EntityType = 0;
    EXPECT_EQ(m_Logic->CreateEntity(creator, true), 0u);
    Destroy();
    m_IDManagers.clear();
    EXPECT_EQ(TurnTraceText(trace, trace + 3), "Created Entity " + std::to_string(id) + " of type PU_Logged%s%d\n");
    EXPECT_EQ(Tw::GetMessageTracer()->GetFrozenIndex(), trace + 3);
}

// The dump starts with its heading and the turn, then the records oldest
// first; a dump once the logic is gone shows the frozen ring.
TEST_F(CGameLogicTurn, TheTracerIsDumpedToTheLogWithItsHeading) {
    Create();
    m_Logic->ExecuteTurn();
    char path[] = "/tmp/twlogictrace-XXXXXX";
    close(mkstemp(path));
    Tw::OpenLogFile(path, 0);
    m_Logic->DumpMessageTracer();
    Destroy();
    Tw::GetMessageTracer()->Dump();
    Tw::CloseLog();
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    unlink(path);
    const std::string turn =
        "CGameLogic::ExecuteTurn() called! New turn: 1\r\nSingle precision at start of turn\r\n"
        "Single precision at end of turn\r\n";
    EXPECT_EQ(text.str(), "\r\nWriting now contents of logic MessageTracer in turn 1: \r\n\r\n" + turn + turn);
}

TEST_F(CGameLogicTurn, ProfilingReportHasItsFixedForm) {
    Create();
    m_Logic->ExecuteTurn();
    char report[256];
    m_Logic->WriteProfilingReport(report, sizeof report);
    double shares[8];
    ASSERT_EQ(sscanf(report, "[EGL] EnM: %lf%% EfM: %lf%% Scr: %lf%% PM: %lf%% DO: %lf%% WH: %lf%% AI: %lf%% QSC: %lf%%",
                     &shares[0], &shares[1], &shares[2], &shares[3], &shares[4], &shares[5], &shares[6], &shares[7]),
              8)
        << report;
    double sum = 0;
    for (double share : shares) sum += share;
    EXPECT_LE(sum, 100.5);
    m_Logic->ResetProfiling();
    m_Logic->WriteProfilingReport(report, sizeof report);
    EXPECT_STREQ(report,
                 "[EGL] EnM:  0.0% EfM:  0.0% Scr:  0.0% PM:  0.0% DO:  0.0% WH:  0.0% AI:  0.0% QSC:  0.0%");
    m_Logic->WriteProfilingReport(report, 12);
    EXPECT_STREQ(report, "[EGL] EnM: ");
    report[0] = 'x';
    m_Logic->WriteProfilingReport(report, 0);
    m_Logic->WriteProfilingReport(nullptr, 100);
    EXPECT_EQ(report[0], 'x');
}

// Objects go in the order they were queued, each once; what their
// destructors queue waits for the next call.
TEST_F(CGameLogicTurn, QueuedObjectsAreDeletedInQueueOrder) {
    Create();
    struct SQueued : Tw::IObject {
        SQueued(TLog& log, std::string name, EGL::CGameLogic* logic = nullptr, SQueued* next = nullptr)
            : Log(log), Name(std::move(name)), Logic(logic), Next(next) {}
        ~SQueued() override {
            Log.push_back("delete " + Name);
            if (Logic != nullptr) Logic->QueueObjectForDeletion(Next);
        }
        uint32_t GetClassIdentifier() const override { return 0; }
        TLog& Log;
        std::string Name;
        EGL::CGameLogic* Logic;
        SQueued* Next;
    };
    auto* late = new SQueued(m_Log, "late");
    auto* objects = new SQueued*[3];
    objects[2] = new SQueued(m_Log, "c");
    objects[1] = new SQueued(m_Log, "b", m_Logic, late);
    objects[0] = new SQueued(m_Log, "a", m_Logic, objects[2]);  // already waiting: not queued again
    for (SQueued* object : {objects[1], objects[0], objects[2], objects[0]}) m_Logic->QueueObjectForDeletion(object);
    delete[] objects;
    m_Log.clear();
    m_Logic->DeleteQueuedObjects();
    EXPECT_EQ(m_Log, (TLog{"delete b", "delete a", "delete c"}));
    EXPECT_EQ(m_Logic->GetQueuedObjectCount(), 1u);
    m_Logic->DeleteQueuedObjects();
    EXPECT_EQ(m_Log.back(), "delete late");
}

TEST_F(CGameLogicTurn, MadeAndDeletedEntitiesAreMixedIntoTheLifetimeCRC) {
    Create();
    EXPECT_EQ(m_Logic->GetEntityLifeTimeCRC(), 0xFFFFFFFFu);
    EGL::CEntityCreator creator;
    creator.EntityType = kOtherType;
    const uint32_t id = m_Logic->CreateEntity(creator, true);
    EGL::GetEntityManager()->LookupEntityByID(id)->Delete(false);
    EXPECT_FALSE(EGL::IsValidEntityId(id));
    EXPECT_EQ(m_Logic->GetQueuedObjectCount(), 1u);
    // Mixed in once when it was made and once when it was queued.
    uint32_t crc = 0xFFFFFFFFu;
    for (int i = 0; i < 8; ++i) {
        crc ^= ((id >> (8 * (i % 4))) & 0xFFu) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    EXPECT_EQ(m_Logic->GetEntityLifeTimeCRC(), crc);
    m_Logic->ExecuteTurn();
    EXPECT_EQ(m_Logic->GetQueuedObjectCount(), 0u);
}

}  // namespace

}  // namespace GameLogicTest
