/*
 * Matches Lua patterns by backtracking, with bounds on recursion, captures and time.
 * BeginPatternMatch ties an SPatternMatch to a subject, MatchPatternAt tries one start position,
 * and PushPatternCaptures turns the captures left in the record into Lua values. Inside,
 * MatchPatternNode walks the pattern and hands captures and repetitions to helpers that come back
 * to it through MatchPatternNested. The matching functions answer the end of the match or null,
 * and a capture that fails is undone first, so the next attempt finds the record as it was. The
 * pattern ends at its zero byte, the subject at its given length.
 */
#include "Script/Sandbox/PatternMatcher.h"

#include <cctype>
#include <cstring>

#include "Script/Lua/LuaStateBlock.h"

namespace EScr::Sandbox {
namespace {

constexpr char kPatternEscape = '%';
constexpr const char* kPatternSpecials = "^$*+?.([%-";
// Both marks are negative so that they can share m_Length with real lengths, which start at 0.
constexpr ptrdiff_t kPatternCaptureUnfinished = -1;
constexpr ptrdiff_t kPatternCapturePosition = -2;
// Steps of matching between two looks at the clock.
constexpr int32_t kPatternStepsPerCheck = 4096;

// Where char is signed, a byte such as 0xE4 would be negative, which the ctype functions do not
// accept and which would sort wrongly in set ranges.
inline int PatternByte(char c) { return static_cast<unsigned char>(c); }

[[noreturn]] void RaisePatternError(SPatternMatch& ms, const char* message) {
    // The message goes through "%s" because some messages contain a '%' themselves. luaL_error
    // never returns, but its declaration doesn't say so, hence the line after it.
    luaL_error(ms.m_L, "%s", message);
    __builtin_unreachable();
}

inline void CountPatternSteps(SPatternMatch& ms, ptrdiff_t steps) {
    // A single count is cut to one interval, which also keeps the cast in range. With 10 steps
    // left, a count of 1000000 takes off 4096, falls below zero, refills the counter and looks at
    // the clock once.
    ms.m_StepsLeft -= static_cast<int32_t>(steps < kPatternStepsPerCheck ? steps : kPatternStepsPerCheck);
    if (ms.m_StepsLeft < 0) {
        ms.m_StepsLeft = kPatternStepsPerCheck;
        EnforceScriptDeadline(ms.m_L);
    }
}

const char* MatchPatternNode(SPatternMatch& ms, const char* s, const char* p);

// Every recursive step goes through here.
const char* MatchPatternNested(SPatternMatch& ms, const char* s, const char* p) {
    // The bound protects the C stack, since the pattern and subject decide how deep the recursion
    // goes. An error raised further down skips the decrement below; MatchPatternAt sets the depth
    // back to 0.
    if (ms.m_Depth >= kMaxPatternDepth) RaisePatternError(ms, "pattern too complex");
    ++ms.m_Depth;
    const char* result = MatchPatternNode(ms, s, p);
    --ms.m_Depth;
    return result;
}

// l is the digit character from the pattern: '1' becomes index 0, while '0' becomes -1 and is
// refused. A capture that is still open is refused too, as in "(a%1)".
int CheckPatternCapture(SPatternMatch& ms, int l) {
    l -= '1';
    if (l < 0 || l >= ms.m_Level || ms.m_Captures[l].m_Length == kPatternCaptureUnfinished) {
        RaisePatternError(ms, "invalid capture index");
    }
    return l;
}

int PatternCaptureToClose(SPatternMatch& ms) {
    int level = ms.m_Level;
    // The search runs from the newest capture down, so in "((a)b)" the first ')' closes index 1
    // and the second, finding that one closed, index 0. Position captures carry another mark and
    // are passed over.
    for (level--; level >= 0; level--) {
        if (ms.m_Captures[level].m_Length == kPatternCaptureUnfinished) return level;
    }
    RaisePatternError(ms, "invalid pattern capture");
}

// The end of the single-character class at p.
const char* PatternClassEnd(SPatternMatch& ms, const char* p) {
    switch (*p++) {
        case kPatternEscape:
            if (*p == '\0') RaisePatternError(ms, "malformed pattern (ends with '%')");
            return p + 1;
        case '[':
            if (*p == '^') p++;
            // The test comes after the first character is consumed, so a ']' directly after '[' or
            // '[^' belongs to the set: "[]]" is a set holding only ']'.
            do {  // look for a ']'
                if (*p == '\0') RaisePatternError(ms, "malformed pattern (missing ']')");
                if (*(p++) == kPatternEscape && *p != '\0') p++;  // skip escapes (e.g. '%]')
            } while (*p != ']');
            return p + 1;
        default:
            return p;
    }
}

bool MatchPatternClass(int c, int cl) {
    bool result;
    switch (tolower(cl)) {
        case 'a': result = isalpha(c) != 0; break;
        case 'c': result = iscntrl(c) != 0; break;
        case 'd': result = isdigit(c) != 0; break;
        case 'l': result = islower(c) != 0; break;
        case 'p': result = ispunct(c) != 0; break;
        case 's': result = isspace(c) != 0; break;
        case 'u': result = isupper(c) != 0; break;
        case 'w': result = isalnum(c) != 0; break;
        case 'x': result = isxdigit(c) != 0; break;
        // A pattern cannot contain a zero byte, since it would end there; %z is the way to match
        // one in the subject.
        case 'z': result = c == 0; break;
        // Any other escaped character stands for itself, so "%." matches only a dot.
        default: return cl == c;
    }
    // An upper-case letter is the complement of its class: %D rejects '7' because isdigit accepts
    // it.
    return isupper(cl) ? !result : result;
}

// p points at the '[' of a set, ec at its closing ']'.
bool MatchPatternBracket(SPatternMatch& ms, int c, const char* p, const char* ec) {
    // A set costs its own length in steps, so that a long set tried on many characters still
    // reaches the clock in time.
    CountPatternSteps(ms, ec - p);
    bool found = true;
    // found is the answer for a listed character, so a '^' only has to flip it.
    if (*(p + 1) == '^') {
        found = false;
        p++;  // skip the '^'
    }
    while (++p < ec) {
        if (*p == kPatternEscape) {
            p++;
            if (MatchPatternClass(c, PatternByte(*p))) return found;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            // In "[a-c]" p moves from 'a' to 'c' and a 'b' lies between them. In "[a-]" the '-'
            // stands just before the closing bracket, so it is no range and is compared as itself.
            p += 2;
            if (PatternByte(*(p - 2)) <= c && c <= PatternByte(*p)) return found;
        } else if (PatternByte(*p) == c) {
            return found;
        }
    }
    return !found;
}

bool MatchPatternSingle(SPatternMatch& ms, int c, const char* p, const char* ep) {
    switch (*p) {
        case '.': return true;
        case kPatternEscape: return MatchPatternClass(c, PatternByte(*(p + 1)));
        // ep is one past the class, so ep - 1 is the closing ']'.
        case '[': return MatchPatternBracket(ms, c, p, ep - 1);
        default: return PatternByte(*p) == c;
    }
}

const char* MatchPatternBalance(SPatternMatch& ms, const char* s, const char* p) {
    if (*p == '\0' || *(p + 1) == '\0') RaisePatternError(ms, "unbalanced pattern");
    if (s >= ms.m_SourceEnd || *s != *p) return nullptr;
    const char open = *p;
    const char close = *(p + 1);
    int depth = 1;
    const char* start = s;
    while (++s < ms.m_SourceEnd) {
        // The closing character is tested first, so when both delimiters are the same the next
        // occurrence ends the match. With "%b()" on "(a(b))c" the depth goes 1, 2, 1, 0 and the
        // answer points at 'c'.
        if (*s == close) {
            if (--depth == 0) {
                CountPatternSteps(ms, s - start);
                return s + 1;
            }
        } else if (*s == open) {
            depth++;
        }
    }
    CountPatternSteps(ms, s - start);
    return nullptr;  // the subject ends out of balance
}

// ep points at the suffix, so the rest of the pattern starts at ep + 1. For "a*a" on "aaa", i
// reaches 3, the rest fails at the end of the subject, and with i at 2 it matches the last 'a'.
const char* MatchPatternMaxExpand(SPatternMatch& ms, const char* s, const char* p, const char* ep) {
    ptrdiff_t i = 0;  // counts the maximum expansion of the item
    while (s + i < ms.m_SourceEnd && MatchPatternSingle(ms, PatternByte(*(s + i)), p, ep)) i++;
    CountPatternSteps(ms, i);
    // try with the maximum repetitions, then fewer
    while (i >= 0) {
        const char* result = MatchPatternNested(ms, s + i, ep + 1);
        if (result != nullptr) return result;
        i--;
    }
    return nullptr;
}

// The rest is tried before each further repetition, so the shortest expansion wins: ".-b" on
// "aabb" ends after the first 'b'.
const char* MatchPatternMinExpand(SPatternMatch& ms, const char* s, const char* p, const char* ep) {
    for (;;) {
        const char* result = MatchPatternNested(ms, s, ep + 1);
        if (result != nullptr) return result;
        if (s < ms.m_SourceEnd && MatchPatternSingle(ms, PatternByte(*s), p, ep)) {
            s++;  // try with one more repetition
        } else {
            return nullptr;
        }
    }
}

const char* MatchPatternStartCapture(SPatternMatch& ms, const char* s, const char* p, ptrdiff_t what) {
    const int level = ms.m_Level;
    if (level >= kMaxPatternCaptures) RaisePatternError(ms, "too many captures");
    // The capture is entered before the rest is matched, because a later ')' or back reference
    // looks it up. The starting length is the mark in what: still open, or position only.
    ms.m_Captures[level].m_Init = s;
    ms.m_Captures[level].m_Length = what;
    ms.m_Level = level + 1;
    const char* result = MatchPatternNested(ms, s, p);
    if (result == nullptr) ms.m_Level--;  // undo the capture
    return result;
}

const char* MatchPatternEndCapture(SPatternMatch& ms, const char* s, const char* p) {
    const int l = PatternCaptureToClose(ms);
    ms.m_Captures[l].m_Length = s - ms.m_Captures[l].m_Init;  // close the capture
    const char* result = MatchPatternNested(ms, s, p);
    // Reopening it lets an earlier repetition back off and close the same capture at another
    // place.
    if (result == nullptr) ms.m_Captures[l].m_Length = kPatternCaptureUnfinished;  // undo the capture
    return result;
}

const char* MatchPatternBackReference(SPatternMatch& ms, const char* s, int l) {
    l = CheckPatternCapture(ms, l);
    const ptrdiff_t length = ms.m_Captures[l].m_Length;
    // A position capture has no text and never matches.
    if (length < 0 || ms.m_SourceEnd - s < length) return nullptr;
    CountPatternSteps(ms, length);
    // memcmp, since captured text may contain zero bytes. For "(.)%1" on "aab" the captured 'a' is
    // compared with the second one and the match ends at offset 2.
    if (memcmp(ms.m_Captures[l].m_Init, s, static_cast<size_t>(length)) != 0) return nullptr;
    return s + length;
}

// The matcher proper: the pattern at p against the subject at s.  Simple
// items loop; only captures and repetitions recurse.
const char* MatchPatternNode(SPatternMatch& ms, const char* s, const char* p) {
    for (;;) {
        CountPatternSteps(ms, 1);
        switch (*p) {
            case '(':
                if (*(p + 1) == ')') return MatchPatternStartCapture(ms, s, p + 2, kPatternCapturePosition);
                return MatchPatternStartCapture(ms, s, p + 1, kPatternCaptureUnfinished);
            case ')':
                return MatchPatternEndCapture(ms, s, p + 1);
            case '\0':  // end of pattern
                // Reaching the end of the pattern is success wherever s stands; the subject need
                // not be used up.
                return s;
            case '$':
                if (*(p + 1) == '\0') return s == ms.m_SourceEnd ? s : nullptr;
                break;  // else an ordinary character
            case kPatternEscape:
                if (*(p + 1) == 'b') {
                    s = MatchPatternBalance(ms, s, p + 2);
                    if (s == nullptr) return nullptr;
                    // Past the '%', the 'b' and the two delimiters, which MatchPatternBalance has
                    // checked are there.
                    p += 4;
                    continue;
                }
                if (*(p + 1) == 'f') {
                    p += 2;
                    if (*p != '[') RaisePatternError(ms, "missing '[' after '%f' in pattern");
                    const char* ep = PatternClassEnd(ms, p);
                    // The subject counts as having a zero byte before its start and after its end.
                    // "%f[%w]" on " hi" passes at offset 1, where the space is outside the set and
                    // 'h' inside; s does not move.
                    const int previous = s == ms.m_SourceInit ? 0 : PatternByte(*(s - 1));
                    const int current = s < ms.m_SourceEnd ? PatternByte(*s) : 0;
                    if (MatchPatternBracket(ms, previous, p, ep - 1) || !MatchPatternBracket(ms, current, p, ep - 1)) {
                        return nullptr;
                    }
                    p = ep;
                    continue;
                }
                if (isdigit(PatternByte(*(p + 1)))) {
                    s = MatchPatternBackReference(ms, s, PatternByte(*(p + 1)));
                    if (s == nullptr) return nullptr;
                    p += 2;
                    continue;
                }
                break;  // else a character class
            default:
                break;
        }
        // One character class, maybe followed by a repetition suffix.
        const char* ep = PatternClassEnd(ms, p);
        const bool matched = s < ms.m_SourceEnd && MatchPatternSingle(ms, PatternByte(*s), p, ep);
        switch (*ep) {
            case '?':
                if (matched) {
                    const char* result = MatchPatternNested(ms, s + 1, ep + 1);
                    if (result != nullptr) return result;
                }
                // Taking the character led nowhere, or it did not fit, so the item is skipped:
                // "a?ab" on "ab" first spends the 'a' on the optional item, fails, and then
                // matches without it.
                p = ep + 1;
                continue;
            case '*':
                return MatchPatternMaxExpand(ms, s, p, ep);
            case '+':
                // The first character is required and already matched; what follows behaves like
                // '*' from s + 1.
                return matched ? MatchPatternMaxExpand(ms, s + 1, p, ep) : nullptr;
            case '-':
                return MatchPatternMinExpand(ms, s, p, ep);
            default:
                if (!matched) return nullptr;
                s++;
                p = ep;
                continue;
        }
    }
}

}  // namespace

void CheckPatternLength(lua_State* L, const char* pattern) {
    // strnlen reads one character past the limit at most, so an overlong pattern is refused
    // without walking all of it.
    if (strnlen(pattern, kMaxPatternLength + 1) > kMaxPatternLength) luaL_error(L, "pattern too long");
}

bool IsPlainPattern(const char* pattern) { return strpbrk(pattern, kPatternSpecials) == nullptr; }

// Only pointers into the subject are kept, so it must stay alive until the captures have been
// pushed.
void BeginPatternMatch(SPatternMatch& ms, lua_State* L, const char* source, size_t length) {
    ms.m_L = L;
    ms.m_SourceInit = source;
    ms.m_SourceEnd = source + length;
    ms.m_Level = 0;
    ms.m_Depth = 0;
    ms.m_StepsLeft = kPatternStepsPerCheck;
}

const char* MatchPatternAt(SPatternMatch& ms, const char* s, const char* pattern) {
    // The step counter is left alone here, so many short attempts at successive positions add up
    // to a look at the clock. A leading '^' must already be removed by the caller, since the
    // matcher would take it as an ordinary character.
    ms.m_Level = 0;
    ms.m_Depth = 0;
    return MatchPatternNested(ms, s, pattern);
}

void CountPatternWork(SPatternMatch& ms, size_t amount) {
    // The amount is cut before the conversion, as a huge size_t could turn negative and give steps
    // back.
    CountPatternSteps(ms, amount > static_cast<size_t>(kPatternStepsPerCheck) ? kPatternStepsPerCheck
                                                                                : static_cast<ptrdiff_t>(amount));
}

void PushPatternCapture(SPatternMatch& ms, int i, const char* s, const char* e) {
    if (i >= ms.m_Level) {
        // i counts from 0. Without captures, index 0 stands for the whole match and any higher
        // index is an error.
        if (i != 0) RaisePatternError(ms, "invalid capture index");
        lua_pushlstring(ms.m_L, s, static_cast<size_t>(e - s));  // the whole match
        return;
    }
    const ptrdiff_t length = ms.m_Captures[i].m_Length;
    // A pattern such as "(a" can match to its end with the capture still open; the mistake is
    // noticed only here.
    if (length == kPatternCaptureUnfinished) RaisePatternError(ms, "unfinished capture");
    if (length == kPatternCapturePosition) {
        // Script positions start at 1, so a position capture at offset 3 gives 4.
        lua_pushinteger(ms.m_L, ms.m_Captures[i].m_Init - ms.m_SourceInit + 1);
    } else {
        lua_pushlstring(ms.m_L, ms.m_Captures[i].m_Init, static_cast<size_t>(length));
    }
}

int PushPatternCaptures(SPatternMatch& ms, const char* s, const char* e) {
    // With a null s and no captures nothing is pushed, which suits a caller that wants captures
    // but not the whole match.
    const int count = (ms.m_Level == 0 && s != nullptr) ? 1 : ms.m_Level;
    luaL_checkstack(ms.m_L, count, "too many captures");
    for (int i = 0; i < count; i++) PushPatternCapture(ms, i, s, e);
    return count;
}

}  // namespace EScr::Sandbox
