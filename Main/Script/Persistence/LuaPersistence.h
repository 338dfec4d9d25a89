#pragma once
// What saving and loading the globals of a script state (CLuaState::
// SerializeGlobals) needs besides the state: whether function code may be
// loaded, and what a load left out.
//
// Saved states hold script functions as Lua bytecode, and Lua 5.1 does not
// check bytecode: loading it runs whatever it was made to run.  So function
// code is loaded only from states this program wrote itself (snapshots held
// in memory, files carrying this user's keyed digest, see LuaStateFile.h);
// plain values (booleans, numbers, strings, tables, shared and
// self-containing tables, metatables) load from any file.

#include <cstdint>

namespace EScr {

enum class ELuaFunctionCode : uint32_t {
    // Function entries are read past and left out: their code never reaches Lua.
    Refuse = 0,
    // The saved state was written by this program: function code is loaded.
    Trusted = 1,
};

struct SLuaGlobalsLoadResult {
    // Function entries left out because their code could not be trusted.
    uint32_t RefusedFunctions = 0;
    // Function entries left out because Lua did not take their code.
    uint32_t BrokenFunctions = 0;
    // What an untrusted state may not change in the host's globals, left
    // out: a metatable on the globals table and top-level values under the
    // names of the host's own tables ("Trigger", "Logic", ...).
    uint32_t RefusedGlobals = 0;

    bool AllLoaded() const { return RefusedFunctions == 0 && BrokenFunctions == 0 && RefusedGlobals == 0; }
};

// Tables and functions nested deeper than this are neither saved nor
// loaded: the save or load fails with a Tw::CException.  (The serializers'
// writers stop at 128 open blocks and collections, about 40 tables.)
constexpr uint32_t kLuaStateMaxNesting = 200;
// Saving writes a table met this many levels deep as a placeholder and its
// contents later at a shallow place, so that a save never nests deeper
// than the writers allow, however deep the script's tables are.
constexpr uint32_t kLuaStateInlineNesting = 12;
// The longest code of one saved function (its stored pieces included).
constexpr uint32_t kLuaFunctionCodeMaxBytes = 64u << 20;

}  // namespace EScr
