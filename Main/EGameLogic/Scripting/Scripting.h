#pragma once
// EGL::CScripting: the game logic's script side.  Made with the logic's
// global and local script states (the editor passes one state for both),
// it sets the states up (the "Logic" functions, the constant and ID tables,
// the "Event" and "Events" tables), runs the map's global and local scripts,
// calls the start-of-game callbacks, and raises the every-turn and
// every-second events of the script triggers each turn.

#include <cstdint>
#include <memory>
#include <string>

#include "EGameLogic/GameLogic/LogicNeighbours.h"

namespace EScr {
class CLuaState;
}

namespace EGL {

class CScripting final : public IScripting {
public:
    static std::unique_ptr<CScripting> CreateScripting(EScr::CLuaState* local, EScr::CLuaState* global);

    CScripting(EScr::CLuaState* local, EScr::CLuaState* global);
    CScripting(const CScripting&) = delete;
    CScripting& operator=(const CScripting&) = delete;
    ~CScripting() override;

    // Run as "Global Map Script" ("Local Map Script") when the state exists.
    void SetGlobalMapScript(const char* text) override;
    const char* GetGlobalMapScript() const override;
    void SetLocalMapScript(const char* text) override;
    const char* GetLocalMapScript() const;
    // "GameCallback_SetDefaultValues" and "GameCallback_NewGame" in the
    // global state.
    void CallSetDefaultValues() override;
    void CallNewGame() override;
    // Posts LOGIC_EVENT_EVERY_TURN, and LOGIC_EVENT_EVERY_SECOND when the
    // logic time has reached the next second time; nothing without a
    // global state.
    void ExecuteTurn() override;
    void ResetSecondTimer() override;

    EScr::CLuaState* GetGlobalState() const { return m_Global; }
    EScr::CLuaState* GetLocalState() const { return m_Local; }
    // Logic time in milliseconds of the next every-second event.
    int64_t GetNextSecondTime() const { return m_NextSecondTime; }

private:
    void RegisterTables();

    EScr::CLuaState* m_Global;
    EScr::CLuaState* m_Local;
    std::unique_ptr<std::string> m_GlobalMapScript;
    std::unique_ptr<std::string> m_LocalMapScript;
    int64_t m_NextSecondTime = 0;
};

}  // namespace EGL
