#pragma once
// The block that the script host keeps beside every Lua state it creates:
// the user slot, the main state, and the limits under which script code
// runs.  The block is the state's allocator argument, so every thread of a
// state reaches the same block without touching the Lua stack.

#include <cstddef>
#include <cstdint>

#include "Script/Lua/LuaApi.h"

namespace EScr {

// Scripts come with downloaded maps: what one call into script code may
// use before it is stopped with an error.
constexpr size_t kDefaultScriptMemoryLimit = size_t{512} * 1024 * 1024;
constexpr uint64_t kDefaultScriptInstructionBudget = 1000000000u;
// The instruction hook runs once per this many virtual-machine instructions.
constexpr int kScriptHookInterval = 1000;

struct SLuaStateBlock {
    void* m_UserSlot = nullptr;
    lua_State* m_MainState = nullptr;
    // Bytes the state holds now.
    size_t m_MemoryInUse = 0;
    size_t m_MemoryLimit = kDefaultScriptMemoryLimit;
    // Nesting depth of protected runs of script code; the limits hold only
    // while it is above zero, so the host's own pushes outside a protected
    // run never fail.
    uint32_t m_ScriptDepth = 0;
    // Set while the error handler builds its text: it must not fail on the
    // memory limit the script has just hit.
    uint32_t m_LimitSuspended = 0;
    uint64_t m_InstructionsUsed = 0;
    uint64_t m_InstructionBudget = kDefaultScriptInstructionBudget;
};

// Creates a state with a block (null when out of memory) and closes it.
lua_State* NewLuaStateWithBlock();
void CloseLuaStateWithBlock(lua_State* L);

// The block of a state created above, or null for any other state.
SLuaStateBlock* GetLuaStateBlock(lua_State* L);

// Marks a protected run of script code; the outermost one starts a fresh
// instruction budget.
class CScriptRunScope {
public:
    explicit CScriptRunScope(lua_State* L);
    CScriptRunScope(const CScriptRunScope&) = delete;
    CScriptRunScope& operator=(const CScriptRunScope&) = delete;
    ~CScriptRunScope();

private:
    SLuaStateBlock* m_Block;
};

}  // namespace EScr
