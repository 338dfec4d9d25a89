#pragma once
// Saved-state files of a script state (the save game's "GlobalLuaState.bin"
// and "LocalLuaState.bin"): the globals in a block "root" of version 1, in
// any serialization form, followed by this user's keyed digest of those
// bytes:
//
//   <serialized state> <HMAC-SHA-256, 32 bytes> "TwLuaSg1"
//
// The digest is made with the user's secret key (TwLib/System/
// UserSecretKey.h) over a fixed label and the serialized state.  A file
// whose digest matches was written by this program for this user, and only
// then is its function code loaded; from any other file (no digest, a
// digest that does not match, no key to check it with) the plain values are
// loaded and every function is left out, which the result and the log say.

#include <cstddef>
#include <cstdint>

#include "Script/Persistence/LuaPersistence.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class IStream;
}

namespace EScr {

class CLuaState;

constexpr size_t kLuaStateFileDigestSize = 32;
constexpr char kLuaStateFileMagic[9] = "TwLuaSg1";

enum class ELuaStateFileDigest : uint32_t {
    None = 0,      // the file carries no digest
    Valid = 1,     // written by this program for this user
    Mismatch = 2,  // changed since, or written for another user
    NoKey = 3,     // the user's key could not be had to check it
};

struct SLuaStateFileResult : SLuaGlobalsLoadResult {
    ELuaStateFileDigest Digest = ELuaStateFileDigest::None;
    // Why something was left out ("" when everything was loaded).
    Tw::CStr Message;
};

// Writes the state's globals in the form (Tw::ESerializationMode) to the
// stream, then the digest.  Without a key the file is written without one
// (its functions will not load again), and the log says why.
void WriteLuaStateFile(CLuaState* state, Tw::IStream& target, uint32_t serializationMode, const char* name);

// Reads a saved-state file into the state (name: for messages).  A file that
// cannot be read throws Tw::CException and leaves the state as it was.
SLuaStateFileResult ReadLuaStateFile(CLuaState* state, const void* data, size_t size, const char* name);

}  // namespace EScr
