#pragma once
// EScr::CScriptCallbackSwitch: the callbacks that a map's scripts define
// for the host (the editor's camera types, the cameras' zoom curve): each
// call runs under the state's limits like a trigger's, its failure is
// reported by the call itself, and once a script limit stops a callback it
// is switched off, which the log says, and the triggers its call requested
// are dropped with it.  A callback stays off until the switch is reset (a
// new map, a new state).

#include <functional>
#include <set>
#include <string>

namespace EScr {

class CLuaState;

class CScriptCallbackSwitch {
public:
    // Calls `call` (which calls the callback named so in the state and
    // reports a failure) unless the callback is off or the state is null.
    // Answers whether it was called.
    bool Run(CLuaState* state, const char* name, const std::function<void()>& call);
    bool IsSwitchedOff(const char* name) const { return name != nullptr && m_Off.count(name) != 0; }
    // Every callback on again.
    void Reset() { m_Off.clear(); }

private:
    std::set<std::string> m_Off;
};

}  // namespace EScr
