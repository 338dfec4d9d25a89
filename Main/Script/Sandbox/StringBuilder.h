#pragma once
// Builds the string result of a library function in one block on the Lua
// stack: the block's growth is counted and limited like any allocation of
// the script, and the result is copied once at the end, so building takes
// time in proportion to its length (the library's own buffer joins its
// pieces over and over and spends seconds on results of a few hundred MB).
//
// Plain data on purpose: a Lua error may leave the function that holds one
// at any point.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Script/Lua/LuaApi.h"

namespace EScr::Sandbox {

// Longer results are refused whatever the memory limit.
constexpr uint64_t kMaxBuiltStringLength = uint64_t{1} << 40;

struct SStringBuilder {
    lua_State* m_L = nullptr;
    int m_Slot = 0;  // absolute stack index of the block
    char* m_Data = nullptr;
    size_t m_Length = 0;
    size_t m_Capacity = 0;
};

// Pushes a block of the given capacity (the builder's slot).
void BeginString(SStringBuilder& builder, lua_State* L, size_t capacity);
// Makes room for count more bytes.
void GrowString(SStringBuilder& builder, size_t count);
// Pushes the result; the block stays in its slot below it.
void PushBuiltString(SStringBuilder& builder);

inline void AppendToString(SStringBuilder& builder, const char* text, size_t count) {
    if (count > builder.m_Capacity - builder.m_Length) GrowString(builder, count);
    if (count > 0) memcpy(builder.m_Data + builder.m_Length, text, count);
    builder.m_Length += count;
}

inline void AppendCharToString(SStringBuilder& builder, char c) {
    if (builder.m_Length == builder.m_Capacity) GrowString(builder, 1);
    builder.m_Data[builder.m_Length++] = c;
}

// Raises "resulting string too large" unless a result of size bytes, built
// and then copied, fits into what the script may still allocate (garbage is
// collected first when that makes the difference).
void CheckResultSize(lua_State* L, uint64_t size);

}  // namespace EScr::Sandbox
