#pragma once
// Player 1 as an active computer player on a running logic over the sample
// data, with one Lua state for the logic's scripts and the AI's callbacks:
// its castle stands in its land (squares 0..39 x 0..39); east of it lie a
// free territory (40..59) and, behind that, another (60..79); player 2
// owns the squares 0..39 x 50..89 and has no computer player.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "AI/Core/tests/AICoreWorld.h"
#include "AI/Players/AIPlayer.h"
#include "AI/Territory/AITerritory.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "Script/Lua/LuaApi.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/IDManager/IDManager.h"

namespace EAI::Testing {

class CAIPlayerWorld : public CAICoreWorld {
protected:
    bool WithScriptState() const override { return true; }

    void SetUp() override {
        CAICoreWorld::SetUp();
        ASSERT_NE(Lua(), nullptr);
        m_Own = MakeTerritory(1, 0, 39, 0, 39);
        m_Near = MakeTerritory(0, 40, 59, 0, 39);
        m_Far = MakeTerritory(0, 60, 79, 0, 39);
        m_Foreign = MakeTerritory(2, 0, 39, 50, 89);
        GetAITerritoryManager().Clear();
        GetAITerritoryManager().BuildTerritoryMap(*Logic().GetTerritories());
        m_Castle = Make("B_Castle", 1500.0f, 1500.0f, 1);
        ASSERT_NE(m_Castle, 0u);
    }
    void TearDown() override {
        GetAITerritoryManager().Clear();
        CAICoreWorld::TearDown();
    }

    static uint32_t TypeID(const char* name) {
        return Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey)->GetIDByName(name);
    }
    // A battalion of the soldier type; its leader.
    uint32_t Battalion(const char* soldier, float x, float y, int32_t player, int32_t soldiers = 6) {
        const uint32_t id =
            Logic().CreateBattalion(TypeID(soldier), EGL::C2DVector(x, y), 0.0f, player, soldiers, false);
        EXPECT_NE(Entity(id), nullptr) << soldier;
        return id;
    }
    // Player 1's AI player, active, at home in its castle; the units made
    // before are its records.
    CAIPlayer& AI() {
        if (m_AI == nullptr) {
            m_AI = &ActivePlayer(1);
            m_AI->AIHomePositionEntityID = static_cast<int32_t>(m_Castle);
        }
        return *m_AI;
    }
    CMilitaryForces& Forces() { return AI().General.GetForces(); }
    CMilitaryUnitManager& Units() { return Forces().GetUnitManager(); }
    int32_t ArmyOf(uint32_t unit) {
        const CMilitaryUnitInfo* record = Units().GetUnit(static_cast<int32_t>(unit));
        return record != nullptr ? record->GetArmyID() : -100;
    }
    template <class T>
    T* FactOf(const char (&code)[5]) {
        auto* fact = AI().GetFactAs<T>(FS::MakeFactCode(code));
        EXPECT_NE(fact, nullptr) << code;
        return fact;
    }

    void SetGlobal(const char* name, double value) {
        lua_pushnumber(Lua()->GetLua(), value);
        lua_setglobal(Lua()->GetLua(), name);
    }
    // Runs the chunk in the logic's state: its error text, empty on success.
    std::string Run(const std::string& chunk) {
        lua_State* L = Lua()->GetLua();
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            const char* text = lua_tostring(L, -1);
            std::string error = text != nullptr ? text : "error";
            lua_pop(L, 1);
            return error;
        }
        return {};
    }
    // The results of a Lua expression list, joined by commas ("nil" for nil,
    // "{a,b}" for a table of numbers).
    std::string Eval(const std::string& expression) {
        const std::string error = Run(
            "Result = '<error>' "
            "local function show(v) if type(v) ~= 'table' then return tostring(v) end "
            "local parts = {} for i = 1, #v do parts[i] = tostring(v[i]) end "
            "return '{' .. table.concat(parts, ',') .. '}' end "
            "local function pack(...) return {n = select('#', ...), ...} end "
            "local r = pack(" + expression + ") "
            "local parts = {} for i = 1, r.n do parts[i] = show(r[i]) end "
            "Result = table.concat(parts, ',')");
        if (!error.empty()) return "error: " + error;
        lua_State* L = Lua()->GetLua();
        lua_getglobal(L, "Result");
        std::string result = lua_tostring(L, -1);
        lua_pop(L, 1);
        return result;
    }

    int32_t m_Own = 0;
    int32_t m_Near = 0;
    int32_t m_Far = 0;
    int32_t m_Foreign = 0;
    uint32_t m_Castle = 0;
    CAIPlayer* m_AI = nullptr;
};

}  // namespace EAI::Testing
