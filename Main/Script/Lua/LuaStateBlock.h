#pragma once
// The block that the script host keeps beside every Lua state it creates:
// the user slot, the main state, and the limits under which script code
// runs.  The block is the state's allocator argument, so every thread of a
// state reaches the same block without touching the Lua stack.
//
// Scripts come with downloaded maps.  One call into script code from the
// host (and every script it runs in turn) is held to a memory limit, an
// instruction budget and a time limit; past one of them the script stops
// with an error report and the state stays usable.  All calls into a state
// during one turn (CScriptTurnScope) share a time budget, a small share of
// the logic's turn of 100 ms: once it is spent, further calls of the turn
// are skipped, which the log says once, so a script cannot hold every turn.
// A call outside turns has its own time limit only.  Script functions of the
// host run with the limits suspended, so they never see an allocation fail
// or an error raised because of the script's own consumption; a call back
// into scripts from one of them is limited again.  The call's deadline holds
// for them too: one that does long work cuts it short once the deadline has
// passed (IsScriptCallPastDeadline) and stops the script
// (StopScriptPastDeadline), and calls back into scripts made after the
// deadline are skipped.

#include <cstddef>
#include <cstdint>

#include "Script/Lua/LuaApi.h"

namespace EScr {

constexpr size_t kDefaultScriptMemoryLimit = size_t{512} * 1024 * 1024;
constexpr uint64_t kDefaultScriptInstructionBudget = 1000000000u;
constexpr uint32_t kDefaultScriptTimeLimitMs = 5000;
// Unnoticed by any map whose scripts do a turn's work in a turn.
constexpr uint32_t kDefaultScriptTurnBudgetMs = 20;
constexpr size_t kDefaultScriptHostMemoryLimit = size_t{64} * 1024 * 1024;
// The status ProtectedCall answers for a call skipped because the turn's
// time budget is spent; its message is on the stack like an error's, and
// the error report passes over it.
constexpr int kScriptCallSkipped = 100;
// The instruction hook runs once per this many virtual-machine instructions
// (and on every function call, so that loops over library functions are
// seen too).
constexpr int kScriptHookInterval = 1000;

// What one call into script code may use before it is stopped.
struct SScriptLimits {
    size_t m_MemoryBytes = kDefaultScriptMemoryLimit;
    uint64_t m_InstructionBudget = kDefaultScriptInstructionBudget;
    // Wall-clock time from the host's call until the script is stopped;
    // 0 for no time limit.
    uint32_t m_TimeLimitMs = kDefaultScriptTimeLimitMs;
    // Time all calls of one turn (CScriptTurnScope) may take together; 0
    // for no budget.
    uint32_t m_TurnBudgetMs = kDefaultScriptTurnBudgetMs;
    // Bytes the host may copy out of the state's scripts and keep (trigger
    // names and parameters, queued texts); past it such a request fails.
    size_t m_HostMemoryBytes = kDefaultScriptHostMemoryLimit;
};

// The clock the limits read, in nanoseconds; tests put a virtual one in.
using TScriptClock = uint64_t (*)(void* context);

struct SLuaStateBlock {
    void* m_UserSlot = nullptr;
    lua_State* m_MainState = nullptr;
    // Bytes the state holds now.
    size_t m_MemoryInUse = 0;
    SScriptLimits m_Limits;
    // Nesting depth of protected runs of script code; the limits hold only
    // while it is above zero, so the host's own pushes outside a protected
    // run never fail.
    uint32_t m_ScriptDepth = 0;
    // Host functions (script functions of the host, the error handler)
    // running inside the innermost run: while above zero the limits are
    // suspended.  Every protected run starts with zero and puts the outer
    // count back when it ends, also after an error.
    uint32_t m_HostDepth = 0;
    uint64_t m_InstructionsUsed = 0;
    // Clock reading at which the outermost run stops; 0 when it has no
    // time limit.
    uint64_t m_DeadlineNs = 0;
    TScriptClock m_Clock = nullptr;  // null: the coarse monotonic clock
    void* m_ClockContext = nullptr;
    // The turn: open turn scopes, time the runs of the turn took, the start
    // of the outermost run, and whether a skip was told.
    uint32_t m_TurnDepth = 0;
    uint64_t m_TurnUsedNs = 0;
    uint64_t m_RunStartNs = 0;
    uint32_t m_SkippedCalls = 0;
    // Runs stopped by a limit (instructions, time, memory), ever.
    uint32_t m_LimitStops = 0;
    // Bytes charged by ReserveHostMemory.
    size_t m_HostMemoryInUse = 0;
};

// Creates a state with a block (null when out of memory) and closes it.
lua_State* NewLuaStateWithBlock();
void CloseLuaStateWithBlock(lua_State* L);

// The block of a state created above, or null for any other state.
SLuaStateBlock* GetLuaStateBlock(lua_State* L);

// True while script code runs under its limits (inside a protected run and
// not inside a host function).
bool AreScriptLimitsActive(const SLuaStateBlock* block);

// For library functions that work long inside one call: raises the Lua
// error that stops the script when the running call is past its time.
// Does nothing while the limits are not active.
void EnforceScriptDeadline(lua_State* L);

// True while a call into the state's scripts is under way whose deadline
// has passed, also inside a host function: a host function that does long
// work (a loop over its arguments, calls back into scripts) cuts it short.
bool IsScriptCallPastDeadline(lua_State* L);
// Raises the time-limit error (counted as a stop) when the running call is
// past its deadline, also inside a host function: the last thing a host
// function that cut its work short does, once none of its C++ objects is
// alive any more (Lua unwinds with longjmp).
void StopScriptPastDeadline(lua_State* L);

// Bytes the running script may still allocate; SIZE_MAX while the limits
// are not active.
size_t GetScriptMemoryRoom(lua_State* L);

// The clock of the limits (null: the coarse monotonic clock).
void SetScriptClock(lua_State* L, TScriptClock clock, void* context);

// Runs of the state stopped by a limit so far (a caller compares two
// readings to learn whether a call was stopped).
uint32_t GetScriptLimitStops(lua_State* L);

// True when a call starting now would be skipped: no run is under way and
// the turn's time budget is spent (the first skip of a turn is logged), or a
// run is under way and past its deadline (a host function calling back).
bool SkipScriptCall(lua_State* L);

// Charges bytes the host keeps for the state's scripts against the state's
// host memory limit; false (nothing charged) when they do not fit.
// Release gives back what was charged.
bool ReserveHostMemory(lua_State* L, size_t bytes);
void ReleaseHostMemory(lua_State* L, size_t bytes);

// One turn of the calls into a state: every run inside shares the turn's
// time budget.  Nested turns join the outer one; each Begin is matched by
// one End.
void BeginScriptTurn(lua_State* L);
void EndScriptTurn(lua_State* L);

class CScriptTurnScope {
public:
    explicit CScriptTurnScope(lua_State* L);
    CScriptTurnScope(const CScriptTurnScope&) = delete;
    CScriptTurnScope& operator=(const CScriptTurnScope&) = delete;
    ~CScriptTurnScope();

private:
    lua_State* m_State;
};

// Marks a protected run of script code; the outermost one starts a fresh
// instruction budget and time limit (inside a turn, no more than the turn's
// budget has left).  Host functions running around it are not counted
// inside it.
class CScriptRunScope {
public:
    explicit CScriptRunScope(lua_State* L);
    CScriptRunScope(const CScriptRunScope&) = delete;
    CScriptRunScope& operator=(const CScriptRunScope&) = delete;
    ~CScriptRunScope();

private:
    SLuaStateBlock* m_Block;
    uint32_t m_OuterHostDepth = 0;
};

// Enter and leave a host function: the limits are suspended in between.
// Plain calls rather than a scope object, because the code between them may
// end in a Lua error; a protected run around it puts the count right.
SLuaStateBlock* EnterHostFunction(lua_State* L);
void LeaveHostFunction(SLuaStateBlock* block);

}  // namespace EScr
