#pragma once
// EScr::CLuaStateSnapshot: the globals of a script state held in memory (the
// editor's snapshot before a preview runs the game), to be put back later.
// The bytes never leave this object, so their function code is trusted.

#include <cstdint>
#include <vector>

#include "Script/Persistence/LuaPersistence.h"

namespace EScr {

class CLuaState;

class CLuaStateSnapshot {
public:
    // Takes the state's globals (the binary form); throws Tw::CException and
    // keeps the snapshot it had when they cannot be saved.
    void Take(CLuaState* state);
    // Puts them back: saved values replace the state's, key by key.
    SLuaGlobalsLoadResult Restore(CLuaState* state) const;

    bool IsEmpty() const { return m_Bytes.empty(); }
    void Clear() { m_Bytes.clear(); }
    size_t GetSize() const { return m_Bytes.size(); }

private:
    std::vector<uint8_t> m_Bytes;
};

}  // namespace EScr
