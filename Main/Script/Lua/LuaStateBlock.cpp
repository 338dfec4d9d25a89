#include "Script/Lua/LuaStateBlock.h"

#include <cstdlib>
#include <new>

#include "TwLib/Errors/ErrorReport.h"

namespace EScr {
namespace {

void* AllocateForLua(void* ud, void* ptr, size_t osize, size_t nsize) {
    SLuaStateBlock* block = static_cast<SLuaStateBlock*>(ud);
    if (nsize == 0) {
        free(ptr);
        block->m_MemoryInUse -= osize;
        return nullptr;
    }
    const size_t held = ptr != nullptr ? osize : 0;
    if (nsize > held && block->m_ScriptDepth > 0 && block->m_LimitSuspended == 0) {
        const size_t growth = nsize - held;
        if (growth > block->m_MemoryLimit || block->m_MemoryInUse > block->m_MemoryLimit - growth) {
            return nullptr;  // Lua raises a memory error inside the protected run
        }
    }
    void* fresh = realloc(ptr, nsize);
    if (fresh == nullptr) return nullptr;
    block->m_MemoryInUse = block->m_MemoryInUse - held + nsize;
    return fresh;
}

int OnLuaPanic(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    Tw::ReportError(0, __FILE__, __LINE__, "Lua panic", message != nullptr ? message : "unprotected error");
    return 0;
}

void CountInstructions(lua_State* L, lua_Debug*) {
    SLuaStateBlock* block = GetLuaStateBlock(L);
    if (block == nullptr || block->m_ScriptDepth == 0) return;
    block->m_InstructionsUsed += kScriptHookInterval;
    if (block->m_InstructionsUsed > block->m_InstructionBudget) {
        lua_pushliteral(L, "script stopped: instruction budget exhausted");
        lua_error(L);
    }
}

}  // namespace

lua_State* NewLuaStateWithBlock() {
    SLuaStateBlock* block = new (std::nothrow) SLuaStateBlock;
    if (block == nullptr) return nullptr;
    lua_State* L = lua_newstate(AllocateForLua, block);
    if (L == nullptr) {
        delete block;
        return nullptr;
    }
    block->m_MainState = L;
    lua_atpanic(L, OnLuaPanic);
    // Threads created later inherit the hook from the main state.
    lua_sethook(L, CountInstructions, LUA_MASKCOUNT, kScriptHookInterval);
    return L;
}

void CloseLuaStateWithBlock(lua_State* L) {
    if (L == nullptr) return;
    SLuaStateBlock* block = GetLuaStateBlock(L);
    lua_close(L);
    delete block;
}

SLuaStateBlock* GetLuaStateBlock(lua_State* L) {
    if (L == nullptr) return nullptr;
    void* ud = nullptr;
    if (lua_getallocf(L, &ud) != AllocateForLua) return nullptr;
    return static_cast<SLuaStateBlock*>(ud);
}

CScriptRunScope::CScriptRunScope(lua_State* L) : m_Block(GetLuaStateBlock(L)) {
    if (m_Block == nullptr) return;
    if (m_Block->m_ScriptDepth++ == 0) m_Block->m_InstructionsUsed = 0;
}

CScriptRunScope::~CScriptRunScope() {
    if (m_Block != nullptr) --m_Block->m_ScriptDepth;
}

}  // namespace EScr

extern "C" void** lua_tw_getuserstate(lua_State* L) {
    EScr::SLuaStateBlock* block = EScr::GetLuaStateBlock(L);
    return block != nullptr ? &block->m_UserSlot : nullptr;
}
