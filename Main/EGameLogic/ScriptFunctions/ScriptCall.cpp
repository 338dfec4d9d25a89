/*
 * Turns the raw Lua arguments of a script function into checked values and pushes its results
 * back. The plain readers answer a default in silence, while the checked ones also ask the entity
 * manager, players, landscape or ID managers whether the value names something real, and end in
 * Fail when it does not. Fail draws on report counts shared by the whole process and kept by
 * function name, not by call object. ResetScriptFunctionState clears those counts and installs the
 * object through which script names are looked up.
 */
#include "EGameLogic/ScriptFunctions/ScriptCall.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Movement/DefaultMovement.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/ScriptFunctions/ScriptSwitches.h"
#include "Script/Bindings/ScriptArguments.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"

namespace EGL {
namespace {

// GetGoodIDs and GetEntityCategoryIDs look up their managers under these keys, so they must equal
// the keys the managers are registered with.
constexpr uint32_t kScriptCallGoodsKey = 0xD9EDD2FDu;
constexpr uint32_t kScriptCallEntityCategoriesKey = 0x6C908ECDu;

// Bad calls reported per function (by name) since the last reset.
std::map<std::string, uint32_t>& ScriptCallReports() {
    // Keyed by the text of the name, so two calls share a count even when their name pointers
    // differ.
    static std::map<std::string, uint32_t> reports;
    return reports;
}

// The entity manager's script names as the argument readers see them.
class CScriptCallEntityNames final : public EScr::IEntityScriptNames {
public:
    // An ID above 2147483647 turns negative in this cast; CScriptCall::Entity casts it back to the
    // same unsigned ID. 0 stands for no entity.
    int32_t GetEntityIDByScriptName(const char* name) const override {
        const CEntityManager* entities = GetEntityManager();
        return entities != nullptr ? static_cast<int32_t>(entities->GetEntityIDByScriptName(name)) : 0;
    }
};
// ResetScriptFunctionState hands out the address of this object, so it has to live as long as the
// process and not on a stack.
const CScriptCallEntityNames g_ScriptCallEntityNames;

}  // namespace

// Only the pointer to the name is kept, so the text must outlive the call object; the resource
// functions pass string literals.
CScriptCall::CScriptCall(lua_State* L, const char* function)
    : m_State(EScr::CLuaState::From(L)), m_Function(function) {}

float CScriptCall::Float(int index) const {
    if (!m_State->IsNumber(index)) return 0.0f;
    const float value = m_State->ToFloat(index);
    return std::isfinite(value) ? value : 0.0f;
}

bool CScriptCall::Bool(int index) const { return EScr::GetBoolFromScriptArgument(m_State, index, true); }

// Numbers are tested first because Lua itself counts 0 as true. What is neither a number nor a
// boolean, such as a table, answers false.
bool CScriptCall::NonZero(int index) const {
    if (m_State->IsNumber(index)) return m_State->ToNumber(index) != 0.0;
    return m_State->IsBoolean(index) && m_State->ToBoolean(index) != 0;
}

const char* CScriptCall::Text(int index) const { return m_State->IsString(index) ? m_State->ToString(index) : nullptr; }

CEntity* CScriptCall::EntityByID(int index) {
    if (!m_State->IsNumber(index)) {
        Fail("argument %d is no entity ID", index);
        return nullptr;
    }
    const double id = m_State->ToNumber(index);
    CEntityManager* entities = GetEntityManager();
    CEntity* entity = nullptr;
    // The range is checked before the cast, since converting a double outside the 32-bit range is
    // undefined. NaN fails both comparisons and ends as "no entity". A fraction is cut, so 7.9
    // looks up entity 7.
    if (entities != nullptr && id >= 1.0 && id <= 4294967295.0) {
        entity = entities->LookupEntityByID(static_cast<uint32_t>(id));
    }
    if (entity == nullptr) Fail("no entity %.0f", id);
    return entity;
}

CEntity* CScriptCall::Entity(int index) {
    if (m_State->IsNumber(index)) return EntityByID(index);
    const char* name = m_State->ToString(index);
    if (name == nullptr) {
        Fail("argument %d is neither an entity ID nor a script name", index);
        return nullptr;
    }
    // The lookup takes two steps, from name to ID and from ID to entity. An ID of 0 means the name
    // is unknown and skips the second step. The name read above serves the message, where %.64s
    // keeps a long one from filling the log line.
    const int32_t id = EScr::GetIdFromScriptArgument(m_State, index);
    CEntityManager* entities = GetEntityManager();
    CEntity* entity = entities != nullptr && id != 0 ? entities->LookupEntityByID(static_cast<uint32_t>(id)) : nullptr;
    if (entity == nullptr) Fail("no entity named \"%.64s\"", name);
    return entity;
}

bool CScriptCall::Player(int index, int32_t& player, bool zeroAllowed) {
    player = 0;
    if (!m_State->IsNumber(index)) return Fail("argument %d is no player", index);
    const double value = m_State->ToNumber(index);
    // The range test is written as a negated "inside" so that NaN, which fails every comparison,
    // is refused as well. Fractions fall to the floor test: 2.5 is refused rather than cut to 2,
    // and 8 is the highest whole number below 9.
    if (!(value >= (zeroAllowed ? 0.0 : 1.0) && value < 9.0) || value != std::floor(value)) {
        return Fail("player %g is not one of %s to 8", value, zeroAllowed ? "0" : "1");
    }
    player = static_cast<int32_t>(value);
    return true;
}

bool CScriptCall::ExistingPlayer(int index, int32_t& player) {
    if (!Player(index, player)) return false;
    const CGameLogic* logic = CGameLogic::Get();
    const CPlayerManager* players = logic != nullptr ? logic->GetPlayers() : nullptr;
    if (players == nullptr || !players->DoesPlayerExist(player)) return Fail("player %d does not exist", player);
    return true;
}

CPlayerStatus* CScriptCall::ExistingPlayerStatus(int index) {
    int32_t player = 0;
    if (!ExistingPlayer(index, player)) return nullptr;
    // The logic and its players are used without a test because ExistingPlayer has just found both
    // to be non-null.
    return CGameLogic::Get()->GetPlayers()->GetPlayerStatus(player);
}

bool CScriptCall::FiniteNumber(int index, float& value) {
    value = 0.0f;
    if (!m_State->IsNumber(index)) return Fail("argument %d is no number", index);
    // A value that is not finite has already been stored when the next line refuses it, so callers
    // must test the answer and not the value.
    value = m_State->ToFloat(index);
    if (!std::isfinite(value)) return Fail("argument %d is no finite number", index);
    return true;
}

bool CScriptCall::FinitePosition(int indexX, int indexY, C2DVector& position) {
    float x = 0.0f;
    float y = 0.0f;
    // A bad x stops the reading, so one call reports one coordinate, and the position is left
    // untouched on failure.
    if (!FiniteNumber(indexX, x) || !FiniteNumber(indexY, y)) return false;
    position = C2DVector(x, y);
    return true;
}

bool CScriptCall::WorldPosition(int indexX, int indexY, C2DVector& position) {
    if (!FinitePosition(indexX, indexY, position)) return false;
    const CLandscape* landscape = GetScriptLandscape();
    if (landscape == nullptr) return Fail("there is no map");
    // The position is already written by now, so a point outside the world leaves it changed
    // although the answer is false.
    if (!landscape->IsPositionInWorld(position)) {
        return Fail("(%.1f, %.1f) lies outside the world", position.X, position.Y);
    }
    return true;
}

bool CScriptCall::EntityType(int index, uint32_t& type, const CEntityProps** props) {
    // A value between 0 and 1 passes the test but is cut to 0 by Int, and so ends as no type. When
    // a number has no properties, type keeps that number while props is set to null.
    type = m_State->IsNumber(index) && m_State->ToNumber(index) > 0.0 ? static_cast<uint32_t>(Int(index)) : 0u;
    const CEntityProps* found = type != 0 ? GetEntityTypeProps(type) : nullptr;
    if (props != nullptr) *props = found;
    if (found == nullptr) return Fail("argument %d is no entity type", index);
    return true;
}

bool CScriptCall::GoodType(int index, uint32_t& good) {
    // The sign is tested before the cast, because a negative number would otherwise become a huge
    // unsigned ID. The upper bound is left to IsValidID.
    good = m_State->IsNumber(index) && m_State->ToNumber(index) > 0.0 ? static_cast<uint32_t>(Int(index)) : 0u;
    if (!IsValidID(GetGoodIDs(), good)) return Fail("argument %d is no good type", index);
    return true;
}

bool CScriptCall::Fail(const char* format, ...) {
    uint32_t& count = ScriptCallReports()[m_Function];
    // With a limit of 16, calls 1 to 16 write their reason, call 17 raises the count to 17 and
    // writes the closing note, and from call 18 on this line returns at once. The count stops at
    // 17 and so cannot wrap around.
    if (count > kMaxReportsPerFunction) return false;
    ++count;
    if (count > kMaxReportsPerFunction) {
        Tw::LogPrintf("Logic.%s: further bad calls are not reported\n", m_Function);
        return false;
    }
    char reason[256];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts a reason longer than 255 characters and still ends it with a zero.
    vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    Tw::LogPrintf("Logic.%s: %s\n", m_Function, reason);
    return false;
}

int CScriptCall::PushNumbers(std::initializer_list<double> values) {
    for (double value : values) m_State->PushNumber(value);
    return static_cast<int>(values.size());
}

int CScriptCall::PushGoodAmounts(const CGoodAmounts& amounts, bool keepEmpty) {
    // Room is asked for the full list, two numbers a pair, before any is skipped. Three pairs of
    // which one is empty reserve 6 places, push 4 numbers and answer 4, which must match the stack
    // because Lua takes it as the number of results.
    if (!RoomFor(static_cast<int>(amounts.GetCount()) * 2)) return 0;
    int pushed = 0;
    for (const CGoodAmount& amount : amounts.Amounts) {
        if (!keepEmpty && (amount.GoodType == 0 || amount.Amount == 0)) continue;
        pushed += PushNumbers({static_cast<double>(amount.GoodType), static_cast<double>(amount.Amount)});
    }
    return pushed;
}

int CScriptCall::PushIDs(const std::vector<uint32_t>& ids) {
    if (!RoomFor(static_cast<int>(ids.size()))) return 0;
    for (const uint32_t id : ids) m_State->PushNumber(id);
    return static_cast<int>(ids.size());
}

bool CScriptCall::RoomFor(int count) {
    // The bounds come before lua_checkstack so that count + 1 cannot overflow, and so that a size
    // that turned negative in the cast to int is refused. One place more than asked is reserved.
    if (count >= 0 && count < 100000 && lua_checkstack(m_State->GetLua(), count + 1) != 0) return true;
    return Fail("no room for %d results", count);
}

CLandscape* GetScriptLandscape() { return GetLogicLandscape(); }

const char* GetIDName(const Tw::CIDManager* manager, uint32_t id) {
    // The empty text instead of null lets callers print or push the name without a test of their
    // own.
    if (manager == nullptr || id == 0 || id >= manager->GetNumberOfIDs()) return "";
    return manager->GetName(id).c_str();
}

Tw::CIDManager* GetEntityTypeIDs() { return GetLogicPointers().EntityTypes; }

Tw::CIDManager* GetGoodIDs() { return Tw::GetIDManagerByKey(kScriptCallGoodsKey); }

Tw::CIDManager* GetEntityCategoryIDs() {
    Tw::CIDManager* published = GetLogicPointers().EntityCategories;
    // The manager published in the logic pointers takes precedence; the lookup by key is only the
    // fallback while none is set there.
    return published != nullptr ? published : Tw::GetIDManagerByKey(kScriptCallEntityCategoriesKey);
}

bool IsValidID(const Tw::CIDManager* manager, uint32_t id) {
    // ID 0 means "none" and is never valid. With a count of 5 the valid IDs are 1 to 4.
    return manager != nullptr && id != 0 && id < manager->GetNumberOfIDs();
}

const CEntityProps* GetEntityTypeProps(uint32_t type) {
    const CEntitiesProps* props = GetLogicPointers().EntitiesProps;
    return props != nullptr ? props->GetProps(type) : nullptr;
}

// Clearing the map gives each function its full budget of reports again, including those that had
// already written their closing note.
void ResetScriptFunctionState() {
    ScriptCallReports().clear();
    EScr::SetEntityScriptNames(&g_ScriptCallEntityNames);
    ResetScriptSwitches();
}

}  // namespace EGL
