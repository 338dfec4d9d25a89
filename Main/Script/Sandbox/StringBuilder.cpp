#include "Script/Sandbox/StringBuilder.h"

#include "Script/Lua/LuaStateBlock.h"

namespace EScr::Sandbox {
namespace {

// Blocks from this size on are worth a full collection when they would
// not fit otherwise.
constexpr uint64_t kCollectForBlocksFrom = 64 * 1024;

[[noreturn]] void RaiseResultTooLarge(lua_State* L) {
    luaL_error(L, "resulting string too large");
    __builtin_unreachable();
}

// Lua 5.1 collects in steps and never when an allocation fails, so a large
// block can fail while most of the limit is held by garbage: collect first.
void MakeRoomForBlock(lua_State* L, uint64_t size) {
    if (size >= kCollectForBlocksFrom && GetScriptMemoryRoom(L) < size) lua_gc(L, LUA_GCCOLLECT, 0);
}

}  // namespace

void CheckResultSize(lua_State* L, uint64_t size) {
    if (size > kMaxBuiltStringLength) RaiseResultTooLarge(L);
    const uint64_t needed = 2 * size;
    MakeRoomForBlock(L, needed);
    if (GetScriptMemoryRoom(L) < needed) RaiseResultTooLarge(L);
}

void BeginString(SStringBuilder& builder, lua_State* L, size_t capacity) {
    if (capacity > kMaxBuiltStringLength) RaiseResultTooLarge(L);
    MakeRoomForBlock(L, capacity);
    builder.m_L = L;
    builder.m_Data = static_cast<char*>(lua_newuserdata(L, capacity));
    builder.m_Slot = lua_gettop(L);
    builder.m_Length = 0;
    builder.m_Capacity = capacity;
}

void GrowString(SStringBuilder& builder, size_t count) {
    lua_State* L = builder.m_L;
    if (count > kMaxBuiltStringLength - builder.m_Length) RaiseResultTooLarge(L);
    const size_t needed = builder.m_Length + count;
    size_t capacity = builder.m_Capacity < 64 ? 64 : builder.m_Capacity * 2;
    if (capacity < needed) capacity = needed;
    // Doubling must not be what breaks the limit: near it, take half of what
    // is left (the result needs room too), so that growth stays geometric.
    MakeRoomForBlock(L, capacity);
    const size_t room = GetScriptMemoryRoom(L);
    if (capacity > room) capacity = needed <= room ? needed + (room - needed) / 2 : needed;
    char* data = static_cast<char*>(lua_newuserdata(L, capacity));
    if (builder.m_Length > 0) memcpy(data, builder.m_Data, builder.m_Length);
    lua_replace(L, builder.m_Slot);
    builder.m_Data = data;
    builder.m_Capacity = capacity;
}

void PushBuiltString(SStringBuilder& builder) {
    MakeRoomForBlock(builder.m_L, builder.m_Length);
    lua_pushlstring(builder.m_L, builder.m_Data, builder.m_Length);
}

}  // namespace EScr::Sandbox
