// The sandbox's library functions answer exactly what the Lua 5.1 library
// answers wherever the library itself is safe: results and error messages
// of a table of expressions are compared with a plain state that has the
// library's own functions.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Script/Lua/tests/LuaTestSupport.h"

namespace {

using EScrTest::CLuaTest;

// The results (or the error) of a chunk as text, in a form that shows every
// byte and the exact value of every number.
std::string DescribeOutcome(lua_State* L, int status, int base) {
    // Turns the stack slots from base to the top into one line and then removes them. Results 1
    // and 'a' give 1, "a"; a nonzero status puts "error " in front of the message, so a failure
    // cannot equal a success that returns the same string. No results give an empty text.
    std::string text = status == 0 ? "" : "error ";
    for (int i = base; i <= lua_gettop(L); i++) {
        // Large enough for both uses: %.17g needs at most 24 characters for a double, as in
        // -1.7976931348623157e+308, and a byte escape needs four, each plus the terminating zero.
        char number[40];
        // The switch is on the actual type, not on what a value converts to, so the number 12 and
        // the string '12' give different texts. It also keeps lua_tolstring away from numbers,
        // which it would change into strings in place.
        switch (lua_type(L, i)) {
            case LUA_TNUMBER:
                // Seventeen significant digits tell any two different doubles apart: 0.1 appears
                // as 0.10000000000000001, so a difference in the last bit shows up.
                snprintf(number, sizeof number, "%.17g", lua_tonumber(L, i));
                text += number;
                break;
            case LUA_TSTRING: {
                // The length comes from Lua because strings may hold zero bytes, at which a C
                // string would end.
                size_t length = 0;
                const char* s = lua_tolstring(L, i, &length);
                text += '"';
                for (size_t k = 0; k < length; k++) {
                    // Where char is signed, byte 200 would be negative: it would fail the range
                    // test and then print as a huge unsigned number. The cast makes it \200.
                    const unsigned char c = static_cast<unsigned char>(s[k]);
                    // The backslash is escaped as well, as \092, so that a literal backslash
                    // followed by digits cannot be mistaken for an escaped byte. A zero byte
                    // becomes \000.
                    if (c >= 32 && c < 127 && c != '\\') {
                        text += static_cast<char>(c);
                    } else {
                        snprintf(number, sizeof number, "\\%03u", c);
                        text += number;
                    }
                }
                text += '"';
                break;
            }
            case LUA_TBOOLEAN: text += lua_toboolean(L, i) ? "true" : "false"; break;
            // Nil, tables, functions and threads appear by type name only. Their addresses differ
            // between the two states, so printing them would make equal answers look different;
            // the contents of a returned table are therefore not compared.
            default: text += luaL_typename(L, i); break;
        }
        text += i < lua_gettop(L) ? ", " : "";
    }
    // base is one above the height before the chunk was loaded, so this restores that height and
    // the next case starts from the same stack.
    lua_settop(L, base - 1);
    return text;
}

// Keeps a plain Lua state next to the sandboxed state of CLuaTest. Each chunk runs in both,
// DescribeOutcome turns both outcomes into text, and the texts must be equal. The expected answers
// are therefore nowhere written down: the library linked into the test supplies them.
class SandboxLibrary : public CLuaTest {
protected:
    void SetUp() override {
        CLuaTest::SetUp();
        // luaL_newstate opens no libraries, so the reference holds only what the loop below adds.
        // In Lua 5.1 luaopen_base also registers the coroutine table, which the coroutine cases
        // need.
        m_Reference = luaL_newstate();
        for (lua_CFunction open : {luaopen_base, luaopen_string, luaopen_table}) {
            // Lua 5.1 expects the openers to be called through Lua, not directly as C functions.
            // Asking for no results leaves the stack empty.
            lua_pushcfunction(m_Reference, open);
            lua_call(m_Reference, 0, 0);
        }
    }
    void TearDown() override {
        lua_close(m_Reference);
        CLuaTest::TearDown();
    }

    std::string InReference(const std::string& chunk) {
        // The first slot the chunk's results, or its error message, will take.
        const int base = lua_gettop(m_Reference) + 1;
        // The '=' makes Lua use "case" as the chunk name as it stands. InSandbox passes the same
        // name, so positions in messages, such as case:1:, agree. A compile error leaves its
        // message on the stack and skips the call, and is described like a runtime error.
        int status = luaL_loadbuffer(m_Reference, chunk.data(), chunk.size(), "=case");
        // LUA_MULTRET keeps every result, so a function that returns one value too many or too few
        // is noticed.
        if (status == 0) status = lua_pcall(m_Reference, 0, LUA_MULTRET, 0);
        return DescribeOutcome(m_Reference, status, base);
    }
    std::string InSandbox(const std::string& chunk) {
        const int base = lua_gettop(L()) + 1;
        int status = luaL_loadbuffer(L(), chunk.data(), chunk.size(), "=case");
        // The only step that differs from InReference: the call goes through the state's own
        // ProtectedCall instead of lua_pcall. Keep the rest of the two methods alike, or the texts
        // will differ for reasons that have nothing to do with the functions tested.
        if (status == 0) status = m_State->ProtectedCall(0, LUA_MULTRET, 0);
        return DescribeOutcome(L(), status, base);
    }
    // The sandbox's function is another than the library's.
    void ExpectReplaced(const char* library, const char* name) {
        // Leaves the library table and the function on each of the two stacks, so index -1 below
        // is the function in both.
        for (lua_State* state : {L(), m_Reference}) {
            lua_getglobal(state, library);
            lua_getfield(state, -1, name);
        }
        // lua_tocfunction gives null for nil, and null also differs from the library's pointer.
        // Without this check a function missing from the sandbox would pass as replaced.
        EXPECT_FALSE(lua_isnil(L(), -1)) << library << "." << name;
        EXPECT_NE(lua_tocfunction(L(), -1), lua_tocfunction(m_Reference, -1)) << library << "." << name;
        lua_settop(L(), 0);
        lua_settop(m_Reference, 0);
    }
    // Errors count as answers: a case in which both states fail passes only if the messages match
    // exactly.
    void ExpectSameAsLibrary(const char* const* expressions, size_t count) {
        for (size_t i = 0; i < count; i++) {
            // Only an expression can follow return, so cases that need statements wrap them in a
            // function and call it at once.
            const std::string chunk = std::string("return ") + expressions[i];
            EXPECT_EQ(InSandbox(chunk), InReference(chunk)) << expressions[i];
        }
    }

    // Created in SetUp and closed in TearDown. The test framework builds a new fixture for each
    // test, so tests do not share it, but all cases of one test run in the same pair of states and
    // should not change globals.
    lua_State* m_Reference = nullptr;
};

TEST_F(SandboxLibrary, ReplacesTheUnsafeFunctions) {
    for (const char* name : {"find", "match", "gmatch", "gfind", "gsub", "rep", "upper", "lower", "reverse", "format"}) {
        ExpectReplaced("string", name);
    }
    // These are found by field name in the global table of the same name, as the string functions
    // above are.
    for (const char* name : {"insert", "remove", "concat", "sort"}) ExpectReplaced("table", name);
    ExpectReplaced("coroutine", "resume");
    // unpack and collectgarbage are plain globals. The global table contains itself as _G, so the
    // same lookup by library and name works for them.
    ExpectReplaced("_G", "unpack");
    ExpectReplaced("_G", "collectgarbage");
    // Methods of strings reach the same functions.
    Run("same = ('x').rep == string.rep and ('x').find == string.find");
    // A string's methods come from its metatable, so replacing fields in a new string table alone
    // would leave them pointing at the old functions; the comparison would then give false.
    EXPECT_EQ(Global("same"), "true");
}

// Covers ordinary matches as well as malformed patterns and the capture limit: Lua 5.1 allows 32
// captures, so 32 pairs of '()' match and 33 raise an error. In gmatch a leading '^' is no anchor
// but a plain character, so '^a' is found twice in '^a^a'.
TEST_F(SandboxLibrary, PatternMatchingAnswersAsTheLibrary) {
    // Escapes pass through two languages: "\\0" in C++ is \0 in the Lua source, which Lua reads as
    // a zero byte. A single backslash would put the byte itself into the chunk.
    static const char* const kCases[] = {
        // find: plain and pattern searches, start positions, anchors
        "string.find('hello world', 'o w')",
        "string.find('hello world', 'o', 6)",
        "string.find('hello', 'l', -2)",
        "string.find('hello', 'l', -100)",
        "string.find('hello', '', 10)",
        "string.find('hello', '', 6)",
        "string.find('hello', 'lo', 1e10)",
        "string.find('a.b', '.', 1, true)",
        "string.find('a.b', '%.')",
        "string.find('abc', '^b')",
        "string.find('abc', '^a')",
        "string.find('a^b', 'a^b')",
        "string.find('abc', 'c$')",
        "string.find('a$c', '$c')",
        "string.find('key = value', '(%w+)%s*=%s*(%w+)')",
        "string.find('abc', '()b()')",
        "string.find('', '')",
        "string.find('', 'a*')",
        "string.find('a\\0b\\0c', '\\0', 1, true)",
        "string.find('a\\0b\\0c', '%z')",
        "string.find('a\\0b', 'b\\0', 1, true)",
        "string.find('xa(b', 'a(', 1, true)",
        "string.find('aaa', 'a-b')",
        "string.find('aaab', 'a-b')",
        "string.find('aaab', 'a*b')",
        "string.find('aaab', 'a+b')",
        "string.find('ab', 'a?b')",
        "string.find('b', 'a?b')",
        "string.find(12345, 34)",
        // match: classes, sets, complements
        "string.match('  Hello, World 42!  ', '%a+')",
        "string.match('x = 0x1F;', '0x(%x+)')",
        "string.match('The Cat', '%u%l+')",
        "string.match('tab\\there', '%c')",
        "string.match('a,b;c', '%p')",
        "string.match('word123 rest', '%w+')",
        "string.match('abc123', '%D+')",
        "string.match('  x', '%S')",
        "string.match('ABCdef', '%U+')",
        "string.match('hello-world', '[%w-]+')",
        "string.match('a]b', '[]]')",
        "string.match('a]b', '[^]]+')",
        "string.match('a-b', '[a-]+')",
        "string.match('z-a', '[-z]+')",
        "string.match('date 2024-05-17', '(%d+)-(%d+)-(%d+)')",
        "string.match('f(a(b)c)d', '%b()')",
        "string.match('((', '%b()')",
        "string.match('THE (quick) fox', '%f[%a]%a+')",
        "string.match('THE (quick) fox', '%f[%l]%a+')",
        "string.match('abab', '(ab)%1')",
        "string.match('abcabd', '(ab)c%1')",
        "string.match('xyz', '()y()')",
        "string.match('hello', '(h)(e)(l)(l)(o)')",
        "string.match('hello', '')",
        "string.match('hello', '.-')",
        "string.match('hello', '.-$')",
        "string.match('\\200\\255', '[\\128-\\255]+')",
        "string.match('a\\0b', 'a\\0c')",
        "string.match('x', '()')",
        "string.match('x', '(()x())')",
        // malformed patterns and capture errors
        "string.find('a', '[a')",
        "string.find('a', '[a%')",
        "string.find('a', '%')",
        "string.find('a', '(a')",
        "string.find('a', 'a)')",
        "string.find('a', '%1')",
        "string.find('aa', '(a)%2')",
        "string.find('a', '(a%1)')",
        "string.find('a', '%b')",
        "string.find('a', '%bx')",
        "string.find('a', '%f')",
        "string.find('a', '%fx')",
        "string.find('a', string.rep('()', 32))",
        "string.find('a', string.rep('()', 33))",
        "string.find()",
        "string.find('a')",
        "string.find('a', {})",
        "string.find('a', 'a', 'x')",
        // gmatch
        "(function() local r = {} for k, v in string.gmatch('a=1, b=2, c=3', '(%w+)=(%w+)') do r[#r + 1] = k .. v end return table.concat(r, ';') end)()",
        "(function() local r = {} for w in string.gmatch('one two  three', '%a+') do r[#r + 1] = w end return table.concat(r, '|') end)()",
        "(function() local r = {} for w in string.gmatch('abc', '') do r[#r + 1] = '[' .. w .. ']' end return table.concat(r) end)()",
        "(function() local r = {} for w in string.gmatch('^a^a', '^a') do r[#r + 1] = w end return table.concat(r, ',') end)()",
        "(function() local r = {} for p in string.gmatch('abc', '()') do r[#r + 1] = p end return table.concat(r, ',') end)()",
        "(function() local r = {} for w in string.gmatch('aXbXXc', 'X*') do r[#r + 1] = '<' .. w .. '>' end return table.concat(r) end)()",
        "(function() local r = {} for w in string.gfind('a b', '%a') do r[#r + 1] = w end return table.concat(r) end)()",
        "string.gmatch('a', '[')()",
        "string.gmatch()",
        // gsub
        "string.gsub('hello world', 'o', '0')",
        "string.gsub('hello world', 'o', '0', 1)",
        "string.gsub('hello world', 'o', '0', 0)",
        "string.gsub('hello world', 'o', '0', -1)",
        "string.gsub('hello world', '(%w+)', '<%1>')",
        "string.gsub('hello world', '%w+', '%0 %0')",
        "string.gsub('hello', 'l', '%%')",
        "string.gsub('hello', 'l', 'x%')",
        "string.gsub('abc', '', '%')",
        "string.gsub('abc', '', '-')",
        "string.gsub('abc', '%w', '%1')",
        "string.gsub('abc', '%w', '%2')",
        "string.gsub('abc', '(%w)', '%2')",
        "string.gsub('hello world', '^h', 'H')",
        "string.gsub('hello world', '^w', 'W')",
        "string.gsub('hello', '', 'x', 2)",
        "string.gsub('abc', '%w', string.upper)",
        "string.gsub('abc', '%w', function(c) if c == 'b' then return nil end return c:byte() end)",
        "string.gsub('abc', '%w', function(c) return false end)",
        "string.gsub('abc', '%w', function(c) return {} end)",
        "string.gsub('abc', '%w', function(c) return c .. nil end)",
        "string.gsub('$name is $age', '%$(%w+)', {name = 'Ann', age = 7})",
        "string.gsub('$x', '%$(%w+)', {x = true})",
        "string.gsub('$x', '%$(%w+)', {x = 1.5})",
        "string.gsub('abc', '()', '%1')",
        "string.gsub('abc', '()', {})",
        "string.gsub('a,b,,c', ',', ';')",
        "string.gsub('abc', 'b', 5)",
        "string.gsub('abc', 12, 'x')",
        "string.gsub('a1b22', '%d+', function(d) return #d end)",
        "string.gsub('abc', 'b')",
        "string.gsub('abc', 'b', true)",
        "string.gsub('abc', '(', 'x')",
        "string.gsub('x\\0y', '\\0', '-')",
        "string.gsub('x\\0y', '%z', '-')",
    };
    // The count comes from the array's size, so a case added to the table runs without any other
    // change.
    ExpectSameAsLibrary(kCases, sizeof kCases / sizeof kCases[0]);
}

// The cases sit around the limits of Lua 5.1's format: five flags pass and a sixth is refused, as
// is a width or precision of three digits. The longest number is '%99.99f' of 1e308, with 309
// digits, a point and 99 decimals, 409 characters in all.
TEST_F(SandboxLibrary, StringBuildersAnswerAsTheLibrary) {
    // '%s' without a precision has two paths in Lua 5.1. A string of 100 bytes or more is copied
    // whole, zeros included, so sixty times 'a\0' keeps its 120 bytes; a shorter one goes through
    // sprintf and ends at its first zero, so 'a\0b' gives only 'a'. The cases hold the sandbox to
    // both.
    static const char* const kCases[] = {
        "string.rep('ab', 3)",
        "string.rep('ab', 0)",
        "string.rep('ab', -3)",
        "string.rep('', 5)",
        "string.rep('x', 2.9)",
        "string.rep('a\\0', 2)",
        "string.rep(7, 2)",
        "string.rep('x')",
        "string.rep()",
        "string.rep('x', 'y')",
        "#string.rep('abc', 1000)",
        "string.upper('Hello, W\\0rld \\200')",
        "string.lower('Hello, W\\0rld \\200')",
        "string.reverse('abc\\0d')",
        "string.reverse('')",
        "string.upper(12)",
        "string.upper()",
        "string.format('%d %i %u', 42, -7, 3)",
        "string.format('%5d|%-5d|%05d|%+d|% d', 42, 42, 42, 42, 42)",
        "string.format('%x %X %o %#x %#o', 255, 255, 8, 255, 8)",
        "string.format('%x %u', -1, -1)",
        "string.format('%d %d %d', 2^63, -2^63, 2^53 + 1)",
        "string.format('%x %x', 2^63, 2^64)",
        "string.format('%d %x', 0/0, 0/0)",
        "string.format('%d %d', 1/0, -1/0)",
        "string.format('%d', 3.99)",
        "string.format('%c%c%c', 76, 117, 97)",
        "string.format('%c', 256)",
        "string.format('%c', 2^40)",
        "string.format('%5.1f|%-8.3e|%g|%G|%E', 3.14159, 31415.9, 1e20, 1e-20, 2.5)",
        "string.format('%.14g %.3f %f', 0.1, 1/3, 1/0)",
        "string.format('%99.99f', 1e308):len()",
        "string.format('%#g %#x', 1, 0)",
        "string.format('%s|%10s|%-10s|%.2s', 'abc', 'abc', 'abc', 'abc')",
        "string.format('%s', 12.5)",
        "string.format('%s', string.rep('x', 100)):len()",
        "string.format('%.3s', string.rep('x', 100))",
        "string.format('%5s', 'a\\0b')",
        "string.format('%s', 'a\\0b')",
        "string.format('%s', string.rep('a\\0', 60))",
        "string.format('%q', 'he said \"hi\"\\n\\\\ \\r \\0 end')",
        "string.format('%q', 12)",
        "string.format('100%% sure')",
        "string.format('%')",
        "string.format('%', 1)",
        "string.format('%d')",
        "string.format('%d', 'x')",
        "string.format('%d', '12')",
        "string.format('%s')",
        "string.format('%s', {})",
        "string.format('%y', 1)",
        "string.format('%ld', 1)",
        "string.format('%100d', 1)",
        "string.format('%1.100f', 1)",
        "string.format('%-+ #0-d', 1)",
        "string.format('%-+ #0d', 1)",
        "string.format('%-+ #00d', 1)",
        "string.format('a\\0b%dc', 1)",
        "string.format()",
        "string.format(12)",
    };
    ExpectSameAsLibrary(kCases, sizeof kCases / sizeof kCases[0]);
}

// With the default limit of 8000 C stack slots in Lua 5.1, unpacking 7000 values works and 9000 is
// an error. The 200 sorted numbers are remainders of 101, so they contain duplicates: i = 1 and i
// = 102 both give 37.
TEST_F(SandboxLibrary, TableFunctionsAnswerAsTheLibrary) {
    // select('#', ...) counts results, which tells no value from a single nil.
    // collectgarbage('count') is only compared with zero because the two states use different
    // amounts of memory. In the long coroutine case the first resume yields 1 + 2 = 3, the second
    // returns 10 * 2 = 20, and the third reports false and an error for the dead coroutine.
    static const char* const kCases[] = {
        "unpack({1, 2, 3})",
        "unpack({1, 2, 3}, 2)",
        "unpack({1, 2, 3}, 2, 5)",
        "unpack({1, 2, 3}, -1, 1)",
        "unpack({1, 2, 3}, 3, 1)",
        "unpack({1, nil, 3})",
        "unpack({})",
        "unpack({n = 1})",
        "unpack({1, 2}, '2')",
        "select('#', unpack({}, 1, 7000))",
        "select('#', unpack({}, 1, 9000))",
        "unpack()",
        "unpack('x')",
        "unpack({}, 1, 'x')",
        "(function() local t = {1, 2, 3} table.insert(t, 'x') return unpack(t) end)()",
        "(function() local t = {1, 2, 3} table.insert(t, 1, 'x') return unpack(t) end)()",
        "(function() local t = {1, 2, 3} table.insert(t, 3, 'x') return unpack(t) end)()",
        "(function() local t = {1, 2, 3} table.insert(t, 6, 'x') return #t, t[6] end)()",
        "(function() local t = {1, 2, 3} table.insert(t, -1, 'x') return t[-1], t[0], t[1], t[4] end)()",
        "(function() local t = {1, 2, 3} table.insert(t, 2.7, 'x') return unpack(t) end)()",
        "(function() local t = {} table.insert(t, nil) return #t end)()",
        "table.insert({})",
        "table.insert({}, 1, 2, 3)",
        "table.insert(nil, 1)",
        "table.insert({}, 'a', 1)",
        "(function() local t = {1, 2, 3} return table.remove(t), unpack(t) end)()",
        "(function() local t = {1, 2, 3} return table.remove(t, 1), unpack(t) end)()",
        "(function() local t = {1, 2, 3} return select('#', table.remove(t, 4)), #t end)()",
        "(function() local t = {1, 2, 3} return select('#', table.remove(t, 0)), #t end)()",
        "(function() local t = {} return select('#', table.remove(t)) end)()",
        "(function() local t = {1, 2, 3} return table.remove(t, '2'), unpack(t) end)()",
        "table.remove()",
        "table.remove({1}, 'x')",
        "table.concat({1, 2, 'three', 4.5})",
        "table.concat({1, 2, 3}, ', ')",
        "table.concat({1, 2, 3}, ', ', 2)",
        "table.concat({1, 2, 3}, ', ', 2, 3)",
        "table.concat({1, 2, 3}, ', ', 3, 2)",
        "table.concat({}, 'x')",
        "table.concat({'a', 'b'}, 7)",
        "table.concat({'a\\0', 'b'}, '\\0')",
        "table.concat({1, {}, 3})",
        "table.concat({1, 2}, '', 1, 3)",
        "table.concat({1, 2}, '', -1, 1)",
        "table.concat({1, 2}, {})",
        "table.concat()",
        "table.concat({}, '', 'x')",
        "(function() local t = {5, 2, 8, 1} table.sort(t) return unpack(t) end)()",
        "(function() local t = {'b', 'c', 'a'} table.sort(t) return unpack(t) end)()",
        "(function() local t = {5, 2, 8, 1} table.sort(t, function(a, b) return a > b end) return unpack(t) end)()",
        "(function() local t = {3, 1, 2} table.sort(t, nil) return unpack(t) end)()",
        "(function() local t = {} for i = 1, 200 do t[i] = (i * 37) % 101 end table.sort(t) return table.concat(t, ',') end)()",
        "table.sort({1, 'x'})",
        "table.sort({1, 2, nil, 4})",
        "table.sort({1, 2, 3}, function(a, b) return true end)",
        "table.sort()",
        "table.sort({}, 5)",
        "(function() local mt = {__lt = function(a, b) return a.v < b.v end} local t = {} for i = 1, 5 do t[i] = setmetatable({v = 6 - i}, mt) end table.sort(t) return t[1].v, t[5].v end)()",
        "collectgarbage('count') > 0",
        "collectgarbage('step')",
        "collectgarbage()",
        "collectgarbage('nonsense')",
        "(function() local co = coroutine.create(function(a, b) local c = coroutine.yield(a + b) return c * 2 end) local r = {coroutine.resume(co, 1, 2)} local s = {coroutine.resume(co, 10)} return r[1], r[2], s[1], s[2], coroutine.resume(co) end)()",
        "coroutine.resume(coroutine.create(function() local x = nil + 1 end))",
        "coroutine.resume()",
        "coroutine.resume(5)",
        "select('#', coroutine.resume(coroutine.create(function() return unpack({}, 1, 7900) end)))",
    };
    ExpectSameAsLibrary(kCases, sizeof kCases / sizeof kCases[0]);
}

}  // namespace
