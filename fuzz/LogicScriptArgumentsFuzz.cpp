// Calls the "Logic" script functions with arbitrary argument lists on a
// fresh logic over the sample data (a new map with a few entities), or, when
// the first byte is odd, runs the input as a script in the logic's state
// (the hostile scripts of the script sandbox are among the seeds).  Scripts
// are outside input: whatever the arguments, a function must answer,
// never crash, hang, take unbounded memory or leave the Lua stack changed,
// and the logic must still run a turn afterwards.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "FuzzSupport.h"
#include "SampleTypeData.h"
#include "Script/Lua/LuaApi.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

struct SLogicArgumentsFuzzWorld {
    TwFuzz::CSilentNotify Notify;
    GGlue::CGluePropsMgr TypeData;
    EGL::SGameLogicInit Init{};
    std::vector<std::string> Functions;  // the Logic table's names, sorted
};

SLogicArgumentsFuzzWorld* g_LogicArgumentsFuzz = nullptr;

const char* const kLogicArgumentsFuzzTypes[] = {"U_Woodcutter", "B_StoreHouse", "B_TradePost", "D_Rock",
                                                 "A_Deer", "B_Marketplace", "U_MilitarySword", "R_StoneMine",
                                                 "B_Woodcutter", "B_WallSegment_ME", "B_Castle", "B_HuntersHut",
                                                 "B_Barracks", "B_Cathedral", "B_Bakery", "B_WallGate_ME",
                                                 "U_Thief", "B_Theatre", "H_Knight_Trading"};
const double kLogicArgumentsFuzzNumbers[] = {0, 1, -1, 2, 3, 4, 5, 7, 8, 9, 16, 30, 48, 100, 255, 256, 1000,
                                             3200, 65535, 65537, 2147483647.0, -2147483648.0, 4294967295.0};
const char* const kLogicArgumentsFuzzTexts[] = {"", "Hut", "G_Wood", "TL_ANIMAL_IDLE", "../../x", "/tmp/x",
                                                 "A_Deer_Graze", "nobody", "0x10", "1e400"};

// The logic's Lua state.
EScr::CLuaState* LogicArgumentsFuzzLua() { return g_LogicArgumentsFuzz->Init.GlobalScriptState; }

// A fresh logic on a new map of 33 squares with one entity of each listed
// type (the first named "Hut"); answers their IDs.
std::vector<uint32_t> LogicArgumentsFuzzNewWorld() {
    SLogicArgumentsFuzzWorld& world = *g_LogicArgumentsFuzz;
    EGL::CGameLogic* logic = EGL::CreateGameLogic(world.Init);
    if (logic == nullptr) abort();
    logic->CreateNewMap(EGL::SNewMapSize{33, 33});
    std::vector<uint32_t> ids;
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
    float x = 400.0f;
    float y = 800.0f;
    for (const char* type : kLogicArgumentsFuzzTypes) {
        // Rows of entities inside the 3300 world units of the map.
        if (x > 3000.0f) {
            x = 400.0f;
            y += 800.0f;
        }
        EGL::CEntityCreator creator;
        creator.EntityType = types != nullptr ? types->GetIDByName(type) : 0;
        creator.Position = EGL::C2DVector(x, y);
        creator.PlayerID = 1;
        creator.Name = ids.empty() ? "Hut" : "";
        ids.push_back(logic->CreateEntity(creator, true));
        x += 350.0f;
    }
    return ids;
}

// A fresh Lua state for both script states of the next logic; the old one
// (its logic destroyed) is closed.
void LogicArgumentsFuzzNewState() {
    SLogicArgumentsFuzzWorld& world = *g_LogicArgumentsFuzz;
    if (world.Init.GlobalScriptState != nullptr) EScr::CloseLuaState(world.Init.GlobalScriptState);
    world.Init.GlobalScriptState = world.Init.LocalScriptState = EScr::CreateLuaState(nullptr, 0);
}

void LogicArgumentsFuzzSetUp() {
    g_LogicArgumentsFuzz = new SLogicArgumentsFuzzWorld();
    SLogicArgumentsFuzzWorld& world = *g_LogicArgumentsFuzz;
    Tw::SetUserNotifySink(&world.Notify);
    TwFuzz::LoadSampleTypeData(world.TypeData, world.Init);
    LogicArgumentsFuzzNewState();
    LogicArgumentsFuzzNewWorld();
    lua_State* L = LogicArgumentsFuzzLua()->GetLua();
    lua_getglobal(L, "Logic");
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1)) world.Functions.emplace_back(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    std::sort(world.Functions.begin(), world.Functions.end());
    EGL::CGameLogic::Get()->Destroy();
    if (world.Functions.size() < 100) {
        fprintf(stderr, "LogicScriptArgumentsFuzz: the Logic table holds only %zu functions\n", world.Functions.size());
        abort();
    }
}

// Reads the input byte by byte (0 past its end).
class CLogicArgumentsFuzzReader {
public:
    CLogicArgumentsFuzzReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool AtEnd() const { return m_Position >= m_Size; }
    uint8_t Byte() { return m_Position < m_Size ? m_Data[m_Position++] : 0; }
    uint32_t Word() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | Byte();
        return value;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

// Pushes one argument of the kind the input chooses.
void LogicArgumentsFuzzPush(lua_State* L, CLogicArgumentsFuzzReader& in, const std::vector<uint32_t>& ids) {
    const uint8_t kind = in.Byte();
    const uint8_t pick = in.Byte();
    switch (kind % 9) {
    case 0:
        lua_pushnil(L);
        break;
    case 1:
        lua_pushboolean(L, pick & 1);
        break;
    case 2:
        lua_pushnumber(L, kLogicArgumentsFuzzNumbers[pick % std::size(kLogicArgumentsFuzzNumbers)]);
        break;
    case 3:
        lua_pushnumber(L, ids[pick % ids.size()]);
        break;
    case 4: {
        const double specials[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(), 1e38, -0.0, 0.5, 1650.25, -1e9, 1e300};
        lua_pushnumber(L, specials[pick % std::size(specials)]);
        break;
    }
    case 5:
        lua_pushstring(L, kLogicArgumentsFuzzTexts[pick % std::size(kLogicArgumentsFuzzTexts)]);
        break;
    case 6:
        lua_createtable(L, pick % 4, 0);
        break;
    case 7:
        lua_pushnumber(L, static_cast<double>(static_cast<int32_t>(in.Word())));
        break;
    default:
        lua_pushnumber(L, static_cast<double>(pick) * 100.0 + 50.0);
        break;
    }
}

// Calls: a function byte, an argument count, the arguments.
void LogicArgumentsFuzzCalls(CLogicArgumentsFuzzReader& in, const std::vector<uint32_t>& ids) {
    const std::vector<std::string>& functions = g_LogicArgumentsFuzz->Functions;
    lua_State* L = LogicArgumentsFuzzLua()->GetLua();
    for (int call = 0; call < 64 && !in.AtEnd(); ++call) {
        const uint32_t index = (static_cast<uint32_t>(in.Byte()) << 8 | in.Byte()) % functions.size();
        const int count = in.Byte() % 9;
        const int top = lua_gettop(L);
        lua_getglobal(L, "Logic");
        lua_getfield(L, -1, functions[index].c_str());
        lua_remove(L, -2);
        for (int i = 0; i < count; ++i) LogicArgumentsFuzzPush(L, in, ids);
        lua_pcall(L, count, LUA_MULTRET, 0);
        lua_settop(L, top);
    }
}

void LogicArgumentsFuzzWriteSeeds(const char* folder) {
    // Calls: GetEntityType(ids[0]), CreateEntity(...), GetEntitiesInArea(...).
    const auto index = [](const char* name) {
        const auto& functions = g_LogicArgumentsFuzz->Functions;
        const auto at = std::find(functions.begin(), functions.end(), name);
        const auto value = static_cast<uint32_t>(at - functions.begin());
        return std::string{static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
    };
    const std::string id0 = std::string("\x03\x00", 2);
    const std::string number = "\x02";
    TwFuzz::WriteSeed(folder, "calls-0", std::string("\x00", 1) + index("GetEntityType") + "\x01" + id0);
    TwFuzz::WriteSeed(folder, "calls-1",
                      std::string("\x00", 1) + index("GetEntitiesInArea") + "\x05" + number + std::string("\x00", 1) +
                          "\x08\x10\x08\x10" + number + "\x10" + number + "\x0D");
    TwFuzz::WriteSeed(folder, "calls-2",
                      std::string("\x00", 1) + index("DEBUG_BlockSquareAtPosition") + "\x03\x08\x05\x08\x05\x07\x7F\xFF\xFF\xFF");
    // Buildings: the woodcutter's workers and its alarms, the player's
    // buildings.
    const std::string building = std::string("\x03\x08", 2);
    TwFuzz::WriteSeed(folder, "calls-3",
                      std::string("\x00", 1) + index("GetWorkersAndSpousesForBuilding") + "\x01" + building +
                          index("SetRepairAlarm") + "\x02" + building + "\x01\x01" + index("GetBuildingsByPlayer") +
                          "\x02" + number + "\x01\x01\x01");
    // Scripts: an odd first byte; the sandbox's hostile scripts among them.
    int count = 0;
    const auto script = [&](const std::string& text) {
        TwFuzz::WriteSeed(folder, "script-" + std::to_string(count++), "--\n" + text);
    };
    script("for k, f in pairs(Logic) do f(1, 2, 3) f('Hut', -1, 1/0) f() end");
    script("for i = 1, 300 do Logic.CreateConstructionSite(i * 97 % 3300, i * 31 % 3300, i * 45, Entities.B_Woodcutter, 1) end "
           "x = {Logic.GetBuildingsByPlayer(1, true)} Logic.SetBuildingSubAnim(65545, 2^31, string.rep('a', 1e5))");
    script("local t = {} for i = 1, 200 do t[i] = Logic.CreateEntity(Entities.D_Rock, i * 10, i * 10, 0, 1) end "
           "n = Logic.GetNumberOfEntitiesOfType(Entities.D_Rock) Logic.GetEntities(Entities.D_Rock, 1e9)");
    std::ifstream hostile(TW_SOURCE_DIR "/Main/Script/Sandbox/tests/HostileScripts.txt");
    std::string line;
    while (std::getline(hostile, line)) {
        const size_t bar = line.find(" | ");
        if (!line.empty() && line[0] != '#' && bar != std::string::npos) script(line.substr(bar + 3));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LogicArgumentsFuzzSetUp();
    if (const char* folder = TwFuzz::SeedFolder()) {
        LogicArgumentsFuzzWriteSeeds(folder);
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (16u << 10)) return 0;
    LogicArgumentsFuzzNewState();
    const std::vector<uint32_t> ids = LogicArgumentsFuzzNewWorld();
    EScr::CLuaState* state = LogicArgumentsFuzzLua();
    lua_State* L = state->GetLua();
    const int top = lua_gettop(L);
    if (size > 0 && (data[0] & 1) != 0) {
        state->SetScriptLimits({size_t{16} << 20, 400000, 100});
        state->DoBuffer(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), "Fuzz", 0);
        state->SetScriptLimits({});
    } else {
        CLogicArgumentsFuzzReader in(data, size);
        LogicArgumentsFuzzCalls(in, ids);
    }
    if (lua_gettop(L) != top) {
        fprintf(stderr, "LogicScriptArgumentsFuzz: the Lua stack holds %d values more\n", lua_gettop(L) - top);
        abort();
    }
    EGL::CGameLogic* logic = EGL::CGameLogic::Get();
    logic->ExecuteTurn();
    logic->Destroy();
    return 0;
}
