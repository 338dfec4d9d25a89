#pragma once
// The script's pattern matching (string.find, match, gmatch and gsub), with
// the pattern language and results of the Lua 5.1 library, but safe with
// any pattern: recursion is limited to kMaxPatternDepth ("pattern too
// complex" instead of a C stack overflow), patterns are limited to
// kMaxPatternLength characters, and the work is counted so that a
// backtracking pattern stops with the script's time limit.
//
// As in the library, a pattern ends at its first zero byte; the subject may
// hold any bytes.  Errors are Lua errors: the state below is plain data.

#include <cstddef>
#include <cstdint>

#include "Script/Lua/LuaApi.h"

namespace EScr::Sandbox {

constexpr int kMaxPatternCaptures = 32;
// Nested backtracking points (captures and repetitions) of one match.
constexpr int kMaxPatternDepth = 200;
constexpr size_t kMaxPatternLength = 64 * 1024;

struct SPatternCapture {
    const char* m_Init;
    ptrdiff_t m_Length;  // or one of the capture states below
};

struct SPatternMatch {
    lua_State* m_L;
    const char* m_SourceInit;
    const char* m_SourceEnd;
    int m_Level;  // captures in use
    int m_Depth;
    int32_t m_StepsLeft;  // until the time limit is checked again
    SPatternCapture m_Captures[kMaxPatternCaptures];
};

// Raises "pattern too long" for a pattern beyond kMaxPatternLength.
void CheckPatternLength(lua_State* L, const char* pattern);
// True when the pattern holds none of the pattern language's special
// characters, so that a plain search gives the same answer.
bool IsPlainPattern(const char* pattern);

void BeginPatternMatch(SPatternMatch& ms, lua_State* L, const char* source, size_t length);
// Matches the pattern against the subject from s on: the end of the match
// or null.  Resets the captures first.
const char* MatchPatternAt(SPatternMatch& ms, const char* s, const char* pattern);
// Counts work done beside the matcher (copying a result) against the time
// limit.
void CountPatternWork(SPatternMatch& ms, size_t amount);

// Pushes capture i of the last match (the whole match s..e for i = 0 when
// the pattern has no captures).
void PushPatternCapture(SPatternMatch& ms, int i, const char* s, const char* e);
// Pushes every capture (or the whole match when there are none and s is
// not null) and answers their count.
int PushPatternCaptures(SPatternMatch& ms, const char* s, const char* e);

}  // namespace EScr::Sandbox
