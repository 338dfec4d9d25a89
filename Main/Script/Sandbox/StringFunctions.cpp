// The string library functions that the sandbox replaces: pattern matching
// through our own matcher, and the functions that build a long result
// through a builder that grows in proportion to the result.  Arguments,
// results and error messages are those of the Lua 5.1 library.

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "Script/Lua/LuaStateBlock.h"
#include "Script/Sandbox/PatternMatcher.h"
#include "Script/Sandbox/SandboxArguments.h"
#include "Script/Sandbox/SandboxLibrary.h"
#include "Script/Sandbox/StringBuilder.h"

namespace EScr::Sandbox {
namespace {

// A string position relative to the end when negative, 0 when before the
// start.
ptrdiff_t StringPosition(ptrdiff_t position, size_t length) {
    // With length 5, -1 becomes 5, while -7 becomes -1 and is then raised to 0. The sum cannot
    // overflow, because the length is added only to a negative position.
    if (position < 0) position += static_cast<ptrdiff_t>(length) + 1;
    return position >= 0 ? position : 0;
}

// Shared body of find and match. Only find may take the plain search, and only find puts the two
// positions in front of the captures.
int FindOrMatch(lua_State* L, bool find) {
    size_t length = 0;
    size_t patternLength = 0;
    const char* s = luaL_checklstring(L, 1, &length);
    const char* p = luaL_checklstring(L, 2, &patternLength);
    // Script positions count from 1 and init from 0, so position 0 gives -1 and is raised below. A
    // start past the end is cut to the length, so find("abc", "", 10) still succeeds, with 4 and
    // 3.
    ptrdiff_t init = StringPosition(OptClampedInteger(L, 3, 1), length) - 1;
    if (init < 0) {
        init = 0;
    } else if (static_cast<size_t>(init) > length) {
        init = static_cast<ptrdiff_t>(length);
    }
    // The matcher is skipped only for find: match has no plain flag, and its captures come from
    // the matcher's state.
    if (find && (lua_toboolean(L, 4) || IsPlainPattern(p))) {
        // A plain search in linear time whatever the texts.
        const void* found = memmem(s + init, length - static_cast<size_t>(init), p, patternLength);
        if (found != nullptr) {
            const ptrdiff_t at = static_cast<const char*>(found) - s;
            lua_pushinteger(L, at + 1);
            lua_pushinteger(L, at + static_cast<ptrdiff_t>(patternLength));
            return 2;
        }
    } else {
        CheckPatternLength(L, p);
        SPatternMatch ms;
        BeginPatternMatch(ms, L, s, length);
        const bool anchor = *p == '^';
        if (anchor) p++;
        // The end of the subject is a valid start too: a pattern that can match nothing succeeds
        // there, even in an empty subject.
        for (size_t at = static_cast<size_t>(init); at <= length; at++) {
            const char* s1 = s + at;
            const char* end = MatchPatternAt(ms, s1, p);
            if (end != nullptr) {
                // match answers the whole match when there are no captures. find passes nulls
                // instead, so that only real captures follow its positions: "l+" in "hello" covers
                // offsets 2 to 4 and gives 3 and 4.
                if (!find) return PushPatternCaptures(ms, s1, end);
                lua_pushinteger(L, s1 - s + 1);
                lua_pushinteger(L, end - s);
                return PushPatternCaptures(ms, nullptr, nullptr) + 2;
            }
            // The "^" was removed from p, so the anchor is kept only by stopping after the first
            // start, which is init and not necessarily the beginning of the subject.
            if (anchor) break;
        }
    }
    lua_pushnil(L);
    return 1;
}

// The iterator of gmatch: upvalues are the subject, the pattern and the
// position to go on from.  As in Lua 5.1, "^" is no anchor here.
int GmatchStep(lua_State* L) {
    size_t length = 0;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &length);
    const char* p = lua_tostring(L, lua_upvalueindex(2));
    const lua_Integer position = lua_tointeger(L, lua_upvalueindex(3));
    SPatternMatch ms;
    BeginPatternMatch(ms, L, s, length);
    for (size_t at = position < 0 ? 0 : static_cast<size_t>(position); at <= length; at++) {
        const char* src = s + at;
        const char* end = MatchPatternAt(ms, src, p);
        if (end != nullptr) {
            // With "x*" on "ab", the empty matches at 0, 1 and 2 store 1, 2 and 3. As 3 is past
            // the length, the next call tries nothing and returns no value, which ends a for loop.
            lua_Integer next = end - s;
            if (end == src) next++;  // an empty match: go on at least one position
            lua_pushinteger(L, next);
            // Storing the position pops it, so that only the captures are left to return. An error
            // in the matcher comes before this and leaves the position as it was.
            lua_replace(L, lua_upvalueindex(3));
            return PushPatternCaptures(ms, src, end);
        }
    }
    return 0;
}

// Expands the replacement text for one match s..e: %0 is the whole match, %1 to %9 are captures,
// and any other escaped character stands for itself. For the match "ab", "<%0>" appends "<ab>".
void AppendGsubTemplate(SPatternMatch& ms, SStringBuilder& out, const char* s, const char* e) {
    lua_State* L = ms.m_L;
    size_t length = 0;
    const char* text = lua_tolstring(L, 3, &length);
    // The text is walked again for every match, so its length is counted each time; many matches
    // with a long replacement would otherwise escape the time limit.
    CountPatternWork(ms, length);
    for (size_t i = 0; i < length; i++) {
        if (text[i] != '%') {
            AppendCharToString(out, text[i]);
            continue;
        }
        i++;  // skip the escape; a '%' at the end escapes the terminating zero, as in Lua 5.1
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!isdigit(c)) {
            AppendCharToString(out, text[i]);
        } else if (c == '0') {
            AppendToString(out, s, static_cast<size_t>(e - s));
        } else {
            // Captures are numbered from 0 here, so %1 asks for 0, which is the whole match when
            // the pattern has no captures. The pushed value must stay on the stack until it is
            // copied, because growing the builder allocates and may collect garbage.
            PushPatternCapture(ms, c - '1', s, e);
            size_t captureLength = 0;
            const char* capture = lua_tolstring(L, -1, &captureLength);
            AppendToString(out, capture, captureLength);
            lua_pop(L, 1);
        }
    }
}

// Appends the replacement for one match. A function or table leaves one value on the stack for the
// shared checks at the end; text is appended directly and returns early. Each path leaves the
// stack as it found it, so that many matches do not pile up values.
void AppendGsubValue(SPatternMatch& ms, SStringBuilder& out, const char* s, const char* e) {
    lua_State* L = ms.m_L;
    switch (lua_type(L, 3)) {
        case LUA_TNUMBER:
        case LUA_TSTRING:
            AppendGsubTemplate(ms, out, s, e);
            return;
        case LUA_TFUNCTION: {
            lua_pushvalue(L, 3);
            const int count = PushPatternCaptures(ms, s, e);
            lua_call(L, count, 1);
            break;
        }
        default:  // a table
            // The key is the first capture, or the whole match without captures. The lookup is not
            // raw, so an __index metamethod can supply the value.
            PushPatternCapture(ms, 0, s, e);
            lua_gettable(L, 3);
            break;
    }
    if (!lua_toboolean(L, -1)) {  // nil or false: keep the original text
        lua_pop(L, 1);
        // The original text takes the place of the rejected value, so the code below can append
        // either in the same way.
        lua_pushlstring(L, s, static_cast<size_t>(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    size_t length = 0;
    const char* value = lua_tolstring(L, -1, &length);
    AppendToString(out, value, length);
    lua_pop(L, 1);
}

// Characters of one result mapped one by one.
template <typename TMap>
int MapStringBytes(lua_State* L, TMap map) {
    size_t length = 0;
    const char* s = luaL_checklstring(L, 1, &length);
    SStringBuilder out;
    // The block has the exact final size, so the loop can write into it without growth checks. The
    // length must then be set by hand, since PushBuiltString copies only m_Length bytes.
    BeginString(out, L, length);
    for (size_t i = 0; i < length; i++) out.m_Data[i] = map(s, length, i);
    out.m_Length = length;
    PushBuiltString(out);
    return 1;
}

// --- string.format -----------------------------------------------------------

constexpr const char kFormatFlags[] = "-+ #0";
// Longest formatted item: a width and a precision of two digits each keep
// every conversion below it.
constexpr size_t kFormatMaxItem = 512;
// '%', the flags, two digits of width, '.', two of precision, the length
// modifier and the conversion.
constexpr size_t kFormatMaxSpec = sizeof(kFormatFlags) + 2 + 10;

// Copies one conversion specification ("%" and what follows up to the
// conversion character) into spec; answers the conversion character's
// position.
const char* ScanFormatSpec(lua_State* L, const char* format, char* spec) {
    const char* p = format;
    while (*p != '\0' && strchr(kFormatFlags, *p) != nullptr) p++;
    // The array's size counts its terminating zero, so five flags pass and a sixth raises the
    // error. This also bounds what is copied into spec.
    if (static_cast<size_t>(p - format) >= sizeof(kFormatFlags)) luaL_error(L, "invalid format (repeated flags)");
    if (isdigit(static_cast<unsigned char>(*p))) p++;  // width
    if (isdigit(static_cast<unsigned char>(*p))) p++;  // (2 digits at most)
    if (*p == '.') {
        p++;
        if (isdigit(static_cast<unsigned char>(*p))) p++;  // precision
        if (isdigit(static_cast<unsigned char>(*p))) p++;  // (2 digits at most)
    }
    // At most two digits were taken above, so a digit left here is a third one: "%123d" stops at
    // the 3.
    if (isdigit(static_cast<unsigned char>(*p))) luaL_error(L, "invalid format (width or precision too long)");
    *(spec++) = '%';
    // The count includes the conversion character: for "%5.2f", p is 3 past format and 4
    // characters are copied. The longest case, five flags with full width and precision, needs 14
    // bytes including '%', a later 'l' and the zero, which fits kFormatMaxSpec.
    const size_t count = static_cast<size_t>(p - format) + 1;
    memcpy(spec, format, count);
    spec[count] = '\0';
    return p;
}

// Puts the "long" modifier before the conversion character.
void AddFormatLongModifier(char* spec) {
    // "%5d" becomes "%5ld". The callers pass a long, so without the modifier snprintf would read
    // an argument of the wrong type. The string grows by one byte, for which spec must have room.
    const size_t length = strlen(spec);
    const char conversion = spec[length - 1];
    spec[length - 1] = 'l';
    spec[length] = conversion;
    spec[length + 1] = '\0';
}

// Number to integer conversions as the x86-64 library does them, without
// their undefined cases: out of range (and NaN) gives the lowest value.
int FormatNumberToInt(lua_Number n) {
    return (n >= -2147483648.0 && n < 2147483648.0) ? static_cast<int>(n) : INT_MIN;
}
long FormatNumberToLong(lua_Number n) {
    return (n >= -9223372036854775808.0 && n < 9223372036854775808.0) ? static_cast<long>(n) : LONG_MIN;
}
unsigned long FormatNumberToUnsignedLong(lua_Number n) {
    // The upper half does not fit a signed long, so 2^63 is taken off before the conversion and
    // put back as the top bit. From 2^64 on, the inner conversion gives the lowest value, whose
    // top bit the xor clears, so the result is 0. Negative numbers wrap: -1 gives
    // 18446744073709551615.
    if (n >= 9223372036854775808.0) {
        return static_cast<unsigned long>(FormatNumberToLong(n - 9223372036854775808.0)) ^ (1ul << 63);
    }
    return static_cast<unsigned long>(FormatNumberToLong(n));
}

// Writes the argument as a Lua string literal. It goes straight into the builder because its
// length has no bound that the fixed item buffer could hold.
void AppendQuoted(lua_State* L, SStringBuilder& out, int arg) {
    size_t length = 0;
    const char* s = luaL_checklstring(L, arg, &length);
    AppendCharToString(out, '"');
    for (size_t i = 0; i < length; i++) {
        switch (s[i]) {
            case '"':
            case '\\':
            case '\n':
                // A newline stays a real newline behind a backslash, which Lua reads back as a
                // newline inside a literal.
                AppendCharToString(out, '\\');
                AppendCharToString(out, s[i]);
                break;
            case '\r': AppendToString(out, "\\r", 2); break;
            // Three digits are written so that a digit following in the text is not read as part
            // of the escape.
            case '\0': AppendToString(out, "\\000", 4); break;
            default: AppendCharToString(out, s[i]); break;
        }
    }
    AppendCharToString(out, '"');
    EnforceScriptDeadline(L);
}

// Formats one item into item; false when it went into out directly.
bool FormatItem(lua_State* L, SStringBuilder& out, int arg, char* spec, char conversion, char* item) {
    switch (conversion) {
        case 'c':
            snprintf(item, kFormatMaxItem, spec, FormatNumberToInt(luaL_checknumber(L, arg)));
            return true;
        case 'd':
        case 'i':
            AddFormatLongModifier(spec);
            snprintf(item, kFormatMaxItem, spec, FormatNumberToLong(luaL_checknumber(L, arg)));
            return true;
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            AddFormatLongModifier(spec);
            snprintf(item, kFormatMaxItem, spec, FormatNumberToUnsignedLong(luaL_checknumber(L, arg)));
            return true;
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G':
            // The longest case is %f: a sign, 309 digits, the point and 99 decimals make 410
            // characters, below kFormatMaxItem.
            snprintf(item, kFormatMaxItem, spec, static_cast<double>(luaL_checknumber(L, arg)));
            return true;
        case 'q':
            AppendQuoted(L, out, arg);
            return false;
        case 's': {
            size_t length = 0;
            const char* s = luaL_checklstring(L, arg, &length);
            // A width has at most two digits, so it cannot pad a text of 100 characters or more,
            // and copying gives the same text. Whatever goes on to snprintf is shorter than 100 or
            // cut by a precision of at most 99, so it fits item.
            if (strchr(spec, '.') == nullptr && length >= 100) {
                // No precision, and too long to be formatted: kept as it is.
                AppendToString(out, s, length);
                return false;
            }
            snprintf(item, kFormatMaxItem, spec, s);
            return true;
        }
        // A '%' at the end of the format also arrives here, with the terminating zero as its
        // conversion. The error leaves the function, so the caller does not read on past the end.
        default:
            luaL_error(L, "invalid option '%%%c' to 'format'", conversion);
            return false;
    }
}

}  // namespace

int SandboxStringFind(lua_State* L) { return FindOrMatch(L, true); }
int SandboxStringMatch(lua_State* L) { return FindOrMatch(L, false); }

int SandboxStringGmatch(lua_State* L) {
    // The check also turns a number argument into a string in place, so the closure below holds
    // real strings.
    luaL_checkstring(L, 1);
    CheckPatternLength(L, luaL_checkstring(L, 2));
    // Extra arguments are dropped so that the subject, the pattern and the position become
    // upvalues 1, 2 and 3, as GmatchStep expects.
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, GmatchStep, 3);
    return 1;
}

// Walks the subject once, appending a replacement for each match and copying the characters
// between matches. The subject and the replacement stay at stack indexes 1 and 3 throughout, where
// the helpers and the raw pointers rely on them.
int SandboxStringGsub(lua_State* L) {
    size_t length = 0;
    const char* src = luaL_checklstring(L, 1, &length);
    const char* p = luaL_checkstring(L, 2);
    const int replacementType = lua_type(L, 3);
    // The default is no real limit: there can be at most one match per character and one more at
    // the end. Replacing "" by "-" in "abc" makes four and gives "-a-b-c-".
    const lua_Integer maxReplacements = OptClampedInteger(L, 4, static_cast<lua_Integer>(length) + 1);
    const bool anchor = *p == '^';
    if (anchor) p++;
    luaL_argcheck(L,
                  replacementType == LUA_TNUMBER || replacementType == LUA_TSTRING ||
                      replacementType == LUA_TFUNCTION || replacementType == LUA_TTABLE,
                  3, "string/function/table expected");
    CheckPatternLength(L, p);
    SStringBuilder out;
    BeginString(out, L, length);
    SPatternMatch ms;
    BeginPatternMatch(ms, L, src, length);
    lua_Integer count = 0;
    while (count < maxReplacements) {
        const char* end = MatchPatternAt(ms, src, p);
        if (end != nullptr) {
            count++;
            AppendGsubValue(ms, out, src, end);
        }
        // Each round must advance or stop. A match with characters moves to its end; an empty
        // match or none copies one character, and at the end of the subject the loop breaks, as
        // the same empty match would otherwise repeat.
        if (end != nullptr && end > src) {
            src = end;
        } else if (src < ms.m_SourceEnd) {
            AppendCharToString(out, *src++);
        } else {
            break;
        }
        if (anchor) break;
    }
    // Copies what the loop left over after the limit or an anchored attempt. A limit of zero or
    // less skips the loop, so the whole subject is copied with a count of 0.
    AppendToString(out, src, static_cast<size_t>(ms.m_SourceEnd - src));
    PushBuiltString(out);
    lua_pushinteger(L, count);
    return 2;
}

int SandboxStringRep(lua_State* L) {
    size_t length = 0;
    const char* s = luaL_checklstring(L, 1, &length);
    const lua_Integer count = CheckClampedInteger(L, 2);
    if (count <= 0 || length == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    // Dividing avoids an overflow in the product below, and the early return has already ruled out
    // a length of zero.
    if (static_cast<uint64_t>(count) > kMaxBuiltStringLength / length) luaL_error(L, "resulting string too large");
    const size_t total = length * static_cast<size_t>(count);
    // Refuses the result before anything is built, counting room for both the block and the final
    // string.
    CheckResultSize(L, total);
    SStringBuilder out;
    BeginString(out, L, total);
    memcpy(out.m_Data, s, length);
    size_t filled = length;
    while (filled < total) {  // doubling copies
        // Each pass copies the filled part behind itself, at most doubling it: 3 bytes repeated 5
        // times fill 3, 6, 12 and then 15. The chunk is not larger than the filled part, so source
        // and target do not overlap.
        const size_t chunk = filled < total - filled ? filled : total - filled;
        memcpy(out.m_Data + filled, out.m_Data, chunk);
        filled += chunk;
    }
    out.m_Length = total;
    PushBuiltString(out);
    return 1;
}

int SandboxStringUpper(lua_State* L) {
    return MapStringBytes(L, [](const char* s, size_t, size_t i) {
        return static_cast<char>(toupper(static_cast<unsigned char>(s[i])));
    });
}

int SandboxStringLower(lua_State* L) {
    return MapStringBytes(L, [](const char* s, size_t, size_t i) {
        return static_cast<char>(tolower(static_cast<unsigned char>(s[i])));
    });
}

int SandboxStringReverse(lua_State* L) {
    // The map is called only with i below length, so the index stays within the text and an empty
    // string is not read.
    return MapStringBytes(L, [](const char* s, size_t length, size_t i) { return s[length - 1 - i]; });
}

int SandboxStringFormat(lua_State* L) {
    // Must be read before BeginString, whose block lands at top + 1 and would otherwise pass for
    // one more argument.
    const int top = lua_gettop(L);
    int arg = 1;
    size_t length = 0;
    const char* format = luaL_checklstring(L, arg, &length);
    const char* formatEnd = format + length;
    SStringBuilder out;
    BeginString(out, L, length);
    while (format < formatEnd) {
        // Runs are bounded by the length and not by a zero byte, so zero bytes between items are
        // kept.
        if (*format != '%') {
            // Copy the run up to the next item at once.
            const void* next = memchr(format, '%', static_cast<size_t>(formatEnd - format));
            const char* runEnd = next != nullptr ? static_cast<const char*>(next) : formatEnd;
            AppendToString(out, format, static_cast<size_t>(runEnd - format));
            format = runEnd;
            EnforceScriptDeadline(L);
        } else if (*++format == '%') {
            AppendCharToString(out, *format++);  // %%
        } else {
            char spec[kFormatMaxSpec];
            char item[kFormatMaxItem];
            // The argument is checked before the specification is read, so a missing one is
            // reported even when the specification is invalid too.
            if (++arg > top) luaL_argerror(L, arg, "no value");
            format = ScanFormatSpec(L, format, spec);
            const char conversion = *format++;
            // A false answer means the text is already in the builder and item was not filled, so
            // it must not be read.
            if (FormatItem(L, out, arg, spec, conversion, item)) AppendToString(out, item, strlen(item));
        }
    }
    PushBuiltString(out);
    return 1;
}

}  // namespace EScr::Sandbox
