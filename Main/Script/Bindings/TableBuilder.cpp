/*
 * Fills Lua arrays by pushing a value, storing it at the next index and popping it again, on a
 * table that is either newly created or already on the stack.
 */
#include "Script/Bindings/TableBuilder.h"

#include <cstring>

namespace EScr {

void ATableBase::AppendTop() {
    if (m_State == nullptr) return;
    lua_rawseti(m_State->GetLua(), m_TablePosition, ++m_Count);
}

void ATableBase::AppendNumber(double value) {
    if (m_State == nullptr || !m_State->EnsureStack(1)) return;
    m_State->PushNumber(value);
    Append();
}

void ATableBase::AppendString(const char* text, uint32_t length) {
    if (text == nullptr || m_State == nullptr || !m_State->EnsureStack(1)) return;
    lua_pushlstring(m_State->GetLua(), text, length);
    Append();
}

void ATableBase::AppendCStr(const Tw::CStr& text) {
    if (text.GetLength() == 0) return;
    AppendString(text.c_str(), text.GetLength());
}

void ATableBase::AppendText(const char* text) {
    if (text == nullptr || text[0] == '\0') return;
    AppendString(text, static_cast<uint32_t>(strlen(text)));
}

void CTableCreator::CreateTable(CLuaState* state) {
    m_Count = 0;
    m_State = nullptr;
    if (state == nullptr || !state->EnsureStack(1)) return;
    m_TablePosition = state->GetTop() + 1;
    state->NewTable();
    // Set last, so that after a failed creation the null state turns the append calls into no-ops.
    m_State = state;
}

void CTableCreator::Append() { AppendTop(); }

CTableParamManipulator::CTableParamManipulator(CLuaState* state, int32_t position) {
    if (state == nullptr) return;
    // With two values on the stack, -1 becomes 2, so later pushes do not shift it; pseudo-indices
    // at or below LUA_REGISTRYINDEX stay as given.
    if (position < 0 && position > LUA_REGISTRYINDEX) position = state->GetTop() + position + 1;
    if (!state->IsTable(position)) return;
    m_State = state;
    m_TablePosition = position;
}

void CTableParamManipulator::Append() { AppendTop(); }

}  // namespace EScr
