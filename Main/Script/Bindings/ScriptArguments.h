#pragma once
// Argument readers shared by the script functions of every family.
// Arguments are read by position and not type-checked: a missing or
// unsuitable argument reads as 0 or false.

#include <cstdint>

#include "Script/Lua/LuaState.h"

namespace EScr {

// The entity manager's map from script names to entity IDs, as the argument
// readers see it; the entity manager installs itself.
class IEntityScriptNames {
public:
    // 0 for an unknown or empty name.
    virtual int32_t GetEntityIDByScriptName(const char* name) const = 0;

protected:
    ~IEntityScriptNames() = default;
};

// Installs the map (null: none; every name then reads as 0).  Answers the
// previous one.
const IEntityScriptNames* SetEntityScriptNames(const IEntityScriptNames* names);

// A number (or numeric string) gives its integer value; any other argument
// is looked up as an entity's script name.
int32_t GetIdFromScriptArgument(CLuaState* state, int index);
// The integer value of a number greater than 0, else 0.
int32_t GetPositiveIntFromScriptArgument(CLuaState* state, int index);
// True only for the boolean true.
bool GetBoolFromScriptArgument(CLuaState* state, int index, bool nilAllowed);

}  // namespace EScr
