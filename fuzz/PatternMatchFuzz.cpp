// The sandbox's pattern matching against the Lua 5.1 library's on inputs
// that the library itself survives (short patterns with few repetitions):
// find, match, gmatch and gsub must give the same results and the same
// errors.  Input: one byte choosing the function and its options, then the
// subject and the pattern separated by the first 0xFF byte.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "Script/Lua/LuaState.h"

namespace {

// Compares two long-lived Lua states, one with the plain library and one sandboxed, by making the
// same string call in both. LLVMFuzzerInitialize creates them before any input runs. For each
// input RunPatternFunction decodes the options byte, makes the call and has PatternFuzzOutcome
// turn the results or the error into text; differing texts abort. Since the states are reused,
// each run must leave the stack as it found it.
lua_State* g_PatternFuzzLibrary = nullptr;
EScr::CLuaState* g_PatternFuzzSandbox = nullptr;

// The order is fixed: the low two options bits index this table, and RunPatternFunction tests for
// 2 (gmatch), 3 (gsub) and below 2 (find and match).
const char* const kPatternFuzzFunctions[] = {"find", "match", "gmatch", "gsub"};

std::string PatternFuzzOutcome(lua_State* L, int status, int base) {
    std::string text = status == 0 ? "ok:" : "error:";
    for (int i = base; i <= lua_gettop(L); i++) {
        char number[40];
        switch (lua_type(L, i)) {
            case LUA_TNUMBER:
                // Seventeen significant digits tell any two different doubles apart.
                snprintf(number, sizeof number, "%.17g", lua_tonumber(L, i));
                text += number;
                break;
            case LUA_TSTRING: {
                size_t length = 0;
                const char* s = lua_tolstring(L, i, &length);
                // The explicit length keeps zero bytes inside the string.
                text += "\"" + std::string(s, length) + "\"";
                break;
            }
            // Other values appear by type name only, as a function or table has a different
            // address in each state.
            default: text += luaL_typename(L, i); break;
        }
        text += ",";
    }
    // Drops the results, so that the stack does not grow from input to input.
    lua_settop(L, base - 1);
    return text;
}

// Calls string.<function> (for gmatch: the iterator up to four times) in
// one state.
std::string RunPatternFunction(lua_State* L, bool sandbox, uint8_t options, const std::string& subject,
                               const std::string& pattern) {
    // The function ends up in this slot once the string table beneath it is removed, and a
    // protected call puts its results or error message in the function's place, so the outcome
    // starts here.
    const int base = lua_gettop(L) + 1;
    const int function = options & 3;
    lua_getglobal(L, "string");
    lua_getfield(L, -1, kPatternFuzzFunctions[function]);
    lua_remove(L, -2);
    lua_pushlstring(L, subject.data(), subject.size());
    lua_pushlstring(L, pattern.data(), pattern.size());
    int arguments = 2;
    if (function == 3) {
        // gsub: a template with captures, a function or a table, and a count.
        if ((options & 0x30) == 0x10) {
            // The chunk's return value stays on the stack and becomes gsub's third argument.
            luaL_dostring(L, "return function(a, b) return b or a end");
        } else if ((options & 0x30) == 0x20) {
            luaL_dostring(L, "return {a = 'A', [''] = false, b = 1}");
        } else {
            lua_pushstring(L, (options & 0x40) ? "<%0%1>" : "[%2%%]");
        }
        // The top two bits give a count from -1 to 2, and 0 or less replaces nothing. Bit 0x40
        // also picks the template above: 0x43 gives "<%0%1>" with count 0, 0x83 gives "[%2%%]"
        // with count 1.
        lua_pushinteger(L, (options >> 6) - 1);
        arguments = 4;
    } else if (function < 2) {
        // Bits 2 to 4 give a start position from -3 to 4, so negative, zero and past-the-end
        // starts all occur: 0x01 gives -3 and 0x05 gives -2. Bit 7 is find's plain-text flag,
        // which match ignores.
        lua_pushinteger(L, static_cast<int>((options >> 2) & 7) - 3);
        lua_pushboolean(L, (options & 0x80) != 0);
        arguments = 4;
    }
    const auto call = [&](int count, int results) {
        return sandbox ? EScr::CLuaState::From(L)->ProtectedCall(count, results, 0)
                       : lua_pcall(L, count, results, 0);
    };
    int status = call(arguments, LUA_MULTRET);
    if (status == 0 && function == 2) {
        // The iterator stays in its slot and a copy is called each time, so the results pile up
        // above it. Subject "a=1, b=2" with pattern "(%w+)=(%w+)" gives
        // ok:function,"a","1","b","2", because the calls after the last match return nothing.
        const int iterator = lua_gettop(L);
        for (int i = 0; i < 4 && status == 0; i++) {
            lua_pushvalue(L, iterator);
            status = call(0, LUA_MULTRET);
        }
    }
    return PatternFuzzOutcome(L, status, base);
}

struct SPatternFuzzSeed {
    uint8_t options;
    const char* subject;
    const char* pattern;
};

const SPatternFuzzSeed kPatternFuzzSeeds[] = {
    {0x00, "hello world", "o w"}, {0x01, "key = value", "(%w+)%s*=%s*(%w+)"}, {0x02, "a=1, b=2", "(%w+)=(%w+)"},
    {0x43, "hello world", "(o)"}, {0x13, "abc", "()"}, {0x01, "f(a(b)c)d", "%b()"},
    {0x01, "THE (quick) fox", "%f[%a]%a+"}, {0x01, "abab", "(ab)%1"}, {0x00, "a]b", "[^]]+"},
    {0x23, "$x $y", "%$(%w+)"}, {0x05, "a.b", "."}, {0x81, "a.b", "."},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = getenv("TW_FUZZ_WRITE_SEEDS")) {
        int index = 0;
        for (const SPatternFuzzSeed& seed : kPatternFuzzSeeds) {
            // The layout must match the split in LLVMFuzzerTestOneInput: options byte, subject,
            // 0xFF, pattern.
            const std::string bytes = std::string(1, static_cast<char>(seed.options)) + seed.subject + '\xff' + seed.pattern;
            std::ofstream(std::string(folder) + "/seed" + std::to_string(index++), std::ios::binary) << bytes;
        }
        exit(0);
    }
    g_PatternFuzzLibrary = luaL_newstate();
    for (lua_CFunction open : {luaopen_base, luaopen_string, luaopen_table}) {
        lua_pushcfunction(g_PatternFuzzLibrary, open);
        lua_call(g_PatternFuzzLibrary, 0, 0);
    }
    g_PatternFuzzSandbox = EScr::CreateLuaState(nullptr, 0);
    g_PatternFuzzSandbox->SetScriptLimits({size_t{16} << 20, EScr::kDefaultScriptInstructionBudget, 10000, 10000});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 128) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t separator = rest.find('\xff');
    // Without a separator the whole rest is the pattern and the subject is empty; later 0xFF bytes
    // belong to the pattern.
    const std::string subject = separator == std::string::npos ? std::string() : rest.substr(0, separator);
    const std::string pattern = separator == std::string::npos ? rest : rest.substr(separator + 1);
    // Keep the library's own matcher within its safe range: little
    // backtracking and no deep recursion.
    if (subject.size() > 64 || pattern.size() > 32) return 0;
    int repetitions = 0;
    // Escaped characters and those in sets count too, so the number can be too high but not too
    // low: "[a-z]+" counts as 2.
    for (char c : pattern) repetitions += (c == '*' || c == '+' || c == '-' || c == '?') ? 1 : 0;
    if (repetitions > 3) return 0;

    const std::string expected = RunPatternFunction(g_PatternFuzzLibrary, false, data[0], subject, pattern);
    const std::string actual = RunPatternFunction(g_PatternFuzzSandbox->GetLua(), true, data[0], subject, pattern);
    if (expected != actual) {
        fprintf(stderr, "PatternMatchFuzz: the library gives\n  %s\nthe sandbox gives\n  %s\n", expected.c_str(),
                actual.c_str());
        abort();
    }
    return 0;
}
