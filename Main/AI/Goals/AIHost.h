#pragma once
// EAI::IAIHost: what the goals and the military bookkeeping of a computer
// player need from the AI core without knowing it: the AI player of a
// player number and the script state in which the AI raises its
// "GameCallback_AI..." callbacks.  The core installs itself with
// SetAIHost; without a host, player lookups answer none and callbacks are
// skipped.

#include <cstdint>
#include <string>

namespace EScr {
class CLuaState;
}

namespace EAI {

class CAIPlayer;
class CMilitaryUnitManager;

class IAIHost {
public:
    virtual ~IAIHost() = default;
    // The AI player of a player number, or null.
    virtual CAIPlayer* FindAIPlayer(int32_t player) = 0;
    // The script state of the AI's callbacks, or null.
    virtual EScr::CLuaState* GetScriptState() = 0;
    // The military unit records of the player's General, or null (the unit
    // goals find their units' records there).
    virtual CMilitaryUnitManager* FindUnitManager(int32_t /*player*/) { return nullptr; }
};

// The installed host (null for none); the caller keeps it alive while it
// is installed.
void SetAIHost(IAIHost* host);
IAIHost* GetAIHost();

// Script callbacks of the AI: each runs only when the script state defines
// the function.
void CallScriptIfDefined(const char* name, int32_t player, const std::string& text);
void CallScriptIfDefined(const char* name, int32_t player, int32_t value);
void CallScriptIfDefined(const char* name, int32_t player, int32_t first, int32_t second);

}  // namespace EAI
