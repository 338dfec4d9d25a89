#pragma once
// The AI host of the tests: a Lua state of its own for the callbacks, and an
// AI player lookup that counts its calls and answers a marker that is never
// dereferenced.

#include <cstdint>
#include <string>
#include <vector>

#include "AI/Goals/AIHost.h"
#include "AI/Players/AIPlayer.h"
#include "Script/Lua/LuaState.h"

namespace EAI::Testing {

class CTestHost : public IAIHost {
public:
    CTestHost() : m_State(EScr::CreateLuaState(nullptr, 0)) { SetAIHost(this); }
    ~CTestHost() override {
        SetAIHost(nullptr);
        EScr::CloseLuaState(m_State);
    }
    CAIPlayer* FindAIPlayer(int32_t player) override {
        Lookups.push_back(player);
        return reinterpret_cast<CAIPlayer*>(&m_Marker);  // never dereferenced
    }
    EScr::CLuaState* GetScriptState() override { return m_State; }
    // Defines the script function as one that records its calls.
    void Listen(const char* name) { m_State->SetGlobalFunction(name, &Record); }
    // Each recorded call: its arguments as texts joined by "|".
    static std::vector<std::string>& Calls() {
        static std::vector<std::string> calls;
        return calls;
    }
    CAIPlayer* Marker() { return reinterpret_cast<CAIPlayer*>(&m_Marker); }

    std::vector<int32_t> Lookups;

private:
    static int Record(lua_State* L) {
        EScr::CLuaState* state = EScr::CLuaState::From(L);
        std::string call;
        for (int i = 1; i <= state->GetTop(); ++i) {
            Tw::CStr text;
            state->ToCStr(i, text);
            call += (i > 1 ? "|" : "") + std::string(text.c_str());
        }
        Calls().push_back(call);
        return 0;
    }

    EScr::CLuaState* m_State;
    int m_Marker = 0;
};

// The test host whose player 1 is a real AI player: the goals find it and
// its General's unit records.
class CPlayerHost : public CTestHost {
public:
    explicit CPlayerHost(CAIPlayer& player) : m_Player(player) {}
    CAIPlayer* FindAIPlayer(int32_t player) override { return player == 1 ? &m_Player : nullptr; }
    CMilitaryUnitManager* FindUnitManager(int32_t player) override {
        return player == 1 ? &m_Player.General.GetForces().GetUnitManager() : nullptr;
    }

private:
    CAIPlayer& m_Player;
};

}  // namespace EAI::Testing
