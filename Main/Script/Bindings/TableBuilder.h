#pragma once
// Builders with which script functions return arrays: each appended value
// goes to the next index 1, 2, 3 ... of the table.

#include <cstdint>

#include "Script/Lua/LuaState.h"
#include "TwLib/Strings/Str.h"

namespace EScr {

class ATableBase {
public:
    // Stores the value on top of the stack at the next index and pops it.
    virtual void Append() = 0;

    void AppendNumber(double value);
    // Nothing for a null text.
    void AppendString(const char* text, uint32_t length);
    // Nothing for an empty text.
    void AppendCStr(const Tw::CStr& text);
    // Nothing for a null or empty text.
    void AppendText(const char* text);

    int32_t GetCount() const { return m_Count; }

protected:
    ATableBase() = default;
    ~ATableBase() = default;
    void AppendTop();

    int32_t m_Count = 0;
    CLuaState* m_State = nullptr;
    int32_t m_TablePosition = 0;
};

// Pushes a new table that stays on the stack as the script function's result.
class CTableCreator : public ATableBase {
public:
    void CreateTable(CLuaState* state);
    void Append() override;
};

// Appends to an existing table at a stack position.
class CTableParamManipulator : public ATableBase {
public:
    CTableParamManipulator(CLuaState* state, int32_t position);
    void Append() override;
};

}  // namespace EScr
