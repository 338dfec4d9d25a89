#pragma once
// Function references: a script function that an object of the system keeps
// and calls later, by global name (CLuaFuncRefGlobal) or compiled from a
// text (CLuaFuncRefCommand).  A reference holds a registry reference of the
// function in the state it is bound to; it resolves itself lazily, again
// after every change (state, name, text), and lets go of the registry entry
// when the state is closed (closing detaches it; the owner binds it again).
//
// A reference is always bound to a state's main state: a coroutine of a
// state hands out its own lua_State, which is collected with the coroutine.

#include <cstdint>
#include <string>

#include "Script/Lua/LuaState.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class CMemberTable;
class ISerializer;
}  // namespace Tw

namespace EScr {

// The registry reference of nothing; any negative value counts as none.
constexpr int32_t kNoLuaReference = -2;

class CLuaFuncRef : public ILuaStateBound {
public:
    CLuaFuncRef(const CLuaFuncRef&) = delete;
    CLuaFuncRef& operator=(const CLuaFuncRef&) = delete;
    virtual ~CLuaFuncRef();

    // A registry reference of the function (in the bound state), or
    // kNoLuaReference.  Leaves the stack as it was.
    virtual int32_t Resolve() { return kNoLuaReference; }

    // Releases the registry reference and binds to the state's main state
    // (null detaches; a state without a user record leaves it unbound).
    // Marks the reference dirty.
    void SetLuaState(CLuaState* state);
    CLuaState* GetLuaState() const { return m_State; }

    // Frees the registry reference; the reference is dirty afterwards.
    void Release();
    // Releases and resolves again when bound.
    void Refresh();
    void EnsureResolved() {
        if (m_Dirty) Refresh();
    }
    bool IsValid();
    bool IsDirty() const { return m_Dirty; }
    int32_t GetReference() const { return m_Reference; }

    // Calls the function with the n arguments the caller pushed onto the
    // bound state's stack.  True with the results left on the stack; false
    // (arguments and everything else removed) when unbound, unresolved, not
    // a function, or when the call failed (reported, not raised).
    bool Call(int arguments, int results);
    bool CallWithNumber(double value);
    // Call with one result: a number truncated toward zero, a boolean as 0
    // or 1, anything else 0; 0 when the call failed.
    int32_t CallForInt(int arguments);

    void DetachFromState() override { SetLuaState(nullptr); }

protected:
    explicit CLuaFuncRef(CLuaState* state);
    void MarkDirty() { m_Dirty = true; }

private:
    CLuaState* m_State = nullptr;
    bool m_Dirty = true;
    int32_t m_Reference = kNoLuaReference;
};

// A global function by name, looked up at each resolution.
class CLuaFuncRefGlobal final : public CLuaFuncRef {
public:
    explicit CLuaFuncRefGlobal(CLuaState* state = nullptr, const char* name = nullptr);
    ~CLuaFuncRefGlobal() override;

    int32_t Resolve() override;

    // "" for null; marks the reference dirty.
    void SetFuncName(const char* name);
    const Tw::CStr& GetFuncName() const { return m_FuncName; }

    // The member "FuncName"; reading marks the reference dirty.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    static Tw::CMemberTable& MemberTable();

private:
    Tw::CStr m_FuncName;  // "FuncName"
};

// A chunk compiled from a command text; a compile error is reported.
class CLuaFuncRefCommand final : public CLuaFuncRef {
public:
    CLuaFuncRefCommand(CLuaState* state, const char* command, int32_t value);
    ~CLuaFuncRefCommand() override;

    int32_t Resolve() override;

    // "" for null; marks the reference dirty.
    void SetCommand(const char* command);
    const std::string& GetCommand() const { return m_Command; }
    // The owner's value, kept as given.
    int32_t GetValue() const { return m_Value; }

private:
    int32_t m_Value;
    std::string m_Command;
};

}  // namespace EScr
