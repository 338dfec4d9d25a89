/*
 * Meters what scripts consume through one block per state, which doubles as the allocator's
 * argument and so can be found again from any thread of that state. CScriptRunScope opens a run
 * and sets its deadline; while it is open, the allocator refuses growth past the memory limit and
 * the hook raises errors for instructions and time. A raised m_HostDepth switches those checks off
 * but leaves the deadline readable. When the outermost run ends, its elapsed time is added to the
 * turn's sum. SkipScriptCall compares that sum with the budget and has to be asked before a run is
 * opened, since the scope itself refuses nothing.
 */
#include "Script/Lua/LuaStateBlock.h"

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "Script/Lua/LuaState.h"
#include "TwLib/Errors/ErrorReport.h"
#include "TwLib/Log/LogWriter.h"

namespace EScr {
namespace {

constexpr const char* kInstructionBudgetMessage = "script stopped: instruction budget exhausted";
constexpr const char* kTimeLimitMessage = "script stopped: time limit exceeded";

void* AllocateForLua(void* ud, void* ptr, size_t osize, size_t nsize) {
    SLuaStateBlock* block = static_cast<SLuaStateBlock*>(ud);
    if (nsize == 0) {
        free(ptr);
        block->m_MemoryInUse -= osize;
        return nullptr;
    }
    // Lua passes a null pointer for a new block, so nothing is held yet and the whole new size
    // counts as growth.
    const size_t held = ptr != nullptr ? osize : 0;
    if (nsize > held && AreScriptLimitsActive(block)) {
        const size_t growth = nsize - held;
        const size_t limit = block->m_Limits.m_MemoryBytes;
        // Compared by subtraction so that no sum can overflow: with a limit of 100 and growth of
        // 30, the request is refused once more than 70 bytes are in use. Testing growth against
        // the limit first keeps the subtraction from wrapping.
        if (growth > limit || block->m_MemoryInUse > limit - growth) {
            ++block->m_LimitStops;
            return nullptr;  // Lua raises a memory error inside the protected run
        }
    }
    void* fresh = realloc(ptr, nsize);
    if (fresh == nullptr) return nullptr;
    // Counted only after realloc succeeded, because a failed one leaves the old block in place and
    // still held.
    block->m_MemoryInUse = block->m_MemoryInUse - held + nsize;
    return fresh;
}

// Called by Lua for an error outside any protected call; once it returns, Lua 5.1 ends the
// process. The message is null when the error value is neither a string nor a number.
int OnLuaPanic(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    Tw::ReportError(0, __FILE__, __LINE__, "Lua panic", message != nullptr ? message : "unprotected error");
    return 0;
}

// A clock that is cheap enough to read on every function call of a script;
// its few milliseconds of resolution are plenty for a limit of seconds.
uint64_t ReadMonotonicClockNs() {
    timespec now{};
#ifdef CLOCK_MONOTONIC_COARSE
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
#else
    clock_gettime(CLOCK_MONOTONIC, &now);
#endif
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t ReadScriptClockNs(const SLuaStateBlock* block) {
    return block->m_Clock != nullptr ? block->m_Clock(block->m_ClockContext) : ReadMonotonicClockNs();
}

bool IsPastDeadline(const SLuaStateBlock* block) {
    return block->m_DeadlineNs != 0 && ReadScriptClockNs(block) >= block->m_DeadlineNs;
}

// Widened before multiplying: 5000 ms are 5,000,000,000 ns, more than 32 bits hold.
uint64_t Milliseconds(uint32_t ms) { return uint64_t{ms} * 1000000u; }

bool IsTurnBudgetSpent(const SLuaStateBlock* block) {
    const uint32_t budget = block->m_Limits.m_TurnBudgetMs;
    // The sum grows only when an outermost run ends, so time of a run still under way is not in
    // it. Using exactly the budget counts as spent.
    return budget != 0 && block->m_TurnUsedNs >= Milliseconds(budget);
}

void StartTurn(SLuaStateBlock* block) {
    block->m_TurnUsedNs = 0;
    block->m_SkippedCalls = 0;
}

bool IsRunPastDeadline(const SLuaStateBlock* block) {
    // Unlike AreScriptLimitsActive this ignores m_HostDepth, so the deadline is seen from inside
    // host functions too.
    return block != nullptr && block->m_ScriptDepth > 0 && IsPastDeadline(block);
}

[[noreturn]] void RaiseTimeLimit(lua_State* L, SLuaStateBlock* block) {
    ++block->m_LimitStops;
    lua_pushstring(L, kTimeLimitMessage);
    lua_error(L);
    abort();  // lua_error does not return
}

// The error handler is called like any function, so the hook sees it too;
// stopping it there would replace the script's error by a second one.
bool IsErrorHandlerCall(lua_State* L, lua_Debug* ar) {
    // The "f" request pushes the function onto the stack, hence the pop below that leaves the
    // stack as it was.
    if (lua_getinfo(L, "f", ar) == 0) return false;
    const bool handler = lua_tocfunction(L, -1) == LuaErrorHandler;
    lua_pop(L, 1);
    return handler;
}

// Runs every kScriptHookInterval instructions and on every function call.
// Once a limit is passed, every later event raises again, so a script that
// catches the error (coroutine.resume) is stopped at its next step.
void WatchScript(lua_State* L, lua_Debug* ar) {
    SLuaStateBlock* block = GetLuaStateBlock(L);
    if (!AreScriptLimitsActive(block)) return;
    // Counted in whole intervals: with a budget of 1,000,000,000 the error comes at 1,000,001,000,
    // since reaching the budget exactly still passes.
    if (ar->event == LUA_HOOKCOUNT) block->m_InstructionsUsed += kScriptHookInterval;
    const char* message = nullptr;
    if (block->m_InstructionsUsed > block->m_Limits.m_InstructionBudget) {
        message = kInstructionBudgetMessage;
    } else if (IsPastDeadline(block)) {
        message = kTimeLimitMessage;
    }
    if (message == nullptr) return;
    if (ar->event == LUA_HOOKCALL && IsErrorHandlerCall(L, ar)) return;
    ++block->m_LimitStops;
    lua_pushstring(L, message);
    lua_error(L);
}

}  // namespace

lua_State* NewLuaStateWithBlock() {
    SLuaStateBlock* block = new (std::nothrow) SLuaStateBlock;
    if (block == nullptr) return nullptr;
    // The block must exist first, because lua_newstate already allocates through it. No run is
    // open yet, so the memory limit does not apply here.
    lua_State* L = lua_newstate(AllocateForLua, block);
    if (L == nullptr) {
        delete block;
        return nullptr;
    }
    block->m_MainState = L;
    lua_atpanic(L, OnLuaPanic);
    // Threads created later inherit the hook from the main state.
    lua_sethook(L, WatchScript, LUA_MASKCOUNT | LUA_MASKCALL, kScriptHookInterval);
    return L;
}

void CloseLuaStateWithBlock(lua_State* L) {
    if (L == nullptr) return;
    // Looked up before closing and deleted after it: the lookup needs a live state, and lua_close
    // still frees memory through the block.
    SLuaStateBlock* block = GetLuaStateBlock(L);
    lua_close(L);
    delete block;
}

SLuaStateBlock* GetLuaStateBlock(lua_State* L) {
    if (L == nullptr) return nullptr;
    void* ud = nullptr;
    // The allocator's address identifies the host's own states; with another allocator the
    // argument could point to anything and must not be cast.
    if (lua_getallocf(L, &ud) != AllocateForLua) return nullptr;
    return static_cast<SLuaStateBlock*>(ud);
}

bool AreScriptLimitsActive(const SLuaStateBlock* block) {
    return block != nullptr && block->m_ScriptDepth > 0 && block->m_HostDepth == 0;
}

void EnforceScriptDeadline(lua_State* L) {
    SLuaStateBlock* block = GetLuaStateBlock(L);
    if (!AreScriptLimitsActive(block) || !IsPastDeadline(block)) return;
    RaiseTimeLimit(L, block);
}

bool IsScriptCallPastDeadline(lua_State* L) { return IsRunPastDeadline(GetLuaStateBlock(L)); }

void StopScriptPastDeadline(lua_State* L) {
    SLuaStateBlock* block = GetLuaStateBlock(L);
    if (IsRunPastDeadline(block)) RaiseTimeLimit(L, block);
}

size_t GetScriptMemoryRoom(lua_State* L) {
    const SLuaStateBlock* block = GetLuaStateBlock(L);
    if (!AreScriptLimitsActive(block)) return SIZE_MAX;
    const size_t limit = block->m_Limits.m_MemoryBytes;
    // Host functions allocate with the limit suspended, so use can exceed it; the comparison then
    // gives 0 instead of a wrapped difference.
    return block->m_MemoryInUse < limit ? limit - block->m_MemoryInUse : 0;
}

void SetScriptClock(lua_State* L, TScriptClock clock, void* context) {
    SLuaStateBlock* block = GetLuaStateBlock(L);
    if (block == nullptr) return;
    block->m_Clock = clock;
    block->m_ClockContext = context;
}

uint32_t GetScriptLimitStops(lua_State* L) {
    const SLuaStateBlock* block = GetLuaStateBlock(L);
    return block != nullptr ? block->m_LimitStops : 0;
}

bool SkipScriptCall(lua_State* L) {
    SLuaStateBlock* block = GetLuaStateBlock(L);
    if (IsRunPastDeadline(block)) return true;
    // Only an outermost call inside a turn is skipped for the budget; a nested call within its
    // deadline goes on, as its run was already admitted.
    if (block == nullptr || block->m_ScriptDepth != 0 || block->m_TurnDepth == 0 || !IsTurnBudgetSpent(block)) {
        return false;
    }
    if (block->m_SkippedCalls++ == 0) {
        Tw::LogPrintf("Scripts: the time budget of %u ms for this turn is spent; further calls into the state are "
                      "skipped until the next turn.\n",
                      block->m_Limits.m_TurnBudgetMs);
    }
    return true;
}

bool ReserveHostMemory(lua_State* L, size_t bytes) {
    SLuaStateBlock* block = GetLuaStateBlock(L);
    if (block == nullptr) return true;
    const size_t limit = block->m_Limits.m_HostMemoryBytes;
    // An exact fit is accepted: with a limit of 64 and 60 in use, 4 more pass and 5 are refused.
    if (bytes > limit || block->m_HostMemoryInUse > limit - bytes) return false;
    block->m_HostMemoryInUse += bytes;
    return true;
}

void ReleaseHostMemory(lua_State* L, size_t bytes) {
    SLuaStateBlock* block = GetLuaStateBlock(L);
    if (block == nullptr) return;
    // Releasing more than is charged stops at zero, so the unsigned count cannot wrap.
    block->m_HostMemoryInUse -= bytes < block->m_HostMemoryInUse ? bytes : block->m_HostMemoryInUse;
}

void BeginScriptTurn(lua_State* L) {
    SLuaStateBlock* block = GetLuaStateBlock(L);
    if (block == nullptr) return;
    // A turn opened inside a run joins the run's own accounting.
    if (block->m_TurnDepth++ == 0 && block->m_ScriptDepth == 0) StartTurn(block);
}

void EndScriptTurn(lua_State* L) {
    SLuaStateBlock* block = GetLuaStateBlock(L);
    // The used time stays until the next outermost Begin clears it, which also wipes time added by
    // runs outside turns.
    if (block != nullptr && block->m_TurnDepth > 0) --block->m_TurnDepth;
}

CScriptTurnScope::CScriptTurnScope(lua_State* L) : m_State(L) { BeginScriptTurn(L); }

CScriptTurnScope::~CScriptTurnScope() { EndScriptTurn(m_State); }

// Has to live outside the protected call it covers, since a Lua error that jumped past it would
// skip the destructor and leave the depth raised.
CScriptRunScope::CScriptRunScope(lua_State* L) : m_Block(GetLuaStateBlock(L)) {
    if (m_Block == nullptr) return;
    m_OuterHostDepth = m_Block->m_HostDepth;
    m_Block->m_HostDepth = 0;
    if (m_Block->m_ScriptDepth++ == 0) {
        m_Block->m_InstructionsUsed = 0;
        const uint64_t now = ReadScriptClockNs(m_Block);
        m_Block->m_RunStartNs = now;
        // The run may take its own limit and, inside a turn, no more than the
        // turn has left.
        uint64_t allowed = UINT64_MAX;
        if (m_Block->m_Limits.m_TimeLimitMs != 0) allowed = Milliseconds(m_Block->m_Limits.m_TimeLimitMs);
        const uint32_t budget = m_Block->m_Limits.m_TurnBudgetMs;
        if (budget != 0 && m_Block->m_TurnDepth != 0) {
            // With a 20 ms budget and 15 ms used, 5 ms are left, which replaces a 5000 ms time
            // limit. The spent test comes first so the subtraction cannot wrap.
            const uint64_t left = IsTurnBudgetSpent(m_Block) ? 0 : Milliseconds(budget) - m_Block->m_TurnUsedNs;
            if (left < allowed) allowed = left;
        }
        // A deadline of 0 means no limit, so a clock reading 0 with nothing left is raised to 1.
        m_Block->m_DeadlineNs = allowed == UINT64_MAX ? 0 : std::max<uint64_t>(now + allowed, 1);
    }
}

CScriptRunScope::~CScriptRunScope() {
    if (m_Block == nullptr) return;
    if (--m_Block->m_ScriptDepth == 0) {
        const uint64_t now = ReadScriptClockNs(m_Block);
        // An exchangeable clock may read earlier than at the start; such a run adds nothing rather
        // than a huge wrapped value.
        if (now > m_Block->m_RunStartNs) m_Block->m_TurnUsedNs += now - m_Block->m_RunStartNs;
    }
    // Overwriting the count also drops any EnterHostFunction whose matching leave was jumped over
    // by an error inside this run.
    m_Block->m_HostDepth = m_OuterHostDepth;
}

SLuaStateBlock* EnterHostFunction(lua_State* L) {
    SLuaStateBlock* block = GetLuaStateBlock(L);
    if (block != nullptr) ++block->m_HostDepth;
    return block;
}

void LeaveHostFunction(SLuaStateBlock* block) {
    if (block != nullptr && block->m_HostDepth > 0) --block->m_HostDepth;
}

}  // namespace EScr

// Hands out the slot's address, so the caller can both read and set it; the address holds until
// the state is closed.
extern "C" void** lua_tw_getuserstate(lua_State* L) {
    EScr::SLuaStateBlock* block = EScr::GetLuaStateBlock(L);
    return block != nullptr ? &block->m_UserSlot : nullptr;
}
