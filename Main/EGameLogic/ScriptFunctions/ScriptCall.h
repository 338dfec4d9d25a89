#pragma once
// EGL::CScriptCall: one call of a "Logic" script function as its body sees
// it.  Scripts are outside input: every reader here checks what it reads
// (entity IDs and script names, players 1 to 8, positions in the world,
// counts) and a bad argument is written to the log as
// "Logic.<function>: <reason>", after which the function answers its
// failure value.  A function reports at most kMaxReportsPerFunction bad
// calls per game logic, so that a script calling it in a loop cannot fill
// the disk with the same line.
//
// The process-wide values of the script functions (the report counts, the
// debug switches) start afresh with every game logic: the logic's
// constructor calls ResetScriptFunctionState.

#include <cstdarg>
#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "Script/Lua/LuaState.h"

namespace Tw {
class CIDManager;
}

namespace EGL {

class CEntity;
class CEntityProps;
class CGoodAmounts;
class CLandscape;
class CPlayerStatus;

class CScriptCall {
public:
    static constexpr uint32_t kMaxReportsPerFunction = 16;

    CScriptCall(lua_State* L, const char* function);

    EScr::CLuaState& Lua() const { return *m_State; }
    const char* GetFunctionName() const { return m_Function; }

    // --- plain values ---------------------------------------------------------------
    bool IsNumber(int index) const { return m_State->IsNumber(index); }
    bool IsAbsent(int index) const { return m_State->IsNoneOrNil(index); }
    // Truncated toward zero and held within the 32-bit range; 0 for what is
    // not a number.
    int32_t Int(int index) const { return m_State->ToInteger(index); }
    // The number as a float; 0 for what is not a finite number.
    float Float(int index) const;
    // True only for the boolean true.
    bool Bool(int index) const;
    // Lua's truth: false only for nil and false (a number 0 is true).
    bool Truth(int index) const { return m_State->ToBoolean(index) != 0; }
    // The number's truth: 0, nil and false are false.
    bool NonZero(int index) const;
    // The text, null for what is neither a string nor a number.
    const char* Text(int index) const;

    // --- checked values (a bad one is reported) --------------------------------------
    // An entity ID argument: a number naming a live entity.
    CEntity* EntityByID(int index);
    // An entity argument: an ID, or a script name resolved through the
    // entity manager's names.
    CEntity* Entity(int index);
    // A player 1 to 8 (0 as well when zeroAllowed).
    bool Player(int index, int32_t& player, bool zeroAllowed = false);
    // A player 1 to 8 that exists in the logic.
    bool ExistingPlayer(int index, int32_t& player);
    // The status of such a player (null when the player is bad or has none).
    CPlayerStatus* ExistingPlayerStatus(int index);
    // Two finite numbers (world units) of a position inside the world.
    bool WorldPosition(int indexX, int indexY, C2DVector& position);
    // Two finite numbers (world units) of a position anywhere.
    bool FinitePosition(int indexX, int indexY, C2DVector& position);
    // A finite number.
    bool FiniteNumber(int index, float& value);
    // An entity type with properties.
    bool EntityType(int index, uint32_t& type, const CEntityProps** props = nullptr);
    // A good type of the goods' ID manager (1 .. count - 1).
    bool GoodType(int index, uint32_t& good);

    // Writes the reason to the log (within the function's budget); answers
    // false, so that a reader can end with "return Fail(...)".
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // --- results ------------------------------------------------------------------------
    int PushNumber(double value) {
        m_State->PushNumber(value);
        return 1;
    }
    int PushBool(bool value) {
        m_State->PushBoolean(value ? 1u : 0u);
        return 1;
    }
    int PushString(const char* text) {
        m_State->PushString(text != nullptr ? text : "");
        return 1;
    }
    int PushNil() {
        lua_pushnil(m_State->GetLua());
        return 1;
    }
    // Pushes n numbers; answers n.
    int PushNumbers(std::initializer_list<double> values);
    // Pushes the (good, amount) pairs of the list, those with good 0 or
    // amount 0 left out unless keepEmpty; answers the count of numbers.
    int PushGoodAmounts(const CGoodAmounts& amounts, bool keepEmpty = false);
    // Pushes the numbers (IDs or types); answers their count.
    int PushIDs(const std::vector<uint32_t>& ids);
    // Room for n more results on the stack; false (reported) when Lua has
    // none, so that no function pushes beyond it.
    bool RoomFor(int count);

private:
    EScr::CLuaState* m_State;
    const char* m_Function;
};

// The logic's landscape (null without a map).
CLandscape* GetScriptLandscape();
// Names from an ID manager: "" for ID 0 or an ID beyond its last.
const char* GetIDName(const Tw::CIDManager* manager, uint32_t id);
// The entity-type, good and entity-category ID managers of the logic.
Tw::CIDManager* GetEntityTypeIDs();
Tw::CIDManager* GetGoodIDs();
Tw::CIDManager* GetEntityCategoryIDs();
// An ID of the manager: 1 .. count - 1.
bool IsValidID(const Tw::CIDManager* manager, uint32_t id);
// The props of an entity type (null for none).
const CEntityProps* GetEntityTypeProps(uint32_t type);

// The behavior of an entity that implements the interface T (null when
// none does).
template <class T>
T* FindBehaviorInterface(CEntity& entity);

// Called by every new game logic: forgets the report counts and puts the
// debug switches and the script-name lookup of the argument readers back to
// their start.
void ResetScriptFunctionState();

}  // namespace EGL

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"

template <class T>
T* EGL::FindBehaviorInterface(CEntity& entity) {
    for (uint32_t i = 0; i < entity.GetBehaviorCount(); ++i) {
        if (T* found = dynamic_cast<T*>(entity.GetBehavior(i))) return found;
    }
    return nullptr;
}
