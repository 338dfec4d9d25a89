#pragma once
// The per-state user record and the optional observer of a state.

#include <cstdint>
#include <map>
#include <set>

#include "TwLib/Strings/Str.h"

namespace EScr {

class CLuaState;

// Told of chunks and of the start and end of a state.  None of the
// program's own callers installs one.
class ILuaStateObserver {
public:
    virtual ~ILuaStateObserver() = default;
    // Before a chunk is compiled by DoBuffer (unless its flags say not to).
    virtual void OnChunk(CLuaState* state, const char* chunkName, const char* text, uint32_t length) = 0;
    // Once, during creation, with the value given to CreateLuaState.
    virtual void OnStateCreated(CLuaState* state, int32_t value) = 0;
    // First thing when the state is closed.
    virtual void OnStateClosing(CLuaState* state) = 0;
};

// Something that holds a reference into a state (a function reference) and
// must let go of it when the state is closed.
class ILuaStateBound {
public:
    // Releases what it holds in the state and forgets the state.
    virtual void DetachFromState() = 0;

protected:
    ~ILuaStateBound() = default;
};

class CLuaStateUserData {
public:
    // Help texts by "Table::name"; the texts are static.
    std::map<Tw::CStr, const char*> m_HelpRegistry;
    ILuaStateObserver* m_Observer = nullptr;
    // The references currently bound to the state.
    std::set<ILuaStateBound*> m_BoundRefs;
};

}  // namespace EScr
