// The turn of the game logic, its random source, the tracer and the
// deletion of the objects queued during the turn.

#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/AIInterface.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/ScriptState.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/System/Fpu.h"
#include "TwLib/System/MessageTracer.h"

namespace EGL {

namespace {

// Both texts are supplied by the caller, so the trace shows the floating point mode at the start
// and at the end of a turn and reveals a change in between.
void TraceTurnPrecision(const char* singleText, const char* notSingleText) {
    Tw::GetMessageTracer()->AddTraceRecord(Tw::IsFpuSinglePrecision() ? singleText : notSingleText);
}

}  // namespace

// Runs one turn in a fixed order: the subsystems first, then the queued script calls, then the
// deletions. The clock, the profiling and the entity manager must exist, while the other
// subsystems are optional and are skipped when null.
void CGameLogic::ExecuteTurn() {
    using ESection = CExecuteTurnProfiling::ESection;
    m_BetweenTurns = false;
    // Every call into a script state during the turn shares its time budget.
    const CScriptTurn globalTurn(m_GlobalScript.get());
    const CScriptTurn localTurn(m_LocalScript.get());
    m_Profiling->Start();
    // Advanced before any subsystem runs, so GetTimeMs and GetCurrentTurn already report the new
    // turn to everything called below.
    ++m_TurnClock->CurrentTurn;
    Tw::GetMessageTracer()->AddTraceRecord("CGameLogic::ExecuteTurn() called! New turn: %u\n",
                                           m_TurnClock->CurrentTurn);
    TraceTurnPrecision("Single precision at start of turn\n", "NOT single precision at start of turn!\n");

    if (m_MetaFormationManager != nullptr) m_MetaFormationManager->ExecuteTurn();
    // The laps are taken even when a subsystem is absent, which keeps the sequence of sections the
    // same in every turn.
    m_Profiling->LapSection(ESection::MetaFormations);
    m_EntityManager->ExecuteTurn();
    m_Profiling->LapSection(ESection::EntityManager);
    if (m_EffectManager != nullptr) m_EffectManager->ExecuteTurn();
    m_Profiling->LapSection(ESection::EffectManager);
    if (m_Init.OutsideListener != nullptr) m_Init.OutsideListener->ExecuteTurn(m_TurnClock->CurrentTurn);
    m_Profiling->LapSection(ESection::AI);
    if (m_Scripting != nullptr) m_Scripting->ExecuteTurn();
    m_Profiling->LapSection(ESection::Scripting);
    if (m_SeasonsHandler != nullptr) m_SeasonsHandler->ExecuteTurn();
    m_Profiling->LapSection(ESection::Seasons);
    if (m_PlayerManager != nullptr) m_PlayerManager->ExecuteTurn();
    m_Profiling->LapSection(ESection::Players);
    if (m_WeatherHandler != nullptr) m_WeatherHandler->ExecuteTurn();
    m_Profiling->LapSection(ESection::Weather);
    // Still inside the scope of localTurn, so the queued callbacks draw on the same time budget as
    // the local script's other calls in this turn.
    FlushScriptCalls();
    m_Profiling->LapSection(ESection::QueuedScriptCalls);
    // Deletion comes last, so pointers to queued objects stay valid for the subsystems and
    // callbacks above.
    DeleteQueuedObjects();
    m_Profiling->LapSection(ESection::DeleteObjects);

    m_Profiling->Stop();
    TraceTurnPrecision("Single precision at end of turn\n", "NOT single precision at end of turn!\n");
    m_BetweenTurns = true;
}

double CGameLogic::GetTime() const { return static_cast<double>(GetTimeMs()) / 1000.0; }

// The 32-bit product of the turn and its length.
int32_t CGameLogic::GetTimeMs() const {
    // Turn 25 at 100 milliseconds per turn gives 2500, which GetTime turns into 2.5 seconds.
    // Before the clock exists the time is 0.
    return m_TurnClock != nullptr ? static_cast<int32_t>(m_TurnClock->CurrentTurn * m_TurnClock->MillisecondsPerTurn)
                                  : 0;
}

// Returns the shared generator by reference, so the caller's draw changes m_RNG itself. The record
// is written first and therefore holds the seed from before the draw, which lets two traces be
// compared call by call.
Tw::CRandom16& CGameLogic::GetRandom16(const char* caller) {
    Tw::GetMessageTracer()->AddTraceRecord(
        "CGameLogic::GetRandom16() called from %s, RandomSeed is %u before the random call, CurrentTurn is %u\n",
        reinterpret_cast<uintptr_t>(caller), m_RNG.Seed, GetCurrentTurn());
    return m_RNG;
}

void CGameLogic::WriteProfilingReport(char* buffer, uint32_t size) const {
    if (m_Profiling != nullptr) m_Profiling->WriteReport(buffer, size);
}

void CGameLogic::ResetProfiling() {
    if (m_Profiling != nullptr) m_Profiling->ResetAll();
}

void CGameLogic::DumpMessageTracer() const {
    Tw::LogPrintf("\nWriting now contents of logic MessageTracer in turn %u: \n\n", GetCurrentTurn());
    Tw::GetMessageTracer()->Dump();
}

void CGameLogic::DeleteQueuedObjects() {
    // Objects queued while these are deleted wait for the next call; one
    // still waiting in this batch is not queued a second time.
    std::vector<Tw::IObject*> taken;
    // The swap empties the member queue, so a destructor that queues further objects appends to a
    // different vector and cannot invalidate the loop below.
    taken.swap(m_DeletionQueue);
    for (Tw::IObject* object : taken) {
        // Each object leaves the set just before its own deletion, not when the batch is taken. If
        // the batch holds A and B and deleting A queues B again, B is still in the set and is not
        // deleted twice.
        m_Queued.erase(object);
        delete object;
    }
}

}  // namespace EGL
