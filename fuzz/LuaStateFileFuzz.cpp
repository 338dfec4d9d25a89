// Feeds arbitrary saved script states (the save game's "GlobalLuaState.bin"
// in any serialized form, with or without a digest) to a fresh script
// state.  The key is made anew for every run, so no input is ever trusted:
// function code must never reach Lua, the globals never get a metatable,
// and bad input must end in Tw::CException, never in a crash, a hang or
// unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Script/Lua/LuaState.h"
#include "Script/Persistence/LuaStateFile.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/System/UserSecretKey.h"

namespace {

// Scripts whose saved states are the seeds: every kind of value, shared and
// self-containing tables, metatables, functions with upvalues.
constexpr const char* kLuaStateFuzzScripts[] = {
    "n = 1.5 s = 'a\\0b' t = {1, 2, x = 'y', [1e14] = true}",
    "shared = {v = 1} alias = shared selfish = {} selfish.me = selfish decorated = setmetatable({}, {__index = shared})",
    "local k = 7 function f() return k end local function g(n) return n > 0 and g(n - 1) or 0 end h = {g, g, f}",
    // Deep enough for placeholders and their stored contents.
    "chain = {} local t = chain for i = 1, 40 do t.n = {i = i} t = t.n end t.top = chain "
    "setmetatable(t, {__index = chain}) setmetatable(_G, {__index = {d = 1}, __mode = 'k'})",
};

std::filesystem::path& LuaStateFuzzKeyFolder() {
    static std::filesystem::path folder;
    return folder;
}

void LuaStateFuzzRemoveKeyFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(LuaStateFuzzKeyFolder(), ignored);
}

void LuaStateFuzzWriteSeeds(const char* folder) {
    int number = 0;
    for (const char* script : kLuaStateFuzzScripts) {
        EScr::CLuaState* state = EScr::CreateLuaState(nullptr, 0);
        if (!state->RunString(script)) {
            fprintf(stderr, "LuaStateFileFuzz: a seed script fails\n");
            exit(1);
        }
        for (uint32_t mode : {Tw::SerializationModeBinary, Tw::SerializationModeXml, Tw::SerializationModeLeanBinary}) {
            Tw::CMemoryStream stream;
            EScr::WriteLuaStateFile(state, stream, mode, "seed");
            const std::string path = std::string(folder) + "/state" + std::to_string(number++) + ".bin";
            if (FILE* file = fopen(path.c_str(), "wb")) {
                fwrite(stream.GetData(), 1, stream.GetSize(), file);
                fclose(file);
            }
        }
        EScr::CloseLuaState(state);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tw_lua_state_fuzz_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        fprintf(stderr, "LuaStateFileFuzz: no folder for the key\n");
        exit(1);
    }
    LuaStateFuzzKeyFolder() = pattern;
    atexit(LuaStateFuzzRemoveKeyFolder);
    Tw::SetUserSecretKeyFile((pattern + "/UserSecretKey.bin").c_str());
    if (const char* folder = getenv("TW_FUZZ_WRITE_SEEDS")) {
        LuaStateFuzzWriteSeeds(folder);
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    EScr::CLuaState* state = EScr::CreateLuaState(nullptr, 0);
    try {
        const EScr::SLuaStateFileResult result = EScr::ReadLuaStateFile(state, data, size, "fuzz");
        if (result.Digest == EScr::ELuaStateFileDigest::Valid) {
            fprintf(stderr, "LuaStateFileFuzz: an input was trusted\n");
            abort();
        }
    } catch (const Tw::CException&) {
    }
    if (lua_getmetatable(state->GetLua(), LUA_GLOBALSINDEX) != 0) {
        fprintf(stderr, "LuaStateFileFuzz: an untrusted input set a metatable on the globals\n");
        abort();
    }
    EScr::CloseLuaState(state);
    return 0;
}
