// Runs arbitrary text as a map script in a fresh sandboxed state with small
// limits: from memory, or (when the first byte is odd) from a script file
// the state loads through the file systems.  Whatever the text does, the run
// must end, nothing may crash or leak, and the state must still run a
// script afterwards and close cleanly.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Errors/UserNotify.h"

namespace {

TwFuzz::CFuzzFileSystem* g_ScriptFiles = nullptr;
constexpr const char* kScriptFuzzFile = "Maps\\Fuzz\\MapScript.lua";

const char* const kScriptFuzzOrdinarySeeds[] = {
    ("g_DisplayScriptErrors = true\n"
     "function GameCallback_NewGame() local t = {} for i = 1, 10 do t[#t + 1] = i * 2 end return #t end\n"
     "x = GameCallback_NewGame()\n"),
    ("local names = {} for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do names[k] = tonumber(v) end\n"
     "local s = string.format('%s:%d %q', 'pos', 12, 'x\\n') s = s:gsub('%d', '#'):upper():rep(2)\n"
     "local t = {3, 1, 2} table.sort(t, function(a, b) return a > b end) table.insert(t, 1, s)\n"
     "x = table.concat({unpack(t)}, ';')\n"),
    ("local co = coroutine.create(function(a) local b = coroutine.yield(a + 1) return b * 2 end)\n"
     "local ok, v = coroutine.resume(co, 1) ok, v = coroutine.resume(co, v)\n"
     "x = setmetatable({}, {__index = function(t, k) return k end}).key\n"),
};

// With TW_FUZZ_WRITE_SEEDS set: a few ordinary scripts and every script of
// the hostile-script table, one file each.
void WriteScriptFuzzSeeds(const char* folder) {
    int index = 0;
    const auto write = [&](const std::string& text) {
        std::ofstream(std::string(folder) + "/seed" + std::to_string(index++) + ".lua", std::ios::binary) << text;
    };
    for (const char* seed : kScriptFuzzOrdinarySeeds) write(seed);
    std::ifstream hostile(TW_SOURCE_DIR "/Main/Script/Sandbox/tests/HostileScripts.txt");
    std::string line;
    while (std::getline(hostile, line)) {
        const size_t bar = line.find(" | ");
        if (!line.empty() && line[0] != '#' && bar != std::string::npos) write(line.substr(bar + 3));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = getenv("TW_FUZZ_WRITE_SEEDS")) {
        WriteScriptFuzzSeeds(folder);
        exit(0);
    }
    static TwFuzz::CSilentNotify sink;
    Tw::SetUserNotifySink(&sink);
    auto files = std::make_unique<TwFuzz::CFuzzFileSystem>();
    g_ScriptFiles = files.get();
    Tw::GetFileSystemMgr()->Mount(std::move(files), true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (64u << 10)) return 0;
    EScr::CLuaState* state = EScr::CreateLuaState(nullptr, 0);
    if (state == nullptr) return 0;
    state->SetScriptLimits({size_t{8} << 20, 200000, 100});
    if (size > 0 && (data[0] & 1) != 0) {
        g_ScriptFiles->Set(kScriptFuzzFile, std::string_view(reinterpret_cast<const char*>(data), size));
        state->DoFile(kScriptFuzzFile, 0);
    } else {
        state->DoBuffer(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), "Fuzz", 0);
    }
    // The script may keep all its memory in globals: the host's own check
    // gets the default limit.
    state->SetScriptLimits({});
    if (!state->RunString("local z = 1 return z") || state->GetTop() != 0) {
        fprintf(stderr, "ScriptSandboxFuzz: the state no longer runs a script\n");
        abort();
    }
    EScr::CloseLuaState(state);
    return 0;
}
